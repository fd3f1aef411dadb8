// Design-space locations.
#include "tessaron/core/Location.h"

#include "tessaron/geometry/Transfer.h"

namespace ts {

// Passes the point count and array to a Transfer, null when empty.
void Location::send(Transfer& t) const
{
    t.location(static_cast<int>(points.size()), points.empty() ? nullptr : points.data());
}

} // namespace ts

// Guides of layers and fonts.
#include "tessaron/geometry/Guide.h"

#include "tessaron/geometry/Transfer.h"

namespace ts {

// Places a guide's two points by position and direction, leaving name, colour and flag1 alone, and
// hands guides to a Transfer.
void Guide::init(double position, bool horizontal)
{
    flag0 = false;
    if (horizontal) {
        p0 = Point(0, position);
        p1 = Point(1000, position);
    } else {
        p0 = Point(position, 0);
        p1 = Point(position, 1000);
    }
}

void Guide::send(Transfer& t) const
{
    t.guide(p0, p1, name, color);
}

} // namespace ts

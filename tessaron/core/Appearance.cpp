// Shape appearance taken from a shape and compared.
#include "tessaron/core/Appearance.h"

#include "tessaron/geometry/Shape.h"

#include <cmath>

namespace ts {

// Snapshots a shape's look by value, so it can be compared or stamped onto another shape later.
Appearance::Appearance(const Shape& shape)
    : pen(shape.pen), body(shape.body), opacity(shape.opacity), locked(shape.locked), nonSpacing(shape.nonSpacing)
{
}

bool Appearance::operator==(const Appearance& o) const
{
    // Near-equality does not chain: 0.5 equals 0.500008 and that equals 0.500016, yet the two ends
    // differ.
    return pen == o.pen && body == o.body && std::fabs(opacity - o.opacity) <= 0.00001 && locked == o.locked &&
           nonSpacing == o.nonSpacing;
}

void Appearance::send(Shape& shape) const
{
    shape.pen = pen;
    shape.body = body;
    shape.opacity = opacity;
    shape.locked = locked;
    shape.nonSpacing = nonSpacing;
}

} // namespace ts

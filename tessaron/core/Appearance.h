// The look of a shape: its two brushes, opacity, and the locked and non-spacing flags.
#pragma once

#include "tessaron/geometry/Brush.h"

namespace ts {

class Shape;

struct Appearance {
    Brush pen;
    Brush body;
    double opacity = 1.0;
    bool locked = false;
    bool nonSpacing = false;

    Appearance() = default;
    explicit Appearance(const Shape& shape);
    // Opacities within 0.00001 count as equal.
    bool operator==(const Appearance& o) const;
    bool operator!=(const Appearance& o) const { return !(*this == o); }
    // Gives the shape both brushes, the opacity and the two flags.
    void send(Shape& shape) const;
};

} // namespace ts

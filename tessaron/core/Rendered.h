// One picture of a glyph rendered at one size.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/geometry/Point.h"

#include <ostream>

namespace ts {

struct Rendered {
    Bitmap bitmap;
    int ppm = 0;
    Point position;
    double metrics = 0;

    void dump(std::ostream& out) const
    {
        out << "Rendered: " << ppm << std::endl;
        out << "Metrics: " << metrics << std::endl;
        out << "Position: " << position.x << ", " << position.y << std::endl;
        bitmap.dump(out);
    }
};

} // namespace ts

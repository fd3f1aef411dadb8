// A guide through two points, with its name, colour and two flags.
#pragma once

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Point.h"

#include <string>

namespace ts {

class Transfer;

struct Guide {
    Point p0;
    Point p1;
    std::string name;
    Color color;
    bool flag0 = false;
    bool flag1 = false;

    // Clears the first flag; a 1000-unit guide along the axis at `position`.
    void init(double position, bool horizontal);
    void send(Transfer& t) const;
};

} // namespace ts

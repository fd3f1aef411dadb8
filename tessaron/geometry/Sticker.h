// A note pinned on a layer: a text at a place, or a pointing sticker between two points.
#pragma once

#include "tessaron/geometry/Point.h"

#include <string>

namespace ts {

struct Sticker {
    int kind = 0; // 0 a text sticker; any other value a pointing one
    Point p1;
    Point p2;
    std::string text;
};

} // namespace ts

// An anchor of a layer: two values, a name and two words, the second used as a hue.
#pragma once

#include <string>

#include "tessaron/geometry/OtValue.h"

namespace ts {

struct Anchor {
    OtValue x;
    OtValue y;
    std::string name;
    unsigned data = 0;
    unsigned mark = 0; // hue of the anchor's colour
};

} // namespace ts

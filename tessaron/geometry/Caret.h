// A ligature caret of a layer.
#pragma once

#include "tessaron/geometry/OtValue.h"

#include <string>

namespace ts {

struct Caret {
    OtValue value;
    std::string name;
};

} // namespace ts

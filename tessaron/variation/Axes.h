// The design axes of a font and their masters.
#pragma once

#include "tessaron/core/DesignSpace.h"

#include <map>
#include <string>
#include <vector>

namespace ts {

// The whole design space of a font, held by value in every style. Copies are deep: no two styles
// share an axis, master or instance.
struct Axes {
    std::vector<Axis> axes;
    std::vector<Master> masters;
    std::vector<Instance> instances;
    std::vector<int> numbers;
    std::string text1;
    std::string text2;
    std::map<std::string, std::string> map1;
    std::map<std::string, std::string> map2;
};

} // namespace ts

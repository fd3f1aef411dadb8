// The value of an anchor coordinate or a ligature caret: a number that may be tied to a link.
#pragma once

#include <cstdint>
#include <vector>

namespace ts {

struct OtValue {
    double value = 0;
    int16_t link = -1; // negative: not tied to a link
    std::vector<int> indexes;

    OtValue() = default;
    explicit OtValue(double v) : value(v) {}
};

} // namespace ts

// The span of values seen so far on one axis: unset until the first value widens it.
#pragma once

namespace ts {

template <class T> struct RangeValueTemplate {
    bool set = false;
    T minimum = 0;
    T maximum = 0;
};

} // namespace ts

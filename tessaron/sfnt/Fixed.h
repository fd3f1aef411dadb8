// The fixed-point numbers of the sfnt formats: 16.16 and 2.14.
#pragma once

#include <cstdint>

namespace ot {

class TTFixed {
public:
    uint32_t value = 0;

    TTFixed() = default;
    // Integer part floor(x) in the high half, the truncated fraction in the low half.
    explicit TTFixed(double x);

    static TTFixed fromWord(uint32_t w)
    {
        TTFixed f;
        f.value = w;
        return f;
    }
    // A 16.16 word as a number: the high half as a signed number plus the low half / 65536.
    static double toDouble(uint32_t w);
    double toDouble() const { return toDouble(value); }
};

class F2_14 {
public:
    int16_t value = 0;

    F2_14() = default;
    // x * 16384 rounded with halves upward, wrapped into 16 bits.
    explicit F2_14(double x);

    static F2_14 fromWord(uint16_t w)
    {
        F2_14 f;
        f.value = static_cast<int16_t>(w);
        return f;
    }
    double toDouble() const { return value / 16384.0; }
};

} // namespace ot

// Fixed-point conversions.
#include "tessaron/sfnt/Fixed.h"

#include <cmath>

namespace ot {

namespace {

// Wraps into 32 bits without the undefined behaviour of an out-of-range conversion.
uint32_t wrap32(double v)
{
    if (!std::isfinite(v)) return 0;
    double m = std::fmod(v, 4294967296.0);
    if (m < 0) m += 4294967296.0;
    return static_cast<uint32_t>(m);
}

} // namespace

TTFixed::TTFixed(double x)
{
    double ip = std::floor(x);
    uint32_t hi = wrap32(ip) << 16;
    uint32_t lo = static_cast<uint32_t>((x - ip) * 65536.0) & 0xFFFFu;
    value = hi | lo;
}

double TTFixed::toDouble(uint32_t w)
{
    return static_cast<int16_t>(static_cast<uint16_t>(w >> 16)) + (w & 0xFFFFu) / 65536.0;
}

F2_14::F2_14(double x)
{
    value = static_cast<int16_t>(static_cast<uint16_t>(wrap32(std::floor(x * 16384.0 + 0.5)) & 0xFFFFu));
}

} // namespace ot

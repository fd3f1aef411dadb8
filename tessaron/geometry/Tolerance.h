// The tolerances and the rounding rule of the geometry records, in one place.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace ts {

// Equality operators of points and matrices: the two doubles lie at most `maxUlps` units in the
// last place apart on the ordered integer scale of doubles; a NaN is never equal to anything.
inline bool equalUlps(double a, double b, int64_t maxUlps = 4)
{
    if (std::isnan(a) || std::isnan(b))
        return false;
    if (a == b)
        return true;
    int64_t ia = 0;
    int64_t ib = 0;
    std::memcpy(&ia, &a, sizeof ia);
    std::memcpy(&ib, &b, sizeof ib);
    // Sign-magnitude bits turned into a monotone scale (both zeros land on 0).
    if (ia < 0)
        ia = INT64_MIN - ia;
    if (ib < 0)
        ib = INT64_MIN - ib;
    // The true distance always fits the unsigned range, whatever the signs.
    uint64_t d = ia > ib ? static_cast<uint64_t>(ia) - static_cast<uint64_t>(ib)
                         : static_cast<uint64_t>(ib) - static_cast<uint64_t>(ia);
    return d <= static_cast<uint64_t>(maxUlps);
}

// Same-point tests of the geometry algorithms: coordinates that differ by less than this are one.
constexpr double kSamePoint = 1e-5;

// Strict same-value test (difference below 1e-5) for the "same point" questions of algorithms.
inline bool samePointValue(double a, double b)
{
    return std::fabs(a - b) < kSamePoint;
}

// Inclusive test (difference at most 1e-5) where a comparison counts values "within 1e-5"; NaN differs.
inline bool within1e5(double a, double b)
{
    return std::fabs(a - b) <= kSamePoint;
}

// Rounding of coordinates to integers: halves go away from zero.
inline double roundHalfAway(double v)
{
    return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

} // namespace ts

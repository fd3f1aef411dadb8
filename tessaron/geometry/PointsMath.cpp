// Element-wise arithmetic of point lists.
#include "tessaron/geometry/PointsMath.h"

#include <algorithm>

namespace ts {

// Works on a copy of the left operand, so neither input changes and the result keeps the left
// list's length. Sums and differences stop at the shorter list: with 5 and 3 points, the last two
// of the 5 come back as they were.
PointsMath PointsMath::operator+(const PointsMath& o) const
{
    PointsMath r(*this);
    const size_t n = std::min(points.size(), o.points.size());
    for (size_t i = 0; i < n; ++i)
        r.points[i] += o.points[i];
    return r;
}

PointsMath PointsMath::operator-(const PointsMath& o) const
{
    PointsMath r(*this);
    const size_t n = std::min(points.size(), o.points.size());
    for (size_t i = 0; i < n; ++i)
        r.points[i] -= o.points[i];
    return r;
}

PointsMath PointsMath::operator*(double f) const
{
    PointsMath r(*this);
    if (f == 1)
        return r;
    for (Point& p : r.points)
        p *= f;
    return r;
}

PointsMath PointsMath::operator*(std::pair<double, double> s) const
{
    PointsMath r(*this);
    // Both factors must be exactly 1 to skip the loop; (1, 2) still scales.
    if (s.first == 1 && s.second == 1)
        return r;
    for (Point& p : r.points) {
        p.x *= s.first;
        p.y *= s.second;
    }
    return r;
}

} // namespace ts

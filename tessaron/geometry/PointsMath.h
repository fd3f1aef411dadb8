// A flat list of outline points with the element-wise arithmetic of interpolation.
#pragma once

#include <utility>
#include <vector>

#include "tessaron/geometry/Point.h"

namespace ts {

struct PointsMath {
    std::vector<Point> points;

    // Element i of the result is changed only where both lists have an element i.
    PointsMath operator+(const PointsMath& o) const;
    PointsMath operator-(const PointsMath& o) const;
    PointsMath operator*(double f) const;
    PointsMath operator*(std::pair<double, double> s) const;
};

} // namespace ts

// Slicing outlines at a height; quadratic control points are ignored, cubic curves flattened.
#include "tessaron/core/TrIntersect.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Vector.h"

#include <algorithm>

namespace ts {

// Finds the smallest and largest x at which a streamed outline crosses y = height. height must be
// set before streaming; the callbacks transform each point and pass segments to test, which also
// moves current along. Without a crossing, minimum stays above maximum.
bool TrIntersect::intersectY(const Point& a, const Point& b, double y, double& x)
{
    return Vector(a, b).intersectY(y, x);
}

void TrIntersect::test(const Point& to)
{
    double x = 0;
    if (intersectY(current, to, height, x)) {
        minimum = std::min(minimum, x);
        maximum = std::max(maximum, x);
    }
    current = to;
}

bool TrIntersect::layer_begin(double, double, const std::string&, bool visible, bool, int)
{
    // Each layer starts afresh, so the result belongs to the last layer begun.
    minimum = 100000;
    maximum = -100000;
    return visible;
}

bool TrIntersect::contour_begin(bool isOpen, int)
{
    open = isOpen;
    return true;
}

void TrIntersect::move(const Point& p, bool)
{
    current = start = p.transformed(transform);
}

void TrIntersect::line(const Point& p, bool)
{
    test(p.transformed(transform));
}

void TrIntersect::curve(const Point& c1, const Point& c2, const Point& end, bool)
{
    // current is already transformed, so only the new points go through the matrix.
    const Curve c(current, c1.transformed(transform), c2.transformed(transform), end.transformed(transform));
    Point points[40];
    const unsigned n = c.render(points, 30);
    for (unsigned i = 0; i < n && i < 40; ++i)
        test(points[i]);
}

void TrIntersect::closepath()
{
    // An open contour has no closing edge to test.
    if (!open)
        test(start);
}

} // namespace ts

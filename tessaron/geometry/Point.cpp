// Points: equality in units in the last place, vector helpers and the point element.
#include "tessaron/geometry/Point.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

bool Point::operator==(const Point& o) const
{
    return equalUlps(x, o.x) && equalUlps(y, o.y);
}

double Point::len() const
{
    return std::sqrt(x * x + y * y);
}

Point Point::direction() const
{
    double sq = x * x + y * y;
    // A zero vector has no direction and yields (0, 0), which also avoids dividing by zero.
    if (sq == 0)
        return Point();
    double l = std::sqrt(sq);
    return Point(x / l, y / l);
}

double Point::atan2() const
{
    return std::atan2(y, x);
}

Point Point::from_angle(double a)
{
    return Point(std::cos(a), std::sin(a));
}

int Point::rx() const
{
    return static_cast<int>(roundHalfAway(x));
}

int Point::ry() const
{
    return static_cast<int>(roundHalfAway(y));
}

Point Point::angleDiff(const Point& p) const
{
    // Treats both points as complex numbers and multiplies by the conjugate of p: angles subtract
    // and lengths multiply. For unit vectors this is the cosine and sine of this angle minus that
    // of p, without trigonometric calls.
    return Point(p.x * x + p.y * y, p.x * y - p.y * x);
}

Point Point::angleSum(const Point& p) const
{
    // The plain complex product: angles add. (0, 1) with itself gives (-1, 0), a quarter turn
    // twice.
    return Point(p.x * x - p.y * y, p.x * y + p.y * x);
}

bool Point::collinear(const Point& p) const
{
    const double eps = kSamePoint;
    double ax = x, ay = y, bx = p.x, by = p.y;
    // A vector of nearly no length has no direction, so it is collinear with nothing.
    if (std::fabs(ax) < eps && std::fabs(ay) < eps)
        return false;
    if (std::fabs(bx) < eps && std::fabs(by) < eps)
        return false;
    // A negative dot product means the vectors point apart; opposite directions do not count.
    if (ax * bx + ay * by < 0)
        return false;
    // Twice the cross product may reach the sum of the absolute coordinates. (100, 1) and (100, 2)
    // give 200 against 203 and pass; (100, 1) and (100, 3) give 400 against 204 and fail.
    if (2 * std::fabs(ax * by - bx * ay) > std::fabs(ax) + std::fabs(ay) + std::fabs(bx) + std::fabs(by))
        return false;
    // A vector along an axis matches only another along that axis, even if the cross product was
    // small enough.
    if ((std::fabs(ax) < eps) != (std::fabs(bx) < eps))
        return false;
    if ((std::fabs(ay) < eps) != (std::fabs(by) < eps))
        return false;
    return true;
}

void Point::transform(const Matrix& m)
{
    if (m.isIdentity())
        return;
    // Both results are computed before x and y change, since each needs both old values.
    double nx = m.xScale * x + m.yxScale * y + m.xOffset;
    double ny = m.xyScale * x + m.yScale * y + m.yOffset;
    x = nx;
    y = ny;
}

Point Point::transformed(const Matrix& m) const
{
    Point p(*this);
    p.transform(m);
    return p;
}

double Point::area_polygon(int n, const Point* pts)
{
    if (n < 3 || !pts)
        return 0;
    // pts[n] repeats pts[0]; each vertex i contributes x_i * (y_{i+1} - y_{i-1}).
    double sum = 0;
    // For the unit square (0,0), (1,0), (1,1), (0,1), (0,0) with n = 4, the terms are 1, 1, 0 and
    // 0, so the area is 1.
    for (int i = 1; i <= n - 1; ++i)
        sum += pts[i].x * (pts[i + 1].y - pts[i - 1].y);
    // The last vertex is also the first, so its successor is pts[1]; reading pts[n + 1] would
    // leave the array.
    sum += pts[n].x * (pts[1].y - pts[n - 1].y);
    return sum / 2;
}

void Point::xml(std::ostream& out) const
{
    out << "<point" << __v("x", x) << __v("y", y) << " />" << std::endl;
}

// Declared with the string helpers, whose comparisons callers reach it through.
bool operator==(const std::vector<Point>& a, std::vector<Point> b)
{
    const size_t n = std::min(a.size(), b.size());
    // Uses a fixed distance of 1e-5 per coordinate, unlike the comparison of two single points.
    for (size_t i = 0; i < n; ++i)
        if (std::fabs(a[i].x - b[i].x) > 1e-5 || std::fabs(a[i].y - b[i].y) > 1e-5)
            return false;
    return true;
}

} // namespace ts

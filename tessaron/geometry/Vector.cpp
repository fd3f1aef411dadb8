// Straight segments: angles and line intersection.
#include "tessaron/geometry/Vector.h"

#include <cmath>

namespace ts {

namespace {

// Gives segments a direction and finds where the lines through them meet. Angles are in radians,
// shifted from atan2's signed range to 0 up to a full turn, with 0 for a segment of no length.
double _angle(double dx, double dy)
{
    if (dx == 0 && dy == 0)
        return 0;
    double a = std::atan2(dy, dx);
    if (a < 0)
        a += 2 * M_PI;
    return a;
}

} // namespace

Vector::Vector(const Point& centre, double length, double angle)
{
    const Point half = Point(std::cos(angle), std::sin(angle)) * (length / 2);
    q0 = centre - half;
    q1 = centre + half;
}

double Vector::angle() const
{
    return _angle(q1.x - q0.x, q1.y - q0.y);
}

double Vector::angleTo(const Vector& other) const
{
    double d = other.angle() - angle();
    // One added turn is enough, as both angles are non-negative and at most 2 pi: from 3 to 1
    // gives -2, then about 4.28.
    if (d < 0)
        d += 2 * M_PI;
    return d;
}

bool Vector::intersect(Point& out, const Vector& other) const
{
    // Lines a·x + b·y + c = 0 through the end points, solved by Cramer's rule.
    const double a1 = q0.y - q1.y, b1 = q1.x - q0.x, c1 = q0.x * q1.y - q1.x * q0.y;
    const double a2 = other.q0.y - other.q1.y, b2 = other.q1.x - other.q0.x,
                 c2 = other.q0.x * other.q1.y - other.q1.x * other.q0.y;
    const double d = a1 * b2 - a2 * b1;
    // The negated test also rejects a NaN determinant, along with parallel lines; out is then left
    // untouched.
    if (!(std::fabs(d) >= 1e-9))
        return false;
    out = Point((b1 * c2 - b2 * c1) / d, (c1 * a2 - c2 * a1) / d);
    return true;
}

} // namespace ts

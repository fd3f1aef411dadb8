// Cubic segments: evaluation, extrema, lengths and flattening.
#include "tessaron/geometry/Curve.h"

#include <algorithm>
#include <cmath>

#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

// Evaluates a cubic segment and its derivatives, and builds measurements, splitting and flattening
// on them. Several methods rewrite the control points as a = q1 - q0, b = q2 - 2q1 + q0 and c = q3
// - 3q2 + 3q1 - q0, so that a third of the derivative is a + 2bt + ct². render steps through the
// same form by additions, then merges points that run straight on, and its Point overload only
// strips the u values.
double _cross(const Point& u, const Point& v)
{
    return u.x * v.y - u.y * v.x;
}

double _dot(const Point& u, const Point& v)
{
    return u.x * v.x + u.y * v.y;
}

double _sq(const Point& p)
{
    return p.x * p.x + p.y * p.y;
}

} // namespace

Point Curve::point(double t) const
{
    if (t == 0)
        return q0;
    if (t == 1)
        return q3;
    const double mt = 1 - t;
    const double b0 = mt * mt * mt, b1 = 3 * mt * mt * t, b2 = 3 * mt * t * t, b3 = t * t * t;
    return Point(b0 * q0.x + b1 * q1.x + b2 * q2.x + b3 * q3.x, b0 * q0.y + b1 * q1.y + b2 * q2.y + b3 * q3.y);
}

// The four weights sum to zero, so moving the whole curve does not change the result. At t = 0
// they leave 3(q1 - q0).
Point Curve::d1(double t) const
{
    const double a = -3 * t * t + 6 * t - 3, b = 9 * t * t - 12 * t + 3, c = -9 * t * t + 6 * t, d = 3 * t * t;
    return Point(a * q0.x + b * q1.x + c * q2.x + d * q3.x, a * q0.y + b * q1.y + c * q2.y + d * q3.y);
}

Point Curve::d2(double t) const
{
    const double a = 6 - 6 * t, b = 18 * t - 12, c = 6 - 18 * t, d = 6 * t;
    return Point(a * q0.x + b * q1.x + c * q2.x + d * q3.x, a * q0.y + b * q1.y + c * q2.y + d * q3.y);
}

double Curve::curvature(double t) const
{
    const Point v = d1(t), a = d2(t);
    const double s = v.x * v.x + v.y * v.y;
    const double d = std::sqrt(s * s * s);
    if (d == 0)
        return 0;
    return _cross(v, a) / d;
}

Point Curve::evolute(double t) const
{
    const Point p = point(t), v = d1(t), a = d2(t);
    const double c = _cross(v, a);
    // Near zero the division would throw the centre towards infinity, so a far point stands in.
    // Otherwise the sign of c puts the centre on the side the curve turns to.
    if (std::fabs(c) <= 1e-12) {
        const Point u = direction(t);
        return Point(p.x - 100000 * u.y, p.y + 100000 * u.x);
    }
    return p + Point(-v.y, v.x) * (_sq(v) / c);
}

Curve Curve::seg(double t0, double t1) const
{
    // For t0 = 0 and t1 = 0.5 the first handle is the midpoint of q0 and q1, and the second is (q0
    // + 2q1 + q2) / 4. The ends come from point(), so pieces cut at the same t meet exactly.
    const double s0 = 1 - t0, s1 = 1 - t1;
    // Blossom values B(t0, t0, t1) and B(t0, t1, t1).
    const double a0 = s0 * s0 * s1, a1 = s0 * (2 * t0 * s1 + s0 * t1), a2 = t0 * (t0 * s1 + 2 * s0 * t1),
                 a3 = t0 * t0 * t1;
    const double b0 = s0 * s1 * s1, b1 = s1 * (2 * s0 * t1 + t0 * s1), b2 = t1 * (2 * t0 * s1 + s0 * t1),
                 b3 = t0 * t1 * t1;
    return Curve(point(t0), q0 * a0 + q1 * a1 + q2 * a2 + q3 * a3, q0 * b0 + q1 * b1 + q2 * b2 + q3 * b3,
                 point(t1));
}

void Curve::reverse()
{
    std::swap(q0, q3);
    std::swap(q1, q2);
}

int Curve::getExtrema(bool h, double* out) const
{
    const Point a = q1 - q0;
    const Point b = q2 - q1 * 2 + q0;
    const Point c = q3 - q2 * 3 + q1 * 3 - q0;
    double roots[2] = {0, 0};
    // Solves a + 2bt + ct² = 0 on one axis, which is the derivative divided by three.
    const int n = h ? quadraticSeg(roots, c.x, 2 * b.x, a.x) : quadraticSeg(roots, c.y, 2 * b.y, a.y);
    if (n == 2 && roots[1] < roots[0])
        std::swap(roots[0], roots[1]);
    for (int i = 0; i < n; ++i)
        out[i] = roots[i];
    return n;
}

double Curve::len(unsigned n) const
{
    if (n % 2)
        ++n;
    const Point a = q1 - q0;
    const Point b = q2 - q1 * 2 + q0;
    const Point c = q3 - q2 * 3 + q1 * 3 - q0;
    const double h = 1.0 / n;
    double sum = 0;
    for (unsigned i = 0; i <= n; ++i) {
        const double t = i * h;
        const double f = (a + b * (2 * t) + c * (t * t)).len();
        // For n = 4 the weights are 1, 4, 2, 4, 1. A straight segment of length 9 with handles at
        // its thirds has f = 3 throughout, giving 0.25 * 12 * 3 = 9.
        const double w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        sum += w * f;
    }
    // f is a third of the speed; Simpson's weights take h / 3, so the two thirds cancel.
    return h * sum;
}

// The chord is never longer than the curve and the control polygon never shorter, so their mean is
// a cheap estimate.
double Curve::quickLen() const
{
    return ((q0 - q1).len() + (q1 - q2).len() + (q2 - q3).len() + (q0 - q3).len()) / 2;
}

// If a, b and c are all parallel, the curve stays on one line. The cross products are areas, so
// eps is not a distance.
bool Curve::flat(double eps) const
{
    const Point a = q1 - q0;
    const Point b = q2 - q1 * 2 + q0;
    const Point c = q3 - q2 * 3 + q1 * 3 - q0;
    return std::fabs(_cross(a, b)) < eps && std::fabs(_cross(a, c)) < eps && std::fabs(_cross(b, c)) < eps;
}

unsigned Curve::render(PointU* out, unsigned steps) const
{
    const double s = _sq(q1 - q0) + _sq(q2 - q1) + _sq(q3 - q2);
    // A tiny curve becomes its end point alone. That point is written even when 0 is returned, and
    // the Point overload relies on this.
    if (s < 2) {
        out[0] = PointU(q3, 1);
        return q3 == q0 ? 0 : 1;
    }
    unsigned n;
    // This is the size at which 0.75 * sqrt(s) reaches steps, so smaller curves get fewer steps.
    // With steps = 8 the limit is 113, and s = 100 gives 7.5, rounded to 8.
    const unsigned limit = (16u * steps * steps) / 9u;
    if (s > limit)
        n = steps;
    else if (s < 12 || std::isnan(s))
        n = 2; // a NaN size takes the smallest count: converting it would be undefined
    else
        n = static_cast<unsigned>(std::fmin(roundHalfAway(0.75 * std::sqrt(s)), 40.0));
    n = std::min(n, 40u);
    if (n == 0)
        return 0;

    // Forward differences of q0 + 3t·a + 3t²·b + t³·c.
    const Point a = q1 - q0;
    const Point b = q2 - q1 * 2 + q0;
    const Point c = q3 - q2 * 3 + q1 * 3 - q0;
    const double h = 1.0 / n;
    Point f = q0;
    // d1 and d2 are the first and second differences at t = 0, while d3 is constant for a cubic.
    // The loop must add f, d1 and d2 in that order, since each needs the other's value from before
    // its update.
    Point d1 = a * (3 * h) + b * (3 * h * h) + c * (h * h * h);
    Point d2 = b * (6 * h * h) + c * (6 * h * h * h);
    const Point d3 = c * (6 * h * h * h);
    Point pts[40];
    for (unsigned i = 0; i < n; ++i) {
        f += d1;
        d1 += d2;
        d2 += d3;
        pts[i] = f;
    }
    // Replaces the accumulated sum so that rounding cannot move the end off q3.
    pts[n - 1] = q3;

    unsigned first = 0;
    while (first < n && pts[first] == q0)
        ++first;
    if (first == n)
        return 0;

    // L is the last corner found, J the candidate after it and D the point being looked at. L is
    // held back until the next corner is known. On a straight curve J slides to the end and is the
    // only point written.
    unsigned written = 0;
    Point L = q0;
    unsigned lIndex = 0;
    bool haveCorner = false;
    Point J = pts[first];
    unsigned jIndex = first + 1;
    for (unsigned i = first + 1; i < n; ++i) {
        const Point& D = pts[i];
        if (D == J)
            continue;
        const Point e1 = J - L, e2 = D - J;
        // A turn makes J a corner, and so does doubling back on the same line, where the cross
        // product is zero but the dot product is negative.
        const double cr = _cross(e1, e2);
        // Straight on (or not a number): J is no corner.
        if (!(cr < 0 || cr > 0) && !(_dot(e1, e2) < 0)) {
            J = D;
            jIndex = i + 1;
            continue;
        }
        if (haveCorner && _cross(L - q0, J - L) != 0)
            out[written++] = PointU(L, lIndex);
        L = J;
        lIndex = jIndex;
        haveCorner = true;
        J = D;
        jIndex = i + 1;
    }
    if (haveCorner && !(_cross(L - q0, J - L) == 0 && _dot(L - q0, J - L) >= 0))
        out[written++] = PointU(L, lIndex);
    // The end is written in any case. Its u is the step number at which that point was first
    // reached, so gaps in u show how many steps were merged.
    out[written++] = PointU(J, jIndex);
    return written;
}

unsigned Curve::render(Point* out, unsigned steps) const
{
    // The zeroed array makes u == 1 below a sign that render took its tiny-curve path.
    PointU tmp[40] = {};
    const unsigned n = render(tmp, steps);
    for (unsigned i = 0; i < n; ++i)
        out[i] = tmp[i].point();
    // The single point of a tiny curve is written even when it is not counted.
    if (n == 0 && tmp[0].u == 1)
        out[0] = tmp[0].point();
    return n;
}

} // namespace ts

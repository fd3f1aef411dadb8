// Cubic to quadratic conversion by equal parameter splits, each piece fitted by one quadratic.
#include "tessaron/curves/ToSpline.h"

#include "tessaron/geometry/Tolerance.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

Point lerp(const Point& a, const Point& b, double t)
{
    return a + (b - a) * t;
}

// The piece [t0, t1] of the cubic.
Curve piece(const Curve& c, double t0, double t1)
{
    auto at = [&](double t) { return c.point(t); };
    // Derivative of the cubic, for the handles of the piece.
    auto d = [&](double t) {
        double u = 1 - t;
        return (c.q1 - c.q0) * (3 * u * u) + (c.q2 - c.q1) * (6 * u * t) + (c.q3 - c.q2) * (3 * t * t);
    };
    double h = (t1 - t0) / 3.0;
    Point p0 = at(t0);
    Point p3 = at(t1);
    return Curve(p0, p0 + d(t0) * h, p3 - d(t1) * h, p3);
}

Point quad(const Point& a, const Point& b, const Point& c, double t)
{
    return lerp(lerp(a, b, t), lerp(b, c, t), t);
}

double dist2(const Point& a, const Point& b)
{
    double const dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

} // namespace

void ToSpline::start(const Point& p)
{
    yield(p, true, false);
}

void ToSpline::go(const Point& p)
{
    yield(p, true, false);
}

void ToSpline::go(const Curve& curve)
{
    Curve c = curve;
    if (round) {
        for (Point* p : {&c.q0, &c.q1, &c.q2, &c.q3}) {
            p->x = roundHalfAway(p->x);
            p->y = roundHalfAway(p->y);
        }
    }
    for (const Point& p : approximate(c, tolerance)) yield(p, false, false);
    yield(c.q3, true, false);
}

void ToSpline::yieldMM(const std::vector<Point>& points, bool onCurve, bool cubic)
{
    if (!points.empty()) yield(points.front(), onCurve, cubic);
}

std::vector<Point> ToSpline::approximate(const Curve& c, double tol)
{
    if (!(tol > 0)) tol = 0.1;
    std::vector<Point> controls;
    for (int n = 1; n <= maxPieces; ++n) {
        controls.clear();
        for (int i = 0; i < n; ++i) {
            Curve s = piece(c, double(i) / n, double(i + 1) / n);
            // The quadratic whose degree raise is nearest the piece: both handles' lines averaged.
            controls.push_back((s.q1 * 3.0 - s.q0 + s.q2 * 3.0 - s.q3) / 4.0);
        }
        bool fits = true;
        // Squared distances: the same test as against tol * 0.9, without a square root per sample.
        double const limit = (tol * 0.9) * (tol * 0.9);
        for (int i = 0; i < n && fits; ++i) {
            Point a = i == 0 ? c.q0 : (controls[i - 1] + controls[i]) / 2.0;
            Point b = i == n - 1 ? c.q3 : (controls[i] + controls[i + 1]) / 2.0;
            double t0 = double(i) / n;
            // Sampled at 16 places with a margin for the error between the samples.
            for (int k = 1; k < 16 && fits; ++k) {
                double u = k / 16.0;
                if (dist2(quad(a, controls[i], b, u), c.point(t0 + u / n)) > limit) fits = false;
            }
        }
        if (fits) break;
    }
    return controls;
}

} // namespace ts

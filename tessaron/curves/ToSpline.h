// Cubic to quadratic conversion: a cubic curve as a TrueType run of quadratic points within a tolerance.
#pragma once

#include "tessaron/core/Curve.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

class ToSpline {
public:
    // The largest number of quadratic pieces one cubic becomes; a curve that no split of up to this
    // many pieces fits within the tolerance is given the finest split.
    static constexpr int maxPieces = 32;

    int mode = 0;
    bool round = false;      // the four points of each cubic are rounded half away from zero first
    double tolerance = 2.0;  // font units

    explicit ToSpline(int m = 0) : mode(m) {}
    virtual ~ToSpline() = default;

    // Receives every point in order: off-curve points with onCurve false, the curve's end on curve.
    virtual void yield(const Point& p, bool onCurve, bool cubic) = 0;
    // Starts a contour at p (reported on curve).
    virtual void start(const Point& p);
    // A straight line to p.
    virtual void go(const Point& p);
    // A cubic from its start point q0; only the off-curve points and the end point are reported.
    virtual void go(const Curve& c);
    virtual void reserved() {}
    // A point of several masters; the base reports the first master's point.
    virtual void yieldMM(const std::vector<Point>& points, bool onCurve, bool cubic);

    // The off-curve points of the implied-on-curve quadratic run that approximates c within tol
    // (distance at equal parameters, which bounds the distance between the curves); the points
    // that join the pieces are the midpoints of neighbouring off-curve points.
    static std::vector<Point> approximate(const Curve& c, double tol);
};

} // namespace ts

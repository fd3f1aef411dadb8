// The library's cubic Bezier segment, and a point with a position along a flattened curve.
#pragma once

#include "tessaron/geometry/Point.h"

namespace ts {

// A point followed by a third value u whose meaning its producer sets.
struct PointU {
    double x = 0;
    double y = 0;
    double u = 0;

    PointU() = default;
    PointU(double px, double py, double pu) : x(px), y(py), u(pu) {}
    PointU(const Point& p, double pu) : x(p.x), y(p.y), u(pu) {}
    Point point() const { return Point(x, y); }
};

struct Vector;

struct Curve {
    // A piece [t0, t1] of the curve handed to a splitting callback.
    using Callback = void (*)(double t0, double t1, const Curve& curve, void* user);

    Point q0; // start
    Point q1; // first handle
    Point q2; // second handle
    Point q3; // end

    Curve() = default;
    Curve(const Point& p0, const Point& p1, const Point& p2, const Point& p3) : q0(p0), q1(p1), q2(p2), q3(p3) {}
    // The straight segment from a to b, its handles on the chord at one third and two thirds.
    Curve(const Point& a, const Point& b) : q0(a), q1(a + (b - a) / 3.0), q2(b - (b - a) / 3.0), q3(b) {}

    // Bernstein form: exactly q0 at t = 0 and q3 at t = 1. No operation below clamps t.
    Point point(double t) const;
    Point d1(double t) const;
    Point d2(double t) const;
    // Signed curvature, positive where the curve turns counter-clockwise; 0 where B' vanishes.
    double curvature(double t) const;
    // Centre of the osculating circle; where the curve is straight, a point 100000 units along
    // the left normal.
    Point evolute(double t) const;
    // The exact piece from t0 to t1 (blossom values); backwards when t0 > t1.
    Curve seg(double t0, double t1) const;
    void reverse();
    // Parameters in [0, 1] where x (h true) or y has an extremum, ascending; returns their count (at most 2).
    int getExtrema(bool h, double* out) const;
    // Arc length by Simpson's rule over n intervals (n raised to an even number); n must be positive.
    double len(unsigned n) const;
    // Half the control polygon plus the chord.
    double quickLen() const;
    bool flat(double eps) const;
    // Flattens the curve without q0 into out (room for 40 points); returns the count.
    unsigned render(PointU* out, unsigned steps) const;
    unsigned render(Point* out, unsigned steps) const;

    Point bcv1() const { return q1 - q0; }
    Point bcv2() const { return q3 - q2; }
    // Unit tangent at t; at an end with a retracted handle, the direction to the next control point.
    Point direction(double t) const;
    bool is_concave() const;
    bool isConvex(double* sum) const;
    // Both handles inside the narrow wedge around the chord, in order along it.
    bool almostALine() const;
    double maximumDeviation() const;
    // Parameter of the closest point on the flattened curve, or -1.
    double time(const Point& p, int steps, double* distance) const;
    bool offset(Curve& out, double d0, double d1) const;
    int getInflection(double* out) const;
    void getInflection(Callback callback, void* user) const;
    bool hasInflection() const;
    bool hasExtrema(bool x, bool y) const;
    void getExtrema(Callback callback, bool x, bool y, bool merge, void* user) const;
    bool check(double maxDeviation, double maxLength, double offset0, double offset1) const;
    Point bended(const Point& p, const Vector& v) const;
    double tunni() const;
    bool setTunni(double value, bool direct);
};

} // namespace ts

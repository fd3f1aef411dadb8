// The library's straight segment, from q0 to q1.
#pragma once

#include "tessaron/geometry/Point.h"

namespace ts {

struct Vector {
    Point q0;
    Point q1;

    Vector() = default;
    Vector(const Point& a, const Point& b) : q0(a), q1(b) {}
    // The segment of the given length centred on centre, in the direction angle (radians).
    Vector(const Point& centre, double length, double angle);

    Point center() const { return (q0 + q1) / 2; }
    Point direction() const { return (q1 - q0).direction(); }
    // Direction from q0 to q1 in [0, 2π); 0 for a zero-length segment.
    double angle() const;
    // other.angle() - angle() in [0, 2π).
    double angleTo(const Vector& other) const;
    // Intersection of the two infinite lines; false (out unchanged) when they are parallel.
    bool intersect(Point& out, const Vector& other) const;

    bool parallel(const Vector& other) const;
    bool equivalent(const Vector& other) const;
    // Intersection of the two segments; t receives the parameter on this one.
    bool intersect(const Vector& other, Point& out, double* t) const;
    bool intersectY(double y, double& x) const;
    // Projection parameter clamped to [0, 1].
    double time(const Point& p) const;
    // Unclamped parameter of the projection and the signed distance.
    double relative(const Point& p, double& offset) const;
    Point bended(const Point& p, const Vector& v) const;
};

} // namespace ts

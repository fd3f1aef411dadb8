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
};

} // namespace ts

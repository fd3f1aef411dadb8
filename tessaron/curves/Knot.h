// Knots of a stroke profile to cubic curves: Hobby runs through smooth knots, corners between them.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

struct Knot {
    Point point;
    Point incoming; // absent when both coordinates are below 1e-5 in magnitude
    Point outgoing;
    bool smooth = false;

    Knot() = default;
    Knot(const Point& p, bool s, const Point& in = Point(), const Point& out = Point())
        : point(p), incoming(in), outgoing(out), smooth(s)
    {
    }

    // Appends the curves of the knots to out; a closed sequence is periodic in x, its period the x
    // of the last knot.
    static void processKnots(const std::vector<Knot>& knots, std::vector<Curve>& out, bool closed);
};

} // namespace ts

// An axis-aligned box of outlines with an explicit empty state.
#pragma once

#include <ostream>

#include "tessaron/geometry/Point.h"

namespace ts {

struct Matrix;

struct Rect {
    double left = 0;
    double bottom = 0;
    double right = 0;
    double top = 0;
    bool empty = true;

    Rect() = default;
    Rect(double l, double b, double r, double t) : left(l), bottom(b), right(r), top(t), empty(false) {}

    // Empty when flagged, or when its edges are out of order.
    bool isEmpty() const { return empty || left > right || bottom > top; }
    double width() const { return right - left; }
    double height() const { return top - bottom; }

    // Grows the box to hold the point; an empty box becomes the point's degenerate box.
    Rect& operator|=(const Point& p);
    // Grows the box to hold another box; an empty operand changes nothing.
    Rect& operator|=(const Rect& r);

    void transform(const Matrix& m);
    Rect transformed(const Matrix& m) const;
    double diagonal() const;

    void xml(std::ostream& out) const;
};

} // namespace ts

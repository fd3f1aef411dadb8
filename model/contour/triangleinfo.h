// One ink trap of a contour: the loop where the segments around a short line cross each other.
#pragma once

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"

#include <QPointF>

class TriangleInfo {
public:
    TriangleInfo() = default;
    // t0 on the segment before the line, t1 on the segment after, both curve parameters of the
    // crossing point.
    TriangleInfo(const ovContour& contour, double t0, double t1);

    ovContour contour;
    QPointF point;
    double t0 = 0;
    double t1 = 0;
    bool negative = false;
    // No turn at the trap: the loop has no side to remove.
    bool degenerate = true;
    bool inverted = false;
    CurveEx before;
    CurveEx after;
};

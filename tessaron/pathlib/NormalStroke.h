// Stroke outlines and parallel contours of single contours, built on the path library (process-wide
// state: one thread at a time).
#pragma once

#include <list>

#include "tessaron/curves/CapParams.h"
#include "tessaron/geometry/Contour.h"

namespace ts {

// 0 bevel, 1 round, 2 miter.
using JoinType = int;
// 1: node thicknesses are absolute widths, multiplied by the factor.
using WidthMode = int;

class NormalStroke {
public:
    // The closed outline of an open contour's stroke with `caps` at both ends, or the offset contour
    // of a closed contour by half its first node's thickness. Empty when nothing could be produced.
    static Contours offset(const Contour& c, JoinType join, double miterLimit, WidthMode mode, double factor,
                                     const CapParams* caps);
    // The closed contours that outline the stroke of c from the widths its nodes carry; a null cap
    // leaves that end butt.
    static Contours createNormalStroke(const Contour& c, JoinType join, double miterLimit, WidthMode mode,
                                                 double factor, double, bool, const CapParams* startCap,
                                                 const CapParams* endCap);
};

// The parallel contour of a closed contour at a horizontal and a vertical distance, through the path
// library; empty where the offset vanishes, which Shape::offset reports.
class PathOffset {
public:
    Contour result;
    double dx = 0;
    double dy = 0;
    int mode = 0; // 0 round, 1 bevel, 2 miter corners

    void init(const Contour& c);
    // Leaves the offset contour in `result`, which has no nodes when nothing could be produced.
    void process(unsigned);

private:
    Contour source_;
};

} // namespace ts

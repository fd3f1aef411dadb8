// Parallel contours of closed contours, built on the path library (process-wide state: one thread
// at a time).
#pragma once

#include "tessaron/geometry/Contour.h"

namespace ts {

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

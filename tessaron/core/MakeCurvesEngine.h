// Turns the lines and quadratic points of a streamed contour into cubic curves for another receiver.
#pragma once

#include "tessaron/core/Transfer.h"
#include "tessaron/geometry/Point.h"

#include <vector>

namespace ts {

class MakeCurvesEngine : public Transfer {
public:
    // The target is not owned.
    explicit MakeCurvesEngine(Transfer* target) : target_(target) {}

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool smooth) override;
    void closepath() override;
    void contour_end(bool closingCurve) override;

private:
    // The run since the last on-curve point: that point, then the collected control points.
    void go(const Point& p, bool onCurve);
    void restart(const Point& p);

    Transfer* target_;
    Point runStart_;
    Point contourStart_;
    std::vector<Point> controls_;
    bool started_ = false;
};

} // namespace ts

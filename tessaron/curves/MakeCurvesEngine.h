// Turns the lines and quadratic points of a streamed contour into cubic curves for another receiver.
#pragma once

#include "tessaron/geometry/Transfer.h"
#include "tessaron/curves/ToCurve.h"
#include "tessaron/geometry/Point.h"

namespace ts {

class MakeCurvesEngine : public Transfer {
public:
    // The target is not owned. Quadratic runs are merged into as few cubics as the converter's
    // default tolerance allows.
    explicit MakeCurvesEngine(Transfer* target) : target_(target), converter_(target) {}

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool smooth) override;
    void closepath() override;
    void contour_end(bool closingCurve) override;

private:
    Transfer* target_;
    MakeCurvesTransfer converter_;
};

} // namespace ts

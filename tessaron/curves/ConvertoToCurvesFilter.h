// Stream filters that prepare contours for offsetting: lines and quadratic runs to cubic curves,
// and cubic curves split at their extrema or inflections.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/core/Filter.h"
#include "tessaron/curves/ToCurve.h"

namespace ts {

class ConvertoToCurvesFilter : public Filter {
public:
    // round: the converted output in whole units.
    ConvertoToCurvesFilter(Transfer* nextReceiver, double tolerance, bool round);

    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool smooth) override;
    void line(const Point& p, bool smooth) override;
    void off(const Point& p, bool smooth) override;
    void curve(const Point& c1, const Point& c2, const Point& p, bool smooth) override;
    void contour_end(bool closingCurve) override;

private:
    MakeCurvesTransfer converter_;
};

// The common part of the splitting filters: the last point and the flag of the curve being split.
class CurveSplitFilter : public Filter {
public:
    Point last;
    bool smooth = false;

    explicit CurveSplitFilter(Transfer* nextReceiver) : Filter(nextReceiver) {}
    bool contour_begin(bool open, int count) override;
    void move(const Point& p, bool s) override;
    void line(const Point& p, bool s) override;
    Transfer* target() const { return next; }
};

class NoExtremaFilter : public CurveSplitFilter {
public:
    using CurveSplitFilter::CurveSplitFilter;
    void curve(const Point& c1, const Point& c2, const Point& p, bool s) override;
};

class NoIflectionsFilter : public CurveSplitFilter {
public:
    using CurveSplitFilter::CurveSplitFilter;
    void curve(const Point& c1, const Point& c2, const Point& p, bool s) override;
};

// Sends the piece [a, b] of c to the next receiver of the splitting filter f; split points inside
// a curve become smooth nodes, the curve's own end keeps its flag.
void yield_curve(double a, double b, const Curve& c, void* f);

} // namespace ts

// Filters in front of the offset engine: cubic curves only, split where x or y turns and where
// the curvature changes sign.
#include "tessaron/curves/ConvertoToCurvesFilter.h"

namespace ts {

// Passes a contour stream on as cubic curves and cuts those curves at chosen parameters. The
// converter and its filter write to the same receiver, so their calls must keep the order of the
// stream. The splitting filters remember the last point as the start of the next curve and let
// yield_curve send the pieces.
ConvertoToCurvesFilter::ConvertoToCurvesFilter(Transfer* nextReceiver, double tolerance, bool round)
    : Filter(nextReceiver), converter_(nextReceiver)
{
    converter_.tolerance = tolerance;
    converter_.round = round;
}

bool ConvertoToCurvesFilter::contour_begin(bool open, int)
{
    return next && next->contour_begin(open, -1);
}

void ConvertoToCurvesFilter::move(const Point& p, bool s)
{
    if (next)
        next->move(p, s);
    converter_.start(p);
}

void ConvertoToCurvesFilter::line(const Point& p, bool)
{
    converter_.go(p, true, true);
}

void ConvertoToCurvesFilter::off(const Point& p, bool)
{
    converter_.go(p, false, true);
}

void ConvertoToCurvesFilter::curve(const Point& c1, const Point& c2, const Point& p, bool s)
{
    if (next)
        next->curve(c1, c2, p, s);
    converter_.go(p, true, false);
}

void ConvertoToCurvesFilter::contour_end(bool)
{
    // Finishing first lets the converter send what it still holds before the receiver sees the end
    // of the contour.
    converter_.finish();
    if (next)
        next->contour_end(false);
}

bool CurveSplitFilter::contour_begin(bool open, int)
{
    return next && next->contour_begin(open, -1);
}

void CurveSplitFilter::move(const Point& p, bool s)
{
    last = p;
    if (next)
        next->move(p, s);
}

void CurveSplitFilter::line(const Point& p, bool s)
{
    last = p;
    if (next)
        next->line(p, s);
}

void NoExtremaFilter::curve(const Point& c1, const Point& c2, const Point& p, bool s)
{
    // yield_curve reads smooth during the call below, while last must remain the curve's start
    // until the split is done.
    smooth = s;
    Curve(last, c1, c2, p).getExtrema(yield_curve, true, true, false, this);
    last = p;
}

void NoIflectionsFilter::curve(const Point& c1, const Point& c2, const Point& p, bool s)
{
    smooth = s;
    Curve(last, c1, c2, p).getInflection(yield_curve, this);
    last = p;
}

void yield_curve(double a, double b, const Curve& c, void* f)
{
    auto* filter = static_cast<CurveSplitFilter*>(f);
    if (!filter || !filter->target())
        return;
    // The negated comparisons also reject NaN; pieces wholly outside 0 to 1, or no longer than
    // 0.001, are dropped.
    if (!(a < b) || !(b > 0) || !(a < 1) || !(b - a > 0.001))
        return;
    const Curve piece = c.seg(a, b);
    filter->target()->curve(piece.q1, piece.q2, piece.q3, b != 1 ? true : filter->smooth);
}

} // namespace ts

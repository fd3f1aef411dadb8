// Quadratic runs become cubic curves through the quadratic-to-cubic converter; lines and cubic
// curves pass unchanged.
#include "tessaron/curves/MakeCurvesEngine.h"

namespace ts {

bool MakeCurvesEngine::contour_begin(bool open, int count)
{
    converter_.count = 0;
    return target_ && target_->contour_begin(open, count);
}

void MakeCurvesEngine::move(const Point& p, bool smooth)
{
    if (target_)
        target_->move(p, smooth);
    converter_.start(p);
}

void MakeCurvesEngine::line(const Point& p, bool)
{
    if (target_)
        converter_.go(p, true, true);
}

void MakeCurvesEngine::off(const Point& p, bool)
{
    if (target_)
        converter_.go(p, false, true);
}

void MakeCurvesEngine::curve(const Point& c1, const Point& c2, const Point& end, bool smooth)
{
    if (target_)
        target_->curve(c1, c2, end, smooth);
    // Control points pending before a cubic have no on-curve end of their own: they are dropped.
    converter_.drop(end);
}

void MakeCurvesEngine::closepath()
{
    // Controls left at the end close back to the contour's start.
    if (target_)
        converter_.finish();
}

void MakeCurvesEngine::contour_end(bool closingCurve)
{
    if (target_)
        target_->contour_end(closingCurve);
    converter_.count = 0;
}

} // namespace ts

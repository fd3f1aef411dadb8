// Quadratic runs become cubic curves: each quadratic piece between implied on-curve points converts exactly.
#include "tessaron/core/MakeCurvesEngine.h"

namespace ts {

// Passes a contour on to the target with its quadratic runs turned into cubic curves. Control
// points are collected until an on-curve point arrives; go() then emits the whole run and starts
// the next one there. Calls have to follow contour order, with closepath before contour_end,
// because contour_end ends the run without drawing pending controls.
bool MakeCurvesEngine::contour_begin(bool open, int count)
{
    controls_.clear();
    started_ = false;
    return target_ && target_->contour_begin(open, count);
}

void MakeCurvesEngine::restart(const Point& p)
{
    runStart_ = p;
    controls_.clear();
    started_ = true;
}

void MakeCurvesEngine::move(const Point& p, bool smooth)
{
    if (target_)
        target_->move(p, smooth);
    contourStart_ = p;
    restart(p);
}

void MakeCurvesEngine::go(const Point& p, bool onCurve)
{
    // Without a preceding move, the first point only sets where the run starts and draws nothing.
    if (!started_) {
        restart(p);
        return;
    }
    if (!onCurve) {
        controls_.push_back(p);
        return;
    }
    if (controls_.empty()) {
        target_->line(p, false);
    } else {
        // Consecutive controls imply on-curve points at their midpoints.
        Point from = runStart_;
        for (size_t i = 0; i < controls_.size(); ++i) {
            const Point& c = controls_[i];
            const Point to = i + 1 < controls_.size() ? (c + controls_[i + 1]) / 2 : p;
            // The cubic controls lie two thirds of the way to the quadratic one: from (0,0), c
            // (3,3) and to (6,0) give (2,2) and (4,2).
            target_->curve(from + (c - from) * (2.0 / 3.0), to + (c - to) * (2.0 / 3.0), to, false);
            from = to;
        }
    }
    restart(p);
}

void MakeCurvesEngine::line(const Point& p, bool)
{
    if (target_)
        go(p, true);
}

void MakeCurvesEngine::off(const Point& p, bool)
{
    if (target_)
        go(p, false);
}

void MakeCurvesEngine::curve(const Point& c1, const Point& c2, const Point& end, bool smooth)
{
    if (target_)
        target_->curve(c1, c2, end, smooth);
    restart(end);
}

void MakeCurvesEngine::closepath()
{
    // Controls left at the end close back to the contour's start.
    if (target_ && started_ && !controls_.empty())
        go(contourStart_, true);
}

void MakeCurvesEngine::contour_end(bool closingCurve)
{
    if (target_)
        target_->contour_end(closingCurve);
    started_ = false;
}

} // namespace ts

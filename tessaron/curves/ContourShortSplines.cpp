// Contour-level quadratic conversion: cubic curves replaced by quadratic splines, and on-curve
// points that a quadratic spline implies anyway removed.
#include "tessaron/core/Builder.h"
#include "tessaron/curves/ToSpline.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <cmath>
#include <iterator>

namespace ts {

// Rebuilds a contour as quadratic splines and thins out on-curve points that their neighbours
// already imply. toShortSplines streams the contour through a filter into a temporary Builder,
// then copies back the name, open flag and nodes; if nothing was built, the contour stays as it
// was.
void Contour::toShortSplines(double tolerance, bool shortRuns, bool toIntegers)
{
    Builder b;
    b.init();
    b.shape_begin("", -1, false);
    {
        ContourSplines filter(&b);
        filter.splines.mode = 0;
        filter.splines.tolerance = tolerance;
        filter.splines.longRuns = !shortRuns;
        filter.splines.round = toIntegers;
        send(filter);
    }
    if (!b.currentShape || b.currentShape->contours.empty())
        return;
    const Contour& made = b.currentShape->contours.back();
    name = made.name;
    open = made.open;
    nodes = made.nodes;
    autoSmooth();
}

void Contour::filterOnPoints()
{
    if (nodes.size() < 3)
        return;
    // The first and last nodes lack a neighbour on one side and are never removed.
    auto it = std::next(nodes.begin());
    while (it != nodes.end() && std::next(it) != nodes.end()) {
        const auto prev = std::prev(it), next = std::next(it);
        const Point a = prev->point, p = it->point, c = next->point;
        const bool between = it->isOn() && prev->kind == Node::Off && next->kind == Node::Off;
        // Extremes stay even when implied, and a tie counts as one: (5,0) between (0,0) and (10,0)
        // is kept, while (5.03,5) between (0,0) and (10,10) goes.
        const bool extremeX = (p.x >= a.x && p.x >= c.x) || (p.x <= a.x && p.x <= c.x);
        const bool extremeY = (p.y >= a.y && p.y >= c.y) || (p.y <= a.y && p.y <= c.y);
        const Point mid = (a + c) / 2;
        if (between && !extremeX && !extremeY && std::fabs(p.x - mid.x) <= 0.05 && std::fabs(p.y - mid.y) <= 0.05)
            it = nodes.erase(it);
        else
            ++it;
    }
}

} // namespace ts

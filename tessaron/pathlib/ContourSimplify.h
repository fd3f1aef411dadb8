// Contour simplification, point-run approximation and curve merging on the path library. Each call
// is a library job of its own: it frees everything the library holds (at its start for the merges
// and the kill test, at its end for the others), so no caller's path survives it. One thread at a time.
#pragma once

#include <vector>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Point.h"

namespace ts {

// The coefficients of a cubic's inflection equation first·t² - second·t + third = 0.
struct CurveCharacter {
    double first = 0;
    double second = 0;
    double third = 0;

    explicit CurveCharacter(const Curve& curve);
};

// A contour from a run of sampled points: one move node for one point, a move and a line for two,
// else cubics fitted within the tolerance. A negative tolerance asks for one single cubic (move,
// two handles, end) through the run's end points, or the one segment of the close fit when that
// is all it takes.
Contour contourFromPoints(const std::vector<Point>& points, double tolerance, bool refit);
// Appends the nodes fitted to the run to `contour`, without repeating a first node that its last
// node already stands on.
void appendPoints(Contour& contour, const std::vector<Point>& points, double tolerance, bool refit);

// `curve` becomes the merge of itself and the following curve `next`; always true.
bool mergeCurve(Curve& curve, const Curve& next);

} // namespace ts

// The contour rebuilt with fewer segments: simplified when tolerance is 0, else refitted within it.
// Node names are kept. An input that yields no contour comes back unchanged.
ts::Contour pnc_Simplify(const ts::Contour& contour, bool keepExtremes, bool escalate, double tolerance);
// Replaces the nodes of `contour` by cubics fitted to the point run; an empty run changes nothing.
void pnc_Approximate(ts::Contour& contour, const std::vector<ts::Point>& points, double tolerance, bool refit);
ts::Curve pnc_MergeCurves(const ts::Curve& a, const ts::Curve& b);
// One cubic for the consecutive curves; false (out untouched for no curves) when none fits.
bool pnc_MergeManyCurves(ts::Curve& out, const std::vector<ts::Curve>& curves);
// Whether a and b can be replaced by the one curve `out` without changing the outline's character.
bool pnc_CanKillCurve(const ts::Curve& a, const ts::Curve& b, double tolerance, ts::Curve& out);

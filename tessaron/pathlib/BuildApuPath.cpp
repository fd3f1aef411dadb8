// Conversion of shapes into library paths and of library paths into contours and curve lists.
#include "tessaron/pathlib/BuildApuPath.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBuild.h"

// Process-wide, unguarded: one conversion at a time (see ApuPath.h).
ts::Shape* gate_shape = nullptr;
ts::Contour* gate_contour = nullptr;
std::vector<ts::Curve>* gate_curves = nullptr;
// End of the last segment seen by the gateCurves walk. Library callbacks pass only new points,
// while each ts::Curve needs its start as well.
ApuPoint gate_point{0, 0};
ts::Curve* gate_curve = nullptr;

// Widths hold for one segment: node_width sets them, the next emitted segment uses them, and this
// puts the defaults back.
void BuildApuPath::resetWidths() {
    currentThickness = defaultThickness;
    currentProportion = defaultProportion;
}

bool BuildApuPath::ensurePath() {
    if (!path) path = ApuNewCPath();
    return path != nullptr;
}

// A builder takes one shape only, so an existing path is refused. A shape without contours leaves
// path null, and pnc_Shape2Path then returns null.
bool BuildApuPath::shape_begin(const std::string&, int contourCount, bool) {
    if (contourCount == 0 || path) return false;
    return ensurePath();
}

bool BuildApuPath::contour_begin(bool open, int) {
    if (open && !includeOpen) return false;
    if (!ensurePath()) return false;
    closed = !open;
    pendingOff = false;
    resetWidths();
    return true;
}

void BuildApuPath::node_width(float thickness, float proportion) {
    if (!path) return;
    currentThickness = thickness;
    currentProportion = proportion;
}

// startPoint and lastPoint stay in source coordinates; the matrix is applied only to what goes to
// the library. Storing transformed points here would make emitQuadratic transform them twice.
void BuildApuPath::move(const ts::Point& p, bool) {
    startPoint = lastPoint = p;
    pendingOff = false;
    const ts::Point q = p.transformed(matrix);
    ApuMoveToWidth(path, q.x, q.y, width(), balance());
    resetWidths();
}

// Raises a quadratic to the equal cubic, each handle lying two thirds of the way from its end to
// q1. With q0 (0,0), q1 (30,60) and q2 (60,0) the handles become (20,40) and (40,40).
void BuildApuPath::emitQuadratic(const ts::Point& q0, const ts::Point& q1, const ts::Point& q2) {
    const ts::Point c1 = ((q0 + 2 * q1) / 3).transformed(matrix);
    const ts::Point c2 = ((2 * q1 + q2) / 3).transformed(matrix);
    const ts::Point e = q2.transformed(matrix);
    ApuCurveToWidth(path, c1.x, c1.y, c2.x, c2.y, e.x, e.y, width(), balance());
    resetWidths();
}

// After an off-curve point, p is the end of that quadratic and not of a straight line.
void BuildApuPath::line(const ts::Point& p, bool) {
    if (pendingOff) {
        emitQuadratic(quadraticStart, pendingOffPoint, p);
        pendingOff = false;
    } else {
        const ts::Point q = p.transformed(matrix);
        ApuLineToWidth(path, q.x, q.y, width(), balance());
        resetWidths();
    }
    lastPoint = p;
}

void BuildApuPath::off(const ts::Point& p, bool) {
    if (!pendingOff) {
        quadraticStart = lastPoint;
        pendingOffPoint = p;
        pendingOff = true;
    } else {
        // Two off-curve points in a row imply an on-curve point halfway between them. From (0,0),
        // off points (10,20) and (30,20) emit a quadratic ending at (20,20), which starts the next
        // one with (30,20) pending.
        const ts::Point m = (pendingOffPoint + p) / 2;
        emitQuadratic(quadraticStart, pendingOffPoint, m);
        quadraticStart = m;
        pendingOffPoint = p;
    }
    lastPoint = p;
}

void BuildApuPath::curve(const ts::Point& c1, const ts::Point& c2, const ts::Point& p3, bool) {
    const auto d2 = [](const ts::Point& a, const ts::Point& b) {
        const double dx = a.x - b.x, dy = a.y - b.y;
        return dx * dx + dy * dy;
    };
    // Handles within 1 unit of their own ends, on a chord longer than 10 units, count as a
    // straight line. From (0,0) to (0,50) with handles (0,1) and (0,50) a line is emitted; a chord
    // of 8 units would stay a curve. Distances are squared and taken before the matrix.
    if (d2(c1, lastPoint) <= 1 && d2(c2, p3) <= 1 && d2(lastPoint, p3) > 100) {
        const ts::Point q = p3.transformed(matrix);
        ApuLineToWidth(path, q.x, q.y, width(), balance());
    } else {
        const ts::Point a = c1.transformed(matrix), b = c2.transformed(matrix), e = p3.transformed(matrix);
        ApuCurveToWidth(path, a.x, a.y, b.x, b.y, e.x, e.y, width(), balance());
    }
    resetWidths();
    lastPoint = p3;
}

void BuildApuPath::contour_end(bool) {
    if (!path) return;
    // An open contour ending on an off-curve point is closed back the same way; well-formed input has none.
    if (pendingOff) {
        emitQuadratic(quadraticStart, pendingOffPoint, startPoint);
        pendingOff = false;
    }
    if (closed) ApuClosePath(path);
}

void gateMove(ApuPoint p) {
    if (gate_shape) {
        // Contours are appended, each starting as open until gateClose clears the flag. Without
        // gate_shape the nodes go to whatever gate_contour the caller has set.
        gate_shape->contours.emplace_back();
        ts::Contour& c = gate_shape->contours.back();
        c.init();
        c.open = true;
        gate_contour = &c;
    }
    if (gate_contour) gate_contour->nodes.emplace_back(ts::Node::Move, ts::Point(p.x, p.y));
}

void gateLine(ApuPoint p) {
    if (gate_contour) gate_contour->nodes.emplace_back(ts::Node::On, ts::Point(p.x, p.y));
}

void gateCurve(ApuPoint c1, ApuPoint c2, ApuPoint p) {
    if (!gate_contour) return;
    gate_contour->nodes.emplace_back(ts::Node::Curve, ts::Point(c1.x, c1.y));
    gate_contour->nodes.emplace_back(ts::Node::Curve, ts::Point(c2.x, c2.y));
    gate_contour->nodes.emplace_back(ts::Node::On, ts::Point(p.x, p.y));
}

void gateClose() {
    if (gate_contour) gate_contour->open = false;
}

void gateCurvesMove(ApuPoint p) {
    gate_point = p;
}

void gateCurvesLine(ApuPoint p) {
    if (gate_curves) {
        const ts::Point a(gate_point.x, gate_point.y), b(p.x, p.y);
        // A line is stored as a cubic with handles at its thirds: (0,0) to (30,0) gets (10,0) and
        // (20,0).
        gate_curves->emplace_back(a, a + (b - a) / 3, b - (b - a) / 3, b);
    }
    gate_point = p;
}

void gateCurvesCurve(ApuPoint c1, ApuPoint c2, ApuPoint p) {
    if (gate_curves)
        gate_curves->emplace_back(ts::Point(gate_point.x, gate_point.y), ts::Point(c1.x, c1.y),
                                  ts::Point(c2.x, c2.y), ts::Point(p.x, p.y));
    gate_point = p;
}

void gateCurvesClose() {}

ApuCPath* pnc_Shape2Path(const ts::Shape& shape, bool includeOpen, bool useShapeMatrix, double width1,
                         double width2) {
    ApuCheckStatus();
    BuildApuPath b;
    if (useShapeMatrix) b.matrix = shape.matrix;
    b.includeOpen = includeOpen;
    b.defaultThickness = width1;
    b.defaultProportion = width2;
    b.currentThickness = -1;
    b.currentProportion = -1;
    // Negative current widths make the first segment fall back to width1 and width2. The finished
    // path passes to the caller.
    shape.send(b);
    return b.path;
}

ApuCPath* pnc_Shape2Path(const ts::Shape& shape, bool includeOpen, const ts::Matrix& m) {
    ApuCheckStatus();
    BuildApuPath b;
    b.matrix = m;
    b.includeOpen = includeOpen;
    // The default widths stay at -1 here, so segments without a node_width pass -1 to the library.
    shape.send(b);
    return b.path;
}

void pnc_Path2Shape(ts::Shape& shape, void* path, bool interpolate) {
    if (!path) return;
    gate_shape = &shape;
    gate_contour = nullptr;
    ApuPathForAll(static_cast<ApuCPath*>(path), gateMove, gateLine, gateCurve, gateClose, nullptr);
    // These run over the whole shape, including contours it held before the call, and need the
    // walk to be finished.
    shape.autoSmooth();
    shape.checkClosepaths();
    if (interpolate) shape.autoInterpolated();
}

// Curves are appended to the list, and a null path leaves it as it was.
void pnc_Path2Curves(std::vector<ts::Curve>& curves, void* path) {
    gate_curves = &curves;
    if (path)
        ApuPathForAll(static_cast<ApuCPath*>(path), gateCurvesMove, gateCurvesLine, gateCurvesCurve,
                      gateCurvesClose, nullptr);
}

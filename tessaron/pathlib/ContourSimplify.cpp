/*
 * Passes contours, point runs and cubics to the path library and brings the results back as nodes
 * or curves. A job builds an ApuCPath, runs an operation on it, copies the result out and frees
 * the path. Walked results arrive through callbacks that write to the global gate pointers, so
 * these must be set before ApuPathForAll; coalesced curves come back in a plain array.
 * contourFromPoints and mergeCurve settle the simple cases themselves and leave the rest to the
 * pnc functions. When the library fails, callers get the input, a substitute curve, an empty
 * contour or false.
 */
#include "tessaron/pathlib/ContourSimplify.h"

#include <cmath>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Vector.h"
#include "tessaron/curves/Approx.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuFit.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/ApuSimplify.h"
#include "tessaron/pathlib/BuildApuPath.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

constexpr double kSame = 1e-5;

bool _same(const Point& a, const Point& b) { return std::fabs(a.x - b.x) < kSame && std::fabs(a.y - b.y) < kSame; }

double _cross(const Point& u, const Point& v) { return u.x * v.y - u.y * v.x; }

Point _pt(const ApuPoint& p) { return Point(p.x, p.y); }

// A new path holding the one sub-path a, b, ...; null when it cannot be made.
ApuCPath* _curves_path(const Curve* curves, size_t n) {
    ApuCPath* path = ApuNewCPath();
    if (!path) return nullptr;
    // Only the first curve's start is used: each later curve begins where the one before it ended,
    // so the input must be consecutive and hold at least one curve.
    ApuMoveTo(path, curves[0].q0.x, curves[0].q0.y);
    for (size_t i = 0; i < n; ++i) {
        const Curve& c = curves[i];
        ApuCurveTo(path, c.q1.x, c.q1.y, c.q2.x, c.q2.y, c.q3.x, c.q3.y);
    }
    // A returned path always has a sub-path, which lets callers read path->paths->first without a
    // test.
    if (apuErrorStatus || !path->paths) {
        ApuFreeCPath(path);
        return nullptr;
    }
    return path;
}

double _diagonal(const ApuRect& r) { return std::hypot(r.xMax - r.xMin, r.yMax - r.yMin); }

void _null_move(ApuPoint) {}
void _build_curve(ApuPoint c1, ApuPoint c2, ApuPoint p) {
    // Stores handles and end point only. The start comes from what the caller put in the target
    // curve beforehand.
    if (!gate_curve) return;
    gate_curve->q1 = _pt(c1);
    gate_curve->q2 = _pt(c2);
    gate_curve->q3 = _pt(p);
}

} // namespace

// With d + 2ft + et² for the first derivative and f + et for the second, up to constant factors,
// their cross product is first·t² - second·t + third. For the S-shaped curve (0, 0), (1, 1), (2,
// -1), (3, 0) the values are 0, -6 and -3, which puts the inflection at t = 0.5.
CurveCharacter::CurveCharacter(const Curve& c) {
    const Point d = c.q1 - c.q0;
    const Point f = c.q2 - c.q1 * 2 + c.q0;
    const Point e = c.q3 - c.q2 * 3 + c.q1 * 3 - c.q0;
    first = _cross(f, e);
    second = _cross(e, d);
    third = _cross(d, f);
}

Contour contourFromPoints(const std::vector<Point>& points, double tolerance, bool refit) {
    Contour c;
    if (points.empty()) return c;
    if (points.size() == 1) {
        c.addNode(Node::Move, points.front());
        return c;
    }
    if (points.size() == 2) {
        c.addNode(Node::Move, points.front());
        c.addNode(Node::On, points.back());
        return c;
    }
    if (!(tolerance < 0)) {
        pnc_Approximate(c, points, tolerance, refit);
        c.autoSmooth();
        return c;
    }

    // A negative tolerance asks for one single curve: the run is approximated closely first, then
    // that outline is fitted as a whole, its end directions kept.
    Contour temp;
    pnc_Approximate(temp, points, 0, refit);
    // Already a single segment; or nothing to fit at all (an empty or one-node outline would give
    // a curve made up from no input).
    if (temp.countNodesOnOff() <= 2) return temp;

    // Streams the close fit into a second fitter and notes the directions at both ends on the way,
    // since resolve needs them along with the samples.
    struct ApproxSend : Transfer {
        ApproxAccurate fitter;
        Point last;
        Point previous;
        Point startDir;
        Point startPoint;
        Curve result;
        int segments = 0;

        bool contour_begin(bool, int) override {
            segments = 0;
            return true;
        }
        void move(const Point& p, bool) override {
            segments = 0;
            startPoint = p;
            fitter.start(p);
            last = p;
        }
        void line(const Point& p, bool) override {
            // Only the first segment sets the start direction; later ones leave it alone.
            if (segments == 0) startDir = (p - last).direction();
            fitter.go(p);
            previous = last;
            last = p;
            ++segments;
        }
        void off(const Point& p, bool) override {
            fitter.go(p);
            previous = last;
            last = p;
        }
        void curve(const Point& c1, const Point& c2, const Point& p, bool) override {
            if (segments == 0) startDir = (c1 - last).direction();
            fitter.go(Curve(last, c1, c2, p));
            previous = c2;
            last = p;
            ++segments;
        }
        void closepath() override {
            if (std::fabs(last.x - startPoint.x) > kSame || std::fabs(last.y - startPoint.y) > kSame) {
                previous = last;
                last = startPoint;
            }
        }
        void contour_end(bool) override {
            // previous is the last handle of a closing curve, or the start of a closing line, so
            // this is the direction in which the outline arrives.
            const Point endDir = (last - previous).direction();
            result = fitter.resolve(startDir, endDir, 4);
        }
    };

    ApproxSend send;
    temp.send(send);
    c.addNode(Node::Move, send.result.q0);
    c.addNode(Node::Curve, send.result.q1);
    c.addNode(Node::Curve, send.result.q2);
    c.addNode(Node::On, send.result.q3);
    return c;
}

void appendPoints(Contour& contour, const std::vector<Point>& points, double tolerance, bool refit) {
    Contour run = contourFromPoints(points, tolerance, refit);
    if (run.nodes.empty()) return;
    // The run is to continue the contour, so its move node becomes an ordinary point. If that
    // point repeats the contour's last node, it is removed.
    run.nodes.front().kind = Node::On;
    if (!contour.nodes.empty() && _same(contour.nodes.back().point, run.nodes.front().point)) run.nodes.pop_front();
    for (const Node& n : run.nodes)
        contour.nodes.push_back(n);
}

// Expects next to begin where curve ends. When one of them is tiny beside the other, fitting both
// gains nothing: the long one is kept and stretched over the short one. Lengths 2 and 100 take the
// first branch, 100 and 2 the second, 10 and 50 the real merge.
bool mergeCurve(Curve& curve, const Curve& next) {
    const double l1 = curve.quickLen(), l2 = next.quickLen();
    if (l1 == 0 || (l1 < 3 && l2 > 40) || (l1 > 0 && l2 / l1 > 40)) {
        const Point chord = curve.q3 - curve.q0;
        // Moving the start back by the chord moves its handle by the same amount, so the starting
        // direction and handle length of next are kept.
        curve = Curve(curve.q0, next.q1 - chord, next.q2, next.q3);
    } else if (l2 == 0 || (l2 > 0 && l1 / l2 > 40)) {
        curve = Curve(curve.q0, curve.q1, curve.q2 + (next.q3 - next.q0), next.q3);
    } else {
        curve = pnc_MergeCurves(curve, next);
    }
    return true;
}

} // namespace ts

using namespace ts;
using ts::Contour;
using ts::Curve;
using ts::Point;
using ts::Shape;

// Runs the contour through the library and takes over only the nodes of the first resulting
// contour. The other properties come from the input, and so does the whole result when the library
// fails.
Contour pnc_Simplify(const Contour& contour, bool keepExtremes, bool escalate, double tolerance) {
    Shape temp(contour);
    ApuCheckStatus();
    ApuCPath* path = pnc_Shape2Path(temp, true, ts::Matrix());
    if (!path) {
        ApuFreeAll();
        ApuCheckStatus();
        return contour;
    }
    ApuCPath* res = tolerance == 0 ? ApuSimplifyPath(path, keepExtremes, keepExtremes, escalate)
                                   : ApuRefitPath(path, 16, keepExtremes, keepExtremes, 1, tolerance, 20.0);
    // Without a result the original path stays in use and is read back as it is.
    if (res) {
        ApuFreeCPath(path);
        path = res;
    }
    Shape fresh;
    if (!ApuCheckStatus()) {
        // Of the two gate pointers one is set and the other cleared, which tells the callbacks
        // where to write.
        gate_shape = &fresh;
        gate_contour = nullptr;
        ApuPathForAll(path, gateMove, gateLine, gateCurve, gateClose, nullptr);
    }
    ApuFreeCPath(path);
    ApuFreeAll();
    ApuCheckStatus();
    // Nothing usable came back, or the result lost the contour's closure: keep the input.
    if (fresh.contours.empty() || fresh.contours.front().open != contour.open) return contour;
    fresh.autoSmooth();
    fresh.checkClosepaths();
    if (keepExtremes) fresh.autoInterpolated();
    temp.transferNames(fresh, 1.0);
    const Contour& first = fresh.contours.front();
    Contour out = contour;
    out.nodes = first.nodes;
    return out;
}

void pnc_Approximate(Contour& contour, const std::vector<Point>& points, double tolerance, bool refit) {
    if (points.empty()) return;
    // Cleared before the size check, so a run of 32768 points or more leaves an empty open contour
    // and not the old nodes.
    contour.nodes.clear();
    contour.open = true;
    // The fitter counts its points in 16 bits.
    if (points.size() >= 32768) return;
    std::vector<ApuPoint> array;
    array.reserve(points.size());
    for (const Point& p : points)
        array.push_back(ApuPoint{p.x, p.y});
    ApuCheckStatus();
    ApuCPath* path = ApuNewCPath();
    if (!path) return;
    ApuCoalescePoints(path, array.data(), static_cast<int16_t>(array.size()), 1, tolerance);
    if (refit && !apuErrorStatus) {
        ApuCPath* res = ApuRefitPath(path, 30, false, false, 1, tolerance, 60.0);
        // If the refit yields nothing, the first fit is still there and is used.
        if (res) {
            ApuFreeCPath(path);
            path = res;
        }
    }
    if (!ApuCheckStatus()) {
        gate_contour = &contour;
        gate_shape = nullptr;
        ApuPathForAll(path, gateMove, gateLine, gateCurve, gateClose, nullptr);
    }
    ApuFreeCPath(path);
    ApuFreeAll();
    ApuCheckStatus();
}

Curve pnc_MergeCurves(const Curve& a, const Curve& b) {
    ApuCheckStatus();
    const Curve both[2] = {a, b};
    ApuCPath* path = _curves_path(both, 2);
    if (!path) {
        ApuCheckStatus();
        return Curve(a.q0, a.q2, b.q2, b.q3);
    }
    ApuMergePoint(path);
    // Starting from a copy of a keeps its start point, which the callback never writes.
    Curve out = a;
    gate_curve = &out;
    ApuPathForAll(path, _null_move, _null_move, _build_curve, nullptr, nullptr);
    ApuFreeCPath(path);
    ApuCheckStatus();
    // Handles lying on the end points describe a straight line but give no usable direction. They
    // are moved to the thirds of the chord: ends (0, 0) and (9, 0) get handles at (3, 0) and (6,
    // 0).
    if ((_same(out.q1, out.q0) && _same(out.q2, out.q3)) || (_same(out.q1, out.q3) && _same(out.q2, out.q0))) {
        const Point chord = out.q3 - out.q0;
        out.q1 = out.q0 + chord / 3;
        out.q2 = out.q0 + chord * (2.0 / 3);
    }
    return out;
}

bool pnc_MergeManyCurves(Curve& out, const std::vector<Curve>& curves) {
    if (curves.empty()) return false;
    if (curves.size() == 1) {
        out = curves.front();
        return true;
    }
    ApuFreeAll();
    ApuCheckStatus();
    ApuCPath* path = _curves_path(curves.data(), curves.size());
    if (!path) {
        ApuCheckStatus();
        return false;
    }
    // The tolerance scales with the size of the curves: a box of 300 by 400 has a diagonal of 500
    // and allows about 1.95.
    const double tol = _diagonal(path->bbox) / 256;
    ApuPoint q[4];
    // The count passed is one more than the number of curves, just as pnc_CanKillCurve passes 3
    // for its two.
    const bool ok = ApuCoalesceCurves(path->paths->first, static_cast<int64_t>(curves.size()) + 1, 4, q, tol);
    if (ok) out = Curve(_pt(q[0]), _pt(q[1]), _pt(q[2]), _pt(q[3]));
    ApuFreeCPath(path);
    ApuCheckStatus();
    return ok;
}

bool pnc_CanKillCurve(const Curve& a, const Curve& b, double tolerance, Curve& out) {
    // A curve shorter than 2 units is dropped without further tests, and its neighbour is
    // stretched to the far end.
    if (a.quickLen() < 2) {
        out = b;
        out.q0 = a.q0;
        return true;
    }
    if (b.quickLen() < 2) {
        out = a;
        out.q3 = b.q3;
        return true;
    }
    ApuFreeAll();
    ApuCheckStatus();
    double angle = ts::Vector(a.q2, a.q3).angleTo(ts::Vector(b.q0, b.q1)) * 57.29577951308232;
    // Brings a small turn the other way round near zero: 359 degrees becomes -1 and passes the
    // limit of 3.
    if (angle > 180) angle -= 360;
    if (std::fabs(angle) > 3) return false;
    const Curve both[2] = {a, b};
    ApuCPath* path = _curves_path(both, 2);
    if (!path) {
        ApuCheckStatus();
        return false;
    }
    ApuPoint q[4];
    const bool fits = ApuCoalesceCurves(path->paths->first, 3, 12, q, tolerance);
    ApuFreeCPath(path);
    ApuCheckStatus();
    if (!fits) return false;
    out = Curve(_pt(q[0]), _pt(q[1]), _pt(q[2]), _pt(q[3]));

    // A cubic has at most two extremes per axis, so four slots are enough; the second call writes
    // behind the results of the first.
    double ext[4];
    int n = out.getExtrema(false, ext);
    n += out.getExtrema(true, ext + n);
    if (n > 0 && ext[n - 1] > 0.05 && ext[n - 1] < 0.95) return false;

    const ts::CurveCharacter ch(out);
    // The sign of this discriminant tells the shapes apart: negative for a loop, near zero for a
    // cusp, positive for two separate inflections.
    const double D = ch.second * ch.second - 4 * ch.first * ch.third;
    double roots[2];
    // The roots of this second equation are the two parameters at which the cubic passes through
    // the same point. Only when both are reported does the loop lie on the drawn piece, and the
    // merge is refused.
    if (D <= -0.5)
        return ts::quadraticSeg(roots, ch.first * ch.first, -ch.first * ch.second,
                                ch.second * ch.second - 3 * ch.first * ch.third) != 2;
    const int k = ts::quadraticSeg(roots, ch.first, -ch.second, ch.third);
    if (D <= 0.5) return !(std::fabs(ch.first) > 0.5 && k >= 1 && !(out.q0 == out.q1) && !(out.q2 == out.q3));
    if (k == 2) return false;
    // A single inflection is tolerated only at the very ends, up to 0.01 or from 0.99 on: a root
    // of 0.005 is 0.495 from the middle and passes, while 0.3 does not.
    if (k == 1) return std::fabs(roots[0] - 0.5) >= 0.49;
    return true;
}

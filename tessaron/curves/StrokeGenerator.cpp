// Expansion of the segments of one stroke side into parts of offset points.
#include "tessaron/curves/StrokeGenerator.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

double _dist(const Point& a, const Point& b) { return (a - b).len(); }

Point _left(const Point& d) { return Point(-d.y, d.x); }

bool _tiny(double x) { return std::fabs(x) <= 1e-12; }

// The orientation test counts as "to the right" also when the value vanishes relative to the
// coordinates' scale.
bool _rightOrFlat(double x) { return x < 0 || std::fabs(x / 1000) <= 1e-12; }

} // namespace

Point rotate_point(const Point& centre, double angle, const Point& p)
{
    const double s = std::sin(angle), c = std::cos(angle);
    const Point d = p - centre;
    return centre + Point(c * d.x - s * d.y, s * d.x + c * d.y);
}

double crossProductZ(const Point& a, const Point& b) { return a.x * b.y - b.x * a.y; }

double orientationZ(const Point& a, const Point& b, const Point& c) { return crossProductZ(b - a, c - a); }

bool intersect(const Point& a1, const Point& a2, const Point& b1, const Point& b2, Point& out, double& ta, double& tb,
               bool lines)
{
    // Zero for parallel or degenerate segments. The function then returns false and leaves out, ta
    // and tb untouched.
    const double den = (a2.y - a1.y) * (b1.x - b2.x) - (a2.x - a1.x) * (b1.y - b2.y);
    if (std::fabs(den) <= 1e-12)
        return false;
    // a1 + ta (a2 - a1) = b1 + tb (b2 - b1), solved by Cramer's rule.
    const Point r = b1 - a1;
    ta = (r.y * (b1.x - b2.x) - r.x * (b1.y - b2.y)) / den;
    tb = ((a2.y - a1.y) * r.x - (a2.x - a1.x) * r.y) / den;
    // The ends count as hits, so segments that merely touch are reported and callers must filter
    // them.
    if (!lines && (ta < 0 || ta > 1 || tb < 0 || tb > 1))
        return false;
    out = a1 + (a2 - a1) * ta;
    return true;
}

// 1 when p is left of a -> b, -1 when right, 0 when on the line. The tolerance applies to twice
// the triangle's area, not to a distance, so it narrows as a and b move apart.
int side_of(const Point& p, const Point& a, const Point& b)
{
    const double o = orientationZ(a, b, p);
    if (std::fabs(o) < 1e-5)
        return 0;
    return o > 0 ? 1 : -1;
}

// --- CurveIterator ---

void CurveIterator::move(const Point& p, bool)
{
    current = p;
    offPending = false;
}

// Raises the pending quadratic to a cubic, each handle two thirds of the way from its end to the
// control point. Along one axis, 0, 3, 6 becomes 0, 2, 4, 6. current must still hold the control
// point, so callers update it afterwards.
void CurveIterator::emitQuadratic(const Point& end, bool smooth)
{
    const Point& s = quadStart;
    const Point& c = current;
    processCurve(Curve(s, (s + c * 2) / 3, (c * 2 + end) / 3, end), smooth);
}

void CurveIterator::line(const Point& p, bool smooth)
{
    if (offPending)
        emitQuadratic(p, smooth);
    else
        processCurve(Curve(current, current + (p - current) / 3, p - (p - current) / 3, p), false);
    offPending = false;
    current = p;
}

// Two off-curve points in a row imply an on-curve point halfway: controls at 2 and 6 end the first
// quadratic at 4, where the next begins. While offPending is set, current is the control point and
// quadStart the on-curve start.
void CurveIterator::off(const Point& p, bool smooth)
{
    if (offPending) {
        const Point m = (current + p) / 2;
        emitQuadratic(m, smooth);
        quadStart = m;
    } else {
        quadStart = current;
        offPending = true;
    }
    current = p;
}

void CurveIterator::curve(const Point& c1, const Point& c2, const Point& p, bool smooth)
{
    processCurve(Curve(current, c1, c2, p), smooth);
    offPending = false;
    current = p;
}

// Shifts the pair along, so processCurve sees the widths at the segment's start and end. A
// negative width means none was given and keeps both pairs.
void CurveIterator::node_width(float w, float position)
{
    if (w < 0)
        return;
    prevWidth = curWidth;
    curWidth = WidthPair{w, position};
}

// --- BezierStrokeRenderer ---

std::vector<Point> BezierStrokeRenderer::midpoints(const std::vector<Point>& P)
{
    std::vector<Point> m;
    for (size_t i = 0; i + 1 < P.size(); ++i)
        m.push_back((P[i] + P[i + 1]) / 2);
    return m;
}

// De Casteljau split at the middle: each round of midpoints supplies one control point per half,
// and both halves share m3[0].
void BezierStrokeRenderer::subdivide(const std::vector<Point>& P, std::vector<Point>& left, std::vector<Point>& right)
{
    const std::vector<Point> m1 = midpoints(P), m2 = midpoints(m1), m3 = midpoints(m2);
    left = {P[0], m1[0], m2[0], m3[0]};
    right = {m3[0], m2[1], m1[2], P[3]};
}

void BezierStrokeRenderer::process(const Curve& c, const Curve& widthCurve, Callback cb)
{
    callback = std::move(cb);
    // The tolerance is a hundredth of the curve's length, so the sampling density does not depend
    // on scale. Depth 8 allows up to 256 pieces.
    const double tol = c.len(10) / 100;
    process({c.q0, c.q1, c.q2, c.q3}, widthCurve, 8, 0, 1, tol);
}

void BezierStrokeRenderer::process(const std::vector<Point>& src, const Curve& widthCurve, int depth, double t0,
                                   double t1, double tol)
{
    std::vector<Point> P = src;
    // A handle on its node gives no direction to offset along, so it is moved 1% of the way
    // towards the other handle.
    if (P[1] == P[0])
        P[1] = P[0] + (P[2] - P[0]) * 0.01;
    if (P[2] == P[3])
        P[2] = P[3] + (P[1] - P[3]) * 0.01;
    // The width curve is a graph: x is the parameter, y the width there.
    const double wa = widthCurve.point(t0).y, wb = widthCurve.point(t1).y;
    const Point Q0 = P[0] + _left((P[1] - P[0]).direction()) * wa;
    const Point Q3 = P[3] + _left(-(P[2] - P[3]).direction()) * wb;
    // True just for the outermost call, which reports t = 0 before and t = 1 after all the pieces.
    // onPoint compares with these exact values.
    const bool top = t0 == 0 && t1 == 1;
    if (top)
        callback(P[0], Q0, 0);
    const double dq = _dist(Q0, Q3), dp = _dist(P[0], P[3]);
    // Both the source and the offset must advance less than tol, because on the outside of a bend
    // the offset moves much farther than the source.
    if (depth != 0 && (dq >= tol || dp >= tol)) {
        std::vector<Point> left, right;
        subdivide(P, left, right);
        const double tm = (t0 + t1) / 2;
        process(left, widthCurve, depth - 1, t0, tm, tol);
        process(right, widthCurve, depth - 1, tm, t1, tol);
    } else if (depth == 0 && dq > 2 * tol && (dp <= 1e-12 || dq / dp > 2)) {
        // The offset swings around a bend sharper than the piece: a fan of points keeps it round.
        double theta = std::atan2(crossProductZ(Q0 - P[0], Q3 - P[3]),
                                  (Q0 - P[0]).x * (Q3 - P[3]).x + (Q0 - P[0]).y * (Q3 - P[3]).y);
        // At half a turn the sign of the angle is arbitrary. A probe turned half way the other way
        // shows which side that would pass; if it lands on the left, the angle is flipped so that
        // the fan passes there.
        if (std::fabs(std::fabs(theta) - M_PI) <= 1e-12) {
            const Point r = rotate_point((P[0] + P[3]) / 2, -theta / 2, Q0);
            if (orientationZ(P[0], P[3], r) > 0)
                theta = -theta;
        }
        // Bounded: a vanishing tolerance (or a non-finite offset) must not ask for an endless fan.
        const double want = dq / tol;
        // At least 10 points: a swing of 5 tol gives 10, one of 40 tol gives 40. The loop stops
        // short of the far end, which the next piece or the final callback reports.
        const int n = want < 10000 ? std::max(10, static_cast<int>(want)) : 10000;
        for (int i = 0; i < n; ++i) {
            const double s = static_cast<double>(i) / n;
            const Point C = P[0] + (P[3] - P[0]) * s;
            callback(C, rotate_point(C, s * theta, Q0), t0 + s * (t1 - t0));
        }
    } else if (t0 > 0) {
        // A piece reports only its start, as its end is the start of the next one. A start at 0
        // has already come from the outermost call.
        callback(P[0], Q0, t0);
    }
    if (top)
        callback(P[3], Q3, 1);
}

// --- StrokeGenerator: expansion ---

const double StrokeGenerator::round_steps = 25;

StrokeGenerator::StrokeGenerator(const Contour& c, NormalStroke::WidthMode mode) : contour(c), widthMode(mode)
{
    result.init();
}

void StrokeGenerator::processCurve(const Curve& c, bool smooth)
{
    // The counter begins at -1, so this catches the contour's first point, which contour_end needs
    // for the closing corner.
    if (++segmentIndex == 0)
        firstSource = c.point(0);
    // The width position shifts the stroke: its share on this side is 0.5 + position on the first
    // pass and 0.5 - position on the second.
    double w0 = prevWidth.width * (side ? prevWidth.position + 0.5 : 0.5 - prevWidth.position);
    // A width of 100 at position 0.1 gives 60 on the first side and 40 on the second; the two
    // shares add up to the full width.
    double w1 = curWidth.width * (side ? curWidth.position + 0.5 : 0.5 - curWidth.position);
    // With no width at either end there is nothing to offset, and the source segment is passed on
    // unchanged.
    if (_tiny(w0) && _tiny(w1)) {
        StrokePart part;
        part.kind = ZeroWidth;
        part.points = {StrokePoint{c.q0, -1, -1}, StrokePoint{c.q3, -1, -1}};
        part.curve = c;
        part.pointCount = -1;
        part.length = c.len(5);
        parts.push_back(std::move(part));
        return;
    }
    // A single zero end is lifted slightly: an offset lying on its source point would make the
    // orientation test in onPoint vanish and end the run.
    if (_tiny(w0))
        w0 = 0.01;
    if (_tiny(w1))
        w1 = 0.01;
    // Smooth keeps level handles, so the width eases in and out; Linear has a constant slope. From
    // 10 to 50, a quarter of the way along, Smooth gives 16.25 and Linear 20.
    Curve widthCurve;
    if (widthMode == NormalStroke::Smooth) {
        widthCurve = Curve(Point(0, w0), Point(1.0 / 3, w0), Point(2.0 / 3, w1), Point(1, w1));
    } else if (widthMode == NormalStroke::Linear) {
        const double d = (w1 - w0) / 3;
        widthCurve = Curve(Point(0, w0), Point(1.0 / 3, w0 + d), Point(2.0 / 3, w1 - d), Point(1, w1));
    }
    points.reserve(4096);
    BezierStrokeRenderer renderer;
    renderer.process(c, widthCurve,
                     [&](const Point& p, const Point& q, double t) { onPoint(p, q, t, w0, w1, smooth, c); });
    // A run never extends past its segment, since a part stores a single source curve.
    if (!points.empty())
        addStrokePart(points, c, w0, w1);
}

// Receives the offset points in parameter order and gathers them into runs. A run ends where the
// offset stops moving forward, and a corner between runs may get a join marker.
void StrokeGenerator::onPoint(const Point& p, Point q, double t, double& w0, double& w1, bool smooth, const Curve& c)
{
    if (t == 1) {
        endOffset = q;
        hasEndOffset = true;
    } else if (t == 0 && startPending) {
        startOffset = q;
        hasStartOffset = true;
        startPending = false;
    }
    // At a smooth node the new segment starts exactly where the last offset ended, which avoids a
    // tiny gap or overlap. The flag is set by the end point of a smooth segment and dropped by the
    // next point after the start.
    if (t == 0 && carrySmooth)
        q = lastOffset;
    else
        carrySmooth = t == 1 && smooth;
    const double width = (1 - t) * w0 + t * w1;
    if (!newPart) {
        // Forward means clockwise about the last source point. Travelling along x with source
        // (0,0) and offset (0,10), a next offset of (5,10) gives -50 and is kept. The point that
        // ends a run is not stored.
        const double x = orientationZ(lastSource, lastOffset, q);
        if (x < 0 && std::fabs(x / 1000) > 1e-12)
            points.push_back(StrokePoint{q, t, width});
        else
            addStrokePart(points, c, w0, w1); // the offset stopped advancing: a cusp
        lastSource = p;
        lastOffset = q;
        return;
    }
    // At the corner (10,0) with the last offset (10,5), a right turn starts at (15,0): the test
    // gives -25 and a marker is added. A left turn starts at (5,0) and gives 25; there the runs
    // overlap and need no join.
    if (!parts.empty() && p == lastSource
        && (std::fabs(q.x - lastOffset.x) > 1e-5 || std::fabs(q.y - lastOffset.y) > 1e-5)) {
        // The new run starts ahead of the previous one: an outer corner leaves a gap to join.
        if (_rightOrFlat(orientationZ(p, lastOffset, q)))
            addPointKind(p, Join);
    }
    points.push_back(StrokePoint{q, t, width});
    newPart = false;
    lastSource = p;
    lastOffset = q;
    w0 = w1;
}

// Turns a run into a part and clears it for the next. Runs of fewer than two points or of zero
// length are dropped. The points are copied, so the buffer keeps its capacity.
void StrokeGenerator::addStrokePart(std::vector<StrokePoint>& pts, const Curve& c, double startWidth,
                                    double endWidth)
{
    if (pts.size() >= 2) {
        // Where two runs meet at a smooth node but still differ, the earlier one's end moves to
        // the midpoint.
        if (carrySmooth && !parts.empty() && parts.back().points.size() > 2) {
            StrokePoint& e = parts.back().points.back();
            if (_dist(pts[0].pos, e.pos) > 1e-12 && std::fabs(e.t - 1) <= 1e-12 && std::fabs(pts[0].t) <= 1e-12)
                e.pos = (e.pos + pts[0].pos) / 2;
        }
        StrokePart part;
        part.kind = Polyline;
        part.points = pts;
        part.curve = c;
        part.pointCount = static_cast<double>(pts.size());
        for (size_t i = 1; i < pts.size(); ++i)
            part.length += _dist(pts[i - 1].pos, pts[i].pos);
        part.startWidth = startWidth;
        part.endWidth = endWidth;
        if (part.length > 0)
            parts.push_back(std::move(part));
    }
    pts.clear();
    newPart = true;
}

void StrokeGenerator::addPointKind(const Point& p, Kind k)
{
    // One marker per corner is enough, so a second one directly after it is ignored.
    if (!parts.empty() && parts.back().kind == k)
        return;
    StrokePart part;
    part.kind = k;
    part.points = {StrokePoint{p, -1, -1}};
    part.curve = Curve(Point(), Point(), Point(), Point());
    parts.push_back(std::move(part));
}

// A straight part of zero width: the cubic is already the outline. Equal points have no length and
// add nothing.
void StrokeGenerator::addVector(const Point& a, const Point& b)
{
    std::vector<StrokePoint> pts = {StrokePoint{a, 0, 0}, StrokePoint{b, 1, 0}};
    addStrokePart(pts, Curve(a, a + (b - a) / 3, b - (b - a) / 3, b), 0, 0);
}

void StrokeGenerator::addCurve(const Curve& c)
{
    std::vector<StrokePoint> pts;
    // The 13 samples, at t 0, 1/12 and so on to 1, serve for finding crossings; the exact curve is
    // kept in the part.
    for (int i = 0; i <= 12; ++i)
        pts.push_back(StrokePoint{c.point(i / 12.0), i / 12.0, 0});
    addStrokePart(pts, c, 0, 0);
}

// Treats the seam of a closed contour as onPoint treats inner nodes: a smooth first node pulls the
// last point onto the first, and an outer corner gets a join marker.
void StrokeGenerator::contour_end(bool)
{
    if (parts.empty() || open)
        return;
    StrokePart& firstPart = parts.front();
    StrokePart& lastPart = parts.back();
    if (firstPart.points.empty() || lastPart.points.empty())
        return;
    const StrokePoint& f = firstPart.points.front();
    StrokePoint& l = lastPart.points.back();
    if (_dist(f.pos, l.pos) <= 1e-12)
        return;
    const bool firstSmooth = !contour.nodes.empty() && contour.nodes.front().smooth;
    if (firstSmooth && std::fabs(l.t - 1) <= 1e-12 && std::fabs(f.t) <= 1e-12) {
        l = f;
        return;
    }
    if (_rightOrFlat(orientationZ(firstSource, l.pos, f.pos)))
        addPointKind(firstSource, Join);
}

void StrokeGenerator::process(bool firstSide, Parts& out, NormalStroke::JoinType join, double miterLimit)
{
    // Must be set before the contour is sent, as processCurve picks this side's share of the width
    // by it.
    side = firstSide;
    contour.send(*this);
    out.clear();
    // The pointers stay valid while more parts are appended, because parts is a list. It is not
    // cleared here, nor are the start flags reset, so one generator serves one pass.
    for (StrokePart& p : parts)
        out.push_back(&p);
    if (out.empty())
        return;
    switch (join) {
    case NormalStroke::Bevel:
        joinBevel(out);
        break;
    case NormalStroke::Round:
        joinRound(out);
        break;
    case NormalStroke::Miter:
        joinMiter(out, miterLimit);
        break;
    }
}

Point StrokeGenerator::passStart() const
{
    // Recorded by onPoint at the first t = 0. It is absent when every segment had zero width, and
    // the first part's source point is used instead.
    if (hasStartOffset)
        return startOffset;
    if (!points.empty())
        return points.front().pos;
    if (!parts.empty() && !parts.front().points.empty())
        return parts.front().points.front().pos;
    return Point();
}

Point StrokeGenerator::passEnd() const
{
    if (hasEndOffset)
        return endOffset;
    if (!points.empty())
        return points.back().pos;
    if (!parts.empty() && !parts.back().points.empty())
        return parts.back().points.back().pos;
    return Point();
}

} // namespace ts

// Contour offsetting: each cubic or line is offset at its ends along the normals, its handles
// keeping their share of the way to the tangent crossing; corners are joined by crossing, arc,
// mitre or clip.
#include "tessaron/curves/Distance.h"

#include "tessaron/geometry/Vector.h"
#include "tessaron/curves/ConvertoToCurvesFilter.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

double cross(const Point& a, const Point& b)
{
    return a.x * b.y - a.y * b.x;
}

double dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y;
}

double sq(const Point& p)
{
    return dot(p, p);
}

bool close(const Point& a, const Point& b)
{
    return std::fabs(a.x - b.x) <= 0.3 && std::fabs(a.y - b.y) <= 0.3;
}

bool parallel(const Point& a, const Point& b)
{
    // For unit directions the cross product is the sine of the angle, so this accepts less than
    // about 4.6 degrees of difference, and opposite directions too.
    return std::fabs(cross(a, b)) < 0.08;
}

} // namespace

ContourBuilder::ContourBuilder()
{
    init();
}

void ContourBuilder::contour_end(bool closingCurve)
{
    if (currentContour)
        keptContour = *currentContour;
    Builder::contour_end(closingCurve);
}

// The fields of one of the two segments the processor holds.
struct Distance::Side {
    // The members refer to Distance's own fields, so prepare and offsetCurve serve either segment
    // and prepare writes straight into the state. The previous side's end and the current side's
    // start are the same field, curPoint.
    Point& start;
    Point& c1;
    Point& c2;
    Point& end;
    Point& offStart;
    Point& offEnd;
    Point& dirStart;
    Point& dirEnd;
    double* ratio;
    bool& isCurve;
    bool& c1Collapsed;
    bool& c2Collapsed;
};

Distance::Side Distance::prevSide()
{
    return {prevPoint,    prevC1,     prevC2,    curPoint,    prevOffStart,    prevOffEnd,
            prevDirStart, prevDirEnd, prevRatio, prevIsCurve, prevC1Collapsed, prevC2Collapsed};
}

Distance::Side Distance::curSide()
{
    return {curPoint,    curC1,     curC2,    nextPoint,  curOffStart,    curOffEnd,
            curDirStart, curDirEnd, curRatio, curIsCurve, curC1Collapsed, curC2Collapsed};
}

Distance::Distance() = default;

Distance::Distance(const Contour& c)
{
    init(c);
}

Distance::~Distance()
{
    delete builder;
}

Point Distance::offsetPoint(const Point& p, const Point& d) const
{
    // d is a unit direction, and its normal (d.y, -d.x) is scaled by dx and dy separately. Heading
    // (1, 0) with dx = dy = 10 moves the point by (0, -10).
    return Point(p.x + d.y * dx, p.y - d.x * dy);
}

bool Distance::intersect(const Point& d1, const Point& d2, const Point& p1, const Point& p2, Point& out)
{
    // Both are infinite lines, so the crossing may lie behind p1. Direction (1, 0) from (0, 0) and
    // (0, 1) through (5, 5) give den = 1, s = 5 and the point (5, 0).
    const double den = cross(d1, d2);
    if (den == 0 || !std::isfinite(den))
        return false;
    const double s = cross(p2 - p1, d2) / den;
    out = p1 + d1 * s;
    return true;
}

void Distance::getPoints(const Point& a, const Point& b, const Point& q, Point& outPoint, Point& outDir) const
{
    outDir = (b - a).direction();
    outPoint = offsetPoint(q, outDir);
}

void Distance::init(const Contour& c)
{
    result.nodes.clear();
    work.nodes.clear();
    result.open = work.open = false;
    delete builder;
    builder = nullptr;
    {
        // The filters are chained back to front: the contour enters at curves, passes extrema and
        // inflections and ends in kept, whose contour must be copied before the block destroys it.
        ContourBuilder kept;
        kept.skipDegenerate = true;
        NoIflectionsFilter inflections(&kept);
        NoExtremaFilter extrema(&inflections);
        ConvertoToCurvesFilter curves(&extrema, 5.0, false);
        c.send(curves);
        work = kept.keptContour;
    }
    builder = new Builder();
    builder->init();
    builder->skipDegenerate = true;
    builder->contour_begin(work.open, -1);
    closed = !work.open;
    pendingMove = false;
}

// Reads one segment from s.start and fills in its handles, directions, offset ends and ratios. A
// curve takes two handle nodes and an end node, a line one node. Returns the segment's end node,
// or end() when a curve closes onto the first node.
Contour::Nodes::iterator Distance::prepare(Side s, Contour::Nodes::iterator n)
{
    const Point q = s.start;
    Contour::Nodes::iterator endNode = n;
    auto h2Node = std::next(n);
    s.c1Collapsed = s.c2Collapsed = false;
    if (n->kind == Node::Curve && h2Node != work.nodes.end()) {
        s.isCurve = true;
        const Point h1 = n->point, h2 = h2Node->point;
        endNode = std::next(h2Node);
        s.end = endNode == work.nodes.end() ? work.nodes.front().point : endNode->point;
        s.c1 = h1;
        s.c2 = h2;
        // A handle almost on its own end gives no usable direction, so the other handle stands in,
        // and failing that the far end. The flag lets offsetCurve put the handle back on the
        // offset end.
        if (close(s.c1, q)) {
            s.c1Collapsed = true;
            s.c1 = h2;
        }
        if (close(s.c2, s.end)) {
            s.c2Collapsed = true;
            s.c2 = h1;
        }
        if (close(s.c1, q))
            s.c1 = s.end;
        if (close(s.c2, s.end))
            s.c2 = q;
    } else {
        s.isCurve = false;
        s.end = n->point;
        const Point third = (s.end - q) / 3;
        s.c1 = close(q + third, q) ? s.end : q + third;
        s.c2 = close(s.end - third, s.end) ? q : s.end - third;
    }
    s.dirStart = (s.c1 - q).direction();
    s.dirEnd = (s.end - s.c2).direction();
    s.offStart = offsetPoint(q, s.dirStart);
    s.offEnd = offsetPoint(s.end, s.dirEnd);
    s.ratio[0] = s.ratio[1] = 1;
    if (s.isCurve && !parallel(s.dirStart, s.dirEnd)) {
        Point i;
        if (intersect(s.dirStart, s.dirEnd, q, s.end, i)) {
            // The ratio is the handle's share of the way to the tangent crossing. For (0, 0), (50,
            // 0), (100, 50), (100, 100) the crossing is (100, 0) and both ratios are 0.5. A
            // crossing close to the end gives 0, avoiding a division by almost nothing.
            s.ratio[0] = close(i, q) ? 0 : (q - s.c1).len() / (q - i).len();
            s.ratio[1] = close(i, s.end) ? 0 : (s.end - s.c2).len() / (s.end - i).len();
        }
    }
    return endNode;
}

Curve Distance::offsetCurve(const Side& s)
{
    const Point p0 = s.offStart, p3 = s.offEnd;
    Point p1, p2;
    Point j;
    if (parallel(s.dirStart, s.dirEnd) || !intersect(s.dirStart, s.dirEnd, p0, p3, j)) {
        p1 = p0 + (s.c1 - s.start);
        p2 = p3 + (s.c2 - s.end);
    } else {
        crossPoint = j;
        // For the curve of prepare's example and dx = dy = 10, the offset ends are (0, -10) and
        // (110, 100) and their tangents cross at (110, -10), so ratios of 0.5 put the handles at
        // (55, -10) and (110, 45).
        p1 = p0 + (j - p0) * s.ratio[0];
        p2 = p3 + (j - p3) * s.ratio[1];
    }
    if (s.c1Collapsed)
        p1 = p0;
    if (s.c2Collapsed)
        p2 = p3;
    return Curve(p0, p1, p2, p3);
}

Curve Distance::prepareCurve0()
{
    return offsetCurve(prevSide());
}

Curve Distance::prepareCurve1()
{
    return offsetCurve(curSide());
}

void Distance::addCurve(const Curve& c)
{
    // When startPath has taken the closing segment as the previous one, the first output is only a
    // move to that segment's end, not the segment itself.
    if (pendingMove) {
        builder->move(prevOffEnd, false);
        pendingMove = false;
    } else {
        builder->curve(c.q1, c.q2, c.q3, false);
    }
}

// Emits the previous segment up to prevOffEnd, rebuilding a curve from the fields as they stand,
// so a join has to adjust prevOffEnd before calling this.
void Distance::addPoint()
{
    if (pendingMove) {
        builder->move(prevOffEnd, false);
        pendingMove = false;
    } else if (prevIsCurve) {
        const Curve c = prepareCurve0();
        builder->curve(c.q1, c.q2, c.q3, false);
    } else {
        builder->line(prevOffEnd, false);
    }
}

Contour::Nodes::iterator Distance::startPath(Contour::Nodes::iterator f)
{
    firstNode = f;
    const Point lastPos = work.nodes.back().point;
    prevPoint = lastPos;
    curPoint = f->point;
    if (closed && lastPos != f->point) {
        // The closing segment is the previous one: its end direction meets the first segment.
        const Point q = lastPos, e = f->point, third = (e - q) / 3;
        prevC1 = close(q + third, q) ? e : q + third;
        prevC2 = close(e - third, e) ? q : e - third;
        prevDirStart = prevDirEnd = (e - q).direction();
        prevIsCurve = false;
        prevC1Collapsed = prevC2Collapsed = false;
        prevOffStart = offsetPoint(q, prevDirStart);
        prevOffEnd = offsetPoint(e, prevDirEnd);
        pendingMove = true;
        return std::next(f);
    }
    auto n = std::next(f);
    if (n == work.nodes.end())
        return work.nodes.end();
    prevPoint = f->point;
    const auto endNode = prepare(prevSide(), n);
    builder->move(prevOffStart, false);
    return endNode == work.nodes.end() ? work.nodes.end() : std::next(endNode);
}

void Distance::shift()
{
    prevPoint = curPoint;
    curPoint = nextPoint;
    prevC1 = curC1;
    prevC2 = curC2;
    prevDirStart = curDirStart;
    prevDirEnd = curDirEnd;
    prevOffStart = curOffStart;
    prevOffEnd = curOffEnd;
    prevRatio[0] = curRatio[0];
    prevRatio[1] = curRatio[1];
    prevIsCurve = curIsCurve;
    prevC1Collapsed = curC1Collapsed;
    prevC2Collapsed = curC2Collapsed;
}

// Settles the corner between the two held segments and emits the previous one. The current one
// waits, because the next corner may still move its end; shift then makes it the previous.
Contour::Nodes::iterator Distance::processNode(Contour::Nodes::iterator n, bool closing)
{
    if (!closing && n->kind == Node::Move)
        return startPath(n);
    const auto endNode = prepare(curSide(), n);
    // These are the sine and cosine of the turn. A negative sine is taken as an inner corner,
    // which holds for positive distances; process therefore turns a pair of negative ones positive
    // first.
    turn[0] = cross(prevDirEnd, curDirStart);
    turn[1] = dot(prevDirEnd, curDirStart);
    const double cr = turn[0], dt = turn[1];
    if (cr < 0) {
        // Inner corner: the offset pieces overlap; cut both at their crossing.
        const Curve a = prepareCurve0(), b = prepareCurve1();
        double ta = 0, tb = 0;
        Point x;
        if (!intersectCurves(a, b, ta, tb, 40, x)) {
            addCurve(a);
            builder->line(curOffStart, false);
        } else {
            Curve a2 = ta <= 0 ? Curve(a.q0, a.q0, a.q0, a.q0) : a.seg(0, ta);
            Curve b2 = tb >= 1 ? Curve(b.q3, b.q3, b.q3, b.q3) : b.seg(tb, 1);
            // The cut parameters are approximate, so each cut end is moved onto the crossing
            // together with its handle, which keeps the tangent there.
            const Point sa = x - a2.q3, sb = x - b2.q0;
            a2.q3 += sa;
            a2.q2 += sa;
            b2.q0 += sb;
            b2.q1 += sb;
            prevOffEnd = x;
            // The rest of the second curve is drawn at the next corner from these fields, so
            // start, directions and ratios must now describe the trimmed piece.
            curOffStart = x;
            curDirStart = (b2.q1 - b2.q0).direction();
            curDirEnd = (b2.q3 - b2.q2).direction();
            curRatio[0] = curRatio[1] = 1;
            if (curIsCurve && !parallel(curDirStart, curDirEnd)) {
                Point i;
                if (intersect(curDirStart, curDirEnd, x, curOffEnd, i)) {
                    curRatio[0] = close(i, x) ? 0 : (x - b2.q1).len() / (x - i).len();
                    curRatio[1] = close(i, curOffEnd) ? 0 : (curOffEnd - b2.q2).len() / (curOffEnd - i).len();
                }
            }
            addCurve(a2);
        }
    } else if (dt >= 0 && cr <= 0.7) {
        Point j;
        if (!intersect(curDirStart, prevDirEnd, curOffStart, prevOffEnd, j) || parallel(curDirStart, prevDirEnd))
            j = (curOffStart + prevOffEnd) / 2;
        prevOffEnd = curOffStart = j;
        addPoint();
    } else {
        // Mode 1 mitres turns below 90 degrees, mode 2 those below 150. A turn of 120 degrees has
        // cr = 0.87 and dt = -0.5, so mode 2 mitres it and mode 1 clips it.
        const bool mitre = (joinMode == 1 && dt > 0) || (joinMode == 2 && (cr > 0.5 || dt > 0));
        if (joinMode != 1 && joinMode != 2) {
            addPoint();
            // This is the usual handle length for a cubic arc: a right angle gives 4/3 * tan(22.5
            // degrees) = 0.552, hence handles of 5.52 at a distance of 10.
            const double k = std::fabs(4.0 / 3.0 * std::tan(std::atan2(cr, dt) / 4));
            joinHandle[0] = k * dx;
            joinHandle[1] = k * dy;
            builder->curve(prevOffEnd + Point(prevDirEnd.x * joinHandle[0], prevDirEnd.y * joinHandle[1]),
                           curOffStart - Point(curDirStart.x * joinHandle[0], curDirStart.y * joinHandle[1]),
                           curOffStart, false);
        } else if (mitre) {
            Point j;
            if (!intersect(curDirStart, prevDirEnd, curOffStart, prevOffEnd, j))
                j = (curOffStart + prevOffEnd) / 2;
            prevOffEnd = curOffStart = j;
            addPoint();
        } else {
            // The clip extends both ends along their tangents by distance times sine, 8.66 for 120
            // degrees and a distance of 10, then joins them with a line. A full reversal gets
            // almost no extension.
            joinHandle[0] = dx * cr;
            joinHandle[1] = dy * cr;
            prevOffEnd += Point(prevDirEnd.x * joinHandle[0], prevDirEnd.y * joinHandle[1]);
            curOffStart -= Point(curDirStart.x * joinHandle[0], curDirStart.y * joinHandle[1]);
            addPoint();
            builder->line(curOffStart, false);
        }
    }
    shift();
    return endNode == work.nodes.end() ? work.nodes.end() : std::next(endNode);
}

void Distance::closePath()
{
    // A gap of about 2.24 units or more to the first node is treated as a closing line, whose
    // corner emits the last segment; the line itself is not emitted. Otherwise addPoint emits the
    // segment still waiting.
    if (closed && sq(firstNode->point - curPoint) >= 5) {
        processNode(firstNode, true);
        return;
    }
    addPoint();
}

void Distance::process(unsigned flagWord)
{
    flags = flagWord;
    if (work.nodes.size() < 2 || !builder)
        return;
    bool reversed = false;
    if (dx < 0) {
        joinMode = 2;
        // Offsetting by two negative distances equals offsetting the reversed contour by positive
        // ones. The result and the signs are turned back at the end.
        if (dy < 0) {
            work.reverse();
            dx = -dx;
            dy = -dy;
            reversed = true;
        }
    } else if (dy < 0) {
        joinMode = 2;
    }
    const Node& last = work.nodes.back();
    // An end node within half a unit of the first would leave a tiny closing segment with an
    // unreliable direction. The kind test keeps curve handles from being dropped.
    if (closed && (last.kind == Node::Move || last.kind == Node::On) && sq(last.point - work.nodes.front().point) < 0.25)
        work.nodes.pop_back();
    firstNode = work.nodes.begin();
    for (auto n = work.nodes.begin(); n != work.nodes.end();)
        n = processNode(n, false);
    closePath();
    if (builder->currentContour)
        result = *builder->currentContour;
    builder->contour_end(false);
    if (reversed) {
        result.reverse();
        dx = -dx;
        dy = -dy;
    }
    result.checkClosepath(true);
    result.autoSmooth();
}

bool intersectCurves(const Curve& a, const Curve& b, double& ta, double& tb, int steps, Point& at)
{
    // The arrays hold 41 points, the start in slot 0 and up to 40 rendered ones, hence the clamp.
    steps = std::max(1, std::min(steps, 40));
    PointU pa[41], pb[41];
    pa[0] = PointU(a.q0, 0);
    pb[0] = PointU(b.q0, 0);
    const int na = int(a.render(pa + 1, unsigned(steps)));
    const int nb = int(b.render(pb + 1, unsigned(steps)));
    if (na < 1 || nb < 1)
        return false;
    int fi = -1, fj = -1;
    for (int i = 1; i <= na && fi < 0; ++i)
        for (int j = 1; j <= nb; ++j) {
            Point x;
            double t = 0;
            if (Vector(pa[i - 1].point(), pa[i].point()).intersect(Vector(pb[j - 1].point(), pb[j].point()), x, &t)) {
                fi = i;
                fj = j;
                at = x;
                break;
            }
        }
    if (fi < 0)
        return false;
    // Narrows the interval around the crossing by replacing its farther end with the midpoint,
    // until one end is within about 1.73 units or 16 halvings are done. Dividing by the last u
    // scales the parameters to end at 1.
    auto refine = [&](const Curve& c, const PointU* p, int n, int i) {
        const double span = p[n].u > 0 ? p[n].u : 1;
        double t0 = p[i].u / span, t1 = p[i - 1].u / span;
        double d0 = sq(p[i].point() - at), d1 = sq(p[i - 1].point() - at);
        for (int k = 0; k < 16 && std::min(d0, d1) > 3; ++k) {
            const double tm = (t0 + t1) / 2, dm = sq(c.point(tm) - at);
            if (d1 >= d0) {
                t1 = tm;
                d1 = dm;
            } else {
                t0 = tm;
                d0 = dm;
            }
        }
        return (t0 + t1) / 2;
    };
    ta = refine(a, pa, na, fi);
    tb = refine(b, pb, nb, fj);
    return true;
}

} // namespace ts

/*
 * Flattens contours into integer polylines, lets the polygon clipper intersect or merge them, and
 * turns the result back into curves cut from the source segments. The link between the two sides
 * is a map from each integer edge to a segment index and parameter range, which flattening fills
 * and the clipper's crossing callback refines. The order is init, then one of the two process
 * calls, then generate_result, because the process call also decides whether the solution is
 * walked as open chains or as cycles. The segment list is only appended to, so the indexes held in
 * edges and parts stay good.
 */
#include "model/shapes/ovclipper.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovpointutils.h"
#include "model/shapes/vintervals.h"

#include "tessaron/pathlib/IntPolygonOffset.h"

#include <cmath>

namespace {

// Integer units per font unit, so 12.5 becomes 12500000 and six decimals survive the trip.
constexpr double kScale = 1000000.0;

ts::IntPoint toInt(const QPointF& p)
{
    // Edge lookup compares these integers exactly, so points meant to match must come through this
    // same truncation. It goes toward zero: a scaled -1.5 becomes -1, not -2.
    return ts::IntPoint(static_cast<int64_t>(std::trunc(p.x() * kScale)), static_cast<int64_t>(std::trunc(p.y() * kScale)), 0);
}

QPointF fromInt(const ts::IntPoint& p) { return QPointF(double(p.x) / kScale, double(p.y) / kScale); }

// Rounds to the nearest 0.05: 10.03 * 20 = 200.6, which rounds to 201 and gives 10.05.
double snap20(double v) { return roundHalfAway(v * 20) / 20; }

double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

double euclid(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

// The fraction of pt along u to v, and the point the edge is split at.
double fractionAlong(const ts::IntPoint& u, const ts::IntPoint& v, const ts::IntPoint& pt, ts::IntPoint& q)
{
    q = pt;
    // A zero-length edge has no direction, and returning here also keeps both divisions below from
    // dividing by zero.
    if (u == v)
        return 0;
    if (pt == u) {
        q = u;
        return 0;
    }
    if (pt == v) {
        q = v;
        return 1;
    }
    // One axis is enough for a point on the edge; y serves only vertical edges, where the x
    // difference is zero. From (0,0) to (10,5), the point (4,2) gives 4 / 10 = 0.4.
    if (u.x != v.x)
        return double(pt.x - u.x) / double(v.x - u.x);
    return double(pt.y - u.y) / double(v.y - u.y);
}

} // namespace

ClipPointKey clipPointKey(const QPointF& p) { return ClipPointKey(toInt(p)); }

QPointF clipSnapped(const QPointF& p) { return QPointF(snap20(p.x()), snap20(p.y())); }

ClipPointKey clipSnappedKey(const QPointF& p) { return clipPointKey(clipSnapped(p)); }

using Helper = ShapeImpl::ClippHelper;

// Identifies a segment by its ends and control points. A line repeats its ends in place of control
// points, and a quadratic gives its single control point twice.
Helper::SegmentKey Helper::segmentKey(const CurveEx& s)
{
    const int n = s.countPoints;
    const QPointF& start = s.first();
    const QPointF& end = s.last();
    const QPointF& c1 = n >= 3 ? s.points[1] : start;
    const QPointF& c2 = n >= 3 ? s.points[n - 2] : end;
    return {{clipPointKey(start), clipPointKey(end)}, {clipPointKey(c1), clipPointKey(c2)}};
}

void Helper::record(const ts::IntPoint& a, const ts::IntPoint& b, const EdgeInfo& info)
{
    // The key is directed, so a to b and b to a are separate entries. Inserting under an existing
    // key replaces its range.
    m_edges.insert({ClipPointKey(a), ClipPointKey(b)}, info);
}

// Gives an edge without a source a straight segment of its own, so that the rebuild can treat it
// like the others. Returns the index to record the edge under.
int Helper::addLineSegment(const ts::IntPoint& a, const ts::IntPoint& b)
{
    CurveEx line(fromInt(a), fromInt(b));
    line.updateBRect();
    m_segments.append(line);
    return m_segments.size() - 1;
}

void Helper::init(const QList<ovContour>& shapeContours, const QList<ovContour>& toClip, double tolerance)
{
    mode = 2;
    m_subject.reserve(256);
    m_segments.reserve(1024);
    // Shared by both loops, so an edge common to the shape and a clipped contour is flattened once
    // and yields identical points.
    FlatCache cache;
    ts::IntPaths shape;
    for (const ovContour& c : shapeContours) {
        // Only closed contours can bound the clip region; the contours to be clipped, below, may
        // be open.
        if (!c.isValid() || !c.isClosed())
            continue;
        ts::IntPath path;
        if (contourToPath(c, cache, path))
            shape.push_back(std::move(path));
    }
    ts::IntPolygonOffset offset(0.25);
    offset.addPaths(shape);
    // The tolerance is in font units and is scaled like the coordinates: 0.5 becomes 500000. The
    // offset outlines are new geometry with no entries in the edge map, which is why
    // division_label has a fallback for unknown edges.
    offset.execute(m_clip, std::trunc(tolerance * kScale));
    for (const ovContour& c : toClip) {
        if (!c.isValid())
            continue;
        ts::IntPath path;
        if (contourToPath(c, cache, path))
            m_subject.push_back(std::move(path));
    }
}

bool Helper::contourToPath(const ovContour& contour, FlatCache& cache, ts::IntPath& path)
{
    if (path.capacity() < 4096)
        path.reserve(4096);
    // The segment is taken by value because its points are snapped in place; the contour itself
    // must not change.
    for (CurveEx seg : contour.segments()) {
        for (int i = 0; i < seg.countPoints && i < 4; ++i)
            seg.points[i] = clipSnapped(seg.points[i]);
        switch (seg.countPoints) {
        case 2: add_line(seg, path); break;
        case 3: add_tt_curve(seg, cache, path); break;
        case 4: add_bezier(seg, cache, 0.1, path); break;
        default: break;
        }
    }
    const QVector<ovNode>& nodes = contour.nodes();
    // Remembers the snapped places of the real on-curve nodes, so that finalize_result_nodes does
    // not drop one of them as redundant.
    for (int i = nodes.size() - 1; i >= 0; --i)
        if (nodes.at(i).nodeType() & ovNode::On)
            m_onCurve.insert(clipSnappedKey(nodes.at(i).point()));
    // False means too few points for an edge, and init then leaves the path out.
    return path.size() >= 2;
}

void Helper::add_point(const QPointF& p, ts::IntPath& path)
{
    // Grows by doubling, with a floor of 64, so that adding points one at a time does not
    // reallocate each time.
    if (path.size() == path.capacity())
        path.reserve(std::max<size_t>(64, path.capacity() * 2));
    path.push_back(toInt(p));
}

void Helper::add_line(const CurveEx& segment, ts::IntPath& path)
{
    const int index = m_segments.size();
    m_segments.append(segment);
    record(toInt(segment.first()), toInt(segment.last()), {0, 1, index});
    // Only the first segment of a path adds its start; later lines continue from the point already
    // at the end.
    if (path.empty())
        add_point(segment.first(), path);
    add_point(segment.last(), path);
}

// A segment met before, in either direction, reuses its flattening, so that shared edges of two
// contours give the clipper the very same points.
bool Helper::cachedFlattening(const CurveEx& segment, const FlatCache& cache, ts::IntPath& list)
{
    auto hit = cache.constFind(segmentKey(segment));
    if (hit != cache.constEnd()) {
        list = *hit;
        return true;
    }
    auto rev = cache.constFind(segmentKey(segment.reversed()));
    if (rev != cache.constEnd()) {
        // The points are turned round to suit this segment's direction, but the edge records
        // remain those of the first flattening. Lookups therefore have to try both directions.
        list.assign(rev->rbegin(), rev->rend());
        return true;
    }
    return false;
}

void Helper::add_tt_curve(const CurveEx& segment, FlatCache& cache, ts::IntPath& path)
{
    // Quadratics are cut at 65 equal parameter steps whatever their size, giving 66 points. Step
    // 13, for example, starts at t = 13 / 65 = 0.2.
    static const int min_segs = 65;
    static const double segs_d = 1.0 / min_segs;
    // The index is taken before the append and so names this segment. On a cache hit no edge
    // refers to it, because the shared edges keep the index of the segment flattened first.
    const int index = m_segments.size();
    m_segments.append(segment);
    ts::IntPath list;
    if (!cachedFlattening(segment, cache, list)) {
        list.reserve(min_segs + 1);
        for (int i = 0; i < min_segs; ++i) {
            const double ta = i * segs_d, tb = (i + 1) * segs_d;
            const ts::IntPoint a = toInt(segment.calc(ta));
            const ts::IntPoint b = toInt(segment.calc(tb));
            record(a, b, {ta, tb, index});
            if (list.empty())
                list.push_back(a);
            list.push_back(b);
        }
        cache.insert(segmentKey(segment), list);
    }
    path.insert(path.end(), list.begin(), list.end());
}

// Cuts the cubic into five equal parameter pieces and halves each until it is flat enough, using
// an explicit stack instead of recursion. Each accepted piece adds one point and one edge record.
void Helper::add_bezier(const CurveEx& segment, FlatCache& cache, double tolerance, ts::IntPath& path)
{
    static const int min_segs = 5;
    static const double segs_d = 1.0 / min_segs;
    const int index = m_segments.size();
    m_segments.append(segment);
    ts::IntPath list;
    if (!cachedFlattening(segment, cache, list)) {
        list.reserve(size_t(std::max(2.0, std::min(1e6, segment.fastLength()))));
        list.push_back(toInt(segment.first()));
        struct Entry {
            CurveEx c;
            double lo, hi;
            int depth;
        };
        for (int j = 0; j < min_segs; ++j) {
            const CurveEx piece = segment.copy(j * segs_d, (j + 1) * segs_d);
            // Ten slots are exactly enough: a split replaces the top entry and adds one, and depth
            // falls from 9 to 0, so at most nine additions stand above the first entry. Raising
            // the starting depth needs a larger array.
            Entry stack[10];
            int top = 0;
            stack[top++] = {piece, 0, 1, 9};
            // The integer end of the last accepted piece. Starting the next record from it keeps
            // the recorded edges joined within this piece.
            ts::IntPoint s = toInt(piece.first());
            while (top > 0) {
                Entry& c = stack[top - 1];
                const QPointF& p0 = c.c.points[0];
                const QPointF& p1 = c.c.points[1];
                const QPointF& p2 = c.c.points[2];
                const QPointF& l = c.c.last();
                const QPointF d = l - p0;
                const double ac = std::fabs(d.x()) + std::fabs(d.y());
                double f;
                // The cross products equal each control point's distance from the chord times the
                // chord's length. A chord of 1 or less gives no reliable direction, so the
                // distances from the start point are summed instead.
                if (ac > 1)
                    f = std::fabs(d.x() * (p0.y() - p1.y()) - d.y() * (p0.x() - p1.x())) +
                        std::fabs(d.x() * (p0.y() - p2.y()) - d.y() * (p0.x() - p2.x()));
                else
                    f = std::fabs(p0.x() - p1.x()) + std::fabs(p0.y() - p1.y()) + std::fabs(p0.x() - p2.x()) +
                        std::fabs(p0.y() - p2.y());
                // For a horizontal chord of 10 and tolerance 0.1 the limit is 1. Control points
                // 0.04 off the chord give f = 0.4 + 0.4 = 0.8, so the piece is accepted. Depth 0
                // ends the halving regardless of flatness.
                if (ac * tolerance > f || c.depth == 0) {
                    const ts::IntPoint e = toInt(l);
                    // Maps the range within the piece back to the whole segment: in piece 2, a
                    // range of 0.5 to 1 becomes 2.5 * 0.2 = 0.5 to 3 * 0.2 = 0.6.
                    record(s, e, {(j + c.lo) * segs_d, (j + c.hi) * segs_d, index});
                    list.push_back(e);
                    --top;
                    s = e;
                    continue;
                }
                CurveEx first, second;
                c.c.split(first, second);
                const double mid = (c.lo + c.hi) * 0.5;
                // Both halves are built before the stack is written, because c refers to the very
                // slot that the later half overwrites.
                const Entry later{second, mid, c.hi, c.depth - 1};
                const Entry sooner{first, c.lo, mid, c.depth - 1};
                stack[top - 1] = later;
                // The earlier half goes on top, so that points come out in order along the curve.
                stack[top++] = sooner;
            }
        }
        cache.insert(segmentKey(segment), list);
    }
    path.insert(path.end(), list.begin(), list.end());
}

void Helper::processClipSubj()
{
    ts::IntPolygonClipper clipper;
    clipper.addPaths(m_subject, ts::PolyRole::Subject, false);
    clipper.addPaths(m_clip, ts::PolyRole::Clip, true);
    // Each crossing cuts two edges, and both need records for their new halves, or the rebuild
    // could not trace the output edges to their segments.
    clipper.setIntersectionCallback([this](const ts::IntPoint& b1, const ts::IntPoint& t1, const ts::IntPoint& b2,
                                           const ts::IntPoint& t2, ts::IntPoint& pt) {
        division_label(b1, t1, pt);
        division_label(b2, t2, pt);
    });
    ts::IntPaths closed;
    // The subjects went in as open paths, so the open output is the one kept; the closed output is
    // discarded.
    clipper.execute(ts::PolyOperation::Intersection, closed, m_solution, ts::PolyFillRule::NonZero,
                    ts::PolyFillRule::NonZero);
    m_openSolution = true;
}

void Helper::processClip()
{
    ts::IntPolygonClipper clipper;
    clipper.addPaths(m_subject, ts::PolyRole::Subject, true);
    clipper.setIntersectionCallback([this](const ts::IntPoint& b1, const ts::IntPoint& t1, const ts::IntPoint& b2,
                                           const ts::IntPoint& t2, ts::IntPoint& pt) {
        division_label(b1, t1, pt);
        division_label(b2, t2, pt);
    });
    ts::IntPaths open;
    // Here the closed output is kept. No clip paths are added, so only the first fill rule, the
    // subject's, matters.
    clipper.execute(ts::PolyOperation::Union, m_solution, open, ts::PolyFillRule::NonZero, ts::PolyFillRule::EvenOdd);
    m_openSolution = false;
}

// Splits the record of edge a to b at pt, sharing out its parameter range in proportion. The
// record of the whole edge is not removed.
void Helper::division_label(ts::IntPoint a, ts::IntPoint b, const ts::IntPoint& pt)
{
    ts::IntPoint q;
    auto it = m_edges.constFind({ClipPointKey(a), ClipPointKey(b)});
    if (it != m_edges.constEnd()) {
        const EdgeInfo e = *it;
        const double f = fractionAlong(a, b, pt, q);
        // For a range of 0.2 to 0.4 cut a quarter of the way along, t = 0.2 + 0.2 * 0.25 = 0.25,
        // giving 0.2 to 0.25 and 0.25 to 0.4.
        const double t = e.t0 + (e.t1 - e.t0) * f;
        record(a, q, {e.t0, t, e.index});
        record(q, b, {t, e.t1, e.index});
        return;
    }
    it = m_edges.constFind({ClipPointKey(b), ClipPointKey(a)});
    if (it != m_edges.constEnd()) {
        const EdgeInfo e = *it;
        // The edge was stored as b to a, so the fraction is measured from b and the halves are
        // stored in that direction; otherwise t0 and t1 would belong to the wrong ends.
        const double f = fractionAlong(b, a, pt, q);
        const double t = e.t0 + (e.t1 - e.t0) * f;
        record(b, q, {e.t0, t, e.index});
        record(q, a, {t, e.t1, e.index});
        return;
    }
    // An edge with no record, such as one from the offset clip outline, becomes a line segment
    // with the full range 0 to 1.
    const double f = fractionAlong(a, b, pt, q);
    const int i = addLineSegment(a, b);
    record(a, pt, {0, f, i});
    record(pt, b, {f, 1, i});
}

// The range comes back in the stored direction, even when the match was found the other way round,
// so callers cannot take t0 to belong to a. On failure info is left untouched.
bool Helper::get_edge_info(const ts::IntPoint& a, const ts::IntPoint& b, EdgeInfo& info) const
{
    auto it = m_edges.constFind({ClipPointKey(a), ClipPointKey(b)});
    if (it == m_edges.constEnd())
        it = m_edges.constFind({ClipPointKey(b), ClipPointKey(a)});
    if (it == m_edges.constEnd())
        return false;
    info = *it;
    return true;
}

void Helper::generate_result(QList<ovContour>& out, bool closed)
{
    for (const ts::IntPath& p : m_solution)
        generate_result(p, out, closed);
}

void Helper::generate_result(const ts::IntPath& path, QList<ovContour>& out, bool closed)
{
    QVector<CurveEx> segs;
    segs.reserve(1024);
    reconstruct(path, segs);
    if (segs.isEmpty())
        return;
    QVector<ovNode> nodes;
    // Only the first segment contributes its start; after that each segment adds its control
    // points and its end, so a joint is a single node.
    nodes.append(ovNode(segs.front().first(), ovNode::On, 0));
    for (const CurveEx& s : segs) {
        if (s.countPoints == 3) {
            nodes.append(ovNode(s.points[1], ovNode::Off, 0));
        } else if (s.countPoints == 4) {
            nodes.append(ovNode(s.points[1], ovNode::Curve, 0));
            nodes.append(ovNode(s.points[2], ovNode::Curve, 0));
        }
        nodes.append(ovNode(s.last(), ovNode::On, 0));
    }
    // An open polyline is a chain: its ends have no neighbours across, and one that ends where
    // it began keeps its last node unless it is to be closed.
    m_chain = m_openSolution && !closed;
    finalize_result_nodes(nodes);
    ovContour c(nodes, false);
    // Checked before closing, so an incomplete contour is dropped and never reaches the output.
    if (!c.isComplete())
        return;
    if (closed)
        c.setClosed(true, true);
    out.append(c);
}

// Turns an integer path back into source curves: edges are grouped by segment, each group becomes
// parameter ranges, tiny parts are absorbed, the ranges are cut from the segments, and small gaps
// are closed. It may itself add segments and edge records for edges that have none.
void Helper::reconstruct(const ts::IntPath& path, QVector<CurveEx>& out)
{
    const int n = int(path.size());
    if (n < 2)
        return;
    const bool cycle = !m_openSolution;
    // A cycle of n points has n edges, counting the one back to the start; a chain has n - 1.
    const int edges = cycle ? n : n - 1;
    auto pt = [&](int k) -> const ts::IntPoint& { return path[size_t(((k % n) + n) % n)]; };

    // Pass 1: every edge gets a record; the walk starts where the source segment changes.
    for (int k = 0; k < edges; ++k) {
        EdgeInfo info;
        if (!get_edge_info(pt(k), pt(k + 1), info)) {
            const int i = addLineSegment(pt(k), pt(k + 1));
            record(pt(k), pt(k + 1), {0, 1, i});
        }
    }
    auto indexOf = [&](int k) {
        EdgeInfo info;
        get_edge_info(pt(k), pt(k + 1), info);
        return info.index;
    };
    // Starting inside a run would split it in two. With segment indexes 4, 4, 7, 7, 4 the walk
    // starts at edge 2 and sees 7, 7, 4, 4, 4. If no index changes, it starts at 0.
    int s = 0;
    if (cycle)
        for (int k = 1; k < edges; ++k)
            if (indexOf(k) != indexOf(k - 1)) {
                s = k;
                break;
            }

    // Pass 2: runs of edges on one segment become parameter intervals.
    int current = indexOf(s);
    vIntervals intervals;
    QPointF prev = fromInt(pt(s));
    QVector<SegPart> parts;
    parts.reserve(1024);
    double minLength = 1e12;
    auto flush = [&](int i) {
        if (i < 0 || intervals.isEmpty())
            return;
        const CurveEx seg = i < m_segments.size() ? m_segments.at(i) : CurveEx();
        for (int j = 0; j < intervals.count(); ++j) {
            const vInterval v = intervals.at(j);
            const double length = seg.fastLength(v.a, v.b);
            minLength = std::min(minLength, length);
            const QPointF pa = seg.calc(v.a), pb = seg.calc(v.b);
            // Intervals carry no direction, so the end nearer to where the walk stands is taken as
            // the start. A part with t0 greater than t1 therefore runs backwards along its
            // segment, which pass 4 relies on.
            if (euclid(prev, pa) <= euclid(prev, pb)) {
                parts.append({v.a, v.b, i, length});
                prev = pb;
            } else {
                parts.append({v.b, v.a, i, length});
                prev = pa;
            }
        }
    };
    for (int m = 0; m < edges; ++m) {
        const int k = s + m;
        EdgeInfo info;
        get_edge_info(pt(k), pt(k + 1), info);
        if (info.index != current) {
            flush(current);
            current = info.index;
            intervals.clear();
            // The closing edge of a cycle that starts a new segment is the first edge's neighbour
            // and yields nothing of its own.
            if (cycle && m == edges - 1)
                break;
        }
        // Ordered low to high because the stored direction of an edge may be opposite to the walk.
        intervals += vInterval{std::min(info.t0, info.t1), std::max(info.t0, info.t1)};
    }
    if (current >= 0 && !intervals.isEmpty())
        flush(current);

    // Pass 3: parts shorter than 0.1 go into a neighbour.
    if (minLength < 0.1 && !parts.isEmpty()) {
        int d = 0;
        while (d < parts.size()) {
            const int count = parts.size();
            // A lone part stays however short it is, since it has no neighbour to go into.
            if (parts[d].length >= 0.1 || count < 2) {
                ++d;
                continue;
            }
            const int next = (d + 1) % count, before = (d - 1 + count) % count;
            bool done = false;
            // Only a neighbour that is itself long enough may absorb the part, and the following
            // one is preferred. The target's range only widens, so its stored length stays a valid
            // lower bound for this test.
            if (parts[next].length >= 0.1)
                done = attachTo(parts[d], parts[next]);
            else if (parts[before].length >= 0.1)
                done = attachTo(parts[d], parts[before]);
            if (done) {
                parts.removeAt(d);
                // Removal shifts the later parts down, so the walk steps back to the part before
                // the removed one.
                d = d == 0 ? 1 : d - 1;
            } else {
                ++d;
            }
        }
    }

    // Pass 4: the pieces of the source segments.
    for (const SegPart& p : parts) {
        CurveEx seg = p.index >= 0 && p.index < m_segments.size() ? m_segments.at(p.index) : CurveEx();
        if (seg.countPoints == 2)
            seg = CurveEx(seg.first(), seg.last());
        if (!seg.isValid())
            continue;
        // The copy is taken over an ascending range and then reversed for parts that run
        // backwards.
        out.append(p.t0 > p.t1 ? seg.copy(p.t1, p.t0).reversed() : seg.copy(p.t0, p.t1));
    }

    // Pass 5: neighbours that almost meet are made to meet.
    const int count = out.size();
    for (int j = 0; j < count; ++j) {
        if (!cycle && j == count - 1)
            break;
        CurveEx& a = out[j];
        CurveEx& b = out[(j + 1) % count];
        const double gap = euclid(a.last(), b.first());
        // Ends that already coincide need nothing, and a gap of 0.1 or more is left as it is.
        if (!(gap > 1e-12 && gap < 0.1))
            continue;
        // The segment with more points gives way, so a line is not bent to meet a curve. The
        // control point next to the moved end shifts by the same amount, which keeps that handle's
        // direction and length.
        if (a.countPoints < b.countPoints) {
            const QPointF shift = a.last() - b.first();
            b.points[0] = a.last();
            b.points[1] += shift;
        }
        // Does nothing further if b has just been moved, since the difference is then zero.
        // Between two lines neither branch applies and both keep their ends.
        if (a.countPoints > 2) {
            const int last = a.countPoints - 1;
            a.points[last - 1] += b.first() - a.last();
            a.points[last] = b.first();
        }
    }
}

// Widens the target's range to take in the ends of a short part lying on an adjoining segment. The
// part comes by value and is not changed; the caller removes it when this returns true.
bool Helper::attachTo(SegPart part, SegPart& target) const
{
    const CurveEx s = part.index >= 0 && part.index < m_segments.size() ? m_segments.at(part.index) : CurveEx();
    const CurveEx t = target.index >= 0 && target.index < m_segments.size() ? m_segments.at(target.index) : CurveEx();
    if (!s.isValid() || !t.isValid())
        return false;
    // Compares the ends of the whole source segments, not of the parts: one segment must end where
    // the other begins.
    if (!(manhattan(s.last(), t.first()) <= 0.001 || manhattan(s.first(), t.last()) <= 0.001))
        return false;
    bool changed = false;
    const BezierSolver solver(&t);
    for (const double tp : {part.t0, part.t1}) {
        const QPointF p = s.calc(tp);
        double tau = 0, distance = 0;
        if (!solver.findNormalExT(p, tau, distance, 0.001) || tau < 0 || tau > 1)
            continue;
        // A target may run backwards, so the bounds are sorted first and the matching end is then
        // moved. For a target from 0.7 to 0.2 and tau 0.75, t0 becomes 0.75 and the direction is
        // kept.
        const double lo = std::min(target.t0, target.t1), hi = std::max(target.t0, target.t1);
        if (tau < lo) {
            (target.t0 <= target.t1 ? target.t0 : target.t1) = tau;
            changed = true;
        } else if (tau > hi) {
            (target.t0 <= target.t1 ? target.t1 : target.t0) = tau;
            changed = true;
        }
    }
    // False when neither end reached beyond the target's range; the caller then keeps the short
    // part.
    return changed;
}

void Helper::finalize_result_nodes(QVector<ovNode>& nodes) const
{
    // A cycle comes back to its first node, and closing the contour supplies that joint, so the
    // repeated node goes.
    if (!m_chain && nodes.size() > 1 && nodes.first().distanceTo(nodes.last()) <= 1e-12)
        nodes.removeLast();
    // Runs from the back so that a removal does not shift nodes still to be visited, and stops
    // once fewer than three nodes remain.
    int k = nodes.size() - 1;
    while (k >= 0 && nodes.size() >= 3) {
        const int n = nodes.size();
        if (m_chain && (k == 0 || k == n - 1)) {
            --k;
            continue;
        }
        const ovNode& node = nodes.at(k);
        const ovNode& before = nodes.at((k - 1 + n) % n);
        const ovNode& after = nodes.at((k + 1) % n);
        // An on-curve node midway between two quadratic control points is implied by them and can
        // go. With controls at (0,10) and (20,10), a node at (10.3,10.2) is 0.3 + 0.2 = 0.5 from
        // the middle and is removed, unless a source contour had an on-curve node there.
        if (node.nodeType() == ovNode::On && before.nodeType() == ovNode::Off && after.nodeType() == ovNode::Off) {
            const QPointF mid = (before.point() + after.point()) * 0.5;
            if (manhattan(mid, node.point()) < 1 && !m_onCurve.contains(clipSnappedKey(node.point()))) {
                nodes.removeAt(k);
                // Skips the node before as well: it is an off-curve node, so it cannot qualify.
                k -= 2;
                continue;
            }
        }
        --k;
    }
}

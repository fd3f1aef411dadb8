// The self-intersection loops of a stroke outline cut away, and its point runs turned into nodes.
#include <algorithm>
#include <cmath>

#include "tessaron/curves/FitCurve.h"
#include "tessaron/curves/StrokeGenerator.h"
#include "tessaron/pathlib/ContourSimplify.h"

namespace ts {

namespace {

using StrokePoint = StrokeGenerator::StrokePoint;
using StrokePart = StrokeGenerator::StrokePart;
using Intersection = StrokeGenerator::Intersection;
using StrokeInterval = StrokeGenerator::StrokeInterval;

// Written into a point's width to flag it for deletion. cut only sets the flag, because positions
// are built from point indexes; prepareIntersectionsTotal erases the flagged points at the end.
constexpr double kDeleted = -11;

double _dist(const Point& a, const Point& b) { return (a - b).len(); }

bool _deleted(const StrokePoint& p) { return static_cast<int>(p.width) == -11; }

// A spent crossing stays in its vector with -1 in both positions, which no real position can be,
// since those start at 0. Keeping it there leaves pointers into the vector valid.
bool _consumed(const Intersection& x) { return x.startPosition == -1 && x.endPosition == -1; }

void _consume(Intersection& x)
{
    x.startPosition = x.endPosition = -1;
    x.startInterval = x.endInterval = -1;
}

int _sign(double v) { return v > 0 ? 1 : (v < 0 ? -1 : 0); }

// Direction of travel of the loop's crossing: the sign of where the second segment's ends lie.
int _crossingSide(const Point& a0, const Point& a1, const Point& b0, const Point& b1)
{
    // With a0 (0,0), a1 (1,0) and b0 (0.5,1) the value is 1, so b0 lies to the left and the result
    // is 1.
    const double o0 = orientationZ(a0, a1, b0);
    if (std::fabs(o0) >= 1e-5)
        return _sign(o0);
    // b0 sits on the line, so b1 decides. The sign is flipped because b1 is where the second
    // segment arrives: b1 to the right gives 1, the same answer as starting from the left.
    const double o1 = orientationZ(a0, a1, b1);
    if (std::fabs(o1) >= 1e-5)
        return -_sign(o1);
    return 0;
}

// Unit vector of the first candidate that is not practically zero, or a default point when all of
// them are. It lets a tangent fall back to farther control points when a handle sits on its node.
Point _firstUsable(std::initializer_list<Point> vs)
{
    for (const Point& v : vs)
        if (!(std::fabs(v.x) < 1e-5 && std::fabs(v.y) < 1e-5))
            return v.direction();
    return Point();
}

} // namespace

// Splits the parts into runs, closing one wherever the distance to the next part exceeds
// gapTolerance. The next part of the last one is the first, so an outline without any gap yields
// no run and returns false. Parts after the last gap belong to no run, which is why the caller
// first rotates a gap to the front.
bool StrokeGenerator::create_intervals(const Parts& list, std::vector<StrokeInterval>& out) const
{
    out.clear();
    if (list.empty())
        return false;
    const size_t n = list.size();
    int a = 0;
    double sum = 0;
    for (size_t b = 0; b < n; ++b) {
        sum += list[b]->length;
        const StrokePart& here = *list[b];
        const StrokePart& next = *list[(b + 1) % n];
        if (here.points.empty() || next.points.empty())
            continue;
        if (_dist(here.points.back().pos, next.points.front().pos) > gapTolerance) {
            StrokeInterval iv;
            iv.firstPart = a;
            iv.lastPart = static_cast<int>(b);
            iv.length = sum;
            // A position is part slot times positionStride plus an index within the part. With a
            // stride of 100000, a run over parts 2 to 3 whose last part has 5 points spans 200000
            // to 300005, end excluded. A part must therefore hold fewer points than the stride.
            iv.startPosition = static_cast<double>(positionStride) * a;
            iv.endPosition = static_cast<double>(positionStride) * b + static_cast<double>(here.points.size());
            out.push_back(iv);
            a = static_cast<int>(b) + 1;
            sum = 0;
        }
    }
    return !out.empty();
}

// Collects the crossings between segments of the listed parts by a sweep along x. Each crossing is
// stored as the start and end position of the loop it closes. The parts' index fields must already
// match their slots in the list.
bool StrokeGenerator::find_intersections(const Parts& list, std::vector<Intersection>& out) const
{
    const int64_t N = positionStride;
    struct Seg {
        int64_t id;
        const StrokePart* part;
        size_t k;
        double minX, maxX, minY, maxY;
    };
    std::vector<Seg> segs;
    for (size_t vi = 0; vi < list.size(); ++vi) {
        const StrokePart* part = list[vi];
        for (size_t k = 0; k + 1 < part->points.size(); ++k) {
            const Point& a = part->points[k].pos;
            const Point& b = part->points[k + 1].pos;
            segs.push_back(Seg{static_cast<int64_t>(vi) * N + static_cast<int64_t>(k), part, k, std::min(a.x, b.x),
                               std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y)});
        }
    }
    if (segs.size() < 2)
        return false;
    std::sort(segs.begin(), segs.end(), [](const Seg& a, const Seg& b) { return a.minX < b.minX; });
    const double total = static_cast<double>(N) * static_cast<double>(list.size());
    bool any = false;
    for (size_t i = 0; i < segs.size(); ++i) {
        const Seg& s = segs[i];
        if (s.part->kind == Removed)
            continue;
        const Point& S0 = s.part->points[s.k].pos;
        const Point& S1 = s.part->points[s.k + 1].pos;
        for (size_t j = i + 1; j < segs.size(); ++j) {
            const Seg& q = segs[j];
            // The segments are sorted by minX, so every later one also begins beyond the right end
            // of s.
            if (q.minX > s.maxX)
                break;
            // Consecutive ids are neighbours within a part and share a point. A negative product
            // means parts of opposite sides; a part with side 0 is tested against both.
            if (std::llabs(q.id - s.id) == 1 || q.part->kind == Removed || s.part->side * q.part->side < 0)
                continue;
            if (s.minY > q.maxY || q.minY > s.maxY)
                continue;
            const Point& Q0 = q.part->points[q.k].pos;
            const Point& Q1 = q.part->points[q.k + 1].pos;
            Point X;
            double u, v;
            if (!intersect(S0, S1, Q0, Q1, X, u, v, false))
                continue;
            // Segments that only share an end point (the joint of two parts) do not cross.
            if (!(u > 0 && u < 1) && !(v > 0 && v < 1))
                continue;
            // The fraction along the segment is added to its index: part 3, segment 7, u 0.25
            // gives 300007.25.
            const double pS = static_cast<double>(s.part->index) * N + s.k + u;
            const double pQ = static_cast<double>(q.part->index) * N + q.k + v;
            Intersection x;
            x.point = X;
            // The crossing side decides which of the two ways round is the loop. With 4 parts
            // (total 400000), pS 100002.5 and pQ 300001.5, a negative side gives 100002.5 to
            // 300001.5. Otherwise the loop runs over the seam, from 300001.5 to 500002.5, so the
            // end stays above the start.
            if (pQ > pS) {
                if (_crossingSide(S0, S1, Q0, Q1) < 0) {
                    x.startPosition = pS;
                    x.endPosition = pQ;
                } else {
                    x.startPosition = pQ;
                    x.endPosition = pS + total;
                }
            } else if (_crossingSide(Q0, Q1, S0, S1) <= 0) {
                x.startPosition = pQ;
                x.endPosition = pS;
            } else {
                x.startPosition = pS;
                x.endPosition = pS > pQ ? pQ + total : pQ;
            }
            out.push_back(x);
            any = true;
        }
    }
    return any;
}

void StrokeGenerator::assignIntervals(const Parts& list, std::vector<Intersection>& xs,
                                      const std::vector<StrokeInterval>& intervals) const
{
    const double total = static_cast<double>(positionStride) * static_cast<double>(list.size());
    // Index of the run containing p, with positions past the seam first brought back by one total.
    // A position in no run keeps the index it had.
    auto holder = [&](double p, int old) {
        const double q = p > total ? p - total : p;
        for (size_t i = 0; i < intervals.size(); ++i)
            if (intervals[i].startPosition <= q && q < intervals[i].endPosition)
                return static_cast<int>(i);
        return old;
    };
    for (Intersection& x : xs) {
        if (_consumed(x))
            continue;
        x.startInterval = holder(x.startPosition, x.startInterval);
        x.endInterval = holder(x.endPosition, x.endInterval);
    }
}

// Removes the loop between x.startPosition, in run a, and endPosition, in run b, and puts the
// crossing point at both new ends. Points are only overwritten or flagged, so the positions of
// other crossings keep pointing at the same slots.
void StrokeGenerator::cut(Parts& list, Intersection& x, const StrokeInterval& a, const StrokeInterval& b,
                          double endPosition)
{
    const int64_t N = positionStride;
    const int64_t P = static_cast<int64_t>(list.size());
    const int64_t s = static_cast<int64_t>(std::floor(x.startPosition));
    const int64_t sp = (s / N) % P, g = s % N;
    StrokePart& startPart = *list[static_cast<size_t>(sp)];
    if (g + 1 < static_cast<int64_t>(startPart.points.size())) {
        // The crossing lies between points g and g + 1. For a start of 100002.5, points 0 to 2 of
        // part 1 stay, point 3 becomes the crossing and the rest are flagged. Its t of -1 makes
        // generateResult rebuild this part from its points instead of from its curve.
        startPart.points[static_cast<size_t>(g + 1)] = StrokePoint{x.point, -1, -1};
        for (size_t k = static_cast<size_t>(g + 2); k < startPart.points.size(); ++k)
            startPart.points[k].width = kDeleted;
        for (int64_t j = sp + 1; j <= a.lastPart && j < P; ++j)
            list[static_cast<size_t>(j)]->kind = Removed;
    }
    const int64_t e = static_cast<int64_t>(std::floor(endPosition));
    const int64_t ep = (e / N) % P, o = e % N;
    StrokePart& endPart = *list[static_cast<size_t>(ep)];
    if (o < static_cast<int64_t>(endPart.points.size())) {
        // Mirror of the start: for an end of 300001.5, point 1 of part 3 becomes the crossing,
        // point 0 is flagged, and point 2 onwards stays.
        endPart.points[static_cast<size_t>(o)] = StrokePoint{x.point, -1, -1};
        for (int64_t k = 0; k < o; ++k)
            endPart.points[static_cast<size_t>(k)].width = kDeleted;
    }
    for (int64_t j = b.firstPart; j < ep; ++j)
        list[static_cast<size_t>(j)]->kind = Removed;
    _consume(x);
}

// Cuts the shortest loop that passes over the seam between the end and the start of the one
// remaining run. At most one such loop is cut per call.
void StrokeGenerator::join_self_loop_interval(Parts& list, std::vector<Intersection>& xs,
                                              std::vector<StrokeInterval>& intervals)
{
    if (intervals.empty() || list.empty())
        return;
    const int64_t N = positionStride;
    const double total = static_cast<double>(N) * static_cast<double>(list.size());
    Intersection* best = nullptr;
    for (Intersection& x : xs) {
        if (_consumed(x) || x.startInterval != 0 || x.endInterval != 0 || !(x.endPosition > total))
            continue;
        const double span = x.endPosition - x.startPosition;
        if (span < static_cast<double>(N) * loopSpanParts && (!best || span < best->endPosition - best->startPosition))
            best = &x;
    }
    if (!best)
        return;
    const int64_t P = static_cast<int64_t>(list.size());
    // Brought back below total, since the slot is looked up from the list's beginning.
    const int64_t e = static_cast<int64_t>(best->endPosition - total);
    const int64_t s = static_cast<int64_t>(std::floor(best->startPosition));
    const int sideS = list[static_cast<size_t>((s / N) % P)]->side;
    const int sideE = list[static_cast<size_t>((e / N) % P)]->side;
    if (sideS * sideE >= 0)
        cut(list, *best, intervals[0], intervals[0], static_cast<double>(e));
    // Spent even when the sides differ and nothing was cut.
    _consume(*best);
}

// Cuts the small loops out of the outline and returns true when crossings were found and
// processed. On false no point has been removed, though the list may have been rotated and
// renumbered.
bool StrokeGenerator::prepareIntersectionsTotal(Parts& list)
{
    if (list.empty())
        return false;
    const size_t P = list.size();
    // Start at a gap, so that every run of connected parts lies inside the sequence.
    for (size_t i = 1; i < P; ++i) {
        const StrokePart& prev = *list[i - 1];
        const StrokePart& here = *list[i];
        if (prev.points.empty() || here.points.empty())
            continue;
        if (_dist(prev.points.back().pos, here.points.front().pos) > gapTolerance) {
            std::rotate(list.begin(), list.begin() + static_cast<std::ptrdiff_t>(i), list.end());
            break;
        }
    }
    // Must follow the rotation: find_intersections builds positions from index, and cut turns them
    // back into list slots.
    for (size_t i = 0; i < P; ++i)
        list[i]->index = static_cast<int64_t>(i);
    std::vector<StrokeInterval> intervals;
    if (!create_intervals(list, intervals))
        return false;
    std::vector<Intersection> xs;
    if (!find_intersections(list, xs))
        return false;
    const double span = static_cast<double>(positionStride) * loopSpanParts;
    // Shortest unspent loop leading from run a to run b, or null. The limit is five strides by
    // default, 500000, so a crossing that spans more than about five parts is left in the outline.
    auto smallest = [&](int a, int b) {
        Intersection* best = nullptr;
        for (Intersection& x : xs) {
            if (_consumed(x) || x.startInterval != a || x.endInterval != b || !(x.startPosition < x.endPosition))
                continue;
            const double d = x.endPosition - x.startPosition;
            if (d < span && (!best || d < best->endPosition - best->startPosition))
                best = &x;
        }
        return best;
    };
    // Folds run i into its successor, whose end is already right. Later runs shift down by one, so
    // assignIntervals has to run again before the next lookup.
    auto merge = [&](size_t i) {
        intervals[i + 1].firstPart = intervals[i].firstPart;
        intervals[i + 1].startPosition = intervals[i].startPosition;
        intervals[i + 1].length += intervals[i].length;
        intervals.erase(intervals.begin() + static_cast<std::ptrdiff_t>(i));
    };
    assignIntervals(list, xs, intervals);
    size_t i = 0;
    while (i + 1 < intervals.size()) {
        assignIntervals(list, xs, intervals);
        Intersection* x = smallest(static_cast<int>(i), static_cast<int>(i + 1));
        if (!x) {
            ++i;
            continue;
        }
        cut(list, *x, intervals[i], intervals[i + 1], x->endPosition);
        // i is not advanced, so the merged run is next compared with its new neighbour.
        merge(i);
    }
    // The remaining runs are folded into the first one whether or not a loop joins them, so this
    // loop ends. Each merge also lets a crossing between the first run and a farther one show up
    // as the pair 0, 1.
    while (intervals.size() > 1) {
        assignIntervals(list, xs, intervals);
        if (Intersection* x = smallest(0, 1))
            cut(list, *x, intervals[0], intervals[1], x->endPosition);
        merge(0);
    }
    if (intervals.size() == 1) {
        assignIntervals(list, xs, intervals);
        join_self_loop_interval(list, xs, intervals);
    }
    // Only now can points be erased, as no position is used any more.
    for (StrokePart* part : list)
        part->points.erase(std::remove_if(part->points.begin(), part->points.end(), _deleted), part->points.end());
    return true;
}

void StrokeGenerator::appendOn(const Point& p, bool skipDuplicate)
{
    if (skipDuplicate && !result.nodes.empty()) {
        const Node& last = result.nodes.back();
        if (last.isOn() && std::fabs(last.point.x - p.x) <= 1e-5 && std::fabs(last.point.y - p.y) <= 1e-5)
            return;
    }
    // The first node of the contour has to be a Move.
    result.nodes.emplace_back(result.nodes.empty() ? Node::Move : Node::On, p);
}

void StrokeGenerator::generateResult(const Parts& list)
{
    // The start is skipped when it repeats the previous on-curve node, so adjoining parts share
    // one node. The end is added regardless.
    auto appendCurve = [this](const Curve& c, bool handles) {
        appendOn(c.q0, true);
        if (handles) {
            result.nodes.emplace_back(Node::Curve, c.q1);
            result.nodes.emplace_back(Node::Curve, c.q2);
        }
        appendOn(c.q3, false);
    };
    for (const StrokePart* part : list) {
        const std::vector<StrokePoint>& pts = part->points;
        switch (part->kind) {
        case Polyline: {
            // Holds for a run whose ends were not cut, as crossing points carry t -1. Such a run
            // can be written as the offset of its piece of the source curve, which needs far fewer
            // nodes than its points.
            if (pts.size() >= 2 && pts.front().t >= 0 && pts.back().t > pts.front().t) {
                const Curve seg = part->curve.seg(pts.front().t, pts.back().t);
                Curve out;
                if (seg.offset(out, pts.front().width, pts.back().width)) {
                    appendCurve(out, !out.flat(0.1));
                    continue;
                }
                // A negative tolerance asks for one curve fitted through the points. If the fitted
                // pieces cannot be merged, the points are added as they are below.
                if (tolerance < 0) {
                    const Point t1 = _firstUsable({seg.bcv1(), seg.q2 - seg.q0, seg.q3 - seg.q0});
                    // Points backwards from the end into the curve, as the fit expects for its
                    // second tangent.
                    const Point t2 = _firstUsable({seg.q2 - seg.q3, seg.q1 - seg.q3, seg.q0 - seg.q3});
                    std::vector<Point> positions;
                    for (const StrokePoint& p : pts)
                        positions.push_back(p.pos);
                    std::vector<Curve> fitted;
                    FitCubic(positions.data(), 0, static_cast<int>(positions.size()) - 1, t1, t2, 0.5, fitted, false);
                    Curve merged;
                    if (pnc_MergeManyCurves(merged, fitted)) {
                        appendCurve(merged, true);
                        continue;
                    }
                }
            }
            std::vector<Point> positions;
            for (const StrokePoint& p : pts)
                positions.push_back(p.pos);
            if (!positions.empty())
                appendPoints(result, positions, tolerance, false);
            break;
        }
        case Join:
            for (const StrokePoint& p : pts)
                appendOn(p.pos, true);
            break;
        case ZeroWidth:
            // Without width the source segment itself is the outline; a flat one is written as a
            // line.
            appendCurve(part->curve, !part->curve.flat(0.1));
            break;
        default:
            break;
        }
    }
    if (open) {
        result.open = true;
        return;
    }
    // A closed contour returns to its first node by itself, so a final node on the same spot would
    // be a duplicate.
    if (result.nodes.size() > 2) {
        const Node& f = result.nodes.front();
        const Node& l = result.nodes.back();
        if (std::fabs(f.point.x - l.point.x) <= 1e-5 && std::fabs(f.point.y - l.point.y) <= 1e-5)
            result.nodes.pop_back();
    }
    result.open = false;
}

} // namespace ts

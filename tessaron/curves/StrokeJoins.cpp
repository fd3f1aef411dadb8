// Corners and ends of a normal stroke: bevel, round and miter joins, adding and cutting caps.
#include <cmath>

#include "tessaron/curves/HobbySplines.h"
#include "tessaron/curves/StrokeGenerator.h"
#include "tessaron/pathlib/ContourSimplify.h"

namespace ts {

namespace {

using StrokePoint = StrokeGenerator::StrokePoint;
using StrokePart = StrokeGenerator::StrokePart;

// Turns the sides of a stroke into a closed outline by editing lists of part pointers. forEachJoin
// hands join markers, with the nearest polylines around them, to a bevel, round or miter callback,
// which either makes the marker a polyline or marks it Removed and edits its neighbours. Caps are
// built as new parts in the generator and noted in the caller's list, while cutStroke trims
// existing sides along a line through the node. Parts are dropped by setting their kind to
// Removed, not by erasing them, so list indexes stay valid during a pass.
double _dist(const Point& a, const Point& b) { return (a - b).len(); }

StrokePoint _made(const Point& p) { return StrokePoint{p, -1, -1}; }

void _prepend(StrokePart& part, std::initializer_list<StrokePoint> pts)
{
    part.points.insert(part.points.begin(), pts);
}

// Nearest polyline part from i going in steps of `step`, wrapping; null when there is none.
StrokePart* _neighbour(StrokeGenerator::Parts& parts, size_t i, int step)
{
    const long n = static_cast<long>(parts.size());
    for (long k = 1; k < n; ++k) {
        // The added n is needed because % keeps the sign of its left side: i = 0, step = -1, k = 1
        // and n = 4 give -1, which becomes index 3.
        const long j = ((static_cast<long>(i) + step * k) % n + n) % n;
        StrokePart* p = parts[static_cast<size_t>(j)];
        if (p->kind == StrokeGenerator::Polyline && !p->points.empty())
            return p;
    }
    return nullptr;
}

// Appends to `parts` the part g added since it held `before` parts.
void _takeNew(StrokeGenerator& g, size_t before, StrokeGenerator::Parts& parts)
{
    // The list keeps the address of the part inside g.parts, not a copy, and takes at most one
    // part per call, so callers read the size again before each add.
    if (g.parts.size() > before)
        parts.push_back(&g.parts.back());
}

} // namespace

template <typename F> void StrokeGenerator::forEachJoin(Parts& list, F f)
{
    const size_t n = list.size();
    for (size_t i = open ? 1 : 0; i < n; ++i) {
        StrokePart* marker = list[i];
        if (marker->kind != Join)
            continue;
        StrokePart* prev = _neighbour(list, i, -1);
        StrokePart* next = _neighbour(list, i, 1);
        if (!prev || !next || marker->points.empty()) {
            marker->kind = Removed;
            continue;
        }
        // With a single polyline in the list, prev and next are the same part, so callbacks copy
        // the points they need before changing either side.
        f(*marker, *prev, *next);
    }
}

void StrokeGenerator::joinBevel(Parts& list)
{
    forEachJoin(list, [](StrokePart& marker, StrokePart& prev, StrokePart& next) {
        const Point a = prev.points.back().pos, b = next.points.front().pos;
        if (_dist(a, b) >= 1.0) {
            marker.points = {_made(a), _made(b)};
            marker.kind = Polyline;
            marker.length = _dist(a, b);
        } else {
            marker.kind = Removed;
        }
    });
}

void StrokeGenerator::joinRound(Parts& list)
{
    forEachJoin(list, [](StrokePart& marker, StrokePart& prev, StrokePart& next) {
        const Point a = prev.points.back().pos, b = next.points.front().pos, c = marker.points.front().pos;
        // Too close for an arc: both sides move to the shared midpoint and meet there without a
        // part between them.
        if (_dist(a, b) < 1.0) {
            const Point m = (a + b) / 2;
            prev.points.back().pos = m;
            next.points.front().pos = m;
            marker.kind = Removed;
            return;
        }
        const Point da = a - c, db = b - c;
        double a1 = std::atan2(da.y, da.x), a2 = std::atan2(db.y, db.x);
        // A half turn has no shorter way round, so its sweep is fixed to run down from a1.
        // Otherwise a gap above half a turn lifts the smaller angle by a full one: 170 and -170
        // degrees become 170 and 190, a sweep of 20 instead of 340.
        if (std::fabs(std::fabs(a1 - a2) - M_PI) <= 1e-12)
            a2 = a1 - M_PI;
        else if (std::fabs(a1 - a2) > M_PI)
            (a2 <= a1 ? a2 : a1) += 2 * M_PI;
        const double r1 = da.len(), r2 = db.len(), n = round_steps;
        marker.points.clear();
        for (int k = 0; k <= static_cast<int>(n); ++k) {
            // The radius runs linearly from r1 to r2, so the arc starts on a and ends on b even
            // when they lie at different distances from c.
            const double s = k / n, alpha = a1 + k * (a2 - a1) / n;
            marker.points.push_back(_made(c + Point(std::cos(alpha), std::sin(alpha)) * ((1 - s) * r1 + s * r2)));
        }
        marker.kind = Polyline;
        marker.length = 0;
        for (size_t k = 1; k < marker.points.size(); ++k)
            marker.length += _dist(marker.points[k - 1].pos, marker.points[k].pos);
    });
}

void StrokeGenerator::joinMiter(Parts& list, double miterLimit)
{
    forEachJoin(list, [miterLimit](StrokePart& marker, StrokePart& prev, StrokePart& next) {
        // The corner goes into the neighbouring polylines, so the marker is dropped on every path,
        // early returns included.
        marker.kind = Removed;
        if (prev.points.size() < 2 || next.points.size() < 2)
            return;
        const Point c = marker.points.front().pos;
        const Point t = prev.points.back().pos, l = prev.points[prev.points.size() - 2].pos;
        const Point m = next.points.front().pos, o = next.points[1].pos;
        const double u = _dist(t, c);
        if (u <= 1e-12)
            return;
        const double L = u * miterLimit;
        const Point A = t + (t - l).direction() * L;
        const Point C = m + (m - o).direction() * L;
        Point X;
        double ta, tb;
        if (intersect(t, A, m, C, X, ta, tb, false)) {
            prev.points.push_back(_made(t));
            prev.points.push_back(_made(X));
            _prepend(next, {_made(X), _made(m)});
            return;
        }
        // Comparing the gap at the tips with the gap at the ends tells closing extensions from
        // spreading ones. In a U-turn with parallel sides 20 apart, G = H = 20 counts as clipped
        // and gives a flat end through A and C; a larger G means the sides spread, and no tip is
        // added.
        const double G = _dist(A, C), H = _dist(t, m);
        if (G - H < 0 || std::fabs((G - H) / 1000) <= 1e-12) {
            // The extensions reach no crossing within the limit: the corner is clipped.
            prev.points.push_back(_made(t));
            prev.points.push_back(_made(A));
            _prepend(next, {_made(C), _made(m)});
        } else {
            prev.points.push_back(_made(t));
            _prepend(next, {_made(m)});
        }
    });
}

void StrokeGenerator::addCap(Point a, Point b, StrokeGenerator& g, Parts& list, const CapParams& cap)
{
    const double L = _dist(a, b);
    if (L < 0.5)
        return;
    const double h = L / 2;
    const Point d = (a - b).direction();
    const Point u = Point(d.y, -d.x) * h; // half the width, pointing out of the stroke
    Point mid = (a + b) / 2;
    // e counts half widths: at a width of 40, a Square cap with offset 0.2 gets e = 0.8 and starts
    // 16 further out, a Butt cap with the same offset 4.
    const double e = cap.kind == CapParams::Square ? 1 - cap.offset : cap.offset;
    if (std::fabs(e) > 1e-12) {
        const Point E = u * e;
        const size_t before = g.parts.size();
        g.addVector(a, a + E);
        _takeNew(g, before, list);
        a += E;
        b += E;
        mid += E;
    }
    if (cap.kind == CapParams::Butt || cap.kind == CapParams::Square) {
        addBump(a, b, cap.shaping, g, list);
        return;
    }
    // Kinds other than Butt and Square end as two cubics meeting at M. For a = (10, 0), b = (-10,
    // 0), k = 0.55 and no offset, M is (0, -10) and the first handles are (10, -5.5) and (5.5,
    // -10). Both handles at M lie on one line, which keeps the tip smooth.
    const double k = cap.curvature;
    const Point M = mid + u;
    size_t before = g.parts.size();
    g.addCurve(Curve(a, a + u * k, M + Point(-u.y, u.x) * k, M));
    _takeNew(g, before, list);
    before = g.parts.size();
    g.addCurve(Curve(M, M + Point(u.y, -u.x) * k, b + u * k, b));
    _takeNew(g, before, list);
}

void StrokeGenerator::addBump(const Point& a, const Point& b, double s, StrokeGenerator& g, Parts& list)
{
    const size_t before = g.parts.size();
    if (std::fabs(s) <= 1e-12 || a == b) {
        g.addVector(a, b);
    } else {
        const Point d = (b - a).direction();
        const double L = _dist(a, b);
        // The middle point lies s half-chords off the chord, and 2 * atan(s) is the angle a
        // circular arc of that height makes with its chord: s = 1 gives a half circle and 90
        // degrees. A negative s bends to the other side.
        const Point m = (a + b) / 2 + Point(-d.y, d.x) * (s * L / 2);
        const double theta = 2 * std::atan(s);
        const Point startDir = rotate_point(Point(), theta, d), endDir = rotate_point(Point(), -theta, d);
        std::vector<Curve> curves;
        hobbySplines({a, m, b}, curves, false, startDir, endDir, false);
        if (curves.size() >= 2)
            g.addCurve(pnc_MergeCurves(curves.front(), curves.back()));
        else
            g.addVector(a, b);
    }
    _takeNew(g, before, list);
}

namespace {

// A step along one side: the segment from `from` to `to`, `to` being point `point` of part `part`.
struct WalkHit {
    bool found = false;
    size_t part = 0;
    size_t point = 0;
    Point x;
};

// Follows a side from its end inwards to the first segment that meets the cut line. It begins at
// `outside`, so a cut beyond the stroke's end is found too, and `from` carries over between parts,
// so gaps between them are tested as well.
WalkHit _walk(const StrokeGenerator::Parts& side, bool forward, const Point& outside, const Point& c0,
              const Point& c1, double budget)
{
    WalkHit hit;
    Point from = outside;
    const size_t np = side.size();
    for (size_t pi = 0; pi < np; ++pi) {
        const size_t j = forward ? pi : np - 1 - pi;
        const std::vector<StrokePoint>& pts = side[j]->points;
        for (size_t qi = 0; qi < pts.size(); ++qi) {
            const size_t k = forward ? qi : pts.size() - 1 - qi;
            const Point to = pts[k].pos;
            Point x;
            double ta, tb;
            if (intersect(from, to, c0, c1, x, ta, tb, false)) {
                hit.found = true;
                hit.part = j;
                hit.point = k;
                hit.x = c0 + (c1 - c0) * tb;
                return hit;
            }
            // Charged after the test, so the segment that uses up the budget is still tried. For h
            // = 10 the caller gives 100; the lead-in from `outside` takes 50 and leaves 50 along
            // the side.
            budget -= _dist(from, to);
            if (budget <= 0)
                return hit;
            from = to;
        }
    }
    return hit;
}

} // namespace

void StrokeGenerator::cutStroke(const CapParams* cap, Parts& first, Parts& last, const Point& node)
{
    if (!cap || first.empty() || last.empty() || first.front()->points.empty() || last.back()->points.empty())
        return;
    const Point start = first.front()->points.front().pos, end = last.back()->points.back().pos;
    const double L = _dist(start, end);
    if (L < 0.5)
        return;
    const double h = L / 2;
    const Point d = (start - end).direction();
    const Point o = Point(d.y, -d.x) * (5 * h);
    Point c0, c1;
    switch (cap->kind) {
    case CapParams::Horizontal:
        c0 = node - Point(5 * h, 0);
        c1 = node + Point(5 * h, 0);
        break;
    case CapParams::Vertical:
        c0 = node - Point(0, 5 * h);
        c1 = node + Point(0, 5 * h);
        break;
    case CapParams::Fixed: {
        const double r = cap->rotation * M_PI / 180;
        c0 = node - Point(std::sin(r), std::cos(r)) * (5 * h);
        c1 = node + Point(std::sin(r), std::cos(r)) * (5 * h);
        break;
    }
    default:
        return;
    }
    const WalkHit hf = _walk(first, true, start - o, c0, c1, 10 * h);
    const WalkHit hl = _walk(last, false, end - o, c0, c1, 10 * h);
    // Both crossings must be known before anything changes, or one side would be trimmed without
    // the other.
    if (!hf.found || !hl.found)
        return;
    std::vector<StrokePoint>& fp = first[hf.part]->points;
    // With point = 2, points 0 and 1 go and the crossing takes their place. With point = 0 nothing
    // is erased and the crossing is put in front.
    fp.erase(fp.begin(), fp.begin() + static_cast<std::ptrdiff_t>(hf.point));
    fp.insert(fp.begin(), _made(hf.x));
    for (size_t j = 0; j < hf.part; ++j)
        first[j]->kind = Removed;
    std::vector<StrokePoint>& lp = last[hl.part]->points;
    lp.erase(lp.begin() + static_cast<std::ptrdiff_t>(hl.point) + 1, lp.end());
    lp.push_back(_made(hl.x));
    for (size_t j = hl.part + 1; j < last.size(); ++j)
        last[j]->kind = Removed;
}

} // namespace ts

// The calligraphic stroke: support points of the nib along both sides, corners, caps and loops.
#include "tessaron/curves/Stroke.h"

#include <algorithm>
#include <cmath>

#include <libalglib/interpolation.h>

#include "tessaron/geometry/Vector.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ContourBrush.h"
#include "tessaron/pathlib/ContourSimplify.h"

namespace ts {

namespace {

// 144 points at 2.5 degrees make one full turn, so this count and the step in StrokeBrush::init
// must change together. The plateau limit is half a turn.
constexpr size_t kBrushPoints = 144;
constexpr int kPlateauSteps = 72;

bool _near(const Point& a, const Point& b) { return std::fabs(a.x - b.x) <= 1e-5 && std::fabs(a.y - b.y) <= 1e-5; }

bool _segmentsCross(const Point& a0, const Point& a1, const Point& b0, const Point& b1, Point& x)
{
    return Vector(a0, a1).intersect(Vector(b0, b1), x, nullptr);
}

// Shoelace sum of the loop X, out[i] ... out[j].
double _loopArea(const std::vector<StrokePoint>& out, size_t i, size_t j, const Point& x)
{
    // The sum includes the edges from X to the first point and from the last back to X. X = (0, 0)
    // with (1, 0) and (1, 1) gives 0.5; the reverse order gives -0.5.
    double a = 0;
    Point prev = x;
    for (size_t k = i; k <= j; ++k) {
        a += prev.x * out[k].pos.y - out[k].pos.x * prev.y;
        prev = out[k].pos;
    }
    a += prev.x * x.y - x.x * prev.y;
    return a / 2;
}

double _roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

// --- StrokeBrush ---

void StrokeBrush::init(double radius, double ratio, double angle)
{
    outline.clear();
    outline.reserve(kBrushPoints);
    const double A = angle * M_PI / 180, sa = std::sin(A), ca = std::cos(A);
    // The points go round from the first axis. Radius 10, ratio 0.5 and angle 0 put point 0 at (0,
    // 10) and point 36 at (-5, 0), counter-clockwise with y up. appendSegment relies on this sense
    // when it rounds the outside of a turn with nextPoint.
    for (size_t i = 0; i < kBrushPoints; ++i) {
        const double t = static_cast<double>(i) * 2.5 * M_PI / 180;
        const double u = radius * std::cos(t), v = radius * ratio * std::sin(t);
        outline.emplace_back(u * sa - v * ca, u * ca + v * sa);
    }
}

double StrokeBrush::getDistance(double s, const Point& p0, const Point& p1, size_t i) const
{
    const Point d = (p1 - p0).direction();
    const Point& b = outline[i];
    // The cross product of the nib point and the travel direction. Travelling along +x, the point
    // (0, -5) at s = 2 gives 10.
    return s * (b.x * d.y - b.y * d.x);
}

// Climbs to the outline point farthest to the right of the travel. An ellipse has one such peak,
// so following the rising neighbour is enough, and starting from the previous support point keeps
// the climb short on gentle bends. An empty outline gives index 0 and offset 0.
size_t StrokeBrush::findPoint(double s, const Point& p0, const Point& p1, size_t start, double& offset) const
{
    if (outline.empty()) {
        offset = 0;
        return 0;
    }
    start %= outline.size();
    const size_t turn = outline.size();
    auto off = [&](size_t i) { return getDistance(s, p0, p1, i); };
    const double here = off(start);
    size_t j = start;
    double ahead = off(nextPoint(j));
    // Equal neighbours hide which way is uphill, so for s above 1 the plateau is crossed first, by
    // at most half a turn, before the next point is compared.
    if (s > 1 && ahead == here) {
        for (int k = 0; k < kPlateauSteps && off(nextPoint(j)) == off(j); ++k)
            j = nextPoint(j);
        ahead = off(nextPoint(j));
    }
    size_t found = start;
    if (ahead > here) {
        // The comparison accepts equal distances, so the climb ends on the last point of a flat
        // top, and `turn` bounds it when all distances are equal. With s = 0 the backward climb
        // below makes 144 steps and ends where it began.
        for (size_t k = 0; k < turn && off(nextPoint(j)) >= off(j); ++k)
            j = nextPoint(j);
        found = j;
    } else {
        j = start;
        double behind = off(prevPoint(j));
        if (s > 1 && behind == here) {
            for (int k = 0; k < kPlateauSteps && off(prevPoint(j)) == off(j); ++k)
                j = prevPoint(j);
            behind = off(prevPoint(j));
        }
        if (behind >= here) {
            for (size_t k = 0; k < turn && off(prevPoint(j)) >= off(j); ++k)
                j = prevPoint(j);
            found = j;
        }
    }
    offset = off(found);
    return found;
}

void StrokeBrush::appendSegment(double s, const Point& centre, size_t from, size_t to, std::vector<StrokePoint>& out,
                                unsigned flags) const
{
    const bool two = (flags & TwoPointCorners) != 0;
    const double kind = two && from != to ? 1 : 0;
    // The ends of the arc stand for the whole of it, both marked as corners; a single point stays
    // smooth. traceSide resets the marks for gentle turns.
    if (two) {
        out.emplace_back(centre + getPoint(s, from), kind);
        if (from != to)
            out.emplace_back(centre + getPoint(s, to), kind);
        return;
    }
    // Walks forward across the wrap, both ends included: from 142 to 1 appends 142, 143, 0 and 1.
    // The counter ends the loop if `to` is not an outline index.
    for (size_t k = from, n = 0; n <= outline.size(); k = nextPoint(k), ++n) {
        out.emplace_back(centre + getPoint(s, k), kind);
        if (k == to)
            break;
    }
}

// --- Stroke: points and sizes ---

Stroke::Stroke(const Contour& c)
{
    std::vector<Point> rendered;
    TrRender render(&rendered, 10);
    c.send(render);
    // The flattened contour is taken as an open line even when it is closed, and its sizes all
    // start at 1.
    assignPoints(rendered, false);
}

void Stroke::initConstants()
{
    // These repeat the member initialisers in the class, so the two sets have to be kept equal.
    extraA = 16;
    extraB = 24;
    // Compared with the sine of the turn between two segments: 0.3 is about 17 degrees and 0.7
    // about 44.
    innerCornerSine = 0.3;
    outerCornerSine = 0.7;
    startCapFactor = 0;
    endCapFactor = 0;
}

void Stroke::assignPoints(const std::vector<Point>& p, bool closed)
{
    points.clear();
    size_t count = p.size();
    bool throughMiddle = false;
    Point middle;
    // The square (0, 0), (10, 0), (10, 10), (0, 10) becomes six points that begin and end at (0,
    // 5). If the closing segment already runs straight through the first point there is no corner
    // to protect and the points are taken as they come.
    if (closed && p.size() > 2) {
        const Point a = p[0];
        Point b = p.back();
        const bool repeated = _near(b, a);
        if (repeated)
            b = p[p.size() - 2];
        if (!(p[1] - a).collinear(a - b)) {
            // Start and end in the middle of the closing segment, so that both of its corners are
            // traced and each side closes on itself there.
            middle = (a + b) / 2;
            throughMiddle = true;
            points.emplace_back(middle, 1);
            // The repeated first point is dropped, so that the path goes from the last distinct
            // point straight to the middle.
            if (repeated)
                --count;
        }
    }
    for (size_t i = 0; i < count; ++i)
        points.emplace_back(p[i], 1);
    if (throughMiddle)
        points.emplace_back(middle, 1);
}

double Stroke::getLength() const
{
    double l = 0;
    for (size_t i = 1; i < points.size(); ++i)
        l += (points[i].pos - points[i - 1].pos).len();
    return l;
}

// Entries are spread evenly over the stroke's length: three sizes sit at 0, 0.5 and 1. Points take
// their size by distance travelled, not by index. A cubic spline may swing beyond the smallest and
// largest entry between them. Call this after makeSmooth, which sets the sizes back to 1.
void Stroke::assignSizeTable(const std::vector<double>& sizes)
{
    if (points.size() < 2 || sizes.size() < 2)
        return;
    const double L = getLength();
    // Written this way round so that a NaN length is refused along with zero; the division by L
    // below depends on it.
    if (!(L > 0))
        return;
    const size_t m = sizes.size();
    std::vector<double> xs(m);
    for (size_t j = 0; j < m; ++j)
        xs[j] = static_cast<double>(j) / static_cast<double>(m - 1);
    // Collected apart from the points, so that an exception halfway leaves no mixture of old and
    // new sizes.
    std::vector<double> values(points.size());
    try {
        alglib::real_1d_array x, y;
        x.setcontent(static_cast<alglib::ae_int_t>(m), xs.data());
        y.setcontent(static_cast<alglib::ae_int_t>(m), sizes.data());
        alglib::spline1dinterpolant spline;
        alglib::spline1dbuildcubic(x, y, spline);
        values[0] = sizes[0];
        double along = 0;
        for (size_t i = 1; i < points.size(); ++i) {
            along += (points[i].pos - points[i - 1].pos).len();
            values[i] = alglib::spline1dcalc(spline, along / L);
        }
    } catch (const alglib::ap_error&) {
        // The spline refuses non-finite sizes; the stroke keeps the sizes it had.
        return;
    }
    for (size_t i = 0; i < points.size(); ++i)
        points[i].value = values[i];
}

void Stroke::makeSmooth(double)
{
    if (points.size() < 2)
        return;
    std::vector<Point> dense = {points[0].pos};
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool boxed = false;
    auto keep = [&](const Point& p) {
        dense.push_back(p);
        if (!boxed) {
            x0 = x1 = p.x;
            y0 = y1 = p.y;
            boxed = true;
        }
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    };
    for (size_t i = 1; i < points.size(); ++i) {
        const Point a = points[i - 1].pos, b = points[i].pos;
        const double len = (b - a).len();
        if (len > 30) {
            // Pieces are added from three upwards: a segment of 74 rounds to two and stays whole,
            // while 75 becomes three of 25.
            const int k = static_cast<int>(_roundHalfAway(len / 30));
            if (k >= 3)
                for (int j = 1; j < k; ++j)
                    keep(a + (b - a) * (static_cast<double>(j) / k));
        }
        keep(b);
    }
    const double size = std::max(x1 - x0, y1 - y0);
    // The fitting tolerance is a hundredth of the larger side of the box gathered by keep, so it
    // scales with the drawing.
    const Contour fitted = contourFromPoints(dense, size / 100, false);
    std::vector<Point> rendered;
    TrRender render(&rendered, 8);
    fitted.send(render);
    // Copied first, because the assign replaces the vector that it comes from.
    const StrokePoint first(points[0].pos, 1);
    points.assign(1, first);
    for (size_t i = 1; i < rendered.size(); ++i) {
        const Point d = rendered[i] - points.back().pos;
        // Points within 5 units of the last one kept are skipped, except the final one, which
        // preserves the end of the stroke.
        if (i + 1 == rendered.size() || d.x * d.x + d.y * d.y > 25)
            points.emplace_back(rendered[i], 1);
    }
}

double Stroke::getTableValue(const std::vector<double>& table, double t)
{
    if (table.empty())
        return 1;
    if (t <= 0 || table.size() == 1)
        return table.front();
    if (t >= 1)
        return table.back();
    // For the table 1, 3, 5 and t = 0.75 the position is 1.5, halfway between 3 and 5, which gives
    // 4.
    const double a = static_cast<double>(table.size() - 1) * t;
    const size_t k = static_cast<size_t>(a);
    if (k + 1 >= table.size())
        return table.back();
    return table[k] + (table[k + 1] - table[k]) * (a - static_cast<double>(k));
}

int Stroke::getGraphValue(const std::vector<Point>& graph, int x)
{
    // Works in whole numbers: coordinates are truncated, and x outside the graph takes the nearest
    // end's value. The points must be in ascending x for the search to find the right interval.
    if (graph.empty())
        return 0;
    auto gx = [&](size_t i) { return static_cast<int>(graph[i].x); };
    auto gy = [&](size_t i) { return static_cast<int>(graph[i].y); };
    if (x <= gx(0))
        return gy(0);
    const size_t n = graph.size();
    if (x >= gx(n - 1))
        return gy(n - 1);
    // gx(lo) < x < gx(hi) holds throughout, since the ends were dealt with above and an exact hit
    // returns at once.
    size_t lo = 0, hi = n - 1;
    while (hi - lo > 1) {
        const size_t mid = (lo + hi) / 2;
        if (gx(mid) == x)
            return gy(mid);
        (gx(mid) < x ? lo : hi) = mid;
    }
    if (gx(lo) == x)
        return gy(lo);
    if (gx(hi) == x)
        return gy(hi);
    const int dx = gx(hi) - gx(lo);
    if (dx == 0)
        return gy(lo);
    // Integer division truncates: between (0, 0) and (10, 5), x = 3 gives 15 / 10 = 1.
    return gy(lo) + (x - gx(lo)) * (gy(hi) - gy(lo)) / dx;
}

// --- Stroke: loops ---

bool Stroke::checkIntersection(const std::vector<StrokePoint>& out, size_t a, size_t b, Point& x)
{
    // An index names the segment that ends at that point, so index 0 has none.
    if (a == 0 || b == 0)
        return false;
    return _segmentsCross(out[a - 1].pos, out[a].pos, out[b - 1].pos, out[b].pos, x);
}

bool Stroke::checkTriangle(const std::vector<StrokePoint>& out, size_t i, size_t j, const Point& x)
{
    if (j < i)
        return false;
    return _loopArea(out, i, j, x) < 0;
}

size_t Stroke::removeTriangle(std::vector<StrokePoint>& out, size_t i, size_t j, const Point& x)
{
    if (!(i + 1 < j))
        return 0;
    // With i = 4 and j = 7, points 5 and 6 go, point 4 becomes the crossing as a corner, old point
    // 7 moves to 5, and 2 is returned. The caller needs that count to correct its own indices.
    out.erase(out.begin() + static_cast<std::ptrdiff_t>(i + 1), out.begin() + static_cast<std::ptrdiff_t>(j));
    out[i] = StrokePoint(x, 1);
    return j - i - 1;
}

// Cuts the small loops that a side makes where the nib is wider than the bend. With `orientation`
// true, loops of negative area are cut; with false, the others. Points before `first` and after
// `last` are not changed.
void Stroke::removeIntersections(std::vector<StrokePoint>& out, size_t first, size_t last, bool orientation)
{
    last = std::min(last, out.empty() ? 0 : out.size() - 1);
    size_t e = first + 3;
    while (e <= last) {
        bool cut = false;
        // Segment e is tested against at most six earlier ones, those ending at e - 7 to e - 2.
        // The one ending at e - 1 is left out because it shares a point with e. Longer loops stay.
        for (size_t i = std::max(e >= 7 ? e - 7 : 0, first + 1); i + 2 <= e; ++i) {
            Point x;
            if (!checkIntersection(out, e, i, x))
                continue;
            if (checkTriangle(out, i, e - 1, x) != orientation)
                continue;
            last -= removeTriangle(out, i, e, x);
            e = i + 1; // the same point, now right after the crossing
            cut = true;
            break;
        }
        if (!cut)
            ++e;
    }
}

// --- Stroke: tracing ---

void Stroke::traceSide(const StrokeBrush& brush, std::vector<StrokePoint>& out, unsigned flags, bool forward,
                       size_t& last) const
{
    // Handles the interior points; translate adds both ends. `out` must already hold the side's
    // first point, which the inner-turn case reads as out.back(). Forward and backward passes both
    // trace the right of their own travel, so together they cover both sides.
    const size_t n = points.size();
    for (size_t step = 1; step + 1 < n; ++step) {
        const size_t i = forward ? step : n - 1 - step;
        const size_t ib = forward ? i + 1 : i - 1;
        const Point& A = forward ? points[i - 1].pos : points[i + 1].pos;
        const Point& P = points[i].pos;
        const Point& B = points[ib].pos;
        const double s = points[i].value;
        double offset;
        // u supports the incoming segment and v the outgoing one. Searching for v from u, and
        // passing v on through `last`, keeps the support moving round the nib with the path.
        const size_t u = brush.findPoint(s, A, P, last, offset);
        const size_t v = brush.findPoint(s, P, B, u, offset);
        // With unit directions these are the sine and cosine of the turn. A positive cross turns
        // left, which puts the traced side on the outside. The cosine is needed as well because
        // the sine falls again past 90 degrees: at 150 it is 0.5.
        const Point d1 = (P - A).direction(), d2 = (B - P).direction();
        const double cross = d1.x * d2.y - d1.y * d2.x, dot = d1.x * d2.x + d1.y * d2.y;
        const Point Q = P + brush.getPoint(s, u);
        if (u == v) {
            const bool corner = (cross < 0 && std::fabs(cross) > innerCornerSine) || cross > outerCornerSine || dot <= 0;
            out.emplace_back(Q, corner ? 1 : 0);
        } else if (cross < 0) {
            // The side lies inside the turn: the two offset runs meet at their crossing.
            const Point Q2 = P + brush.getPoint(s, v);
            // R is where the next run will end at B, using B's own size, and E is where the last
            // run began. Both runs are lengthened by a sixth at the turn so that near misses still
            // meet; failing that, the midpoint of Q and Q2 is used.
            const size_t w = brush.findPoint(points[ib].value, P, B, u, offset);
            const Point R = B + brush.getPoint(points[ib].value, w);
            const Point E = out.back().pos;
            Point X;
            if (!_segmentsCross(E, Q + (Q - E) / 6, Q2 - (R - Q2) / 6, R, X))
                X = (Q + Q2) / 2;
            out.emplace_back(X, std::fabs(cross) > innerCornerSine || dot < 0 ? 1 : 0);
        } else {
            const size_t before = out.size();
            brush.appendSegment(s, P, u, v, out, flags);
            // A turn of 60 degrees has sine 0.87 and gets corners at both ends of the arc; one of
            // 30 degrees has 0.5 and stays smooth.
            if (cross > outerCornerSine || dot <= 0) {
                out[before].value = 1;
                out.back().value = 1;
            } else if (flags & TwoPointCorners) {
                out[before].value = 0;
                out.back().value = 0;
            }
        }
        last = v;
    }
}

// Goes out along the first side, round the end, back along the second side and round the start, so
// that the points form one loop. `last` carries the nib index through all of it. One-sided flags
// stop after their half or begin at the far end.
void Stroke::translate(const StrokeBrush& brush, std::vector<StrokePoint>& out, unsigned flags) const
{
    const size_t n = points.size();
    if (n == 0 || brush.outline.empty())
        return;
    // A lone point gives the nib's shape itself, closed by repeating its first point, or nothing
    // if both caps are square or its size is 0.
    if (n == 1) {
        const double s = points[0].value;
        if ((flags & 3) == 3 || s == 0)
            return;
        for (const Point& b : brush.outline)
            out.emplace_back(points[0].pos + b * s, 0);
        out.emplace_back(points[0].pos + brush.outline[0] * s, 0);
        return;
    }
    double offset;
    size_t last = 0;
    // Marks the ends of a round cap as corners, so that getResult fits the cap separately from the
    // sides.
    auto cornerEnds = [&](size_t before) {
        if (out.size() > before) {
            out[before].value = 1;
            out.back().value = 1;
        }
    };
    if (!(flags & SecondSideOnly)) {
        const size_t k = brush.findPoint(points[0].value, points[0].pos, points[1].pos, 0, offset);
        out.emplace_back(points[0].pos + brush.getPoint(points[0].value, k), 0);
        last = k;
        const size_t sideStart = out.size() - 1;
        traceSide(brush, out, flags, true, last);
        // Done before the cap is added, so that cap points cannot be mistaken for part of a loop
        // in the side.
        removeIntersections(out, sideStart, out.size() - 1, false);
        const Point& P = points[n - 1].pos;
        const double s = points[n - 1].value;
        const size_t u = brush.findPoint(s, points[n - 2].pos, P, last, offset);
        // The support for the reversed direction lies across the nib, so the stretch from u to v
        // is the cap.
        const size_t v = brush.findPoint(s, P, points[n - 2].pos, u, offset);
        const Point Eu = P + brush.getPoint(s, u), Ev = P + brush.getPoint(s, v);
        if ((flags & FirstSideOnly) && (flags & NoFarCap)) {
            out.emplace_back(Eu, 1);
            return;
        }
        // Kind 2 closes the piece here, and Ev opens the next one.
        if (flags & SplitSides) {
            out.emplace_back(Eu, 2);
            out.emplace_back(Ev, 0);
        } else if (flags & SquareEndCap) {
            // Both corners move on in the direction of the side's last run by the nib's reach at u
            // times the factor: a reach of 5 and a factor of 1 add 5, and a factor of 0 ends
            // flush.
            const double h = brush.getPoint(s, u).len() * endCapFactor;
            const Point e = (Eu - out.back().pos).direction();
            out.emplace_back(Eu + e * h, 1);
            out.emplace_back(Ev + e * h, 1);
        } else {
            const size_t before = out.size();
            // Passing 0 for the flags keeps the cap round, with all its nib points, even under
            // TwoPointCorners.
            brush.appendSegment(s, P, u, v, out, 0);
            cornerEnds(before);
        }
        if (flags & FirstSideOnly)
            return;
        last = v;
    } else {
        const size_t k = brush.findPoint(points[n - 1].value, points[n - 1].pos, points[n - 2].pos, 0, offset);
        out.emplace_back(points[n - 1].pos + brush.getPoint(points[n - 1].value, k), 1);
        last = k;
    }
    const size_t sideStart = out.size() - 1;
    traceSide(brush, out, flags, false, last);
    removeIntersections(out, sideStart, out.size() - 1, true);
    const Point& P = points[0].pos;
    const double s = points[0].value;
    const size_t u = brush.findPoint(s, points[1].pos, P, last, offset);
    const size_t v = brush.findPoint(s, P, points[1].pos, u, offset);
    const Point Su = P + brush.getPoint(s, u), Sv = P + brush.getPoint(s, v);
    if ((flags & SecondSideOnly) && (flags & NoFarCap)) {
        out.emplace_back(Su, 1);
        return;
    }
    if (flags & SplitSides) {
        out.emplace_back(Su, 2);
    } else if (flags & SquareStartCap) {
        const double h = brush.getPoint(s, u).len() * startCapFactor;
        const Point e = (Su - out.back().pos).direction();
        out.emplace_back(Su + e * h, 1);
        // With no length the outline's first point closes the contour there.
        if (startCapFactor > 0)
            out.emplace_back(Sv + e * h, 1);
    } else {
        const size_t before = out.size();
        brush.appendSegment(s, P, u, v, out, 0);
        cornerEnds(before);
    }
}

void Stroke::getBody(Contour& c) const
{
    if (points.empty())
        return;
    // The centre line is written as an open polyline; sizes play no part.
    c.open = true;
    c.addNode(Node::Move, points[0].pos);
    for (size_t i = 1; i < points.size(); ++i)
        c.addNode(Node::On, points[i].pos);
}

void Stroke::getResult(Shape& shape, const StrokeBrush& brush, double, unsigned flags) const
{
    // Turns the traced points into contours, using their kinds: 2 starts a new contour, and in
    // fitted output 1 also ends a curve run. Fewer than two points add nothing.
    std::vector<StrokePoint> out;
    translate(brush, out, flags);
    if (out.size() < 2)
        return;
    const bool open = (flags & (FirstSideOnly | SecondSideOnly)) != 0;
    if (!(flags & FitCurves)) {
        Contour* c = &shape.addContour(Contour());
        c->open = open;
        c->addNode(Node::Move, out[0].pos);
        for (size_t i = 1; i < out.size(); ++i) {
            if (out[i - 1].value == 2) {
                c = &shape.addContour(Contour());
                c->open = false;
                c->addNode(Node::Move, out[i].pos);
                continue;
            }
            const Point d = out[i].pos - c->nodes.back().point;
            // Points within about 0.7 of the last node are dropped (0.5 is the squared distance),
            // but the second node is kept whatever its distance.
            if (c->nodes.size() == 1 || d.x * d.x + d.y * d.y > 0.5)
                c->addNode(Node::On, out[i].pos);
        }
        return;
    }
    // Built apart from `shape`, so that autoSmooth works on the new contours and leaves those
    // already there alone.
    Shape built;
    Contour current;
    current.open = open;
    current.addNode(Node::Move, out[0].pos);
    std::vector<Point> run = {out[0].pos};
    for (size_t i = 1; i < out.size(); ++i) {
        if (out[i - 1].value == 2) {
            built.contours.push_back(std::move(current));
            current = Contour();
            current.open = open;
            current.addNode(Node::Move, out[i].pos);
            run.assign(1, out[i].pos);
            // A smooth opening point waits for its run to grow. A corner falls through, but with
            // one point in the run nothing is fitted and the run restarts there.
            if (i + 1 < out.size() && out[i].value < 1)
                continue;
        } else {
            run.push_back(out[i].pos);
        }
        // Each run is fitted by itself, so no curve is smoothed across a corner. The next run
        // starts with the same point, which keeps the pieces joined.
        if (out[i].value >= 1 || i + 1 == out.size()) {
            if (run.size() > 1)
                appendPoints(current, run, 1.0, false);
            run.assign(1, out[i].pos);
        }
    }
    built.contours.push_back(std::move(current));
    built.autoSmooth();
    for (Contour& c : built.contours)
        shape.contours.push_back(std::move(c));
}

} // namespace ts

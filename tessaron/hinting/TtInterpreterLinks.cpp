// Links between outline points made from stem hints, and the outline queries of the autohinter.
#include "tessaron/hinting/TtInterpreter.h"

#include "tessaron/geometry/Hint.h"

#include <cmath>
#include <limits>

namespace ts {

namespace {

double coordinate(const ttPoint& p, bool horizontal)
{
    return horizontal ? p.y / 64.0 : p.x / 64.0;
}

double distance(const ttPoint& a, const ttPoint& b) { return (a.getFloat() - b.getFloat()).len(); }

double squared(const Point& d) { return d.x * d.x + d.y * d.y; }

} // namespace

// Scans the on-curve points for the one whose coordinate is nearest to value. Equal distances keep
// the lower index, because a later point must be strictly closer. With no on-curve point it
// returns -1 and leaves dist at -1, so callers test the index before the distance.
int ttInterpreter::locatePoint(double value, bool horizontal, double& dist) const
{
    int best = -1;
    dist = -1;
    for (size_t i = 0; i < points.size(); ++i) {
        if (!points[i].onCurve)
            continue;
        const double d = std::fabs(coordinate(points[i], horizontal) - value);
        if (best < 0 || d < dist) {
            best = static_cast<int>(i);
            dist = d;
        }
    }
    return best;
}

// Turns one stem hint into a link. It finds a point near one edge, then a partner near the other,
// and finally checks whether another point suits the first edge better. Each match must lie within
// 1 unit of its edge, and if neither edge has such a point nothing is added.
void ttInterpreter::hint(double position, double width, bool horizontal)
{
    Hint h;
    h.v = position;
    h.dv = width;
    h.horizontal = horizontal;
    double e1 = 0, e2 = 0;
    const bool ghost = h.getValues(e1, e2);
    if (points.empty())
        return;
    double d = 0;
    int a = locatePoint(e1, horizontal, d);
    // When the first edge has no point, the search restarts from the second one. A ghost hint has
    // no second edge to fall back on, so it ends here.
    if (a < 0 || d > 1) {
        if (ghost)
            return;
        std::swap(e1, e2);
        a = locatePoint(e1, horizontal, d);
        if (a < 0 || d > 1)
            return;
    }
    // A horizontal hint is matched on y, so its link joins points along the vertical and goes to
    // linksV.
    std::vector<Link>& links = horizontal ? linksV : linksH;
    if (ghost) {
        // A negative second index marks a link with no partner point, and compare_links_class
        // sorts such links ahead of full ones.
        addLink(links, {a, width == -20 ? -2 : -1});
        return;
    }
    const double matched = e1, free = e2;
    int b = locatePoint(free, horizontal, d);
    if (b < 0 || d > 1) {
        // The other edge has no point, so the link is one-sided: -2 when that edge lies below the
        // matched one in coordinate value, -1 when it lies above.
        addLink(links, {a, free < matched ? -2 : -1});
        return;
    }
    // Prefer the partner nearest the edge, then nearest the first point along the way.
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i < points.size(); ++i) {
        const int ii = static_cast<int>(i);
        if (ii == a || !points[i].onCurve)
            continue;
        const double off = std::fabs(coordinate(points[i], horizontal) - free);
        if (off > 1)
            continue;
        // The factor 10000 makes edge error outweigh point distance. A point 0.5 off the edge and
        // 100 away scores 5100, so it loses to one exactly on the edge and 4000 away, which scores
        // 4000.
        const double score = off * 10000 + distance(points[static_cast<size_t>(a)], points[i]);
        if (score < best) {
            best = score;
            b = ii;
        }
    }
    // The score of the pair found so far is the bar for replacing a. Another point on the first
    // edge takes over when its own edge error and its distance to b give a strictly lower score.
    double bestA = best;
    for (size_t i = 0; i < points.size(); ++i) {
        const int ii = static_cast<int>(i);
        if (ii == b || !points[i].onCurve)
            continue;
        const double off = std::fabs(coordinate(points[i], horizontal) - matched);
        if (off > 1)
            continue;
        const double score = off * 10000 + distance(points[static_cast<size_t>(b)], points[i]);
        if (score < bestA) {
            bestA = score;
            a = ii;
        }
    }
    addLink(links, {a, b});
}

// Links have no direction here, so {4, 9} is dropped when {9, 4} is present. One-sided links with
// different markers, such as {4, -1} and {4, -2}, are both kept.
void ttInterpreter::addLink(std::vector<Link>& links, const Link& link)
{
    for (const Link& l : links)
        if ((l.first == link.first && l.second == link.second) || (l.first == link.second && l.second == link.first))
            return;
    links.push_back(link);
}

void ttInterpreter::locateContour(int index, int& begin, int& end) const
{
    const int n = static_cast<int>(scaled.size());
    if (index >= n) {
        begin = index;
        return;
    }
    begin = -1;
    for (int i = index; i >= 0; --i)
        if (scaled[static_cast<size_t>(i)].contourStart) {
            begin = i;
            break;
        }
    end = n - 1;
    // The contour ends just before the next contourStart. If none follows, the preset n - 1
    // stands, since the last contour has no marker after it.
    for (int j = std::max(index, 0); j + 1 < n; ++j)
        if (scaled[static_cast<size_t>(j + 1)].contourStart) {
            end = j;
            break;
        }
}

// Walks back to the nearest contourStart. It gives -1 for an index past the outline, for a
// negative one, and when no start precedes the point.
int ttInterpreter::findContourBegin(int index) const
{
    if (index >= static_cast<int>(points.size()))
        return -1;
    for (int i = index; i >= 0; --i)
        if (points[static_cast<size_t>(i)].contourStart)
            return i;
    return -1;
}

int ttInterpreter::findContourEnd(int index) const
{
    const int n = static_cast<int>(points.size());
    if (index >= n)
        return index;
    for (int j = std::max(index, 0); j + 1 < n; ++j)
        if (points[static_cast<size_t>(j + 1)].contourStart)
            return j;
    return n - 1;
}

// Counts the steps between two points by index. Passing a negative endA or endB asks for the
// contour end to be looked up, while callers that already know it save the scan.
int ttInterpreter::nodeDistance(int a, int b, int endA, int endB)
{
    if (a == b)
        return 0;
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (endA < 0)
        endA = findContourEnd(lo);
    if (endB < 0 && hi <= endA)
        endB = findContourEnd(hi);
    if (hi <= endA && endA == endB) {
        const int begin = findContourBegin(lo);
        // The first and last points of a contour adjoin across its closing, so on a contour 0..5
        // the pair 0 and 5 gives 1, while 1 and 4 give 3.
        return hi == endA && lo == begin ? 1 : hi - lo;
    }
    // Points on different contours are at least 2 apart, so consecutive indices such as 5 and 6
    // across a contour break don't pass for neighbours.
    return std::max(hi - lo, 2);
}

// Tells whether the outline runs nearly vertically or horizontally at an on-curve point. One of
// its two adjoining segments is enough. Negative begin or end values are looked up.
bool ttInterpreter::isDirected(int point, int begin, int end, bool vertical)
{
    const int n = static_cast<int>(points.size());
    if (point < 0 || point >= n || !points[static_cast<size_t>(point)].onCurve)
        return false;
    const ttPoint& p = points[static_cast<size_t>(point)];
    auto at = [&](int i) -> const ttPoint& { return points[static_cast<size_t>(i)]; };
    auto same = [&](int i) { return at(i).x == p.x && at(i).y == p.y; };

    int prev = point - 1;
    if (p.contourStart) {
        const int last = end < 0 ? findContourEnd(point) : end;
        if (last == point || last < 0 || last >= n)
            return false;
        // A contour may repeat its start point as its last one. That would give a zero-length
        // segment without a direction, so the search steps one point further in; the next point is
        // handled the same way.
        prev = same(last) ? last - 1 : last;
    }
    int next = point + 1;
    if (point + 1 >= n || at(point + 1).contourStart) {
        const int first = begin < 0 ? findContourBegin(point) : begin;
        if (first == point || first < 0 || first >= n)
            return false;
        next = same(first) ? first + 1 : first;
    }
    if (prev < 0 || prev >= n || next < 0 || next >= n)
        return false;
    const Point pp = at(prev).getFloat(), pt = p.getFloat(), pn = at(next).getFloat();
    double t = 4;
    // When both segments are longer than 6 units and the incoming one follows the overall course
    // closely, the ratio rises from 4 to 6. A segment of (10, 50) passes as vertical at 4, since
    // 12.5 > 10, but fails at 6, since 8.3 < 10.
    if (squared(pt - pp) > 36 && squared(pn - pt) > 36) {
        const Point u = (pt - pp).direction(), v = (pn - pp).direction();
        if (u.x * v.x + u.y * v.y > 0.9)
            t = 6;
    }
    auto test = [&](const Point& d) {
        return vertical ? std::fabs(d.y) / t > std::fabs(d.x) : std::fabs(d.y) < std::fabs(d.x) / t;
    };
    return test(pt - pp) || test(pn - pt);
}

bool ttInterpreter::neighbours(int a, int b, int end) const
{
    if (a == b)
        return false;
    const int begin = findContourBegin(a);
    if (end < 0)
        end = findContourEnd(a);
    if (b < begin || b > end || begin < 0)
        return false;
    // Adjacent means consecutive indices or the two ends of the contour, which meet where it
    // closes.
    return std::abs(a - b) == 1 || (std::min(a, b) == begin && std::max(a, b) == end);
}

// Checks whether a double link, code 5 horizontally or 6 vertically, has an end at the given point
// or next to it, with that end within tolerance of position on the link's axis. A first end that
// is adjacent but too far away still leaves the second to be tried.
bool ttInterpreter::checkDoubleLink(ttCommand* c, bool horizontal, double tolerance, int point,
                                    const Point& position, int end)
{
    if (!c || c->code != (horizontal ? 5 : 6))
        return false;
    auto qualifies = [&](int q) { return q == point || neighbours(point, q, end); };
    auto near = [&](int q) {
        if (q < 0 || static_cast<size_t>(q) >= points.size())
            return false;
        const Point f = points[static_cast<size_t>(q)].getFloat();
        return std::fabs(horizontal ? f.x - position.x : f.y - position.y) <= tolerance;
    };
    const int p1 = c->param(0), p2 = c->param(1);
    if (qualifies(p1) && near(p1))
        return true;
    if (!qualifies(p2))
        return false;
    return near(p2);
}

bool ttInterpreter::checkDoubleLinkH(ttCommand* c, double tol, int point, const Point& position, int end)
{
    return checkDoubleLink(c, true, tol, point, position, end);
}

bool ttInterpreter::checkDoubleLinkV(ttCommand* c, double tol, int point, const Point& position, int end)
{
    return checkDoubleLink(c, false, tol, point, position, end);
}

// Orders links for processing: one-sided links come first, then those touching a zone, then the
// rest by distance from the centre, farthest first. A link with a bad first index compares as
// equal to anything.
bool compare_links_class::operator()(Link a, Link b) const
{
    const auto& pts = interpreter->points;
    const int n = static_cast<int>(pts.size());
    auto bad = [n](int i) { return i < 0 || i >= n; };
    if (bad(a.first) || bad(b.first))
        return false;
    const bool edgeA = a.second < 0, edgeB = b.second < 0;
    if (edgeA != edgeB)
        return edgeA;
    auto y = [&](int i) { return static_cast<int>(pts[static_cast<size_t>(i)].getFloat().y); };
    const double cy = interpreter->center.y;
    if (edgeA)
        return std::fabs(y(a.first) - cy) > std::fabs(y(b.first) - cy);
    if (a.second >= n || b.second >= n)
        return false;
    const int loA = std::min(y(a.first), y(a.second)), hiA = std::max(y(a.first), y(a.second));
    const int loB = std::min(y(b.first), y(b.second)), hiB = std::max(y(b.first), y(b.second));
    // hitZone numbers the bottom zones first and the top zones after them, so this count separates
    // the two kinds.
    const int bottoms = static_cast<int>(interpreter->bottomZones.size());
    auto inBottom = [&](int v) {
        const int z = interpreter->hitZone(v, 0);
        return z >= 0 && z < bottoms;
    };
    auto inTop = [&](int v) { return interpreter->hitZone(v, 0) >= bottoms; };
    auto inNone = [&](int v) { return interpreter->hitZone(v, 0) < 0; };
    // The bottom zone test comes before the top one and looks at the lower end of each link,
    // whereas the top test looks at the upper end. A zone decides the order when the other link's
    // matching end is in no zone.
    if (inBottom(loA) && inNone(loB))
        return true;
    if (inNone(loA) && inBottom(loB))
        return false;
    if (inTop(hiA) && inNone(hiB))
        return true;
    if (inNone(hiA) && inTop(hiB))
        return false;
    return std::fabs(loA - cy) > std::fabs(loB - cy);
}

} // namespace ts

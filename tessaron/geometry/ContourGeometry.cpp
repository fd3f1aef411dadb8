// Contour geometry: start points, flattening, containment, automatic flags, closing and reversing.
#include <cmath>
#include <cstdlib>
#include <iterator>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Tolerance.h"

namespace ts {

namespace {

// Edits and queries a contour's node list in place. For point tests, buildPolygon turns the nodes
// into a vertex list, replacing curve segments by chords, and both contains overloads hand that
// list to a ray-crossing test. The automatic flags share one neighbour walk that treats a closing
// node lying on its run start as the same place. autoInterpolated reads the smooth flags that
// autoSmooth writes, so autoSmooth has to run first for fresh results. Changing the start point
// and reversing relink list nodes and must leave a Move node at the front.
bool _samePoint(const Point& a, const Point& b)
{
    return samePointValue(a.x, b.x) && samePointValue(a.y, b.y);
}

bool _within(const Point& a, const Point& b)
{
    return within1e5(a.x, b.x) && within1e5(a.y, b.y);
}

double _sqDistance(const Point& a, const Point& b)
{
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Flattening grows its vertex vector in fixed blocks rather than by doubling.
void _push(std::vector<PointU>& polygon, const PointU& v)
{
    // The reserve may move the storage, so no reference or iterator into the polygon may be held
    // across this call.
    if (polygon.size() == polygon.capacity())
        polygon.reserve(polygon.capacity() + 512);
    polygon.push_back(v);
}

// Adds the vertices of one curve segment; the last one added carries u. With closing set the
// segment's final vertex is left out, since it would repeat the polygon's first vertex.
void _addCurve(std::vector<PointU>& polygon, const Curve& c, int steps, double u, bool closing)
{
    const size_t before = polygon.size();
    // A positive count lets Curve::render choose up to that many steps and drop collinear points.
    // A negative count forces exactly -steps equal parameter intervals, and zero adds no vertex at
    // all.
    if (steps > 0) {
        PointU out[40];
        unsigned n = c.render(out, static_cast<unsigned>(steps));
        if (closing && n > 0)
            --n;
        for (unsigned i = 0; i < n; ++i) {
            const Point p = out[i].point();
            // render knows nothing of what is already in the polygon, so a point equal to the last
            // vertex is skipped here.
            if (!polygon.empty() && polygon.back().point() == p)
                continue;
            _push(polygon, PointU(p, -1));
        }
    } else if (steps < 0) {
        const int n = -steps;
        const int last = closing ? n - 1 : n;
        for (int i = 1; i <= last; ++i)
            _push(polygon, PointU(c.point(static_cast<double>(i) / n), -1));
    }
    // Interior vertices keep u = -1 and only the segment's end carries u. A closing segment has
    // lost its end vertex, so all its vertices take u instead.
    if (closing) {
        for (size_t i = before; i < polygon.size(); ++i)
            polygon[i].u = u;
    } else if (polygon.size() > before) {
        polygon.back().u = u;
    }
}

// Raises the quadratic to an equal cubic by putting each handle two thirds of the way from an end
// to the control point. On one axis, s = 0, o = 3, e = 6 gives handles 2 and 4.
Curve _quadratic(const Point& s, const Point& o, const Point& e)
{
    return Curve(s, (s + o * 2) / 3, (o * 2 + e) / 3, e);
}

// The walk shared by the automatic smooth and interpolation flags: for each node its previous
// node, its following node and the run start it may repeat.
template <typename Visit>
void _walkNeighbours(Contour::Nodes& nodes, bool open, Visit visit)
{
    auto runStart = nodes.begin();
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        if (it != nodes.begin() && it->kind == Node::Move)
            runStart = it;
        Contour::Nodes::iterator prev;
        // The first node of an open contour is its own previous node, so a visitor sees no
        // incoming direction there.
        if (it == nodes.begin())
            prev = open ? nodes.begin() : std::prev(nodes.end());
        else
            prev = std::prev(it);
        auto next = std::next(it);
        Contour::Nodes::iterator follow;
        if (next == nodes.end())
            follow = runStart;
        else if (next->kind == Node::Move)
            follow = open ? it : runStart;
        else
            follow = next;
        // The node itself stands for "repeats no run start".
        Contour::Nodes::iterator alsoStart = it;
        // A closed run may end with a node on top of its start. Its follower would then be the
        // same place and give a zero-length vector, so the walk looks one node further and reports
        // the start as a twin.
        if (!open && follow == runStart && it != runStart && _within(it->point, runStart->point)) {
            follow = std::next(runStart);
            if (follow == nodes.end())
                follow = nodes.begin();
            alsoStart = runStart;
        }
        // Nodes are visited in list order, so a twin's flags are written after the run start's own
        // visit and have the last word.
        visit(it, prev, follow, alsoStart);
    }
}

} // namespace

// Rotates a closed contour so that s comes first. It returns false, with nothing changed, for an
// open contour, an off-curve node or the present start.
bool Contour::setStartPoint(Nodes::iterator s, bool dropClosing)
{
    if (open || nodes.size() < 2 || s == nodes.end() || s == nodes.begin() || !s->isOn())
        return false;
    // The repeated end node would otherwise sit directly before the old start in the middle of the
    // list. If s is that node, the start would not move, so the call stops before erasing.
    if (dropClosing && nodes.back().isOn() && _samePoint(nodes.back().point, nodes.front().point)) {
        auto lastIt = std::prev(nodes.end());
        if (s == lastIt)
            return false;
        nodes.erase(lastIt);
    }
    nodes.front().kind = Node::On;
    // Moves everything before s to the end: A B C D with s at C becomes C D A B. The old front
    // must become On before this, while it is still at the front.
    nodes.splice(nodes.end(), nodes, nodes.begin(), s);
    s->kind = Node::Move;
    return true;
}

// Picks the on-curve node nearest the box's lower left corner, preferring nodes whose predecessor
// is also on-curve. The front node is not measured; it is returned only when no later node is
// on-curve. Fewer than two nodes give end().
Contour::Nodes::iterator Contour::findStartPoint()
{
    if (nodes.size() < 2)
        return nodes.end();
    // This box also covers control points, so the corner can lie outside the drawn outline.
    const Rect box = boundingBox(Matrix(), false);
    const Point corner(box.left, box.bottom);
    auto best = nodes.end();
    double bestDistance = 0;
    for (auto it = std::next(nodes.begin()); it != nodes.end(); ++it) {
        if (!it->isOn() || !std::prev(it)->isOn())
            continue;
        const double d = _sqDistance(it->point, corner);
        // The strict comparison keeps the earliest node when distances tie.
        if (best == nodes.end() || d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    if (best != nodes.end())
        return best;
    for (auto it = std::next(nodes.begin()); it != nodes.end(); ++it) {
        if (!it->isOn())
            continue;
        const double d = _sqDistance(it->point, corner);
        if (best == nodes.end() || d < bestDistance) {
            best = it;
            bestDistance = d;
        }
    }
    return best != nodes.end() ? best : nodes.begin();
}

// Emits the front node and then the end of each segment, with u set to the index of the node that
// ends it. Points inside a curve get -1, and implied quadratic points get 0.
void Contour::buildPolygon(std::vector<PointU>& polygon, int steps) const
{
    polygon.clear();
    if (nodes.empty())
        return;
    polygon.reserve((nodes.size() + 1) * static_cast<size_t>(std::abs(steps)) + 1);
    polygon.emplace_back(nodes.front().point, 0);

    bool cubicPending = false, quadPending = false;
    Point cubicStart, c1, c2, quadStart, lastOff;
    Point previous = nodes.front().point;
    int i = 0;
    for (auto it = std::next(nodes.begin()); it != nodes.end(); ++it) {
        ++i;
        const Node& n = *it;
        switch (n.kind) {
        case Node::On:
            if (quadPending) {
                _addCurve(polygon, _quadratic(quadStart, lastOff, n.point), steps, i, false);
                quadPending = cubicPending = false;
            } else if (cubicPending) {
                _addCurve(polygon, Curve(cubicStart, c1, c2, n.point), steps, i, false);
                cubicPending = false;
            } else {
                _push(polygon, PointU(n.point, i));
            }
            break;
        case Node::Curve:
            if (cubicPending) {
                c2 = n.point;
            } else {
                cubicPending = true;
                cubicStart = previous;
                // One control point alone serves as both handles; a second one then replaces c2.
                c1 = c2 = n.point;
            }
            break;
        case Node::Off:
            if (quadPending) {
                // Two off-curve points in a row imply an on-curve point halfway. The finished
                // quadratic ends there and the next one starts there.
                const Point m = (lastOff + n.point) / 2;
                _addCurve(polygon, _quadratic(quadStart, lastOff, m), steps, 0, false);
                quadStart = m;
            } else {
                quadPending = true;
                quadStart = previous;
            }
            lastOff = n.point;
            break;
        case Node::Move:
            break;
        }
        previous = n.point;
    }
    // An open contour drops control points that no on-curve node has ended. A closed one uses them
    // for a last curve back to the front node; a straight closing side needs no vertex.
    if (open)
        return;
    const Point first = nodes.front().point;
    if (quadPending)
        _addCurve(polygon, _quadratic(quadStart, lastOff, first), steps, 0, true);
    else if (cubicPending)
        _addCurve(polygon, Curve(cubicStart, c1, c2, first), steps, 0, true);
}

// Even-odd test with a ray to the right, the modulo joining the last vertex to the first. In a
// square from 0 to 10, points on the right or top side count as inside, points on the left or
// bottom side as outside.
bool _pt_in_polygon(const Point& p, const std::vector<PointU>& polygon)
{
    const size_t n = polygon.size();
    if (n == 0)
        return false;
    bool inside = false;
    for (size_t i = 1; i <= n; ++i) {
        const PointU& a = polygon[i - 1];
        const PointU& b = polygon[i % n];
        const double x1 = a.x, y1 = a.y, x2 = b.x, y2 = b.y;
        // The height range excludes its lower end and includes its upper one, so a vertex where
        // two rising edges meet is counted once. Horizontal edges are skipped, which also keeps
        // the division below from meeting zero.
        if (p.y > std::fmin(y1, y2) && p.y <= std::fmax(y1, y2) && p.x <= std::fmax(x1, x2) && y1 != y2) {
            if (x1 == x2 || p.x <= (p.y - y1) * (x2 - x1) / (y2 - y1) + x1)
                inside = !inside;
        }
    }
    return inside;
}

// Counts crossings to the right of p, as a parity or as a signed winding number. For (5, 5) in a
// counter-clockwise square from 0 to 10, only the right side crosses, upwards, so count is 1.
bool _point_in_polygon(const Point& p, const std::vector<PointU>& polygon, bool winding)
{
    if (polygon.empty())
        return false;
    bool parity = false;
    int count = 0;
    const PointU* prev = &polygon.back();
    for (const PointU& v : polygon) {
        const bool prevAbove = prev->y >= p.y, vAbove = v.y >= p.y;
        // The ends lie on different sides of p's height, so their y values differ and the
        // interpolation cannot divide by zero. It is needed only when the edge also straddles p.x.
        if (prevAbove != vAbove) {
            const bool prevRight = prev->x >= p.x, vRight = v.x >= p.x;
            bool crossing;
            if (prevRight && vRight)
                crossing = true;
            else if (!prevRight && !vRight)
                crossing = false;
            else
                crossing = v.x - (v.y - p.y) * (prev->x - v.x) / (prev->y - v.y) >= p.x;
            if (crossing) {
                parity = !parity;
                count += prev->y < p.y ? 1 : -1;
            }
        }
        prev = &v;
    }
    return winding ? count != 0 : parity;
}

bool Contour::contains(const Point& p, bool winding) const
{
    std::vector<PointU> polygon;
    buildPolygon(polygon, 5);
    if (polygon.empty())
        return false;
    // Both tests already join last to first. After this push that joint has no length and adds no
    // crossing.
    if (polygon.back().point() != polygon.front().point())
        polygon.push_back(polygon.front());
    return winding ? _point_in_polygon(p, polygon, true) : _pt_in_polygon(p, polygon);
}

// True when each on-curve node of k is inside this contour's polygon. The curves between those
// nodes are not examined.
bool Contour::contains(const Contour& k, bool winding) const
{
    if (nodes.empty() || k.nodes.empty())
        return false;
    const Rect a = boundingBox(Matrix(), false), b = k.boundingBox(Matrix(), false);
    if (a.isEmpty() || b.isEmpty())
        return false;
    // Cheap rejection before flattening; boxes that merely touch still go on to the node test.
    if (!(a.right >= b.left && b.right >= a.left && a.top >= b.bottom && b.top >= a.bottom))
        return false;
    std::vector<PointU> polygon;
    buildPolygon(polygon, 5);
    for (const Node& n : k.nodes) {
        if (n.isOn() && !_point_in_polygon(n.point, polygon, winding))
            return false;
    }
    return true;
}

bool Contour::autoSmooth()
{
    if (nodes.size() < 2)
        return false;
    // Reused from call to call: readers run this on every contour of a font.
    static thread_local std::vector<std::pair<bool, uint32_t>> before;
    before.clear();
    for (const Node& n : nodes)
        before.emplace_back(n.smooth, n.flags);
    _walkNeighbours(nodes, open, [](Nodes::iterator n, Nodes::iterator prev, Nodes::iterator follow,
                                    Nodes::iterator alsoStart) {
        n->smooth = false;
        bool smooth = false;
        if (n->isOn() && (prev->isCurveOff() || follow->isCurveOff())) {
            const Point vin = n->point - prev->point, vout = follow->point - n->point;
            // Both vectors must be longer than one unit, so a handle of (0.6, 0.6), squared length
            // 0.72, leaves the node a corner.
            smooth = vin.x * vin.x + vin.y * vin.y > 1 && vout.x * vout.x + vout.y * vout.y > 1 && vin.collinear(vout);
        }
        n->smooth = smooth;
        if (!smooth)
            n->flags &= ~static_cast<uint32_t>(Node::G2);
        if (alsoStart != n) {
            alsoStart->smooth = smooth;
            if (!smooth)
                alsoStart->flags &= ~static_cast<uint32_t>(Node::G2);
        }
    });
    // Comparing with the snapshot reports the net change, since a run start can be written twice
    // and end as it began.
    size_t i = 0;
    for (const Node& n : nodes) {
        if (n.smooth != before[i].first || n.flags != before[i].second)
            return true;
        ++i;
    }
    return false;
}

// Only adds bits and never clears them. The result says that some node qualified, not that a flag
// changed.
bool Contour::autoInterpolated()
{
    if (nodes.size() < 2)
        return false;
    bool set = false;
    _walkNeighbours(nodes, open, [&set](Nodes::iterator n, Nodes::iterator prev, Nodes::iterator follow,
                                        Nodes::iterator alsoStart) {
        if (!n->isOn() || !prev->isCurveOff() || !follow->isCurveOff())
            return;
        // Three points sharing x, such as (100, 0), (100, 50), (100, 90), give interpolatedY, and
        // three sharing y give interpolatedX. A slanted node gets both bits, but only if it is
        // already smooth.
        uint32_t bits = 0;
        if (within1e5(prev->point.x, n->point.x) && within1e5(n->point.x, follow->point.x))
            bits = Node::interpolatedY;
        else if (within1e5(prev->point.y, n->point.y) && within1e5(n->point.y, follow->point.y))
            bits = Node::interpolatedX;
        else if (n->smooth)
            bits = Node::interpolatedX | Node::interpolatedY;
        if (!bits)
            return;
        n->flags |= bits;
        if (alsoStart != n)
            alsoStart->flags |= bits;
        set = true;
    });
    return set;
}

// The tolerance applies to each axis separately and is inclusive. The end node is kept even when
// it repeats the start.
bool Contour::autoClose(double tolerance)
{
    if (!open || nodes.size() < 2)
        return false;
    const Point a = nodes.front().point, b = nodes.back().point;
    if (std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance) {
        open = false;
        return true;
    }
    return false;
}

void Contour::reverse()
{
    if (nodes.size() < 2)
        return;
    bool check = false;
    Node& last = nodes.back();
    // The last node becomes the new front, so it must be a Move. If the list ends in a control
    // point, a copy of the start is appended to take that role.
    if (last.kind == Node::On) {
        last.kind = Node::Move;
        check = !_within(last.point, nodes.front().point);
    } else {
        Node copy = nodes.front();
        copy.kind = Node::Move;
        nodes.push_back(copy);
        check = true;
    }
    Node& first = nodes.front();
    Node& newLast = nodes.back();
    // When a quadratic leaves a start that coincides with the new one, the old start is dropped,
    // as the closing curve reaches that place anyway. Its name and thickness move over first where
    // the survivor has none.
    if (std::next(nodes.begin())->kind == Node::Off && _within(first.point, newLast.point)) {
        if (newLast.name.empty())
            newLast.name = first.name;
        if (first.thickness > 0 && newLast.thickness <= 0) {
            newLast.thickness = first.thickness;
            newLast.proportion = first.proportion;
        }
        nodes.pop_front();
    } else {
        first.kind = Node::On;
    }
    if (nodes.size() >= 2)
        nodes.reverse();
    if (check)
        checkClosepath(true);
}

// Tells which third of the box holds v: 0 left, 1 middle, 2 right. Limits belong to the middle:
// for 0 to 300, both 100 and 200 give 1. An empty box acts as a zero-width one at 0.
int _segment_x(const Rect& r, double v)
{
    double lo = 0, hi = 0;
    if (!r.isEmpty()) {
        lo = r.left;
        hi = r.right;
    }
    const double w = (hi - lo) / 3;
    if (v < lo + w)
        return 0;
    if (v > hi - w)
        return 2;
    return 1;
}

// The same rule for height, with 0 for the bottom third and 2 for the top one.
int _segment_y(const Rect& r, double v)
{
    double lo = 0, hi = 0;
    if (!r.isEmpty()) {
        lo = r.bottom;
        hi = r.top;
    }
    const double w = (hi - lo) / 3;
    if (v < lo + w)
        return 0;
    if (v > hi - w)
        return 2;
    return 1;
}

} // namespace ts

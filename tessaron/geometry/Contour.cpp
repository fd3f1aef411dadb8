// Contours: the record, streaming to receivers and the small editing operations.
#include "tessaron/geometry/Contour.h"

#include <cmath>
#include <iterator>
#include <utility>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/support/Strings.h"

namespace ts {

namespace {

bool _sameClosingPoint(const Point& a, const Point& b)
{
    return std::fabs(a.x - b.x) <= 0.01 && std::fabs(a.y - b.y) <= 0.01;
}

// A negative thickness with proportion 0 means that no width is set; send starts with exactly that
// pair, -1 and 0, for its start point.
void _sendWidth(Transfer& t, float thickness, float proportion)
{
    // A NaN proportion counts as set, so the comparison is written as "not equal".
    if (thickness >= 0 || proportion != 0)
        t.node_width(thickness, proportion);
}

// Walks both node lists in step and stops at the shorter one: 5 nodes combined with 3 give 3.
// Apart from point, thickness and proportion, each node is a copy of the one in a; the result gets
// no contour name.
template <typename Op>
Contour _combined(const Contour& a, const Contour& b, Op op)
{
    Contour r;
    r.open = a.open;
    auto ib = b.nodes.begin();
    for (auto ia = a.nodes.begin(); ia != a.nodes.end() && ib != b.nodes.end(); ++ia, ++ib) {
        Node n(*ia);
        n.point = op(ia->point, ib->point);
        n.thickness = op(ia->thickness, ib->thickness);
        n.proportion = op(ia->proportion, ib->proportion);
        r.nodes.push_back(std::move(n));
    }
    return r;
}

// Unlike _combined, this keeps the surplus nodes of a, with their values unchanged, when b is
// shorter.
template <typename Op>
void _combineInPlace(Contour& a, const Contour& b, Op op)
{
    auto ib = b.nodes.begin();
    for (auto ia = a.nodes.begin(); ia != a.nodes.end() && ib != b.nodes.end(); ++ia, ++ib) {
        ia->point = op(ia->point, ib->point);
        ia->thickness = op(ia->thickness, ib->thickness);
        ia->proportion = op(ia->proportion, ib->proportion);
    }
}

struct _Plus {
    template <typename T>
    T operator()(const T& a, const T& b) const { return a + b; }
};
struct _Minus {
    template <typename T>
    T operator()(const T& a, const T& b) const { return a - b; }
};

} // namespace

Contour::Contour(Contour&& o) noexcept : name(std::move(o.name)), open(o.open), spare(o.spare)
{
    // The list is still empty here, so the swap leaves the source without nodes.
    nodes.swap(o.nodes);
}

Contour& Contour::operator=(Contour&& o) noexcept
{
    // Without this test a self-move would clear its own nodes below.
    if (this == &o)
        return *this;
    name = std::move(o.name);
    open = o.open;
    // Clearing first makes the swap hand an empty list to the source instead of the old nodes.
    nodes.clear();
    nodes.swap(o.nodes);
    spare = o.spare;
    return *this;
}

void Contour::init()
{
    open = false;
    spare = 0;
}

void Contour::clear()
{
    nodes.clear();
    open = false;
}

void Contour::addNode(Node::NodeType type, const Point& p, bool smooth, bool skipDuplicate)
{
    // A new on-curve node is dropped only when the last node is on-curve too. After an off-curve
    // or curve node it ends a curve and must stay, even at a repeated point.
    if (skipDuplicate && !nodes.empty() && type == Node::On) {
        const Node& last = nodes.back();
        if ((last.kind == Node::Move || last.kind == Node::On) && samePointValue(last.point.x, p.x)
            && samePointValue(last.point.y, p.y))
            return;
    }
    nodes.emplace_back(type, p, smooth);
}

Contour& Contour::transform(const Matrix& m)
{
    if (m.isIdentity())
        return *this;
    for (Node& n : nodes)
        n.point.transform(m);
    return *this;
}

Contour Contour::transformed(const Matrix& m) const
{
    Contour c(*this);
    c.transform(m);
    return c;
}

Point Contour::midPoint() const
{
    // Returns early because the mean divides by the node count. Off-curve points weigh as much as
    // on-curve ones.
    if (nodes.empty())
        return Point();
    Point sum;
    for (const Node& n : nodes)
        sum += n.point;
    return sum / static_cast<double>(nodes.size());
}

int Contour::countNodesOnOff() const
{
    int n = 0;
    for (const Node& node : nodes)
        if (node.kind != Node::Curve)
            ++n;
    return n;
}

bool Contour::containsOffPoint() const
{
    for (const Node& n : nodes)
        if (n.kind == Node::Off)
            return true;
    return false;
}

bool Contour::containsCurvePoint() const
{
    for (const Node& n : nodes)
        if (n.kind == Node::Curve)
            return true;
    return false;
}

bool Contour::findNode(Nodes::iterator& found, const Node& probe, double& distance)
{
    // Comparing squares saves a root per node. With distance 5 the limit is 25, so a node 3 across
    // and 4 up is not taken; among equally near nodes the first wins.
    double best = distance * distance;
    bool have = false;
    Nodes::iterator bestIt;
    for (auto it = nodes.begin(); it != nodes.end(); ++it) {
        // On-curve nodes match each other whatever their exact kind, while other nodes need the
        // same kind as the probe.
        const bool candidate = (it->isOn() && probe.isOn()) || it->kind == probe.kind;
        if (!candidate)
            continue;
        const double dx = it->point.x - probe.point.x, dy = it->point.y - probe.point.y;
        const double d2 = dx * dx + dy * dy;
        if (d2 < best) {
            best = d2;
            bestIt = it;
            have = true;
        }
    }
    if (!have)
        return false;
    found = bestIt;
    distance = std::sqrt(best);
    return true;
}

bool Contour::findNode(Nodes::iterator& found, int& counter, int index)
{
    const int n = count();
    // With counter 10, 4 nodes and index 12 this finds the third node. On a hit the counter stays
    // at the contour's first index; on a miss it moves past these nodes, ready for the next
    // contour.
    if (index >= counter && index < counter + n) {
        found = std::next(nodes.begin(), index - counter);
        return true;
    }
    counter += n;
    return false;
}

bool Contour::checkClosepath(bool fix)
{
    // The last node is redundant when it repeats the start, since closing leads there anyway. With
    // fix false the contour is only tested, not changed.
    if (open || nodes.size() < 3 || !nodes.back().isOn()
        || !_sameClosingPoint(nodes.back().point, nodes.front().point))
        return false;
    if (!fix)
        return true;
    // At least two nodes are kept, whatever they hold.
    while (nodes.size() > 2 && nodes.back().isOn() && _sameClosingPoint(nodes.back().point, nodes.front().point))
        nodes.pop_back();
    // With the repeated end gone, the first node joins the closing curve to the first one, so its
    // smooth flag is worked out anew: both handles must be longer than 1 unit and lie in one
    // direction.
    if (nodes.size() >= 2 && nodes.back().kind == Node::Curve && std::next(nodes.begin())->kind == Node::Curve) {
        Node& first = nodes.front();
        const Point a = first.point - nodes.back().point;
        const Point b = std::next(nodes.begin())->point - first.point;
        first.smooth = a.x * a.x + a.y * a.y > 1 && b.x * b.x + b.y * b.y > 1 && a.collinear(b);
    }
    return true;
}

bool Contour::removeDuplicates()
{
    if (nodes.size() < 2)
        return false;
    bool erased = false;
    auto same = [](const Node& a, const Node& b) {
        return a.isOn() && b.isOn() && within1e5(a.point.x, b.point.x) && within1e5(a.point.y, b.point.y);
    };
    auto it = nodes.begin();
    while (it != nodes.end() && nodes.size() >= 2) {
        auto next = std::next(it);
        if (next == nodes.end()) {
            // Only a closed contour pairs its last node with its first; the ends of an open one
            // may coincide.
            if (open)
                break;
            next = nodes.begin();
            if (next == it)
                break;
        }
        if (same(*it, *next)) {
            // The earlier node of a pair goes and the iterator lands on the later one, which is
            // then compared with its own successor, so a run of equal points shrinks to one.
            it = nodes.erase(it);
            erased = true;
            // The last node paired with the first has just been erased: the walk is over.
            if (it == nodes.end())
                break;
        } else {
            ++it;
        }
    }
    // The old first node may have been erased, and the node that takes its place must begin the
    // contour with a move.
    if (!nodes.empty() && nodes.front().kind == Node::On)
        nodes.front().kind = Node::Move;
    return erased;
}

// Restores the rule that a move stands only at the start: a first On becomes Move, and later Moves
// become On. A first node of another kind is left alone.
bool Contour::fixMove()
{
    bool changed = false;
    bool first = true;
    for (Node& n : nodes) {
        if (first) {
            if (n.kind == Node::On) {
                n.kind = Node::Move;
                changed = true;
            }
            first = false;
        } else if (n.kind == Node::Move) {
            n.kind = Node::On;
            changed = true;
        }
    }
    return changed;
}

Contour Contour::operator+(const Contour& o) const
{
    return _combined(*this, o, _Plus());
}

Contour Contour::operator-(const Contour& o) const
{
    return _combined(*this, o, _Minus());
}

Contour& Contour::operator+=(const Contour& o)
{
    _combineInPlace(*this, o, _Plus());
    return *this;
}

Contour& Contour::operator-=(const Contour& o)
{
    _combineInPlace(*this, o, _Minus());
    return *this;
}

void Contour::send(Transfer& t) const
{
    // A receiver that declines the contour gets no further calls for it, not even contour_end.
    if (!t.contour_begin(open, count()))
        return;
    // Counts the cubic handles held back in c1 and c2. They go out with the on-curve point that
    // ends their curve, whereas quadratic off-curve points are sent at once.
    int pending = 0;
    Point c1, c2, start;
    bool closingSmooth = false;
    float startThickness = -1, startProportion = 0;
    const size_t n = nodes.size();
    size_t i = 0;
    for (const Node& node : nodes) {
        // The first node goes out as a move whatever its kind, so that the receiver has a start
        // point.
        const Node::NodeType kind = i == 0 ? Node::Move : node.kind;
        switch (kind) {
        case Node::Move:
            if (pending == 2) {
                t.closepath();
                _sendWidth(t, startThickness, startProportion);
                t.curve(c1, c2, start, closingSmooth);
                pending = 0;
            }
            _sendWidth(t, node.thickness, node.proportion);
            t.move(node.point, node.smooth);
            start = node.point;
            // The closing curve ends at the start point and so takes its smooth flag; an open
            // contour has no such join.
            closingSmooth = !open && node.smooth;
            startThickness = node.thickness;
            startProportion = node.proportion;
            break;
        case Node::On: {
            _sendWidth(t, node.thickness, node.proportion);
            // The last node of an open contour has no outgoing side, so it cannot be smooth.
            const bool smooth = (open && i + 1 == n) ? false : node.smooth;
            if (pending == 2)
                t.curve(c1, c2, node.point, smooth);
            else
                t.line(node.point, smooth);
            pending = 0;
            break;
        }
        case Node::Off:
            _sendWidth(t, node.thickness, node.proportion);
            t.off(node.point, false);
            pending = 0;
            break;
        case Node::Curve:
            if (pending == 0) {
                c1 = node.point;
                pending = 1;
            } else {
                c2 = node.point;
                pending = 2;
            }
            break;
        }
        if (!node.name.empty())
            t.node_name(node.name);
        ++i;
    }
    // Two handles left over in an open contour have no end point and are dropped. In a closed one
    // they form the curve back to the start, the one case where contour_end gets true.
    if (pending == 2 && open) {
        t.contour_end(false);
    } else if (pending == 2) {
        t.curve(c1, c2, start, closingSmooth);
        t.closepath();
        t.contour_end(true);
    } else {
        if (!open)
            t.closepath();
        t.contour_end(false);
    }
}

void Contour::xml(std::ostream& out) const
{
    out << "<contour";
    if (open)
        out << __b("open", true);
    if (!name.empty())
        out << __s("name", name);
    // An empty contour is written as a self-closed element without a count.
    if (nodes.empty()) {
        out << " />" << std::endl;
        return;
    }
    out << __i("count", count()) << ">" << std::endl;
    for (const Node& n : nodes)
        n.xml(out);
    out << "</contour>" << std::endl;
}

} // namespace ts

// Node-level edits that change a contour's structure or carry a node with its handles: line and
// curve conversions, removal tests, start node, moves with handles, mapped and stored copies and
// handle offsets kept across a small move.
#include "model/shapes/ovnode.h"

#include "model/contour/curveex.h"
#include "model/contour/ovcontour.h"
#include "model/contour/ovpointutils.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/pathlib/ContourSimplify.h"

#include <QTransform>

#include <cmath>
#include <cstdint>

namespace {

bool strongRound() { return ovPreferences::editorStrongRound(); }

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }

// Keyed on the shared implementation, so separate ovNode values that refer to the same node give
// the same number.
unsigned long long nodeAddress(const ovNode& n) { return static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(n.node_impl())); }

bool isHandle(const ovNode& n) { return !n.isNull() && (n.isOff() || n.isCurve()); }

// The neighbour whatever its type; null when there is none.
ovNode prevNode(const ovNode& n)
{
    ovNode out;
    n.getPrev(out, ovNode::AnyNodeMask);
    return out;
}

ovNode nextNode(const ovNode& n)
{
    ovNode out;
    n.getNext(out, ovNode::AnyNodeMask);
    return out;
}

// The normal of the contour at a node, in radians: the start direction of the segment that leaves
// it (its first control point), or of the one that arrives at an open end. Read from the nodes
// themselves, so that it sees a move before the contour's cached segments are rebuilt.
bool normalAtNode(const ovNode& n, double& angle)
{
    if (!n.contour().isValid())
        return false;
    const ovNode next = nextNode(n), prev = prevNode(n);
    QPointF d;
    // A neighbour lying exactly on the node has no direction, so the other side is tried before
    // giving up.
    if (!next.isNull() && next.point() != n.point())
        d = next.point() - n.point();
    else if (!prev.isNull() && prev.point() != n.point())
        d = n.point() - prev.point();
    else
        return false;
    angle = angleAt(d) + M_PI / 2;
    return true;
}

// Wraps the difference into half a turn before taking its size, so angles on both sides of pi
// compare as close: 3.1 and -3.1 differ by about 0.083, not 6.2.
double angleBetween(double a, double b)
{
    double d = std::fmod(a - b, 2 * M_PI);
    if (d > M_PI)
        d -= 2 * M_PI;
    if (d < -M_PI)
        d += 2 * M_PI;
    return std::fabs(d);
}

} // namespace

// --- conversions ---------------------------------------------------------------------------------

bool ConcreteNodeImpl::convertToCurve(const ovNode& n, bool smooth, double tension)
{
    // Converts the line that arrives at n, so the handles go between the previous node and n. A
    // handle before n means the segment is already curved.
    if (n.nodeType() != ovNode::On)
        return false;
    ovContour c = n.contour();
    if (!c.isValid())
        return false;
    const ovNode p = prevNode(n);
    if (p.isNull() || isHandle(p))
        return false;
    const int at = n.index();
    // The first node of an open contour has no segment arriving at it; in a closed one that
    // segment is the closing line.
    if (at == 0 && !c.isClosed())
        return false;
    const QPointF pp = p.point(), np = n.point();
    // Default handles about a third in from each end, which keep the line straight: (0,0) to
    // (100,0) gives (33,0) and (67,0).
    QPointF h1 = pp + (np - pp) * 0.33;
    QPointF h2 = np - (np - pp) * 0.33;
    if (smooth) {
        const ovNode q0 = prevNode(p), q3 = nextNode(n);
        if (!q0.isNull() && !q3.isNull()) {
            const ts::Curve cubic(tp(q0.point()), tp(pp), tp(np), tp(q3.point()));
            QPointF x;
            const QLineF a(q0.point(), pp), b(q3.point(), np);
            // The neighbouring directions are used when the four points are convex and their lines
            // meet within three segment lengths of the midpoint. Otherwise the third-point handles
            // remain, which avoids very long handles from nearly parallel lines. The intersection
            // fills x before the last test reads it.
            if (cubic.isConvex(nullptr) && a.intersects(b, &x) == QLineF::UnboundedIntersection &&
                QLineF(x, (pp + np) / 2).length() < 3 * QLineF(pp, np).length()) {
                h1 = correctedPoint(pp + tension * (x - pp), 1e-5);
                h2 = correctedPoint(np + tension * (x - np), 1e-5);
            }
        }
    }
    const ovNode n1(h1, ovNode::Curve), n2(h2, ovNode::Curve);
    // For the closing segment the handles belong after the last node, so they are appended.
    // Elsewhere they take positions at and at + 1, and n moves to at + 2.
    if (at == 0) {
        c.add(n1);
        c.add(n2);
    } else {
        c.insert(at, n1);
        c.insert(at + 1, n2);
    }
    if (smooth) {
        for (const ovNode& k : {p, n}) {
            if (!k.isOn() || k.hasKind(ovNode::Smooth))
                continue;
            // The Smooth bit goes on before _makeSmoothOn is called and comes off again if that
            // fails, so a node that cannot be smooth stays a corner.
            k.setNodeState((k.nodeState() & ~ovNode::G2) | ovNode::Smooth);
            if (!_makeSmoothOn(k, true))
                k.setNodeState(k.nodeState() & ~(ovNode::Smooth | ovNode::G2));
        }
    }
    c.changed();
    return true;
}

bool ovNode::convertToCurve(bool smooth, double tension) const
{
    return ConcreteNodeImpl::convertToCurve(*this, smooth, tension);
}

// Curves the straight segments on both sides of this node. Each conversion stands before "|| done"
// so that it runs even when the other side has already succeeded.
bool ovNode::convertToCurves() const
{
    if (nodeType() != On)
        return false;
    bool done = false;
    const ovNode next = nextNode(*this), prev = prevNode(*this);
    if (next.isOn())
        done = ConcreteNodeImpl::convertToCurve(next, false, 0.6) || done;
    if (prev.isOn())
        done = ConcreteNodeImpl::convertToCurve(*this, false, 0.6) || done;
    if (done)
        contour().updateIndices();
    return done;
}

bool ConcreteNodeImpl::convertToLine(const ovNode& n)
{
    if (n.nodeType() != ovNode::On)
        return false;
    const ovContour c = n.contour();
    ContourImpl* k = c.d();
    if (!k)
        return false;
    // The removal range below is built from node indices, so they are refreshed first and again
    // after the removal.
    c.updateIndices();
    if (!prevNode(n).isCurve())
        return false;
    ovNode p;
    if (n.findPrev(p, ovNode::On, 3)) {
        const int from = p.index() + 1;
        // For the first node of a closed contour the handles sit at the end of the list, so the
        // range runs to the list size. With six nodes, n at 0 and p at 3, nodes 4 and 5 are
        // removed.
        const int to = n.index() == 0 ? k->nodes.size() : n.index();
        // Nodes are detached while they can still be reached through the list.
        for (int i = from; i < to; ++i)
            ContourImpl::detach(k->nodes[i]);
        if (to > from)
            k->nodes.remove(from, to - from);
        // The cached segments still describe the removed curve.
        k->clearSegments();
    }
    c.updateIndices();
    n.canBeSmooth(true, 4.0);
    if (!p.isNull())
        p.canBeSmooth(true, 4.0);
    c.changed();
    return true;
}

bool ovNode::convertToLine() const { return ConcreteNodeImpl::convertToLine(*this); }

// Returns 4 when the two cubics around the node can be replaced by one, 1 when the node nearly
// coincides with the next on-curve node or lies in line with its neighbours, and 0 otherwise.
// merged is written with the result 4 alone. A negative tolerance skips the curve test and goes to
// the straight-line tests.
int ovNode::canBeKilled(ts::Curve* merged, double tolerance) const
{
    if (!isOn())
        return 0;
    ts::Curve in, out;
    if (curvePrev(&in, QTransform()) && curveNext(&out, QTransform()) && tolerance >= 0) {
        ts::Curve m;
        // A merged curve with extrema inside is refused, since removing the node would leave an
        // extremum without a point.
        if (!pnc_CanKillCurve(in, out, tolerance, m) || m.hasExtrema(true, true))
            return 0;
        if (merged)
            *merged = m;
        return 4;
    }
    if (!contour().isValid())
        return 0;
    ovNode next, prev;
    if (!getNext(next, On))
        return 0;
    const QPointF d = next.point() - point();
    if (std::fabs(d.x()) + std::fabs(d.y()) <= 0.5)
        return 1;
    if (!getPrev(prev, On))
        return 0;
    return tp(point() - prev.point()).collinear(tp(next.point() - point())) ? 1 : 0;
}

bool ovNode::makeStart() const
{
    const ovContour c = contour();
    if (!isOn() || !c.isValid() || !c.isClosed())
        return false;
    c.updateIndices();
    const int i = index();
    // Index 0 is already the start, so there is nothing to rotate.
    if (i <= 0)
        return false;
    const QVector<ovNode> list = c.nodes();
    // Rotates the list without changing its cyclic order: A B C D with i = 2 becomes C D A B.
    c.setNodes(list.mid(i) + list.mid(0, i));
    return true;
}

// --- moves and copies ----------------------------------------------------------------------------

void ovNode::smartMove(const QPointF& offset) const
{
    QSet<unsigned long long> moved;
    smartMove(offset, moved);
}

// The set records which nodes have been shifted. Passing the same set through calls for several
// nodes keeps a point that is reached twice, such as a selected handle next to a selected node,
// from taking the offset twice.
void ovNode::smartMove(const QPointF& offset, QSet<unsigned long long>& moved) const
{
    NodeImpl* n = node_impl();
    if (!n)
        return;
    if (!moved.contains(nodeAddress(*this))) {
        n->x += offset.x();
        n->y += offset.y();
        moved.insert(nodeAddress(*this));
    }
    if (isOn()) {
        for (const ovNode& h : {nextNode(*this), prevNode(*this)}) {
            // Cubic handles travel with their node; quadratic Off points stay where they are.
            if (!h.isCurve() || moved.contains(nodeAddress(h)))
                continue;
            h.node_impl()->move(offset, strongRound());
            h.changed();
            moved.insert(nodeAddress(h));
        }
    }
    changed();
    contour().changed();
}

void ovNode::smartSetXY(const QPointF& target) const
{
    if (!isNull())
        smartMove(target - point());
}

void ConcreteNodeImpl::do_smart_round(const ovNode& handle, const QPointF& delta)
{
    NodeImpl* h = handle.node_impl();
    if (!h)
        return;
    // A handle already on whole coordinates is left alone, so it does not drift when its node is
    // rounded.
    if (ovFuzzyEqual(h->x, roundHalfAway(h->x)) && ovFuzzyEqual(h->y, roundHalfAway(h->y)))
        return;
    h->setPoint(correctedPoint(_rp(h->point() + delta), 1e-5));
}

// Passes the node's own rounding shift on to its handles, so their offset from the node is kept as
// far as possible. If the node goes from 10.4 to 10, a handle at 20.6 is first shifted to 20.2 and
// then rounded.
void ConcreteNodeImpl::rp_smart()
{
    if (!strongRound())
        return;
    const QPointF before = point();
    rp();
    const QPointF delta = point() - before;
    const ovNode self(static_cast<NodeImpl*>(this));
    for (const ovNode& h : {nextNode(self), prevNode(self)})
        if (isHandle(h))
            do_smart_round(h, delta);
}

// Maps this point alone; neighbouring handles receive no transform here, just the rounding shift
// from rp_smart.
void ovNode::applyTransform(const QTransform& t) const
{
    ConcreteNodeImpl* n = concrete();
    if (!n)
        return;
    n->setPoint(t.map(n->point()));
    n->rp_smart();
}

ovNode ovNode::cloneMapped(const QTransform& t) const
{
    if (isNull())
        return ovNode();
    const ovNode copy(node_impl()->clone());
    QPointF p = t.map(point());
    if (strongRound())
        rPoint(p);
    copy.node_impl()->setPoint(p);
    return copy;
}

ovNode ovNode::cloneStore(bool withId) const
{
    if (isNull())
        return ovNode();
    const ovNode copy(impl()->clone());
    // The id is the source node's address, so it identifies that node for as long as the node
    // exists.
    if (withId)
        copy.setProperty("_oid", nodeAddress(*this));
    return copy;
}

// Copies from this node to other. A key missing here is skipped, so other keeps its own value for
// it.
void ovNode::copyThickness(const ovNode& other) const
{
    if (isNull() || other.isNull())
        return;
    double v = 0;
    for (const char* key : {"thickness", "proportion"})
        if (getProperty(key, v, 0))
            other.setProperty(key, v);
}

// --- handle offsets kept across a small move -----------------------------------------------------

void ovNode::clearStored() const
{
    if (isNull())
        return;
    // Absent reads as empty: a restore finds nothing to do.
    for (const char* key : {"stored_prev", "stored_next", "stored_node"})
        removeProperty(key);
    changed();
}

void ovNode::storeCoordinates() const
{
    if (isNull())
        return;
    // Old values go first; otherwise a side that no longer has a handle would keep its earlier
    // position. The stored points are absolute, and restoreCoordinates turns them into offsets.
    clearStored();
    setProperty("stored_node", point());
    const ovNode next = nextNode(*this), prev = prevNode(*this);
    if (isHandle(next))
        setProperty("stored_next", next.point());
    if (isHandle(prev))
        setProperty("stored_prev", prev.point());
}

void ovNode::storeTestParameters() const
{
    double a = 0;
    if (!isNull() && normalAtNode(*this, a))
        setProperty("stored_norm", a);
}

// Puts the handles back at their stored offsets after a small move. If the node has moved more
// than 1 unit, or its normal has turned by more than 0.1 radian, the stored points are dropped and
// the handles stay. Without a stored angle the distance alone decides.
void ovNode::restoreCoordinates() const
{
    QPointF stored;
    if (isNull() || !getProperty("stored_node", stored))
        return;
    double norm = 0, now = 0;
    const bool turned = getProperty("stored_norm", norm, 0) && normalAtNode(*this, now) && angleBetween(now, norm) > 0.1;
    if (QLineF(stored, point()).length() > 1 || turned) {
        clearStored();
        return;
    }
    auto restore = [&](const ovNode& h, const char* key) {
        QPointF p;
        if (!isHandle(h) || !getProperty(key, p))
            return;
        // With a stored node at (10,10), its handle at (20,10) and the node now at (10.5,10), the
        // handle goes to (20.5,10).
        h.setXY(point() + (p - stored), true);
        h.changed();
    };
    restore(nextNode(*this), "stored_next");
    restore(prevNode(*this), "stored_prev");
    // The stored points serve one restore, so a second call finds nothing to do.
    clearStored();
}

// --- comparison and queries ----------------------------------------------------------------------

bool ovNode::compare(const ovNode& other, double tolerance, const QPointF& offset) const
{
    if (isNull() || other.isNull())
        return false;
    double a = -1, b = -1;
    getProperty("thickness", a, -1);
    other.getProperty("thickness", b, -1);
    // A negative thickness counts as none.
    const bool hasA = a >= 0, hasB = b >= 0;
    // Nodes differ when one has a thickness and the other has none; two nodes without any agree on
    // this point.
    if (hasA != hasB || (hasA && !ovFuzzyEqual(a, b)))
        return false;
    if (nodeType() != other.nodeType())
        return false;
    // The offset is added to this node, so it is the expected displacement from here to other.
    return QLineF(other.point(), point() + offset).length() <= tolerance;
}

// Both neighbours must exist and be unselected, so the end of an open contour gives false. Curve
// nodes are not searched for, so a selected cubic handle does not count as a neighbour.
bool ovNode::isSelectedAlone() const
{
    if (!isSelected() || !isType(On | Off))
        return false;
    ovNode next, prev;
    if (!findNext(next, NodeType(On | Off), 3) || next.isSelected())
        return false;
    if (!findPrev(prev, NodeType(On | Off), 3))
        return false;
    return !prev.isSelected();
}

// Builds the segment that arrives at this node: a cubic if curvePrev finds one, otherwise a line
// or a quadratic depending on the previous node. On failure out is left as it was.
bool ovNode::segment(CurveEx& out) const
{
    if (isNull() || !contour().isValid())
        return false;
    ts::Curve cubic;
    if (curvePrev(&cubic, QTransform())) {
        out = CurveEx(QPointF(cubic.q0.x, cubic.q0.y), QPointF(cubic.q1.x, cubic.q1.y), QPointF(cubic.q2.x, cubic.q2.y),
                      point());
    } else {
        const ovNode prev = prevNode(*this);
        if (prev.isOn()) {
            out = CurveEx(prev.point(), point());
        } else if (prev.isOff()) {
            const ovNode before = prevNode(prev);
            if (!before.isType(On | Off))
                return false;
            // Between two consecutive Off points the quadratic starts at their midpoint: (0,0) and
            // (10,4) give a start at (5,2).
            const QPointF s = before.isOff() ? (before.point() + prev.point()) / 2 : before.point();
            out = CurveEx(s, prev.point(), point());
        } else {
            return false;
        }
    }
    out.updateBRect();
    return true;
}

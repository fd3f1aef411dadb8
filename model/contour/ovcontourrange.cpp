// Operations on runs of nodes: replacing, removing and cutting out runs, breaking a contour at a
// node, clones of runs, and the upkeep of smooth nodes and stroke properties around such edits.
#include "model/contour/ovcontour.h"

#include "model/contour/ovpointutils.h"
#include "model/shapes/penparameters.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/curves/HobbySplines.h"

#include <vector>

namespace {

ovNode deepClone(const ovNode& n) { return ovNode(n.impl()->clone()); }

// Null nodes are accepted because breakContour passes first() and last() unchecked.
void loseFlags(const ovNode& n)
{
    if (n.isNull())
        return;
    n.setInterpolated(false, false);
    n.setSmooth(false, false);
}

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }

} // namespace

// Leaves the node indices as they are: the caller runs updateIndices once its last removal is
// done. A first outside the list or a count below 1 does nothing.
void ContourImpl::removeRange(int first, int count)
{
    if (first < 0 || first >= nodes.size())
        return;
    // With 10 nodes, first 8 and count 5, two nodes are removed.
    count = std::min(count, int(nodes.size()) - first);
    if (count < 1)
        return;
    for (int i = first; i < first + count; ++i)
        detach(nodes[i]);
    nodes.remove(first, count);
    clearSegments();
    changed();
}

void ovContour::removeNodes(int first, int count) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    c->removeRange(first, count);
    c->updateIndices();
}

// Puts deep clones of list in place of count nodes and returns the offset they were moved by. The
// nodes in list keep their positions and stay independent of the contour.
QPointF ovContour::replaceNodes(int first, int count, const QVector<ovNode>& list, bool select, bool moveToFirst,
                                const QPointF& offset) const
{
    ContourImpl* c = d();
    if (!c || c->isReleased())
        return QPointF();
    c->sync();
    unselectAll();
    const int n = c->nodes.size();
    // A run that reaches the end of the list is brought to the front by moving the start point.
    // With 10 nodes, first 8 and count 4, it then covers positions 0 to 3, the former nodes 8, 9,
    // 0 and 1. This needs a closed contour and an on-curve node at first; otherwise the call stops
    // here, with the selection already cleared.
    if (first + count >= n) {
        if (first != 0) {
            if (!setStartPoint(first))
                return QPointF();
            first = 0;
        }
        count = std::min(count, n);
    }
    first = std::max(0, std::min(first, n));
    count = std::max(0, count);
    QPointF off = offset;
    // Must be read before the old nodes are replaced. An old node at (100, 50) and a first new one
    // at (0, 0) give the offset (100, 50), which overrides the one passed in.
    if (moveToFirst && !list.isEmpty() && first < n)
        off = c->nodes[first].point() - list.first().point();
    const int m = list.size();
    // Brings the gap to m entries, all of which the loop below overwrites. Replacing 2 nodes by 5
    // inserts 3 null entries first, which is why the loop checks for null before it detaches.
    if (m > count) {
        c->nodes.insert(first, m - count, ovNode());
    } else if (count > m) {
        c->removeRange(first, count - m);
    }
    for (int i = 0; i < m; ++i) {
        const ovNode& old = c->nodes[first + i];
        if (!old.isNull())
            ContourImpl::detach(old);
        const ovNode k = deepClone(list[i]);
        NodeImpl* p = k.node_impl();
        p->x += off.x();
        p->y += off.y();
        if (select)
            k.setSelected(true);
        c->nodes[first + i] = k;
    }
    c->clearSegments();
    c->updateIndices();
    changed();
    return off;
}

// prev and next themselves stay. If they are the same node, the second branch applies and removes
// every other node.
void ovContour::removeNodesBetween(const ovNode& prev, const ovNode& next) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    const int a = c->nodes.indexOf(prev), b = c->nodes.indexOf(next);
    if (a < 0 || b < 0)
        return;
    if (b > a) {
        c->removeRange(a + 1, b - a - 1);
    } else {
        // next lies before prev: the run wraps over the start of a closed contour.
        c->removeRange(a + 1, c->nodes.size() - a - 1);
        // The tail has to go first: removing the head would shift a. With 10 nodes, prev 7 and
        // next 2, nodes 8 and 9 go, then 0 and 1.
        c->removeRange(0, b);
    }
    c->updateIndices();
}

// A closed contour is opened in place and second is left alone. An open one keeps the nodes up to
// index, and second gets the rest, starting with a clone of the break node, so both parts end at
// the same position with a node of their own.
bool ovContour::breakContour(int index, ovContour& second) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    c->sync();
    if (index < 0 || index >= c->nodes.size())
        return false;
    const ovNode at = c->nodes[index];
    at.setSmartAngleEnbl(false, false);
    const ovNode copyOfAt = deepClone(at);
    const QVector<ovNode> copy = c->nodes;
    if (c->closed) {
        setClosed(false, true);
        const ovNode oldFirst = copy.first();
        oldFirst.setInterpolated(false, false);
        oldFirst.setSmooth(false, false);
        copy.last().setSmooth(false, false);
        if (index != 0) {
            // The list is turned to begin at the break node and ends with its clone: six nodes
            // broken at 2 become 2 3 4 5 0 1 2'.
            QVector<ovNode> list = copy.mid(index) + copy.mid(0, index);
            list << copyOfAt;
            setNodes(list);
            // The former first node now lies inside the run, so its smoothness, cleared above, is
            // considered again. If it is a handle, the next on-curve node is taken instead.
            ovNode smooth = oldFirst;
            if (!smooth.isOn() && !oldFirst.findNext(smooth, ovNode::On, 3))
                smooth = ovNode();
            if (!smooth.isNull())
                smooth.canBeSmooth(true);
        }
    } else {
        // Seven nodes broken at 3 give 0 to 3 here and 3', 4, 5, 6 in second. A break at either
        // end leaves one part with a single node.
        setNodes(copy.mid(0, index + 1));
        second = createInstance();
        QVector<ovNode> rest;
        rest << copyOfAt << copy.mid(index + 1);
        second.setNodes(rest);
        loseFlags(second.first());
        loseFlags(second.last());
        second.assignOwner();
        second.updateIndices();
        second.changed();
    }
    loseFlags(first());
    loseFlags(last());
    c->clearSegments();
    c->updateIndices();
    changed();
    return true;
}

void ovContour::clearSmartNodes() const
{
    for (const ovNode& n : nodes())
        n.setSmartAngleEnbl(false, false);
}

// The nodes' radius objects are the contour's dependencies: each node depends on its own again
// (after a read or a copy that left the links out).
void ovContour::bindDependencies() const
{
    for (const ovNode& n : nodes()) {
        const ovObject r = n.propSmartAngleR();
        if (r.isLive())
            n.dependent(r);
    }
}

ovNode ContourImpl::_smart_clone(const ovNode& n)
{
    if (n.isNull())
        return ovNode();
    const ovNode k = deepClone(n);
    // Remembers where the clone came from, since its place in a new list no longer tells.
    k.setProperty("_org_index", n.index());
    return k;
}

// Appends clones of one of the two parts between the nodes i0 and i1, whose order does not matter.
// Both end nodes belong to either part. With 8 nodes, 2 and 5, left gives 2 3 4 5, and otherwise a
// closed contour gives 5 6 7 0 1 2.
void ovContour::getSegment(QVector<ovNode>& out, int i0, int i1, bool left) const
{
    const QVector<ovNode>& list = nodes();
    const int n = list.size();
    const int lo = std::max(0, std::min(i0, i1)), hi = std::min(n - 1, std::max(i0, i1));
    if (n == 0)
        return;
    if (!isClosed() || left) {
        for (int i = lo; i <= hi; ++i)
            out << ContourImpl::_smart_clone(list[i]);
        return;
    }
    for (int i = hi; i < n; ++i)
        out << ContourImpl::_smart_clone(list[i]);
    for (int i = 0; i <= lo; ++i)
        out << ContourImpl::_smart_clone(list[i]);
}

ovContour ContourImpl::fastClone(int first, int last) const
{
    ovContour out = ovContour::createInstance();
    const int n = nodes.size();
    if (n == 0)
        return out;
    // The remainder of a negative number is negative in C++, hence the second step: for n = 8, -1
    // gives -1 + 8 = 7.
    auto wrap = [n](int i) { return ((i % n) + n) % n; };
    const int a = wrap(first), b = wrap(last);
    // Both ends are included. With n = 8, first 6 and last 1 the count is 8 - 6 + 1 + 1 = 4: nodes
    // 6, 7, 0, 1.
    const int count = b >= a ? b - a + 1 : n - a + b + 1;
    QVector<ovNode> list;
    list.reserve(count);
    for (int k = 0; k < count; ++k)
        list << deepClone(nodes[(a + k) % n]);
    out.setNodes(list);
    return out;
}

// Repairs smooth nodes after the selected nodes have moved. before holds the nodes as they were,
// in the same order; a list of another size is ignored. Unselected handles follow their node by
// the same delta and are then aligned with the other side.
void ovContour::postTransformation(const QVector<ovNode>& before) const
{
    const QVector<ovNode>& list = nodes();
    if (before.size() != list.size())
        return;
    const bool round = ovPreferences::editorStrongRound();
    auto handle = [](const ovNode& h) { return !h.isNull() && (h.isOff() || h.isCurve()); };
    for (int i = 0; i < list.size(); ++i) {
        const ovNode& n = list[i];
        if (!n.isOn() || !n.isSelected() || !n.isSmooth() || before[i].isNull())
            continue;
        const QPointF delta = n.point() - before[i].point();
        ovNode prev, next;
        n.getPrev(prev, ovNode::AnyNodeMask);
        n.getNext(next, ovNode::AnyNodeMask);
        const bool hp = handle(prev), hn = handle(next);
        if (hp && hn) {
            // With one handle selected, that one has been moved already and sets the direction for
            // the other. With both or neither selected, nothing is adjusted.
            if (prev.isSelected() && !next.isSelected()) {
                next.node_impl()->move(delta, round);
                n.setNextSmooth(prev.point());
            } else if (next.isSelected() && !prev.isSelected()) {
                prev.node_impl()->move(delta, round);
                n.setPrevSmooth(next.point());
            }
        } else if (hp) {
            // The other side has no handle, so the one handle is aligned with the neighbouring
            // node. If the handle itself was moved, smoothness survives only when that neighbour
            // is selected too.
            if (!next.isNull() && !prev.isSelected()) {
                prev.node_impl()->move(delta, round);
                n.setPrevSmooth(next.point());
            } else if (next.isNull() || !next.isSelected()) {
                n.setSmooth(false, false);
            }
        } else if (hn) {
            if (!prev.isNull() && !next.isSelected()) {
                next.node_impl()->move(delta, round);
                n.setNextSmooth(prev.point());
            } else if (prev.isNull() || !prev.isSelected()) {
                n.setSmooth(false, false);
            }
        } else {
            n.setSmooth(false, false);
        }
    }
}

void ContourImpl::calculateThickness(const ovNode& a, const ovNode& b, const ovNode& out, double t,
                                     const PenParameters* pen)
{
    if (a.isNull() || b.isNull() || out.isNull())
        return;
    struct Prop {
        const char* key;
        double fallback;
        bool (*valid)(double);
    };
    // Without a pen the fallback is -1, which both tests reject, so it doubles as the mark for no
    // value.
    const Prop props[] = {
        {"thickness", pen ? pen->thickness : -1, [](double v) { return v >= 0; }},
        {"proportion", pen ? pen->proportion - 0.5 : -1, [](double v) { return v > -1; }},
    };
    for (const Prop& p : props) {
        double va = p.fallback, vb = p.fallback;
        const bool hasA = a.getProperty(p.key, va, p.fallback);
        const bool hasB = b.getProperty(p.key, vb, p.fallback);
        // A value of a's own must be valid. Without one, b must carry the property and the pen
        // must supply a usable fallback for a; if neither node has it, out gets nothing.
        if (hasA ? !p.valid(va) : !(hasB && p.valid(p.fallback)))
            continue;
        // Values 10 and 20 at t = 0.25 give 10 * 0.75 + 20 * 0.25 = 12.5.
        if (p.valid(vb))
            out.setProperty(p.key, va * (1 - t) + vb * t);
    }
}

void ContourImpl::_processHobby(QVector<QPointF>& points, QVector<ovNode>& handles, const QPointF& startDir,
                                const QPointF& endDir, bool firstHandle, bool lastHandle)
{
    std::vector<ts::Point> pts;
    for (const QPointF& p : points)
        pts.push_back(tp(p));
    std::vector<ts::Curve> curves;
    if (pts.size() >= 2)
        ts::hobbySplines(pts, curves, false, tp(startDir), tp(endDir), true);
    const int k = int(curves.size());
    // Handles come in pairs, two for each curve, so three curves need six. On a mismatch none is
    // moved. Both lists are emptied in either case, ready for the next run.
    if (2 * k == handles.size()) {
        auto place = [](const ovNode& h, const ts::Point& p) {
            if (h.isCurve())
                h.setXY(QPointF(p.x, p.y), true);
        };
        for (int i = 0; i < k; ++i) {
            // The outermost handles are left alone unless the caller asks for them; the inner ones
            // are placed whatever the flags say.
            if (i > 0 || firstHandle)
                place(handles[2 * i], curves[i].q1);
            if (i < k - 1 || lastHandle)
                place(handles[2 * i + 1], curves[i].q2);
        }
    }
    points.clear();
    handles.clear();
}

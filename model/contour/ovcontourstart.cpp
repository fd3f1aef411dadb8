// A contour's start point, the selection flags of its nodes, repaint areas around a node and
// node names carried across rebuilds of the node list.
#include "model/contour/ovcontour.h"

#include <cmath>

namespace {

// any tells whether r has been started. A rectangle around a single point has no size, and Qt's
// united would disregard it, so the edges are moved one by one.
void inflate(QRectF& r, bool& any, const QPointF& p)
{
    if (!any) {
        r = QRectF(p, QSizeF(0, 0));
        any = true;
        return;
    }
    r.setLeft(std::min(r.left(), p.x()));
    r.setRight(std::max(r.right(), p.x()));
    r.setTop(std::min(r.top(), p.y()));
    r.setBottom(std::max(r.bottom(), p.y()));
}

} // namespace

// Chooses the on-curve node closest to the corner of the bounding box with the smallest x and y.
// The result is -1 for an open contour, for fewer than two nodes or if no node qualifies.
int ovContour::findStartPoint(const QTransform& tx) const
{
    ContourImpl* c = d();
    if (!c || !isClosed() || nodesCount() < 2)
        return -1;
    const QRectF r = boundingBox(tx);
    QTransform m = tx;
    if (!r.isNull() && r.height() > 0 && r.width() > 0) {
        // Moves that corner to the origin and scales x so that the box is twice as wide as high. A
        // box 200 wide and 50 high gets k = 0.5 and becomes 100 by 50. A box without width or
        // height is left out, as the division needs a width.
        const double k = 2 * r.height() / r.width();
        m = tx * QTransform(k, 0, 0, 1, -r.x() * k, -r.y());
    }
    int best = -1;
    double bestDist = 0;
    for (int i = 0; i < c->nodes.size(); ++i) {
        const ovNode& n = c->nodes[i];
        if (!n.isOn())
            continue;
        QPointF prev;
        if (!n.findPrev(prev, ovNode::On, 3))
            continue;
        // A node repeating the previous on-curve node is no corner of its own.
        if (std::fabs(prev.x() - n.x()) + std::fabs(prev.y() - n.y()) < 1)
            continue;
        const QPointF q = m.map(n.point());
        const double dist = std::hypot(q.x(), q.y());
        // The strict comparison lets the earlier node win a tie.
        if (best < 0 || dist < bestDist) {
            best = i;
            bestDist = dist;
        }
    }
    return best;
}

// Also false for i = 0, where nothing has to move; replaceNodes tests for 0 itself before it calls
// this. changed() is left to the caller.
bool ovContour::setStartPoint(int i) const
{
    ContourImpl* c = d();
    if (!c || i <= 0 || nodesCount() == 0 || !c->closed || i >= c->nodes.size() || !c->nodes[i].isOn())
        return false;
    // Six nodes with i = 2 become 2 3 4 5 0 1. The cyclic order and so the outline stay the same,
    // but indices, segments and caches follow list positions and have to be renewed.
    QVector<ovNode> list = c->nodes.mid(i);
    list += c->nodes.mid(0, i);
    c->nodes = list;
    c->updateIndices();
    c->clearSegments();
    c->clearCaches();
    return true;
}

QList<bool> ovContour::getSelection() const
{
    QList<bool> out;
    for (const ovNode& n : nodes())
        out << n.isSelected();
    return out;
}

void ovContour::setSelection(const QList<bool>& flags) const
{
    const QVector<ovNode>& list = nodes();
    // Lists of different length are allowed: surplus flags are ignored and surplus nodes keep
    // their state.
    const int k = std::min(int(flags.size()), int(list.size()));
    for (int i = 0; i < k; ++i)
        list[i].setSelected(flags[i]);
    if (k > 0)
        selectionChanged();
}

// Appends to out, and the result speaks for the whole list, including what it held before the
// call.
bool ovContour::getSelectedNodes(QVector<ovNode>& out) const
{
    for (const ovNode& n : nodes())
        if (n.isSelected())
            out << n;
    return !out.isEmpty();
}

// A whole t asks about that node, a fractional one about the segment, which counts as selected
// when its start node and its end node both are.
bool ovContour::isSelected(double t) const
{
    const QVector<ovNode>& list = nodes();
    const int count = list.size();
    if (count == 0)
        return false;
    int g = int(t);
    // On a closed contour of 8 nodes -1 becomes 7 and 9 becomes 1. An open one rejects both.
    if (isClosed())
        g = g < 0 ? g + count : g % count;
    if (g < 0 || g >= count)
        return false;
    if (t == std::floor(t))
        return list[g].isSelected();
    ovNode end;
    // Looks for the on-curve node that ends the segment, at most five nodes ahead. In createCircle
    // t = 3.4 passes the handles 4 and 5 and stops at 6, so nodes 3 and 6 decide.
    for (int k = 1; k <= 5; ++k) {
        const int j = isClosed() ? (g + k) % count : g + k;
        if (j >= count)
            break;
        end = list[j];
        if (end.isOn())
            break;
    }
    return !end.isNull() && end.isSelected() && list[g].isSelected();
}

// Caches the span from the first to the last selected node, with the end exclusive. State 0 forces
// a computation, 1 is a partial selection, 3 a full one and 4 none, which includes an empty
// contour. With nodes 2 and 5 of 8 selected the result is first 2, end 6, state 1.
void ContourImpl::_update_selection_range()
{
    sync();
    if (selectionState != 0 && !selectionStale)
        return;
    const int count = nodes.size();
    int first = 0;
    while (first < count && !nodes[first].isSelected())
        ++first;
    selectionStale = false;
    if (first == count) {
        selectionState = 4;
        selectionFirst = selectionEnd = 0;
        return;
    }
    int last = count - 1;
    while (last > first && !nodes[last].isSelected())
        --last;
    // The span may have gaps, so reaching both ends of the list is not enough for a full
    // selection.
    bool all = first == 0 && last == count - 1;
    for (int i = first; all && i <= last; ++i)
        all = nodes[i].isSelected();
    selectionState = all ? 3 : 1;
    selectionFirst = first;
    selectionEnd = last + 1;
}

ContourSelectionRange ovContour::selection() const
{
    ContourSelectionRange out;
    ContourImpl* c = d();
    if (!c)
        return out;
    c->_update_selection_range();
    out.first = c->selectionFirst;
    out.end = c->selectionEnd;
    out.state = c->selectionState;
    // Handed out along with the range because nodes inside it can be unselected.
    out.isSelected = [](const ovNode& n) { return n.isSelected(); };
    return out;
}

// Spans the nodes from three before index to three after it: index 5 takes 2 to 8. Handles are
// included, and a Bezier curve stays within the box of its control points.
QRectF ovContour::getUpdateRect(double index) const
{
    ContourImpl* c = d();
    if (!c)
        return QRectF();
    const QVector<ovNode>& list = nodes();
    const int count = list.size();
    QRectF r;
    bool any = false;
    int from = int(index - 3), to = int(index + 4);
    if (isClosed() && count < 2) {
        from = 0;
        to = count;
    }
    if (!isClosed()) {
        from = std::max(0, from);
        to = std::min(count, to);
    }
    for (int i = from; i < to && count > 0; ++i) {
        // On a closed contour of 8 nodes position -2 becomes 6.
        const int j = isClosed() ? ((i % count) + count) % count : i;
        inflate(r, any, list[j].point());
    }
    return r;
}

// Saves stand-alone copies of the nodes that carry a name or a stroke property, so they outlive a
// rebuild of the list. Their position and type are what restoreNodeNames searches by.
void ovContour::storeNodeNames(QVector<ovNode>& out) const
{
    out.clear();
    for (const ovNode& n : nodes()) {
        if (!n.hasName() && !n.hasProperty("thickness") && !n.hasProperty("proportion"))
            continue;
        ovNode copy(n.point(), n.nodeType(), n.nodeState() & ~ovNode::AnyNodeMask);
        copy.setName(n.name());
        double v = 0;
        for (const char* key : {"thickness", "proportion"})
            if (n.getProperty(key, v, 0))
                copy.setProperty(key, v);
        out << copy;
    }
}

void ovContour::restoreNodeNames(QVector<ovNode>& stored, double tolerance) const
{
    const QVector<ovNode>& list = nodes();
    // Clears first, so a name that came through the rebuild cannot end up on two nodes.
    removeNodeNames();
    for (const ovNode& s : stored) {
        ovNode target;
        double dist = tolerance;
        if (!findNearestNodeInList(list, s.point(), target, s.nodeType(), dist) || target.isNull())
            continue;
        if (QLineF(target.point(), s.point()).length() > tolerance)
            continue;
        target.setName(s.name());
        double v = 0;
        for (const char* key : {"thickness", "proportion"})
            if (s.getProperty(key, v, 0))
                target.setProperty(key, v);
    }
}

void ovContour::removeNodeNames() const
{
    for (const ovNode& n : nodes())
        n.setName(QString());
}

// Box around the changed nodes and the neighbours whose curves they affect. The marks spread from
// node to predecessor, and the second pass walks the list backwards to cover the other side.
QRectF ovContour::getChangesRect() const
{
    ContourImpl* c = d();
    if (!c || c->isReleased())
        return QRectF();
    const QVector<ovNode>& list = nodes();
    const int count = list.size();
    QVector<bool> marked(count);
    for (int i = 0; i < count; ++i)
        marked[i] = list[i].isChanged();
    const bool closed = c->closed;
    auto smoothOrHobby = [](const ovNode& n) { return n.isSmooth() || (n.isOn() && n.isHobby()); };
    // Both directions: what a changed node drags along depends on the side its handles are on.
    for (int pass = 0; pass < 2; ++pass) {
        // at turns a walking position into a list index; with 8 nodes position 0 is index 7 in the
        // second pass. wrap works on walking positions and gives -1 beyond the end of an open
        // contour.
        auto at = [&](int g) { return pass == 0 ? g : count - 1 - g; };
        auto wrap = [&](int g) { return g < 0 ? (closed ? g + count : -1) : (g >= count ? (closed ? g - count : -1) : g); };
        bool alternate = false;
        int g = 0;
        while (g < count) {
            const int ci = at(g);
            const int bg = wrap(g - 1);
            // Each round that gets past this test marks a predecessor that was unmarked. Marks are
            // not taken back, so the walk ends in spite of its steps back.
            if (!marked[ci] || bg < 0 || marked[at(bg)]) {
                ++g;
                continue;
            }
            const int bi = at(bg);
            const ovNode& cur = list[ci];
            const ovNode& b = list[bi];
            bool back = false;
            switch (cur.nodeType()) {
            case ovNode::On:
                alternate = false;
                if (b.isOn()) {
                    marked[bi] = true;
                    // A smooth predecessor passes the change on to its far side, so the walk
                    // returns to it; a corner stops it here.
                    back = smoothOrHobby(b);
                } else if (b.isOff()) {
                    // A quadratic run: its handles and smooth nodes up to the first corner.
                    for (int k = bg; k >= 0 && k != g;) {
                        const int ki = at(k);
                        const ovNode& r = list[ki];
                        marked[ki] = true;
                        if (!(r.isOff() || smoothOrHobby(r)))
                            break;
                        k = wrap(k - 1);
                        if (k == g)
                            break;
                    }
                } else {
                    marked[bi] = true;
                    back = true;
                }
                break;
            case ovNode::Off:
                marked[bi] = true;
                if (b.isOff()) {
                    // Between two quadratic handles every second step goes back, beginning with
                    // the second; an on-curve node resets the count.
                    back = alternate;
                    alternate = !alternate;
                } else if (smoothOrHobby(b)) {
                    back = true;
                }
                break;
            default: {
                // A cubic handle also affects what follows: the on-curve node after it and, if
                // that is smooth, the handle on its other side.
                const int sg = wrap(g + 1);
                if (sg >= 0 && list[at(sg)].isOn()) {
                    marked[at(sg)] = true;
                    const int ag = wrap(sg + 1);
                    if (list[at(sg)].isSmooth() && ag >= 0 && list[at(ag)].isCurve())
                        marked[at(ag)] = true;
                }
                marked[bi] = true;
                if (b.isCurve()) {
                    back = true;
                } else if (b.isOn()) {
                    back = alternate;
                    alternate = !alternate;
                }
                break;
            }
            }
            // At the first position the predecessor lies across the wrap: there is no stepping back.
            if (back && g > 0)
                g = bg;
            else
                ++g;
        }
    }
    QRectF r;
    bool any = false;
    for (int i = 0; i < count; ++i)
        if (marked[i])
            inflate(r, any, list[i].point());
    return r;
}

/*
 * Holds an outline contour as a list of shared node handles plus a closed flag and a pending
 * transform, and converts it to and from the font-data library's contour. The ovContour methods
 * are const because they edit the ContourImpl behind the handle, not the handle itself. Before the
 * node list is used, sync() completes stored data and takes back edits made through
 * tsContourEdit(). Nodes store their contour and index, and neighbour lookups start from that
 * index, so attach(), detach() and updateIndices() must keep both in step with the list. Box,
 * area, paths and selection state are caches that clearCaches() empties.
 */
#include "model/contour/ovcontour.h"

#include "model/contour/ovpointutils.h"
#include "model/preferences/ovrestoreround.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/datablock.h"

#include "tessaron/geometry/Matrix.h"

#include <QDataStream>
#include <QIODevice>
#include <QPolygonF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Sum of the x and y distances, which needs no square root. Offsets of 0.004 and 0.005 give 0.009,
// which setClosed() still counts as the same point because its limit is 0.01.
double manhattan(const QPointF& a, const QPointF& b) { return std::fabs(a.x() - b.x()) + std::fabs(a.y() - b.y()); }

// Lets nodes() return a reference even when the handle has no contour behind it; the list is
// static, so the reference stays valid.
const QVector<ovNode>& emptyNodes()
{
    static const QVector<ovNode> none;
    return none;
}

} // namespace

// --- ContourImpl ---------------------------------------------------------------------------------

ContourImpl::~ContourImpl()
{
    // A node may have been attached to another contour since it was listed here, so the link is
    // cut only where it still points to this one. Detaching without the test would take such a
    // node away from its new contour.
    for (const ovNode& n : nodes)
        if (n.contour_impl() == this)
            detach(n);
}

void ContourImpl::accept(Visitor* visitor)
{
    for (const ovNode& n : nodes)
        n.accept(visitor);
}

// Returns every derived value to its uncomputed state: an empty box makes boundingBox() measure
// again, and areaValid makes area() do so. The font-data copy is not among them because fontData()
// rebuilds it on each call.
void ContourImpl::clearCaches()
{
    nodeBox = QRectF();
    polygonSquare = 0;
    areaValue = 0;
    areaValid = false;
    wholePath = QPainterPath();
    selectedPath = QPainterPath();
    unselectedPath = QPainterPath();
    selectionState = 0;
    selectionStale = true;
    selectionPathsStale = true;
}

// Brings the derived state back in line after the node list was rewritten, as both node-wise
// assign() variants need. The order matters: pending font-data edits come in first, then indices
// are renumbered, and only then are neighbours looked up for the G2 and smart-angle passes.
// Contours with fewer than two nodes skip those passes.
bool ContourImpl::update()
{
    sync();
    nodeBox = QRectF();
    selectionState = 0;
    selectionStale = true;
    selectionPathsStale = true;
    clearSegments();
    polygonSquare = 0;
    areaValue = 0;
    areaValid = false;
    if (nodes.size() > 1) {
        updateIndices();
        // G2 nodes follow their handles; a node that had to move is a change of the contour.
        bool moved = false;
        for (const ovNode& n : nodes) {
            if (!n.isG2())
                continue;
            // These are handles to the neighbouring nodes, not copies. Reading them again after
            // updateG2() gives their new positions, while p, b and a keep the old coordinates for
            // the comparison. A missing neighbour reads as the origin both times and so never
            // counts as moved.
            ovNode before, after;
            n.getPrev(before, ovNode::AnyNodeMask);
            n.getNext(after, ovNode::AnyNodeMask);
            auto where = [](const ovNode& k) { return k.isNull() ? QPointF() : k.point(); };
            const QPointF p = n.point(), b = where(before), a = where(after);
            n.updateG2();
            if (n.point() != p || where(before) != b || where(after) != a)
                moved = true;
        }
        // Reported once after the loop, however many nodes moved, because changed() also empties
        // all the caches.
        if (moved)
            changed();
        validateSmartAngles();
    }
    return true;
}

// Stores in "validated_radius" how large each smart corner's radius may be, leaving the radius
// itself as the user set it. Contours without a smart angle leave at the first test, before a
// polygon is built.
void ContourImpl::validateSmartAngles()
{
    bool any = false;
    for (const ovNode& n : nodes)
        if (n.isOn() && n.isSmartAngle()) {
            any = true;
            break;
        }
    if (!any)
        return;
    QPolygonF poly;
    for (const ovNode& n : nodes)
        if (!n.isNull())
            poly << n.point();
    const QRectF box = poly.boundingRect();
    // Half the shorter side of the box bounds a corner's radius: in a box of 100 by 40 a radius of
    // 30 is stored as 20. For a single smart corner this is the final value, since the pass below
    // needs two.
    const double half = std::min(box.width(), box.height()) * 0.5;
    QVector<ovNode> corners;
    for (const ovNode& n : nodes) {
        if (!n.isOn() || !n.isSmartAngle())
            continue;
        const double r = n.smartAngleR();
        if (r == 0)
            continue;
        n.setProperty("validated_radius", std::min(half, r));
        corners << n;
    }
    if (corners.size() < 2)
        return;
    // Two corners share the side between them: neither may take more than half of it.
    auto clamp = [](double r, const ovNode& a, const ovNode& b) {
        // The sign of the radius survives the limit: with corners 50 apart, a radius of -40
        // becomes -25 and one of 10 stays 10. The neighbours are the adjacent smart corners of the
        // list, and the modulo makes the first and last corner neighbours too.
        const double limit = QLineF(a.point(), b.point()).length() / 2;
        return std::abs(r) > limit ? std::copysign(limit, r) : r;
    };
    const int count = corners.size();
    for (int i = 0; i < count; ++i) {
        const ovNode& n = corners[i];
        double r = n.smartAngleR();
        r = clamp(r, n, corners[(i + 1) % count]);
        r = clamp(r, n, corners[(i + count - 1) % count]);
        n.setProperty("validated_radius", r);
    }
}

// The base class is told first, then the caches go, so the next reader computes box, area and
// paths from the current nodes.
void ContourImpl::changed()
{
    ObjectImpl::changed();
    clearCaches();
}

void ContourImpl::release()
{
    ObjectImpl::release();
    for (const ovNode& n : nodes)
        n.release();
    // The owner is a plain pointer that does not keep its target alive, so it is cleared here
    // rather than left to dangle.
    owner = nullptr;
}

void ContourImpl::detached()
{
    // Released nodes and nodes that belong to another contour by now are passed over; the others
    // lose their back link, so none of them refers to a contour that has left the document.
    for (const ovNode& n : nodes)
        if (n.isLive() && n.contour_impl() == this)
            detach(n);
    ObjectImpl::detached();
}

ovObject ContourImpl::clone() const
{
    sync();
    auto* c = new ContourImpl;
    ovObject out(c);
    {
        // The copy is exact: rounding would move nodes of a contour that is only being duplicated.
        ovRestoreRound noRound(false);
        c->nodes.reserve(nodes.size());
        for (const ovNode& n : nodes) {
            // An entry without an implementation is replaced by a new node, so the copy has as
            // many nodes as the source and equal indices mean corresponding nodes.
            ovNode copy(n.impl() ? n.impl()->clone() : ovObject());
            if (copy.isNull())
                copy = ovNode::createInstance();
            c->attach(copy, c->nodes.size());
            copy.rp();
            c->nodes.append(copy);
        }
    }
    c->closed = closed;
    return out;
}

// Compares the node lists entry by entry, a null entry matching only a null entry. Both sides are
// synced first, so edits still waiting in either font-data copy are part of the comparison.
bool ContourImpl::isEqual(const ovObject& other) const
{
    if (other.isNull() || other.type() != 47)
        return false;
    auto* o = static_cast<ContourImpl*>(other.impl());
    if (o->isReleased())
        return false;
    sync();
    o->sync();
    if (nodes.size() != o->nodes.size())
        return false;
    for (int i = 0; i < nodes.size(); ++i) {
        const ovNode& theirs = o->nodes[i];
        const ovNode& mine = nodes[i];
        if (theirs.isNull()) {
            if (!mine.isNull())
                return false;
            continue;
        }
        if (mine.isNull() || !mine.impl()->isEqual(theirs))
            return false;
    }
    return true;
}

// Checks an index and, for a closed contour, rewrites it to the wrapped position, so callers must
// use i after the call. With four nodes -1 becomes 3 and 5 becomes 1. Negative values wrap by one
// round only, so -5 becomes -1 and fails. On an open contour nothing wraps.
bool ContourImpl::validateIndex(int& i) const
{
    const int n = nodes.size();
    if (n == 0)
        return false;
    if (closed) {
        if (i < 0)
            i += n;
        else if (i >= n)
            i %= n;
    }
    return i >= 0 && i < n;
}

ovNode ContourImpl::nodeAt(int i) const
{
    return validateIndex(i) ? nodes[i] : ovNode();
}

void ContourImpl::attach(const ovNode& n, int index) { n.setContour(ovObject(this), index); }

void ContourImpl::detach(const ovNode& n) { n.setContour(ovObject(), -1); }

// Rewrites the contour link and position of every listed node. It must follow any change that
// shifts positions, because getPrev() and getNext() for a node start from the index stored in it.
void ContourImpl::updateIndices()
{
    for (int i = 0; i < nodes.size(); ++i)
        attach(nodes[i], i);
}

// Rebuilds the font-data copy on each call. The returned reference is to a member and stays valid,
// but its contents are replaced by the next call, so pointers to nodes inside it must not be kept.
const ts::Contour& ContourImpl::fontData() const
{
    sync();
    m_fontData = toFontData();
    return m_fontData;
}

// Builds the font-data form from the nodes as they stand. It does not sync and does not apply the
// pending transform; callers do the first beforehand and the second on the result if they need it.
ts::Contour ContourImpl::toFontData() const
{
    ts::Contour out;
    out.open = !closed;
    out.name = name().toStdString();
    for (const ovNode& n : nodes) {
        ts::Node t;
        switch (n.nodeType()) {
        case ovNode::Off: t.kind = ts::Node::Off; break;
        case ovNode::Curve: t.kind = ts::Node::Curve; break;
        default: t.kind = ts::Node::On; break;
        }
        t.smooth = n.isSmooth();
        t.point = ts::Point(n.x(), n.y());
        // The two libraries number their flags differently, so each bit is translated by name.
        // takeFontData() makes the reverse translation, and a flag added here has to be added
        // there as well.
        const unsigned short f = n.nodeState();
        t.flags = ((f & ovNode::InterpolatedX) ? ts::Node::interpolatedX : 0u) |
                  ((f & ovNode::InterpolatedY) ? ts::Node::interpolatedY : 0u) | ((f & ovNode::G2) ? ts::Node::G2 : 0u) |
                  ((f & ovNode::Selected) ? ts::Node::selected : 0u);
        if (n.hasName())
            t.name = n.name().toStdString();
        double v = 0;
        if (n.getProperty("thickness", v, -1))
            t.thickness = static_cast<float>(v);
        if (n.getProperty("proportion", v, 0))
            t.proportion = static_cast<float>(v);
        out.nodes.push_back(t);
    }
    // A start the font data marked as a move goes back as one.
    if (m_startsWithMove && !out.nodes.empty() && out.nodes.front().kind == ts::Node::On)
        out.nodes.front().kind = ts::Node::Move;
    // Font data starts a contour on the curve: a closed run of off-curve points gets the implied
    // point between its last and first points, marked so that font writers leave it out.
    if (closed && !out.nodes.empty() &&
        std::all_of(out.nodes.begin(), out.nodes.end(), [](const ts::Node& n) { return n.kind == ts::Node::Off; })) {
        // Off-curve points at (0, 0) last and (10, 20) first give a start at (5, 10). The implied
        // flag is what hasImpliedStart() looks for, so the point is dropped again on the way back
        // and does not pile up with each round trip.
        const ts::Point a = out.nodes.front().point, b = out.nodes.back().point;
        ts::Node start(ts::Node::Move, ts::Point((a.x + b.x) / 2, (a.y + b.y) / 2), true);
        start.flags = ts::Node::implied;
        out.nodes.push_front(start);
    }
    return out;
}

// Hands out the copy for editing and marks it, after fontData() has brought it up to date. The
// nodes do not see the edits until the next sync(), which any later access to the nodes through
// nodes() triggers.
ts::Contour& ContourImpl::fontDataEdit()
{
    fontData();
    m_fontDataEdited = true;
    return m_fontData;
}

void ContourImpl::sync() const
{
    ensureComplete();
    if (!m_fontDataEdited)
        return;
    // Cleared before the take-over, so a call that comes back into sync() meanwhile returns at the
    // test above instead of starting the take-over again.
    m_fontDataEdited = false;
    // Works from a copy because m_fontData is overwritten whenever fontData() is called, which
    // must not change the source while it is being read.
    const ts::Contour copy = m_fontData;
    auto* self = const_cast<ContourImpl*>(this);
    // No rounding, so coordinates arrive exactly as they were edited, and the selection is kept
    // because the copy handed out carried it. The closed flag is then set from the copy
    // explicitly, since takeFontData() can close a contour but does not open one.
    self->takeFontData(copy, false, true);
    self->closed = !copy.open;
    if (!copy.name.empty())
        self->setName(QString::fromStdString(copy.name));
    self->clearCaches();
}

namespace {

// The start the font-data reader made for a closed run of off-curve points only: the contour
// holds the points without it, as the font file does.
bool hasImpliedStart(const ts::Contour& c)
{
    // An implied first point alone is not enough: every node after it must be off-curve. If an
    // edit put an on-curve node into the run, the start stays and becomes an ordinary node.
    return !c.open && c.nodes.size() > 1 && (c.nodes.front().flags & ts::Node::implied) &&
           std::all_of(std::next(c.nodes.begin()), c.nodes.end(), [](const ts::Node& n) { return n.kind == ts::Node::Off; });
}

} // namespace

// Writes font data into the existing node objects, adding or removing nodes at the end until the
// counts match. Handles held elsewhere to the nodes that stay therefore remain usable. round
// applies the node rounding after each position is set; keepSelection decides whether the selected
// flags are taken.
void ContourImpl::takeFontData(const ts::Contour& source, bool round, bool keepSelection)
{
    ts::Contour stripped;
    const bool implied = hasImpliedStart(source);
    if (implied) {
        stripped = source;
        stripped.nodes.pop_front();
    }
    const ts::Contour& c = implied ? stripped : source;
    if (nodes.isEmpty())
        nodes.reserve(static_cast<int>(c.nodes.size()));
    const int want = static_cast<int>(c.nodes.size());
    while (nodes.size() > want) {
        detach(nodes.last());
        nodes.removeLast();
    }
    while (nodes.size() < want)
        nodes.append(ovNode(0.0, 0.0, ovNode::On));
    // Remembered because Move and On both become On below; toFontData() uses it to give the start
    // its Move kind back.
    m_startsWithMove = !c.nodes.empty() && c.nodes.front().kind == ts::Node::Move;
    int i = 0;
    for (const ts::Node& t : c.nodes) {
        const ovNode& n = nodes[i];
        n.setXY(QPointF(t.point.x, t.point.y), false);
        QString name = QString::fromStdString(t.name.str());
        // Names beginning with "._." are kept out of the nodes: one from the source is not taken,
        // and one already on a reused node is cleared by the next test.
        if (!name.isEmpty() && !name.startsWith(QLatin1String("._.")))
            n.setName(name);
        if (n.name().startsWith(QLatin1String("._.")))
            n.setName(QString());
        // A negative thickness stands for none set, so it is not stored as a property.
        // convertToTsContour() relies on the same convention when it fills in the pen's values.
        if (t.thickness >= 0)
            n.setProperty("thickness", double(t.thickness));
        // Proportions within 0.00001 of zero, or at -1 and below, are not stored, so a property
        // appears only for a real offset.
        if (std::fabs(t.proportion) > 0.00001f && t.proportion > -1)
            n.setProperty("proportion", double(t.proportion));
        if (round)
            n.rp();
        unsigned short kinds = 0;
        if (t.flags & ts::Node::interpolatedX)
            kinds |= ovNode::InterpolatedX;
        if (t.flags & ts::Node::interpolatedY)
            kinds |= ovNode::InterpolatedY;
        if (t.flags & ts::Node::G2)
            kinds |= ovNode::G2;
        if (keepSelection && (t.flags & ts::Node::selected))
            kinds |= ovNode::Selected;
        // The smooth flag is passed on for on-curve nodes alone; Off and Curve nodes take just the
        // translated flags.
        switch (t.kind) {
        case ts::Node::Move:
        case ts::Node::On: n.setNodeState(ovNode::On, kinds | (t.smooth ? ovNode::Smooth : 0)); break;
        case ts::Node::Off: n.setNodeState(ovNode::Off, kinds); break;
        case ts::Node::Curve: n.setNodeState(ovNode::Curve, kinds); break;
        }
        ++i;
    }
    if (!c.open)
        closed = true;
    clearSegments();
    updateIndices();
}

// --- construction --------------------------------------------------------------------------------

ovContour ovContour::createInstance() { return ovContour(ovObject(new ContourImpl)); }

ovContour::ovContour(const ts::Contour& c) : ovContour(&c, false)
{
    if (ContourImpl* k = d()) {
        // The font-data contour is taken as it is: its open flag and name included.
        k->closed = !c.open;
        if (!c.name.empty())
            k->setName(QString::fromStdString(c.name));
    }
}

ovContour::ovContour(const ts::Contour* c, bool round) : ovObject(new ContourImpl) { assign(c, round); }

ovContour::ovContour(const QVector<ovNode>& list, bool closed) : ovObject(new ContourImpl)
{
    // Goes through add(), so null entries are left out and each node is rounded. The closed flag
    // is set directly afterwards, which keeps a last node that lies on the first one.
    append(list);
    d()->closed = closed;
}

ovContour::ovContour(const QVector<QPointF>& points, ovNode::NodeType type, bool closed) : ovObject(new ContourImpl)
{
    ContourImpl* k = d();
    k->nodes.reserve(points.size());
    for (const QPointF& p : points)
        add(ovNode(p, type));
    if (closed) {
        k->closed = true;
    } else if (type == ovNode::Off && !k->nodes.isEmpty()) {
        // An open run of off-curve points has nothing to start or end on, so its two end points
        // become on-curve nodes. A closed run needs none, since its outline runs through implied
        // midpoints.
        k->nodes.first().setNodeType(ovNode::On);
        k->nodes.last().setNodeType(ovNode::On);
    }
}

ovContour::ovContour(const QList<QPointF>& points, ovNode::NodeType type, bool closed)
    : ovContour(points.toVector(), type, closed)
{
}

// Runs from the (x, y) corner along x first, then y, which is counter-clockwise with y pointing
// up. Closing goes through setClosed(), so for a rectangle of height 0 the fourth corner falls on
// the first and is dropped, leaving three nodes.
ovContour::ovContour(const QRectF& r) : ovObject(new ContourImpl)
{
    add(QPointF(r.x(), r.y()));
    add(QPointF(r.x() + r.width(), r.y()));
    add(QPointF(r.x() + r.width(), r.y() + r.height()));
    add(QPointF(r.x(), r.y() + r.height()));
    setClosed(true, true);
}

ovContour::ovContour(const QLineF& l) : ovObject(new ContourImpl)
{
    add(l.p1());
    add(l.p2());
}

// Gives a view of the contour as font data for reading; changes made to it are not taken back.
// tsContourEdit() is the way to edit.
const ts::Contour* ovContour::tsContour() const
{
    ContourImpl* c = d();
    return c ? &c->fontData() : nullptr;
}

ts::Contour* ovContour::tsContourEdit() const
{
    ContourImpl* c = d();
    return c ? &c->fontDataEdit() : nullptr;
}

// --- node access ---------------------------------------------------------------------------------

const QVector<ovNode>& ovContour::nodes() const
{
    ContourImpl* c = d();
    if (!c)
        return emptyNodes();
    c->sync();
    return c->nodes;
}

int ovContour::nodesCount() const { return nodes().size(); }

int ovContour::nodesCountNoCurve() const
{
    int n = 0;
    for (const ovNode& node : nodes())
        if (node.nodeType() != ovNode::Curve)
            ++n;
    return n;
}

ovNode ovContour::at(int i) const
{
    ContourImpl* c = d();
    if (!c)
        return ovNode();
    c->sync();
    const int n = c->nodes.size();
    if (c->closed) {
        // Negative positions count from the end of a closed contour, but no further than one
        // round: with four nodes -1 gives the last, -4 the first and -5 a null node. Positions
        // past the end wrap any number of times, and the test for n avoids a division by zero.
        if (i < -n)
            return ovNode();
        i = n ? (i + n) % n : 0;
    }
    return i >= 0 && i < n ? c->nodes[i] : ovNode();
}

ovNode ovContour::first() const
{
    const QVector<ovNode>& l = nodes();
    return l.isEmpty() ? ovNode() : l.first();
}

ovNode ovContour::last() const
{
    const QVector<ovNode>& l = nodes();
    return l.isEmpty() ? ovNode() : l.last();
}

ovNode ovContour::prevLast() const
{
    const QVector<ovNode>& l = nodes();
    return l.size() < 2 ? ovNode() : l[l.size() - 2];
}

bool ovContour::validateIndex(int& i) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    c->sync();
    return c->validateIndex(i);
}

// Leaves out untouched unless it returns true, both for an invalid index and for a node of another
// type.
bool ovContour::getNodeAt(int i, ovNode& out, ovNode::NodeType mask) const
{
    if (!validateIndex(i))
        return false;
    const ovNode& n = d()->nodes[i];
    if (!n.isType(mask))
        return false;
    out = n;
    return true;
}

bool ovContour::getPoint(int i, QPointF& out, ovNode::NodeType mask) const
{
    ovNode n;
    if (!getNodeAt(i, n, mask))
        return false;
    out = n.point();
    return true;
}

// Looks at the one node just before i and does not search further back for a matching type. When
// the neighbour exists but has another type, out still receives it and the result is false, so
// callers must test the result. getNext() behaves the same way.
bool ovContour::getPrev(int i, ovNode& out, ovNode::NodeType mask) const
{
    int k = i - 1;
    if (!validateIndex(k))
        return false;
    out = d()->nodes[k];
    return out.isType(mask);
}

bool ovContour::getNext(int i, ovNode& out, ovNode::NodeType mask) const
{
    int k = i + 1;
    if (!validateIndex(k))
        return false;
    out = d()->nodes[k];
    return out.isType(mask);
}

// The point variant goes through a local node, so out changes only when the neighbour matches the
// mask.
bool ovContour::getPrev(int i, QPointF& out, ovNode::NodeType mask) const
{
    ovNode n;
    if (!getPrev(i, n, mask))
        return false;
    out = n.point();
    return true;
}

bool ovContour::getNext(int i, QPointF& out, ovNode::NodeType mask) const
{
    ovNode n;
    if (!getNext(i, n, mask))
        return false;
    out = n.point();
    return true;
}

bool ovContour::getPrev(const ovNode& from, ovNode& out, ovNode::NodeType mask) const
{
    return getPrev(from.index(), out, mask);
}

bool ovContour::getNext(const ovNode& from, ovNode& out, ovNode::NodeType mask) const
{
    return getNext(from.index(), out, mask);
}

// k counts from the start and its sign is ignored. A closed contour wraps, so with three nodes k =
// 4 gives the second one.
bool ovContour::getFirstPoint(QPointF& out, int k) const
{
    int i = std::abs(k);
    if (!validateIndex(i))
        return false;
    out = d()->nodes[i].point();
    return true;
}

bool ovContour::getLastPoint(QPointF& out, int k) const
{
    // With four nodes k = 0 is index 3 and k = 1 is index 2. An empty contour starts from -1,
    // which validateIndex() rejects.
    int i = nodesCount() - 1 - std::abs(k);
    if (!validateIndex(i))
        return false;
    out = d()->nodes[i].point();
    return true;
}

ovNode ovContour::setPoint(int i, const QPointF& p) const
{
    if (!validateIndex(i))
        return ovNode();
    const ovNode n = d()->nodes[i];
    n.setXY(p, true);
    return n;
}

ovNode ovContour::setPrev(int i, const QPointF& p) const { return setPoint(i - 1, p); }
ovNode ovContour::setNext(int i, const QPointF& p) const { return setPoint(i + 1, p); }

bool ovContour::hasNode(const ovNode& n) const
{
    if (n.isNull())
        return false;
    for (const ovNode& m : nodes())
        if (m == n)
            return true;
    return false;
}

// An id of 0 means no node, here and in findNode(), so it cannot match a node.
bool ovContour::hasNodeId(unsigned long long id) const { return id != 0 && !findNode(id).isNull(); }

ovNode ovContour::findNode(unsigned long long id) const
{
    if (id == 0)
        return ovNode();
    for (const ovNode& m : nodes())
        if (m.identity() == id)
            return m;
    return ovNode();
}

bool ovContour::findNode(ovNode& out, const QString& name) const
{
    for (const ovNode& m : nodes())
        if (m.name() == name) {
            out = m;
            return true;
        }
    return false;
}

// An open contour has ends and a closed one does not, so the result is false for any node of a
// closed contour. Curve handles do not count as ends either.
bool ovContour::isFirst(const ovNode& n) const
{
    ContourImpl* c = d();
    if (!c || c->closed || n.nodeType() == ovNode::Curve)
        return false;
    return n.index() == 0;
}

bool ovContour::isLast(const ovNode& n) const
{
    ContourImpl* c = d();
    if (!c || c->closed || n.nodeType() == ovNode::Curve)
        return false;
    return n.index() == nodesCount() - 1;
}

// dist is a limit on entry and the distance found on return. Only a strictly nearer node replaces
// the best so far: with a limit of 10 and nodes at distances 12, 7 and 7, the first of the two at
// 7 wins and dist becomes 7. On failure out and dist keep their values.
bool ovContour::findNearestNodeInList(const QVector<ovNode>& list, const QPointF& p, ovNode& out,
                                      ovNode::NodeType mask, double& dist)
{
    double best = dist;
    ovNode found;
    for (const ovNode& n : list) {
        bool candidate = n.isType(mask);
        if (!candidate && n.nodeType() == ovNode::Curve) {
            // A handle counts when the segment it shapes is picked by its on-curve node.
            ovNode on;
            if (!n.findNext(on, ovNode::On, 3))
                n.findPrev(on, ovNode::On, 3);
            candidate = !on.isNull() && on.hasProperty("_mask_selection");
        }
        if (!candidate)
            continue;
        const double dd = n.distanceTo(p);
        if (dd < best) {
            best = dd;
            found = n;
        }
    }
    if (found.isNull())
        return false;
    out = found;
    dist = best;
    return true;
}

bool ovContour::findNearestNode(const QPointF& p, ovNode& out, ovNode::NodeType mask, double& dist) const
{
    return findNearestNodeInList(nodes(), p, out, mask, dist);
}

bool ovContour::findNearestNodeOn(const QPointF& p, ovNode& out) const
{
    // Acts as a hit tolerance: an on-curve node 0.1 or more away from p is not found.
    double dist = 0.1;
    return findNearestNode(p, out, ovNode::On, dist);
}

// Box around all nodes, handles included, so it can be larger than the drawn curve. The pending
// transform is not applied. A box with neither width nor height counts as not computed, so
// contours whose nodes all share one point are measured on each call.
QRectF ovContour::boundingBox() const
{
    ContourImpl* c = d();
    if (!c)
        return QRectF();
    c->sync();
    if (c->nodeBox.width() == 0 && c->nodeBox.height() == 0) {
        QPolygonF poly;
        for (const ovNode& n : c->nodes)
            if (!n.isNull())
                poly << n.point();
        c->nodeBox = poly.boundingRect();
    }
    return c->nodeBox;
}

QRectF ovContour::getSelectedBoundingBox() const
{
    QPolygonF poly;
    for (const ovNode& n : nodes())
        if (n.isSelected())
            poly << n.point();
    return poly.isEmpty() ? QRectF(0, 0, 0, 0) : poly.boundingRect();
}

// --- editing the node list -----------------------------------------------------------------------

void ovContour::add(const ovNode& n) const
{
    ContourImpl* c = d();
    if (!c || n.isNull())
        return;
    c->sync();
    // The new node takes the old list size as its index, which is its position once appended. The
    // nodes before it keep theirs, so no renumbering is needed.
    c->attach(n, c->nodes.size());
    n.rp();
    c->nodes.append(n);
    c->clearSegments();
}

void ovContour::add(const QPointF& p) const { add(ovNode(p, ovNode::On)); }

void ovContour::insert(int pos, const ovNode& n) const
{
    ContourImpl* c = d();
    if (!c || n.isNull())
        return;
    c->sync();
    n.rp();
    // The index is a placeholder; updateIndices() at the end gives this node and all those behind
    // it their real positions.
    c->attach(n, -1);
    if (pos < 0)
        c->nodes.prepend(n);
    else if (pos < c->nodes.size())
        c->nodes.insert(pos, n);
    else
        c->nodes.append(n);
    c->clearSegments();
    c->updateIndices();
}

void ovContour::insert(int pos, const QVector<ovNode>& list) const
{
    ContourImpl* c = d();
    if (!c || list.isEmpty())
        return;
    c->sync();
    if (pos < 0)
        pos = 0;
    for (const ovNode& n : list)
        n.rp();
    if (pos < c->nodes.size()) {
        QVector<ovNode> merged;
        merged.reserve(c->nodes.size() + list.size());
        // Built in one step from the part before pos, the new nodes and the rest, rather than
        // shifting the tail for each node. Null entries are not filtered here as the single-node
        // insert() does.
        merged << c->nodes.mid(0, pos) << list << c->nodes.mid(pos);
        c->nodes = merged;
    } else {
        c->nodes << list;
    }
    c->clearSegments();
    c->updateIndices();
}

void ovContour::append(const QVector<ovNode>& list) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    c->nodes.reserve(c->nodes.size() + list.size());
    for (const ovNode& n : list)
        add(n);
    c->clearSegments();
    c->updateIndices();
}

// Moves the nodes instead of copying them: other is left empty and open, and its node objects now
// belong to this contour. Appending a contour to itself is refused because takeNodes() would empty
// it first.
void ovContour::append(const ovContour& other) const
{
    if (!d() || !other.isLive() || other.nodesCount() == 0 || other == *this)
        return;
    append(other.takeNodes());
}

void ovContour::appendMapped(const QVector<ovNode>& list, const QTransform& t) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    c->nodes.reserve(c->nodes.size() + list.size());
    for (const ovNode& n : list)
        add(n.cloneMapped(t));
    c->clearSegments();
    c->updateIndices();
}

// The nodes added are mapped clones, yet other is emptied just as in append().
void ovContour::appendMapped(const ovContour& other, const QTransform& t) const
{
    if (!d() || !other.isLive() || other == *this)
        return;
    appendMapped(other.takeNodes(), t);
}

void ovContour::appendFront(const ovContour& other) const
{
    ContourImpl* c = d();
    if (!c || !other.isLive() || other.nodesCount() == 0 || other == *this)
        return;
    c->sync();
    QVector<ovNode> front = other.takeNodes();
    front << c->nodes;
    c->nodes = front;
    c->clearSegments();
    c->updateIndices();
}

// Joins two runs that share a point: when the contour ends at (10, 0) and the list starts there,
// the list's first node is skipped and the existing one stays. Otherwise the whole list is
// appended.
void ovContour::fastAppend(const QVector<ovNode>& list) const
{
    ContourImpl* c = d();
    if (!c || list.isEmpty())
        return;
    c->sync();
    if (!c->nodes.isEmpty() && !list.first().isNull() && ovFuzzyEqual(c->nodes.last().point(), list.first().point()))
        append(list.mid(1));
    else
        append(list);
}

void ovContour::setNodes(const QVector<ovNode>& list) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    // The old nodes are detached before the new list goes in. A node present in both lists is
    // attached again by updateIndices(); detaching afterwards would leave it listed here without a
    // contour.
    for (const ovNode& n : c->nodes)
        ContourImpl::detach(n);
    c->nodes = list;
    c->clearSegments();
    c->updateIndices();
    changed();
}

// Copies values into this contour's own nodes rather than taking over the nodes of the list, so
// both contours stay independent. Nodes are added or removed at the end to match the count, and
// update() then refreshes everything derived.
void ovContour::assign(const QVector<ovNode>& list, bool withSelected) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    while (c->nodes.size() > list.size()) {
        ContourImpl::detach(c->nodes.last());
        c->nodes.removeLast();
    }
    while (c->nodes.size() < list.size())
        c->nodes.append(ovNode(0.0, 0.0, ovNode::On));
    for (int i = 0; i < list.size(); ++i) {
        const ovNode& n = c->nodes[i];
        n.assign(list[i], withSelected);
        n.rp();
        c->attach(n, i);
    }
    c->update();
}

void ovContour::assign(const ovContour& other, bool withSelected) const
{
    if (!d() || other == *this)
        return;
    assign(other.nodes(), withSelected);
    setClosed(other.isClosed(), true);
}

void ovContour::assign(const ts::Contour* t, bool round) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    if (!t) {
        clearNodes();
        return;
    }
    c->sync();
    c->takeFontData(*t, round, false);
    c->update();
}

void ovContour::replace(const ovNode& oldNode, const ovNode& newNode) const
{
    ContourImpl* c = d();
    if (!c || newNode.isNull())
        return;
    c->sync();
    const int i = c->nodes.indexOf(oldNode);
    if (i < 0)
        return;
    newNode.rp();
    // Detaching comes before attaching, so replacing a node with itself still leaves it linked to
    // the contour.
    ContourImpl::detach(oldNode);
    c->nodes[i] = newNode;
    c->attach(newNode, i);
    c->clearSegments();
}

void ovContour::removeAt(int i) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    if (i < 0 || i >= c->nodes.size())
        return;
    const ovNode gone = c->nodes[i];
    ovNode before, after;
    // The neighbours are searched while the node is still attached and listed, since the search
    // starts from its place in the contour.
    const bool hasBefore = gone.findPrev(before, ovNode::On, 3);
    const bool hasAfter = gone.findNext(after, ovNode::On, 3);
    const bool wasOn = gone.isOn();
    ContourImpl::detach(gone);
    c->nodes.removeAt(i);
    c->clearSegments();
    if (wasOn)
        c->updateIndices();
    // The neighbours' sides changed: an on-curve node left a new line or curve between them, a
    // handle left a curve side that no longer is one.
    for (const ovNode& n : {hasBefore ? before : ovNode(), hasAfter ? after : ovNode()}) {
        // A neighbour that is no longer in the list, such as the removed node itself, is skipped.
        if (n.isNull() || !hasNode(n))
            continue;
        if (wasOn)
            n.canBeSmooth(true);
        else
            n.setSmooth(false, false);
    }
    changed();
    c->updateIndices();
}

void ovContour::removeOne(const ovNode& n) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    const int i = c->nodes.indexOf(n);
    ContourImpl::detach(n);
    if (i >= 0)
        c->nodes.removeAt(i);
    c->clearSegments();
    changed();
}

void ovContour::removeLast() const
{
    const ovNode n = last();
    if (!n.isNull())
        removeOne(n);
}

void ovContour::pop_back() const
{
    ContourImpl* c = d();
    // The emptiness test goes through nodes(), which syncs, so edits waiting in the font-data copy
    // are in the list before its last node is cut off.
    if (!c || nodes().isEmpty())
        return;
    c->nodes.removeLast();
    c->clearSegments();
    changed();
}

void ovContour::pop_front() const
{
    ContourImpl* c = d();
    if (!c || nodes().isEmpty())
        return;
    c->nodes.removeFirst();
    c->clearSegments();
}

ovNode ovContour::takeFirst() const
{
    ContourImpl* c = d();
    if (!c || nodes().isEmpty())
        return ovNode();
    changed();
    c->clearSegments();
    return c->nodes.takeFirst();
}

ovNode ovContour::takeLast() const
{
    ContourImpl* c = d();
    if (!c || nodes().isEmpty())
        return ovNode();
    changed();
    c->clearSegments();
    return c->nodes.takeLast();
}

// Detaches the nodes before dropping them, so that handles kept by others do not still point here.
// The contour also becomes open.
void ovContour::clearNodes() const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    for (const ovNode& n : c->nodes)
        ContourImpl::detach(n);
    c->nodes.clear();
    c->closed = false;
    c->clearSegments();
}

QVector<ovNode> ovContour::takeNodes() const
{
    // This has to be a copy: nodes() returns a reference to the very list that clearNodes()
    // empties on the next line.
    const QVector<ovNode> out = nodes();
    clearNodes();
    return out;
}

void ovContour::reserve(int n) const
{
    if (ContourImpl* c = d())
        c->nodes.reserve(n);
}

void ovContour::updateIndices() const
{
    if (ContourImpl* c = d()) {
        c->sync();
        c->updateIndices();
    }
}

void ovContour::move(const QPointF& offset) const
{
    for (const ovNode& n : nodes()) {
        n.move(offset, false);
        n.rp();
    }
}

void ovContour::doRound() const { doRoundNodes(nodes()); }

void ovContour::doRoundNodes(const QVector<ovNode>& list)
{
    // On-curve nodes carry their handles along, so a rounded corner keeps its tangents.
    for (const ovNode& n : list) {
        if (!n.isOn())
            continue;
        // The shift is measured before the node moves; taken afterwards it would be zero and the
        // handles would stay behind. With rounding to whole units, a node at x = 10.4 and its
        // handle at 10.6 go to 10 and 10.2, and the second loop brings the handle to 10. Rounded
        // alone, the handle would go to 11 and tilt the tangent.
        const QPointF offset = _rp(n.point()) - n.point();
        n.setXY(_rp(n.point()), false);
        for (bool forward : {true, false}) {
            ovNode h;
            const bool handle = forward ? n.getNext(h, ovNode::NodeType(ovNode::Off | ovNode::Curve))
                                        : n.getPrev(h, ovNode::NodeType(ovNode::Off | ovNode::Curve));
            if (handle)
                h.setXY(h.point() + offset, false);
        }
    }
    for (const ovNode& n : list)
        if (!n.isOn())
            n.setXY(_rp(n.point()), false);
}

// --- closed flag and direction -------------------------------------------------------------------

bool ovContour::isClosed() const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    // The flag is read with the block: a contour whose nodes are still stored needs no decoding.
    if (!c->needComplete())
        c->sync();
    return c->closed;
}

// Without adjustNodes only the flag changes. With it, the node list is adapted so that the outline
// keeps its shape, and an empty contour ends up open whatever was asked for.
void ovContour::setClosed(bool closed, bool adjustNodes) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    if (!adjustNodes) {
        c->closed = closed;
        return;
    }
    if (c->closed == closed)
        return;
    if (c->nodes.isEmpty()) {
        c->closed = false;
        return;
    }
    if (closed) {
        const ovNode& last = c->nodes.last();
        // A closed contour returns to its start by itself, so an on-curve end that repeats the
        // first point would add a side of no length. A last node that is a handle is kept, since
        // it shapes the closing curve.
        if (c->nodes.size() > 1 && last.isOn() && manhattan(c->nodes.first().point(), last.point()) < 0.01) {
            ContourImpl::detach(last);
            c->nodes.removeLast();
        }
        c->closed = true;
        return;
    }
    c->closed = false;
    // Opening would lose the closing side, so a clone of the start is added as a real end: a
    // closed square of four nodes becomes an open run of five. Closing it again drops the fifth
    // node, which lies on the first. A clone is needed because a node has a single index.
    ovNode copy(c->nodes.first().impl()->clone());
    c->attach(copy, c->nodes.size());
    c->nodes.append(copy);
    c->clearSegments();
    c->updateIndices();
}

void ovContour::reverse() const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    QVector<ovNode>& l = c->nodes;
    if (l.size() < 2)
        return;
    std::reverse(l.begin(), l.end());
    if (c->closed) {
        // The start node stays the start: the node that was first is now last.
        const ovNode& head = l.first();
        const ovNode& tail = l.last();
        // For A, c1, c2, B, c3, c4 the reversal gives c4, c3, B, c2, c1, A; the first node is a
        // handle, so A moves to the front and the result is A, c4, c3, B, c2, c1. Nothing moves
        // when both ends are on-curve at the same point, since either one can serve as the start.
        if (!head.isOn() || (tail.isOn() && !ovFuzzyEqual(head.point(), tail.point())))
            l.prepend(l.takeLast());
    }
    // These caches depend on the direction of the contour. The node box does not, because the
    // points stay where they are, so it is kept.
    c->polygonSquare = 0;
    c->areaValue = 0;
    c->areaValid = false;
    c->wholePath = QPainterPath();
    c->clearSegments();
    c->updateIndices();
}

// Reverses a clone, so this contour and its nodes are not touched. A null handle gives a null
// contour.
ovContour ovContour::reversed() const
{
    const ovContour r = clone();
    r.reverse();
    return r;
}

// --- selection -----------------------------------------------------------------------------------

bool ovContour::hasAnyNodeSelected() const
{
    for (const ovNode& n : nodes())
        if (n.isSelected())
            return true;
    return false;
}

// Handles are ignored, so a contour counts as fully selected when its on-curve nodes are. One
// without on-curve nodes, even an empty one, gives true.
bool ovContour::isAllNodesSelected() const
{
    for (const ovNode& n : nodes())
        if (n.isOn() && !n.isSelected())
            return false;
    return true;
}

bool ovContour::hasSelected(int mode) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    c->sync();
    c->_update_selection_range();
    // State 4 records that nothing is selected, as distinct from 0, which means not computed yet;
    // it is turned into 0 here so that its bit cannot match a mode. All bits of mode must be
    // present: the fully selected state 3 satisfies modes 1, 2 and 3.
    const int state = c->selectionState == 4 ? 0 : c->selectionState;
    return (state & mode) == mode;
}

bool ovContour::unselectAll() const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    bool any = false;
    for (const ovNode& n : nodes())
        if (n.isSelected()) {
            n.setSelected(false);
            any = true;
        }
    // The result is known without a scan, so the summary is written directly and hasSelected()
    // need not work it out. It comes after the loop, so whatever the node calls do to these
    // fields, they end up in this state.
    c->selectionState = 4;
    c->selectionFirst = c->selectionEnd = 0;
    c->selectionStale = false;
    if (any)
        c->selectionPathsStale = true;
    return any;
}

bool ovContour::setSelectedNodes(bool on) const
{
    ContourImpl* c = d();
    if (!c)
        return false;
    bool any = false;
    for (const ovNode& n : nodes()) {
        // Sets the bit in the node's state directly and skips nodes that already have it as
        // wanted, so the return value tells whether anything changed. Handles are included.
        NodeImpl* k = n.node_impl();
        if (!k || bool(k->state & ovNode::Selected) == on)
            continue;
        k->state = on ? (k->state | ovNode::Selected) : (k->state & ~ovNode::Selected);
        any = true;
    }
    c->selectionState = on && !c->nodes.isEmpty() ? 3 : 4;
    c->selectionFirst = 0;
    // The selected range is half-open: from 0 up to the node count when everything is selected,
    // and 0 to 0 when nothing is.
    c->selectionEnd = c->selectionState == 3 ? c->nodes.size() : 0;
    c->selectionStale = false;
    if (any)
        c->selectionPathsStale = true;
    return any;
}

void ovContour::selectionChanged() const
{
    if (ContourImpl* c = d()) {
        c->selectedPath = QPainterPath();
        c->unselectedPath = QPainterPath();
        c->selectionStale = true;
        c->selectionPathsStale = true;
    }
}

// --- transformation ------------------------------------------------------------------------------

QTransform ovContour::transform() const
{
    ContourImpl* c = d();
    return c ? c->pending : QTransform();
}

void ovContour::setTransform(const QTransform& t, bool compose) const
{
    if (ContourImpl* c = d()) {
        // QTransform products apply the left factor first, so a composed t acts before what was
        // pending. With a scale by 2 pending and t a shift by 10, x = 1 goes to 11 and then to 22.
        c->pending = compose ? t * c->pending : t;
        changed();
    }
}

void ovContour::applyTransform(bool round) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    if (c->pending.isIdentity()) {
        if (round && ovPreferences::editorStrongRound())
            doRound();
        c->clearSegments();
        return;
    }
    if (c->nodes.isEmpty())
        return;
    const QTransform t = c->pending;
    // Reset before the nodes are mapped, because path() and convertToTsContour() apply the pending
    // transform too and would otherwise map the moved nodes a second time.
    c->pending = QTransform();
    applyTransform(t, round);
}

void ovContour::applyTransform(const QTransform& t, bool round) const
{
    ContourImpl* c = d();
    if (!c || nodes().isEmpty())
        return;
    const QVector<ovNode>& l = c->nodes;
    // A list that repeats its first node object as last must not map it twice.
    const int from = (l.size() > 1 && l.first() == l.last()) ? 1 : 0;
    for (int i = from; i < l.size(); ++i)
        l[i].setXY(t.map(l[i].point()), round);
    c->clearSegments();
    changed();
}

// --- clones and comparison -----------------------------------------------------------------------

ovContour ovContour::clone() const
{
    ContourImpl* c = d();
    return c ? ovContour(c->clone()) : ovContour();
}

// The strict check wants equal node types at each position. The loose one leaves out Curve handles
// and compares the remaining on/off pattern, so On, Curve, Curve, On matches On, On: a cubic and a
// line between the same nodes count as alike.
bool ovContour::isCompatible(const ovContour& other, bool strict) const
{
    if (isClosed() != other.isClosed())
        return false;
    const QVector<ovNode>& a = nodes();
    const QVector<ovNode>& b = other.nodes();
    if (strict) {
        if (a.size() != b.size())
            return false;
        for (int i = 0; i < a.size(); ++i)
            if (a[i].nodeType() != b[i].nodeType())
                return false;
        return true;
    }
    QVector<bool> onA, onB;
    for (const ovNode& n : a)
        if (!n.isCurve())
            onA << n.isOn();
    for (const ovNode& n : b)
        if (!n.isCurve())
            onB << n.isOn();
    return onA == onB;
}

// Tests whether other is the same outline at another place, within tol. Counts and box sizes are
// compared first because they are cheap and rule out most pairs before the nodes are visited. Two
// empty contours match and leave offset untouched; offset can be written even when the result is
// false.
bool ovContour::compare(const ovContour& other, double tol, QPointF& offset) const
{
    const int mine = nodesCount();
    if (mine != (other.isLive() ? other.nodesCount() : 0))
        return false;
    if (mine == 0)
        return true;
    const QRectF a = boundingBox(), b = other.boundingBox();
    if (std::abs(a.width() - b.width()) > tol || std::abs(a.height() - b.height()) > tol)
        return false;
    // The shift from this contour to other, taken at the left edges and at the edges with the
    // larger y. Boxes spanning y 0 to 10 and 5 to 15 give a y shift of 5.
    offset = QPointF(b.x() - a.x(), (b.y() + b.height()) - (a.y() + a.height()));
    const QVector<ovNode>& ours = nodes();
    const QVector<ovNode>& theirs = other.nodes();
    for (int i = 0; i < mine; ++i)
        if (!ours[i].compare(theirs[i], tol, offset))
            return false;
    return true;
}

bool ovContour::notifyContourRemoved() const
{
    ContourImpl* c = d();
    return c && c->notifyRemoval;
}

void ovContour::setNotifyContourRemoved(bool on) const
{
    if (ContourImpl* c = d())
        c->notifyRemoval = on;
}

// --- font-data views -----------------------------------------------------------------------------

double ovContour::area() const
{
    ContourImpl* c = d();
    if (!c)
        return 0;
    if (!c->areaValid) {
        c->sync();
        // Measured on a fresh conversion without the pending transform, so a scale that is still
        // pending does not show in the value.
        c->areaValue = c->toFontData().area();
        c->areaValid = true;
    }
    return c->areaValue;
}

ObjectImpl* ovContour::owner() const
{
    ContourImpl* c = d();
    return c ? c->owner : nullptr;
}

void ovContour::setOwner(ObjectImpl* owner) const
{
    // The type test guards the cast, so calling this on an object of another kind does nothing.
    if (ContourImpl* c = static_cast<ContourImpl*>(type() == 47 ? impl() : nullptr))
        c->owner = owner;
}

void ovContour::convertToTsContour(ts::Contour& out, const QTransform& t, const PenParameters* pen) const
{
    ContourImpl* c = d();
    if (!c)
        return;
    c->sync();
    out = c->toFontData();
    // The pending transform comes first and t second, the reverse of the order in setTransform().
    // With a scale by 2 pending and a shift by 10 as t, x = 1 goes to 2 and then to 12. The
    // contour's own nodes stay as they are, since only out is mapped.
    const QTransform m = c->pending * t;
    if (!m.isIdentity())
        for (ts::Node& n : out.nodes) {
            const QPointF q = m.map(QPointF(n.point.x, n.point.y));
            n.point = ts::Point(q.x(), q.y());
        }
    if (pen)
        for (ts::Node& n : out.nodes)
            if (n.thickness < 0) {
                n.thickness = static_cast<float>(pen->thickness);
                // The pen measures its proportion from 0 to 1 with 0.5 as the middle, while nodes
                // store the offset from the middle: 0.5 becomes 0 and 0.75 becomes 0.25. Nodes
                // with a thickness of their own keep both values.
                n.proportion = static_cast<float>(pen->proportion - 0.5);
            }
}

QPainterPath ovContour::path() const
{
    QPainterPath p;
    ContourImpl* c = d();
    if (!c)
        return p;
    if (!c->wholePath.isEmpty())
        return c->wholePath;
    c->sync();
    appendContourPath(p, c->toFontData(), c->pending);
    return p;
}

// Adds one contour as a subpath, mapping every point through t first. Off-curve points are
// collected until the next on-curve node, which then decides whether the run becomes a line, a
// cubic or a chain of quadratics.
void appendContourPath(QPainterPath& path, const ts::Contour& c, const QTransform& t)
{
    std::vector<const ts::Node*> nodes;
    nodes.reserve(c.nodes.size());
    for (const ts::Node& n : c.nodes)
        nodes.push_back(&n);
    const size_t count = nodes.size();
    if (count == 0)
        return;
    auto pt = [&](const ts::Node* n) { return t.map(QPointF(n->point.x, n->point.y)); };
    // A closed contour may start on an off-curve node: begin at its first on-curve one.
    size_t start = 0;
    if (!c.open) {
        while (start < count && !nodes[start]->isOn())
            ++start;
        if (start == count) {
            // Only quadratic off-curve points: the implied midpoints carry the outline.
            const QPointF a = pt(nodes[0]), b = pt(nodes[1 % count]);
            path.moveTo((a + b) / 2);
            // Starts midway between points 0 and 1, takes each point from 1 on as a control point,
            // and ends with point 0, whose curve arrives back at that midpoint. The modulo keeps
            // the indices valid even for a single point.
            for (size_t i = 1; i <= count; ++i) {
                const QPointF cp = pt(nodes[i % count]);
                const QPointF next = pt(nodes[(i + 1) % count]);
                path.quadTo(cp, (cp + next) / 2);
            }
            path.closeSubpath();
            return;
        }
    }
    // A closed contour takes one step more, which brings it back to its start node, so handles
    // after the last on-curve node shape the closing side.
    const size_t steps = c.open ? count : count + 1;
    path.moveTo(pt(nodes[start]));
    std::vector<QPointF> pending;
    bool cubic = false;
    for (size_t k = 1; k < steps; ++k) {
        const ts::Node* n = nodes[(start + k) % count];
        if (!n->isOn()) {
            pending.push_back(pt(n));
            // One cubic point marks the whole run as cubic, and the flag is cleared along with the
            // run at each on-curve node.
            cubic = cubic || n->isCubic();
            continue;
        }
        const QPointF p = pt(n);
        if (pending.empty()) {
            path.lineTo(p);
        } else if (cubic && pending.size() >= 2) {
            path.cubicTo(pending[0], pending[1], p);
        } else if (cubic) {
            // A single cubic handle cannot make a cubic segment, so it serves as the control point
            // of a quadratic.
            path.quadTo(pending[0], p);
        } else {
            // Between two neighbouring quadratic control points lies an implied on-curve point at
            // their middle: (10, 0) and (20, 10) join at (15, 5). The last control point leads to
            // the real node p.
            for (size_t i = 0; i + 1 < pending.size(); ++i)
                path.quadTo(pending[i], (pending[i] + pending[i + 1]) / 2);
            path.quadTo(pending.back(), p);
        }
        pending.clear();
        cubic = false;
    }
    if (!c.open)
        path.closeSubpath();
}

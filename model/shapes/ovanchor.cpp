// Anchors of nodes to guidelines: binding, re-applying, records by index into the owner.
#include "model/shapes/ovanchor.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapedata.h"
#include "model/storage/blockvalueskip.h"
#include "model/storage/datablock.h"

#include <QLineF>

#include <cmath>

namespace {

// These tags identify the values in stored blocks and are shared by writeDataBlock and
// readDataBlock; a changed number would make earlier blocks lose that value on reading.
constexpr int kTagFlags = -13;
constexpr int kTagIndex = -16;
constexpr int kTagContourIx = -152;
constexpr int kTagVertIx = -204;
constexpr int kTagHorzIx = -205;


} // namespace

void AnchorImpl::release()
{
    ObjectImpl::release();
    owner = ovObject();
}

void ovAnchor::setOwner(const ovObject& o) const
{
    if (AnchorImpl* a = d()) {
        a->owner = o;
        // Weak, so that the anchor does not keep its owner alive.
        a->owner.setWeakRef(true);
    }
}

void ovAnchor::added() const
{
    if (AnchorImpl* a = d())
        a->added();
}

void ovAnchor::removed() const
{
    if (AnchorImpl* a = d())
        a->removed();
}

void ovAnchor::updateAnchor() const
{
    if (AnchorImpl* a = d())
        a->updateAnchor();
}

// --- node to guideline coordinates ---------------------------------------------------------------

void NodeToGuidelineCoordsAnchorImpl::release()
{
    AnchorImpl::release();
    node = ovNode();
    vertGuideline = ovObject();
    horzGuideline = ovObject();
    pin = ovObject();
    shape = ovObject();
}

// An anchor needs a live node and at least one thing to hold it to: a valid guideline in either
// direction, or a valid pin whose owner is still live.
bool NodeToGuidelineCoordsAnchorImpl::isValid() const
{
    const ovPinPoint p(pin);
    return node.isLive() && (ovGuideLine(vertGuideline).isValid() || ovGuideLine(horzGuideline).isValid() ||
                             (p.isValid() && p.owner().isLive()));
}

bool NodeToGuidelineCoordsAnchorImpl::hasObject(const ovObject& o) const
{
    // An empty object is refused first, so that it does not count as equal to an empty guideline
    // slot.
    return o.impl() && (o == node || o == vertGuideline || o == horzGuideline);
}

// Compares the node, both guidelines, the flags and the exact multipliers; the pin and its element
// play no part.
bool NodeToGuidelineCoordsAnchorImpl::isEqual(const ovObject& other) const
{
    const NodeToGuidelineCoordsAnchorImpl* a = ovNodeToGuidelineCoordsAnchor(other).d();
    return a && a->node == node && a->vertGuideline == vertGuideline && a->horzGuideline == horzGuideline &&
           a->anchorFlags == anchorFlags && a->horzMultiplier == horzMultiplier && a->vertMultiplier == vertMultiplier;
}

// With two usable guidelines the node goes to their crossing. With one it keeps one coordinate and
// takes the other from the line. A pin does not move the node here.
void NodeToGuidelineCoordsAnchorImpl::updateAnchor()
{
    if (!node.isLive())
        return;
    const ovGuideLine v(vertGuideline), h(horzGuideline);
    QPointF p = node.point();
    const QLineF lv(v.centerPoint(), v.vectorPoint()), lh(h.centerPoint(), h.vectorPoint());
    // A guideline in the vertical slot must cross every height, so one lying flat is ignored; this
    // also keeps the division below away from zero. The horizontal slot has the mirrored rule.
    const bool useV = v.isValid() && lv.dy() != 0;
    const bool useH = h.isValid() && lh.dx() != 0;
    if (useV && useH) {
        QPointF cross;
        // Crossings beyond the two points that define each line count too, as guidelines are
        // endless. Parallel lines leave the node where it is.
        if (lv.intersects(lh, &cross) != QLineF::NoIntersection)
            p = cross;
    } else if (useV) {
        // For a line from (100, 0) to (120, 100) and a node at y = 50, x becomes 100 + 50 * 20 /
        // 100 = 110.
        p.setX(lv.x1() + (p.y() - lv.y1()) * lv.dx() / lv.dy());
    } else if (useH) {
        p.setY(lh.y1() + (p.x() - lh.x1()) * lh.dy() / lh.dx());
    }
    // The node is written only when its position really changes.
    if (p != node.point())
        node.setXY(p, false);
}

// Stores positions in the owner's lists instead of the objects. Without live owner content every
// index stays -1, and resolve refuses such a record. The last arguments, 0 and -1, are the values
// readDataBlock starts from, so the two must stay in step.
void NodeToGuidelineCoordsAnchorImpl::writeDataBlock(BlockWriter& w)
{
    int contourIx = -1, nodeIx = -1, vIx = -1, hIx = -1;
    if (ShapeDataImpl* d = ovShapeData(owner).live()) {
        const ovContour c = node.contour();
        contourIx = d->contours.indexOf(c);
        nodeIx = contourIx >= 0 ? c.nodes().indexOf(node) : -1;
        vIx = vertGuideline.impl() ? d->guidelines.indexOf(vertGuideline) : -1;
        hIx = horzGuideline.impl() ? d->guidelines.indexOf(horzGuideline) : -1;
    }
    w.appendValue(kTagFlags, int(anchorFlags), 0);
    w.appendValue(kTagContourIx, contourIx, -1);
    w.appendValue(kTagIndex, nodeIx, -1);
    w.appendValue(kTagVertIx, vIx, -1);
    w.appendValue(kTagHorzIx, hIx, -1);
}

// Reads plain indices only; node and guidelines are not set until resolve is given the lists they
// point into.
bool NodeToGuidelineCoordsAnchorImpl::readDataBlock(BlockReader& r)
{
    anchorFlags = 0;
    readContourIx = readNodeIx = readVertIx = readHorzIx = -1;
    int tag = 0;
    bool stop = false;
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagFlags: {
            int m = 0;
            r.readValue(m);
            // Only the low three bits are taken from the stored flags.
            anchorFlags = unsigned(m) & 7u;
            break;
        }
        case kTagContourIx: r.readValue(readContourIx); break;
        case kTagIndex: r.readValue(readNodeIx); break;
        case kTagVertIx: r.readValue(readVertIx); break;
        case kTagHorzIx: r.readValue(readHorzIx); break;
        default:
            // Unknown tags are stepped over. If that fails, the position of the next tag is not
            // known and reading ends, keeping the values read so far; the flag is needed because
            // break leaves only the switch.
            if (!skipBlockValue(r))
                stop = true;
            break;
        }
        if (stop)
            break;
    }
    return true;
}

// Turns the indices read into objects. A contour or node index out of range fails before anything
// is changed, while a missing guideline just leaves its slot empty.
bool NodeToGuidelineCoordsAnchorImpl::resolve(const QList<ovContour>& contours, const QList<ovObject>& guidelines)
{
    if (readContourIx < 0 || readContourIx >= contours.size())
        return false;
    const ovContour& c = contours.at(readContourIx);
    if (readNodeIx < 0 || readNodeIx >= c.nodesCount())
        return false;
    node = c.at(readNodeIx);
    auto pick = [&guidelines](int ix) { return ix >= 0 && ix < guidelines.size() ? guidelines.at(ix) : ovObject(); };
    vertGuideline = pick(readVertIx);
    horzGuideline = pick(readHorzIx);
    // The bound flags follow the guidelines actually found and replace what was stored.
    setAnchorFlag(BoundVertically, vertGuideline.isLive());
    setAnchorFlag(BoundHorizontally, horzGuideline.isLive());
    return true;
}

ovNodeToGuidelineCoordsAnchor::ovNodeToGuidelineCoordsAnchor(const ovNode& n)
    : ovAnchor(ovObject(new NodeToGuidelineCoordsAnchorImpl))
{
    d()->node = n;
}

ovContour ovNodeToGuidelineCoordsAnchor::contour() const { return d() ? d()->node.contour() : ovContour(); }

namespace {

// Shared by both guideline setters; slot refers to a member of the anchor itself. The old
// guideline is unregistered while the slot still holds it, and the node is moved last, when slot
// and flags are up to date. An empty object unbinds that direction.
void attach(NodeToGuidelineCoordsAnchorImpl* a, ovObject& slot, const ovObject& g, unsigned int boundBit)
{
    if (slot == g)
        return;
    if (slot.impl())
        a->independent(slot);
    slot = g;
    const ovGuideLine line(g);
    a->setAnchorFlag(boundBit, line.isValid());
    if (line.isValid() && line.style() != gsShapeGuideline)
        a->setAnchorFlag(AnchorImpl::GlobalAnchor, true);
    if (g.impl())
        a->dependent(g);
    a->updateAnchor();
}

} // namespace

void ovNodeToGuidelineCoordsAnchor::setVertGuideline(const ovObject& g) const
{
    if (NodeToGuidelineCoordsAnchorImpl* a = d())
        attach(a, a->vertGuideline, g, AnchorImpl::BoundVertically);
}

void ovNodeToGuidelineCoordsAnchor::setHorzGuideline(const ovObject& g) const
{
    if (NodeToGuidelineCoordsAnchorImpl* a = d())
        attach(a, a->horzGuideline, g, AnchorImpl::BoundHorizontally);
}

void ovNodeToGuidelineCoordsAnchor::setMultipliers(double horz, double vert) const
{
    // Only stores the factors; the node is not moved.
    if (NodeToGuidelineCoordsAnchorImpl* a = d()) {
        a->horzMultiplier = horz;
        a->vertMultiplier = vert;
    }
}

bool ovNodeToGuidelineCoordsAnchor::hasLivePin() const
{
    const ovPinPoint p = pinPoint();
    return p.isValid() && p.owner().isLive();
}

namespace {

// The pin in the node's space: the element that places it maps it there.
QPointF placedPin(const ovNodeToGuidelineCoordsAnchor& a)
{
    const QPointF p = a.pinPoint().point();
    const ovShape element(a.shape());
    // Without a live element the pin's own coordinates are used as they are.
    return element.isLive() ? element.transform().map(p) : p;
}

} // namespace

// A valid guideline goes before the pin. A pin placed at (30, 40) gives a line from there to (31,
// 40), whose length only shows the direction. With neither, the line is null.
QLineF ovNodeToGuidelineCoordsAnchor::virtualHorzLine() const
{
    const ovGuideLine g = horzGuideline();
    if (g.isValid())
        return QLineF(g.centerPoint(), g.vectorPoint());
    if (!hasLivePin())
        return QLineF();
    const QPointF p = placedPin(*this);
    return QLineF(p, p + QPointF(1, 0));
}

// The same choice as for the horizontal line, with the pin's line running from (30, 40) to (30,
// 41).
QLineF ovNodeToGuidelineCoordsAnchor::virtualVertLine() const
{
    const ovGuideLine g = vertGuideline();
    if (g.isValid())
        return QLineF(g.centerPoint(), g.vectorPoint());
    if (!hasLivePin())
        return QLineF();
    const QPointF p = placedPin(*this);
    return QLineF(p, p + QPointF(0, 1));
}

void ovNodeToGuidelineCoordsAnchor::setPinPoint(const ovObject& pin, const ovObject& shape) const
{
    if (NodeToGuidelineCoordsAnchorImpl* a = d()) {
        // Weak: the element owns the anchor through its content and may own the pin.
        a->pin = pin;
        a->pin.setWeakRef(true);
        a->shape = shape;
        a->shape.setWeakRef(true);
        a->changed();
    }
}

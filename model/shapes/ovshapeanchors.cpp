// Anchors that bind content nodes to guidelines, the permissions they leave a transform frame,
// pins of the content, and guideline nodes moved onto copied content.
#include "model/shapes/ovshape.h"

namespace {

// Caps the walk through included shapes, so shapes that include each other in a ring cannot
// recurse without end. Content at depth 64 still has its own anchors looked at, but not its
// includes.
constexpr int kMaxDepth = 64;

} // namespace

// --- content -------------------------------------------------------------------------------------

void ShapeDataImpl::addAnchor(const ovAnchor& a)
{
    if (!a.d())
        return;
    // The entry is filed under the anchor's own code, and removeAnchor asks the anchor for that
    // code again to find it. A code that changed in between would miss the entry.
    anchors.insert(a.anchorCode(), a);
    a.setOwner(ovObject(this));
    a.added();
    dependent(a);
    changed();
}

// Undoes addAnchor. The removed() hook runs while the owner is still set, so it can still reach
// this content.
void ShapeDataImpl::removeAnchor(const ovAnchor& a)
{
    if (!a.impl())
        return;
    anchors.remove(a.anchorCode());
    a.removed();
    a.setOwner(ovObject());
    independent(a);
    changed();
    // The interpolation goes with the last anchor. ovShape::linearInterpolator asks for a new one
    // when it finds none live.
    if (anchors.isEmpty() && linearInterpolation.isLive()) {
        linearInterpolation.release();
        linearInterpolation = ovObject();
    }
}

// Drops every anchor that refers to the object, where getAnchorFor stops at the first match.
void ShapeDataImpl::_remove_anchor_for(const ovObject& o)
{
    resetTransformationData(false);
    // erase returns the following entry, so the iterator advances by hand only when an anchor is
    // kept. Stepping after an erase would skip one.
    for (auto it = anchors.begin(); it != anchors.end();) {
        if (ovAnchor(it.value()).hasObject(o))
            it = anchors.erase(it);
        else
            ++it;
    }
}

void ShapeDataImpl::clearAnchors()
{
    resetTransformationData(false);
    for (const ovObject& o : anchors) {
        ovAnchor(o).removed();
        independent(o);
    }
    // Tested before the map is emptied, so clearing content that had no anchors reports no change.
    if (!anchors.isEmpty())
        changed();
    anchors.clear();
}

// Appends without clearing the list first, and the result speaks of the whole list. Pass an empty
// one to learn whether this content has anchors.
bool ShapeDataImpl::getAnchors(QList<ovAnchor>& out) const
{
    for (const ovObject& o : anchors)
        out.append(ovAnchor(o));
    return !out.isEmpty();
}

// Gives the first match in the map's order. When nothing matches, out keeps the value it came
// with.
bool ShapeDataImpl::getAnchorFor(const ovObject& o, ovAnchor& out) const
{
    for (const ovObject& a : anchors)
        if (ovAnchor(a).hasObject(o)) {
            out = ovAnchor(a);
            return true;
        }
    return false;
}

bool ShapeDataImpl::hasGlobalAnchoring(int depth) const
{
    for (const ovObject& a : anchors)
        if (ovAnchor(a).isGlobal())
            return true;
    // Comes after the loop over this content's own anchors, so the limit cuts off only deeper
    // levels.
    if (depth >= kMaxDepth)
        return false;
    for (const ovObject& o : includesList())
        if (ShapeImpl* s = ovShape(o).d())
            if (ShapeDataImpl* d = s->content())
                if (d->hasGlobalAnchoring(depth + 1))
                    return true;
    return false;
}

// Only ever turns flags off, so the caller must set all three to true beforehand. Restrictions
// from this content and from its included shapes add up in the same flags.
void ShapeDataImpl::getTransformationPermissions(bool& horz, bool& vert, bool& rotation, int depth) const
{
    for (const ovObject& o : anchors) {
        const ovAnchor a(o);
        if (!a.isGlobal())
            continue;
        // The axes cross here: a vertical binding takes away horizontal freedom, a horizontal one
        // takes away vertical. Starting from true, true, true, one global anchor bound only
        // vertically leaves horz false, vert true and rotation false.
        if (a.isBoundVertically())
            horz = false;
        if (a.isBoundHorizontally())
            vert = false;
        // Rotation would move a bound point along both axes, so losing either one loses it too.
        if (!(horz && vert))
            rotation = false;
    }
    if (depth >= kMaxDepth)
        return;
    for (const ovObject& o : includesList())
        if (ShapeImpl* s = ovShape(o).d())
            if (ShapeDataImpl* d = s->content())
                d->getTransformationPermissions(horz, vert, rotation, depth + 1);
}

void ShapeDataImpl::addPinPoint(const ovPinPoint& pin)
{
    // A pin listed twice would survive removePinPoint, which takes out a single entry.
    if (!pin.d() || pinPoints.contains(pin))
        return;
    pinPoints.append(pin);
    pin.setOwner(ovObject(this));
    pin.setAnchor(false);
    if (pin.hasName())
        pin.setName(ovPinPoint::checkPinpointName(pin, pin.name(), pinPoints));
    dependent(pin);
    changed();
}

// A pin that is not in this list is left alone, so the owner of a pin held by other content is not
// cleared by mistake.
void ShapeDataImpl::removePinPoint(const ovPinPoint& pin)
{
    if (!pinPoints.removeOne(pin))
        return;
    pin.setOwner(ovObject());
    independent(pin);
    changed();
}

bool ShapeDataImpl::hasPinPointId(objId id) const
{
    for (const ovObject& p : pinPoints)
        if (p.identity() == id)
            return true;
    return false;
}

// The index refers to the current order of pinPoints and goes stale once a pin is removed. With
// equal names the first wins, and -1 means none.
int ShapeDataImpl::findPinPoint(const QString& n) const
{
    for (int i = 0; i < pinPoints.size(); ++i)
        if (pinPoints.at(i).name() == n)
            return i;
    return -1;
}

// Final step of reading content: contours and guidelines must already be filled, because each
// anchor looks up its node and lines in them.
void ShapeDataImpl::resolveReadAnchors(const QList<ovObject>& read)
{
    for (const ovObject& o : read) {
        // The cast gives null for an empty handle or another kind of anchor, and both are skipped.
        auto* a = dynamic_cast<NodeToGuidelineCoordsAnchorImpl*>(o.impl());
        // An anchor whose node is not in the content binds nothing and is dropped.
        if (!a || !a->resolve(contours, guidelines))
            continue;
        anchors.insert(a->anchorCode(), o);
        a->owner = ovObject(this);
        // The content already holds the anchor in its map. A strong reference back would make the
        // two keep each other alive.
        a->owner.setWeakRef(true);
        dependent(o);
        // An anchor may have one guideline or both, so each is linked only if present.
        if (a->vertGuideline.impl())
            a->dependent(a->vertGuideline);
        if (a->horzGuideline.impl())
            a->dependent(a->horzGuideline);
    }
}

// --- content handle --------------------------------------------------------------------------------

void ovShapeData::addAnchor(const ovAnchor& a) const
{
    // A handle with no live content turns the call into a no-op, and the other forwarding methods
    // below follow the same rule.
    if (ShapeDataImpl* d = live())
        d->addAnchor(a);
}

void ovShapeData::removeAnchor(const ovAnchor& a) const
{
    if (ShapeDataImpl* d = live())
        d->removeAnchor(a);
}

void ovShapeData::_remove_anchor_for(const ovObject& o) const
{
    if (ShapeDataImpl* d = live())
        d->_remove_anchor_for(o);
}

void ovShapeData::clearAnchors() const
{
    if (ShapeDataImpl* d = live())
        d->clearAnchors();
}

bool ovShapeData::getAnchors(QList<ovAnchor>& out) const
{
    ShapeDataImpl* d = live();
    return d && d->getAnchors(out);
}

QList<ovAnchor> ovShapeData::anchors() const
{
    QList<ovAnchor> out;
    getAnchors(out);
    return out;
}

bool ovShapeData::getAnchorFor(const ovObject& o, ovAnchor& out) const
{
    ShapeDataImpl* d = live();
    return d && d->getAnchorFor(o, out);
}

bool ovShapeData::hasGlobalAnchoring() const
{
    ShapeDataImpl* d = live();
    return d && d->hasGlobalAnchoring();
}

// Without live content the flags keep the caller's values, which reads as no restriction if they
// started as true.
void ovShapeData::getTransformationPermissions(bool& horz, bool& vert, bool& rotation) const
{
    if (ShapeDataImpl* d = live())
        d->getTransformationPermissions(horz, vert, rotation);
}

void ovShapeData::addPinPoint(const ovPinPoint& pin) const
{
    if (ShapeDataImpl* d = live())
        d->addPinPoint(pin);
}

void ovShapeData::removePinPoint(const ovPinPoint& pin) const
{
    if (ShapeDataImpl* d = live())
        d->removePinPoint(pin);
}

bool ovShapeData::hasPinPointId(objId id) const
{
    ShapeDataImpl* d = live();
    return d && d->hasPinPointId(id);
}

int ovShapeData::findPinPoint(const QString& n) const
{
    ShapeDataImpl* d = live();
    return d ? d->findPinPoint(n) : -1;
}

// Returns a separate list, so adding to it or removing from it does not alter the content. Use
// addPinPoint and removePinPoint for that.
QList<ovPinPoint> ovShapeData::pinPoints() const
{
    QList<ovPinPoint> out;
    if (ShapeDataImpl* d = live())
        for (const ovObject& p : d->pinPoints)
            out.append(ovPinPoint(p));
    return out;
}

QList<ovGuideLine> ovShapeData::guidelines() const
{
    QList<ovGuideLine> out;
    if (ShapeDataImpl* d = live())
        for (const ovObject& g : d->guidelines)
            out.append(ovGuideLine(g));
    return out;
}

void ovShapeData::appendGuideline(const ovGuideLine& g) const
{
    if (ShapeDataImpl* d = live())
        d->appendGuideline(g);
}

// Null when the handle has no live content, so callers must check.
GuidelinesHostIntf* ovShapeData::guidelinesHost() const { return live(); }

bool ovShapeData::prepareTransformationData() const
{
    ShapeDataImpl* d = live();
    return d && d->prepareTransformationData();
}

void ovShapeData::resetTransformationData(bool announce) const
{
    if (ShapeDataImpl* d = live())
        d->resetTransformationData(announce);
}

// Hands out what is there and builds nothing, so the result may be empty.
// ovShape::linearInterpolator prepares it first.
ovLinearInterpolation ovShapeData::linearInterpolator() const
{
    ShapeDataImpl* d = live();
    return d ? ovLinearInterpolation(d->linearInterpolation) : ovLinearInterpolation();
}

// A dead node comes back as it is. A node on a contour is matched in the new content near the
// given point, and failing that, or for a free node, a new node is made.
ovNode ovShapeData::update_guideline_node(const ovNode& node, const ovShapeData& data, const QPointF& point)
{
    if (!node.isLive())
        return node;
    // A guideline that follows a contour node follows the nearest node of the same type in the
    // new content.
    if (node.contour().isLive())
        if (ShapeDataImpl* d = data.live()) {
            // The search reaches only 0.1 around the point, since copied content should have its
            // node in practically the same place. The same found is passed for each contour, so
            // the result covers them all.
            double dist = 0.1;
            ovNode found;
            for (const ovContour& c : d->contours)
                c.findNearestNode(point, found, node.nodeType(), dist);
            if (found.isLive())
                return found;
        }
    // The new node keeps position and type but belongs to no contour, so it no longer ties the
    // guideline to the old content.
    return ovNode(node.point(), node.nodeType());
}

// --- placed shapes -------------------------------------------------------------------------------

void ovShape::appendAnchor(const ovNode& node, const ovObject& guideline) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    ovAnchor found;
    // An anchor already on the node is reused, so one node can collect a vertical and a horizontal
    // guideline in a single anchor. Adding a horizontal line to a node bound vertically fills the
    // free slot and keeps the other.
    ovNodeToGuidelineCoordsAnchor anchor = data->getAnchorFor(node, found)
                                               ? ovNodeToGuidelineCoordsAnchor(found)
                                               : ovNodeToGuidelineCoordsAnchor(node);
    const ovGuideLine line(guideline);
    if (line.isVerticalQuarter())
        anchor.setVertGuideline(line);
    else
        anchor.setHorzGuideline(line);
    if (anchor.isValid())
        data->addAnchor(anchor);
    // The node's point is in content coordinates, while the line lies where the shape is placed,
    // hence the mapping.
    if (node.isLive())
        line.expandShort(s->transform.map(node.point()));
    s->removeProperty("before_process");
    s->removeProperty("after_process");
    // Anything prepared from the earlier set of anchors is out of date now, so both the shared
    // data and this shape's own transform start over.
    data->resetTransformationData(true);
    s->preparedTransform = QTransform();
}

void ovShape::appendAnchor(const ovAnchor& a) const { shapeData().addAnchor(a); }
void ovShape::removeAnchor(const ovAnchor& a) const { shapeData().removeAnchor(a); }
void ovShape::clearAnchors() const { shapeData().clearAnchors(); }
bool ovShape::getAnchors(QList<ovAnchor>& out) const { return shapeData().getAnchors(out); }
QList<ovAnchor> ovShape::anchors() const { return shapeData().anchors(); }

bool ovShape::hasAnchors() const
{
    ShapeImpl* s = d();
    return s && s->content() && !s->content()->anchors.isEmpty();
}

bool ovShape::getAnchorForObject(const ovObject& o, ovAnchor& out) const { return shapeData().getAnchorFor(o, out); }

bool ovShape::getAnchorsForObject(QList<ovAnchor>& out, const ovObject& o) const
{
    for (const ovAnchor& a : anchors())
        if (a.hasObject(o))
            out.append(a);
    return !out.isEmpty();
}

void ovShape::removeAnchorsForObject(const ovObject& o) const { shapeData()._remove_anchor_for(o); }
bool ovShape::hasGlobalAnchoring() const { return shapeData().hasGlobalAnchoring(); }

void ovShape::getTransformationPermissions(bool& horz, bool& vert, bool& rotation) const
{
    shapeData().getTransformationPermissions(horz, vert, rotation);
}

// Walks a copied list, so an update that refiles anchors in the content cannot upset the loop.
void ovShape::updateAnchors() const
{
    for (const ovAnchor& a : anchors())
        a.updateAnchor();
}

// Prepares the interpolation on first use. The result can still be empty if the preparation yields
// none.
ovLinearInterpolation ovShape::linearInterpolator() const
{
    const ovShapeData data = shapeData();
    if (!data.live())
        return ovLinearInterpolation();
    if (!data.live()->linearInterpolation.isLive())
        data.prepareTransformationData();
    return data.linearInterpolator();
}

// Only looks, and never starts the preparation that linearInterpolator does.
bool ovShape::hasLinearInterpolator() const
{
    const ovShapeData data = shapeData();
    return data.live() && data.live()->linearInterpolation.isLive();
}

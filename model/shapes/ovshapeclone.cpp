// Selective copies of shapes and their content: the clone bits say which parts go along, and the
// map from source identities to copies lets shared content and builders point at the copies.
#include "model/shapes/ovshape.h"

namespace {

// Null stands for every way a builder can be missing: no content, a dead handle, or an object of
// another class. Callers therefore need one test before they use the result.
ShapeBuilderImpl* liveBuilder(const ShapeDataImpl* d)
{
    return d && d->builder.isLive() ? dynamic_cast<ShapeBuilderImpl*>(d->builder.impl()) : nullptr;
}

// A copy that is in the map but no longer live counts as absent, so callers get a null handle and
// do not link to a released object.
ovObject liveCopy(const QMap<objId, ovObject>& map, objId id)
{
    const auto it = map.constFind(id);
    return it != map.constEnd() && it->isLive() ? *it : ovObject();
}

} // namespace

// Contours and guidelines are copied before anchors, because an anchor finds its new contour and
// guidelines through the map. Moving the anchor step up would silently drop the anchors.
ovShapeData ShapeDataImpl::cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const
{
    // The handle holds the copy from the start: temporary handles made while it is filled would
    // otherwise free it.
    ovShapeData result{ovObject()};
    ShapeDataImpl* c = nullptr;
    auto hold = [&](ShapeDataImpl* made) {
        result = ovShapeData(made);
        return made;
    };
    switch (shapeType) {
    case ShapeSticker:
        c = hold(new ShapeDataImpl);
        c->shapeType = ShapeSticker;
        if (sticker.isLive())
            c->sticker = sticker.impl()->clone();
        break;
    case ShapeImage:
        // SVG content is rebuilt from its text and the bitmap stays behind; the view box set next
        // replaces the one the constructor parsed.
        c = hold(svgCode.isEmpty() ? new ShapeDataImpl(image) : new ShapeDataImpl(svgCode));
        c->svgViewBox = svgViewBox;
        break;
    case ShapeContours:
        c = hold(new ShapeDataImpl);
        if (flags & cloneContours) {
            if (flags & cloneComposite)
                for (const ovObject& o : includesList())
                    if (ShapeImpl* s = ovShape(o).d()) {
                        // Included shapes are copied whole, whatever parts the caller asked for at
                        // this level.
                        const ovShape copy = s->cloneCustom(cloneAll, map);
                        if (copy.isLive()) {
                            c->include(copy, 100, -1);
                            map.insert(s->identity(), copy);
                        }
                    }
            // The builder follows the included shapes so that the map it receives already leads
            // from each source shape to its copy.
            if (ShapeBuilderImpl* b = liveBuilder(this)) {
                const ovObject copy = b->cloneCustom(map);
                // Equal pointers also cover two nulls: a builder that gives no copy leaves content
                // without a builder alone.
                if (copy.impl() != c->builder.impl()) {
                    c->deactivateBuilder(true);
                    c->builder = copy;
                    c->builderActive = false;
                    c->activateBuilder();
                }
            }
            for (const ovContour& k : contours)
                if (k.isLive()) {
                    const ovContour copy(k.impl()->clone());
                    c->addContour(copy);
                    map.insert(k.identity(), copy);
                }
        }
        break;
    default:
        return ovShapeData(ovObject());
    }
    // From here on, another shape using the same source content finds this copy in the map and
    // shares it.
    map.insert(identity(), result);
    if (flags & cloneShapeGuidelines)
        for (const ovObject& g : guidelines) {
            const ovGuideLine copy = ovGuideLine(g).cloneCustom(map);
            if (copy.isLive())
                c->appendGuideline(copy);
        }
    if (flags & cloneAnchors)
        for (const ovObject& o : anchors) {
            const ovNodeToGuidelineCoordsAnchor a(o);
            if (!a.d() || !a.node().isLive())
                continue;
            const ovContour src = a.contour();
            const ovContour dst(liveCopy(map, src.identity()));
            // Nodes are matched by position: an anchor on node 3 of the source contour goes to
            // node 3 of the copy. When the contour was not copied, or the index is out of range,
            // the anchor is left out.
            const int ix = src.isLive() ? src.nodes().indexOf(a.node()) : -1;
            if (!dst.isLive() || ix < 0 || ix >= dst.nodesCount())
                continue;
            ovNodeToGuidelineCoordsAnchor copy(dst.at(ix));
            // A guideline without a live copy in the map gives a null handle for that direction;
            // the anchor itself is kept.
            copy.setHorzGuideline(liveCopy(map, a.horzGuideline().identity()));
            copy.setVertGuideline(liveCopy(map, a.vertGuideline().identity()));
            copy.setMultipliers(a.horzMultiplier(), a.vertMultiplier());
            c->addAnchor(copy);
        }
    if (flags & cloneShapePinPoints)
        for (const ovObject& p : pinPoints)
            if (p.isLive()) {
                const ovPinPoint copy(p.impl()->clone());
                if (copy.isLive()) {
                    c->addPinPoint(copy);
                    map.insert(p.identity(), copy);
                }
            }
    // This bit works the other way round from the rest: setting it leaves something out.
    if (!(flags & cloneWithoutName))
        c->setName(name());
    return result;
}

ovShape ShapeImpl::cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const
{
    ovShape s;
    if (!(flags & cloneContours)) {
        s = ovShape::createInstance();
    } else if (ShapeDataImpl* d = content()) {
        // Two source shapes over one content stay two shapes over one copy: the first call clones
        // and records it, the second finds it here. This needs both calls to use the same map.
        const ovObject shared = liveCopy(map, d->identity());
        if (shared.impl())
            s = ovShape(ovShapeData(shared), true);
        else
            s = ovShape(d->cloneCustom(flags, map), false);
        // The content was cloned before the new shape existed, so its builder learns its
        // destination shape only now.
        if (ShapeBuilderImpl* b = liveBuilder(s.d()->content()))
            b->setDestShape(s);
    }
    ShapeImpl* n = s.d();
    if (!n)
        return s;
    const ovShapeData data = n->shapeData;
    for (const ovGuideLine& g : data.guidelines()) {
        // All three positions are read before a node is replaced, so each lookup below uses the
        // place the guideline had on arrival.
        const QPointF c = g.centerPoint(), v = g.vectorPoint(), e = g.extensionPoint();
        const ovNode ext = g.extensionNode();
        g.setCenterNode(ovShapeData::update_guideline_node(g.centerNode(), data, c), false);
        g.setVectorNode(ovShapeData::update_guideline_node(ovNode(v, ovNode::On), data, v), true);
        if (ext.isLive())
            g.setExtensionNode(ovShapeData::update_guideline_node(ext, data, e));
    }
    // The style carries the matrix along; the transform bit alone decides whether it stays.
    n->assignStyle(this);
    if (!(flags & cloneShapeTransform))
        n->transform = QTransform();
    unsigned long long dataId = 0;
    if (getProperty("shape_data_id", dataId, 0ULL) && dataId != 0)
        n->setProperty("shape_data_id", dataId);
    n->changed();
    return s;
}

ovShapeData ovShapeData::cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const
{
    ShapeDataImpl* d = live();
    return d ? d->cloneCustom(flags, map) : ovShapeData(ovObject());
}

ovShape ovShape::cloneCustom(ShapeCloneInfo flags, QMap<objId, ovObject>& map) const
{
    ShapeImpl* s = d();
    return s ? s->cloneCustom(flags, map) : ovShape();
}

// The map lives for this call alone. Two shapes sharing content, copied by two such calls, end up
// with separate contents; pass one map to both to keep them shared.
ovShape ovShape::cloneCustom(ShapeCloneInfo flags) const
{
    QMap<objId, ovObject> map;
    return cloneCustom(flags, map);
}

// The shape a layer edits: the active shape down through composites, the composite that owns a
// shape, node lookups by name, index and distance, name transfer between layers, display style and
// a transformation applied to the whole layer.
#include "model/layer/ovlayer.h"

#include "model/layer/ovshapeinfo.h"

#include <cmath>

namespace {

// Caps how deep the recursive walks go into nested composites, so that composites including one
// another cannot recurse without end. Layer shapes are depth 0 and the parts of a composite are
// one deeper. Some walks test the cap before descending and others on entry, and both still visit
// shapes at depth 64 but none below.
constexpr int kMaxDepth = 64;

// An invalid shape, or one without content, gives an empty list, so callers can loop over the
// result without checks of their own.
QList<ovShape> partsOf(const ovShape& s)
{
    ShapeDataImpl* d = s.isValid() ? s.d()->content() : nullptr;
    return d ? d->includesList() : QList<ovShape>();
}

// Takes the first active shape in list order. With deep set it follows active parts downwards and
// stops at the last composite that has no active part, which is then the result itself. On false,
// out and t keep their old values.
bool findActive(const QList<ovShape>& shapes, ovShape& out, const QTransform& parent, bool deep, QTransform* t,
                int depth)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.isActive())
            continue;
        // The shape's own matrix comes first in the product, so it acts before those of the
        // composites around it. A part moved by (10, 0) in a composite moved by (100, 0) ends up
        // with a translation of (110, 0).
        const QTransform here = s.transform() * parent;
        if (deep && s.isComposite() && depth < kMaxDepth && findActive(partsOf(s), out, here, true, t, depth + 1))
            return true;
        out = s;
        if (t)
            *t = here;
        return true;
    }
    return false;
}

// Visits inactive composites too, because a part can still carry the flag when the composite above
// it does not.
void deactivate(const QList<ovShape>& shapes, int depth)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        s.setActive(false);
        if (s.isComposite() && depth < kMaxDepth)
            deactivate(partsOf(s), depth + 1);
    }
}

// Searches depth first and sets flags while the recursion unwinds. For a target in B inside A, the
// target is marked first, then B, then A. The whole chain is needed because findActive skips an
// inactive composite and would not reach an active part below it.
bool setActivePath(const QList<ovShape>& shapes, const ovShape& target, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        // Shapes are matched by their implementation pointer, not by geometry, so an identical
        // copy elsewhere in the layer is not taken for the target.
        if (s.impl() == target.impl() || setActivePath(partsOf(s), target, depth + 1)) {
            s.setActive(true);
            return true;
        }
    }
    return false;
}

bool hasWork(const ovShape& s)
{
    const QList<ovContour>* c = s.contours();
    return (c && !c->isEmpty()) || s.shapeType() == ShapeImage;
}

// Finds the composite that lists the target directly among its parts, not an outer one further up.
// A shape lying directly in the layer has no owner, so the result is false and out is untouched.
bool ownerComposite(const QList<ovShape>& shapes, const ovShape& target, ovShapeData& out, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.isComposite())
            continue;
        const QList<ovShape> parts = partsOf(s);
        for (const ovShape& p : parts)
            if (p.impl() == target.impl()) {
                out = s.shapeData();
                return true;
            }
        if (ownerComposite(parts, target, out, depth + 1))
            return true;
    }
    return false;
}

// Follows the same path as findActive with deep set, but also records the composites passed on the
// way down.
bool findActiveInfo(const QList<ovShape>& shapes, ovShapeInfo& info, const ovLayer& layer, const QTransform& parent,
                    int depth)
{
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.isActive())
            continue;
        const QTransform here = s.transform() * parent;
        if (s.isComposite() && depth < kMaxDepth && findActiveInfo(partsOf(s), info, layer, here, depth + 1)) {
            // The deepest call replaces info as a whole before any owner is added, and each caller
            // then prepends itself on the way back. With C in B in A, owners grows from [B] to [A,
            // B], outermost first.
            info.owners.prepend(ovShapeInfo(s, layer, ovObject(), here, {}));
            return true;
        }
        info = ovShapeInfo(s, layer, ovObject(), here, {});
        return true;
    }
    return false;
}

bool ownerCompositeInfo(const QList<ovShape>& shapes, const ovShape& target, const ovLayer& layer,
                        const QTransform& parent, ovShapeInfo& info, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.isComposite())
            continue;
        const QList<ovShape> parts = partsOf(s);
        for (const ovShape& p : parts)
            if (p.impl() == target.impl()) {
                // The matrix stored here is the placement around the composite, without the
                // composite's own transform. findActiveInfo differs: it stores a matrix that
                // already includes the shape's own.
                info = ovShapeInfo(s, layer, ovObject(), parent, {});
                return true;
            }
        // Deeper down each composite is placed by those above it, as the active-shape search does.
        if (ownerCompositeInfo(parts, target, layer, s.transform() * parent, info, depth + 1)) {
            info.owners.prepend(ovShapeInfo(s, layer, ovObject(), parent, {}));
            return true;
        }
    }
    return false;
}

// The nearest node of the type among the shapes; a varicoloured composite that is no component
// is searched through its parts, any other shape through its own contours.
ovShape nearestIn(const QList<ovShape>& shapes, const QTransform& t, const QPointF& p, ovNode& node,
                  ovNode::NodeType type, double& maxd, QPointF& at, int depth)
{
    if (depth > kMaxDepth)
        return ovShape();
    for (const ovShape& s : shapes) {
        if (!s.isValid())
            continue;
        // Collects the placement from the shape up to the layer. Its inverse takes the point into
        // the shape's coordinates, and T itself takes the found node back out.
        const QTransform T = s.transform() * t;
        if (s.isComposite() && s.isVaricolored() && !s.isComponent()) {
            const ovShape hit = nearestIn(partsOf(s), T, p, node, type, maxd, at, depth + 1);
            // A hit inside the composite ends the whole search, while a miss moves on to the next
            // shape without trying the composite's own contours.
            if (hit.isValid())
                return hit;
            continue;
        }
        bool invertible = false;
        const QTransform back = T.inverted(&invertible);
        // A singular matrix, such as one with a zero scale, has no inverse to bring the point into
        // the shape, so the shape is passed over.
        if (!invertible)
            continue;
        const QPointF local = back.map(p);
        const QList<ovContour>* contours = s.contours();
        bool found = false;
        if (contours)
            for (const ovContour& c : *contours)
                if (c.isLive() && c.findNearestNode(local, node, type, maxd))
                    found = true;
        // The first shape in list order with a hit ends the search, and shapes after it are not
        // compared with it.
        if (found) {
            at = T.map(node.point());
            return s;
        }
    }
    return ovShape();
}

} // namespace

// --- active shape --------------------------------------------------------------------------------

bool ovLayer::getActiveShape(ovShape& shape, const QTransform& parent, bool deep) const
{
    LayerImpl* l = d();
    return l && findActive(l->shapes, shape, parent, deep, nullptr, 0);
}

bool ovLayer::getActiveShape(ovShape& shape, bool deep) const { return getActiveShape(shape, QTransform(), deep); }

// Falls back to the first shape that can be worked on when none is active. The fallback reports a
// shape without marking it active, so a later getActiveShape still finds nothing.
bool ovLayer::findActiveShape(ovShape& shape, bool deep) const
{
    if (getActiveShape(shape, deep))
        return true;
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovShape& s : l->shapes) {
        // The lock is tested for the fallback alone. A locked shape that is already active has
        // been returned above.
        if (!s.isValid() || s.isContentLocked())
            continue;
        // Varicoloured composites and components are judged as one piece by their own contours or
        // image. Other composites are opened one level down, and the first part with work is
        // returned instead of the composite.
        if (!s.isComposite() || s.isVaricolored() || s.isComponent()) {
            if (hasWork(s)) {
                shape = s;
                return true;
            }
            continue;
        }
        for (const ovShape& p : partsOf(s))
            if (p.isValid() && hasWork(p)) {
                shape = p;
                return true;
            }
    }
    return false;
}

void ovLayer::deactivateAllShapes() const
{
    if (LayerImpl* l = d())
        deactivate(l->shapes, 0);
}

// Makes the shape and the composites around it the active path. A shape that is not in this layer
// simply leaves nothing active.
void ovLayer::setActiveShape(const ovShape& shape) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // Clearing has to come first, since it would otherwise wipe the new path and shapes from the
    // old one would compete with it. An automatic layer stops after this step and keeps no active
    // shape.
    deactivateAllShapes();
    if (!l->automatic)
        setActivePath(l->shapes, shape, 0);
}

// Looks at the layer's direct shapes and passes over components, so an active composite nested in
// another one is not reported.
bool ovLayer::getActiveComposite(ovShape& shape, bool) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && !s.isComponent() && s.isComposite() && s.isActive()) {
            shape = s;
            return true;
        }
    return false;
}

bool ovLayer::haveActiveComposite(bool flag) const
{
    ovShape s;
    return getActiveComposite(s, flag);
}

bool ovLayer::hasComposites() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && s.isComposite())
            return true;
    return false;
}

// Gives the data of the composite directly around the shape. False means that the shape is
// invalid, lies directly in the layer or is not found.
bool ovLayer::getOwnerComposite(const ovShape& shape, ovShapeData& data) const
{
    LayerImpl* l = d();
    return l && shape.isValid() && ownerComposite(l->shapes, shape, data, 0);
}

// The caller's parent matrix is the placement of the layer itself, and the matrices of outer
// composites are multiplied onto it during the descent.
bool ovLayer::getOwnerComposite(const ovShape& shape, const QTransform& parent, ovShapeInfo& info) const
{
    LayerImpl* l = d();
    return l && shape.isValid() && ownerCompositeInfo(l->shapes, shape, *this, parent, info, 0);
}

bool ovLayer::getActiveShapeInfo(ovShapeInfo& info) const
{
    LayerImpl* l = d();
    if (!l || !findActiveInfo(l->shapes, info, *this, QTransform(), 0))
        return false;
    info.layer = *this;
    return true;
}

// --- nodes ---------------------------------------------------------------------------------------

ovNode ovLayer::findNode(const QString& name, QPointF* position) const
{
    LayerImpl* l = d();
    // An empty name is turned away before the search, so that it cannot land on some unnamed node.
    if (!l || name.isEmpty())
        return ovNode();
    for (const ovShape& s : l->shapes) {
        const QList<ovContour>* contours = s.isValid() ? s.contours() : nullptr;
        if (!contours)
            continue;
        for (const ovContour& c : *contours) {
            ovNode n;
            if (c.isLive() && c.findNode(n, name)) {
                // The node's point is in shape coordinates, and the shape's transform brings it
                // into the layer. When nothing is found, position is not written.
                if (position)
                    *position = s.transform().map(n.point());
                return n;
            }
        }
    }
    return ovNode();
}

// Numbers the nodes from 0 straight through all live contours of the layer's shapes. With contours
// of 4 and 6 nodes, index 5 is the second node of the second contour.
ovNode ovLayer::findNode(int index, ovShape& shape, QPointF* position, bool countCurveNodes) const
{
    LayerImpl* l = d();
    if (!l || index < 0)
        return ovNode();
    int k = 0;
    for (const ovShape& s : l->shapes) {
        const QList<ovContour>* contours = s.isValid() ? s.contours() : nullptr;
        if (!contours)
            continue;
        for (const ovContour& c : *contours) {
            if (!c.isLive())
                continue;
            for (const ovNode& n : c.nodes()) {
                // A skipped curve node uses up no index, so the same index can mean different
                // nodes depending on countCurveNodes. Callers have to count the way they look up.
                if (!countCurveNodes && n.nodeType() == ovNode::Curve)
                    continue;
                if (k++ == index) {
                    shape = s;
                    if (position)
                        *position = s.transform().map(n.point());
                    return n;
                }
            }
        }
    }
    return ovNode();
}

// Also remembers the node's place in layer coordinates for nearestPoint. A miss leaves the place
// of the previous hit there, so nearestPoint is meaningful just after a valid result.
ovShape ovLayer::findNearestNode(const QPointF& point, ovNode& node, ovNode::NodeType type, double& maxd) const
{
    LayerImpl* l = d();
    if (!l)
        return ovShape();
    QPointF at;
    const ovShape hit = nearestIn(l->shapes, QTransform(), point, node, type, maxd, at, 0);
    if (hit.isValid())
        l->nearestPoint = at;
    return hit;
}

QPointF ovLayer::nearestPoint() const
{
    LayerImpl* l = d();
    return l ? l->nearestPoint : QPointF();
}

// Copies names from this layer to the one passed in, not the other way round. Each named node
// looks in the other layer for a node of its own type near the same layer position.
void ovLayer::transferNames(const ovLayer& layer) const
{
    LayerImpl* l = d();
    if (!l || !layer.isValid())
        return;
    for (const ovShape& s : l->shapes) {
        const QList<ovContour>* contours = s.isValid() ? s.contours() : nullptr;
        if (!contours)
            continue;
        for (const ovContour& c : *contours) {
            if (!c.isLive())
                continue;
            for (const ovNode& n : c.nodes()) {
                if (n.name().isEmpty())
                    continue;
                // Set anew for each node because findNearestNode takes it by reference, and a
                // value changed by one search would otherwise carry over into the next.
                double maxd = 32;
                ovNode target;
                if (layer.findNearestNode(s.transform().map(n.point()), target, n.nodeType(), maxd).isValid() &&
                    target.isLive())
                    target.setName(n.name());
            }
        }
    }
}

// --- style and transformation --------------------------------------------------------------------

void ovLayer::assignStyle(const ovLayer& layer) const
{
    LayerImpl* l = d();
    LayerImpl* o = layer.d();
    if (!l || !o)
        return;
    l->visible = o->visible;
    l->service = o->service;
    l->wireframe = o->wireframe;
    l->opacity = o->opacity;
    l->locked = o->locked;
    l->wireframeColor = o->wireframeColor;
}

// Stores the matrix with the layer and leaves the shapes as they are. applyTransform is the call
// that moves the contents.
void ovLayer::setTransform(const QTransform& t) const
{
    if (LayerImpl* l = d())
        l->rest.matrix = toTsMatrix(t);
}

// Rescales a locked metric expression by the horizontal factor, and other codes or unlocked
// expressions are left alone. With m11 = 0.5, "=25" becomes 12.5, which rounds away from zero to
// "=13".
void LayerImpl::scaleLockedMetrics(int code, const QTransform& t)
{
    QString* e = (code == 7 || code == 23) ? &metricsWidth
                 : (code == 9 || code == 21) ? &metricsLeft
                 : (code == 10 || code == 22) ? &metricsRight
                                              : nullptr;
    if (!e || !ovLayer::isLockedMetric(*e))
        return;
    const double v = e->mid(1).trimmed().toDouble() * t.m11();
    *e = QStringLiteral("=") + QString::number(static_cast<long long>(std::round(v)));
}

// Moves the chosen parts of the layer by t. An identity matrix returns at once, before the stored
// matrix or the ink box is reset.
void ovLayer::applyTransform(const QTransform& t, bool shapes, bool metrics, bool guides, bool anchors) const
{
    LayerImpl* l = d();
    if (!l || t.type() == QTransform::TxNone)
        return;
    if (shapes)
        for (const ovShape& s : l->shapes) {
            if (!s.isValid())
                continue;
            const QTransform own = s.transform();
            // Read before setTransform changes the shape's matrix. A plain offset still counts as
            // straight, since the translation is not tested.
            const bool straight = own.m11() == 1 && own.m22() == 1 && own.m21() == 0;
            s.setTransform(t, true);
            // The extra step is limited to shapes that had no scale, skew or rotation, whose data
            // has no second reference, and that are neither components nor hold included shapes.
            if (straight && own.m12() == 0 && s.shapeData().referenceCount() <= 1 && !s.isComponent() &&
                s.includesCount() == 0)
                s.applyTransform(QTransform(), true);
            s.changed();
        }
    if (anchors)
        for (const ovObject& o : l->anchors) {
            const ovPinPoint pin(o);
            if (pin.isValid())
                pin.setPoint(t.map(pin.point()));
        }
    // Guides exist in two forms, plain point pairs in rest and guideline objects in the layer.
    // Both have to move, or the two sets would drift apart.
    if (guides)
        for (ts::Guide& g : l->rest.guides) {
            const QPointF p0 = t.map(QPointF(g.p0.x, g.p0.y)), p1 = t.map(QPointF(g.p1.x, g.p1.y));
            g.p0 = ts::Point(p0.x(), p0.y());
            g.p1 = ts::Point(p1.x(), p1.y());
        }
    if (guides)
        for (const ovObject& o : l->guidelines) {
            const ovGuideLine g(o);
            if (g.isValid())
                g.applyTransform(t);
        }
    if (metrics) {
        l->scaleLockedMetrics(9, t);
        l->scaleLockedMetrics(10, t);
        if (l->hasAdvanceWidth)
            setAdvanceWidth(l->advanceWidth * t.m11());
        if (l->advanceHeight != 0)
            l->advanceHeight = std::max(0.0, l->advanceHeight * t.m22());
        l->changed();
    }
    // The stored matrix returns to identity whichever parts were chosen, so one set earlier by
    // setTransform does not remain on top of the applied change. The ink box is reset last, after
    // the shapes have moved.
    l->rest.matrix = toTsMatrix(QTransform());
    resetInkBox();
}

void ovLayer::prepareTransformationData() const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            s.prepareTransformationData();
}

void ovLayer::resetTransformationData() const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid())
                s.resetTransformationData(true);
}

// --- comparison ----------------------------------------------------------------------------------

bool ovLayer::compare(const ovLayer& layer, double error) const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    // A missing layer compares as one with every flag off, no opacity, no name and no shapes.
    LayerImpl* o = layer.d();
    const QList<ovShape> none;
    const QList<ovShape>& theirs = o ? o->shapes : none;
    if (l->visible != (o && o->visible) || l->wireframe != (o && o->wireframe) || l->service != (o && o->service) ||
        l->locked != (o && o->locked))
        return false;
    // Opacity has to match exactly, as error is passed on to the shape comparison alone.
    if (l->opacity != (o ? o->opacity : 0.0))
        return false;
    if (name() != (o ? layer.name() : QString()))
        return false;
    if (l->shapes.size() != theirs.size())
        return false;
    // Shapes are compared pairwise by position, so the same shapes in another stacking order count
    // as different.
    for (int i = 0; i < l->shapes.size(); ++i)
        if (!l->shapes[i].compare(theirs[i], error))
            return false;
    return true;
}

bool ovLayer::isCompatible(const ovLayer& layer, bool strong) const
{
    LayerImpl* l = d();
    LayerImpl* o = layer.d();
    if (!l || !o)
        return false;
    // Shapes of other types are dropped before pairing, so they do not shift it. A list of
    // contours, image, contours still lines up with one of contours, contours.
    auto contourShapes = [](const QList<ovShape>& list) {
        QList<ovShape> out;
        for (const ovShape& s : list)
            if (s.isValid() && s.shapeType() == ShapeContours)
                out << s;
        return out;
    };
    const QList<ovShape> mine = contourShapes(l->shapes), theirs = contourShapes(o->shapes);
    if (mine.size() != theirs.size())
        return false;
    for (int i = 0; i < mine.size(); ++i)
        if (!mine[i].isCompatible(theirs[i], strong))
            return false;
    return true;
}

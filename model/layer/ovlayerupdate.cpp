// The layer's update passes: shapes driven by a linear interpolator follow it, shapes with latch
// pins ("_name") snap onto the same-named pins of shapes before them, shapes with pin expressions
// go where they ask; activating and finding the active shape down through the composites above
// it, and the node lookups guidelines use.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/contour/ovlinearinterpolation.h"
#include "model/shapes/ovnodeonnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/layer/ovshapeinfo.h"
#include "model/font/propertiesprocessor2.h"

namespace {

// The box on the layer: the shape's own placement is part of its ink box.
QRectF placedBox(const ovShape& s) { return s.inkBox(QTransform(), false); }

bool ignoresProcessing(const ovShape& s)
{
    bool ignore = false;
    return s.getProperty("ignore_props_processor", ignore, false) && ignore;
}

} // namespace

bool LayerImpl::update()
{
    interpolateShapes();
    for (const ovShape& s : QList<ovShape>(shapes))
        if (s.isValid())
            pinShape(s);
    latchShapes(shapes);
    alignAttachedComponents(shapes);
    return HistObjectImpl::update();
}

void LayerImpl::interpolateShapes()
{
    for (const ovShape& s : shapes) {
        if (!s.isValid() || !s.hasLinearInterpolator())
            continue;
        s.setProperty("before_process", placedBox(s));
        s.linearInterpolator().interpolate();
        s.impl()->update();
        s.setProperty("after_process", placedBox(s));
    }
}

void LayerImpl::latchShapes(const QList<ovShape>& list, int depth)
{
    // Composites nest, but a cycle read from a damaged file must not recurse for ever.
    if (depth > 32)
        return;
    for (const ovShape& s : list)
        if (s.isValid() && ignoresProcessing(s))
            return;
    QList<InPin> pins;
    QList<ovShape> unplaced;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        const QList<ovPinPoint> own = s.shapeData().pinPoints();
        if (own.isEmpty() && !s.isComposite())
            continue;
        s.setProperty("before_process", placedBox(s));
        _format_shape(s, pins, unplaced);
        const QTransform t = s.transform();
        for (const ovPinPoint& p : own)
            if (p.isValid() && !ovPinPoint::isLatch(p.name()) && p.isCloudEnabled())
                pins << InPin{s.identity(), p.name(), t.map(p.point())};
        if (s.isComposite())
            latchShapes(s.includesList(), depth + 1);
        s.setProperty("after_process", placedBox(s));
    }
}

void LayerImpl::_format_shape(const ovShape& shape, QList<InPin>& pins, QList<ovShape>& unplaced)
{
    const QTransform t = shape.transform();
    bool latches = false;
    QPointF sum;
    int count = 0;
    for (const ovPinPoint& p : shape.shapeData().pinPoints()) {
        if (!p.isValid() || !ovPinPoint::isLatch(p.name()) || !p.isCloudEnabled())
            continue;
        latches = true;
        const QString wanted = p.name().mid(1);
        const QPointF q = t.map(p.point());
        for (int i = 0; i < pins.size(); ++i)
            if (pins[i].ownerShape != shape.identity() && pins[i].name == wanted) {
                sum += pins[i].pinPosition - q;
                ++count;
                pins.removeAt(i);
                break;
            }
    }
    if (!latches) {
        unplaced << shape;
        return;
    }
    // Latched already: a shape that stays put is no change, or every update would ask for another.
    if (count == 0 || (sum.x() == 0 && sum.y() == 0))
        return;
    shape.setTransform(t * QTransform::fromTranslate(sum.x() / count, sum.y() / count), false);
    shape.changed();
}

bool LayerImpl::_set_active_shape(const QList<ovShape>& list, const ovShape& shape, int depth)
{
    if (depth > 32)
        return false;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        if (s == shape || _set_active_shape(s.includesList(), shape, depth + 1)) {
            s.setActive(true);
            return true;
        }
    }
    return false;
}

void LayerImpl::pinShape(const ovShape& shape)
{
    if (!shape.isValid() || ignoresProcessing(shape))
        return;
    const QList<ovPinPoint> pins = shape.shapeData().pinPoints();
    if (pins.isEmpty())
        return;
    const ovGlyph g(glyph);
    const ovPackage package = g.isValid() && g.tsPackage() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    PropertiesProcessor2* processor = PropertiesProcessor2::instance(package);
    const QTransform t = shape.transform();
    double sumX = 0, sumY = 0;
    int countX = 0, countY = 0;
    for (const ovPinPoint& p : pins) {
        if (!p.isValid() || !p.hasExpression())
            continue;
        QPointF e;
        if (!processor->_validate_obj_expression(p, shape) || !processor->_calculate_pin_expr(p, shape, e))
            continue;
        const QPointF q = t.map(p.point());
        if (q.x() != e.x() && !p.expressionX().isEmpty()) {
            sumX += e.x() - q.x();
            ++countX;
        }
        if (q.y() != e.y() && !p.expressionY().isEmpty()) {
            sumY += e.y() - q.y();
            ++countY;
        }
    }
    const double dx = countX > 0 ? sumX / countX : 0;
    const double dy = countY > 0 ? sumY / countY : 0;
    if (dx == 0 && dy == 0)
        return;
    shape.setTransform(t * QTransform::fromTranslate(dx, dy), false);
    shape.changed();
}

bool LayerImpl::_find_active_shape(const QList<ovShape>& list, ovShapeInfo& info, const QTransform& t, bool deep,
                                   int depth)
{
    if (depth > 32)
        return false;
    const ovLayer self{ovObject(this)};
    for (const ovShape& s : list) {
        if (!s.isValid() || !s.isActive())
            continue;
        const QTransform m = s.transform() * t;
        if (deep && s.isComposite() && _find_active_shape(s.includesList(), info, m, true, depth + 1))
            info.owners.prepend(ovShapeInfo(s, self, ovObject(), m, {}));
        else
            info = ovShapeInfo(s, self, ovObject(), m, {});
        return true;
    }
    return false;
}

ovShape LayerImpl::findNearestNodeInShapes(const QList<ovShape>& list, const QTransform& t, const QPointF& p,
                                           ovNode& node, ovNode::NodeType type, double& distance, int depth)
{
    if (depth > 32)
        return ovShape();
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        const QTransform m = s.transform() * t;
        if (s.isVaricolored()) {
            if (s.isComponent())
                continue;
            const ovShape hit = findNearestNodeInShapes(s.includesList(), m, p, node, type, distance, depth + 1);
            if (hit.isValid())
                return hit;
            continue;
        }
        bool invertible = false;
        const QTransform back = m.inverted(&invertible);
        if (!invertible || !s.findNearestNode(back.map(p), node, type, distance))
            continue;
        nearestPoint = m.map(node.point());
        return s;
    }
    return ovShape();
}

ovNode LayerImpl::update_guideline_node(const ovNode& node, const ovLayer& layer)
{
    if (node.isNull())
        return node;
    const ovNodeOnNode onNode(node);
    if (onNode.d() && layer.isValid()) {
        const ovNode base = onNode.node();
        double distance = 0.1;
        ovNode found;
        const ovShape holder =
            layer.d()->findNearestNodeInShapes(layer.d()->shapes, QTransform(), node.point(), found,
                                               base.isNull() ? node.nodeType() : base.nodeType(), distance);
        if (holder.isValid() && !found.isNull())
            return ovNodeOnNode(found, holder, true);
    }
    return ovNode(node.point(), node.nodeType(), 0);
}

ovNode ovLayer::updateGuidelineNode(const ovNode& node) const { return LayerImpl::update_guideline_node(node, *this); }

// The layer's update passes: shapes driven by a linear interpolator follow it, shapes with latch
// pins ("_name") snap onto the same-named pins of shapes before them; and activating a shape down
// through the composites above it.
#include "model/ovlayer.h"

#include "model/ovlinearinterpolation.h"
#include "model/ovpinpoint.h"
#include "model/ovshapebuilder.h"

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
    latchShapes(shapes);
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

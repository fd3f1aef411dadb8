// Automatic components: a component flagged automatic follows the anchors of the components
// placed before it on its layer, so an accent stays on its base when the base changes.
#include "model/layer/ovlayer.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include <QMap>

bool ovShape::isAttached() const
{
    if (!isValid())
        return false;
    const ovCompositeShapesBuilder b(shapeBuilder());
    return b.c() && b.isAuto();
}

bool ovCompositeShapesBuilder::doAuto(const ovLayer& layer, const ovShape& shape) const
{
    LayerImpl* l = layer.d();
    if (!c() || !l || !shape.isValid() || !isAuto())
        return false;
    const ovLayer base = getLayer();
    if (!base.isValid())
        return false;
    // Class anchors of the components before this one, in layer coordinates; a later component
    // replaces an earlier one's anchor of the same name, so accents stack.
    QMap<QString, QPointF> classes;
    bool found = false;
    for (const ovShape& s : l->shapes) {
        if (s == shape) {
            found = true;
            break;
        }
        if (!s.isValid() || !s.isComponent())
            continue;
        const ovLayer other = ovCompositeShapesBuilder(s.shapeBuilder()).getLayer();
        if (!other.isValid())
            continue;
        const QTransform t = s.transform();
        for (const ovObject& o : *other.anchors()) {
            const ovPinPoint a(o);
            if (a.isValid() && a.isCloudEnabled() && ovPinPoint::isClass(a.name()))
                classes[a.name()] = t.map(a.point());
        }
    }
    if (!found)
        return false;
    for (const ovObject& o : *base.anchors()) {
        const ovPinPoint a(o);
        if (!a.isValid() || !a.isCloudEnabled() || !ovPinPoint::isAccent(a.name()) || a.name().size() <= 1)
            continue;
        const auto target = classes.constFind(ovPinPoint::matchingClass(a.name()));
        if (target == classes.cend())
            continue;
        const QTransform t = shape.transform();
        const QPointF linear(t.m11() * a.point().x() + t.m21() * a.point().y(),
                             t.m12() * a.point().x() + t.m22() * a.point().y());
        const QTransform placed(t.m11(), t.m12(), t.m21(), t.m22(), target->x() - linear.x(), target->y() - linear.y());
        if (placed == t)
            return false;
        shape.setTransform(placed, false);
        shape.changed();
        return true;
    }
    return false;
}

void LayerImpl::alignAttachedComponents(const QList<ovShape>& list)
{
    const ovLayer self{ovObject(this)};
    for (const ovShape& s : QList<ovShape>(list))
        if (s.isAttached())
            ovCompositeShapesBuilder(s.shapeBuilder()).doAuto(self, s);
}

void ovLayer::alignAttachedComponents() const
{
    if (LayerImpl* l = d())
        l->alignAttachedComponents(l->shapes);
}

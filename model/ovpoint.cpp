/*
 * Implements a coordinate pair as an object with an identity of its own. Clones and mementos are
 * new objects, so a later change of the point leaves them as they were. The handle's methods go
 * through point() and fall back to the origin, an empty handle or no action when it gives null.
 */
#include "model/ovpoint.h"

void PointImpl::setProperty(const char* name, const QVariant& value)
{
    // Coordinates set by property name pass through float and keep about seven digits, while setXY
    // stores the full double.
    if (qstrcmp(name, "x") == 0) {
        x = static_cast<double>(value.toFloat());
        return;
    }
    if (qstrcmp(name, "y") == 0) {
        y = static_cast<double>(value.toFloat());
        return;
    }
    ObjectImpl::setProperty(name, value);
}

ovObject PointImpl::clone() const { return ovPoint(x, y); }

ovObject PointImpl::cloneMapped(const QTransform& t) const { return ovPoint(t.map(QPointF(x, y))); }

ovObject PointImpl::createMemento() const { return ovObject(new PointObjectImpl(x, y)); }

void PointImpl::setMemento(const ovObject& memento)
{
    // A null memento or one of another type leaves the point unchanged.
    if (auto* m = dynamic_cast<PointObjectImpl*>(memento.impl())) {
        x = m->x;
        y = m->y;
    }
}

ovPoint::ovPoint() : ovObject(new PointImpl) {}
ovPoint::ovPoint(double x, double y) : ovObject(new PointImpl(x, y)) {}
ovPoint::ovPoint(const QPointF& p) : ovObject(new PointImpl(p.x(), p.y())) {}

QPointF ovPoint::pos() const
{
    PointImpl* p = point();
    return p ? QPointF(p->x, p->y) : QPointF();
}

void ovPoint::setXY(const QPointF& p) const
{
    if (PointImpl* i = point()) {
        i->x = p.x();
        i->y = p.y();
    }
}

ovObject ovPoint::cloneMapped(const QTransform& t) const
{
    PointImpl* p = point();
    return p ? p->cloneMapped(t) : ovObject();
}

/*
 * Gives a shared point its position storage, copies, snapshots and XML text. Handles reach the
 * implementation through point(), so handles on one implementation see the same coordinates. A
 * snapshot is a separate object holding just x and y, which setMemento copies back. Both XML
 * writing routes format numbers through coordinateText.
 */
#include "model/object/ovpoint.h"

#include "model/storage/ovdomxml.h"

#include <QDomElement>

#include <cmath>

namespace {

// The text of a value whose fraction below the threshold counts as none.
QString coordinateText(double value, double threshold)
{
    const double a = std::fabs(value);
    // The whole part in double precision: a 32-bit integer would overflow on far coordinates.
    double fraction = a - std::trunc(a);
    // With threshold 0.01, 5.004 becomes "5" and 5.25 becomes "5.25"; 2.999 keeps its fraction and
    // rounds to "3.00".
    if (fraction < threshold)
        fraction = 0;
    if (fraction == 0)
        return QString::number(std::trunc(value) + 0.0, 'f', 0); // + 0.0 turns -0 into 0
    return QString::number(value, 'f', 2);
}

} // namespace

void setAttr(const QString& name, double value, ovDomElement& element, double def, double precision)
{
    // The comparison is exact: with default 0, a value of 0.004 is still written, as "0".
    if (value == def)
        return;
    element.setAttribute(name, coordinateText(value, 1.0 / precision));
}

// Returning early keeps x and y out of the property table; a value that does not convert to a
// number stores 0.
void PointImpl::setProperty(const char* name, const QVariant& value)
{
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

// Only the position is copied; name, properties and links stay with the original.
ovObject PointImpl::clone() const { return ovPoint(x, y); }

ovObject PointImpl::cloneMapped(const QTransform& t) const { return ovPoint(t.map(QPointF(x, y))); }

ovObject PointImpl::createMemento() const { return ovObject(new PointObjectImpl(x, y)); }

void PointImpl::setMemento(const ovObject& memento)
{
    // A null handle or another type fails the cast and leaves the position unchanged.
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
    // An empty handle yields (0, 0), the same as a point at the origin.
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

void PointImpl::writeDataXML(ovDomElement& element, ovDomDocument&, StorageInfo*) const
{
    element.setAttribute(QStringLiteral("x"), coordinateText(x, 0.01));
    element.setAttribute(QStringLiteral("y"), coordinateText(y, 0.01));
}

void ovPoint::writePoint(const QString& prefix, const QPointF& p, ovDomElement& element)
{
    setAttr(QStringLiteral("%1_x").arg(prefix), p.x(), element, 0, 100);
    setAttr(QStringLiteral("%1_y").arg(prefix), p.y(), element, 0, 100);
}

QPointF ovPoint::readPoint(const QString& prefix, QDomElement& element)
{
    return QPointF(element.attribute(QStringLiteral("%1_x").arg(prefix)).toDouble(),
                   element.attribute(QStringLiteral("%1_y").arg(prefix)).toDouble());
}

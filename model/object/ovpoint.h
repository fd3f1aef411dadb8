// A shared position object with mementos and mapped copies.
#pragma once

#include "model/object/ovobject.h"

class ovDomDocument;
class ovDomElement;
class QDomElement;
class StorageInfo;

// Writes a coordinate-like value as an attribute: nothing when it equals the default, a whole
// number when its fraction is below 1 / precision, two decimals otherwise.
void setAttr(const QString& name, double value, ovDomElement& element, double def, double precision);

struct PointData {
    double x = 0;
    double y = 0;
};

class PointImpl : public ObjectImpl, public PointData {
public:
    PointImpl(double x0 = 0, double y0 = 0)
    {
        x = x0;
        y = y0;
    }
    int type() const override { return 17; }
    // "x" and "y" set the position, through single precision; other names are ordinary properties.
    void setProperty(const char* name, const QVariant& value) override;
    using ObjectImpl::setProperty;
    // Points belong to their shape, which is collected in their place.
    void changed() override {}
    ovObject clone() const override;
    virtual ovObject cloneMapped(const QTransform& t) const;
    ovObject createMemento() const;
    // The memento must be one that createMemento made.
    void setMemento(const ovObject& memento);
    // Always writes "x" and "y", to a hundredth.
    void writeDataXML(ovDomElement& element, ovDomDocument& doc, StorageInfo* info) const;
};

// The memento of a point: a copy of its position.
class PointObjectImpl : public ObjectImpl {
public:
    PointObjectImpl(double x, double y) : x(x), y(y) {}
    int type() const override { return -6; }
    double x, y;
};

class PointMemento : public ovObject {
public:
    PointMemento() = default;
    explicit PointMemento(const ovObject& o) : ovObject(o) {}
};

class ovPoint : public ovObject {
public:
    ovPoint();
    ovPoint(double x, double y);
    explicit ovPoint(const QPointF& p);
    explicit ovPoint(PointImpl* impl) : ovObject(impl) {}
    explicit ovPoint(const ovObject& o) : ovObject(o) {}
    static ovPoint createInstance() { return ovPoint(); }

    QPointF pos() const;
    void setXY(const QPointF& p) const;
    ovObject cloneMapped(const QTransform& t) const;

    // "<prefix>_x" and "<prefix>_y"; a coordinate that is 0 is left out.
    static void writePoint(const QString& prefix, const QPointF& p, ovDomElement& element);
    // Missing or malformed coordinates read as 0.
    static QPointF readPoint(const QString& prefix, QDomElement& element);

private:
    PointImpl* point() const { return static_cast<PointImpl*>(impl()); }
};

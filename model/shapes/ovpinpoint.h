// Pins: named points that shape content carries (attachment points, latches), with coordinate
// expressions, an appearance and a cloud flag.
#pragma once

#include "model/object/ovobject.h"

#include <QList>
#include <QPointF>
#include <QString>

enum PinPointStyle : int { FreePosition = 1, ShapeBound = 2 };

class PinPointImpl : public ObjectImpl {
public:
    int type() const override { return 27; }
    QString tag() const override { return QStringLiteral("pinPoint"); }
    void release() override;
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;

    QPointF point;
    int style = FreePosition;
    bool anchor = false;
    bool cloudEnabled = false;
    int appearance = 0;
    QString expressionX;
    QString expressionY;
    // Weak: the content that holds the pin.
    ovObject owner;
};

class ovPinPoint : public ovObject {
public:
    ovPinPoint() = default;
    explicit ovPinPoint(const ovObject& o) : ovObject(o) {}
    ovPinPoint(const QPointF& p, PinPointStyle style);

    PinPointImpl* d() const { return static_cast<PinPointImpl*>(isLive() && type() == 27 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    QPointF point() const;
    void setPoint(const QPointF& p) const;
    PinPointStyle style() const;
    ovObject owner() const;
    void setOwner(const ovObject& owner) const;
    bool isAnchor() const;
    void setAnchor(bool on) const;
    int appearance() const;
    void setAppearance(int a) const;
    bool isCloudEnabled() const;
    void setCloudEnabled(bool on) const;
    QString expressionX() const;
    QString expressionY() const;
    void setExpressionX(const QString& e) const;
    void setExpressionY(const QString& e) const;
    bool hasExpression() const;

    // Name kinds: "_top" is an accent of the class "top"; "#entry" is the accent of "#exit".
    static bool isClass(const QString& name, bool strict = true);
    static bool isAccent(const QString& name, bool strict = true);
    static QString matchingClass(const QString& name, bool strict = true);
    static bool isLatch(const QString& name, bool strict = false);
    bool isLatch() const { return isLatch(name()); }
    // The trimmed name, numbered "%1.%2" from 1 until no other listed object carries it.
    static QString checkPinpointName(const ovPinPoint& pin, const QString& name, const QList<ovObject>& others);
};

// Guidelines that layers and shape content host: a line through a centre node towards a vector
// node, with an optional extension node, snap flags, a style and hint, zone and ghost marks.
#pragma once

#include "model/object/histobjectimpl.h"
#include "model/shapes/ovnode.h"
#include "model/object/ovobject.h"

#include <QColor>
#include <QMap>
#include <QPointF>
#include <QTransform>

enum SnapObjectsStyle : int { gsUndefined = 0, gsGlyphGuideline = 258, gsShapeGuideline = 261 };

// Direction bits of the snap flags.
enum : unsigned int { slDirectionMask = 0x7000, slHorizontal = 0x2000, slVertical = 0x4000 };

// With undo history: a moved line goes back with the rest of the font.
class GuideLineImpl : public HistObjectImpl {
public:
    GuideLineImpl();
    ~GuideLineImpl() override;

    int type() const override { return 51; }
    QString tag() const override { return QStringLiteral("guideline"); }
    void release() override;
    ovObject clone() const override;
    bool isEqual(const ovObject& other) const override;
    void writeDataBlock(BlockWriter& writer) override;
    bool readDataBlock(BlockReader& reader) override;

    // The signed perpendicular distance of the extension point from the line; 0 without one.
    double extPosition() const;
    bool hasExpression() const { return !expression.isEmpty(); }

    // Free nodes unless linked to nodes of a contour, which then move the line with them.
    ovNode centerNode;
    ovNode vectorNode;
    ovNode extensionNode;
    unsigned int snapFlags = 0;
    int style = gsUndefined;
    QColor color;
    bool locked = false;
    bool hint = false;
    bool zone = false;
    bool ghost = false;
    QString expression;
    // Weak: the host never stays alive through its guideline.
    ovObject owner;
};

class ovGuideLine : public ovObject {
public:
    ovGuideLine() = default;
    explicit ovGuideLine(const ovObject& o) : ovObject(o) {}
    ovGuideLine(const QPointF& center, const QPointF& vector, unsigned int flags, SnapObjectsStyle style);
    static ovGuideLine createInstance();

    GuideLineImpl* d() const { return static_cast<GuideLineImpl*>(isLive() && type() == 51 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    QPointF centerPoint() const;
    QPointF vectorPoint() const;
    QPointF extensionPoint() const;
    ovNode centerNode() const;
    ovNode vectorNode() const;
    ovNode extensionNode() const;
    // Refused on a locked line. moveVector carries the vector point along with the centre.
    bool setCenterPoint(const QPointF& p, bool moveVector, bool announce) const;
    bool setVectorPoint(const QPointF& p, bool moveCenter, bool announce) const;
    bool setExtensionPoint(const QPointF& p, bool announce) const;
    bool setCenterNode(const ovNode& node, bool announce) const;
    bool setVectorNode(const ovNode& node, bool announce) const;
    bool setExtensionNode(const ovNode& node) const;
    double extPosition() const;

    SnapObjectsStyle style() const;
    void setStyle(SnapObjectsStyle style) const;
    unsigned int snapFlags() const;
    void setSnapFlags(unsigned int flags) const;
    QColor color() const;
    void setColor(const QColor& c) const;
    bool isLocked() const;
    void setLocked(bool on) const;
    bool isHint() const;
    bool isZone() const;
    bool isGhost() const;
    void setIsHint(bool on) const;
    void setIsZone(bool on) const;
    void setIsGhost(bool on) const;
    bool hasExpression() const;
    ovObject owner() const;
    void setOwner(const ovObject& owner) const;

    // By the direction bits of the snap flags; the argument is not used.
    bool isVertical(double tolerance = 0) const;
    bool isHorizontal(double tolerance = 0) const;
    // The line's direction is a quarter turn (it runs up or down).
    bool isVerticalQuarter() const;
    // Free points move; points linked to contour nodes move with their contour.
    void applyTransform(const QTransform& t) const;
    // Lengthens the line along its direction until it reaches the point's projection.
    void expandShort(const QPointF& p) const;
    // Linked nodes become free nodes at the same places.
    void disconnectFromContour() const;
    bool compare(const ovGuideLine& other) const;
    // A copy whose nodes linked to copied contours follow the copies (by node index).
    ovGuideLine cloneCustom(QMap<objId, ovObject>& map) const;
};

// Implemented by the objects that keep guidelines (layers, shape content).
class GuidelinesHostIntf {
public:
    virtual ~GuidelinesHostIntf() = default;
    virtual void appendGuidelines(const QList<ovObject>& list) = 0;
    // A guideline the host already holds is not added again; the host becomes its owner.
    virtual void appendGuideline(const ovObject&) {}
    virtual void removeGuideline(const ovObject&) {}
    virtual bool hasGuidelineName(const QString&) const { return false; }
    virtual QList<ovObject> smartContours() const { return {}; }
};

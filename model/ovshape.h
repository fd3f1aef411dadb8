// An element of a layer over a font-data shape: its contours, transform and selection.
#pragma once

#include "model/histobjectimpl.h"

#include "tessaron/geometry/Shape.h"

#include <QRectF>
#include <QTransform>

class ShapeImpl : public HistObjectImpl {
public:
    ShapeImpl() = default;
    explicit ShapeImpl(const ts::Shape& shape) : shape(shape) {}
    int type() const override { return 59; }
    ovObject clone() const override;

    ts::Shape shape;
    bool selected = false;
    // The layer or element data that holds the element; weak, so an owner never keeps itself.
    ovObject owner;
};

class ovShape : public ovObject {
public:
    ovShape() = default;
    explicit ovShape(const ovObject& o) : ovObject(o) {}
    explicit ovShape(const ts::Shape& shape);

    ShapeImpl* d() const { return static_cast<ShapeImpl*>(isLive() && type() == 59 ? impl() : nullptr); }
    bool isValid() const { return d() != nullptr; }

    // The font-data form of the element, or null for an empty handle.
    const ts::Shape* tsShape() const;
    ts::Shape* tsShapeEdit() const;
    void setTsShape(const ts::Shape& shape) const;

    QTransform transform() const;
    void setTransform(const QTransform& t) const;
    // Outline extent in glyph units (y up) under the transformation; the empty rectangle without
    // contours. The flag takes the pen into account.
    QRectF inkBox(const QTransform& t, bool withStroke) const;
    bool hasBody() const;
    int contoursCount() const;
    // 1 contour data, 2 image or SVG, 0 without data.
    int shapeType() const;
    bool isSelected() const;
    void setSelected(bool on) const;
    bool hasAnyNodeSelected() const;
    void unselectAllNodes() const;
    ovObject owner() const;
    void setOwner(const ovObject& owner) const;
    // Moves the outline itself (not the transformation) by the offset.
    void translate(double dx, double dy) const;
};

// Conversions between the two affine forms.
ts::Matrix toTsMatrix(const QTransform& t);
QTransform fromTsMatrix(const ts::Matrix& m);
// Glyph-unit rectangles: an empty font-data box gives the empty rectangle.
QRectF fromTsRect(const ts::Rect& r);
// The union where an empty rectangle (width and height both 0) contributes nothing.
QRectF uniteRects(const QRectF& a, const QRectF& b);

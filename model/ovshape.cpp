/*
 * Puts a font-data shape behind a reference-counted handle and converts between Qt's affine and
 * rectangle types and the font-data ones. The methods fetch the implementation with d() and give a
 * neutral result, or do nothing, when it is null. The outline points and the shape's matrix are
 * separate state: setTransform replaces the matrix, translate moves the points, and inkBox
 * measures both together.
 */
#include "model/ovshape.h"

// The selection is copied but the owner is not: the copy belongs to nothing until setOwner is
// called.
ovObject ShapeImpl::clone() const
{
    auto* c = new ShapeImpl(shape);
    c->selected = selected;
    return ovObject(c);
}

ovShape::ovShape(const ts::Shape& shape) : ovObject(new ShapeImpl(shape)) {}

const ts::Shape* ovShape::tsShape() const
{
    ShapeImpl* s = d();
    return s ? &s->shape : nullptr;
}

// The pointer leads into the implementation and is good only while a handle keeps the element
// alive.
ts::Shape* ovShape::tsShapeEdit() const
{
    ShapeImpl* s = d();
    return s ? &s->shape : nullptr;
}

void ovShape::setTsShape(const ts::Shape& shape) const
{
    if (ShapeImpl* s = d())
        s->shape = shape;
}

QTransform ovShape::transform() const
{
    ShapeImpl* s = d();
    return s ? fromTsMatrix(s->shape.matrix) : QTransform();
}

void ovShape::setTransform(const QTransform& t) const
{
    if (ShapeImpl* s = d())
        s->shape.matrix = toTsMatrix(t);
}

QRectF ovShape::inkBox(const QTransform& t, bool withStroke) const
{
    ShapeImpl* s = d();
    if (!s)
        return QRectF();
    if (withStroke)
        return fromTsRect(s->shape.boundingBox(toTsMatrix(t), false));
    // The outline alone: the pen's widening is left out by measuring the contours one by one.
    const ts::Matrix m = s->shape.matrix * toTsMatrix(t);
    ts::Rect box;
    // The contours are measured with the shape's matrix already combined with t, whereas the call
    // on the whole shape gets t alone.
    for (const ts::Contour& c : s->shape.contours)
        box |= c.boundingBox(m, false);
    return fromTsRect(box);
}

bool ovShape::hasBody() const
{
    ShapeImpl* s = d();
    return s && s->shape.hasBody();
}

int ovShape::contoursCount() const
{
    ShapeImpl* s = d();
    return s ? s->shape.countContours() : 0;
}

int ovShape::shapeType() const
{
    ShapeImpl* s = d();
    if (!s)
        return 0;
    // Contours take precedence: an element with both contours and a picture reports 1.
    if (!s->shape.contours.empty())
        return 1;
    if (s->shape.hasPictures(true))
        return 2;
    return 0;
}

bool ovShape::isSelected() const
{
    ShapeImpl* s = d();
    return s && s->selected;
}

void ovShape::setSelected(bool on) const
{
    if (ShapeImpl* s = d())
        s->selected = on;
}

bool ovShape::hasAnyNodeSelected() const
{
    ShapeImpl* s = d();
    if (!s)
        return false;
    for (const ts::Contour& c : s->shape.contours)
        for (const ts::Node& n : c.nodes)
            if (n.flags & ts::Node::selected)
                return true;
    return false;
}

void ovShape::unselectAllNodes() const
{
    ShapeImpl* s = d();
    if (!s)
        return;
    // Only the selection bit is cleared, so the other node flags survive. The element's own
    // selected flag is separate and stays.
    for (ts::Contour& c : s->shape.contours)
        for (ts::Node& n : c.nodes)
            n.flags &= ~uint32_t(ts::Node::selected);
}

ovObject ovShape::owner() const
{
    ShapeImpl* s = d();
    return s ? s->owner : ovObject();
}

void ovShape::setOwner(const ovObject& owner) const
{
    if (ShapeImpl* s = d()) {
        // The given handle may be strong, so the stored copy is made weak after each assignment;
        // the caller's handle is not altered.
        s->owner = owner;
        s->owner.setWeakRef(true);
    }
}

void ovShape::translate(double dx, double dy) const
{
    ShapeImpl* s = d();
    if (!s || (dx == 0 && dy == 0))
        return;
    // The points move before the shape's matrix is applied: under a matrix that scales by 2, a dx
    // of 10 shows as 20.
    const ts::Matrix m(1, 0, 0, 1, dx, dy);
    for (ts::Contour& c : s->shape.contours)
        c.transform(m);
}

ts::Matrix toTsMatrix(const QTransform& t)
{
    return ts::Matrix(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
}

// The pairing of m12 with xyScale and m21 with yxScale matters: swapped, a rotation would turn the
// other way.
QTransform fromTsMatrix(const ts::Matrix& m)
{
    return QTransform(m.xScale, m.xyScale, m.yxScale, m.yScale, m.xOffset, m.yOffset);
}

QRectF fromTsRect(const ts::Rect& r)
{
    if (r.isEmpty())
        return QRectF();
    // With y up, bottom is the smaller value and serves as QRectF's top, which keeps the height
    // positive: bottom -200 and top 700 give y -200 and height 900.
    return QRectF(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

QRectF uniteRects(const QRectF& a, const QRectF& b)
{
    // Both sides must be 0: a horizontal line (0, 0, 100, 0) still counts, and united with (0, 50,
    // 100, 10) it gives (0, 0, 100, 60).
    const bool aEmpty = a.width() == 0 && a.height() == 0;
    const bool bEmpty = b.width() == 0 && b.height() == 0;
    if (aEmpty)
        return b;
    if (bEmpty)
        return a;
    // QRectF's own union drops a side of zero width or height, which a straight stroke has.
    const double l = std::min(a.left(), b.left());
    const double t = std::min(a.top(), b.top());
    const double r = std::max(a.right(), b.right());
    const double bt = std::max(a.bottom(), b.bottom());
    return QRectF(l, t, r - l, bt - t);
}

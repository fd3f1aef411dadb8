// Stroke paint and width of placed shapes, pen defaults, and gradient geometry fitted to a shape.
#include "model/shapes/ovshape.h"

#include "model/preferences/ovpreferences.h"

#include <QLineF>

#include <algorithm>

// Keeps the pen's style in step with its brush: a brush that paints nothing usable turns the
// stroke off, and a usable one turns it back on.
void ShapeImpl::setPenBrush(const QBrush& b)
{
    pen.setBrush(b);
    const QGradient* g = b.gradient();
    const bool noGradient = !g || g->type() == QGradient::NoGradient;
    // Without a gradient only a solid brush counts, so patterns and textures switch the pen off
    // too. The colour must equal Qt::transparent exactly; white with zero alpha does not.
    if (noGradient && (b.style() != Qt::SolidPattern || b.color() == QColor(Qt::transparent))) {
        pen.setStyle(Qt::NoPen);
    } else if (pen.style() == Qt::NoPen) {
        // Only a pen that was off gets these defaults, so a dashed pen keeps its dashes and joins.
        pen.setStyle(Qt::SolidLine);
        pen.setJoinStyle(Qt::MiterJoin);
        pen.setCapStyle(Qt::FlatCap);
    }
    penIx = -1;
}

// Changes the pen and carries the change into the thickness stored on each contour node, so nodes
// of differing width keep their differences or their ratios.
void ShapeImpl::setPenThickness(double width)
{
    ShapeDataImpl* d = content();
    if (!d)
        return;
    const double old = pen.widthF();
    pen.setWidthF(width);
    penParameters.thickness = width;
    // From 20 to 30, a node of 8 becomes 12 when scaled and 18 when shifted. Requiring an old
    // width above 10 also keeps the division below away from zero.
    const bool proportional = ovPreferences::editorProportionalThickness() && old > 10;
    for (const ovContour& c : d->contours)
        if (ts::Contour* k = c.tsContourEdit())
            for (ts::Node& n : k->nodes) {
                // Skips negative values and, through the negated test, NaN as well.
                if (!(n.thickness >= 0))
                    continue;
                const double t = proportional ? n.thickness * width / old : n.thickness + (width - old);
                // Going from 20 to 10 by shifting would take a node of 5 to -5. It stops at 0,
                // since a negative value would be passed over by later changes.
                n.thickness = float(std::max(0.0, t));
            }
    d->resetCaches();
    resetInkBox();
}

// Makes a pen visible in three steps: a line style, a solid brush, then opaque black if the colour
// has zero alpha. Pens that already show are unchanged.
void ShapeImpl::initializePen(QPen& p)
{
    if (p.style() == Qt::NoPen)
        p.setStyle(Qt::SolidLine);
    QBrush b = p.brush();
    if (b.style() == Qt::NoBrush) {
        b.setStyle(Qt::SolidPattern);
        p.setBrush(b);
    }
    if (p.brush().color().alpha() == 0)
        p.setBrush(QBrush(Qt::black));
}

// Converts the geometry from the present type to newType, fitting it to the shape only when there
// was no gradient before. The type field is read but not updated here.
void GradientData::initByShape(const ovShape& shape, int newType)
{
    if (newType == type && !stops.isEmpty())
        return;
    QRectF box;
    if (shape.isValid() && shape.d()->content()) {
        const double reach = shape.maxThickness();
        const QRectF b = shape.d()->content()->ensureBoundingBox(0);
        // Widened by the largest thickness so the gradient also spans the stroke outside the
        // outline.
        box = b.adjusted(-reach, -reach, reach, reach);
    }
    // Glyph units, y up: the rectangle's top is its lowest edge.
    const double x0 = box.left();
    const double y0 = box.top();
    const double h = box.height();
    const double hw = box.width() / 2;
    const QPointF centre(x0 + hw, y0 + h / 2);
    if (type == QGradient::NoGradient) {
        switch (newType) {
        case QGradient::LinearGradient:
            // Runs from the highest edge to the lowest: a box with x 0 to 200 and y -100 to 300
            // gives (100, 300) to (100, -100).
            point1 = QPointF(centre.x(), y0 + h);
            point2 = QPointF(centre.x(), y0);
            break;
        case QGradient::RadialGradient:
            point1 = point2 = centre;
            radius1 = 0;
            // At least 100, so a narrow or empty box still gets a usable circle.
            radius2 = std::max(hw, 100.0);
            break;
        case QGradient::ConicalGradient:
            point1 = centre;
            radius1 = 0;
            radius2 = hw;
            break;
        default: break;
        }
    } else if (newType == QGradient::ConicalGradient) {
        if (type == QGradient::RadialGradient) {
            point1 = point2;
            radius1 = 0;
        } else if (type == QGradient::LinearGradient) {
            radius2 = QLineF(point1, point2).length();
            radius1 = 0;
        }
    } else if (newType == QGradient::RadialGradient) {
        if (type == QGradient::ConicalGradient) {
            point2 = point1;
            radius1 = 0;
        } else if (type == QGradient::LinearGradient) {
            // The length must be taken before point2 is overwritten. A line from (0, 0) to (30,
            // 40) becomes a circle of radius 50 around (0, 0).
            radius2 = QLineF(point1, point2).length();
            radius1 = 0;
            point2 = point1;
        }
    } else if (newType == QGradient::LinearGradient) {
        if (type == QGradient::ConicalGradient) {
            point2 = point1 + QPointF(radius2, 0);
        } else if (type == QGradient::RadialGradient) {
            // The radial centre is in point2, so it moves to point1 before point2 is placed a
            // radius to the right.
            point1 = point2;
            point2 = point1 + QPointF(radius2, 0);
        }
    }
}

// True only for a live builder with the varicolored feature that is also of one of the two listed
// types or has included shapes. The paint and width setters below then do nothing.
bool ovShape::isVaricolored() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data || !data->builder.isLive())
        return false;
    auto* b = dynamic_cast<ShapeBuilderImpl*>(data->builder.impl());
    if (!b || !(b->features & bfVaricolored))
        return false;
    return b->type() == 85 || b->type() == 89 || !data->includesList().isEmpty();
}

void ovShape::setPenBrush(const QBrush& b) const
{
    if (isVaricolored())
        return;
    if (ShapeImpl* s = d()) {
        s->setPenBrush(b);
        s->resetInkBox();
        changed();
    }
}

void ovShape::setPenColor(const QColor& c) const { setPenBrush(QBrush(c, Qt::SolidPattern)); }

// Needs no ink box reset of its own, unlike setPenBrush, because the inner call does it.
void ovShape::setPenThickness(double width) const
{
    if (isVaricolored())
        return;
    if (ShapeImpl* s = d()) {
        s->setPenThickness(width);
        changed();
    }
}

// With applyBrush false the data is only stored, and the visible brush stays as it was.
void ovShape::setGradientData(const GradientData& data, bool fill, bool applyBrush) const
{
    ShapeImpl* s = d();
    if (!s || isVaricolored())
        return;
    (fill ? s->fillGradient : s->strokeGradient) = data;
    if (applyBrush) {
        const QBrush b = data.getBrushByType(data.type);
        if (fill) {
            s->brush = b;
            s->brushIx = -1;
        } else {
            s->setPenBrush(b);
        }
    }
    changed();
}

void ovShape::initializePen() const
{
    if (ShapeImpl* s = d())
        ShapeImpl::initializePen(s->pen);
}

PenParameters ovShape::getPenParameters() const
{
    ShapeImpl* s = d();
    if (!s)
        return PenParameters();
    // A pen that is off reports 0 but keeps its real width, which shows again once a brush turns
    // it on.
    s->penParameters.thickness = s->pen.style() == Qt::NoPen ? 0 : s->pen.widthF();
    return s->penParameters;
}

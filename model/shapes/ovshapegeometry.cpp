// Geometry derived from shape content and kept until the content changes: boxes, painter paths,
// areas; and what a placed shape makes of it: its boxes, stroke reach and ink box.
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include <QPainterPathStroker>

#include <algorithm>
#include <cmath>

namespace {

// Included shapes nest; a stored file may hold a cycle, so every walk through them is bounded.
constexpr int kMaxNesting = 64;

// Empty only when both sides are exactly zero, so a horizontal line with a box of 100 by 0 counts
// as measured. A box shrunk to a single point is measured again by the caches that use this test.
bool isEmptyBox(const QRectF& r) { return r.width() == 0 && r.height() == 0; }

QRectF grown(const QRectF& r, double d) { return r.adjusted(-d, -d, d, d); }

// Tight bounds of the contour's outline under the matrix, its pending transformation first.
QRectF tightBox(const ovContour& c, const QTransform& m)
{
    const ts::Contour* k = c.tsContour();
    if (!k || k->nodes.empty())
        return QRectF();
    return fromTsRect(k->boundingBox(toTsMatrix(c.transform() * m), true));
}

QRectF pictureRect(const ShapeDataImpl* d)
{
    if (!d->svgCode.isEmpty())
        return d->svgViewBox;
    return QRectF(0, 0, d->image.width(), d->image.height());
}

} // namespace

// --- shape data --------------------------------------------------------------------------------

bool ShapeDataImpl::isIncludedContent() const
{
    // Includes count as the content only under a live builder with bfVaricolored; otherwise the
    // content's own type decides. Types 85 and 89 qualify even with nothing included, so an empty
    // one gets an empty box.
    auto* b = dynamic_cast<ShapeBuilderImpl*>(builder.impl());
    if (!b || b->isReleased() || !(b->features & bfVaricolored))
        return false;
    return b->type() == 85 || b->type() == 89 || !includesList().isEmpty();
}

// Returns the kept box unless it is empty, in which case it is measured and stored. Content
// without extent is therefore measured on each call. The depth counts nesting levels, and at the
// limit nothing further is added.
const QRectF& ShapeDataImpl::ensureBoundingBox(int depth)
{
    if (!isEmptyBox(boundingBox))
        return boundingBox;
    boundingBox = QRectF();
    if (isIncludedContent()) {
        if (depth >= kMaxNesting)
            return boundingBox;
        for (const ovObject& o : includesList()) {
            ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
            if (!s || s->isReleased())
                continue;
            // A shape that places this very content: a cycle, the box keeps what it has.
            if (ownersIdSet.count(s->identity()))
                break;
            ShapeDataImpl* inner = s->content();
            // The stroke reach is added before the shape's transform, so it scales with the
            // placement: a box 10 wide with a reach of 2, placed at scale 3, takes (10 + 4) * 3 =
            // 42.
            const QRectF r =
                inner ? grown(inner->ensureBoundingBox(depth + 1), ovShape(o).maxThickness()) : QRectF();
            boundingBox |= s->transform.mapRect(r);
        }
        return boundingBox;
    }
    switch (shapeType) {
    case ShapeContours:
        // Maps the contour's box, not its outline, so a rotation can make it larger than the tight
        // box: 10 by 10 turned by 45 degrees gives about 14.1 by 14.1.
        for (const ovContour& c : contours)
            boundingBox |= c.transform().mapRect(c.boundingBox());
        break;
    case ShapeImage: boundingBox = pictureRect(this); break;
    default: break;
    }
    return boundingBox;
}

const QRectF& ShapeDataImpl::ensureContourRect()
{
    if (!isEmptyBox(contourRect))
        return contourRect;
    // The content box leaves the includes out when the builder is not varicolored; the loop below
    // adds them then too.
    contourRect = ensureBoundingBox(0);
    for (const ovObject& o : includesList()) {
        ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
        ShapeDataImpl* inner = s && !s->isReleased() ? s->content() : nullptr;
        if (!inner || inner == this)
            continue;
        contourRect |= s->transform.mapRect(grown(inner->ensureBoundingBox(0), ovShape(o).maxThickness()));
    }
    return contourRect;
}

void ShapeDataImpl::ensurePaths()
{
    if (pathsValid)
        return;
    QPainterPath closed, open;
    for (const ovContour& c : contours)
        (c.isClosed() ? closed : open).addPath(c.path());
    // The default odd-even rule would leave a hole where two contours overlap. With winding,
    // contours that run the same way stay filled and opposite directions still cut holes.
    if (!closed.isEmpty())
        closed.setFillRule(Qt::WindingFill);
    closedPath = closed;
    openedPath = open;
    pathsValid = true;
}

double ShapeDataImpl::area(int depth) const
{
    auto* b = dynamic_cast<ShapeBuilderImpl*>(builder.impl());
    const bool parts = b && !b->isReleased() && (b->features & bfVaricolored) &&
                       (b->type() == 85 || !includesList().isEmpty());
    double sum = 0;
    if (parts) {
        // Parts are summed in their own content units: the placement is not applied, and overlaps
        // count twice. Past the nesting limit a part adds 0, which ends the walk through a cycle.
        if (depth < kMaxNesting)
            for (const ovObject& o : includesList()) {
                ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
                if (ShapeDataImpl* inner = s && !s->isReleased() ? s->content() : nullptr)
                    sum += inner->area(depth + 1);
            }
        return sum;
    }
    for (const ovContour& c : contours)
        if (c.isClosed())
            sum += c.area();
    return sum;
}

double ShapeDataImpl::square(int depth) const
{
    double sum = 0;
    // Unlike in area(), type 89 without includes ends here with 0 instead of falling through to
    // the contours.
    if (isIncludedContent()) {
        if (depth < kMaxNesting)
            for (const ovObject& o : includesList()) {
                ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl());
                if (ShapeDataImpl* inner = s && !s->isReleased() ? s->content() : nullptr)
                    sum += inner->square(depth + 1);
            }
        return sum;
    }
    for (const ovContour& c : contours)
        if (c.isClosed())
            sum += contourSquare(c);
    return sum;
}

QRectF ovShapeData::boundingBox() const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->ensureBoundingBox(0) : QRectF();
}

QRectF ovShapeData::contourRect() const
{
    ShapeDataImpl* d = live();
    return d ? d->ensureContourRect() : QRectF();
}

// --- placed shape ------------------------------------------------------------------------------

double ovShape::maxThickness() const
{
    // The furthest the stroke reaches to either side of the outline, used as a margin around
    // boxes. A pen of width 10 and proportion 0.3, without mitre or contrast, gives max(3, 7) = 7.
    ShapeImpl* s = d();
    if (!s || s->pen.style() == Qt::NoPen)
        return 0;
    const PenParameters& pp = s->penParameters;
    const bool miter = s->pen.joinStyle() == Qt::MiterJoin && s->pen.miterLimit() > 1;
    double b = s->pen.widthF();
    // A sharp mitred corner sticks out beyond the stroke's side, so the limit is taken as the
    // worst case: width 10 with limit 2 is measured like a pen of 20.
    if (miter)
        b *= s->pen.miterLimit();
    if (pp.contrast > 1)
        b *= pp.contrast;
    const double p = pp.proportion;
    double result = std::isnan(p * b) ? (1 - p) * b : std::max(p * b, (1 - p) * b);
    if (ShapeDataImpl* data = s->content())
        for (const ovContour& c : data->contours) {
            const ts::Contour* k = c.tsContour();
            if (!k)
                continue;
            for (const ts::Node& n : k->nodes) {
                // Written as a negation so that NaN is skipped along with negative values. Such a
                // node has no thickness of its own and is covered by the pen's result above.
                if (!(n.thickness >= 0))
                    continue;
                double t = n.thickness;
                if (miter)
                    t *= s->pen.miterLimit();
                // A node's proportion is centred on 0, the pen's on 0.5, hence the shift.
                // Thickness 30 with proportion 0.2 gives q = 0.7 and, without mitre or contrast,
                // max(21, 9) = 21.
                const double q = n.proportion + 0.5;
                const double t2 = std::max(pp.contrast, 1.0) * t;
                result = std::max(result, std::max(q * t2, (1 - q) * t2));
            }
        }
    return result;
}

QRectF ovShape::boundingBox(bool noThickness) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return QRectF();
    return grown(data->ensureBoundingBox(0), noThickness ? 0 : maxThickness());
}

QRectF ovShape::contourRect() const
{
    ShapeImpl* s = d();
    if (!s)
        return QRectF();
    ShapeDataImpl* data = s->content();
    const QRectF r1 = data ? grown(data->ensureBoundingBox(0), maxThickness()) : QRectF();
    // The margin of 1 gives flat content some area. A shape without content gets a 2 by 2 box
    // around the origin instead of a null one.
    const QRectF r2 = data ? grown(data->ensureContourRect(), 1) : QRectF(-1, -1, 2, 2);
    return r1 | r2;
}

double ovShape::area() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->area(0) : 0;
}

double ovShape::getSquare() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->square(0) : 0;
}

void ovShape::ensurePaths() const
{
    ShapeImpl* s = d();
    if (ShapeDataImpl* data = s ? s->content() : nullptr)
        data->ensurePaths();
}

// Builds nothing: the path is current only after ensurePaths(), and hasPath() tells whether that
// was done. The reference points into the content, so it must not outlive it.
const QPainterPath& ovShape::closedPath() const
{
    static const QPainterPath none;
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->closedPath : none;
}

const QPainterPath& ovShape::openedPath() const
{
    static const QPainterPath none;
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data ? data->openedPath : none;
}

bool ovShape::hasPath() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    return data && data->pathsValid;
}

bool ovShape::contains(const QPointF& p) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    // The point is in content coordinates. Open contours and included shapes are not tested.
    data->ensurePaths();
    return data->closedPath.contains(p);
}

QRectF ovShape::inkBox(const QTransform& t, bool metricsMode, bool spacingOnly) const
{
    const bool withStroke = !metricsMode || !ovPreferences::metricsToStroke();
    return inkBoxOf(t, withStroke, spacingOnly, 0);
}

QRectF ovShape::inkBox(const QTransform& t, bool withStroke) const
{
    // The flag here means stroke, while the second argument of the other overload means metrics,
    // where true may drop the stroke. The result is not stored in the shape.
    ShapeImpl* s = d();
    if (!s || !s->content())
        return QRectF();
    if (isComponent()) {
        QRectF box;
        visitComponentBase(*this, [&](const ovLayer& base) { box = base.inkBox(s->transform * t, withStroke); });
        return box;
    }
    const ts::Shape shape = toTsShape();
    if (withStroke)
        return fromTsRect(shape.boundingBox(toTsMatrix(t), false));
    // The outline alone: the pen's widening is left out by measuring the contours one by one.
    const ts::Matrix m = shape.matrix * toTsMatrix(t);
    ts::Rect box;
    for (const ts::Contour& c : shape.contours)
        box |= c.boundingBox(m, false);
    return fromTsRect(box);
}

QRectF ovShape::inkBoxOf(const QTransform& t, bool withStroke, bool spacingOnly, int depth) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return QRectF();
    // Not kept: an edit of the base glyph does not reach this shape.
    if (isComponent()) {
        QRectF box;
        visitComponentBase(*this, [&](const ovLayer& base) { box = base.inkBox(s->transform * t, withStroke); });
        return box;
    }
    // One slot per shape: a request with another matrix or flag replaces it. The shape's own
    // transform is not part of the key, so code that writes the transform directly has to call
    // resetInkBox().
    if (!isEmptyBox(s->inkBox) && t == s->inkBoxTransform && withStroke == s->inkBoxWithStroke &&
        spacingOnly == s->inkBoxSpacingOnly)
        return s->inkBox;
    s->inkBoxTransform = t;
    s->inkBoxWithStroke = withStroke;
    s->inkBoxSpacingOnly = spacingOnly;
    s->inkBox = QRectF();
    const QTransform m = s->transform * t;
    const bool included = data->isIncludedContent();
    if (depth < kMaxNesting)
        for (const ovObject& o : data->includesList()) {
            const ovShape inner(o);
            ShapeImpl* is = inner.d();
            if (!is || is->service)
                continue;
            ShapeDataImpl* id = is->content();
            if (spacingOnly && ((id && id->shapeType == ShapeSticker) || is->nonSpacing))
                continue;
            // When the content is not an included one, an include counts only if it is a picture,
            // has type 85 or 89, or has a live builder and includes of its own. A plain contour
            // shape is passed over.
            bool counts = included || (id && id->shapeType == ShapeImage);
            if (!counts && id) {
                const int bt = id->builderType();
                counts = bt == 85 || bt == 89 || (id->hasLiveBuilder() && !id->includesList().isEmpty());
            }
            if (counts)
                s->inkBox = uniteRects(s->inkBox, inner.inkBoxOf(m, withStroke, spacingOnly, depth + 1));
        }
    if (data->shapeType == ShapeImage) {
        s->inkBox = m.mapRect(pictureRect(data)).normalized();
        return s->inkBox;
    }
    if (included)
        return s->inkBox;
    // A fully transparent pen leaves no ink, so it is treated like no pen.
    const bool stroke = data->shapeType == ShapeContours && s->pen.style() != Qt::NoPen && withStroke &&
                        s->pen.color().alpha() != 0;
    // Stored in the shape although the method is const; nodes without their own thickness read it
    // below.
    s->penParameters.thickness = stroke ? s->pen.widthF() : 0;
    if (!stroke) {
        for (const ovContour& c : data->contours)
            s->inkBox = uniteRects(s->inkBox, tightBox(c, m));
        return s->inkBox;
    }
    // Without a built stroke outline: the widest reach of the pen and the nodes' own thickness,
    // measured on the painter paths. Not kept, so the next request measures again.
    const PenParameters& pp = s->penParameters;
    double h = s->pen.widthF() * (1 - pp.proportion);
    for (const ovContour& c : data->contours)
        if (const ts::Contour* k = c.tsContour())
            for (const ts::Node& n : k->nodes) {
                const double nt = n.thickness >= 0 ? n.thickness : pp.thickness;
                // Both cases are brought to the node's scale, centred on 0. A pen of width 10 and
                // proportion 0.5 gives np = 0 and (0.5 - 0) * 10 = 5, equal to the starting h.
                const double np = n.thickness >= 0 ? n.proportion : pp.proportion - 0.5;
                h = std::max(h, (0.5 - np) * nt);
            }
    data->ensurePaths();
    QPen pen = s->pen;
    if (h > 0 && pen.style() != Qt::NoPen) {
        // The paths are mapped before stroking, so the width must be scaled too, here by the
        // length of a mapped unit line along x. The stroker centres its width on the path, hence
        // the factor 2: h = 5 at scale 2 gives 20.
        const QLineF unit = m.map(QLineF(0, 0, 1, 0));
        pen.setWidthF(h * unit.length() * 2);
    }
    QPainterPathStroker stroker(pen);
    return stroker.createStroke(m.map(data->openedPath)).boundingRect() |
           stroker.createStroke(m.map(data->closedPath)).boundingRect();
}

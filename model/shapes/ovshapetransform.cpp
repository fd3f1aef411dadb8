// Matrices of placed shapes: composing, baking into the content, moving the matrices of every
// shape that uses one content into it, normalising to a translation, and the style that goes
// with a matrix (gradients, pen width).
#include "model/shapes/ovshape.h"

#include "model/storage/ovgraphics.h"
#include "model/layer/ovlayer.h"
#include "model/preferences/ovpreferences.h"

#include <cmath>

namespace {

// Bounds the recursion through included shapes in prepareTransformationData and
// resetTransformationData, so content that includes itself, directly or through others, ends the
// walk instead of exhausting the stack.
constexpr int kMaxDepth = 64;

// Null for missing content, a released builder or a builder of another type, so callers need to
// test nothing but the pointer.
ShapeBuilderImpl* liveBuilder(const ShapeDataImpl* d)
{
    return d && d->builder.isLive() ? dynamic_cast<ShapeBuilderImpl*>(d->builder.impl()) : nullptr;
}

// Every element compared relatively, so an element 0 equals only an exact 0.
bool fuzzyEqualTransforms(const QTransform& a, const QTransform& b)
{
    return fuzzyEqualRel(a.m11(), b.m11()) && fuzzyEqualRel(a.m12(), b.m12()) && fuzzyEqualRel(a.m13(), b.m13()) &&
           fuzzyEqualRel(a.m21(), b.m21()) && fuzzyEqualRel(a.m22(), b.m22()) && fuzzyEqualRel(a.m23(), b.m23()) &&
           fuzzyEqualRel(a.m31(), b.m31()) && fuzzyEqualRel(a.m32(), b.m32()) && fuzzyEqualRel(a.m33(), b.m33());
}

// Leaves out translation and the projective column: two shapes with the same scale and rotation
// match wherever they stand.
bool sameLinearPart(const QTransform& a, const QTransform& b)
{
    return fuzzyEqualRel(a.m11(), b.m11()) && fuzzyEqualRel(a.m12(), b.m12()) && fuzzyEqualRel(a.m21(), b.m21()) &&
           fuzzyEqualRel(a.m22(), b.m22());
}

QTransform translationOf(const QTransform& t) { return QTransform::fromTranslate(t.dx(), t.dy()); }

double roundHalfAway(double v) { return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

} // namespace

// --- content -------------------------------------------------------------------------------------

void ShapeDataImpl::applyTransform(const QTransform& t, bool roundNodes)
{
    // An identity ends here, so incomplete contours stay and nodes are not rounded even when
    // roundNodes is set.
    if (t.isIdentity())
        return;
    boundingBox = QRectF();
    // The walk needs its own copy of the list, because removeContour changes contours while the
    // loop is running.
    const QList<ovContour> all = contours;
    for (const ovContour& c : all)
        if (!c.isComplete())
            removeContour(c);
    // Rounding takes both the caller's consent and the preference; either one alone leaves
    // fractional nodes.
    const bool round = roundNodes && ovPreferences::_editorStrongRound;
    for (const ovContour& c : contours) {
        c.setTransform(t, true);
        c.applyTransform();
        // Rounding has to follow the transformation, since it works on the final coordinates. It
        // covers handles as well as on-curve nodes.
        if (round)
            if (ts::Contour* tc = c.tsContourEdit())
                for (ts::Node& n : tc->nodes)
                    n.point = ts::Point(roundHalfAway(n.point.x), roundHalfAway(n.point.y));
    }
    for (const ovObject& g : guidelines)
        ovGuideLine(g).applyTransform(t);
    for (const ovObject& p : pinPoints) {
        const ovPinPoint pin(p);
        pin.setPoint(t.map(pin.point()));
    }
    // A live builder holds data of its own for this content, so it has to receive the same matrix
    // as the contours.
    if (ShapeBuilderImpl* b = liveBuilder(this))
        b->applyTransform(t);
    // Caches go before the change is announced, so that a reader reacting to it does not pick up
    // values from the old geometry.
    resetCaches();
    changed();
}

// Moves what the matrices of all users have in common into the shared content. With equal matrices
// everything moves and identities remain; with equal linear parts only those move and each user
// keeps its translation. For example, matrices that scale by 2 and shift by 10 and by 30 leave
// content scaled by 2 and plain shifts of 10 and 30. Unequal linear parts return false with
// nothing changed, as one content cannot satisfy both.
bool ShapeDataImpl::applyTransformToShapes()
{
    // Included shapes rule the content out only when it also has a live builder.
    if (ShapeBuilderImpl* b = liveBuilder(this))
        if (b->type() == 85 || b->type() == 89 || !includesList().isEmpty())
            return false;
    const QList<ovShape> users = ovShapeData(this).owners();
    if (users.isEmpty())
        return false;
    if (users.size() == 1) {
        const ovShape& only = users.front();
        if (only.transform().isIdentity())
            return false;
        // Passing an identity bakes the shape's own matrix, because ShapeImpl::applyTransform
        // multiplies the two. That route also carries the gradients and the pen width along.
        only.applyTransform(QTransform(), true);
        only.changed();
        return true;
    }
    QList<ovShape> considered;
    // Shapes on generated layers have no say in whether the matrices agree. The loops that write
    // matrices run over users, so they reach these shapes too.
    for (const ovShape& s : users) {
        const ovLayer layer(s.owner());
        if (!(layer.isValid() && layer.isGenerated()))
            considered.append(s);
    }
    if (considered.isEmpty())
        return false;
    // Held by value, since the matrices it is compared with are overwritten further down.
    const QTransform first = considered.front().transform();
    for (const ovShape& s : considered)
        if (!sameLinearPart(s.transform(), first))
            return false;
    bool allEqual = true;
    for (const ovShape& s : considered)
        allEqual = allEqual && fuzzyEqualTransforms(s.transform(), first);
    if (allEqual) {
        applyTransform(first, true);
        for (const ovShape& s : users)
            s.setTransform(QTransform(), false);
        return true;
    }
    const QTransform linear(first.m11(), first.m12(), first.m21(), first.m22(), 0, 0);
    // The comparison is relative, so the off-diagonal elements must be exactly 0 to pass. All
    // matrices are then plain translations already, which counts as success without touching the
    // content.
    if (fuzzyEqualTransforms(linear, QTransform()))
        return true;
    applyTransform(linear, true);
    for (const ovShape& s : users) {
        const QTransform own = s.transform();
        // A matrix that is already a pure translation is left alone, which spares that shape a
        // needless change notice.
        if (!fuzzyEqualTransforms(own, translationOf(own)))
            s.setTransform(translationOf(own), false);
    }
    return true;
}

// Readies the content for a transformation: the builder first, then the interpolation from the
// anchors, then the included shapes with a snapshot of their matrices. resetTransformationData is
// the counterpart that drops all of it.
bool ShapeDataImpl::prepareTransformationData(int depth)
{
    if (ShapeBuilderImpl* b = liveBuilder(this))
        b->prepareTransformationData();
    if (anchors.isEmpty()) {
        // Without anchors an interpolation left by an earlier call must go, or it would still be
        // applied to content that no longer has any.
        if (linearInterpolation.isLive())
            linearInterpolation.release();
        linearInterpolation = ovObject();
    } else {
        QList<ovAnchor> list;
        getAnchors(list);
        // The old interpolation is released before the handle is overwritten, because afterwards
        // nothing here could reach it.
        if (linearInterpolation.isLive())
            linearInterpolation.release();
        linearInterpolation = ovLinearInterpolation(list);
    }
    if (depth < kMaxDepth)
        for (const ovObject& o : includesList())
            if (ShapeImpl* s = ovShape(o).d())
                if (ShapeDataImpl* d = s->content()) {
                    d->prepareTransformationData(depth + 1);
                    // The same snapshot that ovShape::prepareTransformationData takes for the
                    // outermost shape; later changes to transform do not alter it.
                    s->preparedTransform = s->transform;
                }
    return true;
}

void ShapeDataImpl::resetTransformationData(bool announce, int depth)
{
    if (ShapeBuilderImpl* b = liveBuilder(this))
        b->resetTransformationData();
    if (linearInterpolation.isLive())
        linearInterpolation.release();
    linearInterpolation = ovObject();
    // The same depth limit as in the preparation, so the reset reaches as deep as the snapshots
    // were taken.
    if (depth < kMaxDepth)
        for (const ovObject& o : includesList())
            if (ShapeImpl* s = ovShape(o).d()) {
                s->removeProperty("before_process");
                s->removeProperty("after_process");
                if (ShapeDataImpl* d = s->content())
                    d->resetTransformationData(announce, depth + 1);
                s->preparedTransform = QTransform();
            }
    // Comes last, so included contents have been reset, and have announced it, before this one
    // does.
    if (announce)
        changed();
}

void ovShapeData::applyTransform(const QTransform& t, bool roundNodes) const
{
    if (ShapeDataImpl* d = live())
        d->applyTransform(t, roundNodes);
}

bool ovShapeData::applyTransformToShapes() const
{
    ShapeDataImpl* d = live();
    return d && d->applyTransformToShapes();
}

// --- placed shapes -------------------------------------------------------------------------------

bool ShapeImpl::isContentLockedAny() const
{
    // Three locks count: the shape's own, the one on its content, which holds for all users of
    // that content, and a builder whose kind is locked permanently.
    if (contentLocked)
        return true;
    ShapeDataImpl* d = content();
    if (!d)
        return false;
    if (d->dataLocked)
        return true;
    ShapeBuilderImpl* b = liveBuilder(d);
    return b && b->alwaysLocked();
}

// Without compose, t replaces the matrix. With compose, t either goes straight into the nodes or
// is multiplied onto the matrix. On an unlocked contour shape that is the sole owner and has an
// identity matrix, a shift by (0, 20) moves the nodes and the matrix stays identity; if the matrix
// already shifts by (5, 0), it becomes a shift by (5, 20).
void ShapeImpl::setTransform(const QTransform& t, bool compose)
{
    QTransform next = t;
    if (compose) {
        ShapeDataImpl* d = content();
        ShapeBuilderImpl* b = liveBuilder(d);
        // Baking is limited to content with at most one owner, because moving shared nodes would
        // move the other shapes as well.
        const bool bake = d && !contentLocked && !d->dataLocked && (!b || (!b->alwaysLocked() && !d->isComposite())) &&
                          d->ownersIdSet.size() <= 1 && transform.isIdentity();
        if (bake) {
            applyTransform(t, true);
            return;
        }
        // In Qt the left operand acts first, so t is applied to the already placed shape.
        next = transform * t;
    }
    roundTransform(next, ovPreferences::_editorStrongRound);
    transform = next;
    changed();
    resetInkBox();
}

// Bakes the shape's matrix followed by t into the content and leaves an identity. Locks and other
// owners are not checked here; setTransform does that for its own calls, and other callers have to
// decide it themselves.
void ShapeImpl::applyTransform(const QTransform& t, bool roundNodes)
{
    ShapeDataImpl* d = content();
    if (!d)
        return;
    resetInkBox();
    const QTransform a = transform * t;
    // Content of other kinds, such as images, has no nodes to move, so the product stays in the
    // matrix.
    if (d->shapeType != ShapeContours) {
        transform = a;
        return;
    }
    // Included shapes are placed in the content's coordinates and so must move with it. Composing
    // lets each of them decide whether to bake or to keep a matrix.
    for (const ovObject& o : d->includesList())
        if (ShapeImpl* s = ovShape(o).d())
            s->setTransform(a, true);
    d->applyTransform(a, roundNodes);
    // Once the matrix is an identity it no longer affects gradients and pen, so they take over the
    // same transformation here.
    transformGradients(a);
    transformPen(a);
    transform = QTransform();
    changed();
}

void ShapeImpl::transformGradients(const QTransform& t)
{
    // The gradient geometry lives in the brush's own matrix, so it follows the outline by
    // composing the same transformation there.
    if (brush.gradient()) {
        brush.setTransform(brush.transform() * t);
        // Reloads the stored gradient, which would otherwise still describe the brush before the
        // change.
        fillGradient.loadBrush(brush);
    }
    // The pen hands out a copy of its brush, so the changed one has to be set back.
    QBrush pb = pen.brush();
    if (pb.gradient()) {
        pb.setTransform(pb.transform() * t);
        pen.setBrush(pb);
        strokeGradient.loadBrush(pb);
    }
}

void ShapeImpl::transformPen(const QTransform& t)
{
    // A pen has a single width, so the matrix is reduced to one factor. With a factor of 1.5 a
    // width of 20 becomes 30, and the stored thickness follows in step.
    const double s = transformScale(t);
    pen.setWidthF(pen.widthF() * s);
    penParameters.thickness *= s;
}

void ShapeImpl::assignStyle(const ShapeImpl* other)
{
    if (!other || other->isReleased())
        return;
    pen = other->pen;
    PenParameters p = other->penParameters;
    // The thickness is taken from the pen that is drawn with, so a shape without a pen passes on 0
    // whatever its parameters held.
    p.thickness = other->pen.style() == Qt::NoPen ? 0 : other->pen.widthF();
    penParameters = p;
    fillGradient = other->fillGradient;
    strokeGradient = other->strokeGradient;
    brush = other->brush;
    opacity = other->opacity;
    booleanOperation = other->booleanOperation;
    transform = other->transform;
    setName(other->name());
    excluded = other->excluded;
    if (ShapeDataImpl* od = other->content()) {
        nonSpacing = od->shapeType == ShapeSticker || other->nonSpacing;
        // A lock that comes from the other's content or builder becomes this shape's own flag,
        // because its own content may carry no such lock.
        contentLocked = other->isContentLockedAny();
    } else {
        nonSpacing = other->nonSpacing;
        contentLocked = other->contentLocked;
    }
    inkBox = QRectF();
}

void ovShape::setTransform(const QTransform& t, bool compose) const
{
    if (ShapeImpl* s = d())
        s->setTransform(t, compose);
}

void ovShape::applyTransform(const QTransform& t, bool roundNodes) const
{
    if (ShapeImpl* s = d())
        s->applyTransform(t, roundNodes);
}

// Brings the shape to a form where the content's ink box starts at the origin and the matrix is a
// pure translation. With strong rounding, a box at (30.4, -12.5) shifts the content by (-30.4,
// 12.5), rounds the nodes and leaves a matrix of (30, -13).
void ovShape::makeTransform() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data || data->shapeType == ShapeImage)
        return;
    // Bakes the present matrix first, so the ink box is measured on final positions. Nodes stay
    // unrounded here, since rounding before the shift as well would add a second error.
    s->applyTransform(QTransform(), false);
    const QRectF b = inkBox(QTransform(), false);
    s->applyTransform(QTransform::fromTranslate(-b.x(), -b.y()), true);
    QPointF at(b.x(), b.y());
    if (ovPreferences::_editorStrongRound)
        at = QPointF(roundHalfAway(at.x()), roundHalfAway(at.y()));
    s->setTransform(QTransform::fromTranslate(at.x(), at.y()), false);
    changed();
}

QTransform ovShape::preparedTransform() const
{
    ShapeImpl* s = d();
    return s ? s->preparedTransform : QTransform();
}

bool ovShape::prepareTransformationData() const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return false;
    // The content with all it includes is prepared first; the shape's own matrix is recorded after
    // that.
    s->content()->prepareTransformationData();
    s->preparedTransform = s->transform;
    return true;
}

void ovShape::resetTransformationData(bool announce) const
{
    ShapeImpl* s = d();
    if (!s)
        return;
    s->removeProperty("before_process");
    s->removeProperty("after_process");
    if (ShapeDataImpl* data = s->content())
        data->resetTransformationData(announce);
    s->preparedTransform = QTransform();
}

void ovShape::assignStyle(const ovShape& other) const
{
    if (ShapeImpl* s = d())
        s->assignStyle(other.d());
}

/*
 * Turns font-data shapes into placed elements and back, and keeps the tie between an element and
 * its content. Paint goes through process_ts_brush and process_ts_pen on the way in, and through
 * fillTsBrush and fillTsShapeAttributes on the way out, so both directions must agree on the
 * numbers for gradient kinds, spreads and joins. An element holds its content twice, as the handle
 * shapeData and as the raw pointer dataImpl, and enters its identity in the content's ownersIdSet;
 * setShapeData, release and detached keep the three in step. The ovShape handle methods reach the
 * implementation through d() and give a neutral result, or do nothing, when the handle is dead.
 */
#include "model/shapes/ovshape.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/storage/storageinfo.h"

#include <QConicalGradient>
#include <QLinearGradient>
#include <QRadialGradient>

#include <cmath>

namespace {

QColor fromTsColor(const ts::Color& c)
{
    // Font data may hold components outside 0 to 1, which a QColor made by fromRgbF does not take
    // as ordinary colours: 1.2 becomes 1 and -0.1 becomes 0.
    auto clamp = [](double v) { return std::max(0.0, std::min(1.0, v)); };
    return QColor::fromRgbF(clamp(c.r), clamp(c.g), clamp(c.b), clamp(c.a));
}

ts::Color toTsColor(const QColor& c) { return ts::Color(c.redF(), c.greenF(), c.blueF(), c.alphaF()); }

} // namespace

// --- paint conversion ----------------------------------------------------------------------------

QBrush process_ts_brush(const ts::Brush& b)
{
    if (b.kind == ts::Brush::Solid)
        return QBrush(fromTsColor(b.solid));
    // Kinds 1, 2 and 3 are the linear, radial and conical gradients built below. With another kind
    // the shape gets no paint rather than a guessed one.
    if (b.kind != ts::Brush::Gradient || b.gradient.kind < 1 || b.gradient.kind > 3)
        return QBrush(Qt::NoBrush);
    const ts::Gradient& g = b.gradient;
    // Qt keeps one stop per offset: stops that share one are moved apart first.
    std::vector<ts::GradientStop> stops = g.stops;
    ts::Gradient::prepare(stops);
    QGradientStops qs;
    for (const ts::GradientStop& s : stops)
        qs.append(QGradientStop(std::max(0.0, std::min(1.0, s.offset)), fromTsColor(s.color)));
    // The part common to the three kinds. The matrix goes on the brush because a QGradient has no
    // transformation of its own, and fillTsBrush reads it back from there. The spread is cast by
    // number here and there, so the two enumerations must keep the same values.
    auto finish = [&](QGradient& q) {
        q.setStops(qs);
        q.setSpread(static_cast<QGradient::Spread>(g.spread));
        QBrush out(q);
        out.setTransform(fromTsMatrix(g.matrix));
        return out;
    };
    if (g.kind == 1) {
        QLinearGradient q(QPointF(g.start.x, g.start.y), QPointF(g.finish.x, g.finish.y));
        return finish(q);
    }
    if (g.kind == 2) {
        // Qt takes the centre with its radius first, then the focal point with its radius. In the
        // font data the centre is finish and the focal point is start; fillTsBrush makes the same
        // exchange on the way back.
        QRadialGradient q(QPointF(g.finish.x, g.finish.y), g.center_radius, QPointF(g.start.x, g.start.y),
                          g.focal_radius);
        return finish(q);
    }
    QConicalGradient q(QPointF(g.start.x, g.start.y), g.angle);
    return finish(q);
}

QPen process_ts_pen(const ts::Brush& p)
{
    if (p.kind == ts::Brush::Empty)
        return ShapeImpl::defaultPen();
    // The pen paints with any brush the font data can describe, gradients included, as the stroke
    // goes through the same conversion as the fill.
    QPen pen(process_ts_brush(p), p.thickness, Qt::SolidLine);
    pen.setJoinStyle(p.join == 0 ? Qt::BevelJoin : p.join == 1 ? Qt::RoundJoin : Qt::MiterJoin);
    // A QPen has one cap style for both ends, so cap0 alone decides it. The separate start and end
    // caps survive in penParameters, from which fillTsShapeAttributes writes them back.
    pen.setCapStyle(p.cap0.kind == 1 ? Qt::SquareCap : p.cap0.kind == 2 ? Qt::RoundCap : Qt::FlatCap);
    pen.setMiterLimit(p.miter_limit);
    return pen;
}

// --- implementation ------------------------------------------------------------------------------

namespace {

// The usual look of font data, an opaque black body without a pen.
bool usualLook(const ts::Brush& pen, const ts::Brush& body)
{
    // Comparing with <= and >= instead of equality also accepts components beyond the range, which
    // fromTsColor would clamp to the same opaque black.
    const ts::Color& c = body.solid;
    return body.kind == ts::Brush::Solid && c.r <= 0 && c.g <= 0 && c.b <= 0 && c.a >= 1 &&
           pen.kind == ts::Brush::Empty;
}

// Gives the shape the brushes and flags. A shape that still holds the defaults of resetAppearance
// keeps them for the usual look, which they are: they are not made again, nor their gradients
// looked for, which neither has.
void applyAppearance(ShapeImpl& shape, const ts::Brush& pen, const ts::Brush& body, double opacity, bool locked,
                     bool nonSpacing, bool holdsDefaults)
{
    shape.opacity = opacity;
    shape.contentLocked = locked;
    shape.nonSpacing = nonSpacing;
    // Both conditions are needed: the usual look may skip the conversion only while the shape
    // still has the brush and pen of resetAppearance. On a shape painted red, keeping them would
    // leave it red.
    const bool keep = holdsDefaults && usualLook(pen, body);
    if (!keep) {
        shape.brush = process_ts_brush(body);
        // The gradient data is read from the brush just converted, so the brush must be set first;
        // the same goes for the pen and strokeGradient below.
        shape.fillGradient.loadBrush(shape.brush);
        shape.pen = process_ts_pen(pen);
    }
    // These values have no place in a QPen, so they are copied even when the default brush and pen
    // are kept.
    shape.penParameters.proportion = pen.proportion;
    shape.penParameters.contrast = pen.contrast;
    shape.penParameters.rotation = pen.angle;
    shape.penParameters.removeOverlap = pen.remove_overlap;
    shape.penParameters.cap0 = pen.cap0;
    shape.penParameters.cap1 = pen.cap1;
    if (!keep)
        shape.strokeGradient.loadBrush(shape.pen.brush());
}

} // namespace

QPen ShapeImpl::defaultPen()
{
    // A plain QPen starts with a bevel join, a square cap and width 1, so each of these has to be
    // set.
    QPen p(Qt::NoPen);
    p.setJoinStyle(Qt::MiterJoin);
    p.setCapStyle(Qt::FlatCap);
    p.setWidthF(0);
    return p;
}

// Tells in advance whether the constructor from font data will leave the brush and pen of
// resetAppearance as they are. It must give the same answer as the test in applyAppearance.
bool ShapeImpl::takesDefaultLook(const ts::Shape& s)
{
    return s.pen.kind != ts::Brush::Gradient && s.body.kind != ts::Brush::Gradient && usualLook(s.pen, s.body);
}

// The brush and pen set here are what usualLook describes. If one of them changes, usualLook has
// to change too, or shapes read with the usual look would keep a different paint.
void ShapeImpl::resetAppearance()
{
    brush = QBrush(Qt::black, Qt::SolidPattern);
    penParameters = PenParameters();
    pen = defaultPen();
    opacity = 1.0;
}

// Runs at the end of construction, once the content is in place, and also in clone. It resets the
// paint and the flags, so whatever a caller wants to keep has to be set after it. The
// transformation and the owner are not touched.
void ShapeImpl::init()
{
    unbindedDependencies = true;
    resetAppearance();
    selected = active = excluded = horzReflection = vertReflection = contentLocked = false;
    penIx = brushIx = -1;
    // Takes up content that was put straight into shapeData, as the creating constructor does,
    // without setShapeData: without this step dataImpl would stay null and the content would not
    // know its owner.
    if (ShapeDataImpl* d = shapeData.live()) {
        dependent(shapeData);
        dataImpl = d;
        d->ownersIdSet.insert(identity());
    }
}

ShapeImpl::ShapeImpl(bool createData)
{
    if (createData)
        shapeData = ovShapeData();
    init();
}

ShapeImpl::ShapeImpl(const ovShapeData& data, bool asReference)
{
    ovShapeData taken = data;
    // Sticker content is never shared.
    if (ShapeDataImpl* d = data.live())
        if (d->sticker.isLive())
            taken = ovShapeData(data.impl()->clone());
    // The clone made for a sticker has this shape as its owner, while the data passed in keeps the
    // owners it had.
    setShapeData(taken);
    init();
    if (asReference)
        if (ShapeDataImpl* d = content()) {
            // The shape has already entered itself in ownersIdSet, so the count includes it. The
            // reference count becomes one more than the owners, and at least 2: one owner gives 2,
            // two give 3, three give 4.
            const int owners = static_cast<int>(d->ownersIdSet.size());
            d->referenceCount = (owners >= 2 ? owners : 1) + 1;
        }
}

ShapeImpl::ShapeImpl(const ts::Shape& s)
{
    setShapeData(ovShapeData(s));
    init();
    transform = fromTsMatrix(s.matrix);
    // Only gradients are changed on the way in; other brushes are taken as the shape holds them.
    if (s.pen.kind == ts::Brush::Gradient || s.body.kind == ts::Brush::Gradient) {
        // updateGradientMtx changes the brushes, and the source shape is const, so the work is
        // done on a copy of its appearance.
        ts::Appearance a(s);
        a.pen.updateGradientMtx();
        a.body.updateGradientMtx();
        setAppearance(a);
        return;
    }
    // The last argument may be true only because init has just run resetAppearance and nothing has
    // changed the paint since.
    applyAppearance(*this, s.pen, s.body, s.opacity, s.locked, s.nonSpacing, true);
}

ShapeImpl::~ShapeImpl() = default;

void ShapeImpl::accept(Visitor* v)
{
    if (!v->stop)
        shapeData.accept(v);
}

// Takes the raw pointer again from the handle, so that the two agree, and drops the cached ink
// box.
bool ShapeImpl::update()
{
    inkBox = QRectF();
    dataImpl = shapeData.shapeData();
    return true;
}

// Cuts the link from included shapes back to their owner when a shape lets go of the content. Type
// and code are cleared with the owner, so a shape without an owner reports 0 for both.
void ShapeImpl::clearIncludedOwners(ShapeDataImpl* data)
{
    for (const ovObject& o : data->includesList())
        if (ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl()))
            if (s->owner.impl()) {
                s->owner = ovObject();
                s->ownerType = 0;
                s->ownerCode = 0;
            }
}

// Moves the shape from one content to another. Setting the content it already holds changes
// nothing. A null or dead handle leaves the shape without content, with dataImpl null.
void ShapeImpl::setShapeData(const ovShapeData& data)
{
    if (shapeData.impl() && shapeData.impl() == data.impl())
        return;
    unbindedDependencies = true;
    // The old content is unregistered before the handle is replaced, because that assignment may
    // drop the last reference to it and dataImpl would then point to a deleted object.
    if (dataImpl) {
        clearIncludedOwners(dataImpl);
        dataImpl->ownersIdSet.erase(identity());
    }
    shapeData = data;
    ShapeDataImpl* d = data.live();
    if (!d) {
        dataImpl = nullptr;
        return;
    }
    dataImpl = d;
    d->ownersIdSet.insert(identity());
}

// Clears the guidelines and releases the builder whether or not other shapes own the content,
// unlike detached, which looks at the remaining owners first.
void ShapeImpl::release()
{
    HistObjectImpl::release();
    if (ShapeDataImpl* d = content()) {
        if (!d->guidelines.isEmpty())
            d->clearGuidelines();
        if (d->builder.isLive()) {
            d->builder.release();
            d->builder = ovObject();
        }
    }
    // The null ovObject matters: a default ovShapeData would make new content for a shape that is
    // going away. This call also takes the shape out of ownersIdSet, for which dataImpl must still
    // be set.
    setShapeData(ovShapeData(ovObject()));
    owner = ovObject();
    dataImpl = nullptr;
}

void ShapeImpl::detached()
{
    if (dataImpl) {
        // The shape leaves the set before the test for emptiness, so the test sees only the other
        // owners. While one remains, the guidelines and the builder stay for it.
        dataImpl->ownersIdSet.erase(identity());
        if (dataImpl->ownersIdSet.empty()) {
            dataImpl->clearGuidelines();
            if (dataImpl->builder.isLive())
                dataImpl->builder = ovObject();
        }
        clearIncludedOwners(dataImpl);
    }
    dataImpl = nullptr;
    shapeData = ovShapeData(ovObject());
    HistObjectImpl::detached();
}

// Copies the content as well, so editing the copy leaves the original alone. The owner, the
// selected, active and excluded flags, and the cached boxes and stroke outline are not copied;
// they start afresh.
ovObject ShapeImpl::clone() const
{
    auto* c = new ShapeImpl(false);
    if (ShapeDataImpl* d = content())
        c->setShapeData(ovShapeData(d->clone()));
    // Has to come before the assignments below, since init would put the default paint and flags
    // over them.
    c->init();
    c->transform = transform;
    c->opacity = opacity;
    c->pen = pen;
    c->brush = brush;
    c->penIx = penIx;
    c->brushIx = brushIx;
    c->penParameters = penParameters;
    c->fillGradient = fillGradient;
    c->strokeGradient = strokeGradient;
    c->contentLocked = contentLocked;
    c->service = service;
    c->nonSpacing = nonSpacing;
    c->booleanOperation = booleanOperation;
    c->horzReflection = horzReflection;
    c->vertReflection = vertReflection;
    return ovObject(c);
}

// Compares content, placement and opacity, the last two exactly. Pen, brush and flags do not
// count, so two shapes that differ only in colour are equal here.
bool ShapeImpl::isEqual(const ovObject& other) const
{
    auto* o = dynamic_cast<ShapeImpl*>(other.impl());
    if (!o)
        return false;
    if (!isEqualObjects(shapeData, o->shapeData))
        return false;
    return transform == o->transform && opacity == o->opacity;
}

// The first state is made once, when there is none yet. Content keeps a history of its own, so it
// is asked as well, provided its flags say it can hold one.
void ShapeImpl::checkInitHistoryState(unsigned int index)
{
    if (m_states.isEmpty())
        createHistoryState(index, 0, true);
    if (ShapeDataImpl* d = content())
        if (d->flags() & HistoryCapable)
            d->checkInitHistoryState(index);
}

void ShapeImpl::createHistoryStateInfo(HistoryStateInfo& state)
{
    if (state.storage && shapeData.impl())
        state.storage->add2map(shapeData);
    HistObjectImpl::createHistoryStateInfo(state);
}

// A change in the content counts as a change of the shape, so edited nodes are noticed even when
// the shape's own fields are as before.
bool ShapeImpl::hasHistoryChanges() const
{
    if (HistObjectImpl::hasHistoryChanges())
        return true;
    ShapeDataImpl* d = content();
    return d && (d->flags() & HistoryCapable) && d->hasHistoryChanges();
}

// Drops the cached boxes of the shape, its content and, going down, the included shapes.
void ShapeImpl::resetInkBox()
{
    inkBox = QRectF();
    inkBoxTransform = QTransform();
    if (ShapeDataImpl* d = content()) {
        d->boundingBox = QRectF();
        // Counts the nesting of calls on this thread. Past 64 levels the included shapes are left
        // alone, which ends the recursion if shapes include each other in a circle.
        static thread_local int depth = 0;
        if (depth < 64) {
            ++depth;
            for (const ovObject& o : d->includesList())
                if (ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl()))
                    s->resetInkBox();
            --depth;
        }
    }
}

// --- conversion ----------------------------------------------------------------------------------

void ShapeImpl::setAppearance(const ts::Appearance& a)
{
    // The shape may hold any paint by now, so the defaults are not assumed and brush and pen are
    // always converted.
    applyAppearance(*this, a.pen, a.body, a.opacity, a.locked, a.nonSpacing, false);
}

void ShapeImpl::assign(const ts::Shape& s)
{
    ShapeDataImpl* d = content();
    if (!d)
        return;
    transform = fromTsMatrix(s.matrix);
    setAppearance(ts::Appearance(s));
    if (!s.picture.empty() || s.hasSvg()) {
        // A temporary content object does the conversion of picture and SVG code, and only its
        // drawing fields are taken over. The shape's own content object stays, along with its
        // owners.
        ShapeDataImpl fresh(s);
        d->image = fresh.image;
        d->svgCode = fresh.svgCode;
        d->svgViewBox = fresh.svgViewBox;
        d->shapeType = ShapeImage;
        // With Qt's order of multiplication the left factor acts first, so the drawing is shifted
        // in its own units and then placed. With a top of -20 and a matrix that doubles, y 0 goes
        // to -20 and then to -40; the other order would give -20.
        if (s.picture.empty() && fresh.svgViewBox.top() != 0)
            transform = QTransform::fromTranslate(0, fresh.svgViewBox.top()) * transform;
        return;
    }
    d->assignContours(s);
}

void ShapeImpl::fillTsBrush(ts::Brush& out, const QBrush& b)
{
    // Stays this way for whatever is neither a gradient nor a solid colour, such as a hatch
    // pattern or a texture: these have no counterpart here and come out as no paint.
    out.kind = ts::Brush::Empty;
    const Qt::BrushStyle st = b.style();
    const QGradient* g = b.gradient();
    if ((st == Qt::LinearGradientPattern || st == Qt::RadialGradientPattern || st == Qt::ConicalGradientPattern) && g &&
        g->type() != QGradient::NoGradient) {
        out.kind = ts::Brush::Gradient;
        ts::Gradient& tg = out.gradient;
        tg.matrix = toTsMatrix(b.transform());
        tg.stops.clear();
        for (const QGradientStop& s : g->stops())
            tg.stops.emplace_back(s.first, toTsColor(s.second));
        tg.spread = static_cast<ts::Gradient::Spread>(g->spread());
        if (g->type() == QGradient::LinearGradient) {
            auto* l = static_cast<const QLinearGradient*>(g);
            tg.start = ts::Point(l->start().x(), l->start().y());
            tg.finish = ts::Point(l->finalStop().x(), l->finalStop().y());
            tg.kind = 1;
        } else if (g->type() == QGradient::RadialGradient) {
            auto* r = static_cast<const QRadialGradient*>(g);
            tg.finish = ts::Point(r->center().x(), r->center().y());
            tg.center_radius = r->centerRadius();
            tg.start = ts::Point(r->focalPoint().x(), r->focalPoint().y());
            tg.focal_radius = r->focalRadius();
            tg.kind = 2;
        } else {
            auto* c = static_cast<const QConicalGradient*>(g);
            tg.start = ts::Point(c->center().x(), c->center().y());
            tg.angle = c->angle();
            tg.kind = 3;
        }
        tg.restore();
    } else if (st == Qt::SolidPattern) {
        out.kind = ts::Brush::Solid;
        out.solid = toTsColor(b.color());
    }
}

void ShapeImpl::fillTsShapeAttributes(ts::Shape& t) const
{
    t.opacity = opacity;
    t.matrix = toTsMatrix(transform);
    // The colour comparison is with black at alpha 0, which is what Qt::transparent is. A red with
    // alpha 0 does not match and is written as a solid stroke with alpha 0.
    if (pen.color() == QColor(Qt::transparent) || pen.style() == Qt::NoPen) {
        t.pen.kind = ts::Brush::Empty;
    } else {
        fillTsBrush(t.pen, pen.brush());
        t.pen.thickness = pen.widthF();
        t.pen.proportion = penParameters.proportion;
        t.pen.contrast = penParameters.contrast;
        t.pen.angle = penParameters.rotation;
        t.pen.strokeScale = penParameters.factor;
        t.pen.remove_overlap = penParameters.removeOverlap;
        t.pen.cap0 = penParameters.cap0;
        t.pen.cap1 = penParameters.cap1;
        t.pen.miter_limit = pen.miterLimit();
        // The inverse of the numbers in process_ts_pen. A join style not listed here leaves the
        // value the target already had.
        switch (pen.joinStyle()) {
        case Qt::RoundJoin: t.pen.join = 1; break;
        case Qt::BevelJoin: t.pen.join = 0; break;
        case Qt::MiterJoin: t.pen.join = 2; break;
        default: break;
        }
    }
    fillTsBrush(t.body, brush);
    t.locked = contentLocked;
    t.nonSpacing = nonSpacing;
}

// --- handle --------------------------------------------------------------------------------------

ovShape::ovShape(const ovShapeData& data, bool asReference) : ovObject(new ShapeImpl(data, asReference)) {}
ovShape::ovShape(const ts::Shape& shape) : ovObject(new ShapeImpl(shape)) {}
ovShape::ovShape(const QImage& image) : ovObject(new ShapeImpl(ovShapeData(ovObject(new ShapeDataImpl(image))), false)) {}

// The two differ in content: the first has new, empty content ready to be filled, the second has
// none until setShapeData is called.
ovShape ovShape::createInstance() { return ovShape(ovObject(new ShapeImpl(true))); }
ovShape ovShape::createEmptyInstance() { return ovShape(ovObject(new ShapeImpl(false))); }

ovShapeData ovShape::shapeData() const
{
    ShapeImpl* s = d();
    return s ? s->shapeData : ovShapeData(ovObject());
}

void ovShape::setShapeData(const ovShapeData& data) const
{
    if (ShapeImpl* s = d())
        s->setShapeData(data);
}

void ovShape::setOwnerShapeData() const
{
    if (ShapeImpl* s = d())
        if (ShapeDataImpl* c = s->shapeData.shapeData())
            c->ownersIdSet.insert(identity());
}

void ovShape::removeOwnerShapeData() const
{
    if (ShapeImpl* s = d())
        if (ShapeDataImpl* c = s->shapeData.shapeData())
            c->ownersIdSet.erase(identity());
}

int ovShape::shapeType() const
{
    // Reads dataImpl directly rather than through content(), so content that has been released
    // still reports its type. A shape without content gives 0.
    ShapeImpl* s = d();
    return s && s->dataImpl ? s->dataImpl->shapeType : 0;
}

const QList<ovContour>* ovShape::contours() const
{
    ShapeImpl* s = d();
    return s ? s->shapeData.contours() : ovShapeData(ovObject()).contours();
}

int ovShape::contoursCount() const { return contours()->size(); }

bool ovShape::hasContours() const { return shapeType() == ShapeContours && !contours()->isEmpty(); }

// Looks only at the field that belongs to the content's type: contours left in image content do
// not count, and a composite of included shapes may give false although it draws something.
bool ovShape::haveData() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* c = s ? s->content() : nullptr;
    if (!c)
        return false;
    switch (c->shapeType) {
    case ShapeSticker: return c->sticker.isLive();
    case ShapeImage: return !c->svgCode.isEmpty() || !c->image.isNull();
    case ShapeContours: return !c->contours.isEmpty();
    default: return false;
    }
}

bool ovShape::isEmpty(bool contentOnly) const
{
    ShapeImpl* s = d();
    if (!s)
        return true;
    ShapeDataImpl* c = s->content();
    // A live shape without content is not reported as empty, while a dead handle is; haveData
    // gives false for both.
    return c ? c->isEmpty(contentOnly) : false;
}

void ovShape::convertToTsShape(ts::Shape& t, ContourFilter filter, TransferPenSettings settings) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    s->fillTsShapeAttributes(t);
    // Brings the stored width in line with the pen before the parameters are handed to the
    // content. This writes to the element, so the call is not for a model that must not change;
    // toTsShape is.
    s->penParameters.thickness = s->pen.style() != Qt::NoPen ? s->pen.widthF() : 0;
    // The identity is passed because the placement is already in the matrix of t; giving the
    // transformation here would apply it twice.
    s->content()->fillTsContours(t, filter, settings ? &s->penParameters : nullptr, QTransform());
}

ts::Shape ovShape::toTsShape() const
{
    ts::Shape t;
    ShapeImpl* s = d();
    if (!s || !s->content())
        return t;
    // The same as convertToTsShape without touching the element: callers may read a frozen model.
    s->fillTsShapeAttributes(t);
    s->content()->fillTsContours(t, 0, nullptr, QTransform());
    return t;
}

void ovShape::convertToTsShapeAttributes(ts::Shape& t) const
{
    if (ShapeImpl* s = d())
        s->fillTsShapeAttributes(t);
}

void ovShape::assign(const ts::Shape& s) const
{
    if (ShapeImpl* i = d())
        i->assign(s);
}

void ovShape::setAppearance(const ts::Appearance& a) const
{
    if (ShapeImpl* i = d())
        i->setAppearance(a);
}

void ovShape::copyToTsShape(ts::Shape& t) const
{
    ShapeImpl* s = d();
    if (!s || s->excluded || !s->content())
        return;
    // Here the placement goes into the nodes, since contours from several elements may be gathered
    // in one target that has a single matrix. Included shapes are not followed.
    for (const ovContour& c : s->content()->contours) {
        t.contours.emplace_back();
        c.convertToTsContour(t.contours.back(), s->transform, nullptr);
    }
}

QTransform ovShape::transform() const
{
    ShapeImpl* s = d();
    return s ? s->transform : QTransform();
}

void ovShape::setTransform(const QTransform& t) const
{
    if (ShapeImpl* s = d()) {
        s->transform = t;
        // Only this shape's box depends on its placement, so the content's cached box is left as
        // it is.
        s->inkBox = QRectF();
    }
}

double ovShape::opacity() const
{
    ShapeImpl* s = d();
    return s ? s->opacity : 0;
}

void ovShape::setOpacity(double o) const
{
    if (ShapeImpl* s = d())
        s->opacity = o;
}

QPen ovShape::pen() const
{
    ShapeImpl* s = d();
    return s ? s->pen : QPen();
}

void ovShape::setPen(const QPen& p) const
{
    if (isVaricolored())
        return;
    if (ShapeImpl* s = d()) {
        s->pen = p;
        // A pen set directly no longer corresponds to the index, which goes back to -1. setPenIx
        // works the other way round and does not touch the pen.
        s->penIx = -1;
        // A new width or style can change how far the stroke reaches. The fill in setBrush cannot
        // move the outline, so no box is dropped there.
        s->resetInkBox();
        s->strokeGradient.loadBrush(p.brush());
    }
}

QBrush ovShape::brush(bool fill) const
{
    ShapeImpl* s = d();
    if (!s)
        return QBrush();
    if (fill)
        return s->brush;
    // A pen that draws nothing may still carry a brush; the caller is told there is no paint.
    return s->pen.style() == Qt::NoPen ? QBrush(Qt::NoBrush) : s->pen.brush();
}

void ovShape::setBrush(const QBrush& b, bool fill) const
{
    ShapeImpl* s = d();
    if (!s || isVaricolored())
        return;
    if (fill) {
        s->brush = b;
        s->brushIx = -1;
        s->fillGradient.loadBrush(b);
    } else {
        s->setPenBrush(b);
    }
}

int ovShape::penIx() const
{
    ShapeImpl* s = d();
    return s ? s->penIx : -1;
}

int ovShape::brushIx() const
{
    ShapeImpl* s = d();
    return s ? s->brushIx : -1;
}

void ovShape::setPenIx(int i) const
{
    if (ShapeImpl* s = d())
        s->penIx = i;
}

void ovShape::setBrushIx(int i) const
{
    if (ShapeImpl* s = d())
        s->brushIx = i;
}

PenParameters* ovShape::accessPenParameters() const
{
    ShapeImpl* s = d();
    return s ? &s->penParameters : nullptr;
}

const GradientData* ovShape::gradientData(bool fill) const
{
    ShapeImpl* s = d();
    if (!s)
        return nullptr;
    return fill ? &s->fillGradient : &s->strokeGradient;
}

bool ovShape::hasBody() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* c = s ? s->content() : nullptr;
    if (!c)
        return false;
    if (!c->contours.isEmpty() || !c->image.isNull() || !c->svgCode.isEmpty() || c->sticker.isLive() ||
        !c->includesList().isEmpty())
        return true;
    // A component holds no copy of its base: it has a body when the base has one.
    bool body = false;
    visitComponentBase(*this, [&](const ovLayer& base) { body = base.hasBody(); });
    return body;
}

bool ovShape::isSelected() const
{
    ShapeImpl* s = d();
    return s && s->selected;
}

void ovShape::setSelected(bool on) const
{
    ShapeImpl* s = d();
    // Announces only a real change. setActive and setExcluded announce nothing, so their callers
    // have to do it where it matters.
    if (s && s->selected != on) {
        s->selected = on;
        changed();
    }
}

bool ovShape::isActive() const
{
    ShapeImpl* s = d();
    return s && s->active;
}

void ovShape::setActive(bool on) const
{
    if (ShapeImpl* s = d())
        s->active = on;
}

bool ovShape::isExcluded() const
{
    ShapeImpl* s = d();
    return s && s->excluded;
}

void ovShape::setExcluded(bool on) const
{
    if (ShapeImpl* s = d())
        s->excluded = on;
}

bool ovShape::isService() const
{
    ShapeImpl* s = d();
    return s && s->service;
}

void ovShape::setService(bool on) const
{
    if (ShapeImpl* s = d()) {
        s->service = on;
        changed();
    }
}

bool ovShape::isContentLocked() const
{
    ShapeImpl* s = d();
    return s && s->isContentLockedAny();
}

void ovShape::setContentLocked(bool on) const
{
    if (ShapeImpl* s = d())
        s->contentLocked = on;
}

bool ovShape::isNonSpacing() const
{
    ShapeImpl* s = d();
    // Sticker content is non-spacing whatever the flag says, so setNonSpacing(false) does not
    // change the answer for it.
    return s && (s->nonSpacing || shapeType() == ShapeSticker);
}

void ovShape::setNonSpacing(bool on) const
{
    ShapeImpl* s = d();
    if (!s || s->nonSpacing == on)
        return;
    s->resetInkBox();
    if (ShapeDataImpl* c = s->content()) {
        // The content knows the layers it appears on, which may be several when it is shared.
        // Their cached boxes depend on which shapes count for spacing, so they are dropped too.
        QSet<ovLayer> layers;
        c->layers(layers);
        for (const ovLayer& l : layers)
            l.resetInkBox();
    }
    s->nonSpacing = on;
    changed();
}

int ovShape::getBooleanOperation() const
{
    ShapeImpl* s = d();
    return s ? s->booleanOperation : 0;
}

// True only when the value has changed. A negative operation, the current one or a dead handle
// gives false. No change is announced here.
bool ovShape::setBooleanOperation(int op) const
{
    ShapeImpl* s = d();
    if (!s || op < 0 || s->booleanOperation == op)
        return false;
    s->booleanOperation = op;
    return true;
}

bool ovShape::isUnbindedDependencies() const
{
    ShapeImpl* s = d();
    return s && s->unbindedDependencies;
}

bool ovShape::hasAnyNodeSelected() const
{
    for (const ovContour& c : *contours())
        if (c.hasAnyNodeSelected())
            return true;
    return false;
}

// An image has no nodes, so the shape's own flag answers for it. For other content one contour
// that fails the test is enough for false, and a shape without contours gives true.
bool ovShape::isAllSelectedData() const
{
    ShapeImpl* s = d();
    if (!s)
        return false;
    if (shapeType() == ShapeImage)
        return s->selected;
    for (const ovContour& c : *contours())
        if (!c.hasSelected(3))
            return false;
    return true;
}

void ovShape::setSelectedAllData(bool on) const
{
    ShapeImpl* s = d();
    if (!s)
        return;
    if (shapeType() == ShapeImage) {
        setSelected(on);
        return;
    }
    for (const ovContour& c : *contours())
        c.setSelectedNodes(on);
}

bool ovShape::unselectAllNodes() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* c = s ? s->content() : nullptr;
    if (!c)
        return false;
    // A composite whose contours are driven by a live builder is left alone, included shapes and
    // all.
    if (c->builder.isLive() && c->isComposite())
        return false;
    bool any = false;
    for (const ovContour& k : c->contours)
        any = k.setSelectedNodes(false) || any;
    static thread_local int depth = 0;
    if (depth < 64) {
        ++depth;
        for (const ovObject& o : c->includesList())
            any = ovShape(o).unselectAllNodes() || any;
        --depth;
    }
    if (any)
        changed();
    return any;
}

ovObject ovShape::owner() const
{
    ShapeImpl* s = d();
    return s ? s->owner : ovObject();
}

int ovShape::ownerType() const
{
    ShapeImpl* s = d();
    return s ? s->ownerType : 0;
}

int ovShape::ownerCode() const
{
    ShapeImpl* s = d();
    return s ? s->ownerCode : 0;
}

void ovShape::setShapeOwner(const ovObject& owner, int code) const
{
    ShapeImpl* s = d();
    // An owner that is already set is not set again, so a different code passed with the same
    // owner is ignored.
    if (!s || s->owner.impl() == owner.impl())
        return;
    s->owner = owner;
    // Set after the assignment, which replaces the whole handle, so that the link just stored is
    // the weak one.
    s->owner.setWeakRef(true);
    s->ownerType = owner.impl() ? owner.type() : 0;
    s->ownerCode = code;
}

// Works in the content's own units and on the content itself: under a matrix that doubles, a dx of
// 10 moves the outline by 20 on the layer, and other shapes that share the content move with it.
void ovShape::translate(double dx, double dy) const
{
    ShapeImpl* s = d();
    if (!s || (dx == 0 && dy == 0) || !s->content())
        return;
    for (const ovContour& c : s->content()->contours)
        if (ts::Contour* tc = c.tsContourEdit())
            tc->transform(ts::Matrix(1, 0, 0, 1, dx, dy));
    s->content()->resetCaches();
    s->inkBox = QRectF();
}

// --- affine and rectangle helpers ----------------------------------------------------------------

ts::Matrix toTsMatrix(const QTransform& t) { return ts::Matrix(t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()); }

QTransform fromTsMatrix(const ts::Matrix& m)
{
    return QTransform(m.xScale, m.xyScale, m.yxScale, m.yScale, m.xOffset, m.yOffset);
}

QRectF fromTsRect(const ts::Rect& r)
{
    if (r.isEmpty())
        return QRectF();
    // Glyph units have y going up, so the lower edge becomes the top of the QRectF and the height
    // stays positive: left 10, bottom -20, right 110, top 80 gives x 10, y -20, 100 by 100.
    return QRectF(r.left, r.bottom, r.right - r.left, r.top - r.bottom);
}

QRectF uniteRects(const QRectF& a, const QRectF& b)
{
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

// Shapes included in shared content: including with the cycle test, taking out, stacking order,
// ejecting into lists, merging and dissolving composites, and the component references.
#include "model/shapes/ovshape.h"

#include "model/layer/ovlayer.h"

namespace {

constexpr int kMaxDepth = 64;

// Null when the content is missing, its builder is not live or the implementation is of another
// class, so the result has to be tested.
ShapeBuilderImpl* liveBuilder(const ShapeDataImpl* d)
{
    return d && d->builder.isLive() ? dynamic_cast<ShapeBuilderImpl*>(d->builder.impl()) : nullptr;
}

// Clears only the shape's side of the link. Taking the shape out of the owner's list is up to the
// caller, as in ejectOne().
void clearOwner(ShapeImpl* s, int code = 0)
{
    s->owner = ovObject();
    s->ownerType = 0;
    s->ownerCode = code;
}

// Compares implementations by address, so two shapes that place the same content are different
// entries.
int indexOfImpl(const QList<ovShape>& list, const ObjectImpl* impl)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].impl() == impl)
            return i;
    return -1;
}

} // namespace

// --- content -------------------------------------------------------------------------------------

bool ShapeDataImpl::canInclude(const ovShape& shape, int depth) const
{
    // Walks down through what the shape includes, looking for this content. If A includes a shape
    // of B and B one of C, a shape of A is refused in C, because the walk goes from A to B to C.
    // Nesting beyond the limit is refused as well, which also ends the walk on a cycle already
    // stored. A shape without content passes.
    ShapeImpl* s = shape.d();
    if (!s || depth > kMaxDepth)
        return false;
    ShapeDataImpl* d = s->content();
    if (d == this)
        return false;
    if (d)
        for (const ovObject& o : d->includesList())
            if (ovShape(o).d() && !canInclude(ovShape(o), depth + 1))
                return false;
    return true;
}

bool ShapeDataImpl::include(const ovShape& shape, int code, int index)
{
    if (!canInclude(shape, 0))
        return false;
    ShapeImpl* s = shape.d();
    ShapeDataImpl* d = s->content();
    if (d && d->isComposite())
        if (ShapeBuilderImpl* b = liveBuilder(d))
            if (b->type() == 73)
                b->setOwnerShapeData(ovObject(this));
    includes.list()->insertLinked(index, shape);
    includes.changed();
    // A shape already owned by this content keeps its owner fields. The link back is weak because
    // the list already links to the shape, and strong links both ways would keep the two alive.
    if (s->owner.impl() != this) {
        s->owner = ovObject(this);
        s->owner.setWeakRef(true);
        s->ownerType = type();
        // The last digit tells whether a position was given: code 700 without one is stored as
        // 703, code 900 with one as 904.
        s->ownerCode = code + (index < 0 ? 3 : 4);
    }
    // The kept boxes cover the includes, so they are dropped before the change is announced; a
    // listener that measures at once then gets the new extent.
    resetCaches();
    changed();
    return true;
}

void ShapeDataImpl::clearIncludesList(const std::set<objId>& ids)
{
    if (includesList().isEmpty())
        return;
    // Only shapes named in ids lose their owner; with an empty set the owner fields stay as they
    // are. This runs before the list is emptied, while the shapes can still be reached through it.
    for (const ovObject& o : includesList())
        if (ShapeImpl* s = ovShape(o).d()) {
            if (ids.count(s->identity()) && s->owner.impl())
                clearOwner(s, 1);
        }
    includes.list()->clearContent();
    includes.changed();
    resetCaches();
    changed();
}

bool ShapeDataImpl::ejectOne(const ovShape& shape)
{
    ShapeImpl* s = shape.d();
    const int i = s ? indexOfImpl(includesList(), s) : -1;
    // Not in the list: nothing is touched and no change is announced.
    if (i < 0)
        return false;
    includes.list()->removeLinkedAt(i);
    includes.changed();
    clearOwner(s);
    resetCaches();
    changed();
    return true;
}

bool ShapeDataImpl::moveInclude(const ovShape& shape, int how)
{
    const int i = indexOfImpl(includesList(), shape.impl());
    if (i < 0 || !shape.impl())
        return false;
    // Index 0 is the back and the last index the front. With A, B, C, moving A to the front gives
    // B, C, A, while one step up gives B, A, C. A shape already at the end it should move to
    // returns false without a change.
    const int last = includesList().size() - 1;
    switch (how) {
    case 0: // to the back
        if (i == 0)
            return false;
        includesList().move(i, 0);
        break;
    case 1: // to the front
        if (i == last)
            return false;
        includesList().move(i, last);
        break;
    case 2: // one up
        if (i == last)
            return false;
        includesList().swapItemsAt(i, i + 1);
        break;
    default: // one down
        if (i == 0)
            return false;
        includesList().swapItemsAt(i, i - 1);
        break;
    }
    if (how <= 1) {
        includes.list()->independent(shape.impl());
        includes.list()->dependent(shape.impl());
    }
    includes.changed();
    changed();
    return true;
}

QTransform ShapeDataImpl::mergeTopComposite(const QTransform& t)
{
    // Pulls the content of a single included shape up one level, so that this content takes over
    // its builder, contours, guidelines and includes. With no include or several there is nothing
    // to merge, and the transform comes back as it was.
    if (includesList().size() != 1)
        return t;
    const ovShape only(includesList().front());
    ShapeImpl* s = only.d();
    ShapeDataImpl* d2 = s ? s->content() : nullptr;
    if (!d2 || d2 == this)
        return t;
    // Holds the inner content while its shape leaves the list, since that list may have had the
    // last link to it. The placement is copied out beforehand for the same reason.
    const ovShapeData keep(d2);
    const QTransform placed = s->transform;
    clearIncludesList({});
    // The builder moves up; the included shape lets go of it.
    const ovObject b = d2->builder;
    d2->deactivateBuilder(true);
    d2->builder = ovObject();
    deactivateBuilder(true);
    builder = b;
    builderActive = false;
    activateBuilder();
    clearContours();
    addClones(d2->contours);
    for (const ovObject& g : d2->guidelines)
        appendGuideline(g);
    d2->clearContours();
    // A copy, because the next call empties the list it comes from.
    const QList<ovShape> moved = d2->includesList();
    d2->clearIncludesList({});
    // These shapes go in without the cycle test: they were already nested below this content, so
    // moving them up adds no new cycle. Their owner still points to the inner content and is
    // rewritten here.
    for (const ovShape& o : moved)
        if (ShapeImpl* m = o.d()) {
            includes.list()->insertLinked(-1, o);
            if (m->owner.impl() != this) {
                m->owner = ovObject(this);
                m->owner.setWeakRef(true);
                m->ownerType = type();
                m->ownerCode = 1;
            }
        }
    includes.changed();
    resetCaches();
    changed();
    // The placement of the dissolved level applies first, then the outer one. With a shift of 10
    // inside and scale 2 outside, a point at 0 goes to 10 and then to 20.
    return placed * t;
}

bool ovShapeData::include(const ovShape& shape, int code) const
{
    ShapeDataImpl* d = live();
    return d && d->include(shape, code, -1);
}

void ovShapeData::include(const QList<ovShape>& list, int code) const
{
    // Shapes that are not live are skipped, and one refused by the cycle test is left out without
    // stopping the rest.
    for (const ovShape& s : list)
        if (s.isLive())
            include(s, code);
}

void ovShapeData::setIncludes(const QList<ovShape>& list, int code) const
{
    ShapeDataImpl* d = live();
    if (!d)
        return;
    std::set<objId> ids;
    for (const ovShape& s : list)
        if (s.isLive())
            ids.insert(s.identity());
    // Shapes that are going back in lose their owner first, so include() sees a different owner
    // and writes the owner type and the new code again.
    d->clearIncludesList(ids);
    include(list, code);
}

bool ovShapeData::containsInInclude(objId id) const
{
    ShapeDataImpl* d = live();
    if (!d)
        return false;
    for (const ovObject& o : d->includesList())
        if (o.impl() && o.identity() == id)
            return true;
    return false;
}

bool ovShapeData::containsInInclude(const ovShape& shape) const
{
    ShapeDataImpl* d = live();
    return d && shape.impl() && indexOfImpl(d->includesList(), shape.impl()) >= 0;
}

QList<ovShape> ovShapeData::includesList() const
{
    // The result is a separate list, so a caller can include or eject shapes while looping over
    // it.
    QList<ovShape> out;
    if (ShapeDataImpl* d = live())
        for (const ovObject& o : d->includesList())
            out.append(ovShape(o));
    return out;
}

QList<ovShape> ovShapeData::takeIncludesList() const
{
    const QList<ovShape> out = includesList();
    if (ShapeDataImpl* d = live())
        d->clearIncludesList({});
    return out;
}

void ovShapeData::clearIncludesList() const
{
    if (ShapeDataImpl* d = live())
        d->clearIncludesList({});
}

bool ovShapeData::ejectOne(const ovShape& shape) const
{
    ShapeDataImpl* d = live();
    return d && d->ejectOne(shape);
}

void ovShapeData::replaceInclude(const ovShape& oldShape, const ovShape& newShape) const
{
    ShapeDataImpl* d = live();
    // The index is looked up before the old shape leaves, so the new one takes its place: with A,
    // B, C and B replaced, index 1 is kept, the list becomes A, C and then A, N, C.
    const int i = d && oldShape.impl() ? indexOfImpl(d->includesList(), oldShape.impl()) : -1;
    if (i < 0)
        return;
    if (oldShape.isLive())
        d->ejectOne(oldShape);
    d->changed();
    d->include(newShape, 900, i);
}

bool ovShapeData::sendToBack(const ovShape& s) const
{
    ShapeDataImpl* d = live();
    return d && d->moveInclude(s, 0);
}

bool ovShapeData::sendToFront(const ovShape& s) const
{
    ShapeDataImpl* d = live();
    return d && d->moveInclude(s, 1);
}

bool ovShapeData::goUp(const ovShape& s) const
{
    ShapeDataImpl* d = live();
    return d && d->moveInclude(s, 2);
}

bool ovShapeData::goDown(const ovShape& s) const
{
    ShapeDataImpl* d = live();
    return d && d->moveInclude(s, 3);
}

QTransform ovShapeData::mergeTopComposite(const QTransform& t) const
{
    ShapeDataImpl* d = live();
    return d ? d->mergeTopComposite(t) : t;
}

bool ovShapeData::isComponent() const
{
    ShapeDataImpl* d = live();
    return d && d->builder.impl() && d->builder.type() == 85;
}

QString ovShapeData::componentGlyph() const
{
    ShapeDataImpl* d = live();
    return d ? ovCompositeShapesBuilder(d->builder).glyphName() : QString();
}

QString ovShapeData::componentLayer() const
{
    ShapeDataImpl* d = live();
    return d ? ovCompositeShapesBuilder(d->builder).layerName() : QString();
}

void ovShapeData::setComponentGlyph(const QString& name) const
{
    if (ShapeDataImpl* d = live())
        ovCompositeShapesBuilder(d->builder).setGlyphName(name);
}

void ovShapeData::setComponentLayer(const QString& name) const
{
    // The text and skin builders take a layer name too once they exist here.
    if (ShapeDataImpl* d = live())
        ovCompositeShapesBuilder(d->builder).setLayerName(name);
}

// --- placed shapes -------------------------------------------------------------------------------

bool ovShape::isComposite() const
{
    ShapeImpl* s = d();
    return s && s->content() && s->content()->isComposite();
}

bool ovShape::isComponent() const { return shapeData().isComponent(); }

void ovShape::include(const ovShape& shape, int code) const
{
    // Unlike the content's own include(), this leaves a shape that is already in the list where it
    // is, so a repeated call adds no second entry.
    ShapeImpl* s = d();
    if (s && s->content() && !shapeData().containsInInclude(shape))
        s->content()->include(shape, code, -1);
}

void ovShape::include(const QList<ovShape>& list, int code) const
{
    for (const ovShape& s : list)
        if (s.isLive())
            include(s, code);
}

void ovShape::include(const ovShape& shape, const ovLayer& layer) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    // The shape leaves the layer before it goes into the content, so it is not held in both
    // places.
    layer.removeShape(shape);
    include(shape, 700);
    if (ShapeImpl* moved = shape.d()) {
        // The style brings the placement along, so this must run before the included shape's
        // transform is reset. Without the reset the placement would apply twice: a shift of 10
        // would end up as 20.
        s->assignStyle(moved);
        moved->transform = QTransform();
        // The transform was written directly and is not part of the ink box key, so the kept box
        // would otherwise still be returned for the old placement.
        moved->resetInkBox();
    }
}

void ovShape::include(const QList<ovShape>& list, const ovLayer& layer) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    // The layer gives up the whole list before the first shape is included.
    for (const ovShape& m : list)
        if (m.isLive())
            layer.removeShape(m);
    for (const ovShape& m : list)
        if (m.isLive())
            include(m, 800);
    if (!list.isEmpty())
        s->assignStyle(list.front().d());
}

void ovShape::includeTo(int index, const ovShape& shape, int code) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    // A negative index is raised to 0, because include() takes a negative one to mean that no
    // position was given. A shape that is already included keeps its position, yet its style is
    // still taken over below.
    if (!shapeData().containsInInclude(shape))
        s->content()->include(shape, code, std::max(0, index));
    if (shape.d())
        s->assignStyle(shape.d());
}

void ovShape::setIncludes(const QList<ovShape>& list, int code) const { shapeData().setIncludes(list, code); }

bool ovShape::containsInInclude(objId id) const { return shapeData().containsInInclude(id); }

bool ovShape::containsInInclude(const ovShape& shape) const { return shapeData().containsInInclude(shape); }

QList<ovShape> ovShape::includesList() const { return shapeData().includesList(); }

int ovShape::includesCount() const
{
    ShapeImpl* s = d();
    return s && s->content() ? s->content()->includesList().size() : 0;
}

void ovShape::eject(const ovShape& shape) const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    // Drops this shape's dependency on the included one; ejectOne() handles the content's list and
    // the owner fields.
    s->independent(shape.impl());
    if (shape.isLive())
        s->content()->ejectOne(shape);
    changed();
}

void ovShape::ejectTo(QList<ovShape>& out, bool copy, bool applyTransform) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    // A copy, since ejectOne() shortens the content's list during the loop. It also keeps each
    // source shape reachable after it has been ejected.
    const QList<ovShape> list = data->includesList();
    for (const ovObject& o : list) {
        ShapeImpl* src = ovShape(o).d();
        if (!src)
            continue;
        ovShape n;
        if (copy) {
            n = ovShape(src->clone());
        } else {
            // The new shape places the same content as the source rather than a duplicate, so
            // later edits of that content show in both.
            n = ovShape(ovShapeData(src->shapeData), true);
            n.d()->assignStyle(src);
        }
        out.append(n);
        // The included shape's transform applies first, then that of this shape. With scale 2
        // inside and a shift of 10 outside, a point at 3 goes to 6 and then to 16.
        if (applyTransform)
            n.d()->setTransform(src->transform * s->transform, false);
        if (!copy)
            data->ejectOne(ovShape(o));
        n.changed();
    }
}

void ovShape::replaceInclude(const ovShape& oldShape, const ovShape& newShape) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    // Found before eject() shortens the list, so that the new shape can take the same position.
    const int i = data && oldShape.impl() ? indexOfImpl(data->includesList(), oldShape.impl()) : -1;
    if (i < 0)
        return;
    eject(oldShape);
    if (!shapeData().containsInInclude(newShape))
        data->include(newShape, 1000, i);
    changed();
}

ovShape ovShape::cloneTopLevel() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return ovShape();
    ovShape r = createInstance();
    double viewBoxTop = 0;
    // Includes are looked at first, whatever the shape type is. They are cloned one by one
    // together with the builder, so the result shares no included shape with this one.
    if (!data->includesList().isEmpty()) {
        for (const ovObject& o : data->includesList()) {
            ShapeImpl* src = ovShape(o).d();
            if (!src)
                continue;
            ovShape copy(src->clone());
            copy.d()->setTransform(src->transform, false);
            if (!r.shapeData().containsInInclude(copy))
                r.d()->content()->include(copy, 0, -1);
        }
        if (data->builder.isLive())
            r.d()->setShapeBuilder(ovShapeBuilder(data->builder.impl()->clone()));
    } else if (data->shapeType == ShapeSticker) {
        if (data->sticker.isLive()) {
            r = ovShape();
            ovShapeData sd(ovObject(new ShapeDataImpl));
            sd.shapeData()->shapeType = ShapeSticker;
            sd.shapeData()->sticker = data->sticker.impl()->clone();
            r = ovShape(sd, false);
        }
    } else if (data->shapeType == ShapeImage) {
        ShapeDataImpl* rd = r.d()->content();
        rd->svgCode = data->svgCode;
        rd->svgViewBox = data->svgViewBox;
        // With a view box top of -800 and a placement at scale 0.5, the shift applied at the end
        // moves a point at 0 to -800 and then to -400.
        if (!data->svgViewBox.isNull())
            viewBoxTop = data->svgViewBox.top();
        rd->image = data->image.copy();
        rd->shapeType = ShapeImage;
    } else if (data->shapeType == ShapeContours) {
        r = ovShape(ovShapeData(data->clone()), false);
    }
    // Comes after the content is chosen, because some branches replace r, and before the view box
    // shift, because the style overwrites the transform.
    r.d()->assignStyle(s);
    // The drawing's own origin sits at its view box top: the shift stays in content space, under
    // the placement the style brought.
    if (viewBoxTop != 0)
        r.d()->transform = QTransform::fromTranslate(0, viewBoxTop) * r.d()->transform;
    r.changed();
    return r;
}

void ovShape::mergeTopComposite() const
{
    ShapeImpl* s = d();
    if (!s || !s->content())
        return;
    // The merged level's placement ends up in this shape's transform, so the drawing stays where
    // it was.
    s->transform = s->content()->mergeTopComposite(s->transform);
    s->resetInkBox();
}

void ovShape::removeFilter() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    if (data->includesList().size() == 1) {
        const ovShape only(data->includesList().front());
        if (ShapeImpl* o = only.d()) {
            // The transform and the inner content are taken out first: setting the new content may
            // release the old one, and with it the list that holds the included shape.
            const QTransform t = o->transform * s->transform;
            const ovShapeData inner = o->shapeData;
            s->setShapeData(inner);
            s->setTransform(t, false);
        }
    } else if (data->includesList().isEmpty()) {
        // With nothing included, removing the builder is enough and the content stays in place.
        s->setShapeBuilder(ovShapeBuilder());
    } else {
        // Several includes cannot be replaced by one content, so they stay together under a group
        // builder.
        s->setShapeBuilder(ovGroupShapesBuilder());
    }
}

void ovShape::decomposite() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return;
    // The builder lets go of its destination shape before it is replaced.
    if (ShapeBuilderImpl* b = liveBuilder(data))
        b->setDestShape(ovShape());
    s->setShapeBuilder(ovShapeBuilder());
    // The included shapes are not handed out here, so a caller that still needs them has to take
    // them beforehand, for example with ejectTo().
    data->clearIncludesList({});
    changed();
}

bool ovShape::canUngroup() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    ShapeBuilderImpl* b = liveBuilder(data);
    // Without a live builder the answer is yes; otherwise the builder decides.
    return !b || b->canUngroup();
}

bool ovShape::isUngroupDisabled() const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    // Content that is not composite counts as disabled here, although canUngroup() may answer yes
    // for it, so the two are not opposites.
    if (!data || !data->isComposite())
        return true;
    return liveBuilder(data)->features & bfUngroupDisabled;
}

bool ovShape::hasComponents() const { return hasComponentsAt(0); }

bool ovShape::hasComponentsAt(int depth) const
{
    ShapeImpl* s = d();
    ShapeDataImpl* data = s ? s->content() : nullptr;
    if (!data)
        return false;
    if (data->builder.impl() && data->builder.type() == 85)
        return true;
    // The search stops at the first component found. Below the nesting limit it is not continued,
    // so a cycle ends with false.
    if (depth < kMaxDepth)
        for (const ovObject& o : data->includesList())
            if (ovShape(o).d() && ovShape(o).hasComponentsAt(depth + 1))
                return true;
    return false;
}

bool ovShape::getActiveIncludeShape(ovShape& out) const
{
    // Takes the first active shape in stacking order from the back. When there is none, out is
    // left untouched.
    for (const ovShape& i : includesList())
        if (ShapeImpl* s = i.d())
            if (s->active) {
                out = i;
                return true;
            }
    return false;
}

bool ovShape::haveActiveShape() const
{
    ovShape unused;
    return getActiveIncludeShape(unused);
}

bool ovShape::getActiveComposite(ovShape& out) const
{
    // When the active shape is not composite the result is false, but out already holds that
    // shape.
    if (!getActiveIncludeShape(out))
        return false;
    return out.isComposite();
}

QRectF ovShape::getCompositesBounding(const QTransform& t) const
{
    ShapeImpl* s = d();
    if (!s || s->isReleased())
        return QRectF();
    // Measured without stroke but with stickers and nonSpacing shapes. It shares the shape's
    // single ink box slot, so it can replace a box kept for other flags.
    return inkBoxOf(t, false, false, 0);
}

// The placed shapes of a layer: adding, inserting, removing and taking them with their owners and
// dependency links, lookups by type, identity and content, shared content kept across copies, and
// the stacking order.
#include "model/layer/ovlayer.h"

#include "model/glyph/ovglyph.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"

#include <cmath>

namespace {

constexpr int kMaxDepth = 64;

bool matches(const ovShape& s, int shapeType) { return shapeType == AnyShape || (s.shapeType() & shapeType) != 0; }

int indexOf(const QList<ovShape>& list, const ovShape& s)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].impl() == s.impl())
            return i;
    return -1;
}

// The shape to place: the shape itself, or a second shape over its content when the list
// already holds it.
ovShape placeable(const QList<ovShape>& list, const ovShape& shape)
{
    if (indexOf(list, shape) >= 0)
        return ovShape(shape.shapeData(), false);
    return shape;
}

void tellOwnerLayer(const ovShape& s, const ovObject& layer)
{
    if (!s.isComposite())
        return;
    const ovShapeBuilder b = s.shapeBuilder();
    if (b.isLive() && b.type() == 73)
        b.d()->setOwnerLayer(layer);
}

// Holders of the shape (layers, include lists, composites) stop depending on it; the shape keeps
// its own link to its content, so that a shape put back by an undo step still follows it.
void unlinkHolders(ObjectImpl* s)
{
    const auto* ext = s->extData();
    if (!ext)
        return;
    const QVector<ObjectImpl*> holders = ext->dependents;
    for (ObjectImpl* h : holders)
        h->independent(s);
}

bool hasIdDeep(const QList<ovShape>& list, objId id, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        if (s.identity() == id)
            return true;
        if (ShapeDataImpl* d = s.d()->content())
            if (hasIdDeep(d->includesList(), id, depth + 1))
                return true;
    }
    return false;
}

bool hasDataIdDeep(const QList<ovShape>& list, objId id, bool deep, int depth)
{
    if (depth > kMaxDepth)
        return false;
    for (const ovShape& s : list) {
        if (!s.isValid())
            continue;
        ShapeDataImpl* d = s.d()->content();
        if (!d)
            continue;
        if (d->identity() == id)
            return true;
        if (deep && hasDataIdDeep(d->includesList(), id, true, depth + 1))
            return true;
    }
    return false;
}

void storeShapeId(const ovShape& shape, int depth)
{
    if (!shape.isValid() || shape.isComponent() || depth > kMaxDepth)
        return;
    const ovShapeData data = shape.shapeData();
    if (data.isLive() && data.referenceCount() > 1)
        shape.impl()->setProperty("shape_data_id", static_cast<unsigned long long>(data.identity()));
    for (const ovShape& s : shape.includesList())
        storeShapeId(s, depth + 1);
}

void processReferences(const ovShape& shape, bool keepData, int minReferences, bool lockShared, int depth)
{
    if (!shape.isValid() || depth > kMaxDepth)
        return;
    unsigned long long id = 0;
    if (shape.impl()->getProperty("shape_data_id", id, 0ULL)) {
        shape.impl()->removeProperty("shape_data_id");
        if (!keepData && !shape.isComponent() && id != 0 && ovObject::haveObject(id)) {
            const ovShapeData shared{ovObject(static_cast<objId>(id))};
            if (shared.isLive() && shared.type() == 60 && shared.referenceCount() > minReferences) {
                shape.setShapeData(shared);
                shape.bindDependencies();
            }
        }
    }
    if (lockShared && shape.shapeData().referenceCount() > 1)
        shape.setContentLocked(true);
    for (const ovShape& s : shape.includesList())
        processReferences(s, keepData, minReferences, lockShared, depth + 1);
}

// Rows above the baseline first, bottom row first; then rows below it, top row first; within a
// row (centres less than 200 units apart in y) left to right. Shapes without body go last.
bool compareShapeLocation(const ovShape& a, const ovShape& b)
{
    const bool ba = a.hasBody(), bb = b.hasBody();
    if (!ba)
        return false;
    if (!bb)
        return true;
    auto centre = [](const ovShape& s) {
        const QRectF r = s.boundingBox(false);
        return s.transform().map(QPointF(r.x() + r.width() / 2, r.y() + r.height() / 2));
    };
    const QPointF ca = centre(a), cb = centre(b);
    if (std::abs(ca.y() - cb.y()) < 200)
        return ca.x() < cb.x();
    if (ca.y() > 0 && cb.y() > 0)
        return ca.y() < cb.y();
    if (ca.y() < 0 && cb.y() < 0)
        return ca.y() > cb.y();
    return ca.y() > 0 && cb.y() <= 0;
}

} // namespace

// --- LayerImpl -----------------------------------------------------------------------------------

QString LayerImpl::base_name() const
{
    QString n = name();
    const int colon = n.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        n.truncate(colon);
    const int dot = n.indexOf(QLatin1Char('.'));
    if (dot > 0)
        n.truncate(dot);
    return n;
}

void LayerImpl::updateComponentPackage(const ovShape& shape, bool validate, int depth)
{
    if (!shape.isValid() || depth > kMaxDepth)
        return;
    const ovShapeBuilder builder = shape.shapeBuilder();
    const ovGlyph g(glyph);
    const ovPackage package = g.isLive() ? ovPackage::existing(g.tsPackage()) : ovPackage();
    if (package.isValid() && builder.isLive())
        builder.setPackage(package);
    if (builder.isLive() && builder.type() == 85) {
        const ovCompositeShapesBuilder c(builder);
        if (c.layerName().isEmpty())
            c.setLayerName(base_name());
        if (validate && !c.validate())
            return;
    }
    for (const ovShape& s : shape.includesList())
        updateComponentPackage(s, true, depth + 1);
}

ovShape LayerImpl::addShape(const ovShape& shape, bool validate)
{
    const ovShapeData data = shape.shapeData();
    if (!shape.isValid() || !data.isLive() || data.type() != 60)
        return ovShape();
    shape.needBindDependencies();
    const ovShape placed = placeable(shapes, shape);
    shapes.append(placed);
    const ovObject self(this);
    placed.setShapeOwner(self, 10);
    if (placed.isComposite()) {
        tellOwnerLayer(placed, self);
        updateComponentPackage(placed, validate, 0);
        placed.activateBuilder();
    }
    dependent(placed);
    inkBoxValid = false;
    return placed;
}

ovShape LayerImpl::insertShape(int index, const ovShape& shape)
{
    if (!shape.isValid())
        return ovShape();
    const ovShape placed = placeable(shapes, shape);
    if (index < 0 || index > shapes.size())
        shapes.append(placed);
    else
        shapes.insert(index, placed);
    const ovObject self(this);
    tellOwnerLayer(placed, self);
    shape.needBindDependencies();
    placed.setShapeOwner(self, 11);
    dependent(placed);
    inkBoxValid = false;
    return placed;
}

bool LayerImpl::removeShape(const ovShape& shape, bool recursive, bool releaseIncluded)
{
    if (!shape.isValid())
        return false;
    independent(shape);
    const bool removed = ovLayer::removeShapeFromList(shapes, shape, recursive, releaseIncluded);
    if (removed)
        inkBoxValid = false;
    return removed;
}

// --- ovLayer: adding and removing ----------------------------------------------------------------

bool ovLayer::removeShapeFromList(QList<ovShape>& list, const ovShape& shape, bool recursive, bool releaseIncluded,
                                  int depth)
{
    if (!shape.isValid() || depth > kMaxDepth)
        return false;
    if (releaseIncluded && shape.isComposite() && shape.shapeData().referenceCount() <= 1) {
        ShapeDataImpl* d = shape.d()->content();
        const QList<ovShape> parts = d ? d->includesList() : QList<ovShape>();
        for (const ovShape& p : parts)
            if (d)
                removeShapeFromList(d->includesList(), p, false, true, depth + 1);
        if (d)
            d->deactivateBuilder(true);
    }
    const int i = indexOf(list, shape);
    if (i >= 0) {
        unlinkHolders(shape.impl());
        ShapeImpl* s = shape.d();
        if (s->owner.impl() && s->ownerType == 60)
            if (auto* owner = dynamic_cast<ShapeDataImpl*>(s->owner.impl()))
                owner->includes.list()->independent(s);
        s->owner = ovObject();
        s->ownerType = 0;
        s->ownerCode = 0;
        list.removeAt(i);
        return true;
    }
    if (!recursive)
        return false;
    for (const ovShape& c : list) {
        if (!c.isValid() || !c.isComposite())
            continue;
        ShapeDataImpl* d = c.d()->content();
        if (d && removeShapeFromList(d->includesList(), shape, true, releaseIncluded, depth + 1)) {
            c.changed();
            d->includes.changed();
            d->resetCaches();
            return true;
        }
    }
    return false;
}

ovShape ovLayer::addShape(const ovShape& shape, bool validate) const
{
    LayerImpl* l = d();
    return l ? l->addShape(shape, validate) : ovShape();
}

ovShape ovLayer::insertShape(int index, const ovShape& shape) const
{
    LayerImpl* l = d();
    return l ? l->insertShape(index, shape) : ovShape();
}

void ovLayer::addShapes(const QList<ovShape>& list) const
{
    for (const ovShape& s : list)
        if (s.isValid())
            addShape(s, true);
}

bool ovLayer::removeShape(const ovShape& shape, bool recursive, bool releaseIncluded) const
{
    LayerImpl* l = d();
    return l && l->removeShape(shape, recursive, releaseIncluded);
}

void ovLayer::removeAllShapes(int shapeType, bool releaseIncluded) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    const QList<ovShape> copy = l->shapes;
    for (const ovShape& s : copy)
        if (s.isValid() && matches(s, shapeType))
            l->removeShape(s, false, releaseIncluded);
}

void ovLayer::replaceShape(const ovShape& oldShape, const ovShape& newShape) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    const int i = indexOf(l->shapes, oldShape);
    if (i < 0)
        return;
    if (oldShape.isValid())
        l->removeShape(oldShape, false, false);
    l->insertShape(i, newShape);
}

QList<ovShape> ovLayer::takeShapes(int shapeType) const
{
    LayerImpl* l = d();
    QList<ovShape> out;
    if (!l)
        return out;
    QList<ovShape> kept;
    for (const ovShape& s : l->shapes)
        (matches(s, shapeType) ? out : kept).append(s);
    l->shapes = kept;
    l->inkBoxValid = false;
    return out;
}

// --- ovLayer: reading ----------------------------------------------------------------------------

QList<ovShape> ovLayer::shapes() const
{
    LayerImpl* l = d();
    return l ? l->shapes : QList<ovShape>();
}

QList<ovShape>* ovLayer::accessShapes() const
{
    static QList<ovShape> none;
    LayerImpl* l = d();
    if (l)
        return &l->shapes;
    none.clear();
    return &none;
}

QList<ovShape> ovLayer::getShapes(int shapeType) const
{
    QList<ovShape> out;
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid() && s.shapeData().isLive() && matches(s, shapeType))
                out.append(s);
    return out;
}

int ovLayer::shapesCount(int shapeType) const
{
    LayerImpl* l = d();
    if (!l)
        return 0;
    if (shapeType == AnyShape)
        return l->shapes.size();
    int n = 0;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && matches(s, shapeType))
            ++n;
    return n;
}

void ovLayer::getContours(QList<ovContour>& contours) const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            s.getContours(contours);
}

int ovLayer::shape2index(const ovShape& shape) const
{
    LayerImpl* l = d();
    if (!l || !shape.isValid())
        return -1;
    int n = 0;
    for (const ovShape& s : l->shapes) {
        if (s.shapeType() != ShapeContours)
            continue;
        if (s.impl() == shape.impl())
            return n;
        ++n;
    }
    return -1;
}

ovShape ovLayer::index2shape(int i) const
{
    LayerImpl* l = d();
    if (!l || i < 0)
        return ovShape();
    for (const ovShape& s : l->shapes)
        if (s.shapeType() == ShapeContours && i-- == 0)
            return s;
    return ovShape();
}

bool ovLayer::hasShape(const ovShape& shape) const
{
    LayerImpl* l = d();
    return l && shape.isValid() && indexOf(l->shapes, shape) >= 0;
}

bool ovLayer::hasShapeId(objId id) const
{
    LayerImpl* l = d();
    return l && id != 0 && hasIdDeep(l->shapes, id, 0);
}

bool ovLayer::hasShapeData(const ovShapeData& data) const
{
    LayerImpl* l = d();
    if (!l || !data.impl())
        return false;
    for (const ovShape& s : l->shapes)
        if (s.isValid() && s.d()->content() == data.impl())
            return true;
    return false;
}

bool ovLayer::hasShapeDataId(objId id, bool deep) const
{
    LayerImpl* l = d();
    return l && id != 0 && hasDataIdDeep(l->shapes, id, deep, 0);
}

bool ovLayer::checkOwners() const
{
    LayerImpl* l = d();
    if (!l)
        return false;
    bool any = false;
    for (const ovShape& s : l->shapes) {
        if (!s.isValid() || s.owner().impl() == l)
            continue;
        s.needBindDependencies();
        l->dependent(s);
        s.setShapeOwner(*this, 111);
        any = true;
    }
    return any;
}

// --- builder links and shared content across copies ----------------------------------------------

void ovLayer::updateComponentsPackage() const
{
    if (LayerImpl* l = d())
        for (const ovShape& s : l->shapes)
            if (s.isValid())
                l->updateComponentPackage(s, false, 0);
}

void ovLayer::_store_shape_id(const ovShape& shape) { storeShapeId(shape, 0); }

void ovLayer::_process_layers_references(const ovShape& shape, bool keepData, int minReferences, bool lockShared)
{
    processReferences(shape, keepData, minReferences, lockShared, 0);
}

// --- stacking order ------------------------------------------------------------------------------

bool ovLayer::sendToBack(const ovShape& shape) const
{
    LayerImpl* l = d();
    const int i = l ? indexOf(l->shapes, shape) : -1;
    if (i <= 0)
        return false;
    l->shapes.move(i, 0);
    l->changed();
    return true;
}

bool ovLayer::sendToFront(const ovShape& shape) const
{
    LayerImpl* l = d();
    const int i = l ? indexOf(l->shapes, shape) : -1;
    if (i < 0 || i == l->shapes.size() - 1)
        return false;
    l->shapes.move(i, l->shapes.size() - 1);
    l->changed();
    return true;
}

bool ovLayer::goUp(const ovShape& shape) const
{
    LayerImpl* l = d();
    const int i = l ? indexOf(l->shapes, shape) : -1;
    if (i < 0 || i == l->shapes.size() - 1)
        return false;
    l->shapes.swapItemsAt(i, i + 1);
    l->changed();
    return true;
}

bool ovLayer::goDown(const ovShape& shape) const
{
    LayerImpl* l = d();
    const int i = l ? indexOf(l->shapes, shape) : -1;
    if (i <= 0)
        return false;
    l->shapes.swapItemsAt(i, i - 1);
    l->changed();
    return true;
}

namespace {

// The list the shape is stacked in: its layer's, or the included shapes of the content that
// holds it; null for any other owner.
const QList<ovShape>* stackOf(const ovShape& shape, const LayerImpl* layer)
{
    const ovObject owner = shape.owner();
    if (!owner.isLive() || owner.type() == 61)
        return layer ? &layer->shapes : nullptr;
    if (owner.type() == 60)
        if (auto* d = dynamic_cast<ShapeDataImpl*>(owner.impl()))
            return &d->includesList();
    return nullptr;
}

} // namespace

bool ovLayer::isBack(const ovShape& shape) const
{
    const QList<ovShape>* list = stackOf(shape, d());
    return list && indexOf(*list, shape) == 0;
}

bool ovLayer::isFront(const ovShape& shape) const
{
    const QList<ovShape>* list = stackOf(shape, d());
    return list && indexOf(*list, shape) == list->size() - 1;
}

void ovLayer::reorderShapes(const QList<unsigned long long>& ids) const
{
    LayerImpl* l = d();
    if (!l)
        return;
    QList<ovShape> rest = l->shapes;
    QList<ovShape> ordered;
    for (unsigned long long id : ids)
        for (int i = 0; i < rest.size(); ++i)
            if (rest[i].impl() && rest[i].identity() == id) {
                ordered.append(rest.takeAt(i));
                break;
            }
    l->shapes = ordered + rest;
}

void ovLayer::sortShapes() const
{
    LayerImpl* l = d();
    if (!l)
        return;
    // The row rule is not transitive, which a library sort may not be given; an insertion sort
    // stays inside the list whatever the comparison answers.
    QList<ovShape>& list = l->shapes;
    for (int i = 1; i < list.size(); ++i)
        for (int j = i; j > 0 && compareShapeLocation(list[j], list[j - 1]); --j)
            list.swapItemsAt(j, j - 1);
}

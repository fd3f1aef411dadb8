/*
 * Holds what a shape shows: contours, a bitmap, SVG text or a sticker, chosen by shapeType, with
 * guidelines, anchors, pin points, included shapes and a builder around it. Font data comes in
 * through the ts::Shape constructor or assignContours and goes out through fillTsContours, which
 * descends into included shapes. Several shapes may own one content, which knows them by identity,
 * and layers() climbs those owners to find where it is used. The cached paths and rectangles
 * depend on the contours and are reset when addContour or clearContours changes them. The handle
 * methods at the end forward to the object and answer with a default when there is none.
 */
#include "model/shapes/ovshapedata.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/storage/storageinfo.h"

#include <QSvgRenderer>

namespace {

// Static, so the pointer contours() returns for a dead handle stays valid and loops such as
// nodesCount() can dereference it without a test.
const QList<ovContour>& emptyContours()
{
    static const QList<ovContour> none;
    return none;
}

// Composites nest; a stored file may hold a cycle, so every walk through includes is bounded.
constexpr int kMaxNesting = 64;

} // namespace

// A released b is treated like a null one and matches a handle that holds no object.
bool isEqualObjects(const ovObject& a, const ovObject& b)
{
    if (!b.impl() || b.impl()->isReleased())
        return a.impl() == nullptr;
    if (!a.impl())
        return false;
    return a.impl()->isEqual(b);
}

// Each constructor has to run this before anything else, since includesList() dereferences the
// list unchecked.
void ShapeDataImpl::initDefaults()
{
    guidelinesNotifier = ovObject(new NotifierImpl);
    // Every kind gets the link: content converted from font data may become a composite later.
    includes = ovObjectsList<ovShape>::create();
    dependent(includes);
}

QList<ovShape>& ShapeDataImpl::includesList() { return includes.list()->members; }

const QList<ovShape>& ShapeDataImpl::includesList() const { return includes.list()->members; }

ShapeDataImpl::ShapeDataImpl() { initDefaults(); }

ShapeDataImpl::ShapeDataImpl(const QImage& img) : image(img)
{
    initDefaults();
    shapeType = ShapeImage;
}

ShapeDataImpl::ShapeDataImpl(const QByteArray& svg)
{
    initDefaults();
    svgCode = svg;
    // Bytes wrapped by QByteArray::fromRawData still belong to the caller; detaching gives the
    // content a buffer of its own.
    svgCode.detach();
    QSvgRenderer r(svgCode);
    svgViewBox = r.viewBoxF();
    shapeType = ShapeImage;
}

// The first kind present wins: picture, then SVG, then contours. A shape with none of them takes
// the contour path and ends up with an empty list.
ShapeDataImpl::ShapeDataImpl(const ts::Shape& s)
{
    initDefaults();
    if (!s.name.empty())
        setName(QString::fromStdString(s.name));
    if (!s.picture.empty()) {
        const ts::Bitmap& b = s.picture;
        QImage::Format f = b.bpp == 32 ? QImage::Format_ARGB32 : b.bpp == 24 ? QImage::Format_RGB888
                         : b.bpp == 8 ? QImage::Format_Grayscale8 : QImage::Format_Mono;
        // This image only wraps the font data's memory. Both rgbSwapped() and copy() produce an
        // image with its own pixels; keeping the wrapper would leave a dangling pointer once the
        // source shape is gone.
        QImage view(b.data, static_cast<int>(b.width), static_cast<int>(b.height), static_cast<int>(b.bytes), f);
        // The font-data picture holds red and blue the other way round.
        image = b.bpp == 32 ? view.rgbSwapped() : view.copy();
        shapeType = ShapeImage;
    } else if (s.hasSvg()) {
        svgCode = QByteArray(s.svg.data(), static_cast<int>(s.svg.size()));
        QSvgRenderer r(svgCode);
        svgViewBox = r.viewBoxF();
        shapeType = ShapeImage;
    } else {
        assignContours(s);
    }
}

// Contours and included shapes can outlive the content through other handles, so their links back
// to it are cut. Nothing is released here; that is the work of release().
ShapeDataImpl::~ShapeDataImpl()
{
    for (const ovContour& c : contours)
        c.setOwner(nullptr);
    for (const ovObject& o : includesList())
        if (ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl())) {
            s->owner = ovObject();
            s->ownerType = 0;
            s->ownerCode = 0;
        }
}

void ShapeDataImpl::accept(Visitor* v)
{
    // The stop flag is tested before each child, so a visitor that has found what it wants ends
    // the walk without seeing the remaining ones.
    auto visit = [v](const ovObject& o) {
        if (!v->stop)
            o.accept(v);
    };
    if (shapeType == ShapeSticker)
        visit(sticker);
    if (shapeType == ShapeContours)
        for (const ovContour& c : contours)
            visit(c);
    // A component is stored as a reference to another glyph's layer and its included shapes are
    // rebuilt from that, so they are not walked as content of its own.
    if (builderType() != 85)
        visit(includes);
    for (const ovObject& g : guidelines)
        visit(g);
    for (const ovObject& p : pinPoints)
        visit(p);
    for (const ovObject& a : anchors)
        visit(a);
    if (builder.isLive())
        visit(builder);
}

// Call this after any change to the contours. The flag, both rectangles and both paths are dropped
// together, so no cached value survives from the old outline.
void ShapeDataImpl::resetCaches()
{
    pathsValid = false;
    boundingBox = QRectF();
    contourRect = QRectF();
    closedPath = QPainterPath();
    openedPath = QPainterPath();
}

bool ShapeDataImpl::update()
{
    resetCaches();
    return true;
}

// Guidelines are searched before pin points, so a guideline hides a pin point of the same name.
// The base class is asked last.
bool ShapeDataImpl::getProperty(const char* name, ovObject& out) const
{
    const QString n = QString::fromUtf8(name);
    for (const ovObject& g : guidelines)
        if (g.name() == n) {
            out = g;
            return true;
        }
    for (const ovObject& p : pinPoints)
        if (p.name() == n) {
            out = p;
            return true;
        }
    return ObjectImpl::getProperty(name, out);
}

// Gives up everything the content holds and leaves its lists empty. Handles elsewhere may still
// point at the object, but they find no children in it.
void ShapeDataImpl::release()
{
    HistObjectImpl::release();
    for (const ovObject& o : includesList()) {
        if (!o.isLive())
            continue;
        if (ShapeImpl* s = dynamic_cast<ShapeImpl*>(o.impl())) {
            // The owner link goes before the shape is released, so the shape has no way back into
            // this half-emptied content during its own release.
            s->owner = ovObject();
            s->ownerType = 0;
            s->ownerCode = 0;
        }
        o.release();
    }
    includes.list()->clearContent();
    ownersIdSet.clear();
    if (sticker.isLive())
        sticker.release();
    sticker = ovObject();
    if (builder.isLive())
        builder.release();
    builder = ovObject();
    // Runs ahead of the anchor loop and takes out the anchors tied to a guideline, so that loop
    // meets just the remaining ones.
    clearGuidelines();
    for (const ovObject& p : pinPoints)
        p.release();
    pinPoints.clear();
    for (const ovObject& a : anchors)
        a.release();
    anchors.clear();
    if (linearInterpolation.isLive())
        linearInterpolation.release();
    linearInterpolation = ovObject();
    for (const ovContour& c : contours)
        c.release();
    contours.clear();
}

// Copies the drawing: contours, image, SVG, sticker, included shapes and builder, plus the lock
// and the note. Guidelines, anchors, pin points and the name stay behind; cloneCustom() is the way
// to take those along.
ovObject ShapeDataImpl::clone() const
{
    auto* c = new ShapeDataImpl;
    c->shapeType = shapeType;
    for (const ovContour& k : contours)
        if (k.isLive()) {
            ovContour copy(k.impl()->clone());
            // Does what addContour() does except for the cache reset, which a new object does not
            // need.
            c->takeContour(copy);
            c->contours.append(copy);
        }
    c->image = image;
    c->dataLocked = dataLocked;
    c->svgCode = svgCode;
    c->svgViewBox = svgViewBox;
    if (sticker.isLive())
        c->sticker = sticker.impl()->clone();
    for (const ovObject& s : includesList())
        if (s.isLive()) {
            ovShape copy(s.impl()->clone());
            if (ShapeImpl* si = copy.d()) {
                si->owner = ovObject(c);
                // The content holds the included shape, so the link back must be weak; two strong
                // references would keep both alive for good.
                si->owner.setWeakRef(true);
                si->ownerType = 60;
                si->ownerCode = 300;
            }
            c->includes.list()->insertLinked(-1, copy);
        }
    if (builder.isLive())
        c->builder = builder.impl()->clone();
    c->note = note;
    // The count belongs to the source's users, and the copy has none yet.
    c->referenceCount = 0;
    return ovObject(c);
}

// The cheap size test comes first. Contours are then compared pair by pair in list order, so the
// same contours in another order are unequal. Guidelines, anchors and names play no part.
bool ShapeDataImpl::isEqualContours(const ShapeDataImpl* o) const
{
    if (contours.size() != o->contours.size())
        return false;
    if (!isEqualObjects(builder, o->builder))
        return false;
    if (!includes.list()->isEqual(o->includes))
        return false;
    for (int i = 0; i < contours.size(); ++i)
        if (!isEqualObjects(contours[i], o->contours[i]))
            return false;
    return true;
}

bool ShapeDataImpl::isEqual(const ovObject& other) const
{
    auto* o = dynamic_cast<ShapeDataImpl*>(other.impl());
    if (!o || o->shapeType != shapeType)
        return false;
    switch (shapeType) {
    case ShapeSticker: return isEqualObjects(sticker, o->sticker);
    case ShapeImage:
        // SVG is compared as text, not as a picture: two files that draw the same but differ in
        // spacing are unequal.
        if (svgCode.isEmpty())
            return image == o->image;
        return svgCode == o->svgCode;
    case ShapeContours: return isEqualContours(o);
    // Undefined content equals nothing, not even itself.
    default: return false;
    }
}

// Types 85 and 89 are composites even while their included shapes are not built. Other builders
// need at least one: a group (type 80) with an empty list is not a composite. Included shapes
// without a live builder do not count.
bool ShapeDataImpl::isComposite() const
{
    if (!builder.isLive())
        return false;
    const int t = builder.type();
    return t == 85 || t == 89 || !includesList().isEmpty();
}

// With contentOnly, only what can be drawn matters. Without it, a name or a second owner also
// makes the content worth keeping: a named content without nodes is empty for isEmpty(true) but
// not for isEmpty(false).
bool ShapeDataImpl::isEmpty(bool contentOnly) const
{
    if (shapeType == ShapeUndefined)
        return true;
    if (shapeType == ShapeSticker)
        return !sticker.isLive();
    bool included = false;
    if (builder.isLive()) {
        // A component's base is resolved on demand, so an empty list of included shapes says
        // nothing about what it shows.
        if (builder.type() == 85)
            return false;
        for (const ovObject& s : includesList()) {
            ovShape sh(s);
            ShapeImpl* si = sh.d();
            if (!si)
                continue;
            ShapeDataImpl* c = si->content();
            // The nested question is asked with contentOnly off, so an included shape whose
            // content merely has a name already counts.
            if (!c || !c->isEmpty(false)) {
                included = true;
                break;
            }
        }
    }
    if (!contentOnly && !name().isEmpty())
        return false;
    if (included)
        return false;
    int nodes = 0;
    // One node is enough to count, since single points serve hinting and attachment; a contour
    // without nodes adds nothing.
    for (const ovContour& c : contours)
        nodes += c.nodesCount();
    if (nodes != 0)
        return false;
    // One owner is the normal case. More than one means the content is shared.
    if (!contentOnly && ownersIdSet.size() > 1)
        return false;
    if (!image.isNull())
        return false;
    return svgCode.isEmpty();
}

// Gives the content and its history-capable children a first state to compare with later. An
// object that already has states keeps them, so repeated calls add nothing at this level.
void ShapeDataImpl::checkInitHistoryState(unsigned int index)
{
    if (m_states.isEmpty())
        createHistoryState(index, 0, true);
    auto pass = [index](const ovObject& o) {
        if (!o.isLive() || !(o.impl()->flags() & HistoryCapable))
            return;
        if (HistObjectImpl* h = HistObjectImpl::cast(o))
            h->checkInitHistoryState(index);
    };
    for (const ovObject& s : includesList())
        pass(s);
    pass(builder);
    for (const ovObject& g : guidelines)
        pass(g);
    for (const ovObject& a : anchors)
        pass(a);
}

void ShapeDataImpl::createHistoryStateInfo(HistoryStateInfo& state)
{
    // Included shapes and guidelines are registered with the storage before the base class fills
    // the state.
    if (state.storage) {
        for (const ovObject& s : includesList())
            if (s.isLive())
                state.storage->add2map(s);
        for (const ovObject& g : guidelines)
            state.storage->add2map(g);
    }
    HistObjectImpl::createHistoryStateInfo(state);
}

// Stops at the first change found. The children asked are the same ones checkInitHistoryState()
// prepares: included shapes, builder, guidelines and anchors.
bool ShapeDataImpl::hasHistoryChanges() const
{
    if (HistObjectImpl::hasHistoryChanges())
        return true;
    auto changes = [](const ovObject& o) {
        if (!o.isLive() || !(o.impl()->flags() & HistoryCapable))
            return false;
        HistObjectImpl* h = HistObjectImpl::cast(o);
        return h && h->hasHistoryChanges();
    };
    for (const ovObject& s : includesList())
        if (changes(s))
            return true;
    if (changes(builder))
        return true;
    for (const ovObject& g : guidelines)
        if (changes(g))
            return true;
    for (const ovObject& a : anchors)
        if (changes(a))
            return true;
    return false;
}

void ShapeDataImpl::clearGuidelines()
{
    // An anchor must not outlive a guideline it refers to, so every guideline is checked against
    // the anchors before the list is cleared. erase() returns the next position, which is why the
    // iterator moves on only in the other branch.
    for (const ovObject& g : guidelines)
        for (auto it = anchors.begin(); it != anchors.end();) {
            if (ovAnchor(it.value()).hasObject(g))
                it = anchors.erase(it);
            else
                ++it;
        }
    for (const ovObject& g : guidelines)
        ovGuideLine(g).setOwner(ovObject());
    guidelines.clear();
}

// Null and already listed guidelines are ignored, so each appears once. The notifier fires after
// the list has changed, and listeners then read the new state.
void ShapeDataImpl::appendGuideline(const ovObject& g)
{
    if (!g.impl() || guidelines.contains(g))
        return;
    ovGuideLine(g).setOwner(ovObject(this));
    guidelines.append(g);
    guidelinesNotifier.changed();
    dependent(g);
}

void ShapeDataImpl::appendGuidelines(const QList<ovObject>& list)
{
    for (const ovObject& g : list)
        appendGuideline(g);
}

void ShapeDataImpl::removeGuideline(const ovObject& g)
{
    // A guideline that is not in this list is left untouched, which matters because clearing its
    // owner would detach it from the content it does belong to.
    if (!guidelines.removeOne(g))
        return;
    guidelinesNotifier.changed();
    ovGuideLine(g).setOwner(ovObject());
    for (auto it = anchors.begin(); it != anchors.end();) {
        if (ovAnchor(it.value()).hasObject(g))
            it = anchors.erase(it);
        else
            ++it;
    }
}

bool ShapeDataImpl::hasGuidelineName(const QString& n) const
{
    for (const ovObject& g : guidelines)
        if (g.name() == n)
            return true;
    return false;
}

void ShapeDataImpl::clearContours()
{
    // Each contour is let go while it is still listed; the list is emptied afterwards.
    for (const ovContour& c : contours)
        dropContour(c);
    contours.clear();
    resetCaches();
}

// Use this to add a contour, not a direct append: it also ties the contour to the content and
// drops the cached outline.
void ShapeDataImpl::addContour(const ovContour& c)
{
    if (!c.isLive())
        return;
    takeContour(c);
    contours.append(c);
    resetCaches();
}

void ShapeDataImpl::assignContours(const ts::Shape& s)
{
    clearContours();
    contours.reserve(static_cast<int>(s.contours.size()));
    // A contour of one point is kept: fonts hold such points for hinting and attachment.
    for (const ts::Contour& tc : s.contours) {
        // Most contours of a font file stay bytes until something asks for their nodes; the
        // others get their node objects at once.
        const ovContour c = ovContour::createInstance();
        const bool stored = c.d()->takeFontDataStored(tc);
        if (!stored)
            c.assign(&tc, false);
        // Set after either way of loading, so stored contours and those with nodes both get it.
        c.d()->closed = !tc.open;
        if (!tc.name.empty())
            c.d()->setName(QString::fromStdString(tc.name));
        // The stored test comes first on purpose: it spares a contour still held as bytes from
        // being asked for its nodes. A contour that was converted and gave no nodes is dropped.
        if (stored || c.nodesCount() > 0)
            addContour(c);
    }
}

void ShapeDataImpl::fillTsContours(ts::Shape& t, ContourFilter filter, const PenParameters* pen,
                                   const QTransform& tx) const
{
    t.name = name().toStdString();
    switch (shapeType) {
    case ShapeContours: {
        t.contours.clear();
        // Bit 4 of the filter asks for the included shapes in place of the content's own contours.
        if ((filter & 4) && isComposite()) {
            // Nested writes each start by emptying the contours; a bounded walk keeps a stored
            // cycle from recursing without end.
            static thread_local int depth = 0;
            // The counter is per thread, so exports running in parallel do not use up each other's
            // depth. Both the increment and the decrement must stay around the loop.
            if (depth >= kMaxNesting)
                return;
            ++depth;
            for (const ovObject& o : includesList()) {
                ovShape s(o);
                ShapeImpl* si = s.d();
                if (!si || !si->content())
                    continue;
                // QTransform applies the left factor first, so the included shape's own matrix
                // acts before the outer one. With a scale by 2 inside and a move by 100 outside, x
                // = 10 becomes 20 and then 120.
                si->content()->fillTsContours(t, filter, pen, si->transform * tx);
            }
            --depth;
            return;
        }
        for (const ovContour& c : contours) {
            if (c.nodesCount() < 1)
                continue;
            ts::Contour out;
            c.convertToTsContour(out, tx, pen);
            t.contours.push_back(std::move(out));
        }
        break;
    }
    case ShapeImage:
        if (!svgCode.isEmpty()) {
            t.svg.assign(svgCode.constBegin(), svgCode.constEnd());
            t.svgBounds = ts::Rect();
            // The view box has a position and a size, the font data wants edges: a box at 10, 20
            // of 100 by 50 becomes left 10, top 20, right 110, bottom 70.
            t.svgBounds.left = svgViewBox.left();
            t.svgBounds.top = svgViewBox.top();
            t.svgBounds.right = svgViewBox.left() + svgViewBox.width();
            t.svgBounds.bottom = svgViewBox.top() + svgViewBox.height();
            // A bitmap beyond 20000 by 10000 pixels, or a null one, is not written and leaves the
            // target's picture as it was.
            t.svgBounds.empty = false;
        } else if (!image.isNull() && image.width() >= 1 && image.width() <= 20000 && image.height() >= 1 &&
                   image.height() <= 10000) {
            if (image.depth() == 32) {
                // Undoes the red and blue swap made when the picture was read, so a 32-bit image
                // survives the round trip with its colours.
                const QImage swapped = image.rgbSwapped();
                t.picture.create(image.width(), image.height(), 32);
                t.picture.copyData(swapped.constBits(), static_cast<uint32_t>(swapped.sizeInBytes()));
            } else {
                // The rows go out with their padding, so the line length must be passed along.
                // QImage aligns rows to 4 bytes: a 24-bit image 5 pixels wide has 15 bytes of
                // colour in a 16-byte row, and two rows make 32.
                const auto size = static_cast<uint32_t>(image.sizeInBytes());
                auto* buffer = new unsigned char[size];
                memcpy(buffer, image.constBits(), size);
                t.picture.create(static_cast<uint32_t>(image.width()), static_cast<uint32_t>(image.height()),
                                 static_cast<uint32_t>(image.bytesPerLine()), static_cast<uint32_t>(image.depth()),
                                 size, buffer);
            }
        }
        break;
    default: break;
    }
}

// Climbs from the content to its owning shapes and on to what owns those. A layer is collected;
// another content, as for a shape inside a group, is climbed in turn until a layer is reached. The
// set keeps a layer once even if several shapes lead to it, and the depth limit ends a cycle of
// owners.
void ShapeDataImpl::layers(QSet<ovLayer>& out, int depth) const
{
    if (depth > kMaxNesting)
        return;
    for (objId id : ownersIdSet) {
        ovShape s{ovObject(id)};
        ShapeImpl* si = s.d();
        // An identity whose shape is gone resolves to nothing and is passed over.
        if (!si)
            continue;
        const ovObject owner = si->owner;
        if (owner.type() == 61)
            out.insert(ovLayer(owner));
        else if (auto* data = dynamic_cast<ShapeDataImpl*>(owner.impl()))
            data->layers(out, depth + 1);
    }
}

// --- handle ------------------------------------------------------------------------------------

ovShapeData::ovShapeData() : ovObject(new ShapeDataImpl) {}
// Like the default constructor, this makes a new object. A null handle has to be asked for with
// ovShapeData(ovObject()).
ovShapeData::ovShapeData(const ts::Shape& shape) : ovObject(new ShapeDataImpl(shape)) {}

int ovShapeData::shapeType() const
{
    ShapeDataImpl* d = live();
    return d ? d->shapeType : 0;
}

const QList<ovContour>* ovShapeData::contours() const
{
    ShapeDataImpl* d = live();
    return d ? &d->contours : &emptyContours();
}

// Gives the raw list, past addContour() and its cache reset, so whoever edits it must tie the
// contours to the content and call for the reset. Unlike contours(), it is null for a dead handle.
QList<ovContour>* ovShapeData::contoursEdit() const
{
    ShapeDataImpl* d = live();
    return d ? &d->contours : nullptr;
}

QImage ovShapeData::image() const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->image : QImage();
}

void ovShapeData::setImage(const QImage& img) const
{
    if (ShapeDataImpl* d = shapeData()) {
        // A deep copy, so an image wrapped around a caller's buffer does not leave the content
        // depending on that memory.
        d->image = img.copy();
        d->shapeType = ShapeImage;
    }
}

QByteArray ovShapeData::svgCode() const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->svgCode : QByteArray();
}

bool ovShapeData::isDataLocked() const
{
    ShapeDataImpl* d = shapeData();
    return d && d->dataLocked;
}

void ovShapeData::setDataLocked(bool on) const
{
    if (ShapeDataImpl* d = shapeData())
        d->dataLocked = on;
}

QString ovShapeData::note() const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->note : QString();
}

void ovShapeData::setNote(const QString& n) const
{
    if (ShapeDataImpl* d = shapeData())
        d->note = n;
}

int ovShapeData::referenceCount() const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->referenceCount : 0;
}

void ovShapeData::setReferenceCount(int n) const
{
    if (ShapeDataImpl* d = shapeData())
        d->referenceCount = n;
}

int ovShapeData::nodesCount() const
{
    int n = 0;
    for (const ovContour& c : *contours())
        n += c.nodesCount();
    return n;
}

// A missing content is reported as not empty, so test the handle first where the difference
// matters.
bool ovShapeData::isEmpty(bool contentOnly) const
{
    ShapeDataImpl* d = shapeData();
    return d ? d->isEmpty(contentOnly) : false;
}

bool ovShapeData::isComposite() const
{
    ShapeDataImpl* d = live();
    return d && d->isComposite();
}

// Owners are kept as identities, not handles, so content and shape do not keep each other alive.
// Adding the same shape twice counts once.
void ovShapeData::appendOwner(const ovObject& shape) const
{
    if (ShapeDataImpl* d = shapeData())
        if (shape.impl())
            d->ownersIdSet.insert(shape.identity());
}

void ovShapeData::removeOwner(const ovObject& shape) const
{
    if (ShapeDataImpl* d = shapeData())
        d->ownersIdSet.erase(shape.identity());
}

void ovShapeData::resetOwners() const
{
    if (ShapeDataImpl* d = shapeData())
        d->ownersIdSet.clear();
}

// Points into the content and is valid only as long as it lives. Identities of shapes that are
// gone may still be in the set, so its size can exceed that of owners().
const std::set<objId>* ovShapeData::owners_id_set() const
{
    ShapeDataImpl* d = shapeData();
    return d ? &d->ownersIdSet : nullptr;
}

// The result follows the order of identities in the set, not the order in which owners were added.
QList<ovShape> ovShapeData::owners() const
{
    QList<ovShape> out;
    ShapeDataImpl* d = shapeData();
    if (!d)
        return out;
    out.reserve(static_cast<int>(d->ownersIdSet.size()));
    // Through the registry of live objects: an identity of a shape that is gone gives nothing.
    for (objId id : d->ownersIdSet) {
        ovShape s{ovObject(id)};
        if (s.impl())
            out.append(s);
    }
    return out;
}

void ovShapeData::layers(QSet<ovLayer>& out) const
{
    if (ShapeDataImpl* d = shapeData())
        d->layers(out);
}

// Tells whether there was anything to clear, so a caller can skip follow-up work when nothing
// changed.
bool ovShapeData::clearGuidelines() const
{
    ShapeDataImpl* d = shapeData();
    if (!d || d->guidelines.isEmpty())
        return false;
    d->clearGuidelines();
    return true;
}

void ovShapeData::addContour(const ovContour& c) const
{
    if (ShapeDataImpl* d = live())
        d->addContour(c);
}

void ovShapeData::assignContours(const ts::Shape& s) const
{
    if (ShapeDataImpl* d = live())
        d->assignContours(s);
}

// Starts from the identity matrix: the outline comes out in the content's own coordinates, and the
// matrix of the shape showing it is not applied.
void ovShapeData::convertToTsShape(ts::Shape& t, ContourFilter filter, const PenParameters* pen) const
{
    if (ShapeDataImpl* d = live())
        d->fillTsContours(t, filter, pen, QTransform());
}

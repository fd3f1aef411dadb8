// Finishing a lazily imported glyph, its active and mask layers, copies of a glyph, whether one
// glyph draws another, and shapes dropped into a glyph.
#include "model/glyph/blockcopy.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/raster/Raster.h"

#include <algorithm>

namespace {

// Written before the object in copyThroughBlocks(); the reader has to consume a tag before it can
// read the object.
const int kCopyTag = 11;
// Compared as a whole value, not tested as a bit. It also contains the three bits below, so when
// the complete copy fails, cloneCustom() goes on to copy layers, metrics and tags one by one.
const unsigned int kCloneComplete = 0xFFFFDFFFu;
const unsigned int kCloneLayers = 0x10000;
const unsigned int kCloneMetrics = 0x20000;
const unsigned int kCloneTags = 0x40000;

// Clears the shape's own data name first and then those of its included shapes. Callers start at
// depth 0, so levels 0 to 64 are reached and deeper ones keep their names.
void clearShapeDataNames(const ovShape& shape, int depth)
{
    // Included shapes are bounded by the content cycle test, but a hostile stored file is not.
    if (!shape.isValid() || depth > 64)
        return;
    ovShapeData data = shape.shapeData();
    if (data.live())
        data.setName(QString());
    for (const ovShape& inner : shape.includesList())
        clearShapeDataNames(inner, depth + 1);
}

// Names go, and components are pointed at the font again: a copy's builders may still hold
// the font of the glyph it was read from, or none.
void resetShapeDataNames(GlyphImpl* g, const ovPackage& font)
{
    for (const ovLayer& l : g->layers) {
        if (!l.isValid())
            continue;
        const QList<ovShape> shapes = l.shapes();
        for (const ovShape& s : shapes)
            clearShapeDataNames(s, 0);
        bool changed = false;
        ovLayer::updateLayerComponents(QString(), shapes, changed, font, true);
    }
}

// The active layer name of the font's first glyph: new layers of a font's glyphs join its master.
QString fontLayerName(ts::Package* package)
{
    if (!package || !package->font || package->font->glyphs.empty())
        return QStringLiteral("Regular");
    ts::Glyph* first = package->font->glyphs.front();
    // A glyph already open in the application is asked before the font-data record, and the record
    // serves when there is no such instance or its active layer has no name.
    if (ovGlyph::hasInstance(first)) {
        ovGlyph app = ovGlyph::instance(first->id);
        if (app.isValid() && app.d()->activeLayer.isValid() && !app.d()->activeLayer.name().isEmpty())
            return app.d()->activeLayer.name();
    }
    if (const ts::TessaronData* record = first->tsData())
        for (const ts::Layer& l : record->layers)
            if (l.active && !l.name.empty())
                return QString::fromStdString(l.name);
    return QStringLiteral("Regular");
}

// Sent through the glyph by completeData(). Objects of type 59 are taken as shapes, and shape data
// that holds a live builder gets that builder updated.
class CompositeUpdate : public Visitor {
public:
    CompositeUpdate() : Visitor(0) {}
    void visit(ovObject* o) override
    {
        if (o->type() != 59)
            return;
        ovShapeData data = ovShape(*o).shapeData();
        // The live-builder test has to come first, because the next line goes through the
        // builder's implementation pointer without a check.
        if (ShapeDataImpl* d = data.live(); d && d->hasLiveBuilder())
            d->builder.impl()->update();
    }
};

} // namespace

// Copies an object by writing it to memory and reading it back, so the copy is made of what the
// storage format carries. An empty object means failure, and callers must test for it.
ovObject copyThroughBlocks(const ovObject& source)
{
    QByteArray bytes;
    {
        // The scope ends the writer before the reader opens the same buffer. Each side has its own
        // StorageInfo, so nothing registered while writing reaches the reading side.
        StorageInfo ws(2);
        BlockWriterYKC w(&bytes, &ws, nullptr);
        w.appendObject(kCopyTag, source);
    }
    StorageInfo rs(2);
    BlockReaderYKC r(&bytes, &rs);
    int tag = 0;
    if (!r.readTag(tag))
        return ovObject();
    ovObject back = r.readObject();
    // A reader error, a dead object or an object of another type all count as a failed copy.
    if (r.hasErrorMsg() || !back.isLive() || back.type() != source.type())
        return ovObject();
    return back;
}


// --- GlyphImpl ---------------------------------------------------------------------------------

QString GlyphImpl::layerName() const
{
    // The font's master name wins. Without one the name is "Regular", or, if a layer has that name
    // already, a number one above the layer count: two layers give "Layer3".
    const ovPackage font = ovPackage::existing(tsPackage);
    if (font.isValid() && !font.master().isEmpty())
        return font.master();
    for (const ovLayer& l : layers)
        if (l.isValid() && l.name() == QLatin1String("Regular"))
            return QStringLiteral("Layer%1").arg(layers.size() + 1);
    return QStringLiteral("Regular");
}

// Tries in turn the current active layer, a new layer when the glyph has none, the first visible
// layer that is not a service layer, and at last the first layer of the list. The chosen layer is
// also made active, so the call can change the glyph.
ovLayer GlyphImpl::ensureActiveLayer()
{
    if (activeLayer.isValid())
        return activeLayer;
    if (layers.isEmpty()) {
        ovLayer layer = ovLayer::createInstance();
        // With a package the new layer takes the name used by the font's first glyph, so that it
        // falls in with the same master.
        layer.setName(tsPackage ? fontLayerName(tsPackage) : layerName());
        layer.setAdvanceWidth(advanceWidth);
        addLayer(layer, false, false, true);
        setActiveLayer(layer, false);
        layer.d()->checkInitHistoryState(0);
        return layer;
    }
    for (const ovLayer& l : layers)
        if (l.isValid() && l.isVisible() && !l.isService()) {
            setActiveLayer(l, false);
            return l;
        }
    // Reached when each layer is hidden, invalid or a service layer; the caller then gets the
    // first one whatever its state.
    setActiveLayer(layers.front(), false);
    return layers.front();
}

void GlyphImpl::completeData(bool createData, bool updateComposites)
{
    // Contours of this model are whole once built, so there is nothing to finish below the shapes.
    if (updateComposites) {
        CompositeUpdate v;
        accept(&v);
    }
    // Follows the composite update on purpose: a component's shape is judged empty or not by its
    // refreshed content.
    ovGlyph(this).filterEmptyShapes();
    // An existing record is left as it is; a new one is attached to the glyph before it is filled.
    if (createData && tsGlyph && !tsGlyph->tsData()) {
        auto* record = new ts::TessaronData(nullptr);
        record->init();
        tsGlyph->setData(record);
        fillTsData(record, 7);
    }
    storeTsNote();
    // Clearing the flag makes later ensureComplete() calls return early, provided no import is
    // pending.
    needData = false;
    bindDependencies();
}

// A pending import takes precedence over pending data, and updateComposites matters only for the
// latter. When neither is pending, the function returns before the ink boxes are touched.
void GlyphImpl::ensureComplete(bool updateComposites)
{
    readStoredLayers();
    if (needImport)
        completeImport();
    else if (needData)
        completeData(false, updateComposites);
    else
        return;
    // Boxes measured before the outlines were completed no longer fit, so the glyph's and the
    // layers' are dropped together.
    inkBox = QRectF();
    for (const ovLayer& l : layers)
        l.resetInkBox();
}

// Has two ways to copy: the whole glyph through storage blocks, or a new glyph filled with the
// parts the flags name. Only the second way writes to the map.
ovObject GlyphImpl::cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& map)
{
    if (flags == kCloneComplete) {
        ovGlyph copy(copyThroughBlocks(ovObject(this)));
        if (copy.isValid()) {
            // The copy's layers must be there before the next call, which walks them to clear
            // names and to point components at the source's font.
            copy.completeImport();
            resetShapeDataNames(copy.d(), ovPackage::existing(tsPackage));
            copy.d()->horzReflection = horzReflection;
            copy.d()->vertReflection = vertReflection;
            return copy;
        }
    }
    auto* impl = new GlyphImpl(name(), 0);
    ovGlyph copy(impl);
    if (flags & kCloneLayers) {
        completeImport();
        for (const ovLayer& l : layers) {
            if (!l.isValid())
                continue;
            // Layers are copied one at a time and a failed one is skipped, so the clone can have
            // fewer layers than its source.
            ovLayer clone(copyThroughBlocks(l));
            if (!clone.isValid())
                continue;
            // Lets the caller find the new layer from the identity of the old one.
            map.insert(l.identity(), clone);
            impl->addLayer(clone, false, false, true);
        }
    }
    if (flags & kCloneMetrics) {
        impl->advanceWidth = advanceWidth;
        impl->advanceHeight = advanceHeight;
        impl->glyphMetricsWidth = glyphMetricsWidth;
        impl->glyphMetricsLeft = glyphMetricsLeft;
        impl->glyphMetricsRight = glyphMetricsRight;
    }
    if (flags & kCloneTags)
        impl->tags = tags;
    // The reflections and the note go along whatever flags were passed.
    impl->horzReflection = horzReflection;
    impl->vertReflection = vertReflection;
    impl->note = note;
    return copy;
}

// Wraps each live shape data in a new shape and adds it to the active layer. The result is false
// only when there is no layer or no id; ids that are no longer live are skipped and the result is
// still true.
bool GlyphImpl::placeShapes(const QPen& pen, const QBrush& brush, const QList<unsigned long long>& ids, QPointF* point,
                            bool keepPlace)
{
    ovLayer target = ensureActiveLayer();
    if (!target.isValid() || ids.isEmpty())
        return false;
    target.unselectAllShapes();
    // Sorting a copy makes the stacking order depend on the identities, not on the order in which
    // the caller listed them.
    QList<unsigned long long> sorted = ids;
    std::sort(sorted.begin(), sorted.end());
    const double advance = advanceWidthFor(QString());
    QRectF body = ovGlyph(this).bodyRect();
    // The metrics rectangle: the advance across, the outline's height (at least the baseline) up.
    QRectF metrics(0, std::min(0.0, body.top()), advance, std::max(body.bottom(), 0.0) - std::min(0.0, body.top()));
    // The margin lets content slightly outside the glyph keep its place. With an advance of 600
    // and a body from -10 to 700, the rectangle runs from -200 to 800 across and from -210 to 900
    // up.
    metrics.adjust(-200, -200, 200, 200);
    // Taken before the loop, because the first shape added would make the layer non-empty for the
    // ones after it.
    const bool wasEmpty = target.shapesCount() == 0;
    const ovPackage font = ovPackage::existing(tsPackage);
    bool keepSides = false;
    double lsb = 0;
    double rsb = 0;
    for (unsigned long long id : sorted) {
        ovShapeData data(ovObject(static_cast<objId>(id)));
        if (!data.live())
            continue;
        ovShape element(data, true);
        element.setPen(pen);
        element.setBrush(brush, true);
        element.setContentLocked(ovPreferences::importLockComposites());
        // Measured without a transform, so the translations below start from the content's own
        // coordinates.
        const QRectF box = element.inkBox(QTransform(), false);
        if (point) {
            // Puts the centre of the box on the point: a box from 100 to 300 across and a point at
            // 500 give a shift of 300.
            element.setTransform(
                QTransform::fromTranslate(point->x() - (box.x() + box.width() / 2), point->y() - (box.y() + box.height() / 2)),
                true);
        } else if (keepPlace || !box.intersects(metrics)) {
            // Moves the box's minimum corner to the origin: a box starting at (1500, 40) is
            // shifted by (-1500, -40).
            element.setTransform(QTransform::fromTranslate(-box.x(), -box.y()), true);
        } else if (font.isValid()) {
            // Content that is a glyph of the font drawn as a component goes where that glyph has
            // it; dropped into an empty glyph it brings the glyph's side-bearings along.
            QTransform placed;
            ovGlyph source = font.isComponent(data, placed, target.name());
            if (source.isValid()) {
                element.setTransform(placed);
                if (wasEmpty) {
                    // The source may still be waiting for its import, and its side-bearings can be
                    // read only once its layers are there.
                    source.ensureComplete(true);
                    if (const ovLayer from = source.activeLayer(); from.isValid()) {
                        // With several such components the last one in id order decides, as each
                        // overwrites the values.
                        from.getSB(lsb, rsb, nullptr, QTransform());
                        keepSides = true;
                    }
                }
            }
        }
        target.addShape(element);
    }
    // Done after the loop, when the layer holds all the new shapes; setting the sides earlier
    // would leave out those still to come.
    if (keepSides)
        ovGlyph(this).setSB(lsb, rsb, true, false, nullptr, QTransform());
    inkBox = QRectF();
    for (const ovLayer& l : layers)
        l.resetInkBox();
    return true;
}

// --- ovGlyph -----------------------------------------------------------------------------------

void ovGlyph::visibleData(QSet<unsigned long long>& ids) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    g->completeImport();
    for (const ovLayer& l : g->layers) {
        // Hidden, service and wireframe layers are left out, so mask layers made by
        // ensureMaskLayer() do not make two glyphs look related.
        if (!l.isValid() || !l.isVisibleA() || l.isService() || l.isWireframe())
            continue;
        for (const ovShape& s : l.shapes())
            if (s.isValid())
                ids.insert(s.shapeData().identity());
    }
}

// Tells whether a draws b: the same glyph, a direct component by name, or shape data that visible
// layers of both share. A caller testing many glyphs against one b can pass b's set from
// visibleData() to have it collected once.
bool ovGlyph::is_dependent(ts::Glyph* a, ts::Glyph* b, QSet<unsigned long long>* bData)
{
    if (!a || !b)
        return false;
    if (a == b)
        return true;
    for (const ts::Component& c : a->components)
        if (c.name == b->name)
            return true;
    // Shared shape data can be compared only between application glyphs; for others the component
    // names have decided already.
    if (!hasInstance(a) || !hasInstance(b))
        return false;
    ovGlyph ga = instance(a->id);
    ovGlyph gb = instance(b->id);
    if (!ga.isValid() || !gb.isValid())
        return false;
    QSet<unsigned long long> own;
    if (!bData) {
        gb.visibleData(own);
        bData = &own;
    }
    QSet<unsigned long long> mine;
    ga.visibleData(mine);
    return mine.intersects(*bData);
}

ovGlyph ovGlyph::cloneCustom(unsigned int flags, QMap<unsigned long long, ovObject>& map) const
{
    GlyphImpl* g = d();
    return g ? ovGlyph(g->cloneCustom(flags, map)) : ovGlyph();
}

void ovGlyph::resetShapeDataName() const
{
    GlyphImpl* g = d();
    if (g)
        resetShapeDataNames(g, ovPackage::existing(g->tsPackage));
}

QString ovGlyph::newLayerName() const
{
    GlyphImpl* g = d();
    return g ? g->layerName() : QString();
}

QString ovGlyph::getLayerName(const ovLayer& layer, const QString& proposed) const
{
    GlyphImpl* g = d();
    return g ? g->checkLayerName(layer, proposed) : QString();
}

ovLayer ovGlyph::ensureActiveLayer() const
{
    GlyphImpl* g = d();
    return g ? g->ensureActiveLayer() : ovLayer();
}

// Finds or makes the mask that belongs to the active layer. An active layer whose name starts with
// "mask" in any case is returned unchanged, so no mask of a mask is made.
ovLayer ovGlyph::ensureMaskLayer() const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    g->completeImport();
    ovLayer active = g->activeLayer;
    if (!active.isValid())
        return ovLayer();
    const QString name = active.name();
    if (name.startsWith(QLatin1String("mask"), Qt::CaseInsensitive))
        return active;
    // "body" maps to plain "mask", while a layer called "Bold" gets "mask.Bold".
    const QString maskName = name.compare(QLatin1String("body"), Qt::CaseInsensitive) == 0
                                 ? QStringLiteral("mask")
                                 : QStringLiteral("mask.") + name;
    ovLayer mask = findLayerCreate(maskName, Qt::CaseSensitive);
    if (!mask.isValid())
        return ovLayer();
    // Set on each call, so a layer found under that name is turned into a service wireframe too.
    mask.setService(true);
    mask.setWireframe(true);
    mask.setWireframeColor(ovPreferences::colorMaskLocal());
    return mask;
}

void ovGlyph::acceptMaster(Visitor* v, const QString& name) const
{
    GlyphImpl* g = d();
    if (!g || !v)
        return;
    g->readStoredLayers();
    // The loop runs over its own copy of the list, so a visitor that adds or removes layers does
    // not disturb it. An empty name lets all valid layers through.
    const QList<ovLayer> list = g->layers;
    for (const ovLayer& l : list) {
        if (v->stop)
            return;
        if (l.isValid() && (name.isEmpty() || l.name() == name))
            l.accept(v);
    }
}

// Measures on the font-data glyph but writes the result to the application layer, so the outlines
// go one way and the side-bearings come back the other. A false result leaves the layer's
// side-bearings as they were.
bool ovGlyph::autoMetrics() const
{
    GlyphImpl* g = d();
    if (!g || !g->tsGlyph || !g->tsPackage || !g->tsPackage->font)
        return false;
    completeImport();
    const ovLayer layer = activeLayer(false);
    if (!layer.isValid())
        return false;
    // The measurement reads the font-data glyph: it first gets the application glyph's outlines.
    ts::Glyph* glyph = tsGlyph(true, 7);
    if (!glyph)
        return false;
    ts::Options::AutometricsOptions options;
    options.leftFactor = options.rightFactor = 0.05;
    double left = 0, right = 0, advance = 0;
    if (!ts::Raster().autoMetrics(left, right, advance, glyph, g->tsPackage, options))
        return false;
    layer.setSB(left, right, true, nullptr, QTransform());
    layer.changed();
    return true;
}

void ovGlyph::filterEmptyShapes() const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    for (const ovLayer& l : g->layers) {
        if (!l.isValid())
            continue;
        for (const ovShape& s : l.shapes())
            if (s.isEmpty(false))
                l.removeShape(s);
    }
}

bool ovGlyph::placeShapes(const QPen& pen, const QBrush& brush, const QList<unsigned long long>& ids, QPointF* point,
                          bool keepPlace) const
{
    GlyphImpl* g = d();
    return g && g->placeShapes(pen, brush, ids, point, keepPlace);
}

void ovGlyph::setPreviewPath(const QPainterPath& path) const
{
    if (GlyphImpl* g = d())
        g->previewPath = path;
}

void ovGlyph::clearPreviewPath() const
{
    if (GlyphImpl* g = d())
        g->previewPath = QPainterPath();
}

QPainterPath ovGlyph::previewPath() const
{
    GlyphImpl* g = d();
    // An invalid glyph gives the same empty path as one whose preview was cleared.
    return g ? g->previewPath : QPainterPath();
}

void ovGlyph::ensureComplete(bool updateComposites) const
{
    if (GlyphImpl* g = d())
        g->ensureComplete(updateComposites);
}

void ovGlyph::completeData(bool createData, bool updateComposites) const
{
    if (GlyphImpl* g = d())
        g->completeData(createData, updateComposites);
}

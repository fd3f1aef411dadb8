/*
 * Keeps the application's glyph and its layers in step with a font-data glyph. A registry leads
 * from a font-data identifier to the application glyph. instanceOf() makes that glyph with its
 * name, advances and tags only, and completeImport() later turns the font-data record into layers.
 * In the other direction fillTsData() writes the layers into a new record. Layers may also be set
 * aside unread, and readStoredLayers() has to bring them back before the list is walked. The layer
 * list, the name index, the active layer and the ink box depend on each other and are reset
 * together when the list changes.
 */
#include "model/glyph/ovglyph.h"

#include "model/storage/ovgraphics.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"

#include <algorithm>
#include <cmath>

namespace {

// The process-wide registry: one application glyph per font-data glyph identifier.
struct GlyphsStaticData {
    // An entry may hold an empty handle: the glyph was released while its font-data glyph lived
    // on. Finding an identifier here therefore does not mean that there is a live glyph.
    QHash<unsigned int, ovObject> instances;
    // Identifiers the history should look at again. Only GlyphImpl::update() applies the size
    // limit; updateTsGlyph() inserts without one.
    QSet<unsigned int> updated;
};

// Null before the first use and again after destroyStaticData(). The code that runs while glyphs
// die tests this pointer instead of calling registry(), which would create a new registry.
GlyphsStaticData* s_static = nullptr;

// Start-up creates the registry; code that runs without it (tests of other layers) gets one
// on first use rather than a null dereference.
GlyphsStaticData& registry()
{
    if (!s_static)
        s_static = new GlyphsStaticData;
    return *s_static;
}

// Lib keys that the glyph keeps in fields of its own.
const char* const kNoteKey = "note";
const char* const kLsbKey = "lsb";
const char* const kRsbKey = "rsb";
const char* const kAdvanceKey = "advance";
// The first is the tag's name, the second the key in the font data's flags. Reading turns the flag
// into the tag, and writing sets the flag from the tag.
const char* const kNoExport = "noexport";
const char* const kNoExportFlag = "no_export";

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }
std::string toStd(const QString& s)
{
    const QByteArray b = s.toUtf8();
    return std::string(b.constData(), size_t(b.size()));
}

constexpr int kUpdatedLimit = 40;

// Both sides must be 0: the box of a horizontal or vertical line has one side of 0 and still
// counts as a box.
bool isEmptyRect(const QRectF& r) { return r.width() == 0 && r.height() == 0; }

// The local time of a new glyph, read from the clock once per second: the time is stored to the
// second, and each local-time reading checks the time zone file again, which made up a large part
// of opening and saving a font of tens of thousands of glyphs.
QDateTime creationTime()
{
    // Each thread has its own pair, so no lock is needed. The start value -1 matches no present
    // time, which makes the first call read the clock.
    thread_local qint64 second = -1;
    thread_local QDateTime local;
    const qint64 now = QDateTime::currentMSecsSinceEpoch() / 1000;
    // Tests for a different second, not a later one, so a clock that was set back is noticed too.
    if (now != second || !local.isValid()) {
        local = QDateTime::currentDateTime();
        second = now;
    }
    return local;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// GlyphImpl

GlyphImpl::GlyphImpl(const QString& name, unsigned int id) : tsGlyphId(id), lastModified(creationTime())
{
    setName(name);
}

// For a glyph whose time is already known; the local time is not read at all.
GlyphImpl::GlyphImpl(const QString& name, unsigned int id, const QDateTime& modified)
    : tsGlyphId(id), lastModified(modified)
{
    setName(name);
}

// Gives back the reference to the font-data glyph that was taken when it was assigned. release()
// sets the pointer to null after doing the same, so the reference is not given back twice.
GlyphImpl::~GlyphImpl()
{
    if (tsGlyph)
        tsGlyph->remove();
}

// Visiting reads back layers that were set aside, but does not start a pending import: a glyph not
// yet imported shows only the layers it has. The stop flag is tested before each layer, so a
// visitor can end the walk early.
void GlyphImpl::accept(Visitor* v)
{
    readStoredLayers();
    for (const ovLayer& l : layers) {
        if (v->stop)
            return;
        if (!l.isLive())
            continue;
        l.accept(v);
    }
}

bool GlyphImpl::update()
{
    lastBoundingBox = QRectF();
    inkBox = QRectF();
    layerIndex.clear();
    // Before the import no layer has been made from the font data, so an update of the glyph alone
    // does not mark that data as modified.
    if (needImport)
        return true;
    ts::Glyph* glyph = tsGlyph;
    // Without a pointer of its own the glyph is looked up by identifier in the package's font.
    if (!glyph && tsPackage && tsPackage->font)
        glyph = tsPackage->font->findID(tsGlyphId);
    if (glyph) {
        glyph->modified(ts::dtQuenari);
        // The set only tells the history which glyphs to look at again; past a screenful of
        // glyphs it looks at all of them anyway.
        QSet<unsigned int>& updated = registry().updated;
        if (updated.size() < kUpdatedLimit)
            updated.insert(tsGlyphId);
    }
    return true;
}

void GlyphImpl::release()
{
    ovObject self(this); // the registry's handle may be the last one
    // Layers set aside go unread: their stored shapes are never made.
    if (storedLayers) {
        layers = storedLayers->layers;
        storedLayers.reset();
    }
    HistObjectImpl::release();
    activeLayer = ovLayer();
    for (const ovLayer& l : layers)
        l.release();
    layers.clear();
    layerIndex.clear();
    historyStateObjects.clear();
    // While the font-data glyph lives on elsewhere, its identifier stays in the registry so that
    // a handle made later from it is empty instead of a second glyph over it; only an empty entry
    // stays, so a closed font's glyphs do not live on for the rest of the session. A font-data
    // glyph that goes with this release takes its entry along: identifiers are never reused.
    if (s_static && tsGlyphId != 0) {
        auto it = s_static->instances.find(tsGlyphId);
        // linkInstances() may have put another glyph under this identifier; that entry is not this
        // glyph's to remove.
        if (it != s_static->instances.end() && it->impl() == this) {
            if (tsGlyph && tsGlyph->refCount() <= 1)
                s_static->instances.erase(it);
            else
                *it = ovObject();
        }
    }
    if (tsGlyph)
        tsGlyph->remove();
    // Cleared after the reference is given back; the destructor would otherwise give it back a
    // second time.
    tsGlyph = nullptr;
    tsPackage = nullptr;
    tsGlyphId = 0;
}

// As unsigned bits -8193 is 0xFFFFDFFF, that is everything except 0x2000, the same selection
// appendGlyph uses. The map starts empty for each clone.
ovObject GlyphImpl::clone() const
{
    QMap<unsigned long long, ovObject> map;
    return const_cast<GlyphImpl*>(this)->cloneCustom(static_cast<unsigned int>(-8193), map);
}

void GlyphImpl::detached()
{
    // Called from destruction too, when no handle may be made any more: the registry's handle
    // is taken out and dropped last, after nothing here touches the object.
    ovObject entry;
    if (s_static && tsGlyphId != 0) {
        auto it = s_static->instances.find(tsGlyphId);
        if (it != s_static->instances.end() && it->impl() == this) {
            entry = *it;
            s_static->instances.erase(it);
        }
    }
    HistObjectImpl::detached();
}

// Returns the registered glyph, or makes and registers a new one. An entry whose glyph is no
// longer live gives an empty handle and not a second glyph.
ovObject GlyphImpl::instanceOf(ts::Glyph* glyph, ts::Package* package)
{
    if (!glyph)
        return ovNull();
    // 0 means "no identifier" throughout the registry, so the glyph needs a real one before it can
    // be a key.
    if (glyph->id == 0)
        glyph->generateID();
    const unsigned int id = glyph->id;
    GlyphsStaticData& r = registry();
    auto it = r.instances.constFind(id);
    if (it != r.instances.constEnd())
        return it->isLive() ? *it : ovNull();
    auto* impl = new GlyphImpl(fromStd(glyph->name), id);
    ovObject handle(impl);
    impl->assignTsGlyphNoBody(glyph, package, id);
    return handle;
}

// Takes over what belongs to the glyph as a whole and leaves the layers to completeImport(), which
// the flag set near the end asks for. Until then the advances, mark and expressions come from the
// font-data glyph.
void GlyphImpl::assignTsGlyphNoBody(ts::Glyph* glyph, ts::Package* package, unsigned int id)
{
    if (!glyph)
        return;
    if (glyph != tsGlyph) {
        // Takes a reference; the returned pointer is not needed. The new reference is taken before
        // the old glyph is given back.
        glyph->clone();
        if (tsGlyph)
            tsGlyph->remove();
        tsGlyph = glyph;
    }
    tsGlyphId = glyph->id;
    tsPackage = package;
    advanceWidth = glyph->layerAdvanceWidth(std::string());
    advanceHeight = glyph->layerAdvanceHeight(std::string());
    mark = glyph->mark;
    _lib_from_info();
    // The export tag is skipped in the tag map and added only when the flag is set, so the flag
    // alone decides whether the glyph has it.
    tags.clear();
    for (const auto& t : glyph->tags)
        if (t.first != kNoExport)
            tags.insert(fromStd(t.first));
    auto flag = glyph->flags.find(kNoExportFlag);
    if (flag != glyph->flags.end() && flag->second)
        tags.insert(QString::fromLatin1(kNoExport));
    // A missing key reads as an empty string, which means "no expression" or "no note" from here
    // on.
    auto info = [&](const char* key) {
        auto i = glyph->info.find(key);
        return i == glyph->info.end() ? QString() : fromStd(i->second);
    };
    note = info(kNoteKey);
    glyphMetricsLeft = info(kLsbKey);
    glyphMetricsRight = info(kRsbKey);
    glyphMetricsWidth = info(kAdvanceKey);
    needImport = true;
    registry().instances.insert(id, ovObject(this));
}

// Puts the whole list away if at least one layer still has unread shapes. Layers already read go
// along, so the order survives, and the active layer is remembered beside them.
void GlyphImpl::setStoredLayersAside()
{
    if (storedLayers)
        return;
    bool stored = false;
    for (const ovLayer& l : layers)
        stored = stored || (l.d() && l.d()->hasStoredShapes());
    if (!stored)
        return;
    storedLayers.reset(new StoredLayers{layers, activeLayer});
    layers.clear();
    layerIndex.clear();
    activeLayer = ovLayer();
}

void GlyphImpl::readStoredShapes()
{
    for (const ovLayer& l : layersRead())
        if (LayerImpl* li = l.d())
            li->readStoredShapes();
}

void GlyphImpl::readStoredLayers()
{
    if (!storedLayers)
        return;
    // Moved out before anything else. While storedLayers is set, sortMaskLayers() only counts its
    // calls, so the sorts replayed below would do nothing; a nested call to this method also
    // returns at once.
    const std::unique_ptr<StoredLayers> aside = std::move(storedLayers);
    layers = aside->layers;
    activeLayer = aside->active;
    layerIndex.clear();
    // Here the list itself was still unread, so steps that normally follow reading are made up
    // for: expressions, active layer, marks and sorting.
    if (aside->list) {
        readLayerList(*aside->list);
        // The read left no glyph-level metric texts to apply.
        const QString none;
        const QString* glyphLevel[3] = {&none, &none, &none};
        _apply_glyph_metric_codes(glyphLevel);
        // The stored index is trusted only if as many layers were read as were recorded; otherwise
        // it could point at a different layer, and one is chosen afresh.
        if (layers.size() == aside->facts.size() && aside->activeIndex >= 0 && aside->activeIndex < layers.size())
            activeLayer = layers[aside->activeIndex];
        else
            updateActiveLayer(true);
        // The glyph's mark fills in only where a layer has none of its own.
        if (aside->mark != 0)
            for (const ovLayer& l : layers)
                if (l.isValid() && l.ownMark() == 0)
                    l.setMark(aside->mark);
        // Repeats the sorts that were asked for while the list was unread, as counted by
        // sortMaskLayers().
        for (int i = 0; i < aside->maskSorts; ++i)
            ovGlyph(ovObject(this)).sortMaskLayers(false, true);
        layerIndex.clear();
    }
    // The shapes change what the layers cover, so the boxes are dropped after this step and not
    // before.
    readStoredShapes();
    inkBox = QRectF();
    for (const ovLayer& l : layers)
        l.resetInkBox();
}

// Brings the glyph to the state in which its layers can be used. Calling it again costs little:
// once nothing is set aside and the flag is down, it returns at once.
void GlyphImpl::completeImport()
{
    readStoredLayers();
    if (!needImport)
        return;
    // Lowered before the work starts, so that a call arriving here again during the import does
    // not begin a second one.
    needImport = false;
    bool converted = false;
    if (tsGlyph) {
        if (ts::TessaronData* record = tsGlyph->tsData()) {
            // Class 2 is the ligature class of OpenType's glyph definition table. Carets held by
            // the glyph are used only if no layer brings its own.
            const bool ligature = tsGlyph->otGlyphClass == 2;
            bool noCarets = true;
            for (const ts::Layer& l : record->layers)
                noCarets = noCarets && l.carets.empty();
            assignTessaronData(record, true, true, true);
            // A lone layer without a width takes the glyph's. With several layers it would be
            // unclear which of them the width belongs to.
            if (layers.size() == 1 && !layers.front().hasAdvanceWidth())
                layers.front().setAdvanceWidth(advanceWidth);
            if (ligature && noCarets && !tsGlyph->carets.empty())
                for (const ovLayer& l : layers)
                    createCarets(l, tsGlyph->carets);
            converted = true;
        }
    }
    // assignTessaronData() leaves the layers unbound, so they are tied to the glyph here, before
    // the virtual tags are rebuilt.
    bindDependencies();
    virtualTags.clear();
    prepareVirtualTags(virtualTags, false);
    (void)converted;
}

// Replaces the layer list with one layer for each layer of the record, in the record's order.
// Dependencies are left unbound; completeImport() binds them afterwards.
void GlyphImpl::assignTessaronData(ts::TessaronData* record, bool doGuide, bool doHints, bool doAnchors)
{
    if (!record)
        return;
    // The old layers are detached before the list is cleared, as there is no way to reach them
    // from here later.
    for (const ovLayer& l : layers)
        if (l.isValid())
            independent(l.impl());
    layers.clear();
    layers.reserve(int(record->layers.size()));
    ovLayer candidate;
    int autoColour = 0;
    for (ts::Layer& tsLayer : record->layers) {
        ovLayer layer = ovLayer::createInstance();
        layers.append(layer);
        layerIndex.clear();
        // The layer is in the list and knows its glyph before it reads its own data.
        layer.setGlyph(ovObject(this));
        layer.assignTsLayer(&tsLayer, doGuide, doHints, doAnchors);
        // Components become component elements with the shapes model; the request is one-shot.
        tsLayer.lib.erase("__do_components");
        layer.tsRestEdit()->lib.erase("__do_components");
        // Expressions kept for the whole glyph fill only the gaps; a layer's own expression wins.
        // The same holds for the mark further down.
        if (layer.metricsLeft().isEmpty() && !glyphMetricsLeft.isEmpty())
            layer.setMetricsLeft(glyphMetricsLeft);
        if (layer.metricsRight().isEmpty() && !glyphMetricsRight.isEmpty())
            layer.setMetricsRight(glyphMetricsRight);
        if (layer.metricsWidth().isEmpty() && !glyphMetricsWidth.isEmpty())
            layer.setMetricsWidth(glyphMetricsWidth);
        if (mark != 0 && layer.ownMark() == 0)
            layer.setMark(mark);
        // If several layers are flagged as active, the last one is taken.
        if (tsLayer.active)
            candidate = layer;
        // Masks share one fixed colour and do not use up a number, so the remaining layers are
        // coloured 0, 1, 2 and so on without gaps.
        if (layer.name().startsWith(QLatin1String("mask"), Qt::CaseInsensitive))
            layer.setWireframeColor(ovLayer::maskWireframeColor());
        else
            layer.setWireframeColorAuto(autoColour++);
    }
    // Done after the loop, since setActiveLayer() also copies the layer's advance width to the
    // glyph and for that the layer must be filled.
    if (candidate.isValid())
        setActiveLayer(candidate, false);
    else
        updateActiveLayer(true);
    unboundDependencies = true;
}

// Points each valid layer back at the glyph and makes it a dependent. independent() undoes the
// second part when a layer leaves the list.
void GlyphImpl::bindDependencies()
{
    for (const ovLayer& l : layers) {
        if (!l.isValid())
            continue;
        l.setGlyph(ovObject(this));
        dependent(l.impl());
    }
    unboundDependencies = false;
}

void GlyphImpl::storeTsName()
{
    // The names' identifiers are given out by one unlocked table, in the order names first come:
    // a glyph read on another thread has its name stored by the reading thread, in the list's order.
    if (!tsGlyph || StorageInfo::readingApart())
        return;
    const QString& n = name();
    if (n.isEmpty())
        return;
    // Glyph names are nearly always ASCII, and a reopened font stores one per glyph: those are
    // narrowed straight into the string, without a UTF-8 copy in between.
    const QChar* c = n.constData();
    const int size = n.size();
    std::string s(size_t(size), '\0');
    for (int i = 0; i < size; ++i) {
        // The first character outside ASCII abandons the narrowed copy and converts the whole name
        // to UTF-8 instead.
        const ushort u = c[i].unicode();
        if (u >= 0x80) {
            tsGlyph->setName(toStd(n));
            return;
        }
        s[size_t(i)] = char(u);
    }
    tsGlyph->setName(s);
}

// Returns the font-data glyph with the glyph's current name and lib entries, making one if there
// is none. If it already has a record, that record is returned as it stands: withData and flags
// then have no effect.
ts::Glyph* GlyphImpl::getTsGlyph(bool withData, unsigned int flags)
{
    if (tsGlyph && tsGlyph->tsData()) {
        storeTsName();
        _lib_to_info();
        tsGlyph->flags[kNoExportFlag] = tags.count(QString::fromLatin1(kNoExport)) != 0;
        return tsGlyph;
    }
    if (!tsGlyph) {
        tsGlyph = new ts::Glyph;
        tsGlyph->generateID();
        storeTsName();
        storeTsTags();
        tsGlyph->advanceWidth = std::max(0.0, advanceWidthFor(QString()));
        tsGlyph->advanceHeight = std::max(0.0, advanceHeight);
    }
    tsGlyphId = tsGlyph->id;
    // Only the entries the glyph holds are replaced; the note and the metric expressions travel in
    // the same map, so they are written back with it instead of being dropped.
    for (const char* key : {kNoteKey, kLsbKey, kRsbKey, kAdvanceKey})
        tsGlyph->info.erase(key);
    _lib_to_info();
    // The four keys were erased just before and an empty text is not written, so clearing a note
    // or an expression also removes its key.
    auto put = [&](const char* key, const QString& v) {
        if (!v.isEmpty())
            tsGlyph->info[key] = toStd(v);
    };
    put(kNoteKey, note);
    put(kLsbKey, glyphMetricsLeft);
    put(kRsbKey, glyphMetricsRight);
    put(kAdvanceKey, glyphMetricsWidth);
    tsGlyph->flags[kNoExportFlag] = tags.count(QString::fromLatin1(kNoExport)) != 0;
    if (withData) {
        // fillTsData() walks the list as it is, so layers set aside or not yet imported have to be
        // in place first.
        completeImport();
        auto* record = new ts::TessaronData(nullptr);
        record->init();
        fillTsData(record, flags);
        tsGlyph->setData(record);
    }
    return tsGlyph;
}

// Appends to the record, so callers pass a freshly initialised one. Layers that were set aside
// must have been read back, or they would be missing from it.
void GlyphImpl::fillTsData(ts::TessaronData* record, unsigned int flags)
{
    if (!record)
        return;
    for (const ovLayer& l : layers) {
        if (!l.isValid())
            continue;
        record->layers.emplace_back(toStd(l.name()));
        l.fillTsData(&record->layers.back(), flags);
    }
    record->updated();
    // All flags are cleared and then the first layer with the active name is flagged, which leaves
    // at most one active layer in the record.
    for (ts::Layer& l : record->layers)
        l.active = false;
    if (activeLayer.isValid()) {
        const std::string active = toStd(activeLayer.name());
        for (ts::Layer& l : record->layers)
            if (l.name == active) {
                l.active = true;
                break;
            }
    }
    storeTsCarets(*record);
}

// Carries a change of active layer into a record that already exists, so that it need not be
// filled again. Layers are matched by name, since the record knows nothing of the handles.
void GlyphImpl::checkTsActiveLayer()
{
    ts::TessaronData* record = tsGlyph ? tsGlyph->tsData() : nullptr;
    if (!record)
        return;
    const bool valid = activeLayer.isValid();
    const std::string active = valid ? toStd(activeLayer.name()) : std::string();
    for (ts::Layer& l : record->layers)
        l.active = valid && l.name == active;
}

// --- layers ----------------------------------------------------------------------------------

int GlyphImpl::findLayerIndex(const QString& name, Qt::CaseSensitivity cs)
{
    // No layer is found for an empty name; callers that mean the active layer ask for it
    // separately.
    if (name.isEmpty())
        return -1;
    // The exact search uses an index that is built when it is found empty. Whatever adds, removes,
    // reorders or renames layers has to clear layerIndex.
    if (cs == Qt::CaseSensitive) {
        if (layerIndex.isEmpty())
            for (int i = 0; i < layers.size(); ++i)
                layerIndex.insert(layers[i].name(), i);
        auto it = layerIndex.constFind(name);
        // Catches a position past the end of the list only; a stale position within the range
        // would go unnoticed.
        if (it == layerIndex.constEnd() || *it < 0 || *it >= layers.size())
            return -1;
        return *it;
    }
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].name().compare(name, cs) == 0)
            return i;
    return -1;
}

bool GlyphImpl::hasLayerNameExcept(const ovLayer& except, const QString& name) const
{
    // A name with a location is compared in full. Without one, the locations of the other layers
    // are cut off first, so a bare name collides with the same name at any location.
    const bool located = ovLayer::hasLocation(name) >= 0;
    const QString bare = ovLayer::nameNoLocation(name);
    for (const ovLayer& l : layers) {
        if (l == except || !l.isValid())
            continue;
        // Case is ignored, as adding a layer finds its namesake ignoring case.
        if (located ? l.name().compare(name, Qt::CaseInsensitive) == 0
                    : l.nameNoLocation().compare(bare, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// Returns the name unchanged if it is free, otherwise the first free numbered one. With "Bold" and
// "Bold.1" both taken, a request for "Bold.1" drops the number and arrives at "Bold.2". A location
// is cut off first and put back after the number.
QString GlyphImpl::checkLayerName(const ovLayer& except, const QString& name) const
{
    if (!hasLayerNameExcept(except, name))
        return name;
    const int at = ovLayer::hasLocation(name);
    const QString location = at < 0 ? QString() : name.mid(at);
    QString base = at < 0 ? name : name.left(at);
    const int dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0) {
        // Starts as true, so a name that ends in a dot loses the dot. The limit of 128 keeps out
        // the digits of other scripts, which isDigit() accepts.
        bool digits = true;
        for (int i = dot + 1; i < base.size(); ++i)
            digits = digits && base[i].isDigit() && base[i].unicode() < 128;
        if (digits)
            base = base.left(dot);
    }
    // Ends at the latest after one more try than there are layers, as each layer can block only
    // one number.
    for (int n = 1;; ++n) {
        const QString candidate = base + QLatin1Char('.') + QString::number(n) + location;
        if (!hasLayerNameExcept(except, candidate))
            return candidate;
    }
}

// Adds a layer and settles a clash of names, which is judged ignoring case. With replace the new
// layer takes the old one's place in the list; without it both stay and the old one is renamed and
// hidden. A layer that is already in the list is ignored.
void GlyphImpl::addLayer(const ovLayer& layer, bool back, bool replace, bool makeActive)
{
    if (!layer.isValid() || layers.contains(layer))
        return;
    int existing = -1;
    for (int i = 0; i < layers.size(); ++i)
        if (layers[i].name().compare(layer.name(), Qt::CaseInsensitive) == 0) {
            existing = i;
            break;
        }
    layerIndex.clear();
    if (existing < 0) {
        if (back)
            layers.insert(0, layer);
        else
            layers.append(layer);
        bindDependencies();
        if (makeActive)
            setActiveLayer(layer, false);
        return;
    }
    // A handle of its own, not a reference into the list, because the insertions below move the
    // entries.
    ovLayer old = layers[existing];
    if (replace) {
        independent(old.impl());
        layers[existing] = layer;
        // The replaced layer cannot stay active. Unless makeActive is set, the glyph has no active
        // layer until one is next chosen.
        if (activeLayer == old)
            activeLayer = ovLayer();
    } else {
        if (back)
            layers.insert(0, layer);
        else
            layers.append(layer);
        // Must follow the insertion: only then does checkLayerName() see the name as taken by the
        // new layer and give the old one a number.
        old.setName(checkLayerName(old, old.name()));
        old.setVisible(false);
    }
    if (makeActive)
        setActiveLayer(layer, false);
    bindDependencies();
}

// Takes the layer out without releasing it. If it was active, no successor is chosen here;
// activeLayerChosen() does that when next asked.
void GlyphImpl::removeLayer(const ovLayer& layer)
{
    if (!layer.isValid())
        return;
    if (activeLayer == layer)
        activeLayer = ovLayer();
    layers.removeAll(layer);
    layerIndex.clear();
    layer.setGlyph(ovObject());
    independent(layer.impl());
    // The glyph's box is the union of its layers' boxes and may have shrunk.
    inkBox = QRectF();
    for (const ovLayer& l : layers)
        l.resetInkBox();
}

// Empties the list but leaves the layers alive, so a caller holding handles can add them again, as
// setLayers() and sortMaskLayers() do.
void GlyphImpl::removeLayers()
{
    for (const ovLayer& l : layers) {
        if (!l.isValid())
            continue;
        independent(l.impl());
        l.setGlyph(ovObject());
    }
    layers.clear();
    layerIndex.clear();
    activeLayer = ovLayer();
    inkBox = QRectF();
}

// Looks harmless but may change the glyph: without an active layer it picks one and sets it, which
// can also change the advance width. Visible unlocked layers come first, then hidden unlocked
// ones, then the last in the list. Service layers qualify only in that last step.
ovLayer GlyphImpl::activeLayerChosen()
{
    if (activeLayer.isValid())
        return activeLayer;
    if (layers.isEmpty())
        return ovLayer();
    // The package's current master comes with the font object model; until then no master name.
    for (const ovLayer& l : layers)
        if (l.isValid() && l.isVisible() && !l.isService() && !l.isLocked()) {
            setActiveLayer(l, false);
            return l;
        }
    for (const ovLayer& l : layers)
        if (l.isValid() && !l.isService() && !l.isLocked()) {
            setActiveLayer(l, false);
            return l;
        }
    setActiveLayer(layers.last(), false);
    return layers.last();
}

// Stricter than activeLayerChosen(): a locked active layer is open to replacement here. With set
// false the choice is only reported.
ovLayer GlyphImpl::updateActiveLayer(bool set)
{
    if (activeLayer.isValid() && !activeLayer.isLocked())
        return activeLayer;
    ovLayer candidate;
    for (const ovLayer& l : layers) {
        if (!l.isValid() || !l.isVisible() || l.isService())
            continue;
        // The first visible layer is taken even if locked, but gives way to the first unlocked one
        // after it. Once an unlocked layer is held, nothing replaces it.
        if (!candidate.isValid() || (candidate.isLocked() && !l.isLocked()))
            candidate = l;
    }
    if (!candidate.isValid())
        for (const ovLayer& l : layers)
            if (l.isValid() && !l.isService()) {
                candidate = l;
                break;
            }
    if (!candidate.isValid() && !layers.isEmpty())
        candidate = layers.first();
    if (candidate.isValid() && set)
        setActiveLayer(candidate, false);
    return candidate;
}

// False means that the layer does not belong to this glyph. Choosing the layer that is already
// active returns true and does nothing, so its width is not copied again.
bool GlyphImpl::setActiveLayer(const ovLayer& layer, bool transfer)
{
    if (!layer.isValid() || !layers.contains(layer))
        return false;
    if (activeLayer == layer)
        return true;
    // The selection is copied before it is cleared on the old layer; the other way round there
    // would be nothing left to copy.
    if (transfer && activeLayer.isValid()) {
        ovGlyph(ovObject(this)).transferSelection(activeLayer, layer);
        activeLayer.unselectAllNodes();
        activeLayer.unselectAllShapes();
    }
    activeLayer = layer;
    // The glyph's own advance follows the active layer, so merely switching layers can change it.
    // A layer without a width leaves it as it was.
    if (layer.hasAdvanceWidth()) {
        advanceWidth = layer.advanceWidth();
        if (tsGlyph)
            tsGlyph->advanceWidth = std::max(0.0, advanceWidth);
    }
    checkTsActiveLayer();
    layer.resetInkBox();
    return true;
}

// Gives the layers an edit applies to: the whole list, or the active layer with its mask and image
// companions. In the second case the active layer comes first, and the side-bearing functions rely
// on this when they measure the first entry.
QList<ovLayer> GlyphImpl::buildLayersList(bool all)
{
    if (all)
        return layers;
    editLayers.clear();
    const ovLayer active = activeLayerChosen();
    if (!active.isValid())
        return editLayers;
    editLayers.append(active);
    const ovLayer mask = active.getMaskLayer(false);
    if (mask.isValid())
        editLayers.append(mask);
    const ovLayer img = active.getImgLayer(false);
    if (img.isValid())
        editLayers.append(img);
    return editLayers;
}

// --- metrics ---------------------------------------------------------------------------------

double GlyphImpl::advanceWidthFor(const QString& layerName) const
{
    // A named layer that does not exist gives the glyph's own advance, not 0.
    if (!layerName.isEmpty()) {
        for (const ovLayer& l : layers)
            if (l.isValid() && l.name().compare(layerName, Qt::CaseInsensitive) == 0)
                return l.advanceWidth();
        return advanceWidth;
    }
    return activeLayer.isValid() ? activeLayer.advanceWidth() : advanceWidth;
}

void GlyphImpl::setAdvanceWidth(double w)
{
    w = std::max(0.0, w);
    // The mask and image layers get the same width as the layer they accompany, so they stay
    // aligned with it.
    if (activeLayer.isValid()) {
        activeLayer.setAdvanceWidth(w);
        const ovLayer mask = activeLayer.getMaskLayer(false);
        if (mask.isValid())
            mask.setAdvanceWidth(w);
        const ovLayer img = activeLayer.getImgLayer(false);
        if (img.isValid())
            img.setAdvanceWidth(w);
    } else {
        advanceWidth = correctValue(w, 1e-5);
    }
    if (tsGlyph) {
        tsGlyph->advanceWidth = w;
        tsGlyph->setAdvanceWidth(w, std::string());
    }
}

void GlyphImpl::setAdvanceHeight(double h)
{
    if (activeLayer.isValid()) {
        activeLayer.setAdvanceHeight(h);
        const ovLayer mask = activeLayer.getMaskLayer(false);
        if (mask.isValid())
            mask.setAdvanceHeight(h);
        const ovLayer img = activeLayer.getImgLayer(false);
        if (img.isValid())
            img.setAdvanceHeight(h);
    } else {
        advanceHeight = correctValue(std::max(0.0, h), 1e-5);
        if (tsGlyph)
            tsGlyph->advanceHeight = advanceHeight;
    }
    if (tsGlyph)
        tsGlyph->setAdvanceHeight(h, std::string());
}

// Unites the boxes of the visible layers and keeps the result for the next call with the same
// transformation and flag. An empty result does not count as kept and is worked out again each
// time.
QRectF GlyphImpl::getInkBox(const QTransform& t, bool flag)
{
    // With the preference off the key is true whichever flag was passed, so both kinds of call
    // share one kept box.
    const bool effective = ovPreferences::metricsToStroke() ? flag : true;
    if (!isEmptyRect(inkBox) && inkBoxTransform == t && inkBoxAllLayers == effective)
        return inkBox;
    inkBoxTransform = t;
    inkBoxAllLayers = effective;
    inkBox = QRectF();
    completeImport();
    for (const ovLayer& l : layers) {
        if (!l.isValid() || !l.isVisibleA())
            continue;
        // An instance layer is counted while it is the active one, even where the service test
        // would leave it out.
        const bool activeInstance = l.isInstance() && l == activeLayer;
        if (!activeInstance && l.isServiceMA())
            continue;
        inkBox = uniteRects(inkBox, l.inkBox(t, flag));
    }
    return inkBox;
}

// ---------------------------------------------------------------------------------------------
// ovGlyph: registry

void ovGlyph::initStaticData() { registry(); }

void ovGlyph::destroyStaticData()
{
    // Glyphs dying with the registry look for their entry: they must find no registry.
    GlyphsStaticData* dying = s_static;
    s_static = nullptr;
    delete dying;
}

// Has identifier 0 and is in no registry until it is linked to a font-data glyph.
ovGlyph ovGlyph::createInstance() { return ovGlyph(new GlyphImpl(QString(), 0)); }

ovGlyph ovGlyph::createInstance(ts::Glyph* glyph, ts::Package* package)
{
    return ovGlyph(GlyphImpl::instanceOf(glyph, package));
}

bool ovGlyph::hasInstance(ts::Glyph* glyph) { return glyph && hasInstance(glyph->id); }

// Looks up only: unlike createInstance() with a font-data glyph, it makes neither a glyph nor a
// registry. The handle may be empty although the identifier is known.
ovGlyph ovGlyph::instance(unsigned int id)
{
    if (id == 0 || !s_static)
        return ovGlyph();
    return ovGlyph(s_static->instances.value(id));
}

QList<ovGlyph> ovGlyph::instancesOf(ts::Package* package)
{
    QList<ovGlyph> out;
    if (!package || !s_static)
        return out;
    for (const ovObject& o : s_static->instances) {
        ovGlyph g(o);
        if (g.isValid() && g.d()->tsPackage == package)
            out.append(g);
    }
    // The registry is a hash without a dependable order; sorting by identifier gives the same
    // sequence on each call.
    std::sort(out.begin(), out.end(), [](const ovGlyph& a, const ovGlyph& b) { return a.tsGlyphId() < b.tsGlyphId(); });
    return out;
}

void ovGlyph::registerInstance(unsigned int id, const ovObject& glyph)
{
    // The registry is not locked: a glyph read on another thread is entered by the reading thread.
    if (id != 0 && !StorageInfo::readingApart())
        registry().instances.insert(id, glyph);
}

void ovGlyph::forgetInstance(unsigned int id)
{
    if (!s_static || id == 0)
        return;
    auto it = s_static->instances.find(id);
    // Only an entry without a live glyph is dropped; a live glyph keeps its place.
    if (it != s_static->instances.end() && !it->isLive())
        s_static->instances.erase(it);
}

int ovGlyph::instanceCount() { return s_static ? s_static->instances.size() : 0; }

// Also true for an entry whose glyph was released, so the result does not promise a usable handle.
bool ovGlyph::hasInstance(const unsigned int& id) { return id != 0 && registry().instances.contains(id); }

bool ovGlyph::hasImportedInstance(ts::Glyph* glyph)
{
    if (!glyph || glyph->id == 0)
        return false;
    auto it = registry().instances.constFind(glyph->id);
    if (it == registry().instances.constEnd())
        return false;
    GlyphImpl* g = ovGlyph(*it).d();
    // An entry without an object counts as imported, since there is no glyph left that could still
    // read its layers. hasCompleteInstance() follows the same rule.
    return !g || !g->needImport;
}

bool ovGlyph::hasCompleteInstance(ts::Glyph* glyph)
{
    if (!glyph || glyph->id == 0)
        return false;
    auto it = registry().instances.constFind(glyph->id);
    if (it == registry().instances.constEnd())
        return false;
    GlyphImpl* g = ovGlyph(*it).d();
    return !g || !g->needData;
}

// Enters the glyph under the font-data identifier, displacing an earlier entry. The displaced
// glyph does not disturb the new one later, because it removes an entry only if that entry is its
// own.
bool ovGlyph::linkInstances(const ovGlyph& glyph, ts::Glyph* tsGlyph)
{
    if (!tsGlyph || !glyph.isValid() || tsGlyph->id == 0)
        return false;
    registry().instances.insert(tsGlyph->id, glyph);
    glyph.setTsGlyph(tsGlyph);
    return true;
}

// Returns the existing record or builds one from the registered glyph. Null means there is nothing
// to build from: no identifier, no entry, no live glyph, or layers still waiting to be imported.
ts::TessaronData* ovGlyph::ensureTsData(ts::Glyph* glyph)
{
    if (!glyph)
        return nullptr;
    if (ts::TessaronData* record = glyph->tsData())
        return record;
    if (glyph->id == 0)
        return nullptr;
    auto it = registry().instances.constFind(glyph->id);
    if (it == registry().instances.constEnd())
        return nullptr;
    GlyphImpl* g = ovGlyph(*it).d();
    // The glyph has no layers from the font data yet, and an empty record would look like an empty
    // glyph.
    if (!g || g->needImport)
        return nullptr;
    // fillTsData() does not read layers back by itself.
    g->readStoredLayers();
    auto* record = new ts::TessaronData(nullptr);
    record->init();
    g->fillTsData(record, 7);
    glyph->setData(record);
    return glyph->tsData();
}

void ovGlyph::syncName(ts::Glyph* glyph)
{
    if (!glyph || !hasInstance(glyph->id))
        return;
    ovGlyph(registry().instances.value(glyph->id)).syncName();
}

void ovGlyph::updateTsGlyph(unsigned int id) { registry().updated.insert(id); }
QList<unsigned int> ovGlyph::updatedTsGlyphs() { return registry().updated.values(); }
QSet<unsigned int>& ovGlyph::updatedTsGlyphsSet() { return registry().updated; }
void ovGlyph::clearUpdateTsGlyphs() { registry().updated.clear(); }

// ---------------------------------------------------------------------------------------------
// ovGlyph: record

bool ovGlyph::init(ts::Glyph* glyph, ts::Package* package, bool existingOnly)
{
    if (!glyph) {
        *this = ovGlyph();
        return false;
    }
    // Asked before instanceOf(), which registers the glyph; afterwards the answer would no longer
    // tell whether it had been there already.
    const bool registered = hasInstance(glyph->id);
    // The handle keeps its former glyph in this case, whereas a null glyph empties it.
    if (existingOnly && !registered)
        return false;
    *this = ovGlyph(GlyphImpl::instanceOf(glyph, package));
    return registered;
}

// Swaps the font-data glyph and its reference. Neither the registry nor the package is touched;
// linkInstances() enters the glyph beforehand.
void ovGlyph::setTsGlyph(ts::Glyph* glyph) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    if (glyph != g->tsGlyph) {
        // The new reference is taken before the old one is given back.
        if (glyph)
            glyph->clone();
        if (g->tsGlyph)
            g->tsGlyph->remove();
        g->tsGlyph = glyph;
    }
    g->tsGlyphId = glyph ? glyph->id : 0;
}

ts::Glyph* ovGlyph::tsGlyph(bool withData, unsigned int flags) const
{
    GlyphImpl* g = d();
    return g ? g->getTsGlyph(withData, flags) : nullptr;
}

ts::Glyph* ovGlyph::tsGlyphPtr() const { return d() ? d()->tsGlyph : nullptr; }
unsigned int ovGlyph::tsGlyphId() const { return d() ? d()->tsGlyphId : 0; }
ts::Package* ovGlyph::tsPackage() const { return d() ? d()->tsPackage : nullptr; }

void ovGlyph::setTsPackage(ts::Package* package) const
{
    if (GlyphImpl* g = d())
        g->tsPackage = package;
}

unsigned int ovGlyph::tsPackageId() const
{
    ts::Package* p = tsPackage();
    return p ? p->id : 0;
}

bool ovGlyph::needCompleteImport() const { return d() && d()->needImport; }

void ovGlyph::completeImport() const
{
    if (GlyphImpl* g = d())
        g->completeImport();
}

bool ovGlyph::needCompleteData() const { return d() && d()->needData; }

void ovGlyph::assignTessaronData(ts::TessaronData* record, bool doGuide, bool doHints, bool doAnchors) const
{
    if (GlyphImpl* g = d())
        g->assignTessaronData(record, doGuide, doHints, doAnchors);
}

void ovGlyph::fillTsData(ts::TessaronData* record, unsigned int flags) const
{
    if (GlyphImpl* g = d())
        g->fillTsData(record, flags);
}

// Takes the name from the font data; storeTsName() carries it the other way.
void ovGlyph::syncName() const
{
    GlyphImpl* g = d();
    if (g && g->tsGlyph)
        g->setName(fromStd(g->tsGlyph->name));
}

// Cuts the link to the font data while the glyph and its layers stay alive, unlike release(),
// which ends the glyph as well.
void ovGlyph::releaseTsGlyph() const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    if (g->tsGlyphId != 0) {
        // Only this glyph's own entry: a newer instance linked under the identifier stays.
        auto it = registry().instances.find(g->tsGlyphId);
        if (it != registry().instances.end() && it->impl() == g)
            registry().instances.erase(it);
    }
    if (g->tsGlyph)
        g->tsGlyph->remove();
    g->tsGlyph = nullptr;
    g->tsGlyphId = 0;
    g->tsPackage = nullptr;
}

// Ends the layers themselves, where removeLayers() merely takes them out of the list.
void ovGlyph::releaseLayers() const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    for (const ovLayer& l : g->layers) {
        if (!l.isValid())
            continue;
        g->independent(l.impl());
        l.release();
    }
    g->layers.clear();
    g->layerIndex.clear();
    g->activeLayer = ovLayer();
}

QList<QPair<QString, QList<unsigned long long>>>* ovGlyph::selections() const
{
    return d() ? &d()->selections : nullptr;
}

// ---------------------------------------------------------------------------------------------
// ovGlyph: layers

QList<ovLayer>* ovGlyph::layers(bool complete) const
{
    GlyphImpl* g = d();
    if (!g)
        return nullptr;
    // Stored shapes are read also for the caller who imports nothing: the list is the glyph's.
    g->readStoredLayers();
    if (complete)
        g->completeImport();
    // Points at the glyph's own list. A caller that changes it directly has to call
    // clearLayersMap(), or searches by name will use old positions.
    return &g->layers;
}

ovLayer ovGlyph::findLayer(const QString& name, Qt::CaseSensitivity cs) const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    g->completeImport();
    const int i = g->findLayerIndex(name, cs);
    return i < 0 ? ovLayer() : g->layers[i];
}

// A layer made here goes to the front of the list and does not become active. An empty name
// creates nothing.
ovLayer ovGlyph::findLayerCreate(const QString& name, Qt::CaseSensitivity cs) const
{
    ovLayer l = findLayer(name, cs);
    if (l.isValid() || !d() || name.isEmpty())
        return l;
    l = ovLayer::createInstance();
    l.setName(name);
    addLayer(l, true, false, false);
    changed();
    return l;
}

ovLayer ovGlyph::getLayerByName(const QString& name, bool create) const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    // Searches only the layers already in the list, by exact name, and starts no import. In
    // contrast to findLayerCreate(), a layer created here becomes the active one.
    for (const ovLayer& l : g->layers)
        if (l.isValid() && l.name() == name)
            return l;
    if (!create)
        return ovLayer();
    ovLayer l = ovLayer::createInstance();
    l.setName(name);
    g->addLayer(l, true, false, true);
    return l;
}

ovLayer ovGlyph::findLayerNoLocation(const QString& name, Qt::CaseSensitivity cs) const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    if (name.isEmpty())
        return g->activeLayerChosen();
    // A full match is preferred; only then are locations ignored, and the first layer with the
    // same bare name is taken.
    ovLayer l = findLayer(name, cs);
    if (l.isValid())
        return l;
    const QString bare = ovLayer::nameNoLocation(name);
    for (const ovLayer& c : g->layers)
        if (c.isValid() && c.nameNoLocation().compare(bare, cs) == 0)
            return c;
    return ovLayer();
}

ovLayer ovGlyph::bodyLayer() const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.isValid() && l.name() == QLatin1String("Body"))
            return l;
    return ovLayer();
}

ovLayer ovGlyph::findSketchLayer(const QString& name, Qt::CaseSensitivity cs) const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    if (name.isEmpty())
        return g->activeLayerChosen();
    g->completeImport();
    // Gives a layer only if exactly one qualifies. Service and instance layers are left out, and
    // backup layers too if asked.
    auto onlyLayer = [&](bool skipBackups) {
        ovLayer only;
        int count = 0;
        for (const ovLayer& l : g->layers) {
            if (!l.isValid() || l.isServiceInstance())
                continue;
            if (skipBackups && ovLayer::is_backup_layer_name(l.name()))
                continue;
            only = l;
            ++count;
        }
        return count == 1 ? only : ovLayer();
    };
    // With a single candidate the requested name does not matter. After this, ever looser matches
    // of the name are tried.
    ovLayer l = onlyLayer(false);
    if (l.isValid())
        return l;
    l = findLayer(name, cs);
    if (l.isValid())
        return l;
    // "Bold.2" is retried as "Bold". A dot at the very start leaves nothing to search for and is
    // ignored.
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 1) {
        l = findLayer(name.left(dot), cs);
        if (l.isValid())
            return l;
    }
    for (const ovLayer& c : g->layers) {
        if (!c.isValid())
            continue;
        // Here the layer's name is shortened instead: a layer called "Bold:x" answers to "Bold".
        const int colon = c.name().indexOf(QLatin1Char(':'));
        const QString cut = colon >= 1 ? c.name().left(colon) : c.name();
        if (cut.compare(name, cs) == 0)
            return c;
    }
    static const char* const months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                         "jul", "aug", "sep", "oct", "nov", "dec"};
    // Strips words from the end until a layer is found, meant for names with a date: "Regular Mar
    // 12" loses "12", then "Mar", and finds "Regular".
    QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    while (words.size() >= 2) {
        const QString removed = words.takeLast();
        l = findLayer(words.join(QLatin1Char(' ')), cs);
        if (!l.isValid())
            continue;
        // The word removed last has to be a month. If it is not, the search ends without a layer,
        // even though the shortened name exists.
        for (const char* m : months)
            if (removed.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
                return l;
        return ovLayer();
    }
    return onlyLayer(true);
}

bool ovGlyph::hasLayerName(const QString& name) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    if (g->findLayerIndex(name, Qt::CaseSensitive) >= 0)
        return true;
    // The exact name failed, so short names are compared on both sides.
    const QString s = ovLayer::shortName(name);
    for (const ovLayer& l : g->layers)
        if (l.isValid() && ovLayer::shortName(l.name()) == s)
            return true;
    return false;
}

bool ovGlyph::hasLayerNameCs(const QString& name, Qt::CaseSensitivity cs) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->readStoredLayers();
    // Answers without forcing an import: an imported glyph is asked through its layers, any other
    // through its font-data record.
    if (!g->needImport)
        return g->findLayerIndex(name, cs) >= 0;
    const ts::TessaronData* record = g->tsGlyph ? g->tsGlyph->tsData() : nullptr;
    if (!record || name.isEmpty())
        return false;
    // The font-data lookup gives the first layer for an empty name, so it is asked only for a name.
    return record->findLayer(toStd(name), cs == Qt::CaseSensitive) != nullptr;
}

bool ovGlyph::hasLayer(const ovLayer& layer) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    return layer.isValid() && g->layers.contains(layer);
}

bool ovGlyph::hasLayerId(const unsigned long long& id) const
{
    GlyphImpl* g = d();
    if (!g || id == 0)
        return false;
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.identity() == id)
            return true;
    return false;
}

bool ovGlyph::hasShape(const ovShape& shape) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.hasShape(shape))
            return true;
    return false;
}

bool ovGlyph::hasShapeId(const unsigned long long& id) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.hasShapeId(id))
            return true;
    return false;
}

int ovGlyph::nonMaskLayersCount() const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    // Masks are left out because the count serves as the next automatic colour number, and masks
    // do not use one.
    int n = 0;
    for (const ovLayer& l : g->layers)
        if (l.isValid() && !l.isMaskLayer())
            ++n;
    return n;
}

void ovGlyph::addLayer(const ovLayer& layer, bool back, bool replace, bool makeActive) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // A layer still showing automatic colour 0 is treated as not yet coloured. The count is taken
    // before the layer is added, so the second ordinary layer gets number 1.
    if (layer.isValid() && layer.wireframeColor() == ovLayer::auto_wireframe_color(0))
        layer.setWireframeColorAuto(nonMaskLayersCount());
    g->addLayer(layer, back, replace, makeActive);
}

// Appends without looking for equal names and without choosing an active layer. sortMaskLayers()
// depends on this, as putting layers back must not rename or hide them.
void ovGlyph::addLayers(const QList<ovLayer>& list) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    for (const ovLayer& l : list) {
        if (!l.isValid())
            continue;
        g->layers.append(l);
        l.changed();
    }
    g->layerIndex.clear();
    g->bindDependencies();
}

void ovGlyph::setLayers(const QList<ovLayer>& list) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // Noted before removeLayers() clears it. It becomes active again only if the new list contains
    // it; otherwise the glyph is left without an active layer.
    const ovLayer active = g->activeLayerChosen();
    g->removeLayers();
    for (const ovLayer& l : list)
        if (l.isValid())
            g->addLayer(l, false, false, false);
    g->layerIndex.clear();
    if (active.isValid())
        g->setActiveLayer(active, false);
}

void ovGlyph::removeLayer(const ovLayer& layer) const
{
    if (GlyphImpl* g = d())
        g->removeLayer(layer);
}

void ovGlyph::removeLayers() const
{
    if (GlyphImpl* g = d())
        g->removeLayers();
}

bool ovGlyph::renameLayer(const QString& from, const QString& to, bool force) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    const ovLayer source = findLayer(from, Qt::CaseSensitive);
    if (!source.isValid())
        return false;
    // Without force a name that is in use stops the renaming. With it the present holder steps
    // aside: renaming "A" to "B" turns the old "B" into "B.1".
    const ovLayer holder = findLayer(to, Qt::CaseSensitive);
    if (holder.isValid()) {
        if (!force)
            return false;
        // An empty handle is passed as the exception, so the holder's own name counts as taken and
        // a new one is produced.
        holder.setName(g->checkLayerName(ovLayer(), to));
        holder.changed();
    }
    source.setName(to);
    source.changed();
    g->layerIndex.clear();
    return true;
}

void ovGlyph::clearLayersMap() const
{
    if (GlyphImpl* g = d())
        g->layerIndex.clear();
}

ovLayer ovGlyph::activeLayer(bool complete) const
{
    GlyphImpl* g = d();
    if (!g)
        return ovLayer();
    if (complete)
        g->completeImport();
    return g->activeLayerChosen();
}

ovLayer ovGlyph::updateActiveLayer(bool set) const
{
    GlyphImpl* g = d();
    return g ? g->updateActiveLayer(set) : ovLayer();
}

bool ovGlyph::setActiveLayer(const ovLayer& layer, bool transfer) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    return g->setActiveLayer(layer, transfer);
}

void ovGlyph::transferSelection(const ovLayer& from, const ovLayer& to) const
{
    // Shapes are matched by position in the two layers, which masters keep compatible.
    if (!from.isValid() || !to.isValid())
        return;
    const QList<ovShape> a = from.shapes();
    const QList<ovShape> b = to.shapes();
    // Stops at the shorter of the two lists; further shapes in the target keep their selection.
    for (int i = 0; i < a.size() && i < b.size(); ++i)
        b[i].setSelected(a[i].isSelected());
}

// --- companion order -------------------------------------------------------------------------

int ovGlyph::findRootLayer(const QList<ovLayer>& list, const QString& name)
{
    // Derives the name of the layer a companion belongs to. "mask.Bold" loses its prefix, and
    // "Bold.sketch" is cut at the first dot; both lead to "Bold". A name with neither has no root,
    // and the result is -1.
    QString base;
    bool prefixed = false;
    for (const char* prefix : {"mask.", "img.", "bw."}) {
        const QLatin1String p(prefix);
        if (name.startsWith(p, Qt::CaseInsensitive)) {
            base = name.mid(p.size());
            prefixed = true;
            break;
        }
    }
    if (!prefixed) {
        const int dot = name.indexOf(QLatin1Char('.'));
        if (dot < 1)
            return -1;
        base = name.left(dot);
    }
    for (int i = 0; i < list.size(); ++i)
        if (list[i].isValid() && ovLayer::shortName(list[i].name()) == base)
            return i;
    return -1;
}

namespace {
// These names mention no layer, so they can stand only for the glyph as a whole.
bool isWholeCompanion(const QString& name)
{
    return name.compare(QLatin1String("mask"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("bw"), Qt::CaseInsensitive) == 0;
}
} // namespace

ovLayer ovGlyph::getParentLayer(const QList<ovLayer>& list, const ovLayer& layer)
{
    const QString s = ovLayer::shortName(layer.name());
    ovLayer last;
    int count = 0;
    for (const ovLayer& l : list)
        if (l.isValid() && !isWholeCompanion(l.name())) {
            last = l;
            ++count;
        }
    // A plain "mask" or "bw" has a parent only if there is exactly one other layer; with more, the
    // choice would be a guess.
    if (isWholeCompanion(s))
        return count == 1 ? last : ovLayer();
    const int root = findRootLayer(list, s);
    return root < 0 ? ovLayer() : list[root];
}

void ovGlyph::sortMaskLayers(bool full, bool keepActive) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // The quick mode only moves companions in front of their parents. The full mode rebuilds the
    // list, hides the special layers and sets the active layer again.
    if (!full) {
        // A list still stored is sorted once it is read, as it would have been now.
        if (g->storedLayers && g->storedLayers->list) {
            ++g->storedLayers->maskSorts;
            return;
        }
        QList<ovLayer>& list = g->layers;
        // A single layer has no other layer to go under: every read glyph of most fonts.
        if (list.size() < 2) {
            g->layerIndex.clear();
            return;
        }
        QList<QPair<ovLayer, QList<ovLayer>>> children;
        auto childrenOf = [&](const ovLayer& parent) -> QList<ovLayer>* {
            for (auto& c : children)
                if (c.first == parent)
                    return &c.second;
            return nullptr;
        };
        // First pass: companions are taken out and noted under their parent. The index stands
        // still after a removal, since the next layer has moved into that place.
        for (int i = 0; i < list.size();) {
            const ovLayer parent = getParentLayer(list, list[i]);
            if (parent.isValid() && parent != list[i]) {
                QList<ovLayer>* c = childrenOf(parent);
                if (!c) {
                    children.append({parent, {}});
                    c = &children.last().second;
                }
                c->append(list.takeAt(i));
            } else {
                ++i;
            }
        }
        // Second pass: [Bold, mask.Bold] was reduced to [Bold]; the mask is inserted at 0 and the
        // result is [mask.Bold, Bold]. The index moves once for each child and once for the
        // parent, otherwise the same parent would be met again.
        for (int i = 0; i < list.size();) {
            const QList<ovLayer>* c = childrenOf(list[i]);
            if (c)
                for (const ovLayer& child : *c)
                    if (child.isValid())
                        list.insert(i++, child);
            ++i;
        }
        g->layerIndex.clear();
        return;
    }

    g->completeImport();
    // Taken before the special layers are removed, since removing the active one clears it.
    const ovLayer a0 = g->activeLayer;
    QList<ovLayer> fresh;
    ovLayer img, bw;
    // Layers that belong to the whole glyph are taken out and hidden, and return at the front at
    // the end.
    for (const char* special : {"img", "bw"}) {
        const int at = g->findLayerIndex(QLatin1String(special), Qt::CaseInsensitive);
        if (at < 0)
            continue;
        ovLayer l = g->layers[at];
        l.setVisible(false);
        g->removeLayer(l);
        (special[0] == 'i' ? img : bw) = l;
    }
    QSet<QString> names;
    for (const ovLayer& l : g->layers)
        names.insert(l.name());
    // Collects the layers that are companions of none, in their present order. The companions are
    // placed around them afterwards, so the bases have to be complete first.
    ovLayer lastBase;
    for (const ovLayer& l : g->layers) {
        if (!l.isValid() || l.isService())
            continue;
        const QString& n = l.name();
        // "bw.Bold" counts as a companion only if a layer "Bold" exists.
        const bool companionBw = n.startsWith(QLatin1String("bw.")) && names.contains(n.mid(3));
        if (companionBw || n.startsWith(QLatin1String("mask")) || findRootLayer(g->layers, n) >= 0)
            continue;
        fresh.append(l);
        lastBase = l;
    }
    auto inFresh = [&](const QString& n) {
        for (const ovLayer& f : fresh)
            if (f.name() == n)
                return true;
        return false;
    };
    for (const ovLayer& l : g->layers) {
        if (!l.isValid() || inFresh(l.name()))
            continue;
        const QString& n = l.name();
        QString key;
        bool keyed = false;
        if (l.isService() && n.startsWith(QLatin1String("mask."))) {
            key = ovLayer::shortName(n.mid(5));
            keyed = true;
        } else if (n.startsWith(QLatin1String("bw."))) {
            key = ovLayer::shortName(n.mid(3));
            keyed = true;
        }
        if (!keyed) {
            // Inserting at the root's position puts the companion directly in front of it. One
            // without a root goes to the very front.
            const int root = findRootLayer(fresh, n);
            fresh.insert(root < 0 ? 0 : root, l);
            continue;
        }
        int at = 0;
        for (int i = 0; i < fresh.size(); ++i)
            if (ovLayer::shortName(fresh[i].name()) == key) {
                at = i;
                break;
            }
        fresh.insert(at, l);
    }
    // "bw" is put in front first and "img" after it, so "img" ends up as the first layer.
    if (bw.isValid())
        fresh.prepend(bw);
    if (img.isValid())
        fresh.prepend(img);
    const ovLayer a1 = g->activeLayer;
    g->removeLayers();
    addLayers(fresh);
    // Assigned directly, because setActiveLayer() would also copy the layer's width to the glyph.
    g->activeLayer = a1;
    if (keepActive) {
        // The layer active at the start returns if it is still in the list. If it was one of the
        // removed ones but none came back, the last base layer is used.
        if (a0.isValid() && g->setActiveLayer(a0, false))
            return;
        g->setActiveLayer(lastBase, false);
    }
}

// --- boxes, advances, side-bearings ----------------------------------------------------------

namespace {
// Unites one kind of box over the visible layers. The callback's box is in the layer's own
// coordinates, so each is mapped through the layer's transformation before it is added.
template <typename F>
QRectF uniteShown(GlyphImpl* g, F box)
{
    QRectF out;
    if (!g)
        return out;
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.isValid() && l.isVisibleA())
            out = uniteRects(out, l.transform().mapRect(box(l)));
    return out;
}
} // namespace

QRectF ovGlyph::contourRect() const
{
    return uniteShown(d(), [](const ovLayer& l) { return l.contourRect(); });
}

QRectF ovGlyph::bodyRect() const
{
    return uniteShown(d(), [](const ovLayer& l) { return l.boundingBox(); });
}

QRectF ovGlyph::boundingBox() const
{
    GlyphImpl* g = d();
    if (!g)
        return QRectF();
    QRectF box = bodyRect();
    if (g->activeLayer.isValid())
        for (const ts::Guide& guide : g->activeLayer.tsGuides()) {
            const QPointF a(guide.p0.x, guide.p0.y), b(guide.p1.x, guide.p1.y);
            // A guide may run to the left or downwards, which would give a negative width or
            // height; normalising makes it an ordinary box.
            box = uniteRects(box, QRectF(a, b).normalized());
        }
    g->lastBoundingBox = box;
    return box;
}

QRectF ovGlyph::inkBox(const QTransform& t, bool flag) const
{
    GlyphImpl* g = d();
    return g ? g->getInkBox(t, flag) : QRectF();
}

QRectF ovGlyph::glyphRect() const
{
    GlyphImpl* g = d();
    if (!g)
        return QRectF();
    QRectF body = bodyRect();
    if (!g->tsPackage)
        return body;
    // Widens the body to the advance: a body from 50 to 450 with an advance of 500 gives 0 to 500,
    // at the body's height. A glyph without a package returns the body alone.
    const double advance = g->advanceWidthFor(QString());
    return uniteRects(body, QRectF(0, body.top(), advance, body.height()));
}

void ovGlyph::resetInkBox() const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    g->inkBox = QRectF();
    for (const ovLayer& l : g->layers)
        l.resetInkBox();
}

double ovGlyph::advanceWidth(const QString& layerName) const
{
    GlyphImpl* g = d();
    return g ? g->advanceWidthFor(layerName) : 0;
}

void ovGlyph::setAdvanceWidth(double w) const
{
    if (GlyphImpl* g = d())
        g->setAdvanceWidth(w);
}

void ovGlyph::setAdvanceHeight(double h) const
{
    if (GlyphImpl* g = d())
        g->setAdvanceHeight(h);
}

// The glyph's own field, whereas advanceWidth() asks the active layer first.
double ovGlyph::glyphAdvanceWidth() const { return d() ? d()->advanceWidth : 0; }
double ovGlyph::glyphAdvanceHeight() const { return d() ? d()->advanceHeight : 0; }

// Changes the glyph and its font data but no layer, and returns the value actually stored, which
// is never below 0 before correctValue().
double ovGlyph::setGlyphAdvanceWidth(double w) const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    g->advanceWidth = correctValue(std::max(0.0, w), 1e-5);
    if (g->tsGlyph)
        g->tsGlyph->advanceWidth = g->advanceWidth;
    return g->advanceWidth;
}

double ovGlyph::setGlyphAdvanceHeight(double h) const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    g->advanceHeight = correctValue(std::max(0.0, h), 1e-5);
    if (g->tsGlyph)
        g->tsGlyph->advanceHeight = g->advanceHeight;
    return g->advanceHeight;
}

QPointF ovGlyph::rightMetric() const
{
    GlyphImpl* g = d();
    return g ? QPointF(g->advanceWidthFor(QString()), g->advanceHeight) : QPointF();
}

void ovGlyph::setRightMetric(const QPointF& p) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // The width goes through the active layer and its companions; the height is kept in the glyph
    // only.
    g->setAdvanceWidth(correctValue(p.x(), 1e-5));
    g->advanceHeight = correctValue(p.y(), 1e-5);
    if (g->tsGlyph)
        g->tsGlyph->advanceHeight = std::max(0.0, g->advanceHeight);
}

void ovGlyph::getSB(double& l, double& r, double* out, const QTransform& t) const
{
    l = r = 0;
    GlyphImpl* g = d();
    if (!g)
        return;
    g->completeImport();
    if (g->activeLayer.isValid())
        g->activeLayer.getSB(l, r, out, t);
}

double ovGlyph::getLSB(double* out, const QTransform& t) const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    g->completeImport();
    return g->activeLayer.isValid() ? g->activeLayer.getLSB(out, t) : 0;
}

double ovGlyph::getRSB(double* out, const QTransform& t) const
{
    GlyphImpl* g = d();
    return g && g->activeLayer.isValid() ? g->activeLayer.getRSB(out, t) : 0;
}

namespace {
// To be called after the layers have changed, as it copies the width they have now to the
// font-data glyph.
void mirrorAdvance(GlyphImpl* g)
{
    if (!g->tsGlyph)
        return;
    const double w = std::max(0.0, g->advanceWidthFor(QString()));
    g->tsGlyph->advanceWidth = w;
    g->tsGlyph->setAdvanceWidth(w, std::string());
}
} // namespace

bool ovGlyph::setSB(double l, double r, bool moveGuidelines, bool allLayers, double* out, const QTransform& t) const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    const QList<ovLayer> list = g->buildLayersList(allLayers);
    if (list.isEmpty())
        return false;
    // The first layer sets the amounts, and the others move by the same. If it has 40 and 50 and
    // is asked for 60 and 50, a layer with 30 and 45 becomes 50 and 45, so differences between
    // layers survive.
    double l0 = 0, r0 = 0;
    list.first().getSB(l0, r0, out, t);
    const double dl = l - l0, dr = r - r0;
    if (std::fabs(dl) <= 1e-6 && std::fabs(dr) <= 1e-6)
        return false;
    bool changed = false;
    for (const ovLayer& layer : list) {
        if (!layer.isValid())
            continue;
        double ll = 0, lr = 0;
        layer.getSB(ll, lr, out, t);
        // setSB() stands on the left of the "or", so it runs for each layer even after an earlier
        // one has reported a change.
        changed = layer.setSB(ll + dl, lr + dr, moveGuidelines, out, t) || changed;
    }
    mirrorAdvance(g);
    return changed;
}

namespace {

// Moves one side-bearing of every layer in the list by the amount that gives the first layer the
// value v; false when nothing moves.
template <class Get, class Set>
bool shiftSideBearing(GlyphImpl* g, double v, bool allLayers, Get get, Set set)
{
    if (!g)
        return false;
    g->completeImport();
    const QList<ovLayer> list = g->buildLayersList(allLayers);
    // A first layer without a body has no side-bearing to measure the shift from.
    if (list.isEmpty() || !list.first().hasBody())
        return false;
    const double first = get(list.first());
    const double dx = v - first;
    if (std::fabs(dx) <= 1e-6)
        return false;
    bool changed = false;
    bool isFirst = true;
    for (const ovLayer& layer : list) {
        if (!layer.isValid())
            continue;
        // The first layer's value is already known and is not measured a second time.
        const double current = isFirst ? first : get(layer);
        isFirst = false;
        changed = set(layer, current + dx) || changed;
    }
    mirrorAdvance(g);
    return changed;
}

} // namespace

bool ovGlyph::setLSB(double v, bool moveGuidelines, bool allLayers, double* out, const QTransform& t) const
{
    return shiftSideBearing(
        d(), v, allLayers, [&](const ovLayer& l) { return l.getLSB(out, t); },
        [&](const ovLayer& l, double value) { return l.setLSB(value, moveGuidelines, out, t); });
}

bool ovGlyph::setRSB(double v, bool allLayers, double* out, const QTransform& t) const
{
    return shiftSideBearing(
        d(), v, allLayers, [&](const ovLayer& l) { return l.getRSB(out, t); },
        [&](const ovLayer& l, double value) { return l.setRSB(value, out, t); });
}

// --- metric expressions --------------------------------------------------------------------

QString ovGlyph::glyphMetricsLeft() const { return d() ? d()->glyphMetricsLeft : QString(); }
QString ovGlyph::glyphMetricsRight() const { return d() ? d()->glyphMetricsRight : QString(); }
QString ovGlyph::glyphMetricsWidth() const { return d() ? d()->glyphMetricsWidth : QString(); }

void ovGlyph::setGlyphMetricsLeft(const QString& s) const
{
    if (GlyphImpl* g = d())
        g->glyphMetricsLeft = s;
}

void ovGlyph::setGlyphMetricsRight(const QString& s) const
{
    if (GlyphImpl* g = d())
        g->glyphMetricsRight = s;
}

void ovGlyph::setGlyphMetricsWidth(const QString& s) const
{
    if (GlyphImpl* g = d())
        g->glyphMetricsWidth = s;
}

namespace {
// Maps the metric codes to the glyph's expressions: 7 is the width, 9 the left and 10 the right
// side. Other codes give null, which the callers turn into an empty or false result.
QString* glyphExpression(GlyphImpl* g, int code)
{
    switch (code) {
    case 7:
        return &g->glyphMetricsWidth;
    case 9:
        return &g->glyphMetricsLeft;
    case 10:
        return &g->glyphMetricsRight;
    default:
        return nullptr;
    }
}
} // namespace

QString ovGlyph::getMetricCode(int code) const
{
    GlyphImpl* g = d();
    QString* own = g ? glyphExpression(g, code) : nullptr;
    if (!own)
        return QString();
    // The glyph's own expression shows only while no layer is active.
    return g->activeLayer.isValid() ? g->activeLayer.getMetricCode(code) : *own;
}

bool ovGlyph::setMetricCode(int code, const QString& s) const
{
    GlyphImpl* g = d();
    QString* own = g ? glyphExpression(g, code) : nullptr;
    if (!own)
        return false;
    // The change goes to the active layer alone, and the glyph's own expression stays as it is.
    if (g->activeLayer.isValid())
        return g->activeLayer.setMetricCode(code, s);
    if (*own == s)
        return false;
    *own = s;
    return true;
}

bool ovGlyph::resetMetricCode(int code) const
{
    GlyphImpl* g = d();
    QString* own = g ? glyphExpression(g, code) : nullptr;
    if (!own)
        return false;
    if (g->activeLayer.isValid()) {
        switch (code) {
        case 7:
            return g->activeLayer.resetMetricsWidth();
        case 9:
            return g->activeLayer.resetMetricsLeft();
        default:
            return g->activeLayer.resetMetricsRight();
        }
    }
    // A fixed value is the width or side-bearing itself, not a link to drop.
    if (own->isEmpty() || ovLayer::isLockedMetric(*own))
        return false;
    own->clear();
    return true;
}

// Returns measured numbers for the codes whose expressions getMetricCode() returns. Unknown codes
// and an empty handle give 0.
double ovGlyph::getMetricValue(int code) const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    switch (code) {
    case 7:
        return g->advanceWidthFor(QString());
    case 9: {
        g->completeImport();
        const ovLayer l = g->activeLayerChosen();
        return l.isValid() ? l.getLSB(nullptr, QTransform()) : 0;
    }
    case 10: {
        const ovLayer l = g->activeLayerChosen();
        return l.isValid() ? l.getRSB(nullptr, QTransform()) : 0;
    }
    default:
        return 0;
    }
}

// --- selection and marks ---------------------------------------------------------------------

bool GlyphImpl::haveSelected(int mode)
{
    const bool across = ovPreferences::editorAcrossLayers();
    // Mode 1 asks whether something is selected, and one editable layer that says yes is enough.
    if (mode == 1) {
        if (across)
            for (const ovLayer& l : layers)
                if (l.isEditable() && l.haveSelected(1))
                    return true;
        return activeLayer.isEditable() && activeLayer.haveSelected(1);
    }
    // Mode 3 asks the layers for the same mode and fails at the first editable layer that says no.
    // Layers that cannot be edited do not count, so with none editable the answer is true.
    if (mode == 3) {
        if (across)
            for (const ovLayer& l : layers)
                if (l.isEditable() && !l.haveSelected(3))
                    return false;
        return !(activeLayer.isEditable() && !activeLayer.haveSelected(3));
    }
    return false;
}

bool ovGlyph::haveSelected(int mode) const
{
    GlyphImpl* g = d();
    return g && g->haveSelected(mode);
}

void ovGlyph::setAllShapesSelected(bool on) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // Across layers, hidden ones and instances are passed over, so nothing is selected that the
    // user does not see.
    if (ovPreferences::editorAcrossLayers()) {
        for (const ovLayer& l : g->layers)
            if (l.isEditable() && !l.isInstance() && l.isVisibleA())
                l.setAllShapesSelected(on);
        return;
    }
    if (g->activeLayer.isEditable())
        g->activeLayer.setAllShapesSelected(on);
}

void ovGlyph::unselectAllNodes() const
{
    if (GlyphImpl* g = d())
        for (const ovLayer& l : g->layers)
            l.unselectAllNodes();
}

int ovGlyph::nodesCount() const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    const ovLayer l = g->activeLayerChosen();
    return l.isValid() ? l.nodesCount() : 0;
}

bool ovGlyph::hasBody() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    g->completeImport();
    for (const ovLayer& l : g->layers)
        if (l.isValid() && l.isVisibleA() && !l.isServiceInstance() && l.hasBody())
            return true;
    return false;
}

bool ovGlyph::hasAnchors() const
{
    GlyphImpl* g = d();
    if (!g)
        return false;
    for (const ovLayer& l : g->layers)
        if (l.hasAnchors())
            return true;
    return false;
}

int ovGlyph::mark() const
{
    GlyphImpl* g = d();
    if (!g)
        return 0;
    // The mark shown is the active layer's, so the layers have to be there; the glyph's own mark
    // serves only when no layer is active.
    g->completeImport();
    return g->activeLayer.isValid() ? g->activeLayer.mark() : g->mark;
}

bool GlyphImpl::setMark(int value, bool allLayers, bool activeOnly)
{
    // Fixed before the loop, which may change the active layer's mark while the others are still
    // being compared with it.
    const int current = activeLayer.isValid() ? activeLayer.mark() : mark;
    if (value == current)
        return false;
    if (activeOnly) {
        if (activeLayer.isValid())
            activeLayer.setMark(value);
        return true;
    }
    // Without allLayers only layers with the old mark follow. With marks 5, 5 and 7 and an active
    // layer at 5, setting 3 gives 3, 3 and 7.
    for (const ovLayer& l : layers)
        if (l.isValid() && (allLayers || l.mark() == current))
            l.setMark(value);
    changed();
    mark = value;
    if (tsGlyph)
        tsGlyph->mark = value;
    return true;
}

void ovGlyph::setMark(int value, bool allLayers, bool activeOnly) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    // The comparison with the current mark needs the active layer, which exists only after the
    // import.
    g->completeImport();
    g->setMark(value, allLayers, activeOnly);
}

int ovGlyph::glyphMark() const { return d() ? d()->mark : 0; }

// Sets the glyph's own mark and the font data's; the layers keep theirs, so mark() may go on
// returning a different value.
void ovGlyph::setGlyphMark(int value) const
{
    GlyphImpl* g = d();
    if (!g)
        return;
    g->mark = value;
    if (g->tsGlyph)
        g->tsGlyph->mark = value;
}

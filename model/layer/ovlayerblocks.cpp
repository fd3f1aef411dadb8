// The block form of a layer: binary, JSON, undo snapshots and the 2015 layout.
#include "model/shapes/componentbuilder.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapedata.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/datablock.h"
#include "model/storage/storedblocks.h"
#include "model/storage/storageinfo.h"
#include "model/storage/storednote.h"

#include "tessaron/support/Strings.h"

#include <QLoggingCategory>

#include <cmath>

namespace {

Q_LOGGING_CATEGORY(lcLayerBlocks, "orvanta.model.layer.blocks")

constexpr int kTagHistoryIndex = -1201;
// Read only to step past its value; writeDataBlock does not write this tag.
constexpr int kTagDataType = -1017;
constexpr int kTagName = -7;
constexpr int kTagNote = -20;
constexpr int kTagRecipe = -92;
constexpr int kTagSource = -93;
// The mark has two tags: binary writers use this one and JSON writers kTagColorFlag. The reader
// puts both in the same field, so either form can be read back.
constexpr int kTagMark = -22;
constexpr int kTagColorFlag = -257;
constexpr int kTagFlags = -13;
constexpr int kTagOpacity = -4;
constexpr int kTagAdvanceWidth = -17;
constexpr int kTagAdvanceHeight = -18;
constexpr int kTagMetricsLeft = -80;
constexpr int kTagMetricsRight = -81;
constexpr int kTagMetricsWidth = -82;
constexpr int kTagElements = 1235;
constexpr int kTagElement = 13;
constexpr int kTagElementsOld = 35;
constexpr int kTagColorIx = -10;
constexpr int kTagColor = -9;
constexpr int kTagTTData = 89;
constexpr int kTagActive = -70;
constexpr int kTagLib = 217;
constexpr int kTagAnchors = 1240;
constexpr int kTagGuidelines = 1237;
constexpr int kTagHints = 1243;
constexpr int kTagZones = 1204;
constexpr int kTagGuideline = 18;
constexpr int kTagGuidelinesOld = 37;
constexpr int kTagGuidelinesOld2 = 1004;
constexpr int kTagGuidelinesOld3 = 1043;
constexpr int kTagHintEntry = 106;
constexpr int kTagZoneEntry = 103;

// Bits of one stored integer, added together in writeDataBlock and taken apart in readDataBlock. A
// visible, locked, automatic layer stores 1 + 2 + 16 = 19. The values are part of the stored
// format, so changing one would change the meaning of existing blocks.
enum LayerFlags { FlagVisible = 1, FlagLocked = 2, FlagService = 4, FlagWireframe = 8, FlagAutomatic = 16 };

// resetStoredFields sets this colour and the JSON writer may leave it out, so a block without a
// colour reads back with it. The two uses have to stay in step.
const QColor kDefaultWireframe(0xba, 0xc0, 0x00);

bool isJsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }

// Empty text is left out. That reads back correctly because resetStoredFields clears the text
// fields before a block is read.
void writeText(BlockWriter& w, int tag, const QString& text)
{
    if (!text.isEmpty())
        w.appendValueNoDefault(tag, text.toUtf8());
}

// Puts the number of items ahead of the items, so the array is created one entry longer than the
// list. The values 3, 7, 11 become four entries: 3, 3, 7, 11. An empty list writes nothing, not
// even a count.
void writeIntArray(BlockWriter& w, int tag, const std::vector<int>& items)
{
    if (items.empty() || !w.arrayCreate(tag, static_cast<int>(items.size()) + 1))
        return;
    w.appendInt(static_cast<int>(items.size()));
    for (int v : items)
        w.appendInt(v);
    w.arrayClose();
}

// The items after the record count the writer put first; the caller takes whole records only,
// so a count that disagrees with the items cannot make it read past them.
std::vector<int> readIntArray(BlockReader& r)
{
    std::vector<int> out;
    if (!r.arrayOpen())
        return out;
    int n = 0;
    // An array without entries has no count to read, and the result is then an empty list.
    if (!r.dictAtEnd())
        r.readValue(n);
    // The loop runs to the end of the array and not to n, which is read only to move past it. A
    // reader error stops it too, with the items so far returned.
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        int v = 0;
        r.readValue(v);
        out.push_back(v);
    }
    r.arrayClose();
    return out;
}

void writeTTData(BlockWriter& w, const ts::TrueTypeData& t)
{
    w.dictCreate(kTagTTData);
    w.appendValue(-130, int(t.advanceWidth), 0);
    w.appendValue(-131, int(t.leftSideBearing), 0);
    w.appendValue(-132, int(t.advanceHeight), 0);
    w.appendValue(-133, int(t.topSideBearing), 0);
    w.appendValue(-134, int(t.xMin), 0);
    w.appendValue(-135, int(t.yMin), 0);
    w.appendValue(-136, int(t.xMax), 0);
    w.appendValue(-137, int(t.yMax), 0);
    w.appendValue(-138, int(t.yPels), 0);
    std::vector<int> ends(t.endpoint.begin(), t.endpoint.end());
    writeIntArray(w, 154, ends);
    // Each point takes three entries after the count, so two points make 3 * 2 + 1 = 7 entries.
    // readTTData depends on this order of x, y and flags.
    if (!t.points.empty() && w.arrayCreate(155, 3 * static_cast<int>(t.points.size()) + 1)) {
        w.appendInt(static_cast<int>(t.points.size()));
        for (const ts::TrueTypePoint& p : t.points) {
            w.appendInt(p.x);
            w.appendInt(p.y);
            w.appendInt(p.flags);
        }
        w.arrayClose();
    }
    if (!t.instructions.empty())
        w.appendRawData(-256, t.instructions.data(), static_cast<int>(t.instructions.size()));
    // Pairs of key and value, each cut to its low byte as the reader does again, so three pairs
    // make 2 * 3 + 1 = 7 entries.
    if (!t.hdmx.empty() && w.arrayCreate(157, 2 * static_cast<int>(t.hdmx.size()) + 1)) {
        w.appendInt(static_cast<int>(t.hdmx.size()));
        for (const auto& e : t.hdmx) {
            w.appendInt(e.first & 0xFF);
            w.appendInt(e.second & 0xFF);
        }
        w.arrayClose();
    }
    w.dictClose();
}

// Works inside a dictionary the caller has opened and will close. Only the four lists are cleared
// here, so number fields whose tags are missing keep what the passed object held; readDataBlock
// therefore hands in a new one.
void readTTData(BlockReader& r, ts::TrueTypeData& t)
{
    t.endpoint.clear();
    t.points.clear();
    t.instructions.clear();
    t.hdmx.clear();
    int tag = 0;
    while (r.readTag(tag)) {
        // Fresh for each tag, so a value from the previous tag can never leak into the next field.
        int v = 0;
        switch (tag) {
        // The stored integers are wider than the fields, and the casts keep only the low bits:
        // 65537 would become 1 here.
        case -130: r.readValue(v); t.advanceWidth = static_cast<uint16_t>(v); break;
        case -131: r.readValue(v); t.leftSideBearing = static_cast<int16_t>(v); break;
        case -132: r.readValue(v); t.advanceHeight = static_cast<uint16_t>(v); break;
        case -133: r.readValue(v); t.topSideBearing = static_cast<int16_t>(v); break;
        case -134: r.readValue(v); t.xMin = static_cast<int16_t>(v); break;
        case -135: r.readValue(v); t.yMin = static_cast<int16_t>(v); break;
        case -136: r.readValue(v); t.xMax = static_cast<int16_t>(v); break;
        case -137: r.readValue(v); t.yMax = static_cast<int16_t>(v); break;
        case -138: r.readValue(v); t.yPels = static_cast<uint8_t>(v & 0xFF); break;
        case 154:
            for (int e : readIntArray(r))
                t.endpoint.push_back(static_cast<uint16_t>(e));
            break;
        case 155: {
            const std::vector<int> items = readIntArray(r);
            // Takes whole triples only. With seven items, i = 0 and i = 3 give two points, and at
            // i = 6 the test 8 < 7 fails, so the odd last item is dropped.
            for (size_t i = 0; i + 2 < items.size(); i += 3) {
                ts::TrueTypePoint p;
                p.x = static_cast<int16_t>(items[i]);
                p.y = static_cast<int16_t>(items[i + 1]);
                p.flags = static_cast<uint8_t>(items[i + 2]);
                t.points.push_back(p);
            }
            break;
        }
        case -256: {
            QByteArray bytes;
            r.readRawData(bytes);
            t.instructions.assign(bytes.constBegin(), bytes.constEnd());
            break;
        }
        case 157: {
            const std::vector<int> items = readIntArray(r);
            // A key that occurs twice keeps its last value, since the later pair overwrites the
            // earlier one.
            for (size_t i = 0; i + 1 < items.size(); i += 2)
                t.hdmx[items[i] & 0xFF] = items[i + 1] & 0xFF;
            break;
        }
        default:
            // An unknown tag still has to be consumed, as a dictionary or else as text, so that
            // the loop can go on with the next tag.
            if (r.dictOpen())
                r.dictClose();
            else {
                QString scratch;
                r.readValue(scratch);
            }
            break;
        }
    }
    t.state = ts::TrueTypeData::sValid;
}

// A project file holds composites only as component elements, so the components a font-data
// layer brought and the layer still keeps as font data are written as such elements: built the
// way the font-data reader builds them, placed where their index puts them among the shapes.
// The caller releases the made shapes once they are written.
QList<ovShape> elementsWithComponents(LayerImpl& l, QList<ovShape>& made)
{
    // Only live shapes go into this list, so a component's index counts live shapes and not
    // positions in l.shapes.
    QList<ovShape> out;
    for (const ovShape& s : l.shapes)
        if (s.isLive())
            out.append(s);
    if (l.rest.components.empty())
        return out;
    const ovGlyph owner(l.glyph);
    const ovPackage package = owner.isValid() ? ovPackage::existing(owner.tsPackage()) : ovPackage();
    const QString base = l.base_name();
    // Components go in one after another, and each index refers to the list as it stands by then.
    // With shapes A, B and components X at 0 and Y at 2, the list becomes X, A, B and then X, A,
    // Y, B. Changing the order of the components would change the places.
    for (const ts::Component& c : l.rest.components) {
        ovShape s = ovShape::createInstance();
        ovCompositeShapesBuilder builder = componentBuilderFor(c, package, base);
        s.setShapeBuilder(builder);
        builder.setAuto(c.automatic);
        s.setTransform(fromTsMatrix(c.matrix));
        s.setNonSpacing(c.nonSpacing);
        made.append(s);
        // An index that is negative or past the end puts the component last, so none is lost.
        if (c.index < 0 || c.index >= out.size())
            out.append(s);
        else
            out.insert(c.index, s);
    }
    return out;
}

// A shape read for a layer: one with content, each once.
void takeReadShape(const ovObject& o, bool snapshot, QList<ovShape>& read)
{
    ovShape s(o);
    if (!s.isLive() || !s.shapeData().isLive())
        return;
    if (snapshot) {
        s.removeOwnerShapeData();
        s.setOwnerShapeData();
    }
    // A repeated shape keeps the place where it was first met.
    if (!read.contains(s))
        read.append(s);
}

// The shapes of an array whose length the reader has just read the tag of.
void readShapeArray(BlockReader& r, bool snapshot, QList<ovShape>& read)
{
    if (!r.arrayOpen())
        return;
    // The entries have no tag of their own here, so readObject is told the type, 59, the same
    // number the 2015 reader checks its elements against. The error test matters as well: a reader
    // that has failed may never report the end of the array.
    while (!r.hasErrorMsg() && !r.dictAtEnd())
        takeReadShape(r.readObject(59), snapshot, read);
    r.arrayClose();
}

} // namespace

LayerImpl::LayerImpl() { guidelinesNotifier = ovObject(new NotifierImpl); }
LayerImpl::~LayerImpl()
{
    // The owner is read as a plain pointer: a handle to a layer being destroyed would destroy it again.
    for (const ovObject& o : guidelines)
        if (GuideLineImpl* g = ovGuideLine(o).d())
            if (g->owner.impl() == this)
                g->owner = ovObject();
    // A shape that has since been given to another owner keeps it: the link is cleared only where
    // it still points to this layer.
    for (const ovShape& s : shapes)
        if (ShapeImpl* si = s.d())
            if (si->owner.impl() == this) {
                si->owner = ovObject();
                si->ownerType = 0;
                si->ownerCode = 0;
            }
}

// Makes fresh the layer's shapes and takes over their ownership. With shapes A, B and fresh B, C,
// B, A loses its owner and the list becomes B, C. The argument must not be the shapes member
// itself, because clearing that would empty it before the copy; callers pass a list of their own.
void LayerImpl::replaceShapes(const QList<ovShape>& fresh)
{
    for (const ovShape& s : shapes)
        if (!fresh.contains(s))
            s.setShapeOwner(ovObject(), 0);
    shapes.clear();
    // This is a counted handle to the layer, so the method must not run while the layer is being
    // destroyed, for the reason given in the destructor.
    ovObject self(this);
    for (const ovShape& s : fresh)
        if (s.isLive() && !shapes.contains(s)) {
            shapes.append(s);
            s.setShapeOwner(self, 10);
        }
    inkBoxValid = false;
}

// Puts the fields back to the values a missing tag stands for, since the writer leaves out much
// that is empty or default. A new stored field needs its default here, or a second read into the
// same layer, as undo does, would keep the old value. The shapes stay in the list until
// replaceShapes swaps them.
void LayerImpl::resetStoredFields()
{
    // The list only: shape anchors bound to a guideline the block holds again must stay bound.
    for (const ovObject& g : guidelines)
        independent(g);
    guidelines.clear();
    note.clear();
    recipe.clear();
    virtualSource.clear();
    hasAdvanceWidth = false;
    advanceWidth = 0;
    advanceHeight = 0;
    hasAdvanceHeight = false;
    clearPinpoints();
    metricsLeft.clear();
    metricsRight.clear();
    metricsWidth.clear();
    visible = true;
    locked = service = wireframe = automatic = false;
    wireframeColor = kDefaultWireframe;
    wireframeColorIndex = -1;
    mark = 0;
    opacity = 1.0;
    lib.clear();
    ttData.reset();
    tthProgram.clear();
    rest.matrix = ts::Matrix();
    inkBoxValid = false;
    for (const ovShape& s : shapes)
        if (ShapeImpl* si = s.d())
            si->resetInkBox();
    // The property exists only if the block has the active tag, so a value from an earlier read
    // must not survive.
    removeProperty("_active_layer");
}

void LayerImpl::writeDataBlock(BlockWriter& w)
{
    // The elements are written from the shapes list. Without this call, a layer whose shapes are
    // still waiting in storedShapes would be written without them.
    readStoredShapes();
    StorageInfo* st = w.storage();
    const bool json = isJsonWriter(w);
    if (st && st->mode == 3)
        w.appendValueNoDefault(kTagHistoryIndex, currentHistoryIndex());
    writeText(w, kTagName, name());
    writeText(w, kTagNote, storedNote(note));
    writeText(w, kTagRecipe, recipe);
    writeText(w, kTagSource, virtualSource);
    if (mark != 0)
        w.appendValue(json ? kTagColorFlag : kTagMark, mark, 0);
    const int flags = (visible ? FlagVisible : 0) | (locked ? FlagLocked : 0) | (service ? FlagService : 0) |
                      (wireframe ? FlagWireframe : 0) | (automatic ? FlagAutomatic : 0);
    // The default given here, 1, means visible and nothing else, which is also what
    // resetStoredFields sets. The two must agree, or a block without this tag would read back
    // differently.
    w.appendValue(kTagFlags, flags, 1);
    w.appendValue(kTagOpacity, opacity, 1.0);
    ovGlyph owner(glyph);
    // The layer's own width comes first, then the glyph's, then 0 for a layer without a valid
    // glyph.
    const double width = hasAdvanceWidth ? advanceWidth : owner.isValid() ? owner.advanceWidth() : 0.0;
    // A snapshot that stored the glyph's width as the layer's own would, on undo, give the layer
    // a width of its own it never had: snapshots store only an own width.
    if (!(st && st->mode == 3) || hasAdvanceWidth)
        w.appendValueNoDefault(kTagAdvanceWidth, width);
    if (hasAdvanceHeight || advanceHeight != 0)
        w.appendValueNoDefault(kTagAdvanceHeight, advanceHeight);
    writeText(w, kTagMetricsLeft, metricsLeft);
    writeText(w, kTagMetricsRight, metricsRight);
    writeText(w, kTagMetricsWidth, metricsWidth);
    // An undo snapshot leaves the font-data components where they are: reading it back keeps
    // them, so undo neither turns them into shapes nor doubles them.
    QList<ovShape> made;
    const QList<ovShape> elements = (st && st->mode == 3) ? shapes : elementsWithComponents(*this, made);
    // Counted beforehand because arrayCreate is given the length before the entries; the loop
    // below must skip exactly the same shapes.
    int live = 0;
    for (const ovShape& s : elements)
        if (s.isLive())
            ++live;
    if (w.arrayCreate(kTagElements, live)) {
        for (const ovShape& s : elements)
            if (s.isLive())
                w.appendObject(s);
        w.arrayClose();
    }
    for (const ovShape& s : made)
        s.release();
    QList<ovObject> plain, hints, zones;
    _sort_guidelines(plain, hints, zones);
    for (const auto& [tag, list] : {qMakePair(kTagGuidelines, plain), qMakePair(kTagHints, hints)})
        if (!list.isEmpty() && w.arrayCreate(tag, list.size())) {
            for (const ovObject& g : list)
                w.appendObject(g);
            w.arrayClose();
        }
    // A writer with flag 4 gets the index of the colour instead of the colour, provided the layer
    // has an index; the reader then looks it up in the storage's colours.
    if (wireframeColorIndex >= 0 && (w.flags & 4)) {
        w.appendValue(kTagColorIx, wireframeColorIndex, -1);
    } else {
        QList<ovLayer>* all = owner.isValid() ? owner.layers(false) : nullptr;
        const bool single = all && all->size() == 1;
        // The colour is left out only in JSON, for the default colour on a glyph's only layer,
        // where the reset before reading supplies the same colour again.
        if (!(json && single && wireframeColor == kDefaultWireframe))
            w.appendValue(kTagColor, wireframeColor, QColor(0, 0, 0, 0));
    }
    int pins = 0;
    for (const ovObject& o : anchors)
        if (o.isLive())
            ++pins;
    if (w.arrayCreate(kTagAnchors, pins)) {
        for (const ovObject& o : anchors)
            if (o.isLive())
                w.appendObject(o);
        w.arrayClose();
    }
    if (ttData)
        writeTTData(w, *ttData);
    _write_tth_program(w);
    // The active entry ("active", -70) is read but not yet written: the glyph's undo does not bring
    // back its active layer from it, so a restored glyph would show another active layer than the
    // one recorded.
    ovLayer::writeLib(lib, w);
    // History states are accepted last, once the whole block has been written from the current
    // state.
    if (st && st->acceptHistory)
        acceptHistoryStates();
}

QColor LayerImpl::defaultWireframeColor() { return kDefaultWireframe; }

// Resets the stored fields, then takes tags in whatever order they come. Shapes are collected in a
// list of their own and reach the layer only after the loop, in one replaceShapes call. An unknown
// tag ends the read with false.
bool LayerImpl::readDataBlock(BlockReader& r)
{
    StorageInfo* st = r.storage();
    const bool snapshot = st && st->mode == 3;
    resetStoredFields();
    ovGlyph owner(glyph);
    if (owner.isValid())
        owner.resetInkBox();
    bool lowOpacity = false;
    QList<ovShape> read;
    int tag = 0;
    auto takeShape = [&](const ovObject& o) { takeReadShape(o, snapshot, read); };
    // A glyph of a project file being opened lets the first array of shapes, met before any
    // other shape, stay stored when a walk over it vouches that reading it later gives the same:
    // no reference into other objects, no components or builders (which the load's composite
    // pass must see), nothing read wrong. Shapes met after it are read after it, as it would be.
    const int onDemandGlyph = st ? st->onDemandGlyph : -1;
    // Cleared while this layer is being read, so that objects read through the same storage do not
    // see it. Both returns put it back, and a new return would have to do so too.
    if (st)
        st->onDemandGlyph = -1;
    // Null for other kinds of reader or when no glyph was announced; storeShapes then refuses and
    // the shapes are read at once. A non-null stepper also means st is set, which storeShapes
    // relies on.
    auto* stepper = onDemandGlyph >= 0 ? dynamic_cast<BlockReaderYKC*>(&r) : nullptr;
    // A block kept from an earlier read describes content that is now being replaced.
    storedShapes.reset();
    auto storeShapes = [&]() {
        // The block is kept as positions into the file's bytes, so the reader has to be working on
        // exactly those bytes. An earlier shape or stored block rules it out, since the stored
        // shapes must come first.
        if (!stepper || !read.isEmpty() || storedShapes || stepper->failed() || stepper->hasErrorMsg() ||
            !stepper->reads(st->fileBytes))
            return false;
        const BlockReaderYKC::Place from = stepper->place();
        // The scan moves the reader forward. If it refuses the array, the reader goes back to the
        // noted place and the caller reads the same array in the normal way.
        if (!storedblocks::scanShapeArray(*stepper)) {
            stepper->restore(from);
            return false;
        }
        auto block = std::make_unique<StoredBlock>();
        block->context = storedblocks::contextOf(st);
        block->start = from.pos;
        block->limit = from.end;
        block->tag = from.lastTag;
        storedShapes = std::move(block);
        // Keeps the first glyph whose shapes were left stored; later ones do not overwrite it.
        if (st->steppedOverFrom < 0)
            st->steppedOverFrom = onDemandGlyph;
        return true;
    };
    // Called before more shapes are read, so the stored ones come first: an array A followed by a
    // single element B gives A, then B, as in the block.
    auto flushStored = [&]() {
        if (storedShapes)
            read += takeStoredShapes();
    };
    auto takeGuideline = [&](const ovObject& o, bool hint, bool zone) {
        const ovGuideLine g(o);
        if (!g.isValid())
            return;
        if (hint)
            g.setIsHint(true);
        if (zone)
            g.setIsZone(true);
        appendGuideline(g);
    };
    while (r.readTag(tag)) {
        switch (tag) {
        case kTagHistoryIndex: {
            unsigned int ignored = 0;
            r.readValue(ignored);
            break;
        }
        case kTagDataType: {
            QString ignored;
            r.readValue(ignored);
            break;
        }
        case kTagName: {
            QString n;
            r.readValueUTF8(n);
            setName(n);
            break;
        }
        case kTagNote: {
            r.readValueUTF8(note);
            // The note passes through storedNote on reading as well as on writing.
            note = storedNote(note);
            break;
        }
        case kTagRecipe: r.readValueUTF8(recipe); break;
        case kTagSource: r.readValueUTF8(virtualSource); break;
        case kTagMark:
        case kTagColorFlag: r.readValue(mark); break;
        case kTagFlags: {
            int f = 1;
            r.readValue(f);
            visible = f & FlagVisible;
            locked = f & FlagLocked;
            service = f & FlagService;
            wireframe = f & FlagWireframe;
            automatic = f & FlagAutomatic;
            break;
        }
        case kTagOpacity:
            r.readValue(opacity);
            // Written as a negated test so that a NaN is caught too. An opacity of 0.005 becomes
            // 0.01 and the layer is hidden, but only after the loop.
            if (!(opacity >= 0.01)) {
                opacity = 0.01;
                lowOpacity = true;
            }
            break;
        case kTagAdvanceWidth: {
            double v = 0;
            r.readValue(v);
            hasAdvanceWidth = true;
            // A width beyond 100000 either way, or NaN, is replaced by that of the last layer in
            // the glyph's list. Without such a layer, the width no longer counts as the layer's
            // own, and the writer falls back to the glyph's.
            if (!(std::fabs(v) <= 100000)) {
                QList<ovLayer>* all = owner.isValid() ? owner.layers(true) : nullptr;
                if (all && !all->isEmpty()) {
                    v = all->last().advanceWidth();
                } else {
                    v = 0;
                    hasAdvanceWidth = false;
                }
            }
            advanceWidth = v;
            break;
        }
        case kTagAdvanceHeight:
            r.readValue(advanceHeight);
            hasAdvanceHeight = true;
            break;
        case kTagMetricsLeft: r.readValueUTF8(metricsLeft); break;
        case kTagMetricsRight: r.readValueUTF8(metricsRight); break;
        case kTagMetricsWidth: r.readValueUTF8(metricsWidth); break;
        case kTagActive: {
            bool active = false;
            r.readValue(active);
            setProperty("_active_layer", QVariant(active ? 1 : 0));
            break;
        }
        case kTagColorIx: {
            int ix = -1;
            r.readValue(ix);
            StorageInfo::Indices* indices = st ? st->indices : nullptr;
            // An index outside the colour table, or a storage without one, leaves the default
            // colour from the reset.
            if (indices && ix >= 0 && ix < indices->colors.size())
                wireframeColor = indices->colors.at(ix);
            break;
        }
        case kTagColor: r.readValue(wireframeColor); break;
        case kTagElements:
            if (storeShapes())
                break;
            // Reached when the array could not be left stored, for example because it is the
            // second one in the block.
            flushStored();
            readShapeArray(r, snapshot, read);
            break;
        case kTagElement:
            flushStored();
            takeShape(r.readObject());
            break;
        case kTagElementsOld: {
            flushStored();
            if (!r.arrayOpen())
                break;
            int inner = 0;
            while (!r.hasErrorMsg() && r.readTag(inner))
                if (inner == kTagElement)
                    takeShape(r.readObject());
            r.arrayClose();
            break;
        }
        case kTagGuidelines:
        case kTagHints:
        // The three arrays have the same form; the tag alone decides whether the entries are
        // marked as hints or zones.
        case kTagZones: {
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd())
                takeGuideline(r.readObject(51), tag == kTagHints, tag == kTagZones);
            r.arrayClose();
            break;
        }
        case kTagGuideline: takeGuideline(r.readObject(), false, false); break;
        case kTagGuidelinesOld:
        case kTagGuidelinesOld2:
        case kTagGuidelinesOld3: {
            if (!r.arrayOpen())
                break;
            int inner = 0;
            while (!r.hasErrorMsg() && r.readTag(inner)) {
                // The object is read before its tag is checked, so an entry of another kind is
                // consumed and the reader stands at the next tag.
                const ovObject o = r.readObject();
                if (inner == kTagGuideline || inner == kTagHintEntry || inner == kTagZoneEntry)
                    takeGuideline(o, inner == kTagHintEntry, inner == kTagZoneEntry);
            }
            r.arrayClose();
            break;
        }
        case kTagAnchors: {
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                const ovPinPoint pin(r.readObject(27));
                if (pin.isValid())
                    addAnchor(pin);
            }
            r.arrayClose();
            break;
        }
        case 86: _read_tth_program(r); break;
        case 186: _read_tth_array(r); break;
        case kTagTTData:
            if (r.dictOpen()) {
                ttData.reset(new ts::TrueTypeData);
                readTTData(r, *ttData);
                r.dictClose();
            }
            break;
        case kTagLib: {
            // This map hides the list of shapes of the same name within the case. It is swapped in
            // only on success; otherwise lib stays empty from the reset.
            QMap<QString, QVariant> read;
            if (ovLayer::readLib(r, read))
                lib.swap(read);
            break;
        }
        default:
            if (st)
                st->onDemandGlyph = onDemandGlyph;
            // Leaves before replaceShapes, so the layer still has its earlier shapes while the
            // other fields already hold what was read up to this tag.
            return false;
        }
    }
    if (st)
        st->onDemandGlyph = onDemandGlyph;
    // Hints find their extension nodes among the shapes, and pins may stand on them: such a
    // layer reads its shapes now.
    if (!guidelines.isEmpty() || !anchors.isEmpty())
        flushStored();
    replaceShapes(read);
    _mark_ghost_hints();
    // Outside undo the block holds the layer's components as elements (see the writer).
    if (!snapshot)
        rest.components.clear();
    // Done after the loop because the flags tag sets visible and may come before or after the
    // opacity.
    if (lowOpacity)
        visible = false;
    const QString n = name();
    // A name can carry the recipe after its first @. "Light@a@b" gives the name "Light" and the
    // recipe "a@b", marks the layer automatic and overrides a recipe read from its own tag.
    const int at = n.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        recipe = n.mid(at + 1);
        automatic = true;
        setName(n.left(at));
    }
    return true;
}

// Reads the block that readDataBlock left stored and hands the shapes to the caller, without
// adding them to the layer. The block is used up, so a second call returns an empty list.
QList<ovShape> LayerImpl::takeStoredShapes()
{
    QList<ovShape> read;
    if (!storedShapes)
        return read;
    const std::unique_ptr<StoredBlock> block = std::move(storedShapes);
    StorageInfo storage(2);
    storedblocks::prepareStorage(storage, *block->context);
    // The reader works through a pointer to this array, so it must be declared before the reader
    // and outlive it.
    QByteArray bytes = block->context->bytes;
    BlockReaderYKC r(&bytes, &storage);
    // Continues with the start, limit and last tag noted before the scan, as if the array's tag
    // had just been read.
    r.resumeAt(block->start, block->limit, block->tag);
    try {
        readShapeArray(r, false, read);
    } catch (const StorageInfo::BlockParserException& e) {
        // The exception becomes a reader message, so it is logged below like other errors, and the
        // shapes already in the list are still returned.
        r.errorMsg(QStringLiteral("broken object block (code %1)").arg(e.code));
    }
    // The walk at opening read these bytes as this read does; a message here means the bytes
    // changed under the font, and the layer keeps what could be read.
    if (r.hasErrorMsg())
        qCWarning(lcLayerBlocks) << "stored shapes of layer" << name() << "could not be read:" << r.errorMessages();
    return read;
}

// Code that needs the complete shapes list calls this first; with nothing stored it returns at
// once. The stored shapes go after those already present, and replaceShapes drops duplicates. The
// glyph's ink box is reset because the layer now has more content.
void LayerImpl::readStoredShapes()
{
    if (!storedShapes)
        return;
    QList<ovShape> all = shapes;
    all += takeStoredShapes();
    replaceShapes(all);
    ovGlyph owner(glyph);
    if (owner.isValid())
        owner.resetInkBox();
}

// Reads only elements: entries tagged 5 inside blocks tagged 15. They are collected separately, so
// if one is damaged the layer keeps the shapes it had and the reader gets an error message.
bool LayerImpl::readDataBlock_BinaryFormatVersion_2015(BlockReader_BinaryFormatVersion_2015& r)
{
    QList<ovShape> read;
    int tag = 0;
    bool ok = true;
    while (ok && r.readTag(tag, nullptr)) {
        if (r.failed()) {
            ok = false;
            break;
        }
        if (tag == 15) {
            int inner = 0;
            while (r.readTag(inner, nullptr)) {
                if (r.failed()) {
                    ok = false;
                    break;
                }
                if (inner != 5)
                    continue;
                ovShape s(r.readObject());
                if (r.failed() || !s.isLive() || s.type() != 59) {
                    // A damaged element is a damaged layer: reporting success would hide it.
                    ok = false;
                    break;
                }
                read.append(s);
            }
        }
    }
    // A failed reader can also end the loops by returning no further tag, which the checks inside
    // them would miss.
    if (r.failed())
        ok = false;
    if (!ok) {
        r.addError(r.failed() ? QStringLiteral("The layer \"%1\" ends in the middle of its elements").arg(name())
                              : QStringLiteral("The layer \"%1\" holds a damaged element").arg(name()));
        return false;
    }
    replaceShapes(read);
    return true;
}

// Gives the layer a first history state only if it has none, then passes the call on, so that
// shapes and guidelines added later get their starting state too.
void LayerImpl::checkInitHistoryState(unsigned int index)
{
    if (m_states.isEmpty())
        createHistoryState(index, 0, true);
    for (const ovShape& s : shapes)
        if (ShapeImpl* si = s.d())
            si->checkInitHistoryState(index);
    for (const ovObject& g : guidelines)
        if (GuideLineImpl* gi = ovGuideLine(g).d())
            gi->checkInitHistoryState(index);
}

void LayerImpl::createHistoryStateInfo(HistoryStateInfo& state)
{
    if (state.storage) {
        for (const ovObject& g : guidelines)
            if (g.isLive())
                state.storage->add2map(g);
        // The live guidelines and shapes are entered in the storage's map before the base class
        // goes on with the state.
        for (const ovShape& s : shapes)
            if (s.isLive())
                state.storage->add2map(s);
    }
    HistObjectImpl::createHistoryStateInfo(state);
}

// The layer counts as changed if it, one of its shapes or one of its guidelines has changes; the
// search stops at the first one found.
bool LayerImpl::hasHistoryChanges() const
{
    if (HistObjectImpl::hasHistoryChanges())
        return true;
    for (const ovShape& s : shapes)
        if (ShapeImpl* si = s.d())
            if (si->hasHistoryChanges())
                return true;
    for (const ovObject& g : guidelines)
        if (GuideLineImpl* gi = ovGuideLine(g).d())
            if (gi->hasHistoryChanges())
                return true;
    return false;
}

void ovLayer::writeLib(const QMap<QString, QVariant>& lib, BlockWriter& w)
{
    if (!lib.isEmpty())
        w.writeVariantDict(kTagLib, QVariant(lib));
}

bool ovLayer::readLib(BlockReader& r, QMap<QString, QVariant>& lib)
{
    // Cleared first, so a failed read returns false with an empty map and not with old entries.
    lib.clear();
    QVariant v;
    if (!r.readVariantDict(v) || !v.canConvert<QVariantMap>())
        return false;
    lib = v.toMap();
    // The variant's share let go, so that rounding below changes the map in place.
    v = QVariant();
    // In mode 5, which isJsonWriter treats as JSON, the numbers stay exactly as read.
    if (r.storage() && r.storage()->mode == 5)
        return true;
    for (auto it = lib.begin(); it != lib.end(); ++it) {
        const int t = it.value().userType();
        const bool numeric = t == QMetaType::Int || t == QMetaType::UInt || t == QMetaType::LongLong ||
                             t == QMetaType::ULongLong || t == QMetaType::Double || t == QMetaType::Float;
        if (numeric) {
            // Rounds to three decimals, halves away from zero, by rounding the absolute value and
            // restoring the sign: -0.0626 becomes -62.6, then -63, then -0.063. Integers come out
            // as doubles, and numbers inside nested maps or lists are not touched.
            const double x = it.value().toDouble() * 1000;
            *it = (x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5)) / 1000;
        }
    }
    return true;
}

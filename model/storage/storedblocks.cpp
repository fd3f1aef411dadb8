/*
 * Reads through stored shape and layer arrays without creating model objects, to decide whether
 * they can stay stored and to gather the facts of each layer. The scans nest as the data does,
 * from layers through shapes and their content to contours, and consume the values by kind so that
 * the reader stays in step. False means not vouched for and leaves the reader wherever it stopped.
 * contextOf() collects the bytes, settings and pools that stored parts need later, and
 * prepareStorage() puts the settings and pools into another storage.
 */
#include "model/storage/storedblocks.h"

#include "model/storage/blockreaderykc.h"
#include "model/storage/storageinfo.h"

#include <QTransform>
#include <cmath>
#include <QVariant>

namespace storedblocks {

namespace {

// Tags as the shape (59), shape content (60) and contour (47) readers know them.
constexpr int kHistoryIndex = -1201, kDataTypeText = -1017, kName = -7, kNote = -20;
constexpr int kBooleanOperation = -95, kService = -94, kNonSpacing = -86, kElementDataId = -85, kIgnored83 = -83;
constexpr int kActive = -70, kBrushIndex = -69, kPenIndex = -68, kLocked = -5, kOpacity = -4;
constexpr int kElementData = 14, kTx = 17, kTransform = 56, kPen = 27, kBrush = 28, kProperties = 160, kLib = 217;
constexpr int kStroke = 1037, kContours = 1234;
constexpr int kNodes = 1000, kOpen = -79, kClosed = -30, kNodesData = -29;

// A tag loop can end at the last entry or on an error, so the scans ask this again after their
// loops.
bool ok(const BlockReaderYKC& r) { return !r.failed() && !r.hasErrorMsg(); }

// A typed object read: its dictionary, the type entry first, then the body the object's reader
// reads. A reference, an empty or unopened dictionary, or another first entry is not vouched for.
template <typename Body> bool scanObject(BlockReaderYKC& r, Body body)
{
    if (!r.dictOpen())
        return false;
    if (r.dictAtEnd())
        return false;
    int tag = 0;
    if (!r.readTag(tag) || tag != -2)
        return false;
    int stored = 0;
    // The stored type is only consumed; the caller has chosen the body by the entry that holds the
    // object.
    r.readValue(stored);
    if (!ok(r) || !body(r))
        return false;
    r.dictClose();
    return ok(r);
}

template <typename Body> bool scanObjectArray(BlockReaderYKC& r, Body body)
{
    if (!r.arrayOpen())
        return false;
    // An empty array passes. One refused object refuses the whole array, since the reader then no
    // longer stands at the start of an object.
    while (ok(r) && !r.dictAtEnd())
        if (!scanObject(r, body))
            return false;
    r.arrayClose();
    return ok(r);
}

// The entries every object's reader takes before its own: its history index and its type text.
bool scanObjectEntry(BlockReaderYKC& r, int tag)
{
    switch (tag) {
    case kHistoryIndex: {
        unsigned int v = 0;
        r.readValue(v);
        return true;
    }
    case kDataTypeText: r.skipString(); return true;
    // The form of an unknown entry's value is not known, so the caller cannot step past it and
    // gives up.
    default: return false;
    }
}

// The contour reader of a project file: its node texts and stored node bytes are read as values
// here; the bytes are decoded on first use, as at an eager opening.
bool scanContour(BlockReaderYKC& r)
{
    int tag = 0;
    while (ok(r) && r.readTag(tag)) {
        switch (tag) {
        case kTx:
            if (r.dictOpen()) {
                QTransform t;
                r.readTransform(t);
                r.dictClose();
            }
            break;
        case kNodes:
            if (!r.arrayOpen())
                return false;
            while (!r.dictAtEnd() && ok(r))
                r.skipString();
            r.arrayClose();
            break;
        case kOpen:
        case kClosed: {
            bool v = false;
            r.readValue(v);
            break;
        }
        case kNodesData:
            if (!r.skipRawData())
                return false;
            break;
        case kName: r.skipBytes(); break;
        // Unlike a shape and its content, a contour does not fall back on scanObjectEntry(), so a
        // history index or a type text refuses it too.
        default: return false;
        }
    }
    return ok(r);
}

bool scanContent(BlockReaderYKC& r)
{
    int tag = 0;
    while (ok(r) && r.readTag(tag)) {
        switch (tag) {
        case kNote:
        case kName: r.skipBytes(); break;
        case kContours:
            if (!scanObjectArray(r, scanContour))
                return false;
            break;
        default:
            if (!scanObjectEntry(r, tag))
                return false;
            break;
        }
    }
    return ok(r);
}

bool scanShape(BlockReaderYKC& r)
{
    int tag = 0;
    while (ok(r) && r.readTag(tag)) {
        switch (tag) {
        case kBooleanOperation:
        case kIgnored83:
        case kBrushIndex:
        case kPenIndex: {
            int v = 0;
            r.readValue(v);
            break;
        }
        case kService:
        case kNonSpacing:
        case kActive:
        case kLocked: {
            bool v = false;
            r.readValue(v);
            break;
        }
        case kElementDataId: {
            unsigned long long v = 0;
            r.readValue(v);
            break;
        }
        case kName: r.skipBytes(); break;
        case kOpacity: {
            double v = 0;
            r.readValue(v);
            break;
        }
        case kElementData:
            // Content that is only a reference to an object read earlier fails in scanObject():
            // its position counts read objects, and a scan creates none.
            if (!scanObject(r, scanContent))
                return false;
            break;
        case kTx:
        case kTransform:
            // The matrix reader: its six entries as numbers, anything else as a text.
            if (r.dictOpen()) {
                int inner = 0;
                while (r.readTag(inner)) {
                    if (inner >= -235 && inner <= -230) {
                        double v = 0;
                        r.readValue(v);
                    } else {
                        r.skipString();
                    }
                }
                r.dictClose();
            }
            break;
        case kPen:
            if (r.dictOpen()) {
                // The pen is built and dropped; reading it in full is what moves the reader
                // through its entries.
                QPen pen;
                r.readPen(pen);
                r.dictClose();
            }
            break;
        case kBrush:
            if (r.dictOpen()) {
                QBrush brush;
                r.readBrush(brush);
                r.dictClose();
            }
            break;
        case kProperties:
        case kLib:
            // As the shape reader steps over them: a dictionary whole, else a text.
            if (r.canOpenDict() && r.dictOpen())
                r.dictClose();
            else
                r.skipString();
            break;
        case kStroke: {
            QVariant map;
            r.readVariantDict(map);
            break;
        }
        default:
            if (!scanObjectEntry(r, tag))
                return false;
            break;
        }
    }
    return ok(r);
}

// Tags as the layer reader (61) knows them.
constexpr int kLayerNote = -20, kRecipe = -92, kSource = -93, kMark = -22, kColorFlag = -257, kFlags = -13;
constexpr int kAdvanceWidth = -17, kAdvanceHeight = -18, kMetricsLeft = -80, kMetricsRight = -81;
constexpr int kMetricsWidth = -82, kColorIx = -10, kColor = -9, kElements = 1235;

// The facts are filled while entries are read, so they count only when the result is true. A layer
// needs a width and a usable name; its shapes, height and colour may be missing.
bool scanLayer(BlockReaderYKC& r, const StorageInfo& storage, StoredLayerFacts& facts)
{
    bool widthRead = false, shapesRead = false, lowOpacity = false;
    int tag = 0;
    while (ok(r) && r.readTag(tag)) {
        switch (tag) {
        case kName: r.readValueUTF8(facts.name); break;
        case kLayerNote:
        case kRecipe:
        case kSource:
        case kMetricsLeft:
        case kMetricsRight:
        case kMetricsWidth: r.skipBytes(); break;
        case kMark:
        case kColorFlag: {
            int v = 0;
            r.readValue(v);
            break;
        }
        case kFlags: {
            // Starts at 1, which is visible. A stored 5 = 4 + 1 gives a visible service layer that
            // is not locked.
            int f = 1;
            r.readValue(f);
            facts.visible = f & 1;
            facts.locked = f & 2;
            facts.service = f & 4;
            break;
        }
        case kOpacity: {
            double v = 1;
            r.readValue(v);
            // Negated so that a NaN counts as low as well: 0.01 keeps the layer visible, 0.009
            // hides it.
            lowOpacity = !(v >= 0.01);
            break;
        }
        case kAdvanceWidth:
            // The limit of 100000 itself passes, with either sign, and a NaN is refused.
            r.readValue(facts.advanceWidth);
            // Out of range the reader takes the glyph's width, which is not known here.
            if (!(std::fabs(facts.advanceWidth) <= 100000))
                return false;
            widthRead = true;
            break;
        case kAdvanceHeight:
            r.readValue(facts.advanceHeight);
            facts.hasAdvanceHeight = true;
            break;
        case kActive: r.readValue(facts.active); break;
        case kColorIx: {
            int ix = -1;
            // An index outside the pool leaves the colour as it was: the caller's default or one
            // read before. If both an index and a colour are stored, the later valid entry wins.
            r.readValue(ix);
            const StorageInfo::Indices* indices = storage.indices;
            if (indices && ix >= 0 && ix < indices->colors.size())
                facts.colour = indices->colors.at(ix);
            break;
        }
        case kColor: r.readValue(facts.colour); break;
        case kElements:
            // A second array would be read after the first; only one is vouched for.
            if (shapesRead || !scanShapeArray(r))
                return false;
            shapesRead = true;
            break;
        case kLib: {
            QVariant lib;
            r.readVariantDict(lib);
            break;
        }
        default:
            if (!scanObjectEntry(r, tag))
                return false;
            break;
        }
    }
    if (!ok(r) || !widthRead)
        return false;
    // Applied after the last entry, because the flags may follow the opacity and would make the
    // layer visible again.
    if (lowOpacity)
        facts.visible = false;
    // An empty name is the font's master name, a located one ('@') a recipe: both are decided by
    // the reader.
    return !facts.name.isEmpty() && !facts.name.contains(QLatin1Char('@')) &&
           facts.name != QLatin1String("#instance");
}

} // namespace

std::shared_ptr<const StoredReadContext> contextOf(StorageInfo* storage)
{
    if (!storage)
        return nullptr;
    // Built once and then handed to later callers, so the bytes, settings and pools must be in the
    // storage before the first call; what is added to them afterwards does not reach the context.
    if (!storage->storedContext) {
        auto made = std::make_shared<StoredReadContext>();
        made->bytes = storage->fileBytes;
        made->formatVersion = storage->formatVersion;
        made->readFlags = storage->readFlags;
        // Copied rather than pointed to: the context may outlive the storage, which deletes its
        // pools.
        if (const StorageInfo::Indices* ix = storage->indices) {
            made->pens = ix->pens;
            made->brushes = ix->brushes;
            made->colors = ix->colors;
        }
        storage->storedContext = made;
    }
    return storage->storedContext;
}

// Unlike scanLayerArray() it accepts an empty array. On true the reader stands behind the array,
// where scanLayer() goes on with the layer's next entry.
bool scanShapeArray(BlockReaderYKC& r) { return scanObjectArray(r, scanShape); }

// The output grows layer by layer, so after false it may hold the earlier layers and must not be
// used. An array without layers is refused.
bool scanLayerArray(BlockReaderYKC& r, const StorageInfo& storage, const QColor& defaultColour,
                    QVector<StoredLayerFacts>& out)
{
    out.clear();
    if (!r.arrayOpen())
        return false;
    while (ok(r) && !r.dictAtEnd()) {
        StoredLayerFacts facts;
        // Set before the scan, which changes the colour only when the layer stores one.
        facts.colour = defaultColour;
        if (!scanObject(r, [&](BlockReaderYKC& in) { return scanLayer(in, storage, facts); }))
            return false;
        // A second layer of a name is renamed by the glyph.
        for (const StoredLayerFacts& earlier : out)
            if (earlier.name == facts.name)
                return false;
        out.append(std::move(facts));
    }
    r.arrayClose();
    return ok(r) && !out.isEmpty();
}

// Replaces the pools that pen, brush and colour indices point into, so that stored indices keep
// their meaning. Setting newerLayout makes contours read afterwards keep their nodes undecoded
// until first use. The bytes stay in the context: fileBytes is not set here.
void prepareStorage(StorageInfo& storage, const StoredReadContext& context)
{
    storage.newerLayout = true;
    storage.formatVersion = context.formatVersion;
    storage.readFlags = context.readFlags;
    StorageInfo::Indices* ix = storage.ensureIndices();
    ix->pens = context.pens;
    ix->brushes = context.brushes;
    ix->colors = context.colors;
}

} // namespace storedblocks

// The font as one block of the project formats: the top-level entries in their order, the small
// blocks without a record of their own (meta, settings, names, style tables, feature array), and
// the read that empties the font and dispatches every tag, older ones included.
#include "model/storage/blockvalueskip.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/preferences/ovrestoreround.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/progressnotifier.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/datablock.h"
#include "model/storage/parallelglyphreader.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <QElapsedTimer>
#include <QLoggingCategory>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// Carries the warnings about guideline and package tags that the reads below do not know.
Q_LOGGING_CATEGORY(lcPackageBlock, "orvanta.model.package.block")

constexpr int kTagIndexed = 1025, kTagDictIndexed = 29, kTagNames = 1010, kTagNamesOld = 85;
constexpr int kTagPen = 27, kTagBrush = 28, kTagColor = -9;
// Glyphs arrive in three shapes: kTagGlyphs is an array of bare objects, kTagGlyphsOld an array in
// which kTagGlyph precedes every object, and kTagGlyph alone is a single glyph at the top level.
constexpr int kTagGlyphsCount = -201, kTagUpm = -250, kTagGlyphs = 1201, kTagGlyphsOld = 1001, kTagGlyph = 11;
constexpr int kTagAxes = 207, kTagInstances = 212, kTagAxis = 214, kTagInstance = 211, kTagParameters = 205;
constexpr int kTagDefaultMaster = -191, kTagCurrentMaster = -192, kTagInterpolationFlags = -193;
constexpr int kTagClasses = 1026, kTagOtClasses = 118, kTagFeatures = 510, kTagOpenTypeFeatures = 522;
constexpr int kTagFeaturesFeaText = -295;
constexpr int kTagHinting = 100, kTagInfo = 202, kTagMeta = 201, kTagSettings = 304;
constexpr int kTagMasters = 1020, kTagDictFontMasters = 116, kTagKerning = 9, kTagMask = 95;
constexpr int kTagTables = 215, kTagColorFlag = -257, kTagLib = 217, kTagLookups = 524;
constexpr int kTagSearchStorage = -251, kTagSearchStorageOld = -151, kTagExpressionsUpdated = -325;
constexpr int kTagVariables = 204, kTagProjectPackageName = -291;
constexpr int kTagMetaCreator = -450, kTagMetaFormatVersion = -451, kTagMetaBuild = -452;
constexpr int kTagLiveMetrics = -480, kTagLiveAutoLayers = -481, kTagLiveExpressions = -482;
constexpr int kTagExportProfile = -483, kTagRoundCoordinatesInt = -484, kTagRoundCoordinates = -485;
// Four containers for guidelines: kTagGuideline holds one object, kTagGuidelinesCounted a number
// followed by that many small dicts, kTagFontGuidelines a dict. Inside that dict,
// kTagCustomGuidelines lists bare objects and kTagGuidelineTags lists tagged ones.
constexpr int kTagGuideline = 18, kTagGuidelinesCounted = 37, kTagFontGuidelines = 38;
constexpr int kTagCustomGuidelines = 1206, kTagGuidelineTags = 1006;
// Object types handed to readObject, not tags. The glyph type is also compared with what came back
// before a glyph joins the font.
constexpr int kGlyphType = 62, kGuidelineType = 51;
// The first is the least time between two progress reports of a save, the second the time a read
// must take before it reports progress at all.
constexpr int kProgressReportMs = 100;
constexpr int kProgressShowMs = 2500;
const char* const kMetaBuild = "8950";

// A writer can be JSON by flag alone, so this also holds without a storage or with a storage of
// another mode. With neither sign the output counts as binary.
bool jsonWriter(const BlockWriter& w) { return (w.flags & 2) || (w.storage() && w.storage()->mode == 5); }
bool jsonReader(const BlockReader& r) { return r.storage() && r.storage()->mode == 5; }

QString fromStd(const std::string& s) { return QString::fromUtf8(s.data(), int(s.size())); }

// Binary files always keep the session; JSON files only when the user asks for it.
bool sessionData(const BlockWriter& w, bool saveSessionJson) { return !jsonWriter(w) || saveSessionJson; }

// A guideline tag of the older top-level forms: which master value it sets.
enum class MetricLine { None, Ascender, Descender, Null, XHeight, CapsHeight, Measurement };

// The two runs, 126 to 131 and 41 to 46, name the same lines in the same order: 129 and 44 both
// give XHeight. Callers also use a result other than None as the test for a metric tag.
MetricLine metricLineOf(int tag)
{
    switch (tag) {
    case 126: case 41: return MetricLine::Ascender;
    case 127: case 42: return MetricLine::Descender;
    case 128: case 43: return MetricLine::Null;
    case 129: case 44: return MetricLine::XHeight;
    case 130: case 45: return MetricLine::CapsHeight;
    case 131: case 46: return MetricLine::Measurement;
    default: return MetricLine::None;
    }
}

// The identities of the glyphs taken into the font's list. A read makes its glyphs one after the
// other, so nearly every identity is above all the earlier ones and is known to be new without a
// lookup; only a glyph met again (a reference) or made before the others is looked for.
class SeenIdentities {
public:
    // Makes room in the vector only; the set for late identities grows as needed.
    void reserve(size_t count) { ascending.reserve(count); }
    // False when the identity was inserted before.
    bool insert(objId id)
    {
        // Worked through with 10, 12, 15, 12, 11, 11: the first three are appended, the second 12
        // is found by the search and refused, the first 11 goes into the set and counts as new,
        // and the second 11 is refused by the set.
        if (ascending.empty() || id > ascending.back()) {
            ascending.push_back(id);
            return true;
        }
        // The search needs a sorted vector, which holds because an identity is appended only when
        // it is above the last one. A late identity must therefore go to the set and never into
        // the vector.
        if (std::binary_search(ascending.begin(), ascending.end(), id))
            return false;
        return others.insert(id).second;
    }

private:
    // Strictly increasing, without duplicates.
    std::vector<objId> ascending;
    std::unordered_set<objId> others;
};

} // namespace

// --- writing ------------------------------------------------------------------------------------

void PackageImpl::collectNames(StorageInfo* storage) const
{
    // Gathers names in a fixed order: glyphs, kerning groups of the masters, kerning groups of the
    // font, feature classes. It has to run before writeNames, which writes the table as it finds
    // it.
    if (!storage || !package || !package->font)
        return;
    if (!package->font->glyphs.empty()) {
        // Sized once for the glyph names, which are most of the table.
        StorageInfo::Indices* ix = storage->ensureIndices();
        // The glyph count is capped at 1048576 before the cast to int. This limits the room made
        // in advance, not the names: with 3000000 glyphs the loop below still appends every name
        // and the table grows as it goes.
        const int wanted = ix->names.size() + int(std::min<size_t>(package->font->glyphs.size(), 1u << 20));
        ix->nameIndex.reserve(wanted);
        ix->names.reserve(wanted);
    }
    for (const ts::Glyph* g : package->font->glyphs)
        if (g)
            storage->appendName(fromStd(g->name));
    for (const PackageMaster& m : masters)
        for (const ts::KerningGlyphGroup& g : m.kerning.groups)
            storage->appendName(fromStd(g.name()));
    for (const ts::KerningGlyphGroup& g : package->font->kerning.groups)
        storage->appendName(fromStd(g.name()));
    if (const otl::FeaClasses* classes = package->font->getFeaGlyphGroups())
        for (const auto& c : classes->classes)
            storage->appendName(fromStd(c.name()));
}

// Writes the pools already held by the storage and creates none. Each entry has its own tag, by
// which _read_indexed_entry finds the pool again, and since entries keep their order, each returns
// to the same position within its pool.
void PackageImpl::writeIndexes(BlockWriter& w, StorageInfo* storage) const
{
    const StorageInfo::Indices* ix = storage ? storage->indices : nullptr;
    if (!ix)
        return;
    // The array is created with its final length, so the count must cover the three loops below: 2
    // pens, 1 brush and 4 colors make 7. Another pool would have to be added here as well.
    const int count = ix->pens.size() + ix->brushes.size() + ix->colors.size();
    if (count == 0 || !w.arrayCreate(kTagIndexed, count))
        return;
    for (const QPen& pen : ix->pens)
        w.appendPen(kTagPen, pen, true);
    for (const QBrush& brush : ix->brushes)
        w.appendBrush(kTagBrush, brush, true);
    for (const QColor& color : ix->colors)
        w.appendValueNoDefault(kTagColor, color);
    w.arrayClose();
}

// The names are bare strings without tags, so a name is known by its position alone. The read
// appends them in the same order and rebuilds the index from those positions.
void PackageImpl::writeNames(BlockWriter& w, StorageInfo* storage) const
{
    const StorageInfo::Indices* ix = storage ? storage->indices : nullptr;
    if (!ix || !w.arrayCreate(kTagNames, ix->names.size()))
        return;
    for (const QString& name : ix->names)
        w.appendString(name);
    w.arrayClose();
}

// Each value differs from the default passed beside it. _read_meta reads the three back without
// keeping them.
void PackageImpl::writeMeta(BlockWriter& w) const
{
    w.dictCreate(kTagMeta);
    w.appendValue(kTagMetaCreator, true, false);
    w.appendValue(kTagMetaFormatVersion, 8, 0);
    w.appendValue(kTagMetaBuild, QString::fromLatin1(kMetaBuild), QString());
    w.dictClose();
}

// The defaults given here must match the values readSettings sets before it reads, because an
// entry missing from the block comes back as that value.
void PackageImpl::writeSettings(BlockWriter& w) const
{
    w.dictCreate(kTagSettings);
    w.appendValue(kTagLiveMetrics, liveMetrics, true);
    w.appendValue(kTagLiveAutoLayers, liveAutoLayers, true);
    w.appendValue(kTagLiveExpressions, liveExpressions, true);
    // Only 1 and 2 have a spelling. With another value no entry is written, and readSettings then
    // leaves the field at 0.
    if (roundCoordinates == 1)
        w.appendValueNoDefault(kTagRoundCoordinates, QStringLiteral("round"));
    else if (roundCoordinates == 2)
        w.appendValueNoDefault(kTagRoundCoordinates, QStringLiteral("float"));
    w.dictClose();
}

// Returns true when the user wants the save stopped. The clock limits both the report and the
// question, so a stop is noticed at the first call made more than 100 ms after the last report.
// Without a notifier a save cannot be stopped here.
bool PackageImpl::writeDataBlock_stopped(BlockWriter& w, int done, int total, QElapsedTimer& clock)
{
    ProgressNotifier* progress = w.progressNotifier();
    if (!progress || clock.elapsed() <= kProgressReportMs)
        return false;
    if (progress->stopRequested())
        return true;
    // 250 of 1000 glyphs give 25. The total is never zero, since the callers come here only with a
    // list of glyphs that is not empty.
    progress->setProgress(int(done * 100.0 / total));
    clock.restart();
    return false;
}

// Writes the shared tables first, then the glyphs, then the rest of the font. The read takes tag
// after tag, so pools and names are filled before the glyphs that follow them are read.
void PackageImpl::writeDataBlock(BlockWriter& w)
{
    // Raised for the whole save. Every way out has to lower it again, the two early returns after
    // a stop included; a new return must do the same.
    saveInProgress.store(1);
    StorageInfo* storage = w.storage();
    const bool json = jsonWriter(w);
    if ((w.flags & 4) && !json)
        writeIndexes(w, storage);
    // Mode 2 excludes mode 5, so a writer that is JSON here is so by its flag. Such a save still
    // collects the names into the storage but leaves the table out of its output.
    if (storage && storage->mode == 2) {
        collectNames(storage);
        if (!json)
            writeNames(w, storage);
    }

    QList<ts::Glyph*> glyphs;
    if (package && package->font)
        for (ts::Glyph* g : package->font->glyphs)
            glyphs << g;
    // Goes ahead of the glyph list because readDataBlock uses the count to make room for the
    // glyphs and to work out its percentage.
    w.appendValue(kTagGlyphsCount, glyphs.size(), 0);
    w.appendValue(kTagUpm, package && package->style ? package->style->metrics.upm : 0.0, 0.0);
    if (!glyphs.isEmpty() && w.arrayCreate(kTagGlyphs, glyphs.size())) {
        QElapsedTimer clock;
        clock.start();
        // Encoding on several threads exists for this writer alone. For another kind of writer the
        // cast gives null and the glyphs are written one by one in the branch below.
        auto* compact = dynamic_cast<BlockWriterYKC*>(&w);
        const int threads = BlockWriterYKC::encodingThreads(glyphs.size());
        // The snapshots of history, and a save that accepts history states as it writes (an edit
        // of every object), stay on one thread.
        if (compact && storage && storage->mode == 2 && !storage->acceptHistory && threads > 1) {
            // The callbacks receive just an index, so the handles are built here in the order of
            // the glyph list and stay in place until the parallel call has returned.
            QList<ovObject> handles;
            handles.reserve(glyphs.size());
            for (ts::Glyph* g : glyphs)
                handles << ovGlyph(g, package);
            // Without an application object the first thread to ask is the main one: this one,
            // before the others decide what a contour may do there.
            ovRestoreRound::onMainThread();
            // The first two callbacks work on single glyphs and answer false for one without an
            // implementation object. The third receives the number prepared so far and can end the
            // run, which then returns false.
            const bool done = compact->appendObjectsParallel(
                handles, threads,
                [&](int i) {
                    GlyphImpl* g = ovGlyph(handles.at(i)).d();
                    return g && g->prepareWriteApart();
                },
                [&](int i) {
                    GlyphImpl* g = ovGlyph(handles.at(i)).d();
                    return g && g->importApart();
                },
                [&](int prepared) { return writeDataBlock_stopped(w, prepared, glyphs.size(), clock); });
            if (!done) {
                // The output is incomplete; the caller drops it.
                saveInProgress.store(0);
                return;
            }
        } else {
            for (int i = 0; i < glyphs.size(); ++i) {
                w.appendObject(ovGlyph(glyphs[i], package));
                if (writeDataBlock_stopped(w, i + 1, glyphs.size(), clock)) {
                    // The output is incomplete; the caller drops it.
                    saveInProgress.store(0);
                    return;
                }
            }
        }
        w.arrayClose();
    }

    const bool session = sessionData(w, ovPreferences::exportSessionYKJ());
    // Flag 0x100: one master written as a font of its own, without the design space.
    if (!noDesignSpace && !(w.flags & 0x100)) {
        // Empty lists are left out. clearForRead empties axes and instances before a read, so a
        // missing entry and an empty list come to the same.
        if (!axes.isEmpty() && w.arrayCreate(kTagAxes, axes.size())) {
            for (const ovAxis& a : axes)
                writeAxis(a, w, false);
            w.arrayClose();
        }
        if (!instances.isEmpty() && w.arrayCreate(kTagInstances, instances.size())) {
            for (const ovInstance& i : instances)
                writeInstance(w, i, false);
            w.arrayClose();
        }
        w.appendValue(kTagDefaultMaster, defaultMasterName, QString());
        // With a single master there is no choice to remember, so the entry is written from two
        // masters on.
        if (session && mastersCount(false) > 1)
            // The resolved name: a font opened from font data names no current master until one is
            // asked for, which happens later in this very save, so a second save would differ.
            w.appendValue(kTagCurrentMaster, currentMaster().name, QString());
    }
    w.appendValueNoDefault(kTagInterpolationFlags, interpolationFlags);
    writeGroups(w, storage);
    writeFeatures(w);
    writeHinting(w);
    writeInfo(w);
    writeMeta(w);
    writeSettings(w);
    writePackageMasters(w, false);
    writeCustomTables(w);
    // The default 0 is the value clearForRead gives the field, so a font without the entry reads
    // back the same.
    w.appendValue(kTagColorFlag, colorFlag, 0);
    if (!lib.isEmpty())
        w.writeVariantDict(kTagLib, QVariant(lib));
    if (session) {
        if (!currentSearch.isEmpty())
            w.appendValue(kTagSearchStorage, currentSearch);
        w.appendValue(kTagExpressionsUpdated, expressionsUpdated, false);
    }
    // Comes last, so that a save stopped among the glyphs returns before the history of the font
    // and its kerning containers is accepted. A container that is no history object gives null
    // from the cast and is passed over.
    if (storage && storage->acceptHistory) {
        acceptHistoryStates();
        for (const ovObject& k : kerningContainers)
            if (HistObjectImpl* h = HistObjectImpl::cast(k))
                h->acceptHistoryStates();
    }
    saveInProgress.store(0);
}

// --- reading ------------------------------------------------------------------------------------

bool PackageImpl::readSettings(BlockReader& r)
{
    // The fields are reset before the block is opened, so entries that are missing, or a block
    // that cannot be opened, leave these values instead of those of the font read before. They are
    // the defaults writeSettings uses.
    liveMetrics = true;
    liveAutoLayers = true;
    liveExpressions = true;
    roundCoordinates = 0;
    if (!r.dictOpen())
        return false;
    int tag = 0;
    // The reads below share this shape of loop: an error ends it first, then the end of the open
    // container, then a tag that cannot be read.
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
        switch (tag) {
        case kTagLiveMetrics: r.readValue(liveMetrics); break;
        case kTagLiveAutoLayers: r.readValue(liveAutoLayers); break;
        case kTagLiveExpressions: r.readValue(liveExpressions); break;
        // The number form goes straight into the field, while the text form below is translated.
        // If a block holds both, the later one wins.
        case kTagRoundCoordinatesInt: r.readValue(roundCoordinates); break;
        case kTagRoundCoordinates: {
            QString s;
            r.readValue(s);
            // Exactly as written: another spelling leaves the coordinates unset.
            roundCoordinates = s == QLatin1String("round") ? 1 : s == QLatin1String("float") ? 2 : 0;
            break;
        }
        // The value of an unknown setting is still read, so that the reader stands at the next
        // tag.
        default: {
            QString ignored;
            r.readValue(ignored);
            break;
        }
        }
    }
    r.dictClose();
    return true;
}

// Nothing is kept: the values are read to move past them. A tag that is not known is stepped over,
// and if that fails the loop ends but the dict is still closed.
void PackageImpl::_read_meta(BlockReader& r)
{
    if (!r.dictOpen())
        return;
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
        if (tag == kTagMetaBuild) {
            QString build;
            r.readValue(build);
        } else if (tag == kTagMetaFormatVersion) {
            int version = 0;
            r.readValue(version);
        } else if (tag == kTagMetaCreator) {
            bool creator = false;
            r.readValue(creator);
        } else if (!skipBlockValue(r)) {
            break;
        }
    }
    r.dictClose();
}

// Reads one pool entry and appends it, so its position is the number of entries of its kind before
// it. Without a storage there is no pool and the value is stepped over. False tells the caller to
// stop its loop.
bool PackageImpl::_read_indexed_entry(BlockReader& r, int tag)
{
    StorageInfo::Indices* ix = r.storage() ? r.storage()->ensureIndices() : nullptr;
    if (!ix)
        return skipBlockValue(r);
    switch (tag) {
    case kTagColor: {
        QColor c;
        r.readValue(c);
        ix->colors << c;
        return true;
    }
    case kTagPen: {
        QPen pen;
        r.readPen(pen);
        ix->pens << pen;
        return true;
    }
    case kTagBrush: {
        QBrush brush;
        r.readBrush(brush);
        ix->brushes << brush;
        return true;
    }
    default: return skipBlockValue(r);
    }
}

// Reads a whole block of pools, as an array or a dict, in place of the pools read before.
void PackageImpl::_read_indexed_2016_2(BlockReader& r, bool array)
{
    if (StorageInfo* s = r.storage()) {
        // Parts stepped over from here on take the new pools along.
        s->storedContext.reset();
        // The pools are emptied before the block is opened: positions count from zero again for
        // every block, and one that cannot be opened leaves them empty.
        StorageInfo::Indices* ix = s->ensureIndices();
        ix->pens.clear();
        ix->brushes.clear();
        ix->colors.clear();
    }
    if (!(array ? r.arrayOpen() : r.dictOpen()))
        return;
    int tag = 0;
    // dictAtEnd also serves as the test for the end of an array, here and in the other array
    // loops.
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag))
        if (!_read_indexed_entry(r, tag))
            break;
    if (array)
        r.arrayClose();
    else
        r.dictClose();
}

// Brings one glyph into the font and returns false when there is no font or no font glyph could be
// had, which ends the whole read. The callers have already dropped dead glyphs and repeated ones.
bool PackageImpl::_append_readed_glyph(const ovGlyph& glyph, int& count, ts::Font* font, bool complete)
{
    if (!glyph.isLive() || !font)
        return false;
    // Sorting the masks and setting the package come before completeData and tsGlyph, which work
    // on the glyph as it stands after these two steps.
    glyph.sortMaskLayers(false, true);
    glyph.setTsPackage(package);
    ++count;
    if (complete)
        if (GlyphImpl* gi = glyph.d())
            gi->completeData(false, false);
    ts::Glyph* g = glyph.tsGlyph(complete, 7);
    if (!g)
        return false;
    // The counterpart of completeData above: a glyph that is not completed now has its stored
    // layers set aside, after its font glyph has been obtained.
    if (!complete)
        if (GlyphImpl* gi = glyph.d())
            gi->setStoredLayersAside();
    // The font's identifier map finds a glyph already in it at once (a scan of the glyph list for
    // every glyph read made opening a large font quadratic); names and values are mapped in one
    // pass after the read, which costs a fraction of hashing them between the reads of glyphs.
    // The font takes a reference of its own; the application glyph keeps its one.
    if (font->appendGlyph(g))
        g->clone();
    // A glyph the font did not append is no error. It gets no extra reference and the read goes
    // on.
    return true;
}

// Handles one guideline of the older forms. Tag 18 is a free guideline and joins the list with
// this font as its owner; a metric tag instead sets a value of the current master, and its
// guideline object is not kept.
void PackageImpl::_accept_guideline_tag(QList<ovObject>& list, int tag, BlockReader& r)
{
    if (tag < kTagGuideline || tag > 131)
        return;
    if (tag == kTagGuideline) {
        ovObject o = r.readObject(kGuidelineType);
        if (o.isLive()) {
            if (GuideLineImpl* gi = ovGuideLine(o).d())
                gi->owner = ovObject(this);
            list << o;
        }
        return;
    }
    // The returns up to this test happen before readObject, so for a tag that is not accepted the
    // reader has not moved.
    const MetricLine line = metricLineOf(tag);
    if (line == MetricLine::None)
        return;
    ovGuideLine g(r.readObject(kGuidelineType));
    // The Null line has no field in the master, yet its object had to be read first to get past
    // it.
    if (!g.isValid() || line == MetricLine::Null)
        return;
    // The value goes to whichever master is current at this point of the read. Tag 126 with a
    // locked guideline centred at y 750 sets ascender to 750 and ascenderLocked to true.
    PackageMaster& m = currentMaster();
    const double y = g.centerPoint().y();
    const bool locked = g.isLocked();
    switch (line) {
    case MetricLine::Ascender: m.ascender = y; m.ascenderLocked = locked; break;
    case MetricLine::Descender: m.descender = y; m.descenderLocked = locked; break;
    case MetricLine::XHeight: m.xHeight = y; m.xHeightLocked = locked; break;
    case MetricLine::CapsHeight: m.capsHeight = y; m.capsHeightLocked = locked; break;
    case MetricLine::Measurement: m.measurement = y; m.measurementLocked = locked; break;
    default: break;
    }
}

// Replaces the list by the guidelines of one dict. A missing dict leaves the list empty and counts
// as success; an unknown tag returns false, and readDataBlock then gives up the file.
bool PackageImpl::_read_guidelines_2016_2(BlockReader& r, QList<ovObject>& list)
{
    // The owner is taken away before the handles are dropped, so that a guideline still held
    // elsewhere does not go on naming this font as its owner.
    for (const ovObject& o : list)
        if (GuideLineImpl* gi = ovGuideLine(o).d())
            gi->owner = ovObject();
    list.clear();
    if (!r.dictOpen())
        return true;
    int tag = 0;
    while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(tag)) {
        if (metricLineOf(tag) != MetricLine::None) {
            _accept_guideline_tag(list, tag, r);
        } else if (tag == kTagCustomGuidelines) {
            if (!r.arrayOpen())
                continue;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                ovObject o = r.readObject(kGuidelineType);
                if (!o.isLive())
                    continue;
                if (GuideLineImpl* gi = ovGuideLine(o).d())
                    gi->owner = ovObject(this);
                list << o;
            }
            r.arrayClose();
        } else if (tag == kTagGuidelineTags) {
            // Holds the same pairs of tag and object that older files have at the top level, so
            // free guidelines and metric lines go through the same function.
            if (!r.arrayOpen())
                continue;
            int inner = 0;
            while (!r.hasErrorMsg() && !r.dictAtEnd() && r.readTag(inner))
                _accept_guideline_tag(list, inner, r);
            r.arrayClose();
        } else {
            qCWarning(lcPackageBlock) << "Unexpected guideline tag" << tag;
            return false;
        }
    }
    r.dictClose();
    return true;
}

// Once true it stays true, since the caller passes the last answer back in. At 2500 ms the answer
// is still false, at 2501 ms it is true.
bool PackageImpl::checkProgress(BlockReader& r, bool shown, qint64 elapsedMs) const
{
    Q_UNUSED(r);
    if (shown)
        return true;
    return elapsedMs > kProgressShowMs;
}

// Empties the font but keeps the package and its font object, so pointers to those two stay good.
// The settings are not touched here; readSettings resets them itself.
void PackageImpl::clearForRead(bool snapshot)
{
    if (package && package->font) {
        ts::Font* font = package->font;
        font->clearGlyphs();
        if (otl::LayoutFea* layout = font->getLayoutFea())
            layout->clearFeaturesData(true);
    }
    instances.clear();
    axes.clear();
    customTables.clear();
    glyphIds.clear();
    lib.clear();
    colorFlag = 0;
    // A snapshot passes false here, as clearMastersKeeping does during a read.
    for (PackageMaster& m : masters)
        m.clear(!snapshot);
    masters.clear();
    // Reset together with the list, so that the cache cannot name a master that is gone.
    currentMasterCache = nullptr;
    defaultMasterName.clear();
}

// Empties the font, then takes tag after tag and fills the lists, the font and the masters. A part
// that returns false ends the read at once, before normaliseAfterLoad.
bool PackageImpl::readDataBlock(BlockReader& r)
{
    StorageInfo* storage = r.storage();
    const int mode = storage ? storage->mode : 2;
    // A model without a package gets one of its own. The package is built on the new style and
    // font before remove() is called on them; from then on both are reached through the package.
    if (!package) {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        package = new ts::Package(style, font);
        style->remove();
        font->remove();
        ownsPackage = true;
        enter(package->id, this);
    }
    if (package->style)
        package->style->source.kind = mode == 5 ? 21 : 20;
    // A snapshot differs in four ways: masters are cleared with another flag, glyphs are not
    // completed, shapes are not left on demand, and normaliseAfterLoad is told of it.
    const bool snapshot = mode == 3;
    clearForRead(snapshot);
    QElapsedTimer clock;
    clock.start();
    bool shown = false;
    // Stays at -1 until the count has been read, and no percentage is worked out before it is
    // above zero.
    int expectedGlyphs = -1;
    int glyphsRead = 0;
    // Glyphs of a file whose contours stay stored get their font data when first asked for it.
    const bool complete = !snapshot && !deferCompletion && !(storage && storage->newerLayout);
    QString rememberedCurrent;
    QList<ovObject> packageGuidelines;
    QList<PackageMaster> previousMasters;
    SeenIdentities appended;
    bool hadMasters = false;
    ts::Font* font = package->font;

    // 50 of 200 glyphs give 25. The limit of 100 matters when a file holds more glyphs than it
    // announced.
    const auto progressCheck = [&] {
        shown = checkProgress(r, shown, clock.elapsed());
        if (shown && expectedGlyphs > 0)
            lastProgress = std::min(100, glyphsRead * 100 / expectedGlyphs);
    };
    // The glyphs of the font's list may leave their shapes stored (StorageInfo::shapesOnDemand).
    const auto readGlyph = [&]() {
        // The flag is raised for this one readObject and lowered right after, so objects read for
        // other tags do not see it.
        if (storage)
            storage->glyphOnDemand = storage->shapesOnDemand && !snapshot;
        ovObject o = r.readObject(kGlyphType);
        if (storage)
            storage->glyphOnDemand = false;
        return o;
    };
    const auto appendGlyph = [&](const ovObject& o) {
        ovGlyph g(o);
        // True here means skipped, not appended: a dead object, one of another type or a glyph met
        // before does not stop the read. The identity is tested last, so only live glyphs are
        // recorded.
        if (!g.isLive() || g.type() != kGlyphType || !appended.insert(g.identity()))
            return true;
        return _append_readed_glyph(g, glyphsRead, font, complete);
    };
    const auto clearMastersKeeping = [&] {
        // The older records stay alive until the read ends: objects read so far may point at them.
        previousMasters += masters;
        for (PackageMaster& m : masters)
            m.clear(false);
        masters.clear();
        currentMasterCache = nullptr;
    };

    int tag = 0;
    // Top-level entries are accepted in whatever order they come, and a later single value
    // replaces an earlier one. Each branch has to consume its value, or the next readTag would
    // start inside it.
    while (!r.hasErrorMsg() && r.readTag(tag)) {
        progressCheck();
        switch (tag) {
        case kTagGlyphs: {
            if (!r.arrayOpen())
                break;
            // A long list is read ahead on other threads; the glyphs join the font here, in order.
            ParallelGlyphList apart(r, storage);
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                progressCheck();
                ovObject o;
                // When the parallel list has no object to give, the glyph is read here on this
                // thread, so the loop works with or without the other threads.
                if (!apart.take(o))
                    o = readGlyph();
                if (!appendGlyph(o))
                    return false;
            }
            if (storage)
                storage->glyphsReadApart += apart.takenCount();
            r.arrayClose();
            break;
        }
        case kTagGlyphsOld:
            if (!r.arrayOpen())
                break;
            while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                int inner = 0;
                // In this older list something other than a glyph is an error for the whole file.
                if (!r.readTag(inner) || inner != kTagGlyph)
                    return false;
                if (!appendGlyph(readGlyph()))
                    return false;
            }
            r.arrayClose();
            break;
        case kTagGlyph:
            if (!appendGlyph(readGlyph()))
                return false;
            break;
        case kTagMasters:
            clearMastersKeeping();
            if (!readPackageMasters(r, tag))
                return false;
            hadMasters = true;
            // Masters in this form displace the guidelines collected so far, which lose their
            // owner as well. The dict form below leaves the collected guidelines alone.
            for (const ovObject& o : packageGuidelines)
                if (GuideLineImpl* gi = ovGuideLine(o).d())
                    gi->owner = ovObject();
            packageGuidelines.clear();
            break;
        case kTagDictFontMasters:
            // The earlier masters go even if the dict cannot be opened; hadMasters is then left as
            // it was.
            clearMastersKeeping();
            if (!r.dictOpen())
                break;
            if (!readPackageMasters(r, tag))
                return false;
            r.dictClose();
            hadMasters = true;
            break;
        // Kerning at the top level belongs to the current master. An entry that does not open as a
        // dict empties that kerning instead of keeping the earlier one.
        case kTagKerning:
            if (r.dictOpen()) {
                if (!readKerningInfo(r, &currentMaster().kerning))
                    return false;
                r.dictClose();
            } else {
                currentMaster().kerning.clear();
            }
            break;
        case kTagMask: _read_mask_layer(currentMaster(), r); break;
        case kTagHinting:
            if (r.dictOpen()) {
                if (!readHinting(r))
                    return false;
                r.dictClose();
            }
            break;
        case kTagOtClasses:
            if (r.dictOpen()) {
                if (!readClasses_2016_1(r))
                    return false;
                r.dictClose();
            }
            break;
        case kTagClasses:
            if (r.arrayOpen()) {
                if (!readClasses_2016_2(r))
                    return false;
                r.arrayClose();
            }
            break;
        case kTagInfo:
            if (r.dictOpen()) {
                readInfo(r);
                r.dictClose();
            }
            break;
        case kTagMeta: _read_meta(r); break;
        case kTagSettings: readSettings(r); break;
        case kTagVariables: {
            // The objects are read to move past them; none is stored.
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd())
                    r.readObject();
                r.arrayClose();
            }
            break;
        }
        case kTagParameters:
            if (!readParameters(r, axes))
                return false;
            break;
        case kTagAxes:
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    ovAxis a;
                    if (!readAxis(r, a))
                        return false;
                    axes << a;
                }
                r.arrayClose();
            }
            break;
        // A single axis that cannot be read is dropped and the read goes on, while in the list
        // above it ends the read. Instances are treated the same way.
        case kTagAxis: {
            ovAxis a;
            if (readAxis(r, a))
                axes << a;
            break;
        }
        case kTagInstances:
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    ovInstance i;
                    if (!readInstance(r, i))
                        return false;
                    instances << i;
                }
                r.arrayClose();
            }
            break;
        case kTagInstance: {
            ovInstance i;
            if (readInstance(r, i))
                instances << i;
            break;
        }
        case kTagTables:
            if (!readCustomTables(r))
                return false;
            break;
        case kTagLib:
            // A lib that fails to read is emptied, so no half of it stays.
            if (!ovLayer::readLib(r, lib))
                lib.clear();
            break;
        case kTagFeatures:
            if (r.dictOpen()) {
                if (!readFeatures(r))
                    return false;
                r.dictClose();
            }
            break;
        case kTagFeaturesFeaText: readFeaturesFea(r); break;
        case kTagOpenTypeFeatures:
            if (!readOpenTypeFeatures(r))
                return false;
            break;
        case kTagIndexed: _read_indexed_2016_2(r, true); break;
        case kTagDictIndexed: _read_indexed_2016_2(r, false); break;
        case kTagNames:
        case kTagNamesOld:
            if (r.arrayOpen()) {
                while (!r.hasErrorMsg() && !r.dictAtEnd()) {
                    QString name;
                    r.readValueUTF8(name);
                    if (storage)
                        storage->ensureIndices()->names << name;
                }
                if (storage) {
                    // The index is rebuilt whole: a name listed twice keeps its first position.
                    StorageInfo::Indices* ix = storage->ensureIndices();
                    ix->nameIndex.clear();
                    ix->nameIndex.reserve(ix->names.size());
                    // Runs backwards because insert replaces the earlier value of a key. For A, B,
                    // A the last A is entered as 2, B as 1, and then the first A overwrites 2 with
                    // 0.
                    for (int i = ix->names.size() - 1; i >= 0; --i)
                        ix->nameIndex.insert(ix->names[i], i);
                }
                r.arrayClose();
            }
            break;
        case kTagGuidelinesCounted: {
            int count = 0;
            r.readValue(count);
            // The count alone is not relied on: an error or the end of the container also ends the
            // loop, and a count of zero or less skips it.
            for (int i = 0; i < count && !r.hasErrorMsg() && !r.dictAtEnd(); ++i) {
                if (!r.dictOpen())
                    break;
                int inner = 0;
                if (r.readTag(inner))
                    _accept_guideline_tag(packageGuidelines, inner, r);
                r.dictClose();
            }
            break;
        }
        case kTagFontGuidelines:
            if (!_read_guidelines_2016_2(r, packageGuidelines))
                return false;
            break;
        case kTagDefaultMaster: r.readValue(defaultMasterName); break;
        // Kept aside because writeDataBlock puts this name ahead of the masters, so the master it
        // names may not have been read yet.
        case kTagCurrentMaster: r.readValue(rememberedCurrent); break;
        case kTagInterpolationFlags: r.readValue(interpolationFlags); break;
        case kTagGlyphsCount:
            r.readValue(expectedGlyphs);
            // The count comes before the list: the maps the glyphs go into get their room at once
            // instead of rehashing as they grow. A damaged count gets no more room than the file's
            // bytes could hold glyphs.
            if (expectedGlyphs > 0 && storage && !storage->fileBytes.isEmpty()) {
                // With 1000000 glyphs announced in a file of 160000 bytes, room is made for 10000.
                // The list may still grow past that.
                const size_t room = std::min(size_t(expectedGlyphs), size_t(storage->fileBytes.size()) / 16);
                appended.reserve(room);
                if (font)
                    font->expectGlyphs(room);
                otl::_names.reserve(room);
            }
            break;
        case kTagUpm: {
            double upm = 0;
            r.readValue(upm);
            if (package->style)
                package->style->metrics.upm = upm;
            break;
        }
        case kTagSearchStorage:
        case kTagSearchStorageOld: r.readValue(currentSearch); break;
        case kTagColorFlag: r.readValue(colorFlag); break;
        case kTagProjectPackageName: {
            QString ignored;
            r.readValueUTF8(ignored);
            break;
        }
        case kTagExpressionsUpdated: r.readValue(expressionsUpdated); break;
        case kTagLookups:
            // VOLT projects are kept by a subsystem that is not part of the model yet.
            skipBlockValue(r);
            break;
        default:
            if (metricLineOf(tag) != MetricLine::None || tag == kTagGuideline) {
                _accept_guideline_tag(packageGuidelines, tag, r);
                break;
            }
            qCWarning(lcPackageBlock) << "Unexpected package tag:" << tag;
            // Unlike an unknown guideline tag, an unknown entry at this level is counted and
            // stepped over, and the read goes on.
            ++unexpectedTags;
            skipBlockValue(r);
            break;
        }
    }
    // After an error the pending guidelines and current master are not handed over, and the font
    // is not normalised.
    if (r.hasErrorMsg())
        return false;
    // Both are set before the call, as normaliseAfterLoad receives neither of them as an argument.
    pendingGuidelines = packageGuidelines;
    pendingCurrentMaster = rememberedCurrent;
    normaliseAfterLoad(hadMasters, snapshot);
    return true;
}

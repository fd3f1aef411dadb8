// Mark attachment: MarkArray reading and writing, class naming from anchor heights, markClass and
// "pos base"/"pos mark" text, anchors onto font glyphs, VOLT and glyph edits.
#include "tessaron/opentype/LpMarkToBase.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"
#include "tessaron/core/Axes.h"
#include "tessaron/core/Glyph.h"

#include <algorithm>
#include <cmath>

namespace otl {

namespace {

// Implements the mark side of GPOS attachment, and on top of it a subtable that attaches marks to
// bases or, by its lookup type, to other marks. Marks and bases are each a coverage with a
// parallel record list: a mark record names a class, and a base record has one anchor slot per
// class under the same number. The class count must therefore be known before base records are
// built. Class names come from makeMarkClassesNamesIDs or getVOLT; until one has registered them,
// names are empty, and base rules and font anchors leave those classes out.
const std::string kNoName;

// The number is a literal passed by the caller, so the logged text stays the same when code moves.
void warn(const char* text, int line) { ts::eLog << text << "../opentype/lp_marktobase " << line << std::endl; }

// A negative indent counts as 0; cast directly to unsigned long, -1 would become a huge width.
std::string indentOf(int32_t indent) { return ts::__ident(static_cast<unsigned long>(std::max(indent, 0))); }

} // namespace

void checkMarkClassesDefined(const std::vector<bool>& used, ProblemsMap& errors)
{
    // One class without a mark is enough to report the problem under key 0. With no classes at all
    // nothing is reported.
    if (std::find(used.begin(), used.end(), false) != used.end())
        errors[0].insert(NotAllMarkClassesDefined);
}

// The link to the named coverages is not copied. The class ids are then looked up through the
// target's own link, so both objects need the same set of names for an id to mean the same class.
LpMarkTo& LpMarkTo::operator=(const LpMarkTo& other)
{
    if (this != &other) {
        markCoverage = other.markCoverage;
        markRecords = other.markRecords;
        classCount = other.classCount;
        markClassIds = other.markClassIds;
    }
    return *this;
}

// The two lists can differ in length, for example after getBinMarkArray has only warned about a
// mismatch. This bound lets loops index the records and advance a coverage iterator together.
uint32_t LpMarkTo::markCount() const
{
    return static_cast<uint32_t>(std::min<size_t>(markRecords.size(), markCoverage.size()));
}

// Marks whose class number is not below classCount are passed over, as they have no slot in the
// result.
std::vector<bool> LpMarkTo::usedClasses() const
{
    std::vector<bool> used(classCount, false);
    for (const MarkRecord& r : markRecords)
        if (r.markClass < classCount)
            used[r.markClass] = true;
    return used;
}

// Gives the shared empty string when the class has no id, its id is 0 or there are no named
// coverages. Callers test for that to skip a class, and since a reference is returned, the empty
// string has to outlive the call.
const std::string& LpMarkTo::className(uint16_t c) const
{
    if (c >= markClassIds.size() || !markClassIds[c] || !namedCoverages || !*namedCoverages)
        return kNoName;
    return (*namedCoverages)->getMarkClassName(markClassIds[c]);
}

const std::string& LpMarkTo::classBaseName(uint16_t c) const
{
    if (c >= markClassIds.size() || !markClassIds[c] || !namedCoverages || !*namedCoverages)
        return kNoName;
    return (*namedCoverages)->getMarkClassBaseName(markClassIds[c]);
}

// Meant to run once: filled markClassIds end it at once. The ids are set to 0 before the checks
// below, so an early return also counts as done, and later calls leave those classes unnamed.
void LpMarkTo::makeMarkClassesNamesIDs(const ts::Font* font)
{
    if (!markClassIds.empty())
        return;
    markClassIds.assign(classCount, 0);
    // The loop below advances the coverage iterator once per record, so with unequal lengths it
    // could run past the end.
    if (markRecords.size() != markCoverage.size()) {
        warn("Layout parsing warning 0003: ", 270);
        return;
    }
    if (!namedCoverages || !*namedCoverages)
        return;
    std::vector<std::list<unsigned>> glyphs(classCount);
    auto g = markCoverage.glyphs().begin();
    for (const MarkRecord& r : markRecords) {
        if (r.markClass < classCount)
            glyphs[r.markClass].push_back(*g);
        ++g;
    }
    std::unordered_set<std::string> names;
    (*namedCoverages)->getMarkClassesNames(names);
    std::vector<MarkClassPosType> positions;
    if (font)
        takeMarkPosifionForClass(positions, font);
    // Without a font nothing has been measured, so all classes become unclear and get the "m."
    // prefix.
    positions.resize(classCount, MarkPosUnclear);
    for (uint16_t i = 0; i < classCount; ++i) {
        const char* prefix = positions[i] == MarkPosAbove ? "t." : positions[i] == MarkPosBelow ? "b." : "m.";
        markClassIds[i] = (*namedCoverages)->addMarkClass(prefix, i, glyphs[i], names);
    }
}

// The middle half of the box counts as unclear, since a quarter of the height is cut off at both
// ends. For a box from 0 to 700 the margin is 175: y = 600 is above, y = 100 is below, and y =
// 525, exactly on the limit, is unclear. Without a usable box the sign of y decides.
MarkClassPosType LpMarkTo::getAnchorPosition(const AnchorTable& anchor, const ts::Rect& box) const
{
    const double y = anchor.y;
    if (box.empty || box.left > box.right)
        return y > 0 ? MarkPosAbove : y < 0 ? MarkPosBelow : MarkPosUnclear;
    const double y0 = box.bottom, y1 = box.top;
    // Truncation keeps the margin whole: a height of 503 gives 125, not 125.75.
    const double q = y0 > y1 ? 0 : std::trunc((y1 - y0) * 0.25);
    // If the bottom lies above the top, the margin and both limits become 0, so the sign of y
    // decides here too.
    const double top = (y1 < y0 ? 0 : y1) - q;
    const double bottom = (y0 > y1 ? 0 : y0) + q;
    if (y > top)
        return MarkPosAbove;
    if (y < bottom)
        return MarkPosBelow;
    return MarkPosUnclear;
}

// Unclear votes are ignored and the others must agree: above, unclear, above gives above, while
// above and below together give unclear. An empty list is unclear as well.
MarkClassPosType LpMarkTo::makeResPosition(const std::vector<MarkClassPosType>& codes) const
{
    MarkClassPosType result = MarkPosUnclear;
    for (MarkClassPosType c : codes) {
        if (c == MarkPosUnclear)
            continue;
        if (result != MarkPosUnclear && c != result)
            return MarkPosUnclear;
        result = c;
    }
    return result;
}

void LpMarkTo::dumpFeaMarkClass(std::ostream& out, uint32_t markIndex, int32_t indent) const
{
    if (markIndex >= markCount())
        return;
    const MarkRecord& r = markRecords[markIndex];
    out << indentOf(indent) << "markClass " << dumpFeaGlyphName(markCoverage.getGlyph(int32_t(markIndex))) << ' ';
    r.anchor.dumpFea(out);
    out << " @" << className(r.markClass) << ";" << std::endl;
}

// Goes through the marks once per class, so the statements of one class stand together instead of
// following coverage order. Marks with a class number outside classCount are not written.
void LpMarkTo::dumpFeaMarkClasses(std::ostream& out, int32_t indent) const
{
    const uint32_t n = markCount();
    for (uint16_t c = 0; c < classCount; ++c)
        for (uint32_t i = 0; i < n; ++i)
            if (markRecords[i].markClass == c)
                dumpFeaMarkClass(out, i, indent);
}

// Adds one coverage per class in class order, empty classes included, so with an empty list on
// entry the position in it is the class number. The arrays are heap-allocated and left to the
// caller to free.
void LpMarkTo::getCoveragesByClasses(std::list<GlyphIDsArr*>& list) const
{
    std::vector<std::list<unsigned>> glyphs(classCount);
    auto g = markCoverage.glyphs().begin();
    for (uint32_t i = 0; i < markCount(); ++i, ++g)
        if (markRecords[i].markClass < classCount)
            glyphs[markRecords[i].markClass].push_back(*g);
    for (const std::list<unsigned>& l : glyphs) {
        auto* a = new GlyphIDsArr(namedCoverages);
        a->set(l);
        a->ordered = 1;
        list.push_back(a);
    }
}

// Needs markCoverage to be set already, because it caps the reservation and is compared with the
// count at the end. Anchor offsets count from the array start, not from the subtable. A differing
// count is only logged and all records read are kept.
void LpMarkTo::getBinMarkArray(ot::Stream* s, uint32_t at)
{
    s->seekg(at);
    const uint16_t count = s->us();
    checkRead(s);
    markRecords.reserve(markRecords.size() + std::min<size_t>(count, markCoverage.size()));
    for (uint32_t i = 0; i < count; ++i) {
        // Records of 4 bytes follow the 2-byte count, so record 2 starts at at + 10. Reading the
        // previous anchor moved the stream, hence the seek in each round.
        s->seekg(at + 2 + 4 * i);
        MarkRecord r;
        r.markClass = s->us();
        const uint16_t anchorOffset = s->us();
        checkRead(s);
        r.anchor.getBin(s, at + anchorOffset);
        markRecords.push_back(std::move(r));
    }
    if (markCoverage.size() != count)
        warn("Layout parsing warning 0001: ", 108);
}

// indices stays in coverage order, while sorted holds positions into it. The caller needs both:
// sorted picks the records, and the two together give the glyph order of the written coverage.
void LpMarkTo::markIndices(const GlyphOrder& order, std::vector<uint16_t>& indices, std::vector<uint16_t>& sorted) const
{
    indices.clear();
    auto g = markCoverage.glyphs().begin();
    for (uint32_t i = 0; i < markCount(); ++i, ++g)
        indices.push_back(order.indexByGlyphID(*g));
    sorted = LookupSubtable::sortIndices(indices);
}

// Leaves zeros for the anchor offsets and reports where the array starts, so that
// dumpBinMarkAnchors can patch them later. Both calls must get the same sorted list, or offsets
// would land in the wrong records.
void LpMarkTo::dumpBinMarkArray(ot::Stream* s, const std::vector<uint16_t>& sorted, uint32_t& arrayStart) const
{
    arrayStart = currentWritePos(s);
    s->us(static_cast<uint16_t>(sorted.size()));
    for (uint16_t i : sorted) {
        s->us(markRecords[i].markClass);
        s->us(0);
    }
}

void LpMarkTo::dumpBinMarkAnchors(ot::Stream* s, const std::vector<uint16_t>& sorted, uint32_t arrayStart) const
{
    for (size_t i = 0; i < sorted.size(); ++i) {
        // The offset field comes after the 2-byte count and the record's own 2-byte class, so for
        // i = 2 it lies at arrayStart + 12.
        dumpCurrentOffset(s, arrayStart, arrayStart + 4 + 4 * uint32_t(i));
        markRecords[sorted[i]].anchor.dumpBin(s);
    }
}

// Anchors are appended without looking for one of the same name, so a second run adds them again.
// A missing glyph, anchor or glyph data ends the call without effect.
void LpMarkTo::add_anchor(ts::Glyph* glyph, const AnchorTable* anchor, const std::string& name, ts::Style* style,
                          const ot::ItemVariationStore* store) const
{
    if (!glyph || !anchor)
        return;
    ts::TessaronData* data = glyph->tsData();
    if (!data)
        return;
    auto append = [&name](ts::Layer& layer, double x, double y) {
        ts::Anchor a;
        a.x = ts::OtValue(x);
        a.y = ts::OtValue(y);
        a.name = name;
        layer.anchors.push_back(a);
    };
    if (style && store && anchor->hasVariations()) {
        // Every master layer takes the anchor moved by the deltas at its own design position.
        auto delta = [store](const DeviceTable* d, const std::vector<double>& at) {
            // A missing device table, or one that is not a variation index, moves the anchor by 0.
            return d && d->variationIndex ? store->itemDelta(at, d->outerIndex, d->innerIndex) : 0.0;
        };
        bool placed = false;
        for (ts::Layer& layer : data->layers) {
            ts::DesignPosition position;
            style->axes.decodeMasterPosition(layer.name, position);
            std::vector<double> normalized;
            // A layer whose position cannot be normalized gives no point at which to evaluate the
            // deltas, so it gets no anchor.
            if (!style->axes.normalizePosition(normalized, position))
                continue;
            append(layer, anchor->x + delta(anchor->xDevice, normalized), anchor->y + delta(anchor->yDevice, normalized));
            placed = true;
        }
        // If no layer took the anchor, control falls through and the active layer gets it at its
        // undisplaced position.
        if (placed)
            return;
    }
    if (ts::Layer* layer = data->activeLayer())
        append(*layer, anchor->x, anchor->y);
}

// Marks get the class name with a leading underscore and bases get it bare, so a class called top
// gives "_top" on the mark and "top" on the base. The font is used unchecked here;
// putAnchorsToFontGlyphs tests it for null first.
void LpMarkTo::putMarkAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store) const
{
    const uint32_t n = markCount();
    for (uint16_t c = 0; c < classCount; ++c) {
        const std::string& name = className(c);
        if (name.empty())
            continue;
        auto g = markCoverage.glyphs().begin();
        for (uint32_t i = 0; i < n; ++i, ++g)
            if (markRecords[i].markClass == c)
                add_anchor(font->findName(_names.name(*g), false, false), &markRecords[i].anchor, "_" + name, style,
                           store);
    }
}

// The flag is only ever raised here, not reset, so the caller has to pass it in as false.
void LpMarkTo::deleteMarks(const GlyphIDsSet& set, bool& removed)
{
    std::list<unsigned> kept;
    std::vector<MarkRecord> records;
    size_t i = 0;
    for (unsigned g : markCoverage.glyphs()) {
        const bool hasRecord = i < markRecords.size();
        if (set.contains(g)) {
            removed = true;
        } else {
            kept.push_back(g);
            if (hasRecord)
                records.push_back(std::move(markRecords[i]));
        }
        ++i;
    }
    if (removed) {
        markCoverage.set(kept);
        markRecords = std::move(records);
    }
}

// A target's position in the list becomes its class number, limited to what 16 bits can hold.
// Glyphs are added behind those already covered, and one record is appended for each, so both
// lists grow in the same order.
void LpMarkTo::getVOLT(const volt::Coverage_to& targets, std::vector<std::string>& classNames,
                       const volt::VoltGlyphNames& glyphNames, const volt::VoltAnchorsList& anchors)
{
    classCount = static_cast<uint16_t>(std::min<size_t>(targets.size(), 0xFFFF));
    for (const auto& t : targets)
        classNames.push_back(t.second);
    std::list<unsigned> glyphs = markCoverage.glyphs();
    uint16_t b = 0;
    for (auto t = targets.begin(); t != targets.end() && b < classCount; ++t, ++b) {
        std::list<unsigned> ids;
        glyphNames.getGlyphIds(t->first, ids);
        for (unsigned id : ids) {
            glyphs.push_back(id);
            // A mark for which no anchor is found still gets a record with a default anchor;
            // leaving it out would shift the records after it against the coverage.
            MarkRecord r;
            r.markClass = b;
            if (const volt::VoltPosData* p = anchors.getGlyphAnchor("MARK_" + t->second, id, 1))
                r.anchor.getVOLT(*p);
            markRecords.push_back(std::move(r));
        }
    }
    markCoverage.set(glyphs);
    markClassIds.clear();
    if (!namedCoverages || !*namedCoverages) {
        // Ids of 0 keep one entry per class while className returns the empty string for them.
        markClassIds.assign(classCount, 0);
        return;
    }
    std::unordered_set<std::string> names;
    (*namedCoverages)->getMarkClassesNames(names);
    // classNames may already have held names on entry, so indexing counts back from its end: with
    // 2 older names and 3 new classes, class 0 uses entry 2.
    for (uint16_t c = 0; c < classCount; ++c)
        markClassIds.push_back((*namedCoverages)->addMarkClass(classNames[classNames.size() - classCount + c], names));
}

// The names are appended one per class, empty ones included. LpMarkToBase::dumpVOLT passes an
// empty vector and can then index it by class number.
void LpMarkTo::dumpVOLT(volt::Coverage_to& targets, std::vector<std::string>& classNames,
                        const volt::VoltGlyphNames& glyphNames, volt::VoltAnchorsList& anchors) const
{
    for (uint16_t c = 0; c < classCount; ++c)
        classNames.push_back(classBaseName(c));
    const uint32_t n = markCount();
    for (uint16_t c = 0; c < classCount; ++c) {
        const std::string& base = classBaseName(c);
        GlyphIDsArr marks(namedCoverages);
        std::list<unsigned> glyphs;
        auto g = markCoverage.glyphs().begin();
        for (uint32_t i = 0; i < n; ++i, ++g) {
            if (markRecords[i].markClass != c)
                continue;
            glyphs.push_back(*g);
            auto* p = new volt::VoltPosData;
            markRecords[i].anchor.dumpVOLT(*p);
            // The prefix keeps a glyph's mark anchor apart from a base anchor of the same class on
            // that glyph, and getVOLT looks marks up under the same prefix.
            anchors.setGlyphAnchor("MARK_" + base, *g, 1, p);
        }
        marks.set(glyphs);
        // A class without marks also gets its target; skipping it would shift the numbers of later
        // classes when the targets are read back.
        targets.emplace_back(marks.dumpVOLTCoverage(&glyphNames), base);
    }
}

// LpMarkTo and LookupSubtable each hold a namedCoverages of their own, so the link goes to both,
// and code in this class has to qualify the name.
LpMarkToBase::LpMarkToBase(NamedCoverages** link, LookupType type)
    : LpMarkTo(link), LookupSubtable(GPOS, type, link), baseCoverage(link)
{
}

LpMarkToBase::LpMarkToBase(const LpMarkToBase& other)
    : LpMarkTo(other.LpMarkTo::namedCoverages), LookupSubtable(other), baseCoverage(other.LookupSubtable::namedCoverages)
{
    *this = other;
}

LpMarkToBase& LpMarkToBase::operator=(const LpMarkToBase& other)
{
    if (this != &other) {
        LpMarkTo::operator=(other);
        tableType = other.tableType;
        lookupType = other.lookupType;
        baseCoverage = other.baseCoverage;
        baseRecords = other.baseRecords;
    }
    return *this;
}

uint32_t LpMarkToBase::baseCount() const
{
    return static_cast<uint32_t>(std::min<size_t>(baseRecords.size(), baseCoverage.size()));
}

// Each anchor casts one vote, judged against the box of the glyph that carries it, and
// makeResPosition merges the votes per class. rowsOf supplies the anchor rows of glyph i, so a
// glyph may have several; mark-to-base supplies one. count must not exceed the size of attached,
// and font must not be null.
void LpMarkTo::classPositions(const GlyphIDsArr& attached, uint32_t count, const AnchorRows& rowsOf,
                              std::vector<MarkClassPosType>& positions, const ts::Font* font) const
{
    std::vector<std::vector<MarkClassPosType>> codes(classCount);
    // Looking a glyph up may rebuild the font's name index, which is no change of the font.
    auto* f = const_cast<ts::Font*>(font);
    const ts::GlyphsR resolver(&f->glyphs);
    std::vector<const MarkClassAnchors*> rows;
    auto g = attached.glyphs().begin();
    for (uint32_t i = 0; i < count; ++i, ++g) {
        const ts::Glyph* glyph = f->findName(_names.name(*g), false, false);
        // A glyph missing from the font has no box to measure against, so its anchors cast no
        // vote.
        if (!glyph)
            continue;
        const ts::Rect box = glyph->boundingBox(resolver, ts::Matrix(), true, false, false);
        rows.clear();
        rowsOf(i, rows);
        for (const MarkClassAnchors* r : rows)
            for (uint16_t c = 0; c < classCount && c < r->size(); ++c)
                if ((*r)[c])
                    codes[c].push_back(getAnchorPosition(*(*r)[c], box));
    }
    positions.resize(classCount);
    for (uint16_t c = 0; c < classCount; ++c)
        positions[c] = makeResPosition(codes[c]);
}

void LpMarkToBase::takeMarkPosifionForClass(std::vector<MarkClassPosType>& positions, const ts::Font* font) const
{
    classPositions(
        baseCoverage, baseCount(),
        [this](uint32_t b, std::vector<const MarkClassAnchors*>& rows) { rows.push_back(&baseRecords[b]); },
        positions, font);
}

// The order matters: the mark coverage has to be set before getBinMarkArray, and classCount before
// the base records, whose width it defines. Records are appended, so the object should hold none
// on entry.
void LpMarkToBase::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    if (s->us() != 1)
        throw ot::Exception(26);
    const uint16_t markCoverageOffset = s->us();
    const uint16_t baseCoverageOffset = s->us();
    const uint16_t classes = s->us();
    const uint16_t markArray = s->us();
    const uint16_t baseArray = s->us();
    // The header fields are read in one run because the coverage reads that follow move the stream
    // away.
    checkRead(s);
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + markCoverageOffset, order);
    markCoverage.set(glyphs);
    glyphs.clear();
    Coverage::getBinCoverage(glyphs, s, offset + baseCoverageOffset, order);
    baseCoverage.set(glyphs);
    classCount = classes;
    getBinMarkArray(s, offset + markArray);

    const uint32_t at = offset + baseArray;
    s->seekg(at);
    const uint16_t count = s->us();
    checkRead(s);
    baseRecords.reserve(baseRecords.size() + std::min<size_t>(count, baseCoverage.size()));
    for (uint32_t i = 0; i < count; ++i) {
        MarkClassAnchors r;
        r.resize(classCount, nullptr);
        for (uint32_t k = 0; k < classCount; ++k) {
            // The offsets form a table with one row per base and one column per class, after the
            // 2-byte count. With 3 classes, base 2 and class 1 have index 7, so the field is at at
            // + 16.
            s->seekg(at + 2 + 2 * (i * classCount + k));
            const uint16_t anchorOffset = s->us();
            checkRead(s);
            // Offset zero means that this base has no anchor for the class, and the slot stays
            // null.
            if (anchorOffset) {
                r[k] = new AnchorTable;
                r[k]->getBin(s, at + anchorOffset);
            }
        }
        baseRecords.push_back(std::move(r));
    }
    if (baseCoverage.size() != count)
        warn("Layout parsing warning 0002:", 111);
}

// Lays out the header, mark array, base array, mark anchors, base anchors and then both coverages.
// Offsets start as zero, and each dumpCurrentOffset has to come directly before the data it points
// to, since it records the current write position.
void LpMarkToBase::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    const uint32_t start = currentWritePos(s);
    s->us(1);
    s->us(0);
    s->us(0);
    s->us(classCount);
    s->us(0);
    s->us(0);
    std::vector<uint16_t> markIdx, markSorted;
    markIndices(order, markIdx, markSorted);
    std::vector<uint16_t> baseIdx;
    auto g = baseCoverage.glyphs().begin();
    for (uint32_t i = 0; i < baseCount(); ++i, ++g)
        baseIdx.push_back(order.indexByGlyphID(*g));
    const std::vector<uint16_t> baseSorted = sortIndices(baseIdx);

    // The header has 2-byte fields: mark coverage offset at 2, base coverage offset at 4, class
    // count at 6, mark array offset at 8 and base array offset at 10.
    dumpCurrentOffset(s, start, start + 8);
    uint32_t markArray = 0;
    dumpBinMarkArray(s, markSorted, markArray);
    dumpCurrentOffset(s, start, start + 10);
    const uint32_t baseArray = currentWritePos(s);
    s->us(static_cast<uint16_t>(baseSorted.size()));
    // Reserves a field for each base and class; 4 bases with 3 classes take 12 fields or 24 bytes.
    // Fields not patched below stay 0, which getBin reads as no anchor.
    for (size_t i = 0; i < baseSorted.size() * classCount; ++i)
        s->us(0);
    dumpBinMarkAnchors(s, markSorted, markArray);
    for (size_t u = 0; u < baseSorted.size(); ++u) {
        const MarkClassAnchors& r = baseRecords[baseSorted[u]];
        for (uint32_t c = 0; c < classCount && c < r.size(); ++c) {
            if (!r[c])
                continue;
            // The row is u, the place in sorted order, while the record was fetched through
            // baseSorted[u]. Using the record position as the row would give the anchors to
            // another base.
            dumpCurrentOffset(s, baseArray, baseArray + 2 + 2 * (uint32_t(u) * classCount + c));
            r[c]->dumpBin(s);
        }
    }
    std::vector<uint16_t> sorted;
    for (uint16_t i : markSorted)
        sorted.push_back(markIdx[i]);
    // Both coverages are written in the sorted order used for their arrays, because a reader pairs
    // glyphs and records by position.
    dumpCurrentOffset(s, start, start + 2);
    Coverage::dumpBinCoverage(s, sorted);
    sorted.clear();
    for (uint16_t i : baseSorted)
        sorted.push_back(baseIdx[i]);
    dumpCurrentOffset(s, start, start + 4);
    Coverage::dumpBinCoverage(s, sorted);
}

void LpMarkToBase::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    dumpFeaMarkClasses(out, indent);
    dumpFeaBaseArray(out, indent);
}

// With three classes of which 0 and 2 have marks, usedClasses gives true, false, true and the flip
// false, true, false, so class 1 is left out of the base rules.
void LpMarkToBase::findIgnoreClasses(std::vector<bool>& ignore) const
{
    ignore = usedClasses();
    ignore.flip();
}

void LpMarkToBase::dumpFeaBaseArray(std::ostream& out, int32_t indent) const
{
    std::vector<bool> ignore;
    findIgnoreClasses(ignore);
    for (uint32_t b = 0; b < baseCount(); ++b)
        dumpFeaBaseRecord(out, b, &ignore, indent);
}

// Passing null for ignore writes all classes that have a name. A class without a name is skipped
// in either case, as the text can refer to a class only by name.
void LpMarkToBase::dumpFeaBaseRecord(std::ostream& out, uint32_t baseIndex, const std::vector<bool>* ignore,
                                     int32_t indent) const
{
    if (baseIndex >= baseCount())
        return;
    const std::string ind = indentOf(indent);
    // Both lookup types share this data and code; in the text only the keyword differs.
    out << ind << (lookupType == GPosMarkToMark ? "pos mark " : "pos base ")
        << dumpFeaGlyphName(baseCoverage.getGlyph(int32_t(baseIndex)));
    const MarkClassAnchors& r = baseRecords[baseIndex];
    for (uint16_t c = 0; c < classCount; ++c) {
        if (ignore && c < ignore->size() && (*ignore)[c])
            continue;
        const std::string& name = className(c);
        if (name.empty())
            continue;
        out << "\n" << ind << "    ";
        r.dumpFeaClass(out, c, name);
    }
    out << ";" << std::endl;
}

void LpMarkToBase::putAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store,
                                          int32_t, const int32_t&) const
{
    if (!font)
        return;
    putMarkAnchorsToFontGlyphs(font, style, store);
    auto g = baseCoverage.glyphs().begin();
    for (uint32_t b = 0; b < baseCount(); ++b, ++g) {
        ts::Glyph* glyph = font->findName(_names.name(*g), false, false);
        if (!glyph)
            continue;
        const MarkClassAnchors& r = baseRecords[b];
        // Rows may be shorter than classCount, hence the second bound. Null slots can be passed on
        // because add_anchor ignores them.
        for (uint16_t c = 0; c < classCount && c < r.size(); ++c) {
            const std::string& name = className(c);
            if (!name.empty())
                add_anchor(glyph, r[c], name, style, store);
        }
    }
}

// A glyph can be covered both as a mark and as a base, so the set is checked against the two
// coverages separately.
void LpMarkToBase::deleteGlyphs(const GlyphIDsSet& set)
{
    bool removed = false;
    deleteMarks(set, removed);
    std::list<unsigned> kept;
    std::vector<MarkClassAnchors> records;
    bool basesRemoved = false;
    size_t i = 0;
    for (unsigned g : baseCoverage.glyphs()) {
        if (set.contains(g)) {
            basesRemoved = true;
        } else {
            kept.push_back(g);
            if (i < baseRecords.size())
                records.push_back(std::move(baseRecords[i]));
        }
        ++i;
    }
    if (basesRemoved) {
        baseCoverage.set(kept);
        baseRecords = std::move(records);
    }
    if (removed || basesRemoved) {
        std::list<unsigned> marks = markCoverage.glyphs();
        markCoverage.set(marks);
        std::list<unsigned> bases = baseCoverage.glyphs();
        baseCoverage.set(bases);
    }
}

bool LpMarkToBase::replaceGlyph(unsigned from, unsigned to)
{
    // Both replacements run before the results are combined. Written as a single || expression,
    // the base coverage would be skipped once the mark coverage had changed.
    const bool a = markCoverage.replaceGlyph(from, to);
    const bool b = baseCoverage.replaceGlyph(from, to);
    return a || b;
}

bool LpMarkToBase::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    const bool a = markCoverage.replaceGlyph(map);
    const bool b = baseCoverage.replaceGlyph(map);
    return a || b;
}

// Both length checks come before the first insertion, so a mismatch in either pair adds no glyphs
// at all. Glyph id 0 is left out.
void LpMarkToBase::getUsedGlyphs(GlyphIDsSet& set) const
{
    if (markRecords.size() != markCoverage.size()) {
        warn("Layout parsing warning 0004: ", 806);
        return;
    }
    if (baseRecords.size() != baseCoverage.size()) {
        warn("Layout parsing warning 0005: ", 812);
        return;
    }
    for (const GlyphIDsArr* a : {&markCoverage, &baseCoverage})
        for (unsigned g : a->glyphs())
            if (g)
                set.insert(g);
}

void LpMarkToBase::getUsedGroups(std::set<unsigned>& groups) const
{
    if (markCoverage.isGroup())
        groups.insert(markCoverage.groupId);
    if (baseCoverage.isGroup())
        groups.insert(baseCoverage.groupId);
}

void LpMarkToBase::checkRulesConsistency(ProblemsMap& errors) const { checkMarkClassesDefined(usedClasses(), errors); }

void LpMarkToBase::getVOLT(const volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                           const volt::VoltAnchorsList& anchors)
{
    std::vector<std::string> names;
    // Has to come first: it sets classCount, which sizes the base records, and fills names, whose
    // entry k is the anchor name of class k.
    LpMarkTo::getVOLT(definition.targets, names, glyphNames, anchors);
    std::list<unsigned> ids;
    glyphNames.getGlyphIds(definition.coverage, ids);
    baseCoverage.set(ids);
    // An id without any anchors still gets a record of null slots, so that records and coverage
    // stay aligned.
    for (unsigned id : ids) {
        MarkClassAnchors r;
        r.resize(classCount, nullptr);
        for (uint16_t k = 0; k < classCount; ++k)
            if (const volt::VoltPosData* p = anchors.getGlyphAnchor(names[k], id, 1)) {
                r[k] = new AnchorTable;
                r[k]->getVOLT(*p);
            }
        baseRecords.push_back(std::move(r));
    }
}

void LpMarkToBase::dumpVOLT(volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                            volt::VoltAnchorsList& anchors) const
{
    std::vector<std::string> names;
    LpMarkTo::dumpVOLT(definition.targets, names, glyphNames, anchors);
    // The definition holds its coverage by raw pointer, so the previous one is freed before being
    // replaced; deleting null does nothing.
    delete definition.coverage;
    definition.coverage = baseCoverage.dumpVOLTCoverage(&glyphNames);
    const std::vector<bool> used = usedClasses();
    auto g = baseCoverage.glyphs().begin();
    for (uint32_t b = 0; b < baseCount(); ++b, ++g) {
        const MarkClassAnchors& r = baseRecords[b];
        for (uint16_t c = 0; c < classCount && c < r.size(); ++c) {
            // Anchors of a class that has no marks are not exported, even when the base has one.
            if (!used[c] || !r[c])
                continue;
            auto* p = new volt::VoltPosData;
            r[c]->dumpVOLT(*p);
            anchors.setGlyphAnchor(names[c], *g, 1, p);
        }
    }
}

void LpMarkToBase::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    // The lookup type is passed along because this class serves both mark-to-base and
    // mark-to-mark.
    decoder.markPos(index, lookupType);
}

} // namespace otl

// Mark-to-ligature attachment: MarkLigPos format 1, "pos ligature" rules with ligComponent, anchors
// per component onto font glyphs, VOLT with component counts, glyph edits.
#include "tessaron/opentype/LpMarkToLigature.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/Strings.h"

#include <algorithm>

namespace otl {

namespace {
// Moves mark-to-ligature attachment between the GPOS binary table, feature text, VOLT data and
// anchors on font glyphs. The mark half lives in LpMarkTo; the ligature half is ligatureCoverage
// with ligatureRecords beside it, where record i belongs to the i-th covered glyph and holds rows
// of anchors by component, then by class. getBin or getVOLT fills both halves, and the dump and
// put functions walk them in step. Class names have to be assigned through assignUniquieId before
// feature text or glyph anchors are produced, because className is empty until then.
std::string indentOf(int32_t indent) { return ts::__ident(static_cast<unsigned long>(std::max(indent, 0))); }
} // namespace

// Both bases keep a namedCoverages link of their own, so the same link goes to each of them and to
// the ligature coverage.
LpMarkToLigature::LpMarkToLigature(NamedCoverages** link)
    : LpMarkTo(link), LookupSubtable(GPOS, GPosMarkToLigature, link), ligatureCoverage(link)
{
}

// LpMarkTo cannot be copy-constructed, so the bases and the coverage are first built on the other
// object's links and the content then arrives through operator=.
LpMarkToLigature::LpMarkToLigature(const LpMarkToLigature& other)
    : LpMarkTo(other.LpMarkTo::namedCoverages), LookupSubtable(other),
      ligatureCoverage(other.LookupSubtable::namedCoverages)
{
    *this = other;
}

// The LookupSubtable part is not assigned as a whole: only its two type fields are taken over, so
// its namedCoverages link stays the one this object was built with.
LpMarkToLigature& LpMarkToLigature::operator=(const LpMarkToLigature& other)
{
    if (this != &other) {
        LpMarkTo::operator=(other);
        tableType = other.tableType;
        lookupType = other.lookupType;
        ligatureCoverage = other.ligatureCoverage;
        ligatureRecords = other.ligatureRecords;
    }
    return *this;
}

// The number of ligatures that have both a glyph and a record: 5 covered glyphs with 3 records
// give 3. Loops that advance a coverage iterator beside the index rely on this bound, since they
// do not test for the end of the list.
uint32_t LpMarkToLigature::ligatureCount() const
{
    return static_cast<uint32_t>(std::min<size_t>(ligatureRecords.size(), ligatureCoverage.size()));
}

// Each component counts as a row of its own, so a ligature of three components gives
// classPositions three rows to judge a class by. The rows are pointers into ligatureRecords, which
// must not change during the call.
void LpMarkToLigature::takeMarkPosifionForClass(std::vector<MarkClassPosType>& positions,
                                                const ts::Font* font) const
{
    classPositions(
        ligatureCoverage, ligatureCount(),
        [this](uint32_t l, std::vector<const MarkClassAnchors*>& rows) {
            for (const MarkClassAnchors& component : ligatureRecords[l])
                rows.push_back(&component);
        },
        positions, font);
}

// Reads MarkLigPos format 1 and throws ot::Exception(26) for any other format. The coverages are
// replaced but the ligature records are appended, so the object is expected to hold no records on
// entry.
void LpMarkToLigature::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    // LigatureAttach tables may be shared by every ligature: their slots count against the budget.
    ReadBudget budget;
    s->seekg(offset);
    if (s->us() != 1)
        throw ot::Exception(26);
    // These offsets count from the start of the subtable; the ones further down count from the
    // LigatureArray and from each LigatureAttach table.
    const uint16_t markCoverageOffset = s->us();
    const uint16_t ligatureCoverageOffset = s->us();
    const uint16_t classes = s->us();
    const uint16_t markArray = s->us();
    const uint16_t ligatureArray = s->us();
    checkRead(s);
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + markCoverageOffset, order);
    markCoverage.set(glyphs);
    glyphs.clear();
    Coverage::getBinCoverage(glyphs, s, offset + ligatureCoverageOffset, order);
    ligatureCoverage.set(glyphs);
    // getBinMarkArray needs the mark glyphs in place, so the mark coverage and the class count are
    // set before it runs.
    classCount = classes;
    getBinMarkArray(s, offset + markArray);

    const uint32_t at = offset + ligatureArray;
    s->seekg(at);
    const uint16_t count = s->us();
    // The offsets are collected before any is followed, because reading a LigatureAttach table
    // moves the stream away from this list.
    std::vector<uint16_t> offsets(count);
    for (uint16_t& o : offsets)
        o = s->us();
    checkRead(s);
    ligatureRecords.reserve(ligatureRecords.size() + count);
    for (uint16_t o : offsets) {
        const uint32_t attach = at + o;
        s->seekg(attach);
        const uint16_t components = s->us();
        // Reading an anchor moves the stream, so the place of the next slot is kept in pos and
        // sought again for each slot.
        uint32_t pos = currentReadPos(s);
        // Charged before the rows are allocated: 3 components with 2 classes take 6. With no
        // classes a component still takes 1, so a large component count cannot pass for nothing.
        budget.take(uint64_t(components) * std::max<uint16_t>(classCount, 1));
        LigatureComponents record(components);
        for (MarkClassAnchors& component : record) {
            component.resize(classCount, nullptr);
            for (uint16_t k = 0; k < classCount; ++k, pos += 2) {
                s->seekg(pos);
                const uint16_t anchorOffset = s->us();
                checkRead(s);
                // A zero offset means the component has no anchor for this class; the entry stays
                // null, which the writers test for.
                if (anchorOffset) {
                    component[k] = new AnchorTable;
                    component[k]->getBin(s, attach + anchorOffset);
                }
            }
        }
        ligatureRecords.push_back(std::move(record));
    }
}

// Writes header, mark array, ligature array, mark anchors, LigatureAttach tables, ligature anchors
// and finally the two coverages. Offsets are first written as zero and patched by
// dumpCurrentOffset once the stream stands at their target, so each patch must come directly
// before the data it points to.
void LpMarkToLigature::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    const uint32_t start = currentWritePos(s);
    // The header takes 12 bytes, with patchable slots at 2 (mark coverage), 4 (ligature coverage),
    // 8 (mark array) and 10 (ligature array).
    s->us(1);
    s->us(0);
    s->us(0);
    s->us(classCount);
    s->us(0);
    s->us(0);
    std::vector<uint16_t> markIdx, markSorted;
    markIndices(order, markIdx, markSorted);
    std::vector<uint16_t> ligIdx;
    auto g = ligatureCoverage.glyphs().begin();
    for (uint32_t i = 0; i < ligatureCount(); ++i, ++g)
        ligIdx.push_back(order.indexByGlyphID(*g));
    // Holds positions, not glyph indices: ligature indices 40, 12, 25 give 1, 2, 0. Coverage
    // tables list glyphs in ascending order and the arrays have to follow the same order.
    const std::vector<uint16_t> ligSorted = sortIndices(ligIdx);

    dumpCurrentOffset(s, start, start + 8);
    uint32_t markArray = 0;
    dumpBinMarkArray(s, markSorted, markArray);
    dumpCurrentOffset(s, start, start + 10);
    const uint32_t ligatureArray = currentWritePos(s);
    s->us(static_cast<uint16_t>(ligSorted.size()));
    for (size_t i = 0; i < ligSorted.size(); ++i)
        s->us(0);
    dumpBinMarkAnchors(s, markSorted, markArray);
    // All LigatureAttach tables are written before any of their anchors. Anchor offsets count from
    // the table that holds them, so the start of each table is remembered for the second pass.
    std::vector<uint32_t> attachStarts;
    for (size_t i = 0; i < ligSorted.size(); ++i) {
        const LigatureComponents& record = ligatureRecords[ligSorted[i]];
        attachStarts.push_back(currentWritePos(s));
        dumpCurrentOffset(s, ligatureArray, ligatureArray + 2 + 2 * uint32_t(i));
        s->us(static_cast<uint16_t>(record.size()));
        // Slots of absent anchors are never patched and keep this zero, which getBin reads back as
        // null.
        for (size_t k = 0; k < record.size() * classCount; ++k)
            s->us(0);
    }
    for (size_t j = 0; j < ligSorted.size(); ++j) {
        const LigatureComponents& record = ligatureRecords[ligSorted[j]];
        const uint32_t attach = attachStarts[j];
        // A row may be shorter than classCount; the classes beyond its end are left at zero.
        for (uint32_t k = 0; k < record.size(); ++k)
            for (uint32_t c = 0; c < classCount && c < record[k].size(); ++c) {
                if (!record[k][c])
                    continue;
                // Slots run component by component: with 3 classes, component 1 and class 2 use
                // slot 5, which lies 12 bytes into the table.
                dumpCurrentOffset(s, attach, attach + 2 + 2 * (k * classCount + c));
                record[k][c]->dumpBin(s);
            }
    }
    // The glyph indices are put into the same order as the arrays above, so that coverage index i
    // selects entry i of its array.
    std::vector<uint16_t> sorted;
    for (uint16_t i : markSorted)
        sorted.push_back(markIdx[i]);
    dumpCurrentOffset(s, start, start + 2);
    Coverage::dumpBinCoverage(s, sorted);
    sorted.clear();
    for (uint16_t i : ligSorted)
        sorted.push_back(ligIdx[i]);
    dumpCurrentOffset(s, start, start + 4);
    Coverage::dumpBinCoverage(s, sorted);
}

// Mark classes come first, because a rule in feature syntax can only refer to a class defined
// before it.
void LpMarkToLigature::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    dumpFeaMarkClasses(out, indent);
    dumpFeaLigatureArray(out, indent);
}

void LpMarkToLigature::dumpFeaLigatureArray(std::ostream& out, int32_t indent) const
{
    for (uint32_t l = 0; l < ligatureCount(); ++l)
        dumpFeaLigatureRecord(out, l, indent);
}

// Writes one whole statement, closed by a single semicolon after the last component. An index
// without both glyph and record writes nothing.
void LpMarkToLigature::dumpFeaLigatureRecord(std::ostream& out, uint32_t ligatureIndex, int32_t indent) const
{
    if (ligatureIndex >= ligatureCount())
        return;
    out << indentOf(indent) << "pos ligature " << dumpFeaGlyphName(ligatureCoverage.getGlyph(int32_t(ligatureIndex)))
        << "\n";
    for (uint32_t k = 0; k < ligatureRecords[ligatureIndex].size(); ++k)
        dumpFeaLigatureComponents(out, ligatureIndex, k, indent);
    out << ";" << std::endl;
}

void LpMarkToLigature::dumpFeaLigatureComponents(std::ostream& out, uint32_t ligatureIndex, uint32_t componentIndex,
                                                 int32_t indent) const
{
    if (ligatureIndex >= ligatureCount() || componentIndex >= ligatureRecords[ligatureIndex].size())
        return;
    const std::string inner = indentOf(indent + 4);
    // The first component follows the glyph name directly; only the later ones are introduced by
    // the keyword, so three components give two of them.
    if (componentIndex != 0)
        out << "\n" << inner << "ligComponent \n";
    out << inner;
    const MarkClassAnchors& component = ligatureRecords[ligatureIndex][componentIndex];
    for (uint16_t c = 0; c < classCount; ++c) {
        const std::string& name = className(c);
        // A class without a name cannot be referred to and is left out, so nothing but the
        // component frame is written before the classes are named.
        if (name.empty())
            continue;
        out << ' ';
        component.dumpFeaClass(out, c, name);
    }
}

// Adds the anchors to glyphs looked up by name. Component numbers in anchor names start at 1:
// class name "top" on the second component becomes "top_ligComponent_2".
void LpMarkToLigature::putAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store,
                                              int32_t, const int32_t&) const
{
    if (!font)
        return;
    putMarkAnchorsToFontGlyphs(font, style, store);
    auto g = ligatureCoverage.glyphs().begin();
    // The iterator advances in the loop header, so skipping a glyph the font does not have keeps
    // glyph and record in step.
    for (uint32_t l = 0; l < ligatureCount(); ++l, ++g) {
        ts::Glyph* glyph = font->findName(_names.name(*g), false, false);
        if (!glyph)
            continue;
        const LigatureComponents& record = ligatureRecords[l];
        for (uint32_t k = 0; k < record.size(); ++k)
            for (uint16_t c = 0; c < classCount && c < record[k].size(); ++c) {
                const std::string& name = className(c);
                if (!name.empty())
                    add_anchor(glyph, record[k][c], name + "_ligComponent_" + std::to_string(k + 1), style, store);
            }
    }
}

void LpMarkToLigature::deleteGlyphs(const GlyphIDsSet& set)
{
    bool removed = false;
    deleteMarks(set, removed);
    std::list<unsigned> kept;
    std::vector<LigatureComponents> records;
    bool ligaturesRemoved = false;
    size_t i = 0;
    for (unsigned g : ligatureCoverage.glyphs()) {
        if (set.contains(g)) {
            ligaturesRemoved = true;
        } else {
            kept.push_back(g);
            if (i < ligatureRecords.size())
                records.push_back(std::move(ligatureRecords[i]));
        }
        // Counts positions in the old coverage, so it also advances past glyphs that are being
        // removed.
        ++i;
    }
    if (ligaturesRemoved)
        ligatureRecords = std::move(records);
    if (removed || ligaturesRemoved) {
        // The list is copied first, because set is called on the very coverage that owns it.
        std::list<unsigned> marks = markCoverage.glyphs();
        markCoverage.set(marks);
        ligatureCoverage.set(kept);
    }
}

// Both replacements are run before the results are combined; a direct || would skip the ligatures
// whenever a mark had changed.
bool LpMarkToLigature::replaceGlyph(unsigned from, unsigned to)
{
    const bool a = markCoverage.replaceGlyph(from, to);
    const bool b = ligatureCoverage.replaceGlyph(from, to);
    return a || b;
}

bool LpMarkToLigature::replaceGlyph(const std::map<unsigned, unsigned>& map)
{
    const bool a = markCoverage.replaceGlyph(map);
    const bool b = ligatureCoverage.replaceGlyph(map);
    return a || b;
}

// Reports marks and ligatures alike, whereas fillSource gives the ligatures only.
void LpMarkToLigature::getUsedGlyphs(GlyphIDsSet& set) const
{
    set.insert(markCoverage.glyphs().begin(), markCoverage.glyphs().end());
    set.insert(ligatureCoverage.glyphs().begin(), ligatureCoverage.glyphs().end());
}

void LpMarkToLigature::getUsedGroups(std::set<unsigned>& groups) const
{
    if (markCoverage.isGroup())
        groups.insert(markCoverage.groupId);
    if (ligatureCoverage.isGroup())
        groups.insert(ligatureCoverage.groupId);
}

// Builds one record per glyph of the definition's coverage, in coverage order. The mark side has
// to be read first, since it supplies the names that are indexed by class below.
void LpMarkToLigature::getVOLT(const volt::PositionAttachDefinition& definition,
                               const volt::VoltGlyphNames& glyphNames, const volt::VoltAnchorsList& anchors,
                               const volt::VoltLigaturesComponentsList& components)
{
    std::vector<std::string> names;
    LpMarkTo::getVOLT(definition.targets, names, glyphNames, anchors);
    std::list<unsigned> ids;
    glyphNames.getGlyphIds(definition.coverage, ids);
    ligatureCoverage.set(ids);
    for (unsigned id : ids) {
        // A negative count is taken as zero. Such a glyph still gets an empty record, which keeps
        // the records parallel to the coverage.
        const int n = std::max(components.getGlyphNumComponents(glyphNames.getGlyphName(id)), 0);
        LigatureComponents record(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            record[size_t(k)].resize(classCount, nullptr);
            // VOLT numbers components from 1, hence k + 1; classes without an anchor on the
            // component stay null.
            for (uint16_t c = 0; c < classCount; ++c)
                if (const volt::VoltPosData* p = anchors.getGlyphAnchor(names[c], id, k + 1)) {
                    record[size_t(k)][c] = new AnchorTable;
                    record[size_t(k)][c]->getVOLT(*p);
                }
        }
        ligatureRecords.push_back(std::move(record));
    }
}

// The definition's old coverage is deleted and replaced by a new one. Each position object created
// here is handed over to the anchors list and is not freed in this function.
void LpMarkToLigature::dumpVOLT(volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                                volt::VoltAnchorsList& anchors, volt::VoltLigaturesComponentsList& components) const
{
    std::vector<std::string> names;
    LpMarkTo::dumpVOLT(definition.targets, names, glyphNames, anchors);
    delete definition.coverage;
    definition.coverage = ligatureCoverage.dumpVOLTCoverage(&glyphNames);
    auto g = ligatureCoverage.glyphs().begin();
    for (uint32_t l = 0; l < ligatureCount(); ++l, ++g) {
        const LigatureComponents& record = ligatureRecords[l];
        // The count is stored even for a ligature without anchors, since getVOLT sizes its records
        // from it.
        components.setGlyphNumComponents(glyphNames.getGlyphName(*g), int(record.size()));
        for (uint32_t k = 0; k < record.size(); ++k)
            for (uint16_t c = 0; c < classCount && c < record[k].size(); ++c) {
                if (!record[k][c])
                    continue;
                auto* p = new volt::VoltPosData;
                record[k][c]->dumpVOLT(*p);
                anchors.setGlyphAnchor(names[c], *g, int(k) + 1, p);
            }
    }
}

// Prints from the compiled subtable rather than from the records in memory.
void LpMarkToLigature::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.markLigPos(index);
}

} // namespace otl

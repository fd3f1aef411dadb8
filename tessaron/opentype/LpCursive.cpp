// Cursive attachment: CursivePosFormat1, "pos cursive" rules, VOLT and glyph edits.
#include "tessaron/opentype/LpCursive.h"
#include "tessaron/opentype/LayoutTtxDecoder.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/FeaGlyphName.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <map>

namespace otl {

namespace {

// Converts a GPOS cursive attachment subtable between the binary format, feature text and VOLT
// definitions, prints it as TTX, and edits its glyph set. Coverage and records are parallel lists:
// record i holds the entry and exit anchors of the i-th covered glyph, so readers fill both in the
// same order, and writers and deletion walk them in step. A record owns its two anchors through
// raw pointers, so assignment copies them deeply, while the readers move freshly built records
// into the list. If the lengths differ, binary and VOLT output stop at the shorter one.
void copyAnchor(AnchorTable*& to, const AnchorTable* from)
{
    if (!from) {
        delete to;
        to = nullptr;
        return;
    }
    if (!to)
        to = new AnchorTable;
    *to = *from;
}

// Two missing anchors compare equal, a missing one differs from a present one, and two present
// ones are compared by value, not by address.
bool sameAnchor(const AnchorTable* a, const AnchorTable* b)
{
    if (!a || !b)
        return !a && !b;
    return *a == *b;
}

} // namespace

// Copies deeply, so both records can free their anchors independently. A null side in the source
// frees the target's anchor there, and an existing target anchor is overwritten in place instead
// of being reallocated.
LpCursiveEntryExitRecord& LpCursiveEntryExitRecord::operator=(const LpCursiveEntryExitRecord& other)
{
    if (this != &other) {
        copyAnchor(entry, other.entry);
        copyAnchor(exit, other.exit);
    }
    return *this;
}

bool LpCursiveEntryExitRecord::operator==(const LpCursiveEntryExitRecord& other) const
{
    return sameAnchor(entry, other.entry) && sameAnchor(exit, other.exit);
}

// Nulling both pointers after the deletes lets a record be cleared early and then cleared again by
// its destructor without a double free.
void LpCursiveEntryExitRecord::clear()
{
    delete entry;
    delete exit;
    entry = exit = nullptr;
}

LpCursive::LpCursive(NamedCoverages** link) : LookupSubtable(GPOS, GPosCursive, link), coverage(link) {}

LpCursive::LpCursive(const LpCursive& other) : LookupSubtable(other), coverage(other.namedCoverages) { *this = other; }

LpCursive& LpCursive::operator=(const LpCursive& other)
{
    if (this != &other) {
        tableType = other.tableType;
        lookupType = other.lookupType;
        coverage = other.coverage;
        records = other.records;
    }
    return *this;
}

// Records are appended while the coverage is set as a whole, so the two line up only if the
// records are empty on entry. The coverage and anchor offsets all count from the subtable start.
void LpCursive::getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap&, const GlyphOrder& order)
{
    s->seekg(offset);
    // A format other than 1 throws before coverage or records are changed.
    if (s->us() != 1)
        throw ot::Exception(26);
    const uint16_t coverageOffset = s->us();
    std::list<unsigned> glyphs;
    Coverage::getBinCoverage(glyphs, s, offset + coverageOffset, order);
    coverage.set(glyphs);
    // Reading the coverage moves the stream, so this returns to the count, which follows the
    // 2-byte format and the 2-byte coverage offset.
    s->seekg(offset + 4);
    const uint16_t count = s->us();
    checkRead(s);
    // The count comes from the file, so the reservation is capped by the covered glyphs: a count
    // of 5000 with 12 glyphs reserves 12 more slots. The loop still reads count records.
    records.reserve(records.size() + std::min<size_t>(count, glyphs.size()));
    for (uint32_t i = 0; i < count; ++i) {
        // Each pair takes 4 bytes after the 6-byte header, so record 3 starts at offset + 18. The
        // seek is repeated because reading the previous anchors left the stream elsewhere.
        s->seekg(offset + 6 + 4 * i);
        const uint16_t entryOffset = s->us();
        const uint16_t exitOffset = s->us();
        checkRead(s);
        LpCursiveEntryExitRecord r;
        if (entryOffset) {
            r.entry = new AnchorTable;
            r.entry->getBin(s, offset + entryOffset);
        }
        if (exitOffset) {
            r.exit = new AnchorTable;
            r.exit->getBin(s, offset + exitOffset);
        }
        // The move empties r, so its destructor does not free the anchors now owned by the list.
        records.push_back(std::move(r));
    }
}

// Offsets are first written as zero and patched once their target is about to be written. A side
// without an anchor keeps its zero, which getBin turns back into a null pointer.
void LpCursive::dumpBin(ot::Stream* s, const LookupNumberMap&, const GlyphOrder& order, uint16_t) const
{
    const uint16_t n = static_cast<uint16_t>(std::min<size_t>(records.size(), coverage.size()));
    std::vector<uint16_t> indices;
    auto g = coverage.glyphs().begin();
    for (uint16_t i = 0; i < n; ++i, ++g)
        indices.push_back(order.indexByGlyphID(*g));
    // w lists record positions in ascending order of glyph index. Indices 40, 7, 19 give w = 1, 2,
    // 0, so record 1 is written first.
    const std::vector<uint16_t> w = sortIndices(indices);
    const uint32_t start = currentWritePos(s);
    s->us(1);
    s->us(0);
    s->us(n);
    const uint32_t table = currentWritePos(s);
    for (uint16_t i = 0; i < n; ++i) {
        s->us(0);
        s->us(0);
    }
    for (uint16_t j = 0; j < n; ++j) {
        const LpCursiveEntryExitRecord& r = records[w[j]];
        if (r.entry) {
            // Field positions follow the output order j, not the record position: for j = 2 the
            // entry offset is at table + 8 and the exit offset at table + 10.
            dumpCurrentOffset(s, start, table + 4u * j);
            r.entry->dumpBin(s);
        }
        if (r.exit) {
            dumpCurrentOffset(s, start, table + 4u * j + 2);
            r.exit->dumpBin(s);
        }
    }
    // The coverage must list the glyphs in the same order as the pairs above, hence the second
    // pass over w.
    dumpCurrentOffset(s, start, start + 2);
    std::vector<uint16_t> sorted;
    for (uint16_t i : w)
        sorted.push_back(indices[i]);
    Coverage::dumpBinCoverage(s, sorted);
}

// Walks the coverage, not the records, so a covered glyph without a record is logged by
// dumpFeaRecord and gets no rule.
void LpCursive::dumpFea(std::ostream& out, const LookupsTable*, const NamedLookupsMap*, int32_t indent) const
{
    for (uint32_t i = 0; i < coverage.size(); ++i)
        dumpFeaRecord(out, static_cast<uint16_t>(i), false, indent);
}

void LpCursive::dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const
{
    if (index >= records.size() || index >= coverage.size()) {
        ts::eLog << "Layout exception: " << "index is out of range in cursive lookup" << std::endl;
        return;
    }
    dumpFeaRecord(out, coverage.getGlyph(index), records[index], commented, indent);
}

// The rule takes entry and exit by position, so a missing side still has to be written as a NULL
// anchor.
void LpCursive::dumpFeaRecord(std::ostream& out, unsigned glyph, const LpCursiveEntryExitRecord& record, bool,
                              int32_t indent) const
{
    out << ts::__ident(static_cast<unsigned long>(std::max(indent, 0))) << "pos cursive " << dumpFeaGlyphName(glyph)
        << ' ';
    if (record.entry)
        record.entry->dumpFea(out);
    else
        out << "<anchor NULL >";
    if (record.exit)
        record.exit->dumpFea(out);
    else
        out << "<anchor NULL >";
    out << ";" << std::endl;
}

void LpCursive::deleteGlyphs(const GlyphIDsSet& set)
{
    std::list<unsigned> kept;
    bool removed = false;
    // Position in the shrinking record list. It stays put after an erase because the next record
    // slides into that place: deleting the second of glyphs 5, 6, 7 erases record 1, and glyph 7
    // then finds its own record at 1.
    size_t r = 0;
    for (unsigned g : coverage.glyphs()) {
        if (set.contains(g)) {
            removed = true;
            // A glyph without a record (only other producers make one) has nothing else to remove.
            if (r < records.size())
                records.erase(records.begin() + long(r));
            continue;
        }
        kept.push_back(g);
        ++r;
    }
    if (removed)
        coverage.set(kept);
}

void LpCursive::getUsedGroups(std::set<unsigned>& groups) const
{
    if (coverage.isGroup())
        groups.insert(coverage.groupId);
}

void LpCursive::getVOLT(const volt::PositionAttachCursiveDefinition& definition, const volt::VoltGlyphNames& names,
                        const volt::VoltAnchorsList& anchors)
{
    // Entry and exit coverages may name different glyphs, so both sides are joined per glyph
    // first. A glyph listed on one side only keeps null for the other, and the map yields the
    // glyphs once each in ascending id order.
    std::map<unsigned, std::pair<const volt::VoltPosData*, const volt::VoltPosData*>> byGlyph;
    for (const volt::VoltCoverage* c : definition.entryCoverages) {
        std::list<unsigned> ids;
        names.getGlyphIds(c, ids);
        for (unsigned g : ids)
            byGlyph[g].first = anchors.getGlyphAnchor("entry", g, 1);
    }
    for (const volt::VoltCoverage* c : definition.exitCoverages) {
        std::list<unsigned> ids;
        names.getGlyphIds(c, ids);
        for (unsigned g : ids)
            byGlyph[g].second = anchors.getGlyphAnchor("exit", g, 1);
    }
    records.reserve(records.size() + byGlyph.size());
    for (const auto& e : byGlyph) {
        coverage.addGlyph(e.first);
        LpCursiveEntryExitRecord r;
        if (e.second.first) {
            r.entry = new AnchorTable;
            r.entry->getVOLT(*e.second.first);
        }
        if (e.second.second) {
            r.exit = new AnchorTable;
            r.exit->getVOLT(*e.second.second);
        }
        records.push_back(std::move(r));
    }
}

// Writes a separate one-glyph coverage for each anchor present. The new coverages and position
// data are handed over as raw pointers and not freed here.
void LpCursive::dumpVOLT(volt::PositionAttachCursiveDefinition& definition, const volt::VoltGlyphNames& names,
                         volt::VoltAnchorsList& anchors) const
{
    const size_t n = std::min<size_t>(records.size(), coverage.size());
    auto g = coverage.glyphs().begin();
    for (size_t i = 0; i < n; ++i, ++g) {
        const LpCursiveEntryExitRecord& r = records[i];
        for (int side = 0; side < 2; ++side) {
            const AnchorTable* a = side == 0 ? r.entry : r.exit;
            if (!a)
                continue;
            auto* c = new volt::VoltCoverage;
            c->items.push_back(new volt::VoltGlyphName(names.getGlyphName(*g)));
            (side == 0 ? definition.entryCoverages : definition.exitCoverages).push_back(c);
            auto* p = new volt::VoltPosData;
            a->dumpVOLT(*p);
            anchors.setGlyphAnchor(side == 0 ? "entry" : "exit", *g, 1, p);
        }
    }
}

// The decoder works on the result of LayoutTtxDecoder::compile, not directly on the records.
void LpCursive::dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                     const GlyphOrder& order) const
{
    LayoutTtxDecoder decoder(out, LayoutTtxDecoder::compile(*this, lookupIndices, order), order);
    decoder.cursivePos(index);
}

} // namespace otl

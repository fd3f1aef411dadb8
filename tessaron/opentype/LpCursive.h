// GPOS cursive attachment: entry and exit anchors per covered glyph.
#pragma once

#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <vector>

namespace volt {
// Holds a GPOS cursive attachment subtable as two parallel lists: the covered glyphs and, at the
// same position, a record with the entry and exit anchors. The subtable class fits into the
// generic lookup interface by overriding its reading, writing, glyph edit and query methods, and
// adds VOLT conversion of its own. Both lists are public and nothing forces equal lengths, so code
// that changes one must change the other in step.
class PositionAttachCursiveDefinition;
class VoltAnchorsList;
class VoltGlyphNames;
} // namespace volt

namespace otl {

// There is no move assignment, so assigning even a temporary copies its anchors. Erasing from the
// middle of a vector of records therefore copies those that shift down.
class LpCursiveEntryExitRecord {
public:
    AnchorTable* entry = nullptr; // owned; null for none
    AnchorTable* exit = nullptr;  // owned; null for none

    LpCursiveEntryExitRecord() = default;
    // The member initialisers null both pointers before the assignment runs; it would otherwise
    // test and free indeterminate ones.
    LpCursiveEntryExitRecord(const LpCursiveEntryExitRecord& other) { *this = other; }
    // Being noexcept lets std::vector move records when it grows; without it the vector would copy
    // them, anchors included.
    LpCursiveEntryExitRecord(LpCursiveEntryExitRecord&& other) noexcept : entry(other.entry), exit(other.exit)
    {
        other.entry = other.exit = nullptr;
    }
    LpCursiveEntryExitRecord& operator=(const LpCursiveEntryExitRecord& other);
    ~LpCursiveEntryExitRecord() { clear(); }
    bool operator==(const LpCursiveEntryExitRecord& other) const;
    void clear();
};

class LpCursive : public LookupSubtable {
public:
    GlyphIDsArr coverage;
    std::vector<LpCursiveEntryExitRecord> records;

    explicit LpCursive(NamedCoverages** link);
    LpCursive(const LpCursive& other);
    LpCursive& operator=(const LpCursive& other);

    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const override;
    void dumpFeaRecord(std::ostream& out, unsigned glyph, const LpCursiveEntryExitRecord& record, bool commented,
                       int32_t indent) const;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    // Only the coverage is edited. Records are matched by position, so the new glyph takes over
    // the old one's anchors.
    bool replaceGlyph(unsigned from, unsigned to) override { return coverage.replaceGlyph(from, to); }
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override { return coverage.replaceGlyph(map); }
    void getUsedGlyphs(GlyphIDsSet& set) const override { set.insert(coverage.glyphs().begin(), coverage.glyphs().end()); }
    void getUsedGroups(std::set<unsigned>& groups) const override;
    // Judged by the coverage alone, whatever the records hold.
    bool empty() const override { return coverage.empty(); }
    void fillSource(std::set<unsigned>& glyphs) const override { coverage.addTo(glyphs); }

    void getVOLT(const volt::PositionAttachCursiveDefinition& definition, const volt::VoltGlyphNames& names,
                 const volt::VoltAnchorsList& anchors);
    void dumpVOLT(volt::PositionAttachCursiveDefinition& definition, const volt::VoltGlyphNames& names,
                  volt::VoltAnchorsList& anchors) const;
};

} // namespace otl

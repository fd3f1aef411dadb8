// GPOS single adjustment: one value record per coverage glyph, written as one shared record
// (format 1) or one record per glyph (format 2).
#pragma once

#include "tessaron/opentype/GPosValue.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <list>

namespace volt {
class PositionAdjustSingleDefinition;
class VoltGlyphNames;
} // namespace volt

namespace otl {

class LpSingle : public LookupSubtable {
public:
    Coverage coverage;
    // Paired with the coverage by position: the n-th record adjusts the n-th coverage glyph.
    // Whatever removes, adds or reorders glyphs on one side has to do the same on the other, or
    // later glyphs take a neighbour's adjustment.
    std::list<GPosValue> values;

    explicit LpSingle(NamedCoverages** link);
    LpSingle(const LpSingle& other);
    LpSingle& operator=(const LpSingle& other);

    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    // A requested format of 2 forces format 2; otherwise format 1 when every value equals the first.
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const override;
    void dumpFeaRecord(std::ostream& out, unsigned glyph, const GPosValue& value, bool commented, int32_t indent) const;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    // Only the coverage sees the change and the values list is not touched, so each adjustment
    // stays at its place in the list. The result is whatever the coverage reports.
    bool replaceGlyph(unsigned from, unsigned to) override { return coverage.replaceGlyph(from, to); }
    // The whole map goes to the coverage in one call rather than as a series of single
    // replacements, so a swap such as 5 to 9 and 9 to 5 is resolved there.
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override { return coverage.replaceGlyph(map); }
    void getUsedGlyphs(GlyphIDsSet& set) const override { set.insert(coverage.glyphs().begin(), coverage.glyphs().end()); }
    void getUsedGroups(std::set<unsigned>& groups) const override;
    // The coverage alone decides: with no glyph in it the subtable counts as empty, whatever the
    // values list holds.
    bool empty() const override { return coverage.empty(); }
    void fillSource(std::set<unsigned>& glyphs) const override { coverage.addTo(glyphs); }

    uint16_t getCommonValueFormat() const;
    bool isOneValue() const;
    void getVOLT(const volt::PositionAdjustSingleDefinition& definition, const volt::VoltGlyphNames& names);
    void dumpVOLT(volt::PositionAdjustSingleDefinition& definition, const volt::VoltGlyphNames& names) const;
};

} // namespace otl

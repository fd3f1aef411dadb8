// GPOS mark-to-ligature attachment: per ligature glyph, one anchor per mark class on each component.
#pragma once

#include "tessaron/opentype/LpMarkToBase.h"

namespace volt {
// Holds the ligature side of mark attachment next to the mark side inherited from LpMarkTo, and
// offers both through the lookup subtable interface. Coverage and records are parallel lists that
// the reading, writing and editing methods keep in the same order. The feature text methods nest
// from array to record to component, and class naming must come before them.
class VoltLigaturesComponentsList;
}

namespace otl {

using LigatureComponents = std::vector<MarkClassAnchors>;

// Both bases have a member called namedCoverages, so any use of it here must be qualified with the
// base.
class LpMarkToLigature : public LpMarkTo, public LookupSubtable {
public:
    GlyphIDsArr ligatureCoverage;
    // ligatureRecords[l][k][c] is the anchor for mark class c on component k of the l-th covered
    // glyph, null where there is none. Components count from 0 here, but from 1 in VOLT and in
    // glyph anchor names.
    std::vector<LigatureComponents> ligatureRecords;

    explicit LpMarkToLigature(NamedCoverages** link);
    LpMarkToLigature(const LpMarkToLigature& other);
    ~LpMarkToLigature() override = default;
    LpMarkToLigature& operator=(const LpMarkToLigature& other);

    void takeMarkPosifionForClass(std::vector<MarkClassPosType>& positions, const ts::Font* font) const override;
    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaLigatureArray(std::ostream& out, int32_t indent) const;
    void dumpFeaLigatureRecord(std::ostream& out, uint32_t ligatureIndex, int32_t indent) const;
    void dumpFeaLigatureComponents(std::ostream& out, uint32_t ligatureIndex, uint32_t componentIndex,
                                   int32_t indent) const;
    void assignUniquieId(const ts::Font* font) override { makeMarkClassesNamesIDs(font); }
    void putAnchorsToFontGlyphs(ts::Font* font, ts::Style* style, const ot::ItemVariationStore* store, int32_t,
                                const int32_t&) const override;
    // Only ligatures are sources; the marks are reported by getUsedGlyphs.
    void fillSource(std::set<unsigned>& glyphs) const override { ligatureCoverage.addTo(glyphs); }
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    // Judged by records alone: one side without records is enough, whatever the coverages hold.
    bool empty() const override { return markRecords.empty() || ligatureRecords.empty(); }

    void getVOLT(const volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                 const volt::VoltAnchorsList& anchors, const volt::VoltLigaturesComponentsList& components);
    void dumpVOLT(volt::PositionAttachDefinition& definition, const volt::VoltGlyphNames& glyphNames,
                  volt::VoltAnchorsList& anchors, volt::VoltLigaturesComponentsList& components) const;

private:
    uint32_t ligatureCount() const;
};

} // namespace otl

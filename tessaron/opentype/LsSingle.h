// GSUB single substitution: each source glyph is replaced by the target glyph at the same position.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

namespace volt {
class SubstitutionDefinition;
class VoltGlyphNames;
} // namespace volt

namespace otl {

class LsSingle : public LookupSubtable {
public:
    Coverage coverage;
    GlyphIDsArr substitutes;

    explicit LsSingle(NamedCoverages** link);
    LsSingle(const LsSingle& other);
    LsSingle& operator=(const LsSingle& other);

    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    // A requested format of 2 forces format 2; otherwise format 1 when one delta serves every pair.
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    // Replaces all rules by the definition's pairs; the two sides need not be of equal length.
    void getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names);
    void dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const;
    void checkDuplicateRules(ProblemsMap& errors) const override;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    bool empty() const override { return coverage.empty(); }
    void generateGlyphNames(const std::string& suffix, ts::Font* font,
                            std::map<unsigned, unsigned>& remap) const override;
    void fillSource(std::set<unsigned>& glyphs) const override { coverage.addTo(glyphs); }
    void countSubstitutions(int32_t& in, int32_t& out) const override { in = out = 1; }
    int32_t doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable* lookups,
                           int32_t& pos) const override;
};

} // namespace otl

// GSUB ligature substitution: each rule replaces a sequence of glyphs by one ligature glyph.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <string>
#include <vector>

namespace volt {
class SubstitutionDefinition;
class VoltGlyphNames;
} // namespace volt

namespace otl {

// Write-time records: the ligatures of one first glyph, as glyph indices.
struct Liga {
    std::vector<uint16_t> components; // second and later input glyphs
    uint16_t ruleIndex = 0;
    int32_t ordinal = 0;
};

struct FirstLigaLetter {
    uint16_t firstGlyph = 0;
    std::vector<Liga> ligas;
};

// True when a goes before b in a LigatureSet: a longer ligature before one it extends, else rule order.
bool compareLigatures(Liga a, Liga b);
// "u" and at least four upper-case hexadecimal digits.
std::string unc_name(unsigned code);
// The name's Unicode value in that form, or the name when it has none.
std::string unc_name(const std::string& name);
// Shortens the parts between underscores of a long glyph name; the suffix stays.
void shorten_name(std::string& name);

class LsLigature : public LookupSubtable {
public:
    CoveragesList ligatureSequences;
    GlyphIDsArr ligatureGlyphs;

    explicit LsLigature(NamedCoverages** link);
    LsLigature(const LsLigature& other);
    LsLigature& operator=(const LsLigature& other);

    void addLigature(const std::list<unsigned>& sequence, unsigned ligature);
    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const override;
    void dumpFeaRecord(std::ostream& out, const GlyphIDsArr& sequence, unsigned ligature, bool commented,
                       int32_t indent) const;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    bool empty() const override { return ligatureSequences.elements.empty(); }
    void generateGlyphNames(const std::string& suffix, ts::Font* font,
                            std::map<unsigned, unsigned>& remap) const override;
    void fillSource(std::set<unsigned>& glyphs) const override;
    void countSubstitutions(int32_t& in, int32_t& out) const override;
    int32_t doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable* lookups,
                           int32_t& pos) const override;
    void checkRulesConsistency(ProblemsMap& errors) const override;
    void checkDuplicateRules(ProblemsMap& errors) const override;

    void getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names);
    void dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const;
    bool compare(const std::list<unsigned>& sequence, const std::list<unsigned>& glyphs, int32_t pos) const;
};

} // namespace otl

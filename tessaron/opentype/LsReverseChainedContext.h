// GSUB reverse chaining contextual single substitution: one input position replaced glyph by glyph
// in the context of backtrack and lookahead coverages.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

namespace volt {
class SubstitutionDefinition;
class VoltContexts;
class VoltGlyphNames;
} // namespace volt

namespace otl {

// A rule is one context around one input position. Backtrack and lookahead hold a coverage for
// each surrounding position, while input and substitutes are parallel lists that must be edited
// together to keep their pairs.
class LsReverseChainedContext : public LookupSubtable {
public:
    CoveragesList backtrack; // nearest glyph first
    // Kept in reading order, unlike backtrack; dumpFea writes it front to back after the input.
    CoveragesList lookahead;
    GlyphIDsArr input;
    GlyphIDsArr substitutes; // the i-th replaces the i-th input glyph

    explicit LsReverseChainedContext(NamedCoverages** link);
    LsReverseChainedContext(const LsReverseChainedContext& other);
    LsReverseChainedContext& operator=(const LsReverseChainedContext& other);
    ~LsReverseChainedContext() override { clear(); }

    // Empties the four lists but leaves the table and lookup types, so the object can be filled
    // again.
    void clear();
    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    // A rule with input but no substitutes counts as empty here, although dumpFea still writes it
    // as an "ignore rsub" line.
    bool empty() const override { return input.empty() || substitutes.empty(); }

    // definition and names may both be null; names are then resolved through the global name
    // table.
    void getVOLT(const volt::VoltContexts& contexts, const volt::SubstitutionDefinition* definition,
                 const volt::VoltGlyphNames* names);
    void dumpVOLT(volt::VoltContexts& contexts, volt::SubstitutionDefinition* definition,
                  const volt::VoltGlyphNames* names) const;
};

} // namespace otl

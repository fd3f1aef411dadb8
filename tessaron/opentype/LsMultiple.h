// GSUB multiple substitution (a glyph becomes a sequence) and alternate substitution (a glyph has a
// set of alternates), which share their data and binary form.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <vector>

namespace volt {
class SubstitutionDefinition;
class VoltCoverage;
class VoltGlyphNames;
} // namespace volt

namespace otl {

// Rules are held by position: the glyph at place i of coverage goes with the i-th element of
// sequences, so an edit that drops or moves an entry in one has to do the same in the other.
// LsAlternate reuses this storage and overrides only the calls where a set of alternates has to
// act differently from a sequence.
class LsMultiple : public LookupSubtable {
public:
    Coverage coverage;
    CoveragesList sequences;

    explicit LsMultiple(NamedCoverages** link);
    LsMultiple(const LsMultiple& other);
    LsMultiple& operator=(const LsMultiple& other);

    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    // Always format 1.
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                 int32_t indent) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;
    void dumpFeaRecord(std::ostream& out, uint16_t index, bool commented, int32_t indent) const override;
    void deleteGlyphs(const GlyphIDsSet& set) override;
    bool replaceGlyph(unsigned from, unsigned to) override;
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) override;
    void getUsedGlyphs(GlyphIDsSet& set) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    // Looks at the sources alone: a subtable that has source glyphs but no sequences still counts
    // as filled.
    bool empty() const override { return coverage.empty(); }
    void generateGlyphNames(const std::string& suffix, ts::Font* font,
                            std::map<unsigned, unsigned>& remap) const override;
    // Reports the source glyphs only; glyphs found in the sequences are not added.
    void fillSource(std::set<unsigned>& glyphs) const override { coverage.addTo(glyphs); }
    // Both arguments are results handed back by reference, not inputs.
    void countSubstitutions(int32_t& in, int32_t& out) const override;
    // pos is a reference, so the call can move the caller's place in the input as well as append
    // to output.
    int32_t doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable* lookups,
                           int32_t& pos) const override;
    void checkRulesConsistency(ProblemsMap& errors) const override;
    void checkDuplicateRules(ProblemsMap& errors) const override;

    // Virtual, together with dumpVOLT, so that a caller holding an LsMultiple reference gets the
    // alternate form when the object is an LsAlternate.
    virtual void getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names);
    virtual void dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const;
    // Writes one rule from a glyph and sequence given by the caller, whereas the other overload
    // picks the rule by its index.
    virtual void dumpFeaRecord(std::ostream& out, unsigned glyph, const GlyphIDsArr& sequence, bool commented,
                               int32_t indent) const;

    // Needs no subtable: the outcome goes into the caller's sources and sequences, which are
    // filled by reference.
    static bool VOLT_oneToManySubstitution(const volt::VoltCoverage* input, const volt::VoltCoverage& output,
                                           std::list<unsigned>& sources, std::vector<Coverage*>& sequences,
                                           const volt::VoltGlyphNames& names, NamedCoverages** link);

protected:
    // Lets a derived class pass its own lookup type while keeping this storage.
    LsMultiple(NamedCoverages** link, LookupType type);
    // The sequence of rule i, null past the last one.
    const Coverage* sequence(size_t i) const;
    // Virtual so that code shared with LsAlternate can report a bad index under the right kind of
    // lookup.
    virtual const char* indexMessage() const { return "index is out of range in multiple lookup"; }
};

// Reading, writing and replacing glyphs come unchanged from LsMultiple, since both kinds share one
// binary form.
class LsAlternate : public LsMultiple {
public:
    explicit LsAlternate(NamedCoverages** link);
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;

    void deleteGlyphs(const GlyphIDsSet& set) override;
    int32_t doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output, const LookupsTable* lookups,
                           int32_t& pos) const override;
    // Turns the inherited check off, so no problem is ever added here; checkDuplicateRules is
    // still the inherited one.
    void checkRulesConsistency(ProblemsMap&) const override {}
    void getVOLT(const volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) override;
    void dumpVOLT(volt::SubstitutionDefinition& definition, const volt::VoltGlyphNames& names) const override;
    // Overriding this overload hides the index-based dumpFeaRecord of the base; the using
    // declaration below makes it callable on an LsAlternate again.
    void dumpFeaRecord(std::ostream& out, unsigned glyph, const GlyphIDsArr& sequence, bool commented,
                       int32_t indent) const override;
    using LsMultiple::dumpFeaRecord;

protected:
    const char* indexMessage() const override { return "index is out of range in alternate lookup"; }
};

} // namespace otl

// One rule of a contextual or chained contextual lookup in the one form every table format is read
// into: backtrack, input and lookahead coverages and the lookups called at sequence indices.
#pragma once

#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"

#include <list>
#include <ostream>
#include <set>
#include <string>

namespace volt {
class ComplexContextDefinition;
class LookupDefinition;
class VoltContexts;
class VoltCoverages;
class VoltGlyphNames;
struct VoltDataEnginesOut;
} // namespace volt

namespace otl {

class LookupsTable;

struct SubstLookupRecord {
    uint16_t sequenceIndex = 0;
    int32_t lookupIndex = -1; // the system's lookup number; -1 for none

    SubstLookupRecord() = default;
    SubstLookupRecord(uint16_t sequence, int32_t lookup) : sequenceIndex(sequence), lookupIndex(lookup) {}
    bool operator==(const SubstLookupRecord& o) const
    {
        return sequenceIndex == o.sequenceIndex && lookupIndex == o.lookupIndex;
    }
};

class Context {
public:
    CoveragesList backtrack; // nearest glyph first
    CoveragesList lookahead;
    CoveragesList input;
    std::list<SubstLookupRecord> records; // none: an exception rule
    NamedCoverages** namedCoverages = nullptr;

    explicit Context(NamedCoverages** link = nullptr)
        : backtrack(link), lookahead(link), input(link), namedCoverages(link)
    {
    }
    Context(const Context& other) : Context(other.namedCoverages) { *this = other; }
    Context& operator=(const Context& other);
    ~Context() { clear(); }

    void clear();
    // Bound to the rule's store; the caller owns it until it appends it to a sequence.
    Coverage* createCoverage(const std::list<unsigned>& glyphs) const;
    int findSubstitution(const int& sequenceIndex) const;
    // The lookup acting on an input position, counting sequence indices as earlier lookups left them.
    int findLookup(const int& position, const LookupsTable* lookups) const;
    // The glyphs the lookup called at the sequence index accepts; false when that lookup is missing.
    bool getDefaultInput(int sequenceIndex, std::set<unsigned>& glyphs, const LookupsTable* lookups) const;

    std::ostream& dumpFea(std::ostream& out, TableType table, const LookupsTable* lookups,
                          const NamedLookupsMap* namedLookups, int indent) const;
    std::ostream& dumpFeaDirectSubst(std::ostream& out, TableType table, const LookupsTable* lookups) const;
    std::ostream& dumpFeaLookupNamesSubst(std::ostream& out, TableType table, const LookupsTable* lookups,
                                          const NamedLookupsMap* namedLookups) const;

    static void dumpVOLTContext(const CoveragesList& left, const CoveragesList& right, volt::VoltContexts& contexts,
                                const volt::VoltGlyphNames* names, bool except);
    void dumpVOLTComplexContext(volt::ComplexContextDefinition& definition, const LookupsTable* lookups,
                                const volt::VoltGlyphNames* names) const;
    // For a rule that calls one non-contextual lookup: that lookup's VOLT lookups under `name`, each
    // with the rule's backtrack and lookahead as its context.
    void dumpVOLTLookups(const std::string& name, std::list<volt::LookupDefinition*>& out,
                         const LookupsTable* lookups, const volt::VoltGlyphNames* names,
                         volt::VoltDataEnginesOut& engines) const;

    // A coverage left empty clears the whole rule.
    void deleteGlyphs(const GlyphIDsSet& set);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    void deleteEmptyReferences(const LookupsTable* lookups);
    void getUsedLookups(std::set<int32_t>& lookups) const;
    void getUsedGlyphs(GlyphIDsSet& set) const;
    void getUsedGroups(std::set<unsigned>& groups) const;

private:
    const Lookup* lookupOf(int index, const LookupsTable* lookups) const;
    // The glyph run of j positions from position i: glyph min(k, size - 1) of each position.
    std::list<unsigned> probe(int i, int j, uint32_t k, const LookupsTable* lookups) const;
    // The glyphs of input position i as written: an empty coverage by the called lookup's input.
    std::list<unsigned> inputGlyphs(int i, const LookupsTable* lookups) const;
    int runLength(int i, int f, const LookupsTable* lookups) const;
    bool inlineTest(const LookupsTable* lookups) const;
    void dumpInputCoverage(std::ostream& out, int i, const LookupsTable* lookups) const;
};

using ContextsList = PointersList<std::list<Context*>, Context>;

} // namespace otl

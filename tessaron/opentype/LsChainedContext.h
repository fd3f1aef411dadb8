// Contextual and chained contextual subtables of GSUB and GPOS: every table format is read into
// rules of one form, a subtable added to a lookup holds one rule, and each is written as format 3.
#pragma once

#include "tessaron/opentype/Context.h"
#include "tessaron/opentype/Lookup.h"

namespace volt {
class LookupDefinition;
struct VoltDataEnginesOut;
class PositionDefinition;
class SubstitutionDefinition;
} // namespace volt

namespace otl {

// Keeps every contextual subtable as a list of coverage-based rules, so edits need not know which
// format was read. Writing and the queries for used glyphs, lookups and groups go through single()
// and therefore expect exactly one rule; editing glyphs, feature text and VOLT output walk the
// whole list.
class LsChainedContext : public LookupSubtable {
public:
    // Owns its rules. Right after reading it may hold many; rewriteReading is the step that brings
    // it down to one per subtable.
    ContextsList rules;

    explicit LsChainedContext(NamedCoverages** link) : LsChainedContext(GSUB, GSubChainedContext, link) {}
    LsChainedContext(const LsChainedContext& other);
    LsChainedContext& operator=(const LsChainedContext& other);
    ~LsChainedContext() override = default;

    // The caller owns the result until it is put into a rule list. It shares this subtable's
    // namedCoverages link.
    Context* createContext() const { return new Context(namedCoverages); }
    Context* addContext();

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
    void getUsedLookups(std::set<int32_t>& lookups) const override;
    void getUsedGroups(std::set<unsigned>& groups) const override;
    bool empty() const override { return rules.elements.empty(); }
    // Has to run after reading and before writing when there are several rules, because dumpBin
    // writes nothing for such a subtable.
    bool rewriteReading(std::list<LookupSubtable*>& pieces) override;
    void deleteEmptyReferences(const LookupsTable* lookups) override;

    // Appends the rules of a VOLT context lookup whose body is the lookup under `lookupIndex`.
    void getVOLT(const volt::LookupDefinition* definition, int lookupIndex, const volt::VoltGlyphNames* names);
    // Appends one coverage per input position of the lookup's body. False means that no input
    // could be derived from the definition.
    static bool makeInputForVoltContextLookup(const volt::LookupDefinition* definition, CoveragesList& input,
                                              const volt::VoltGlyphNames* names);
    static bool makeInputForVoltContextLookup(const volt::SubstitutionDefinition& definition, CoveragesList& input,
                                              const volt::VoltGlyphNames* names);
    static bool makeInputForVoltContextLookup(const volt::PositionDefinition& definition, CoveragesList& input,
                                              const volt::VoltGlyphNames* names);
    // The VOLT lookups of the rules that call one non-contextual lookup each.
    void dumpVOLT(const std::string& name, int& unused, std::list<volt::LookupDefinition*>& out,
                  const LookupsTable* lookups, const volt::VoltGlyphNames* names,
                  volt::VoltDataEnginesOut& engines) const;

protected:
    // Lets the derived classes choose table and lookup type. The same link goes to the base and to
    // the rule list.
    LsChainedContext(TableType t, LookupType l, NamedCoverages** link) : LookupSubtable(t, l, link), rules(link) {}
    // The formats share their rule reading; `chained` adds backtrack and lookahead.
    void getBinRules(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order,
                     bool chained);
    void dumpBinRule(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order, bool chained) const;
    // The rule if there is exactly one, otherwise null; callers have to test for null and then do
    // nothing.
    const Context* single() const { return rules.elements.size() == 1 ? rules.elements.front() : nullptr; }
};

// The plain contextual form. It differs only in its binary and XML layout; rule editing, VOLT and
// feature text are inherited, and its rules keep empty backtrack and lookahead lists when read
// from a font.
class LsContext : public LsChainedContext {
public:
    explicit LsContext(NamedCoverages** link) : LsChainedContext(GSUB, GSubContext, link) {}
    void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) override;
    void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                 uint16_t format) const override;
    void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                 const GlyphOrder& order) const override;

protected:
    LsContext(TableType t, LookupType l, NamedCoverages** link) : LsChainedContext(t, l, link) {}
};

// Only the types differ from the GSUB form. The shared code reads them from the object whenever
// the table matters, as when splitting rules or writing XML.
class LpContext : public LsContext {
public:
    explicit LpContext(NamedCoverages** link) : LsContext(GPOS, GPosContext, link) {}
};

class LpChainedContext : public LsChainedContext {
public:
    explicit LpChainedContext(NamedCoverages** link) : LsChainedContext(GPOS, GPosChainedContext, link) {}
};

} // namespace otl

// Lookups of GSUB and GPOS: the table and lookup type codes, the lookup flag, the subtable
// interface with its factory, and the lookup that owns its subtables.
#pragma once

#include "tessaron/opentype/GlyphIDsSet.h"
#include "tessaron/opentype/LayoutErrors.h"

#include <cstdint>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ot {
class ItemVariationStore;
class Stream;
} // namespace ot

namespace volt {
class LookupDefinition;
class VoltGlyphNames;
struct VoltDataEnginesOut;
} // namespace volt

namespace ts {
class Font;
class Glyph;
class Style;
} // namespace ts

namespace otl {

class GDefTableData;
class GlyphIDsArr;
class GlyphOrder;
class LookupsTable;
class NamedCoverages;
struct NamedLookup;

enum TableType : int32_t { NoTable = 0, GSUB = 1, GPOS = 2, GDEF = 3 };

enum LookupType : int32_t {
    NoLookupType = 0,
    GPosSingle = 1,
    GPosPair = 2,
    GPosCursive = 3,
    GPosMarkToBase = 4,
    GPosMarkToLigature = 5,
    GPosMarkToMark = 6,
    GPosContext = 7,
    GPosChainedContext = 8,
    GPosExtension = 9,
    GSubSingle = 11,
    GSubMultiple = 12,
    GSubAlternate = 13,
    GSubLigature = 14,
    GSubContext = 15,
    GSubChainedContext = 16,
    GSubExtension = 17,
    GSubReverseChainedContext = 18
};

// GPOS for 1 to 9, GSUB for 11 to 18, no table otherwise.
TableType getTableType(LookupType type);

// Binary lookup index to the system's lookup number, and back.
using LookupIndexMap = std::map<uint16_t, int32_t>;
using LookupNumberMap = std::map<int32_t, uint16_t>;
using NamedLookupsMap = std::map<std::pair<int32_t, int32_t>, NamedLookup>;

struct LookupFlag {
    uint16_t markFilteringSet = 0;
    uint16_t flags = 0;

    void dumpFea(std::ostream& out, int32_t indent, const GDefTableData* gdef) const;
    void setMarkAttachementTypeMask(uint16_t cls) { flags = uint16_t((flags & 0x00FF) | ((cls & 0xFF) << 8)); }
    void getUsedGroups(std::set<unsigned>& groups, const GDefTableData* gdef) const;
    // The GDEF arrays the flag names; null when the flag names none or GDEF lacks it.
    const GlyphIDsArr* markAttachmentClass(const GDefTableData* gdef) const;
    const GlyphIDsArr* markFilteringSetCoverage(const GDefTableData* gdef) const;
};

class LookupSubtable {
public:
    TableType tableType = NoTable;
    LookupType lookupType = NoLookupType;
    NamedCoverages** namedCoverages = nullptr;

    LookupSubtable(TableType t, LookupType l, NamedCoverages** link) : tableType(t), lookupType(l), namedCoverages(link) {}
    virtual ~LookupSubtable() = default;

    virtual void getBin(ot::Stream* s, uint32_t offset, const LookupIndexMap& lookupMap, const GlyphOrder& order) = 0;
    virtual void dumpBin(ot::Stream* s, const LookupNumberMap& lookupMap, const GlyphOrder& order,
                         uint16_t format) const = 0;
    virtual void dumpFea(std::ostream& out, const LookupsTable* lookups, const NamedLookupsMap* namedLookups,
                         int32_t indent) const = 0;
    virtual void dumpFeaRecord(std::ostream&, uint16_t, bool, int32_t) const {}
    // The TTX element of the subtable, decoded from its compiled form, at `index` in its lookup.
    virtual void dumpXML(std::ostream& out, uint16_t index, const LookupNumberMap& lookupIndices,
                         const GlyphOrder& order) const;
    virtual void checkRules(ProblemsMap& errors) const;
    virtual void deleteGlyphs(const GlyphIDsSet& set) = 0;
    virtual bool replaceGlyph(unsigned from, unsigned to) = 0;
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map) = 0;
    virtual void getUsedGlyphs(GlyphIDsSet& set) const = 0;
    virtual void getUsedLookups(std::set<int32_t>&) const {}
    virtual void getUsedGroups(std::set<unsigned>& groups) const = 0;
    virtual bool empty() const = 0;
    virtual void generateGlyphNames(const std::string&, ts::Font*, std::map<unsigned, unsigned>&) const {}
    virtual void assignUniquieId(const ts::Font*) {}
    virtual void putAnchorsToFontGlyphs(ts::Font*, ts::Style*, const ot::ItemVariationStore*, int32_t,
                                        const int32_t&) const {}
    virtual void fillSource(std::set<unsigned>&) const {}
    virtual void countSubstitutions(int32_t& in, int32_t& out) const { in = out = 0; }
    virtual int32_t doSubstitution(const std::list<unsigned>&, std::list<unsigned>&, const LookupsTable*,
                                   int32_t&) const
    {
        return 0;
    }
    // True when the subtable is to be written as the subtables it put in the list (owned by the caller).
    virtual bool rewriteWriting(std::list<LookupSubtable*>&, const LookupNumberMap&, const GlyphOrder&) { return false; }
    // True when the subtable is to be replaced by the subtables it put in the list (possibly none).
    virtual bool rewriteReading(std::list<LookupSubtable*>&) { return false; }
    virtual void deleteEmptyReferences(const LookupsTable*) {}
    virtual void checkRulesConsistency(ProblemsMap&) const {}
    virtual void checkDuplicateRules(ProblemsMap&) const {}

    // The positions that order the values ascending.
    static std::vector<uint16_t> sortIndices(const std::vector<uint16_t>& values);
    static bool findName(const std::vector<ts::Glyph*>& glyphs, const std::string& name, uint16_t);
    // Empty, or "_" followed by decimal digits only.
    static bool emptyName(const std::string& name);
    static ts::Glyph* findRemappedNameId(ts::Font* font, unsigned id, const std::map<unsigned, unsigned>& remap);
    // Writes into a scratch buffer; false when a 16-bit offset does not fit.
    bool tryToBinary(const LookupNumberMap& lookupMap, const GlyphOrder& order) const;
    // Writes the problems of the rule as a comment line; the rule itself is still written.
    bool dumpFeaIsRuleCommented(std::ostream& out, uint16_t rule, const ProblemsMap& errors) const;

protected:
    LookupSubtable(const LookupSubtable&) = default;
    LookupSubtable& operator=(const LookupSubtable&) = default;
};

class Lookup {
public:
    TableType tableType = NoTable;
    LookupType lookupType = NoLookupType;
    LookupFlag flag;
    int32_t id = 0;
    std::string name;
    std::string comment;
    std::list<LookupSubtable*> subtables;
    NamedCoverages** namedCoverages = nullptr;

    Lookup(int32_t number, NamedCoverages** link) : id(number), namedCoverages(link) {}
    Lookup(const Lookup&) = delete;
    virtual ~Lookup();
    Lookup& operator=(const Lookup& other);

    LookupSubtable* createSubtable() const { return createSubtable(tableType, lookupType, namedCoverages); }
    // Null for a combination without a subtable class.
    static LookupSubtable* createSubtable(TableType t, LookupType l, NamedCoverages** link);
    LookupSubtable* createCopySubtable(const LookupSubtable& source) const;
    void addSubtable(LookupSubtable* subtable);

    std::string makeFeaName() const;
    const GDefTableData* getGefTableLink() const;
    // The lookup as VOLT lookups under its own name; contextual ones through the table they call into.
    void dumpVOLT(std::list<volt::LookupDefinition*>& out, const LookupsTable* lookups,
                  const volt::VoltGlyphNames& names, volt::VoltDataEnginesOut& engines) const;
    // The body as VOLT lookups named `name`, `name`\2 and so on when it needs several.
    void dumpNonContextVOLT(const std::string& name, std::list<volt::LookupDefinition*>& out,
                            const volt::VoltGlyphNames& names, volt::VoltDataEnginesOut& engines) const;
    void dumpFea(std::ostream& out, const LookupsTable* lookups, LookupFlag& current, const NamedLookupsMap* named,
                 int32_t indent) const;

    virtual bool empty() const { return subtables.empty(); }
    virtual void deleteGlyphs(const GlyphIDsSet& set);
    virtual bool replaceGlyph(unsigned from, unsigned to);
    virtual bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    virtual void deleteEmptyReferences(const LookupsTable* lookups);
    virtual void getUsedGlyphs(GlyphIDsSet& set) const;
    virtual void getUsedLookups(std::set<int32_t>& lookups) const;
    virtual void getUsedGroups(std::set<unsigned>& groups) const;
    // True when every position was replaced by some subtable (or the input was empty).
    virtual bool doSubstitution(const std::list<unsigned>& input, std::list<unsigned>& output,
                                const LookupsTable* lookups, int32_t layoutType) const;

private:
    void deleteSubtables();
};

} // namespace otl

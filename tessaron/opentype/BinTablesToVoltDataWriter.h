// Compiled GSUB, GPOS and GDEF data turned into a VOLT project: glyphs, groups, scripts and
// features, the lookups that features use, anchors and the project settings.
#pragma once

#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/VoltModel.h"

#include <list>
#include <set>
#include <string>
#include <unordered_map>

namespace ts {
class Font;
class Glyph;
} // namespace ts

namespace otl {
class Context;
class FeaturesData;
class LookupsTable;
class VOLT_TSIV_Data;
} // namespace otl

namespace volt {

// What the per-subtable conversions fill besides the definitions they are given.
struct VoltDataEnginesOut {
    VoltLigaturesComponentsList* components = nullptr;
    VoltAnchorsList* anchors = nullptr;
};

// The substitution body of a non-contextual GSUB lookup other than reverse chaining; at most one.
void makeNonContextSub(const otl::Lookup& lookup, std::list<SubstitutionDefinition*>& out,
                       const VoltGlyphNames& names);
// The positioning bodies of a GPOS lookup: one per pair subtable, else one for the whole lookup.
void makeNonContextPos(const otl::Lookup& lookup, std::list<PositionDefinition*>& out, const VoltGlyphNames& names,
                       VoltAnchorsList& anchors, VoltLigaturesComponentsList& components);
// A VOLT lookup with the flags of a compiled one; takes the bodies and the contexts over.
LookupDefinition* makeLookup(const std::string& name, SubstitutionDefinition* substitution,
                             PositionDefinition* position, const otl::LookupFlag& flag, const otl::GDefTableData* gdef,
                             bool reversal, const std::string& comments, VoltContexts& contexts);
// False for a rule VOLT can carry as one lookup with contexts: no lookups called, or one
// non-contextual lookup at the first position over exactly the glyphs that lookup takes.
bool isComplexContext(const otl::Context& rule, const otl::LookupsTable* lookups);
// False for a lookup that is not contextual; otherwise its rules as VOLT lookups.
bool makeContextLookup(const otl::Lookup& lookup, std::list<LookupDefinition*>& out, const otl::LookupsTable* lookups,
                       const VoltGlyphNames& names, VoltDataEnginesOut& engines);

} // namespace volt

namespace otl {

class BinTablesToVoltDataWriter : public volt::VoltGlyphNames {
public:
    volt::VoltAnchorsList anchors;
    std::unordered_map<int32_t, std::string> gsubLookupNames;
    std::unordered_map<int32_t, std::string> gposLookupNames;
    std::unordered_map<std::string, std::list<std::string>> splitNames;
    std::unordered_map<std::string, int32_t> glyphIndices;

    // Names the lookups that features use as VOLT can read them (unnamed ones by their feature-file
    // names), so the source changes; always true.
    bool go(VOLT_TSIV_Data& source, const ts::Font* font, volt::VoltData& target,
            volt::VoltGlyphNames* names = nullptr);

    void putVoltGlyphs(const std::list<ts::Glyph*>& glyphs, volt::VoltGlyphs& table);
    void putVoltGroups(volt::VoltGroups& groups);
    void putVoltScripts(int tableType, volt::VoltScripts& scripts);
    void putVoltLookups(volt::VoltLookups& lookups, volt::VoltDataEnginesOut& engines);
    void putVoltAnchors(std::list<volt::AnchorDefinition*>& list);
    static int getComponentsNum(const ts::Glyph& glyph);

private:
    // The lookup's name as VOLT can read it, unique in the project.
    std::string voltLookupName(const Lookup& lookup);

    std::set<std::string> usedLookupNames_;
    const volt::VoltGlyphNames* names_ = this;
    VOLT_TSIV_Data* source_ = nullptr;
    FeaturesData* gsub_ = nullptr;
    FeaturesData* gpos_ = nullptr;
};

} // namespace otl

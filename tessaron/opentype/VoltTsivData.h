// VOLT projects kept with a font's compiled layout: the holder of both, and the conversion of a
// VOLT project into compiled GSUB, GPOS and GDEF data.
#pragma once

#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/opentype/VoltNames.h"

#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <unordered_map>

namespace ts {
class Font;
class Style;
} // namespace ts

namespace volt {

// The services the per-subtable conversions use while VOLT data becomes compiled layout.
struct VoltDataEnginesIn {
    const VoltLigaturesComponentsList* components = nullptr;
    const VoltGlyphTypesList* types = nullptr;
    const VoltAnchorsList* anchors = nullptr;
};

// A fresh subtable converted from the lookup's body; null, with the reason reported, when none fits.
otl::LookupSubtable* makeNonContextLookupSubtable(const LookupDefinition& definition, otl::NamedCoverages** store,
                                                  const DataFromLookupName& name, const VoltGlyphNames& names,
                                                  const VoltDataEnginesIn& engines);
// A chaining contextual subtable whose rules call the nested lookup.
otl::LookupSubtable* makeContextLookupSubtable(const LookupDefinition& definition, otl::NamedCoverages** store,
                                               int32_t nestedIndex, const VoltGlyphNames& names);
// Moves the subtable into the lookup, with the definition's name, comment and flags.
void putLookupData(const LookupDefinition& definition, otl::Lookup* lookup, otl::LookupSubtable* subtable);
// ORs the definition's direction, base, mark and mark-set choices into the flag.
void getVOLTLookupFlag(const LookupDefinition& definition, otl::LookupFlag& flag, otl::NamedCoverages* store);

} // namespace volt

namespace otl {

class GlyphOrder;

class VOLT_TSIV_Data {
public:
    FeaBinData binData;
    volt::VoltData voltData;

    VOLT_TSIV_Data(const ts::Font* font, const ts::Style* style) : binData(font, style) {}

    void clear();
    bool empty() const { return binData.empty(); }
    void toBinData(FeaBinData& target) const { target = binData; }
    void fromBinData(const FeaBinData& source);
    // Reads TSIV text into the VOLT part and converts it; false for a project without content.
    bool loadVoltTSIVTable(std::istream& in, const GlyphOrder* order = nullptr);
    bool putVoltData(const volt::VoltData& data, const GlyphOrder* order = nullptr);
    // The compiled part as a VOLT project, written as TSIV text; nothing without a font.
    // Unnamed lookups that features use take their feature-file names. The caller's glyph-names
    // service, when given, resolves groups against the new project from then on.
    void dumpVoltTSIVTable(std::ostream& out, const ts::Font* font, volt::VoltGlyphNames* names = nullptr);
    void makeVoltData(volt::VoltData& data, const ts::Font* font, volt::VoltGlyphNames* names = nullptr);
};

// One conversion of VOLT data into the compiled part of a holder.
class VoltDataToBinTablesWriter : public volt::VoltGlyphNamesTSIV {
public:
    volt::VoltAnchorsList anchors;
    std::unordered_map<std::string, int32_t> gsubLookups;
    std::unordered_map<std::string, int32_t> gposLookups;

    bool go(const volt::VoltData& data, VOLT_TSIV_Data& target, const GlyphOrder* order);

    void getVoltGlyphs(const volt::VoltData& data, const GlyphOrder* order);
    void getVoltGroups(const volt::VoltData& data, FeaBinData& bin, const std::map<std::string, int>& first,
                       const std::map<std::string, int>& second);
    void getVoltAnchors(const volt::VoltData& data);
    void getVoltLookups(const volt::VoltData& data, FeaBinData& bin, const volt::VoltDataEnginesIn& engines);
    void getVoltScripts(int tableType, const volt::VoltScripts& scripts, FeaBinData& bin);
    Lookup* makeLookupFromVolt(LookupsTable& table, const volt::LookupDefinition& definition,
                               const volt::VoltDataEnginesIn& engines, int32_t& main, int32_t& nested);
};

} // namespace otl

// Writing compiled layout data as one binary GSUB or GPOS table, with extension lookups and divided
// subtables when 16-bit offsets overflow.
#pragma once

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/core/NameTableRecordData.h"
#include "tessaron/sfnt/Tag.h"

#include <map>
#include <sstream>
#include <vector>

namespace ot {
class Stream;
} // namespace ot

namespace otl {

class FeaturesData;
class FeatureTable;
class GlyphOrder;
class Language;
class Script;

struct TagRecord {
    ot::Tag tag;
    const void* object = nullptr; // the Script or Language
    bool operator<(const TagRecord& o) const { return tag < o.tag; }
};

namespace ot_bin_layout {

// The tag at `slot`, then the distance from `base` to the current write position: a whole record.
void dumpCurrentTagOffset(ot::Stream* s, const ot::Tag& tag, const unsigned& base, const unsigned& slot);

struct LookupTable {
    const Lookup* lookup = nullptr;
    std::vector<uint32_t> subtableOffsets; // positions inside `buffer`
    std::stringstream buffer{std::ios::in | std::ios::out | std::ios::binary};
    bool useExtension = false;
};

class LayoutBinWriter {
public:
    struct FeatureTableRecord {
        ot::Tag script;
        ot::Tag language;
        ot::Tag tag;
        const FeatureTable* feature = nullptr;
        TagsUniqueId key() const { return TagsUniqueId{script, language, tag}; }
        bool operator<(const FeatureTableRecord& o) const { return tag < o.tag; }
    };

    const FeaturesData* data = nullptr;
    std::vector<FeatureTableRecord> featureRecords;
    std::map<TagsUniqueId, uint16_t> featureIndices;
    LookupNumberMap lookupIndices;

    LayoutBinWriter() = default;

    // Writes the table at the stream's write position; false when it cannot be written within
    // 16-bit offsets even after dividing the subtables that overflow. On false nothing is written.
    bool go(const FeaturesData* data, ot::Stream* s, const GlyphOrder& order);
    void makeOrderIndices();
    bool writeBinaryTable(ot::Stream* s, const GlyphOrder& order);
    bool writeScripts(ot::Stream* s) const;
    bool writeScript(ot::Stream* s, const Script& script) const;
    bool writeLanguage(ot::Stream* s, const ot::Tag& script, const Language& language) const;
    bool writeFeatures(ot::Stream* s) const;
    bool writeLookups(ot::Stream* s, const GlyphOrder& order) const;
    bool writeLookupsSecondPass(ot::Stream* s, const std::vector<LookupTable*>& tables, const GlyphOrder& order) const;
    void rewriteWriting(FeaturesData& copy, const LookupNumberMap& indices, const GlyphOrder& order) const;
    static void writeLookupSubtable(ot::Stream* s, const LookupSubtable* st, const LookupNumberMap& indices,
                                    const GlyphOrder& order);
    bool validate() const { return data != nullptr; }

    // The TTX form of the same lists; `makeOrderIndices` must have run for the table.
    static void writeNameTableXML(std::ostream& out, const std::multimap<unsigned short, ot::NameTableRecordData>& records);
    void writeBinaryTableXML(std::ostream& out, const FeaturesData* table, const std::string& tableName,
                             const GlyphOrder& order);
    void writeScriptsXML(std::ostream& out, int indent) const;
    void writeScriptXML(std::ostream& out, const Script* script, int indent) const;
    void writeLanguageXML(std::ostream& out, const ot::Tag& scriptTag, const Language* language, int indent) const;
    void writeFeaturesXML(std::ostream& out, int indent) const;
    void writeLookupsXML(std::ostream& out, const GlyphOrder& order, int indent) const;
    static void writeLookupSubtableXML(std::ostream& out, const int& subtableIndex, const LookupSubtable* subtable,
                                       const LookupNumberMap& lookupIndices, const GlyphOrder& order);
};

} // namespace ot_bin_layout
} // namespace otl

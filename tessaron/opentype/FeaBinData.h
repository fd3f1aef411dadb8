// A font's OpenType layout in compiled form: the GSUB and GPOS data with scripts, languages,
// features and lookups under stable numbers, and the store of named glyph sets they share.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/GlyphIDsArr.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/Script.h"

#include <list>
#include <istream>
#include <list>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ot {
class Stream;
}

namespace ts {
class Font;
class Kerning;
class Style;
} // namespace ts

namespace otl {

class GDefTableData;
class LayoutErrors;
class LpPairFormat2Impl;
struct FeaErrorDescription;
class GlyphOrder;
class VOLT_TSIV_Data;
struct VarDeltaInfo;
enum KernConvMode : int32_t;

// A tag-keyed map whose elements are made on first use, carrying their tag.
template <class T> class TagArray : public std::map<ot::Tag, T> {
public:
    T& createNew(const ot::Tag& tag)
    {
        auto it = this->find(tag);
        if (it == this->end()) {
            it = this->emplace(tag, T()).first;
            it->second.tag = tag;
        }
        return it->second;
    }
};

struct ConditionSet {
    uint16_t axisIndex = 0;
    double minValue = 0;
    double maxValue = 0;
};

struct FeatureVariationDest {
    std::string glyph;
    bool isRclt = false; // the substitution came from the "rclt" feature
};

struct FeatureVariationsRecord {
    std::vector<ConditionSet> conditions;
    std::map<std::string, FeatureVariationDest> substitutions; // by input glyph name
};

class FeaturesData {
public:
    TagArray<Script> scripts;
    LookupsTable lookupsTable;
    std::vector<FeatureVariationsRecord>* featureVariations = nullptr; // owned; null without FeatureVariations
    NamedCoverages* namedCoverages = nullptr;                           // the owning record's store

    FeaturesData() = default;
    FeaturesData(const FeaturesData&) = delete;
    // Scripts, lookups and feature variations; the store pointers stay.
    FeaturesData& operator=(const FeaturesData& other);
    ~FeaturesData();

    // Points this data and its lookups table at the store.
    void setNamedCoverages(NamedCoverages* store);
    void clearAll();
    // Replaces, does not merge.
    void addFeaturesData(const FeaturesData* other);
    bool empty() const { return lookupsTable.empty() && scripts.empty(); }
    bool hasFeatures() const;
    // Adds every feature tag; answers how many were new to the set.
    uint32_t getFeatures(std::set<ot::Tag>& tags) const;
    void getUsedNameIDs(std::set<uint16_t>& ids) const;
    // A missing "DFLT" language falls back on "dflt".
    ot::Tag requiredFeature(const ot::Tag& script, const ot::Tag& language) const;
    void addScript(const Script& script);
    // Also deletes the lookups that no feature uses any more; false when no language had the feature.
    bool deleteFeature(const ot::Tag& tag);
    bool deleteScript(const ot::Tag& tag);
    void deleteUnusedScripts(const std::set<std::string>& keep);
    void deleteContentData(const TagsUniqueId& key, const std::set<int32_t>* lookups = nullptr);
    // Numbers the features list (held or not) and what the held ones call.
    void getUsedLookups(std::set<int32_t>& used) const;
    // Held lookups outside the used set.
    void getUnusedLookups(std::set<int32_t>& unused) const;
    void deleteUnusedLookups();
    void deleteLookupsFromLookupTable(const std::set<int32_t>& ids) { lookupsTable.deleteLookups(ids); }
    std::set<TagsUniqueId> getUsingContext(int32_t lookup) const;
    // The first occurrence of `id` in each feature leaves; the new numbers go at the feature's end.
    bool changeLookupID(int32_t id, const std::list<int32_t>& ids);
    void deleteGlyphs(const GlyphIDsSet& glyphs);
    void deleteAbsentGlyphs(const GlyphOrder& order, bool deleteUnused);
    bool replaceGlyph(unsigned from, unsigned to) { return lookupsTable.replaceGlyph(from, to); }
    bool replaceGlyph(const std::map<unsigned, unsigned>& map) { return lookupsTable.replaceGlyph(map); }
    void generateGlyphNames(ts::Font* font, std::map<unsigned, unsigned>& renames) const;
    // Feature code keeps a mark in one class per lookup, while subtables of one mark attachment
    // lookup may class it differently: such lookups are written as one lookup per subtable.
    bool needToRedesignForWriteFea() const;
    void redesignForWriteFea();
};

class FeaBinData {
public:
    GDefTableData* gdef = nullptr; // owned, never null; linked to the store
    FeaturesData gsub;
    FeaturesData gpos;
    int32_t maxContext = 0;
    const ts::Font* font = nullptr;
    const ts::Style* style = nullptr;
    ts::Style* parentStyle = nullptr;
    ts::Font* parentFont = nullptr;
    NamedCoverages namedCoverages;
    VOLT_TSIV_Data* voltData = nullptr; // owned; null until a VOLT project table is loaded, never copied
    // What the last table load could not keep (damaged lists, subtable kinds not read), one line
    // each, for the caller to show: a font loaded with warnings must not be saved back unseen.
    std::vector<std::string> loadWarnings;

    FeaBinData(const ts::Font* font, const ts::Style* style);
    FeaBinData(const FeaBinData&) = delete;
    // The layout content; the links to font and style stay this record's.
    FeaBinData& operator=(const FeaBinData& other);
    ~FeaBinData();

    void clear();
    void deleteTable(TableType type);
    bool empty() const;
    bool hasTable(TableType type) const;
    void getUsedNameIDs(std::set<uint16_t>& ids) const;

    // Reads one GSUB or GPOS table (the stream holds the table alone) and numbers its lookups, or GDEF.
    // Compiles feature text with the font's glyphs and loads the GSUB, GPOS and GDEF it gives;
    // names the font lacks are appended to `missing`. Compiler errors leave as FeaCompilerException.
    bool readFea(std::istream& in, const std::string& fontPath, const std::list<std::string>& folders,
                 std::list<std::string>& missing, FeaErrorDescription* description);
    // The compiled data as feature-file text, as the options ask (they become the naming settings
    // of the store); the consistency report goes to ts::eLog first. False when it cannot be written.
    bool writeFea(const ts::Options::OTExportFeaFile& options, std::ostream& out) const;
    // Empties `errors` and fills it: glyphs the font lacks, names feature code cannot hold, rule
    // problems; true when nothing was found.
    bool checkConsistency(LayoutErrors& errors) const;
    // The missing and the ill-named glyphs as text; rule problems are not written.
    void checkConsistency(std::ostream& out) const;
    bool loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order);
    // Replaces the VOLT project kept with the layout by the one of the text; false, and none kept,
    // when the text holds no project.
    bool loadVoltTSIVTable(std::istream& in, const GlyphOrder* order);
    // GPOS, GSUB and the style's name records as a TTX document; `header` adds the XML declaration
    // and the OTLayout root. Glyphs the font lacks are left out. False without a parent font or on
    // a stream that is not good.
    bool writeTTX(std::ostream& out, bool unused, bool header) const;
    // Replaces GSUB and GPOS by the document's (GDEF is emptied) and adds its custom name records to
    // the parent style. Whatever could not be read, each subtable left out with its lookup and the
    // reason, goes to ts::eLog and to `loadWarnings`. False without a parent font and style.
    bool readTTX(std::istream& in);
    // Writes a pruned copy: no glyph the order lacks, no lookup no feature uses. Without `force` an
    // empty table is not written. GDEF needs the font, whose own glyph information joins the copy.
    bool writeBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order, bool force) const;
    void assignLookupIds(TableType type);
    void assignLookupIds();

    void deleteGlyphs(const std::vector<std::string>& names);
    bool replaceGlyph(unsigned from, unsigned to);
    bool replaceGlyph(const std::map<unsigned, unsigned>& map);
    bool replaceGlyph(const std::string& from, const std::string& to);

    // True when some language system of GSUB or GPOS lists the feature.
    bool hasFeature(const ot::Tag& tag) const;
    // Appends the tag text of every feature of GSUB, then GPOS, not yet in the list (scripts,
    // languages and features in tag order); the list's size.
    int features(std::list<std::string>& list) const;

    // Kerning of each master (null entries skipped) from the pair lookups of the "kern" feature; false
    // without that feature. With a delta record per master, variable values become per-master values.
    bool loadKerningFromKernFeature(const std::vector<ts::Kerning*>& kernings, const KernConvMode& mode,
                                    const std::vector<const VarDeltaInfo*>& deltas) const;
    bool loadKerningFromKernFeature(ts::Kerning& kerning, const KernConvMode& mode, const VarDeltaInfo* delta) const;
    // True when a glyph stands in two kern classes of the same side: classes cannot stay groups.
    bool findDuplicateGlyphsInKernClasses() const;
    bool putKernClassesToFontKerning(const std::vector<ts::Kerning*>& kernings) const;
    // A GPOS "kern" feature of one pair lookup under DFLT and latn; false for empty kerning or when
    // the layout has a kern feature already.
    bool makeKernFeatureFromKerning(const ts::Kerning& kerning);
    bool putAnchorsToFontGlyphs() const;

    enum NamingMode : int32_t { NamingForFea = 0, NamingForVolt = 1 };
    // Registers and counts the glyph sets the lookups use, linking their arrays, and names the
    // unnamed ones after the features that use them. It changes only the store and the arrays'
    // links, not the layout, so it runs on const data.
    void namingCoverages(NamingMode mode) const;
    void registerLookupCoverages(const LookupsTable& table, std::list<GlyphIDsArr*>& deferred, NamingMode mode) const;
    void registerCoverage(GlyphIDsArr* array, bool ordered, bool gdef) const;
    void registerKernCoverage(const LpPairFormat2Impl& impl) const;
    void renameGroupsBasedOnUsageInFeatures(bool keepNames) const;
    // Gives every used lookup the name feature text will print it under; only the names change.
    void namingLookups() const;
    // Optical left and right bounds of the glyph layers from the single adjustments of "lfbd"
    // and "rtbd"; a variable value goes to the layer of each master. False without both features.
    bool loadOpticalAlignmentFromFeature(ts::Font* font, ts::Style* style) const;
    void process_optical_loopups(bool left, ts::Font* font, ts::Style* style, const std::set<int32_t>& lookups,
                                 const std::vector<const VarDeltaInfo*>& deltas) const;

    FeaturesData* table(TableType type);
    const FeaturesData* table(TableType type) const;

private:
    void linkStores();
};

} // namespace otl

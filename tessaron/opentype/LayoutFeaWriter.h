// Compiled layout data written as feature-file text: the features of both tables as feature,
// script and language records with the inherited default lookups stripped, every used lookup
// named once per run, then the header, languagesystems, classes, lookup blocks and features.
#pragma once

#include "tessaron/core/Options.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/opentype/LookupsTable.h"

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ts {
class Font;
class Style;
} // namespace ts

namespace otl {

class GDefTableData;
class GlyphOrder;
class FeatureParams;


namespace ot_fea_layout {

struct LookupInfo {
    int32_t lookupID = -1;
};
using LookupList = std::list<LookupInfo>;

struct LanguageInfo {
    ot::Tag tag;
    LookupList gsubLookups;
    LookupList gposLookups;
    bool excludeDefault = false;
    std::string name;
    virtual ~LanguageInfo() = default;
    void clear();
};

struct ScriptInfo {
    ot::Tag tag;
    std::vector<std::unique_ptr<LanguageInfo>> languages;
    std::unique_ptr<LanguageInfo> defaultLanguage;
    std::string name;
    virtual ~ScriptInfo() = default;
    void clear();
    LanguageInfo* getLanguage(const ot::Tag& tag) const;
};

struct FeatureInfo {
    ot::Tag tag;
    const FeatureParams* params = nullptr; // the compiled data's
    std::vector<std::unique_ptr<ScriptInfo>> scripts;
    std::unique_ptr<LanguageInfo> defaultLanguage;
    std::string name;
    virtual ~FeatureInfo() = default;
    void clear();
    ScriptInfo* getScript(const ot::Tag& tag) const;
    void getLookupsList(std::set<int32_t>& gsub, std::set<int32_t>& gpos) const;
    static void getLookupsList(const LookupList& list, std::set<int32_t>& ids);
};

struct FeaFeaturesData {
    std::vector<std::unique_ptr<FeatureInfo>> features;
    virtual ~FeaFeaturesData() = default;
    void clear() { features.clear(); }
    void optimize();
    static bool compareDefaultLanguage(LanguageInfo* featureDefault, LanguageInfo* scriptDefault);
    static bool includeDefaultLookups(const LanguageInfo* featureDefault, const LanguageInfo* scriptDefault,
                                      LanguageInfo* language);
    void optimizeExclusions();
    struct Statistics;
    void makeStatistics(Statistics& stats) const;
};


struct FeatureInfoStatistics {
    struct FeatureStat {
        int32_t tables = 0; // 1 GSUB, 2 GPOS, 3 both
        std::set<int32_t> lookups;
    };
    Languagesystems languagesystems;
    std::vector<ot::Tag> gsubFeatures, gposFeatures;
    std::map<ot::Tag, FeatureStat> featureStats;
    void addFeature(int32_t tableType, const ot::Tag& tag);
    void addFeatureStatistics(const ot::Tag& tag, const LanguageInfo* language, FeatureStat& entry);
};
struct FeaFeaturesData::Statistics : FeatureInfoStatistics {};

struct FontHeaderToFeaData {
    std::string fontPath, postScriptName, version, copyright;
};

class LayoutFeaWriter {
public:
    LayoutFeaWriter() = default;
    virtual ~LayoutFeaWriter() = default;

    // False when the GSUB or the GPOS data is missing (nothing written).
    bool go(const FontHeaderToFeaData* header, const GlyphOrder* order, const FeaturesData* gsub,
            const FeaturesData* gpos, const GDefTableData* gdef, const ts::Options::OTExportFeaFile* options,
            const ts::Font* font, std::ostream& out);
    bool validate() const { return gsubData && gposData; }
    // Names every used lookup of the data, as writing would, and stores the names in its lookups.
    void namingLookups(FeaBinData& data);

    // Exposed for the tests of the record stage.
    FeaFeaturesData features;
    NamedLookupsMap namedLookups;
    void loadToFeaFormat(const FeaturesData* gsub, const FeaturesData* gpos);
    void namingLookups();

private:
    const ts::Options::OTExportFeaFile* options = nullptr;
    const ts::Font* font = nullptr;
    const FeaturesData* gsubData = nullptr;
    const FeaturesData* gposData = nullptr;
    const GDefTableData* gdefData = nullptr;
    const FontHeaderToFeaData* header = nullptr;
    const GlyphOrder* glyphOrder = nullptr;
    LookupNumberMap gsubIndices, gposIndices;
    const NamedCoverages* namedCoverages = nullptr;
    bool kernClassesWritten = false;
    std::set<std::string> printedClasses;

    void addLanguage(int32_t tableType, const Script& script, const Language& language);
    void sorting();
    void namingLookups(int32_t tableType, const TagsUniqueId& key, const LookupList& list);
    void addNamedLookup(const TagsUniqueId& key, const NamedLookup& record);
    std::string createLookupName(const NamedLookup& record) const;
    const LookupsTable& table(int32_t type) const { return type == GSUB ? gsubData->lookupsTable : gposData->lookupsTable; }

    void writeFeatures(std::ostream& out);
    void writeHeader(std::ostream& out, const FeatureInfoStatistics& stats) const;
    void writeNamedCoverages(std::ostream& out);
    void printNamedClass(std::ostream& out, const NamedCoverage& c);
    void writeNamedLookupsList(std::ostream& out, bool referencedOnly);
    // Lookup IDs numbered per table in ascending order, standing in for list indices when a
    // contextual subtable is measured.
    void makeFakeBinaryIndices();
    // The lookup's binary size in bytes; 0 when measuring marks it for the extension type itself.
    int32_t setUseExtension(NamedLookup& named) const;
    void writeFeature(std::ostream& out, const FeatureInfo& f, const FeatureInfoStatistics::FeatureStat& stat);
    void writeLookups(std::ostream& out, const ot::Tag& feature, int32_t tableType, const LookupList& ids,
                      LookupFlag& running, int indent);
    void writeNamedLookup(std::ostream& out, NamedLookup& named, int indent, bool standalone);
    bool useKernClasses(const std::set<int32_t>& gposIds) const;
};

std::string writeLookupType(int32_t tableType, int32_t lookupType);
// Every GPOS mark attachment lookup of several subtables becomes one lookup per subtable, the new
// ones listed right after it wherever a feature lists it.
void splitMarkAttachmentLookups(FeaturesData& gpos);
bool compare_NamedLookups(const NamedLookup& a, const NamedLookup& b);

} // namespace ot_fea_layout

// Feature tag copied with its lookups (and what they call) from one table's data to another's.
bool makeF(const ot::Tag& feature, const FeaturesData& source, FeaturesData& target);

} // namespace otl

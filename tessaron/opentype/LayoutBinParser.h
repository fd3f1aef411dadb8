// Reading one binary GSUB or GPOS table into compiled layout data.
#pragma once

#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/Script.h"

#include <string>
#include <vector>

namespace ot {
class Exception;
class Stream;
} // namespace ot

namespace otl {

class FeaturesData;
class GlyphOrder;

namespace ot_bin_layout {

// OpenType lookup type numbers and the one value space of both tables (GSUB n is 10 + n); 0 when invalid.
LookupType makeLookupType(uint16_t openTypeType, TableType table);
uint16_t makeLookupTypeCode(LookupType type, TableType table);

class LayoutBinParser {
public:
    FeaturesData* data = nullptr;
    std::vector<FeatureTable> features; // the FeatureList as read: lookup indexes, not numbers
    LookupIndexMap lookupIds;
    // What a damaged or partly supported table lost, one line each; also written to the error log.
    std::vector<std::string> warnings;

    LayoutBinParser() = default;

    // Adds what the table holds to the data (the stream holds the table alone, from position 0).
    // False only without data; a damaged list keeps what was read and leaves a warning.
    bool go(FeaturesData* data, ot::Stream* s, TableType type, const GlyphOrder& order);
    bool loadBinaryTable(ot::Stream* s, TableType type, const GlyphOrder& order);

    // Each answers 0 or the code of the error that stopped it.
    int getLookups(ot::Stream* s, uint32_t offset, TableType type, const GlyphOrder& order);
    int getFeatures(ot::Stream* s, uint32_t offset);
    int getScripts(ot::Stream* s, uint32_t offset);
    int getFeatureVariationsTable(ot::Stream* s, uint32_t offset);
    int getFeature(ot::Stream* s, uint32_t offset, FeatureTable& feature);
    void getFeatureParams(ot::Stream* s, uint32_t offset, FeatureTable& feature);
    void getLanguage(ot::Stream* s, uint32_t offset, Language& language);
    void addFeatureToLanguage(Language& language, uint16_t featureIndex);

    bool validate() const { return data != nullptr; }
    static int catchException(const ot::Exception& e);

private:
    TableType type_ = NoTable;
    uint64_t length_ = 0;
    void warn(const std::string& text);
};

} // namespace ot_bin_layout
} // namespace otl

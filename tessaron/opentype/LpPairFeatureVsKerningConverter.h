// Glyph pairs to class pairs: glyphs whose rows (partners and values) are equal share a class.
#pragma once

#include "tessaron/opentype/GPosValue.h"

#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace otl {

class LpPairFormat1Impl;
class LpPairFormat2Impl;
struct VarDeltaInfo;

// The two adjustments of a pair, ordered by their eight numbers; device tables take no part.
struct KerningValue {
    GPosValue first;
    GPosValue second;

    KerningValue() = default;
    KerningValue(const GPosValue& a, const GPosValue& b) : first(a), second(b) {}
    bool operator<(const KerningValue& o) const;
    bool operator==(const KerningValue& o) const { return !(*this < o) && !(o < *this); }
};

struct FoundGroupsRec {
    unsigned glyph = 0;
    KerningValue value;
};

struct ClassRecord {
    int32_t classIndex = 0;
    KerningValue value;
};

class LpPairFeatureVsKerningConverter {
public:
    using ValueMap = std::map<unsigned, std::map<KerningValue, std::set<unsigned>>*>;
    using RecordMap = std::map<unsigned, std::vector<ClassRecord>*>;
    using ClassMap = std::map<uint16_t, std::vector<unsigned>*>;

    ValueMap firstGlyphValues;
    RecordMap firstGlyphRecords;
    ValueMap secondClassValues;
    RecordMap secondClassRecords;
    ClassMap secondClasses;
    ClassMap firstClasses;
    ValueMap* curValues = nullptr;
    RecordMap* curRecords = nullptr;
    ClassMap* curClasses = nullptr;
    std::set<unsigned> restA;
    std::set<unsigned> restB;
    std::vector<FoundGroupsRec> foundGroups;

    LpPairFeatureVsKerningConverter() = default;
    LpPairFeatureVsKerningConverter(const LpPairFeatureVsKerningConverter&) = delete;
    LpPairFeatureVsKerningConverter& operator=(const LpPairFeatureVsKerningConverter&) = delete;
    ~LpPairFeatureVsKerningConverter();

    // Never throws: a failure is logged and what was built so far stays.
    void kerningPairs2Classes(const LpPairFormat1Impl& from, LpPairFormat2Impl& to);
    void processGlyphGroupToClassesPrepStruct();
    void processOneGroupToClasses(const std::set<unsigned>& glyphs);
    void makeOneClass(const std::set<unsigned>& source, std::set<unsigned>& rest);
    void makeFormat2(LpPairFormat2Impl& to);
    static void classes2KerningPairs(const LpPairFormat2Impl& from, LpPairFormat1Impl& to, bool rightToLeft);

private:
    bool tooManyClassesReported_ = false;
    // For each glyph of the running pass, the groups (key, value) that hold it, in the order of the
    // value map: two glyphs belong to one class exactly when these are equal.
    std::map<unsigned, std::set<std::pair<unsigned, KerningValue>>> rows_;
    void buildRows();
    void buildGroup(const std::set<unsigned>& glyphs);
};

bool compareClasses(const struct GPosClassPair& a, const struct GPosClassPair& b);

// The x advance, truncated toward zero; values outside 16 bits are clamped and reported.
GPosValue makeKerningValue(const double& value);
double makeKerningPosition(const GPosValue& left, const GPosValue& right, const VarDeltaInfo* deltas);

} // namespace otl

// The FeatureParams tables of the design-size, stylistic-set and character-variant features, and the
// escaped name strings that feature text writes for them.
#pragma once

#include "tessaron/core/NameTableRecordData.h"

#include <cstdint>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace ot {
class Stream;
}

namespace otl {

enum FeatureParamsType : int32_t { FeatureParamsNone = 0, FeatureParamsSize = 1, FeatureParamsCv = 2, FeatureParamsSs = 3 };

using NameRecords = std::multimap<unsigned short, ot::NameTableRecordData>;

class FeatureParams {
public:
    const FeatureParamsType type;

    virtual ~FeatureParams() = default;
    // Reads the table at the absolute position `offset`.
    virtual void getBin(ot::Stream* s, uint32_t offset) = 0;
    virtual void dumpBin(ot::Stream* s) const = 0;
    virtual void dumpFea(std::ostream& out, const NameRecords* names, bool comments) const = 0;
    virtual void dumpXML(std::ostream& out, int indent) const = 0;
    virtual void getUsedNameIDs(std::set<uint16_t>& ids) const = 0;

    // One line per record of `nameID`, Windows English first.
    void dumpFeaNameRec(std::ostream& out, const std::string& keyword, uint16_t nameID, const NameRecords* names,
                        int indent, bool comments) const;

    // Null for a kind other than the three.
    static FeatureParams* createFeatureParams(const FeatureParamsType& type);
    static FeatureParams* createCopyFeatureParams(const FeatureParams* source);
    // The kind a feature tag calls for: "size", "ss" or "cv" and two ASCII digits; none otherwise.
    static FeatureParamsType typeForTag(const std::string& tag);

protected:
    explicit FeatureParams(FeatureParamsType t) : type(t) {}
    FeatureParams(const FeatureParams&) = default;
};

class FeatureParams_size : public FeatureParams {
public:
    uint16_t designSize = 0; // decipoints
    uint16_t subfamilyID = 0;
    uint16_t subfamilyNameID = 0;
    uint16_t rangeStart = 0; // exclusive
    uint16_t rangeEnd = 0;   // inclusive

    FeatureParams_size() : FeatureParams(FeatureParamsSize) {}
    void getBin(ot::Stream* s, uint32_t offset) override;
    void dumpBin(ot::Stream* s) const override;
    void dumpFea(std::ostream& out, const NameRecords* names, bool comments) const override;
    void dumpXML(std::ostream& out, int indent) const override;
    void getUsedNameIDs(std::set<uint16_t>& ids) const override;
};

class FeatureParams_ss01_ss20 : public FeatureParams {
public:
    uint16_t version = 0; // written as 0 whatever was read
    uint16_t uiNameID = 0;

    FeatureParams_ss01_ss20() : FeatureParams(FeatureParamsSs) {}
    void getBin(ot::Stream* s, uint32_t offset) override;
    void dumpBin(ot::Stream* s) const override;
    void dumpFea(std::ostream& out, const NameRecords* names, bool comments) const override;
    void dumpXML(std::ostream& out, int indent) const override;
    void getUsedNameIDs(std::set<uint16_t>& ids) const override;
};

class FeatureParams_cv01_cv99 : public FeatureParams {
public:
    uint16_t format = 0; // written as 0 whatever was read
    uint16_t featUILabelNameID = 0;
    uint16_t featUITooltipTextNameID = 0;
    uint16_t sampleTextNameID = 0;
    uint16_t numNamedParameters = 0;
    uint16_t firstParamUILabelNameID = 0;
    std::vector<uint32_t> characters; // 24-bit values, kept as read

    FeatureParams_cv01_cv99() : FeatureParams(FeatureParamsCv) {}
    void getBin(ot::Stream* s, uint32_t offset) override;
    void dumpBin(ot::Stream* s) const override;
    void dumpFea(std::ostream& out, const NameRecords* names, bool comments) const override;
    void dumpXML(std::ostream& out, int indent) const override;
    void getUsedNameIDs(std::set<uint16_t>& ids) const override;
};

// The escaped feature-file form of a name string; true when the escape calls for a comment with the
// plain text (a character above U+007F in the Windows form, any escaped byte otherwise).
bool makeOTNameString(const std::string& text, std::string& out, bool windows);
void replace_string(std::string& s, const std::string& from, const std::string& to);
// Windows English (US) first, then Windows, Macintosh, the rest.
bool compareNameRecs(const ot::NameTableRecordData& a, const ot::NameTableRecordData& b);

} // namespace otl

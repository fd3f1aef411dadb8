// The script list and feature list of a GSUB or GPOS table in nested form: scripts hold language
// systems by tag, language systems hold features by tag, features hold lookup numbers.
#pragma once

#include "tessaron/sfnt/Table.h"
#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace otl {

class FeatureParams;
class LookupsTable;

class FeatureTable : public ot::TagObject {
public:
    FeatureParams* featureParams = nullptr; // owned
    std::vector<int32_t> lookups;           // lookup numbers in application order
    std::string name;

    FeatureTable() = default;
    explicit FeatureTable(const ot::Tag& t) { tag = t; }
    FeatureTable(const FeatureTable& other);
    FeatureTable(FeatureTable&& other) noexcept
        : ot::TagObject(other), featureParams(other.featureParams), lookups(std::move(other.lookups)),
          name(std::move(other.name))
    {
        other.featureParams = nullptr;
    }
    FeatureTable& operator=(const FeatureTable& other);
    ~FeatureTable() override;

    // Appends the number unless the feature lists it already.
    void addLookup(int32_t index);
    // Keeps the order and the values of the others; true when any was removed.
    bool deleteLookups(const std::set<int32_t>& indices);
    // The numbers the table holds, and what their contextual rules call.
    void getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const;
    void getUsedNameIDs(std::set<uint16_t>& ids) const;
    void clear();
    // Takes over the parameters, freeing any it held.
    void setParams(FeatureParams* params);
};

class Language : public ot::TagObject {
public:
    std::map<ot::Tag, FeatureTable> features;
    ot::Tag requiredFeature; // 0: none
    std::string name;

    Language() = default;
    explicit Language(const ot::Tag& t) { tag = t; }

    // A new tag takes a copy of the feature; an existing one only gains the lookups it lacks.
    void addFeature(const FeatureTable& feature);
    bool deleteFeature(const ot::Tag& tag);
    // Feature tag 0: every feature. Without `lookups` the features go whole, else only those numbers
    // (a feature left without lookups goes). True when anything was removed.
    bool deleteContentData(const ot::Tag& featureTag, const std::set<int32_t>* lookups);
    void getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const;
};

class Script : public ot::TagObject {
public:
    std::map<ot::Tag, Language> languages;
    std::string name;

    Script() = default;
    explicit Script(const ot::Tag& t) { tag = t; }

    // A new tag takes a copy of the language; an existing one merges its features in.
    void addLanguage(const Language& language);
    bool deleteLanguage(const ot::Tag& tag);
    // Removes the feature from every language; languages left without features stay.
    bool deleteFeature(const ot::Tag& tag);
    // Language tag 0: every language. A language left without features goes.
    bool deleteContentData(const ot::Tag& languageTag, const ot::Tag& featureTag, const std::set<int32_t>* lookups);
    void getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const;
};

} // namespace otl

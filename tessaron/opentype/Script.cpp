// Scripts, language systems and features: merging, removal of content, used lookups.
#include "tessaron/opentype/Script.h"

#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LookupsTable.h"

#include <algorithm>

namespace otl {

// The parameters are owned through a raw pointer, so each copy needs its own; sharing one would
// free it twice.
FeatureTable::FeatureTable(const FeatureTable& other) : ot::TagObject(other), lookups(other.lookups), name(other.name)
{
    featureParams = FeatureParams::createCopyFeatureParams(other.featureParams);
}

FeatureTable& FeatureTable::operator=(const FeatureTable& other)
{
    if (this == &other)
        return *this;
    tag = other.tag;
    lookups = other.lookups;
    name = other.name;
    // The copy is made before setParams frees the old parameters.
    setParams(FeatureParams::createCopyFeatureParams(other.featureParams));
    return *this;
}

FeatureTable::~FeatureTable() { delete featureParams; }

void FeatureTable::setParams(FeatureParams* params)
{
    // Passing the pointer already held must not free it, or the feature would keep a dangling one.
    if (params == featureParams)
        return;
    delete featureParams;
    featureParams = params;
}

void FeatureTable::addLookup(int32_t index)
{
    if (std::find(lookups.begin(), lookups.end(), index) == lookups.end())
        lookups.push_back(index);
}

// The numbers that remain are not renumbered: 4, 7, 9 without 7 leaves 4, 9 and returns true.
bool FeatureTable::deleteLookups(const std::set<int32_t>& indices)
{
    const size_t before = lookups.size();
    lookups.erase(std::remove_if(lookups.begin(), lookups.end(), [&](int32_t i) { return indices.count(i) != 0; }),
                  lookups.end());
    return lookups.size() != before;
}

void FeatureTable::getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const
{
    // Numbers for which the table has no lookup are skipped. The set is only added to, so one set
    // can collect over many features.
    for (int32_t i : lookups)
        if (const Lookup* l = table.get(i)) {
            indices.insert(i);
            l->getUsedLookups(indices);
        }
}

void FeatureTable::getUsedNameIDs(std::set<uint16_t>& ids) const
{
    if (featureParams)
        featureParams->getUsedNameIDs(ids);
}

void FeatureTable::clear()
{
    tag = ot::Tag();
    lookups.clear();
    name.clear();
    setParams(nullptr);
}

void Language::addFeature(const FeatureTable& feature)
{
    auto it = features.find(feature.tag);
    if (it == features.end()) {
        features.emplace(feature.tag, feature);
        return;
    }
    // New numbers go to the end in their own order: 1, 3 merged with 3, 5 becomes 1, 3, 5. The
    // existing feature keeps its name and parameters.
    for (int32_t i : feature.lookups)
        it->second.addLookup(i);
}

bool Language::deleteFeature(const ot::Tag& t) { return features.erase(t) != 0; }

namespace {

// The content of one feature; true when anything was removed. The feature goes when it is emptied.
bool deleteFeatureContent(std::map<ot::Tag, FeatureTable>& features, std::map<ot::Tag, FeatureTable>::iterator it,
                          const std::set<int32_t>* lookups)
{
    if (!lookups) {
        features.erase(it);
        return true;
    }
    // A feature that had no lookups to begin with stays, since nothing was removed from it.
    if (!it->second.deleteLookups(*lookups))
        return false;
    if (it->second.lookups.empty())
        features.erase(it);
    return true;
}

} // namespace

// The language itself stays even when its last feature goes; Script::deleteContentData checks for
// that and removes it.
bool Language::deleteContentData(const ot::Tag& featureTag, const std::set<int32_t>* lookups)
{
    if (featureTag.word != 0) {
        auto it = features.find(featureTag);
        return it != features.end() && deleteFeatureContent(features, it, lookups);
    }
    // By position, not by tag: a feature read with the tag 0 would stand for all of them again.
    bool changed = false;
    for (auto it = features.begin(); it != features.end();) {
        // Stepped forward before the call, which may erase the current entry; erasing from a map
        // leaves iterators to other entries valid.
        auto current = it++;
        changed |= deleteFeatureContent(features, current, lookups);
    }
    return changed;
}

void Language::getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const
{
    for (const auto& f : features)
        f.second.getUsedLookups(table, indices);
}

void Script::addLanguage(const Language& language)
{
    auto it = languages.find(language.tag);
    if (it == languages.end()) {
        languages.emplace(language.tag, language);
        return;
    }
    // The existing language keeps its own name and required feature; only features are merged.
    for (const auto& f : language.features)
        it->second.addFeature(f.second);
}

bool Script::deleteLanguage(const ot::Tag& t) { return languages.erase(t) != 0; }

bool Script::deleteFeature(const ot::Tag& t)
{
    bool removed = false;
    for (auto& l : languages)
        removed |= l.second.deleteFeature(t);
    return removed;
}

// With feature tag 0 the chosen languages go whole and `lookups` is not consulted. Otherwise a
// language goes only if this call removed something and left it without features, so one that was
// empty before stays.
bool Script::deleteContentData(const ot::Tag& languageTag, const ot::Tag& featureTag, const std::set<int32_t>* lookups)
{
    if (languageTag.word != 0) {
        auto it = languages.find(languageTag);
        if (it == languages.end())
            return false;
        if (featureTag.word == 0) {
            languages.erase(it);
            return true;
        }
        if (!it->second.deleteContentData(featureTag, lookups))
            return false;
        if (it->second.features.empty())
            languages.erase(it);
        return true;
    }
    bool changed = false;
    for (auto it = languages.begin(); it != languages.end();) {
        if (featureTag.word == 0) {
            it = languages.erase(it);
            changed = true;
            continue;
        }
        if (it->second.deleteContentData(featureTag, lookups)) {
            changed = true;
            if (it->second.features.empty()) {
                // erase returns the next entry, so the increment below must be skipped or a
                // language would be missed.
                it = languages.erase(it);
                continue;
            }
        }
        ++it;
    }
    return changed;
}

// Adds to the set without clearing it, so the caller can gather the lookups of several scripts.
void Script::getUsedLookups(const LookupsTable& table, std::set<int32_t>& indices) const
{
    for (const auto& l : languages)
        l.second.getUsedLookups(table, indices);
}

} // namespace otl

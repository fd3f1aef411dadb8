// The script, language and feature tags the suffix parser accepts, and the usual script of each
// language.
#pragma once

#include <cstdint>
#include <set>
#include <string>

namespace OTFeatures {

struct Language2Script {
    const char* name;
    const char* tag;
    const char* script;
};

// Each set is filled from its built-in list at the first lookup of a well-formed tag of its kind.
class TagRegistry {
public:
    bool IsScriptTag(const std::string& tag) const;
    bool IsLanguageTag(const std::string& tag) const;
    bool IsFeatureTag(const std::string& tag) const;
    bool ScriptTagWellFormed(const std::string& tag) const;
    bool LanguageTagWellFormed(const std::string& tag) const;
    bool FeatureTagWellFormed(const std::string& tag) const;
    void LoadScriptTags() const;
    void LoadLanguageTags() const;
    void LoadFeatureTags() const;
    uint32_t GetScriptsCount() const { return uint32_t(scripts.size()); }
    uint32_t GetLanguagesCount() const { return uint32_t(languages.size()); }
    uint32_t GetFeaturesCount() const { return uint32_t(features.size()); }

private:
    mutable std::set<std::string> scripts;
    mutable std::set<std::string> languages;
    mutable std::set<std::string> features;
};

// False, `script` untouched, for a language the table lacks. Fills its map on first use, without
// a lock: one thread at a time.
bool mapLanguage2Script(const std::string& language, std::string& script);

} // namespace OTFeatures

// A glyph-name suffix as the suffix parser took it apart: the compound part naming the parts of a
// composed glyph, and the productive part naming scripts, languages and features.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OTFeatures {

class Productive {
public:
    using FeatureList = std::vector<std::pair<std::string, std::string>>;

    Productive() = default;
    explicit Productive(std::string text) : productiveText(std::move(text)) {}
    Productive(const Productive& other) { *this = other; }
    Productive& operator=(const Productive& other);

    const std::string& GetProductive() const { return productiveText; }
    // Null when absent; a present list is never empty.
    const std::vector<std::string>* GetScriptList() const { return scripts.get(); }
    const std::vector<std::string>* GetLanguageList() const { return languages.get(); }
    const FeatureList* GetFeatureList() const { return features.get(); }
    const std::set<std::pair<std::string, std::string>>& GetLanguageSystems() const { return languageSystems; }
    // "dflt" without languages.
    std::string GetLanguageString() const;

    void SetScriptList(const std::vector<std::string>& list);
    void SetLanguageList(const std::vector<std::string>& list);
    void SetFeaturesList(const FeatureList& list);
    // Every script with every language, once: later calls leave the systems as they are.
    void MakeLanguageSystems();

private:
    std::string productiveText;
    std::unique_ptr<std::vector<std::string>> scripts;
    std::unique_ptr<std::vector<std::string>> languages;
    std::unique_ptr<FeatureList> features;
    std::set<std::pair<std::string, std::string>> languageSystems;
};

class Suffix {
public:
    static const std::string defSuffix;

    Suffix() = default;
    explicit Suffix(std::string suffix) : suffix(std::move(suffix)) {}
    Suffix(const Suffix& other) { *this = other; }
    Suffix& operator=(const Suffix& other);

    const std::string& GetSuffix() const { return suffix; }
    const std::string& GetCompound() const { return compound; }
    const Productive* GetProductive() const { return productive.get(); }
    // Present, possibly empty, once set.
    const std::vector<std::string>* GetCompoundElements() const { return compoundElements.get(); }
    bool IsEmpty() const { return suffix.empty(); }

    void SetSuffix(const std::string& s) { suffix = s; }
    void SetCompound(const std::string& c) { compound = c; }
    void SetProductive(const Productive& p) { productive = std::make_unique<Productive>(p); }
    void SetCompoundElements(const std::vector<std::string>& e)
    {
        compoundElements = std::make_unique<std::vector<std::string>>(e);
    }
    static std::string DefaultSuffix() { return defSuffix; }

private:
    std::string suffix;
    std::string compound;
    std::unique_ptr<Productive> productive;
    std::unique_ptr<std::vector<std::string>> compoundElements;
};

} // namespace OTFeatures

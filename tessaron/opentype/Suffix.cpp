/*
 * Deep-copies and fills the optional parts of a taken-apart suffix. A null pointer means an absent
 * part, so assignment clones each target, and the copy constructors reuse that assignment. Scripts
 * and languages have to be set before MakeLanguageSystems, because the setters do not touch
 * systems already made.
 */
#include "tessaron/opentype/Suffix.h"

#include "tessaron/opentype/OTFont.h"

namespace OTFeatures {

namespace {

template <typename T> std::unique_ptr<T> copyOf(const std::unique_ptr<T>& p)
{
    return p ? std::make_unique<T>(*p) : nullptr;
}

// An empty list becomes null, so setting one also drops the list held before.
template <typename T> std::unique_ptr<std::vector<T>> nonEmpty(const std::vector<T>& list)
{
    return list.empty() ? nullptr : std::make_unique<std::vector<T>>(list);
}

} // namespace

Productive& Productive::operator=(const Productive& other)
{
    if (this == &other)
        return *this;
    productiveText = other.productiveText;
    scripts = copyOf(other.scripts);
    languages = copyOf(other.languages);
    features = copyOf(other.features);
    languageSystems = other.languageSystems;
    return *this;
}

std::string Productive::GetLanguageString() const
{
    if (!languages)
        return "dflt";
    std::string out;
    MergeList(*languages, out);
    return out;
}

void Productive::SetScriptList(const std::vector<std::string>& list) { scripts = nonEmpty(list); }

void Productive::SetLanguageList(const std::vector<std::string>& list) { languages = nonEmpty(list); }

void Productive::SetFeaturesList(const FeatureList& list) { features = nonEmpty(list); }

void Productive::MakeLanguageSystems()
{
    // With a list still missing nothing is made, and a later call can succeed. Scripts latn and
    // cyrl with language dflt give two pairs.
    if (!scripts || !languages || !languageSystems.empty())
        return;
    for (const std::string& s : *scripts)
        for (const std::string& l : *languages)
            languageSystems.insert({s, l});
}

const std::string Suffix::defSuffix = ".liga";

Suffix& Suffix::operator=(const Suffix& other)
{
    if (this == &other)
        return *this;
    suffix = other.suffix;
    compound = other.compound;
    productive = copyOf(other.productive);
    compoundElements = copyOf(other.compoundElements);
    return *this;
}

} // namespace OTFeatures

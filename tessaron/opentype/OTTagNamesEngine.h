// Display names of OpenType script, language-system and feature tags, for comments in written
// feature code and for the feature lists the user picks from.
#pragma once

#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <istream>
#include <string>
#include <vector>

namespace otl {

enum class TagType : int32_t { Script = 1, LanguageSystem = 2, Feature = 3 };

struct TagStandardName {
    ot::Tag tag;
    TagType kind = TagType::Script;
    std::string name;
};

// Kept in insertion order; a kind and tag may repeat and lookups take the first.
class OTTagNamesEngine {
public:
    std::vector<TagStandardName> names;

    // Appends the built-in script, language-system and feature rows; nothing is merged.
    void loadEmbeddedTagNames();
    // Records of three comma-terminated quoted fields (kind, name, tag) up to an "END" field or the
    // stream's end: a known kind and tag takes the new name, a new one is appended.
    void loadTagNames(std::istream& in);
    // One comma-terminated field of at most 255 characters; `value` becomes the text between its
    // first two double quotes and keeps what it held when the field has no quote.
    void loadName(std::istream& in, std::string& value);

    bool findTagName(const ot::Tag& tag, const TagType& kind, std::string& name) const;
    int findIndx(const ot::Tag& tag, const TagType& kind) const;
};

// Filled on the first construction of layout features and only read afterwards; like `_names`,
// used from the thread that edits fonts only.
extern OTTagNamesEngine _tags;

extern const char* const scriptTagNames[114][2];
extern const char* const languageTagNames[605][2];
extern const char* const featureTagNames[140][2];

} // namespace otl

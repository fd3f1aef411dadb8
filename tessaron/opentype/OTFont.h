// The small font model of the glyph-name suffix parser: glyphs reduced to names and code points,
// the scripts their code points belong to, and the language systems the font needs for them.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace OTFeatures {

class Character {
public:
    Character() = default;
    Character(const std::string& name, const std::vector<unsigned int>& unicodes) : name(name), unicodes(unicodes) {}

    const std::string& GetName() const { return name; }
    const std::vector<unsigned int>& GetUnicodes() const { return unicodes; }
    bool IsEncoded() const { return !unicodes.empty(); }

private:
    std::string name;
    std::vector<unsigned int> unicodes;
};

void DisposeCharacter(Character* character);
// Deletes every character, then empties the list.
void DisposeCharacterSource(std::vector<Character*>& characters);

// Character 0 in the least significant byte.
unsigned int StringToTag(const char* text);
// Stops at the first zero byte.
void TagToString(unsigned int tag, std::string& out);
// Joined without separators.
void MergeList(const std::vector<std::string>& list, std::string& out);

// Code point ranges to script tags; a range ends at its key and begins after the previous key.
class CoverageTable {
public:
    struct Impl;

    CoverageTable();
    // Lines "last code point in decimal=tag;".
    explicit CoverageTable(std::istream* stream);
    ~CoverageTable();
    CoverageTable(const CoverageTable&) = delete;
    CoverageTable& operator=(const CoverageTable&) = delete;

    uint32_t ReadTable(std::istream* stream);
    uint32_t GetSize() const;
    uint32_t GetScriptTag(uint32_t codepoint) const;
    static uint32_t UnknownTag();

private:
    Impl* impl;
};

class IErrorHandler {
public:
    enum IssueType { IssueError = 1, IssueWarning = 2 };
    virtual void ReportIssue(IssueType type, const char* format, ...) = 0;
    virtual ~IErrorHandler() = default;
};

// Swallows every issue.
class DefaultErrorHandler : public IErrorHandler {
public:
    void ReportIssue(IssueType, const char*, ...) override {}
};

// Does not own its characters; they must outlive it. Not copied.
class Font {
public:
    static const std::string defScriptCoverage;

    explicit Font(const std::vector<Character*>& characters);
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    void GetScriptLangData();
    const std::string& GetScriptCoverageString() const;
    const std::vector<Character*>& GetCharacters() const { return characters; }
    const std::vector<std::string>& GetScriptCoverageElements() const { return scriptCoverageElements; }
    const std::set<std::pair<std::string, std::string>>& GetLanguageSystems() const { return languageSystems; }
    const std::set<std::string>& GetGlyphNames() const;
    void AppendLanguageSystem(const std::pair<std::string, std::string>& system) { languageSystems.insert(system); }
    static const std::string& DefaultScriptCoverage() { return defScriptCoverage; }

private:
    void SetDefaultScriptLangData();
    void GetScript(const Character& character);
    void ProcessScriptTag(uint32_t tag);

    std::vector<Character*> characters;
    std::set<uint32_t> scriptTags;
    std::set<std::pair<std::string, std::string>> languageSystems;
    std::vector<std::string> scriptCoverageElements;
    mutable std::string scriptCoverageString;
    mutable std::set<std::string> glyphNames;
    CoverageTable coverage;
};

} // namespace OTFeatures

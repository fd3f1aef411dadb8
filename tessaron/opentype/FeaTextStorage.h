// A font's feature code as text blocks: one prefix (classes, languagesystems, standalone lookups,
// includes), one block per feature and the table blocks, with the line bookkeeping that maps a line
// of the written feature file back to its block.
#pragma once

#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/GlyphGroups.h"
#include "tessaron/core/NameTableRecordData.h"
#include "tessaron/sfnt/Tag.h"

#include <cstdint>
#include <istream>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ts {
class Font;
class Glyph;
struct ClassesToFeaData;
class Style;
} // namespace ts

namespace otl {

using FeaClasses = ts::FeaClasses;
struct FeaErrorDescription;

// Line ends: LF, or a CR not followed by LF. Characters after the last line end are no line.
int32_t stringsCount(const std::string& text);

class FeaTextBlock {
public:
    std::string keyTag;
    std::stringstream text;
    int32_t startLine = 0;
    int32_t lineCount = 0;

    FeaTextBlock() = default;
    // A text that does not end with LF gets one.
    FeaTextBlock(const std::string& key, const char* text);
    FeaTextBlock(const FeaTextBlock&) = delete;
    FeaTextBlock& operator=(const FeaTextBlock& other);

    void clear();
    std::string str() const { return text.str(); }
    // Replaces the text (ending it with LF), recounting its lines; key and start line stay.
    void setText(const std::string& t);
    // The key becomes the word after the first word "feature" (a trailing "{" dropped); true
    // when that changed it.
    bool updateKeyTag();
};

enum class TaggedTextType : int32_t { Feature = 0, Table = 1 };

// A (script, language) pair of languagesystem statements, as text.
using LanguageSystem = std::pair<std::string, std::string>;

// "DFLT" scripts first, then "latn", then the others byte-wise; within a script the default
// language first. Whole strings: "TRK " is not "TRK".
bool compare_languagesystems(const LanguageSystem& a, const LanguageSystem& b);
struct LanguageSystemCmp {
    bool operator()(const LanguageSystem& a, const LanguageSystem& b) const { return compare_languagesystems(a, b); }
};
using LanguageSystems = std::set<LanguageSystem, LanguageSystemCmp>;

struct SLTagPair {
    ot::Tag script;
    ot::Tag language;
    bool operator==(const SLTagPair& o) const { return script == o.script && language == o.language; }
};

namespace ot_fea_layout {
// (script, language) pairs without duplicates, in order of addition until sorted.
struct Languagesystems : std::vector<SLTagPair> {
    void addPair(const ot::Tag& script, const ot::Tag& language);
    void makeSorting();
    // The languagesystem section; an empty list with a font gets generated statements.
    void write(std::ostream& out, bool verbose, const ts::Font* font) const;
    // "DFLT", "latn" and the lower-case ISO 15924 code of every further script of the glyphs'
    // characters (as HarfBuzz classifies them).
    static void makeScriptListByFontGlyphs(const std::list<ts::Glyph*>* glyphs, std::set<std::string>& scripts);
    // The (script, language) pairs that the blocks' script and language statements state.
    static void takeScriptLangPairsFromFeaText(const std::list<std::unique_ptr<FeaTextBlock>>& blocks,
                                               LanguageSystems& pairs);
};
} // namespace ot_fea_layout

// Scanner of feature text that writes into it like strtok: skips delimiters, takes a comment
// ("#" to the line end) as one token, and answers the next token equal to `word`. `text` starts a
// scan, null continues the one in `save`.
char* strstrtok(char* text, const char* word, const char* delimiters, char** save);

class FeaTextStorage {
public:
    std::list<std::unique_ptr<FeaTextBlock>> featureBlocks;
    std::list<std::unique_ptr<FeaTextBlock>> tableBlocks;
    std::unique_ptr<FeaTextBlock> prefixBlock;
    FeaClasses* classes = nullptr; // the owning layout's, not owned
    const ts::Font* font = nullptr;
    int32_t prefixLineCount = 0;

    FeaTextStorage(FeaClasses* classes, const ts::Font* font) : classes(classes), font(font) {}
    FeaTextStorage(const FeaTextStorage&) = delete;
    FeaTextStorage& operator=(const FeaTextStorage& other);
    ~FeaTextStorage() { clear(); }

    // One block per key in each list: an existing key is replaced in place or keeps its block.
    // A new feature block "aalt" goes first, every other new block last.
    void putTextBlock(std::unique_ptr<FeaTextBlock> block, TaggedTextType type, bool replace);
    void removeTaggedText(const std::string& key, TaggedTextType type);
    void removeFeature(const std::string& tag) { removeTaggedText(tag, TaggedTextType::Feature); }
    void removeTable(const std::string& name) { removeTaggedText(name, TaggedTextType::Table); }
    void removeAllFeatures();
    void clear();
    bool hasFeatures() const { return !featureBlocks.empty(); }
    unsigned featuresCount() const { return static_cast<unsigned>(featureBlocks.size()); }
    unsigned features(std::list<std::string>& tags) const;
    bool empty() const;
    bool updateKeyTags();
    void recalculateStartLines();
    int32_t setPrefixText(const char* text, bool loadClasses);
    void getFeatureLinesInFeaFile(const std::string& tag, int32_t& first, int32_t& count) const;
    void getFeatureLine(int32_t line, int32_t offset, std::string& name, int32_t& lineInBlock) const;

    // Feature files.
    void loadFeaTextInfo(std::istream& in, bool loadClasses);
    void loadTablesTextInfo(std::istream& in, std::stringstream& rest);
    bool loadTableTextInfo(std::istream& in, std::stringstream& rest, const std::string& name,
                           std::stringstream& table);
    std::ostream& dumpFeaFile(std::ostream& out, FeaErrorDescription* description) const;
    void dumpPrefixText(std::ostream& out, FeaErrorDescription* description) const;
    void dumpFeatureText(const std::string& tag, std::ostream& out) const;
    void dumpAllFeaturesText(std::ostream& out) const;
    void dumpTableText(const std::string& name, std::ostream& out) const;

    // Languagesystem statements and automatic blocks.
    bool isLanguagesystemPresent() const;
    bool doesPrefixBeginWithInclude() const;
    bool needAddLanguagesystemInfo() const { return !isLanguagesystemPresent() && !doesPrefixBeginWithInclude(); }
    bool doesPrefixContainAutoMark(const std::string& name) const;
    bool replace_include_AutoMarkContent(const std::string& name, const std::string& content, std::string& text,
                                         bool commentedMarkers, bool atFront) const;
    bool addLanguagesystemInfo(bool onlyIfMarked, const LanguageSystems* pairs);
    static std::string generateLanguagesystemInfo(const ts::Font* font,
                                                  const std::list<std::unique_ptr<FeaTextBlock>>* blocks,
                                                  const LanguageSystems* pairs);

    // Classes of the prefix.
    void parseClassesFromPrefixText(std::istream& in, std::ostream& classesOut, std::ostream& restOut) const;
    bool parseClassesFromFea(std::istream& text, std::map<std::string, std::list<unsigned>>& map) const;
    bool loadFeaClassesFromFeaPrefix(std::istream& text);
    bool getClassesFromFeaPrefix(std::map<std::string, std::list<unsigned>>& map) const;
    bool getClassesFromFeaPrefix(std::map<std::string, std::list<unsigned>>& map, bool removeFromPrefix);
    // The given classes against the prefix's definitions: new, equal and conflicting ones kept by
    // the import mode and priority (ClassesToFeaData.h), sorted by name.
    void analyzeConflictClasses(const FeaClasses& given, int mode, int priority, FeaClasses& out) const;
    // The prefix text (or `text` without a prefix) with the selected classes in automatic blocks.
    void includeClassesToPrefix(const ts::ClassesToFeaData& data, std::string& text, bool commentedMarkers) const;
    void includeClassesToPrefix(const ts::ClassesToFeaData& data, bool commentedMarkers);

    // Renaming and reordering.
    bool renameGlyph(const std::string& oldName, const std::string& newName);
    bool renameGlyph(const std::unordered_map<std::string, std::string>& map);
    bool renameGlyph(const std::map<unsigned, unsigned>& idMap);
    FeaTextBlock* findTextBlock(const std::string& tag) const;
    void rearrange(const std::list<std::string>& tags);

    // The "name" table block in its normal form: the custom records (name id 256 up) of the
    // block, then those of the style it lacks, sorted by name id. False when the block does not
    // compile.
    bool dumpTablesData(std::ostream& out, const ts::Style* style) const;
    bool updateTablesData(const ts::Style* style);

private:
    std::list<std::unique_ptr<FeaTextBlock>>& list(TaggedTextType type)
    {
        return type == TaggedTextType::Table ? tableBlocks : featureBlocks;
    }
};

namespace RenameGlyphsFuncs {
// Renames the glyph names of a whole text in place; true when it changed.
bool fea_replace_glyph_name(const std::unordered_map<std::string, std::string>& map, std::string& text);
} // namespace RenameGlyphsFuncs

// Sets `out` to the new name of `name` in the map, or, with `tryBase`, of its part before the
// first "." (the rest kept); false, with `out` = `name`, when neither is mapped.
bool rename_name_by_map(const std::string& name, std::string& out,
                        const std::unordered_map<std::string, std::string>& map, bool tryBase);

} // namespace otl

// Reads VOLT project text into a VOLT project model.
#pragma once

#include "tessaron/opentype/VoltModel.h"
#include "tessaron/opentype/VoltNames.h"

#include <istream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

namespace volt {

struct Token {
    int kind = 0; // 0 none, 1 number, 2 string, 3 name, 4 line end
    std::string text;
    Location location;
};

class Lexer {
public:
    explicit Lexer(std::istream* stream);
    bool readLine();
    // The next token, line ends included; throws StopIteration at the end of the line.
    Token next_();
    // The next token that is not a line end; throws StopIteration at the end of the text.
    Token get_next();

private:
    void skipBlanks();
    [[noreturn]] void fail(const std::string& message, Location at) const { throw VoltLibError(message, at); }

    // The whole text, read once, so that no line is ever cut.
    std::string text_;
    int32_t line_ = 1;
    size_t pos_ = 0;
    size_t lineStart_ = 0;
};

class VoltParser {
public:
    VoltParser() = default;
    VoltParser(const VoltParser&) = delete;
    VoltParser& operator=(const VoltParser&) = delete;
    ~VoltParser() { clear(); }

    bool go(std::istream* stream, VoltData& data);
    bool file_parse(const std::string& path, VoltData& data);
    void clear();

    static std::string voltSpecialValuesToString(VoltSpecialValues value);
    static VoltSpecialValues stringToVoltSpecialValue(const std::string& text);

    // Token access.
    void advance_lexer_();
    void expect_keyword_(const std::string& keyword);
    std::string expect_string_();
    std::string expect_name_();
    int expect_number_();
    bool is_cur_keyword_(const std::string& keyword) const;

    // Definitions.
    GlyphDefinition* parse_def_glyph_();
    GroupDefinition* parse_def_group_();
    VoltEnum* parse_enum_();
    ScriptDefinition* parse_def_script_();
    LangDefinition* parse_langsys_();
    FeatureDefinition* parse_feature_();
    AnchorDefinition* parse_def_anchor_();
    std::list<unsigned> parse_unicode_values_();
    SettingDefinition* parse_ppem_();
    SettingDefinition* parse_cmap_format();
    std::string parse_compiler_flag_();

    // Lookups.
    LookupDefinition* parse_def_lookup_();
    VoltContexts parse_context_();
    SubstitutionDefinition* parse_substitution_(bool reversal, std::string& direction);
    PositionDefinition* parse_position_();
    PositionAttachDefinition* parse_attach_();
    PositionAttachCursiveDefinition* parse_attach_cursive_();
    PositionAdjustPairDefinition* parse_adjust_pair_();
    PositionAdjustSingleDefinition* parse_adjust_single_();
    VoltCoverage* parse_coverage_();
    VoltPosData* parse_pos_();
    std::pair<int, int> parse_adjust_by_();
    const GroupDefinition* resolve_group(const std::string& name) const;
    std::list<std::string> glyph_range(const std::string& from, const std::string& to) const;

private:
    void keywordCheck(const std::string& keyword, Location at) const;
    [[noreturn]] void fail(const std::string& message) const { throw VoltLibError(message, cur_.location); }

    VoltData* data_ = nullptr;
    VoltGroups* groups_ = nullptr;
    // Glyph name as written, then anchor name, to the component of the latest such anchor.
    std::map<std::string, std::map<std::string, int>> anchors_;
    std::set<std::string> scriptTags_;
    std::unordered_set<std::string> lookupNames_;
    Token next_;
    Token cur_;
    std::unique_ptr<Lexer> lexer_;
};

} // namespace volt

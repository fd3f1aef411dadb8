// Glyph renaming inside feature text: which words are glyph names, keywords with backslashes,
// comments, statements without glyphs; and the reordering of feature blocks.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

namespace {

using otl::FeaTextBlock;
using otl::FeaTextStorage;
using otl::TaggedTextType;

// One text and the rename map applied to it. The map goes from old to new names, and several names
// may change in one pass.
struct RenameCase {
    const char* what;
    std::unordered_map<std::string, std::string> map;
    const char* text;
    const char* expected; // null: unchanged
};

TEST(FeaTextRename, WordsThatAreGlyphNamesChange)
{
    // With a renamed to b, "a.sc" becomes "b.sc" although the map does not hold it. A name counts
    // as a glyph by its place: the tag after "feature", the name after "lookup" and the operands
    // of script and language stay as they are even when the map holds the same word.
    const RenameCase cases[] = {
        {"suffixed names follow their base", {{"a", "b"}}, "feature smcp {\n  sub a by a.sc;\n} smcp;\n",
         "feature smcp {\n  sub b by b.sc;\n} smcp;\n"},
        {"a new name that is a keyword gets a backslash", {{"a", "sub"}}, "feature ss01 { sub a by b; } ss01;\n",
         "feature ss01 { sub \\sub by b; } ss01;\n"},
        {"an escaped keyword is a glyph name", {{"sub", "c"}}, "feature ss01 { sub \\sub by b; } ss01;\n",
         "feature ss01 { sub \\c by b; } ss01;\n"},
        {"the feature tag stays", {{"a", "x"}}, "feature a {\n  sub a by b;\n} a;\n", "feature a {\n  sub x by b;\n} a;\n"},
        {"a lookup called in a rule stays", {{"b", "y"}, {"L1", "Z"}},
         "feature calt {\n  sub a' lookup L1 b;\n} calt;\n", "feature calt {\n  sub a' lookup L1 y;\n} calt;\n"},
        {"a lookup named like a glyph keeps its name", {{"f", "g"}},
         "lookup f {\n  sub f by f.alt;\n} f;\nfeature calt { lookup f; } calt;\n",
         "lookup f {\n  sub g by g.alt;\n} f;\nfeature calt { lookup f; } calt;\n"},
        {"comments never change", {{"a", "b"}}, "# sub a by c;\nfeature liga { sub a by c; # a here\n} liga;\n",
         "# sub a by c;\nfeature liga { sub b by c; # a here\n} liga;\n"},
        {"languagesystem and script statements hold no glyphs", {{"dflt", "x"}, {"latn", "y"}},
         "languagesystem DFLT dflt;\nfeature liga { script latn; language dflt; sub dflt by latn; } liga;\n",
         "languagesystem DFLT dflt;\nfeature liga { script latn; language dflt; sub x by y; } liga;\n"},
        {"class definitions of the prefix", {{"a", "A1"}}, "@C = [a b a.sc];\n", "@C = [A1 b A1.sc];\n"},
        {"CR LF line ends stay", {{"a", "b"}}, "feature liga {\r\n sub a by c;\r\n} liga;\r\n",
         "feature liga {\r\n sub b by c;\r\n} liga;\r\n"},
        {"nothing to rename", {{"q", "r"}}, "feature liga { sub a by c; } liga;\n", nullptr},
        {"keywords are never renamed", {{"by", "x"}}, "feature liga { sub a by c; } liga;\n", nullptr},
    };
    for (const RenameCase& c : cases) {
        std::string text = c.text;
        // The text is edited in place, and the result tells whether anything in it changed.
        const bool changed = otl::RenameGlyphsFuncs::fea_replace_glyph_name(c.map, text);
        EXPECT_EQ(changed, c.expected != nullptr) << c.what;
        EXPECT_EQ(text, c.expected ? c.expected : c.text) << c.what;
    }
}

TEST(FeaTextRename, TheStorageRenamesPrefixAndFeaturesAndKeepsLineCounts)
{
    FeaTextStorage s(nullptr, nullptr);
    s.setPrefixText("@C = [a b];\n", false);
    s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("liga", "feature liga {\n sub a b by c;\n} liga;\n")),
                   TaggedTextType::Feature, false);
    // The quoted "a" is a string, not a glyph name, so the table block must come out unchanged.
    s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", "table name { nameid 256 \"a\"; } name;\n")),
                   TaggedTextType::Table, false);
    const std::string table = s.tableBlocks.front()->str();
    // This overload works with ids from the shared name registry, where id() gives the number of a
    // name; the last check of the test uses the overload with plain names.
    std::map<unsigned, unsigned> ids{{otl::_names.id("a"), otl::_names.id("a.ss01")}};
    EXPECT_TRUE(s.renameGlyph(ids));
    EXPECT_EQ(s.prefixBlock->str(), "@C = [a.ss01 b];\n");
    EXPECT_EQ(s.findTextBlock("liga")->str(), "feature liga {\n sub a.ss01 b by c;\n} liga;\n");
    // The new name is longer but adds no line end, so the count stays at 3 and the start lines of
    // later blocks remain valid.
    EXPECT_EQ(s.findTextBlock("liga")->lineCount, 3);
    EXPECT_EQ(s.tableBlocks.front()->str(), table);
    // A name that occurs in no block changes nothing, and the call says so.
    EXPECT_FALSE(s.renameGlyph("zz", "yy"));
}

// The given list decides both order and content: the second smcp and the unknown "none" have no
// effect, and kern is dropped because the list leaves it out.
TEST(FeaTextRename, RearrangeOrdersAndDropsBlocks)
{
    FeaTextStorage s(nullptr, nullptr);
    for (const char* tag : {"liga", "kern", "smcp"})
        s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock(tag, "x\ny\n")), TaggedTextType::Feature, false);
    s.rearrange({"smcp", "liga", "smcp", "none"});
    ASSERT_EQ(s.featureBlocks.size(), 2u);
    EXPECT_EQ(s.featureBlocks.front()->keyTag, "smcp");
    EXPECT_EQ(s.featureBlocks.back()->keyTag, "liga");
    // Nothing here calls recalculateStartLines, so rearrange has to renew the start lines itself.
    // liga started at 0 before and now follows the two lines of smcp.
    EXPECT_EQ(s.featureBlocks.back()->startLine, 2);
    EXPECT_EQ(s.findTextBlock("kern"), nullptr);
}

} // namespace

// Feature text blocks: order and replacement, line bookkeeping, cutting files into blocks, writing
// them back with generated languagesystem statements, automatic blocks and prefix classes.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using otl::FeaTextBlock;
using otl::FeaTextStorage;
using otl::TaggedTextType;

// The storage takes ownership of its blocks, so they are handed over as unique pointers.
std::unique_ptr<FeaTextBlock> block(const std::string& key, const std::string& text)
{
    return std::unique_ptr<FeaTextBlock>(new FeaTextBlock(key, text.c_str()));
}

// Joins the keys in block order with commas, so that one comparison checks order, number and
// names.
std::string keys(const FeaTextStorage& s)
{
    std::string out;
    for (const auto& b : s.featureBlocks)
        out += (out.empty() ? "" : ",") + b->keyTag;
    return out;
}

// A font whose glyphs carry names and code points; the storage only reads it.
struct TestFont {
    ts::Font font;
    // Owns the glyphs; the font's list holds plain pointers to them.
    std::vector<std::unique_ptr<ts::Glyph>> owned;

    // A code point of 0 means that the glyph gets none.
    void add(const std::string& name, unsigned unicode = 0)
    {
        owned.emplace_back(new ts::Glyph());
        owned.back()->name = name;
        if (unicode)
            owned.back()->unicodes.push_back(unicode);
        font.glyphs.push_back(owned.back().get());
    }
    // owned is declared after font and so destroyed before it. Emptying the list first keeps the
    // font from holding pointers to freed glyphs while it is destroyed.
    ~TestFont() { font.glyphs.clear(); }
};

// CR LF counts as one line end and so does a single CR: "a\r\nb\rc" has two, and the LF added at
// the end makes 3 lines. An empty text gets no line end and has 0 lines.
TEST(FeaTextBlock, LineCountAndFinalLineEnd)
{
    struct Case {
        const char* text;
        const char* stored;
        int lines;
    } cases[] = {
        {"sub a by b;", "sub a by b;\n", 1},
        {"", "", 0},
        {"a\r\nb\rc", "a\r\nb\rc\n", 3},
        {"a\n\n", "a\n\n", 2},
    };
    for (const Case& c : cases) {
        FeaTextBlock b("liga", c.text);
        EXPECT_EQ(b.str(), c.stored) << c.text;
        EXPECT_EQ(b.lineCount, c.lines) << c.text;
        EXPECT_EQ(b.startLine, 0);
    }
}

// updateKeyTag reads the tag from the text and returns true only if the key changed, so the second
// call returns false. A comment before the statement and a brace right behind the tag do no harm;
// a text without a feature statement keeps its key.
TEST(FeaTextBlock, KeyComesFromTheFirstFeatureStatement)
{
    FeaTextBlock b("xxxx", "# comment\nfeature smcp{\n sub a by a.sc;\n} smcp;\n");
    EXPECT_TRUE(b.updateKeyTag());
    EXPECT_EQ(b.keyTag, "smcp");
    EXPECT_FALSE(b.updateKeyTag());
    FeaTextBlock none("kern", "pos a b -10;\n");
    EXPECT_FALSE(none.updateKeyTag());
    EXPECT_EQ(none.keyTag, "kern");
}

TEST(FeaTextStorage, BlocksKeepOneKeyAndPutAaltFirst)
{
    FeaTextStorage s(nullptr, nullptr);
    s.putTextBlock(block("liga", "1\n2\n"), TaggedTextType::Feature, false);
    s.putTextBlock(block("aalt", "1\n2\n3\n"), TaggedTextType::Feature, false);
    s.putTextBlock(block("kern", "1\n"), TaggedTextType::Feature, false);
    // Keys are compared exactly: "aalt " with a space and "AALT" are keys of their own and go to
    // the end, not to the front.
    s.putTextBlock(block("aalt ", "x\n"), TaggedTextType::Feature, false);
    s.putTextBlock(block("AALT", "x\n"), TaggedTextType::Feature, false);
    // A null block is ignored, as the list of keys below shows.
    s.putTextBlock(nullptr, TaggedTextType::Feature, false);
    s.recalculateStartLines();
    EXPECT_EQ(keys(s), "aalt,liga,kern,aalt ,AALT");
    // The start line of a block is the sum of the line counts before it: aalt has 3 lines and liga
    // has 2, which gives 0, 3 and 5.
    auto it = s.featureBlocks.begin();
    EXPECT_EQ((*it++)->startLine, 0);
    EXPECT_EQ((*it++)->startLine, 3);
    EXPECT_EQ((*it++)->startLine, 5);

    // Without the replace flag a block whose key is already present is not taken; with it, the new
    // block takes the old one's place in the order.
    s.putTextBlock(block("liga", "second\n"), TaggedTextType::Feature, false);
    EXPECT_EQ(s.findTextBlock("liga")->str(), "1\n2\n");
    s.putTextBlock(block("liga", "third\n"), TaggedTextType::Feature, true);
    EXPECT_EQ(keys(s), "aalt,liga,kern,aalt ,AALT");
    EXPECT_EQ(s.findTextBlock("liga")->str(), "third\n");

    // Tables have a list of their own, so this key does not clash with the aalt feature.
    s.putTextBlock(block("aalt", "t\n"), TaggedTextType::Table, false);
    s.putTextBlock(block("name", "t\n"), TaggedTextType::Table, false);
    EXPECT_EQ(s.tableBlocks.front()->keyTag, "aalt");
}

TEST(FeaTextStorage, RemovingAKeyRemovesEveryBlockOfIt)
{
    FeaTextStorage s(nullptr, nullptr);
    s.putTextBlock(block("liga", "a\n"), TaggedTextType::Feature, false);
    s.putTextBlock(block("kern", "b\nc\n"), TaggedTextType::Feature, false);
    // The key and the text disagree on purpose. updateKeyTags takes the key from the text, which
    // gives a second liga block that putTextBlock would not have let in.
    s.putTextBlock(block("smcp", "feature liga {\n"), TaggedTextType::Feature, false);
    EXPECT_TRUE(s.updateKeyTags()); // smcp's text names liga: two liga blocks now
    s.removeFeature("liga");
    EXPECT_EQ(keys(s), "kern");
    // kern started behind the one line of liga; removing a feature has to move it up to 0 without
    // a separate recalculation.
    EXPECT_EQ(s.featureBlocks.front()->startLine, 0);
}

TEST(FeaTextStorage, EmptinessAndCopy)
{
    FeaTextStorage s(nullptr, nullptr);
    EXPECT_TRUE(s.empty());
    // A prefix block without text does not count as content, whereas a single table block below
    // does.
    s.setPrefixText("", false);
    EXPECT_TRUE(s.empty());
    s.putTextBlock(block("name", "table name {\n} name;\n"), TaggedTextType::Table, false);
    EXPECT_FALSE(s.empty());

    FeaTextStorage other(nullptr, nullptr);
    other.setPrefixText("languagesystem DFLT dflt;\n", false);
    other.putTextBlock(block("liga", "l\n"), TaggedTextType::Feature, false);
    // Pushing directly goes around the rule that aalt comes first. The copy must keep this order,
    // so it cannot simply put the blocks in one by one.
    other.featureBlocks.push_back(block("aalt", "a\n"));
    other.putTextBlock(block("kern", "k\n"), TaggedTextType::Feature, false);
    s = other;
    EXPECT_EQ(keys(s), "liga,aalt,kern");
    EXPECT_EQ(s.prefixLineCount, 1);
    EXPECT_EQ(s.prefixBlock->str(), "languagesystem DFLT dflt;\n");
    // Assignment replaces the whole content: the name table that s held before is gone.
    EXPECT_TRUE(s.tableBlocks.empty());
}

TEST(FeaTextStorage, LinesOfTheWrittenFileMapToBlocks)
{
    FeaTextStorage s(nullptr, nullptr);
    s.setPrefixText("1\n2\n3\n4\n5\n", false);
    s.putTextBlock(block("liga", "1\n2\n3\n"), TaggedTextType::Feature, false);
    s.putTextBlock(block("kern", "1\n2\n3\n4\n"), TaggedTextType::Feature, false);
    s.recalculateStartLines();
    struct Case {
        int line, offset;
        const char* name;
        int inBlock;
    } cases[] = {{2, 0, "PREFIX", 2}, {6, 0, "liga", 1}, {10, 0, "kern", 2}, {13, 0, "", -1},
                 {1, 2, "PREFIX", -1}, {9, 2, "liga", 2}, {-1, 0, "", -1}};
    for (const Case& c : cases) {
        // Both outputs start with values that no case expects, so a call that leaves one of them
        // unset is noticed.
        std::string name = "x";
        int in = 7;
        s.getFeatureLine(c.line, c.offset, name, in);
        EXPECT_EQ(name, c.name) << c.line;
        EXPECT_EQ(in, c.inBlock) << c.line;
    }
    int first = -1, count = -1;
    s.getFeatureLinesInFeaFile("kern", first, count);
    // The first line is the number of lines before the block: 5 of the prefix and 3 of liga.
    // Unlike the lines in the cases above, it counts from 0.
    EXPECT_EQ(first, 8);
    EXPECT_EQ(count, 4);
    s.getFeatureLinesInFeaFile("none", first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 5);
}

// A text and the pieces it has to be cut into.
struct LoadCase {
    const char* what;
    const char* text;
    const char* prefix; // null: no prefix block
    // The key and the exact text of each block, in file order.
    std::vector<std::pair<std::string, std::string>> blocks;
};

TEST(FeaTextStorage, LoadingCutsTheTextIntoBlocks)
{
    // What follows a closed feature belongs to that block up to the next feature keyword, comments
    // and blank lines included. A closing tag glued to its brace does not end the block, so the
    // following feature stays in it. A feature line inside aalt opens no new block. Loading also
    // keeps two blocks with one tag, where putTextBlock would refuse the second.
    const LoadCase cases[] = {
        {"two features with a comment between them",
         "languagesystem DFLT dflt;\nfeature liga {\n sub f i by f_i;\n} liga;\n# about kern\n\nfeature kern {\n pos a b "
         "-5;\n} kern;\n",
         "languagesystem DFLT dflt;\n",
         {{"liga", "feature liga {\n sub f i by f_i;\n} liga;\n# about kern\n\n"},
          {"kern", "feature kern {\n pos a b -5;\n} kern;\n"}}},
        {"the word in a comment starts nothing", "# feature liga is below\nfeature liga { sub f i by f_i; } liga;\n",
         "# feature liga is below\n",
         {{"liga", "feature liga { sub f i by f_i; } liga;\n"}}},
        {"aalt naming features stays one block",
         "feature aalt {\n  feature salt;\n  feature smcp;\n} aalt;\nfeature salt { sub a by a.alt; } salt;\n", nullptr,
         {{"aalt", "feature aalt {\n  feature salt;\n  feature smcp;\n} aalt;\n"},
          {"salt", "feature salt { sub a by a.alt; } salt;\n"}}},
        {"keyword and tag apart by CR LF", "feature\r\nliga  {\r\n sub f i by f_i;\r\n} liga;\r\nfeature kern {} kern;",
         nullptr,
         {{"liga", "feature\r\nliga  {\r\n sub f i by f_i;\r\n} liga;\r\n"}, {"kern", "feature kern {} kern;\n"}}},
        {"closing tag glued to the brace", "feature liga { sub f i by f_i; }liga;\nfeature kern { } kern;\n", nullptr,
         {{"liga", "feature liga { sub f i by f_i; }liga;\nfeature kern { } kern;\n"}}},
        {"blank prefix is dropped", "\n  \n\t\nfeature liga { } liga;\n", nullptr,
         {{"liga", "feature liga { } liga;\n"}}},
        {"long tag runs to the next keyword", "feature toolong { x; } toolong;\nfeature kern { } kern;\n", nullptr,
         {{"toolong", "feature toolong { x; } toolong;\n"}, {"kern", "feature kern { } kern;\n"}}},
        {"no feature at all", "@A = [a b];\n", "@A = [a b];\n", {}},
        {"a second block of one tag is kept after the first",
         "feature liga { a; } liga;\nfeature kern { } kern;\nfeature liga { b; } liga;", nullptr,
         {{"liga", "feature liga { a; } liga;\n"}, {"kern", "feature kern { } kern;\n"},
          {"liga", "feature liga { b; } liga;\n"}}},
    };
    for (const LoadCase& c : cases) {
        FeaTextStorage s(nullptr, nullptr);
        std::istringstream in(c.text);
        s.loadFeaTextInfo(in, false);
        if (c.prefix) {
            ASSERT_TRUE(s.prefixBlock) << c.what;
            EXPECT_EQ(s.prefixBlock->str(), c.prefix) << c.what;
        } else {
            EXPECT_FALSE(s.prefixBlock) << c.what;
        }
        // This stops the test before the loop below would step past the end of a shorter list.
        ASSERT_EQ(s.featureBlocks.size(), c.blocks.size()) << c.what << ": " << keys(s);
        auto it = s.featureBlocks.begin();
        int start = 0;
        for (const auto& expected : c.blocks) {
            EXPECT_EQ((*it)->keyTag, expected.first) << c.what;
            EXPECT_EQ((*it)->str(), expected.second) << c.what;
            EXPECT_EQ((*it)->startLine, start) << c.what;
            // Adds up the line counts as the storage should have done: loading has to set the
            // start lines without a call to recalculateStartLines.
            start += (*it)->lineCount;
            ++it;
        }
    }
}

TEST(FeaTextStorage, TheNameTableStatementBecomesATableBlock)
{
    FeaTextStorage s(nullptr, nullptr);
    std::istringstream in("languagesystem DFLT dflt;\n  table name {\n  nameid 256 \"Swash\";\n  } name;\nfeature liga "
                          "{ } liga;\n");
    s.loadFeaTextInfo(in, false);
    ASSERT_EQ(s.tableBlocks.size(), 1u);
    EXPECT_EQ(s.tableBlocks.front()->keyTag, "name");
    // The indentation before the keyword goes with the block, so nothing of the statement is left
    // behind in the prefix.
    EXPECT_EQ(s.tableBlocks.front()->str(), "  table name {\n  nameid 256 \"Swash\";\n  } name;\n");
    EXPECT_EQ(s.prefixBlock->str(), "languagesystem DFLT dflt;\n");
    EXPECT_EQ(s.findTextBlock("liga")->str(), "feature liga { } liga;\n");

    FeaTextStorage open(nullptr, nullptr);
    std::istringstream unclosed("table name {\nnameid 256 \"x\";\n");
    std::stringstream rest, table;
    // Without a closing "} name;" the call returns false and the whole input goes to rest, so a
    // caller that continues with rest loses no text.
    EXPECT_FALSE(open.loadTableTextInfo(unclosed, rest, "name", table));
    EXPECT_EQ(rest.str(), "table name {\nnameid 256 \"x\";\n");
    EXPECT_EQ(table.str(), "");
}

// A name table statement still open, as while it is typed, is no table block; the text after
// its opening line (here a whole feature) stays in the blocks.
TEST(FeaTextStorage, AnUnclosedNameTableStatementLosesNothing)
{
    FeaTextStorage s(nullptr, nullptr);
    const std::string text = "languagesystem DFLT dflt;\ntable name {\n  nameid 256 \"x\";\n"
                             "feature liga {\n  sub f i by f_i;\n} liga;\n# last\n";
    std::istringstream in(text);
    s.loadFeaTextInfo(in, false);
    EXPECT_TRUE(s.tableBlocks.empty());
    ASSERT_TRUE(s.prefixBlock);
    // The open statement stays where it was written, in the prefix, and does not swallow the
    // feature that follows it.
    EXPECT_EQ(s.prefixBlock->str(), "languagesystem DFLT dflt;\ntable name {\n  nameid 256 \"x\";\n");
    ASSERT_TRUE(s.findTextBlock("liga"));
    EXPECT_EQ(s.findTextBlock("liga")->str(), "feature liga {\n  sub f i by f_i;\n} liga;\n# last\n");
}

// The prefix of the loaded text is dropped when the storage already has one, but its features are
// still added.
TEST(FeaTextStorage, LoadingIntoAStorageWithAPrefixKeepsTheOldPrefix)
{
    FeaTextStorage s(nullptr, nullptr);
    s.setPrefixText("@OLD = [a];\n", false);
    std::istringstream in("@NEW = [b];\nfeature liga { } liga;\n");
    s.loadFeaTextInfo(in, false);
    EXPECT_EQ(s.prefixBlock->str(), "@OLD = [a];\n");
    std::istringstream bad("feature kern { } kern;\n");
    // A stream that has already failed yields no text, so kern is not added and the storage stays
    // as it was.
    bad.setstate(std::ios::failbit);
    s.loadFeaTextInfo(bad, false);
    EXPECT_EQ(keys(s), "liga");
}

// Works like strtok_r: the first call gets the text, later calls get null and go on from save. The
// match at 3 stands between brackets, which are delimiters; the word at 13 lies in a comment and
// is skipped up to the line end, so the next match is at 24.
TEST(FeaTextStorage, TheScannerSkipsCommentsAndDelimiters)
{
    char text[] = "a [feature];#feature x\n feature";
    char* save = nullptr;
    char* first = otl::strstrtok(text, "feature", " \t\n\r[];,'\\-={", &save);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first - text, 3);
    char* second = otl::strstrtok(nullptr, "feature", " \t\n\r[];,'\\-={", &save);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second - text, 24);
    EXPECT_EQ(otl::strstrtok(nullptr, "feature", " ", &save), nullptr);
    char shortText[] = "f";
    // A text of a single character gives no match here, although it equals the word.
    EXPECT_EQ(otl::strstrtok(shortText, "f", " ", &save), nullptr);
}

TEST(FeaTextStorage, WritingAddsTheLanguagesystemsAndCountsTheirLines)
{
    TestFont f;
    // The Latin and the Greek letter each bring in a script, latn and grek. The digit belongs to
    // no script and adds no statement.
    f.add("a", 'a');
    f.add("alpha", 0x3B1);
    f.add("zero", '0');
    FeaTextStorage s(nullptr, &f.font);
    s.setPrefixText("@A = [a];\n", false);
    // The script and language lines of the block give the pair latn TRK; exclude_dflt does not
    // become part of the tag.
    s.putTextBlock(block("liga", "feature liga {\n script latn;\n  language TRK exclude_dflt;\n} liga;\n"),
                   TaggedTextType::Feature, false);
    otl::FeaErrorDescription d;
    d.lineOffset = 1;
    std::ostringstream out;
    s.dumpFeaFile(out, &d);
    EXPECT_EQ(out.str(), "#> languagesystem\n"
                         "languagesystem DFLT dflt;\n"
                         "languagesystem latn dflt;\n"
                         "languagesystem latn TRK;\n"
                         "languagesystem grek dflt;\n"
                         "#< languagesystem\n"
                         "@A = [a];\n"
                         "feature liga {\n script latn;\n  language TRK exclude_dflt;\n} liga;\n");
    // The offset is added to, not overwritten: 1 from before plus the 6 generated lines, which are
    // two markers and four statements. Errors in the written file can then be traced back to the
    // user's lines.
    EXPECT_EQ(d.lineOffset, 7);
    // The same statements a second time: generation does not use up the blocks' text.
    std::ostringstream again;
    s.dumpFeaFile(again, nullptr);
    EXPECT_EQ(again.str(), out.str());

    // The prefix starts with an include once comments and blank lines are passed over. No
    // statements are generated in that case, and the line offset stays 0.
    s.setPrefixText("# leading comment\n\ninclude(base.fea);\n", false);
    otl::FeaErrorDescription untouched;
    std::ostringstream withInclude;
    s.dumpFeaFile(withInclude, &untouched);
    EXPECT_EQ(withInclude.str().compare(0, 18, "# leading comment\n"), 0);
    EXPECT_EQ(untouched.lineOffset, 0);
}

TEST(FeaTextStorage, GeneratedLanguagesystemsWithoutFontOrBlocks)
{
    // With no font, blocks or extra pairs, the two default statements remain.
    EXPECT_EQ(FeaTextStorage::generateLanguagesystemInfo(nullptr, nullptr, nullptr),
              "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\n");
    FeaTextStorage s(nullptr, nullptr);
    // A language counts for the script before it. DEU comes before any script and gives nothing,
    // SRB belongs to cyrl and ROM to latn. The result is sorted, so latn ROM precedes cyrl
    // although the text has it later.
    s.putTextBlock(block("liga", "language DEU;\nscript cyrl ;\nlanguage SRB;\nscript latn;\nlanguage ROM;\n"),
                   TaggedTextType::Feature, false);
    EXPECT_EQ(FeaTextStorage::generateLanguagesystemInfo(nullptr, &s.featureBlocks, nullptr),
              "languagesystem DFLT dflt;\nlanguagesystem latn dflt;\nlanguagesystem latn ROM;\n"
              "languagesystem cyrl  SRB;\n");
}

TEST(FeaTextStorage, PrefixTests)
{
    struct Case {
        const char* prefix;
        bool languagesystem, include;
    } cases[] = {
        {"# languagesystem DFLT dflt;\n", true, false},
        {"# c\n\n   # d\ninclude(x.fea);\n", false, true},
        {"@A = [a];\ninclude(x.fea);\n", false, false},
        {"\r\ninclude(x.fea);\n", false, false},
        {"\r\rinclude(x.fea);\n", false, true},
        {"#only\n", false, false},
    };
    for (const Case& c : cases) {
        FeaTextStorage s(nullptr, nullptr);
        s.setPrefixText(c.prefix, false);
        EXPECT_EQ(s.isLanguagesystemPresent(), c.languagesystem) << c.prefix;
        EXPECT_EQ(s.doesPrefixBeginWithInclude(), c.include) << c.prefix;
    }
    // A storage without a prefix block answers no to both questions.
    FeaTextStorage none(nullptr, nullptr);
    EXPECT_FALSE(none.isLanguagesystemPresent());
    EXPECT_FALSE(none.doesPrefixBeginWithInclude());
}

TEST(FeaTextStorage, AutomaticBlocksAreFoundLenientlyAndReplacedInPlace)
{
    FeaTextStorage s(nullptr, nullptr);
    // Blanks around the sign and the name, or none at all, make no difference to finding the
    // marker. The form with a slash is a commented marker and is not recognised.
    s.setPrefixText("  #  >  classes  \n@A = [a];\n#< classes\n", false);
    EXPECT_TRUE(s.doesPrefixContainAutoMark("classes"));
    s.setPrefixText("#>classes\n", false);
    EXPECT_TRUE(s.doesPrefixContainAutoMark("classes"));
    s.setPrefixText("#/> classes\n", false);
    EXPECT_FALSE(s.doesPrefixContainAutoMark("classes"));

    std::string text = "before\n  # > tags \nold\n#<tags\nafter\r\nlast";
    // Returns true if an existing block was replaced. The markers are written anew in their plain
    // form, and the text on both sides, including its CR LF, is left alone.
    EXPECT_TRUE(s.replace_include_AutoMarkContent("tags", "new\n", text, false, true));
    EXPECT_EQ(text, "before\n#> tags\nnew\n#< tags\nafter\r\nlast");

    std::string fresh = "@A = [a];\n";
    // Here there is no block to replace, so the result is false and a new one is added. The last
    // argument chooses the place: true puts it at the front, false at the end.
    EXPECT_FALSE(s.replace_include_AutoMarkContent("tags", "x\n", fresh, false, true));
    EXPECT_EQ(fresh, "#> tags\nx\n#< tags\n\n@A = [a];\n");
    std::string commented = fresh;
    // The fourth argument writes commented markers. These are not found again, so the second call
    // adds another block instead of replacing the first.
    EXPECT_FALSE(s.replace_include_AutoMarkContent("vtags", "y\n", commented, true, false));
    EXPECT_FALSE(s.replace_include_AutoMarkContent("vtags", "y\n", commented, true, false));
    EXPECT_EQ(commented, fresh + "#/> vtags\ny\n#/< vtags\n\n#/> vtags\ny\n#/< vtags\n\n");

    std::string crlf = "#> tags\r\nold\r\n#< tags\r\n";
    EXPECT_FALSE(s.replace_include_AutoMarkContent("tags", "n\n", crlf, false, true));
    EXPECT_EQ(crlf, "#> tags\nn\n#< tags\n\n#> tags\r\nold\r\n#< tags\r\n");

    std::string unclosed = "#> tags\nold\n";
    // An opening marker without its closing one is no block: the old lines are kept and the new
    // block goes to the end.
    EXPECT_FALSE(s.replace_include_AutoMarkContent("tags", "n\n", unclosed, false, false));
    EXPECT_EQ(unclosed, "#> tags\nold\n#> tags\nn\n#< tags\n\n");
}

TEST(FeaTextStorage, LanguagesystemInfoGoesIntoItsAutomaticBlock)
{
    FeaTextStorage own(nullptr, nullptr);
    own.setPrefixText("languagesystem DFLT dflt;\n", false);
    // The prefix has its own languagesystem statement outside an automatic block, so nothing is
    // added to it.
    EXPECT_FALSE(own.addLanguagesystemInfo(false, nullptr));
    EXPECT_EQ(own.prefixBlock->str(), "languagesystem DFLT dflt;\n");

    FeaTextStorage s(nullptr, nullptr);
    s.setPrefixText("@A = [a];\n", false);
    // The first argument limits the call to updating a block that is already there; as there is
    // none, nothing is written.
    EXPECT_FALSE(s.addLanguagesystemInfo(true, nullptr));
    // Extra pairs are added to the generated defaults and keep their four-character padding in the
    // output.
    otl::LanguageSystems pairs{{"arab", "URD "}};
    EXPECT_TRUE(s.addLanguagesystemInfo(false, &pairs));
    EXPECT_EQ(s.prefixBlock->str(), "#> languagesystem\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
                                    "languagesystem arab URD ;\n#< languagesystem\n\n@A = [a];\n");
    // Regenerated in place, now without the extra pair.
    EXPECT_TRUE(s.addLanguagesystemInfo(true, nullptr));
    EXPECT_EQ(s.prefixBlock->str(), "#> languagesystem\nlanguagesystem DFLT dflt;\nlanguagesystem latn dflt;\n"
                                    "#< languagesystem\n\n@A = [a];\n");
    // The block takes 4 lines, then come an empty line and the class, so the line count has to
    // follow the rewritten prefix.
    EXPECT_EQ(s.prefixLineCount, 6);
}

// DFLT comes first and latn second, before the other scripts in alphabetical order; within a
// script, dflt precedes the other languages. "DEU" and "DEU " are different entries, the shorter
// one first.
TEST(FeaTextStorage, LanguagesystemOrder)
{
    otl::LanguageSystems all{{"cyrl", "SRB "}, {"latn", "TRK "}, {"arab", "dflt"}, {"latn", "dflt"},
                             {"DFLT", "dflt"}, {"latn", "DEU "}, {"latn", "DEU"}};
    std::string order;
    for (const auto& p : all)
        order += p.first + "/" + p.second + ",";
    EXPECT_EQ(order, "DFLT/dflt,latn/dflt,latn/DEU,latn/DEU ,latn/TRK ,arab/dflt,cyrl/SRB ,");
}

// Simple definitions at the top level go to classes and all else goes to rest. A definition inside
// a lookup stays there, since the lookup uses it, and so does one whose value is another class. In
// these cases rest comes without its final line end.
TEST(FeaTextStorage, ClassDefinitionsLeaveThePrefix)
{
    struct Case {
        const char* what;
        const char* text;
        const char* classes;
        const char* rest;
    } cases[] = {
        {"top level only",
         "@A = [a b];\nlookup L {\n  @B = [b];\n  sub @B by a;\n} L;\nlanguagesystem DFLT dflt;\n", "@A = [a b];\n",
         "lookup L {\n  @B = [b];\n  sub @B by a;\n} L;\nlanguagesystem DFLT dflt;"},
        {"over two lines with a comment", "@A = [a\n# the b\n b];\nx;\n", "@A = [a\n# the b\n b];\n", "x;"},
        {"trailing comment stays", "@A = [a]; # note\nx;\n", "@A = [a];\n", " # note\nx;"},
        {"blank lines after a definition go with it", "@A = [a];\n\n\nx;\n", "@A = [a];\n", "x;"},
        {"a class made of a class stays", "@A = @B;\n", "", "@A = @B;"},
    };
    // One storage serves all cases, so nothing may carry over from one parse to the next.
    FeaTextStorage s(nullptr, nullptr);
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        std::ostringstream classes, rest;
        s.parseClassesFromPrefixText(in, classes, rest);
        EXPECT_EQ(classes.str(), c.classes) << c.what;
        EXPECT_EQ(rest.str(), c.rest) << c.what;
    }
}

TEST(FeaTextStorage, PrefixClassesLoadIntoTheLayoutClasses)
{
    TestFont f;
    f.add("a");
    f.add("b");
    f.add("c");
    otl::FeaClasses classes;
    FeaTextStorage keep(&classes, &f.font);
    // With false the definitions stay in the text and the layout classes are not touched.
    keep.setPrefixText("@A = [a b];\nlanguagesystem DFLT dflt;\n", false);
    EXPECT_EQ(keep.prefixBlock->str(), "@A = [a b];\nlanguagesystem DFLT dflt;\n");
    EXPECT_TRUE(classes.empty());

    FeaTextStorage s(&classes, &f.font);
    // With true the definition moves into the layout classes, and the returned count is that of
    // the remaining prefix, 1 line instead of 2.
    EXPECT_EQ(s.setPrefixText("@A = [a b];\nlanguagesystem DFLT dflt;\n", true), 1);
    EXPECT_EQ(s.prefixBlock->str(), "languagesystem DFLT dflt;\n");
    const ts::FeaClass* a = classes.getGroup(otl::_names.id("A"));
    ASSERT_NE(a, nullptr);
    // The class is filed without its @ sign, and its glyphs keep the order in which they were
    // written.
    EXPECT_EQ(a->glyphs(), (std::list<unsigned>{otl::_names.id("a"), otl::_names.id("b")}));

    // A definition that does not compile keeps the whole prefix.
    EXPECT_EQ(s.setPrefixText("@C = [c @NONE];\nlanguagesystem DFLT dflt;\n", true), 2);
    // @NONE is not defined, so C must not be added, not even with its one valid glyph; the class A
    // from the earlier call remains.
    EXPECT_EQ(classes.size(), 1u);

    std::map<std::string, std::list<unsigned>> found;
    s.setPrefixText("@C = [c a];\n# x\n", false);
    // With true the definitions are also cut out of the prefix, which keeps just the comment. The
    // classes go to the given map, under names without the @ sign.
    EXPECT_TRUE(s.getClassesFromFeaPrefix(found, true));
    EXPECT_EQ(found["C"], (std::list<unsigned>{otl::_names.id("c"), otl::_names.id("a")}));
    EXPECT_EQ(s.prefixBlock->str(), "# x\n");
}

} // namespace

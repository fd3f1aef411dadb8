// Compiling a font's feature text: generated languagesystems ahead of the prefix, the compiled data
// written as the font's tables (read back by fontTools), and compile errors named by block and
// line of the user's text.
#include "tessaron/opentype/LayoutFea.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaCompiler.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/sfnt/Tag.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using featest::FontWithGlyphs;

const std::vector<std::pair<std::string, unsigned>> kGlyphs = {
    {".notdef", 0}, {"a", 'a'}, {"b", 'b'}, {"f", 'f'}, {"i", 'i'}, {"f_i", 0xFB01}};

// The line counts of these pieces matter: the prefix has one line and each feature has its own
// closing newline, so lines in a block can be counted from its feature keyword.
const char* const kPrefix = "@AB = [a b];\n";
const char* const kLiga = "feature liga {\n  sub f i by f_i;\n} liga;\n";
const char* const kKern = "feature kern {\n  pos a b -20;\n  pos @AB f 10;\n} kern;\n";

TEST(FeaCompile, TheTextBecomesTheFontsLayoutTables)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* layout = f.font.getLayoutFea();
    layout->setFeaText(std::string(kPrefix) + kLiga + kKern);
    otl::FeaErrorDescription d;
    std::list<std::string> missing;
    ASSERT_TRUE(layout->compileFeaText("", &d, missing, false, false)) << d.message;
    EXPECT_TRUE(missing.empty());
    // Four generated lines stand before the user's text, so its first line is the fifth one
    // compiled.
    EXPECT_EQ(d.lineOffset, 4); // two markers and DFLT, latn
    EXPECT_TRUE(layout->binData.hasFeature(ot::Tag("liga")));
    EXPECT_TRUE(layout->binData.hasFeature(ot::Tag("kern")));
    ASSERT_TRUE(f.font.tables.count("GSUB"));
    ASSERT_TRUE(f.font.tables.count("GPOS"));
    const std::string gsub = featest::dumpTable("GSUB", f.font.tables["GSUB"], f.order());
    // fontTools files a ligature under its first glyph, so for f i the components attribute holds
    // i alone.
    EXPECT_NE(gsub.find("<Ligature components=\"i\" glyph=\"f_i\"/>"), std::string::npos) << gsub;
    // The text names no script; latn comes from the generated languagesystem lines.
    EXPECT_NE(gsub.find("<ScriptTag value=\"latn\"/>"), std::string::npos) << gsub;
    const std::string gpos = featest::dumpTable("GPOS", f.font.tables["GPOS"], f.order());
    EXPECT_NE(gpos.find("XAdvance=\"-20\""), std::string::npos) << gpos;
}

TEST(FeaCompile, MissingGlyphsAreReportedNotFatal)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* layout = f.font.getLayoutFea();
    otl::FeaErrorDescription d;
    std::list<std::string> missing;
    // The call succeeds although a.sc is not in the font. The name is handed back in the list and
    // also appears in the warnings, so a caller has to look there to notice it.
    ASSERT_TRUE(layout->compileCustomFeaText("", "feature smcp { sub a by a.sc; } smcp;\n", d, missing, false, false));
    EXPECT_EQ(missing, (std::list<std::string>{"a.sc"}));
    EXPECT_NE(d.warnings.find("a.sc"), std::string::npos);
}

// The expected line is counted from 1 within the named block, not within the whole text.
struct ErrorCase {
    const char* what;
    std::string text;
    const char* block;
    int line;
};

TEST(FeaCompile, ErrorsNameTheBlockAndTheLineInIt)
{
    const std::string badInclude = "include(../elsewhere.fea);\n";
    const ErrorCase cases[] = {
        {"missing semicolon", std::string(kPrefix) + kLiga + "feature kern {\n  pos a b -20\n} kern;\n", "kern", 3},
        {"unknown lookup", std::string(kPrefix) + "feature liga {\n  lookup NONE;\n} liga;\n" + kKern, "liga", 2},
        {"unknown class in the prefix", "@X = [a];\n@Y = [@Z b];\n" + std::string(kLiga), "PREFIX", 2},
        {"bad include in a feature", std::string(kPrefix) + kLiga + "feature kern {\n  " + badInclude + "} kern;\n",
         "kern", 2},
    };
    for (const ErrorCase& c : cases) {
        FontWithGlyphs f(kGlyphs);
        otl::LayoutFea* layout = f.font.getLayoutFea();
        layout->setFeaText(c.text);
        otl::FeaErrorDescription d;
        EXPECT_FALSE(layout->compileFeaText("", &d, false, false)) << c.what;
        EXPECT_EQ(d.blockName, c.block) << c.what;
        EXPECT_EQ(d.line, c.line) << c.what;
    }
}

TEST(FeaCompile, ExceptionCodesBecomeMessages)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* layout = f.font.getLayoutFea();
    otl::FeaErrorDescription d;
    // Code 2 takes its glyph names from the exception's text. With line -1 there is no position to
    // trace, so the block name stays empty.
    layout->getFeaCompilerErrorInfo(d, FeaCompilerException(2, "a.sc b.sc", -1), nullptr);
    EXPECT_EQ(d.message, "[N] Glyph names are used but are not in the font\n: a.sc b.sc\n");
    EXPECT_EQ(d.line, -1);
    EXPECT_EQ(d.blockName, "");
    layout->getFeaCompilerErrorInfo(d, FeaCompilerException(0, "", -1), nullptr);
    EXPECT_EQ(d.message, "[E] Unknown exception when compiling features\n");
}

TEST(FeaCompile, NothingToCompile)
{
    FontWithGlyphs f(kGlyphs);
    otl::LayoutFea* layout = f.font.getLayoutFea();
    otl::FeaErrorDescription d;
    // No text at all counts as a failure, while text of blank lines compiles successfully and
    // leaves the font without a GSUB table.
    EXPECT_FALSE(layout->compileFeaText("", &d, false, false)); // no text
    layout->setFeaText("\n\n");
    EXPECT_TRUE(layout->compileFeaText("", &d, false, false));
    EXPECT_FALSE(f.font.tables.count("GSUB"));
}

} // namespace

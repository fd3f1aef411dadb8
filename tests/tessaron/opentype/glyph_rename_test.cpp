// Renaming glyphs in layout data: the id and name rules with suffixed variants, the byte-wise name
// order, and a renamed layout (classes, text and compiled data) that still writes the same tables.
#include "tessaron/opentype/GlyphIDsSet.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "fea_test_support.h"
#include "font_of_names.h"
#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Id numbers are not fixed, so the tests build the ids they expect from names, or turn a result
// back into its name.
unsigned id(const std::string& n) { return otl::_names.id(n); }
const std::string& nm(unsigned i) { return otl::_names.name(i); }

TEST(GlyphRename, IdAndNameRulesFollowSuffixedVariants)
{
    // A variant matches when the old name is followed by a dot: rn_a.sc.ss01 keeps its whole tail
    // .sc.ss01, while rn_ab.sc merely begins with the same letters and stays. The old name has to
    // be a plain base for this, so rn_a.sc does not carry rn_a.sc.ss01 along, and an empty old
    // name does not match .notdef.
    const struct {
        std::string glyph, from, to;
        bool suffixes;
        bool renamed;
        std::string result;
    } cases[] = {
        {"rn_a", "rn_a", "rn_b", true, true, "rn_b"},
        {"rn_a.sc", "rn_a", "rn_b", true, true, "rn_b.sc"},
        {"rn_a.sc.ss01", "rn_a", "rn_b", true, true, "rn_b.sc.ss01"},
        {"rn_a.sc", "rn_a", "rn_b", false, false, "rn_a.sc"},
        {"rn_ab.sc", "rn_a", "rn_b", true, false, "rn_ab.sc"},
        {".notdef", "", "rn_b", true, false, ".notdef"},
        {"rn_a.sc.ss01", "rn_a.sc", "rn_x", true, false, "rn_a.sc.ss01"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.glyph + " " + c.from);
        unsigned out = 0;
        EXPECT_EQ(otl::rename_id(id(c.glyph), out, id(c.from), id(c.to), c.suffixes), c.renamed);
        // The output is checked in the false rows too: without a match it receives the glyph's own
        // id, so it is usable whatever the return value.
        EXPECT_EQ(nm(out), c.result);
        EXPECT_EQ(nm(otl::renamed_id(id(c.glyph), id(c.from), id(c.to), c.suffixes)), c.result);
        std::string name;
        EXPECT_EQ(otl::rename_name(c.glyph, name, c.from, c.to, c.suffixes), c.renamed);
        EXPECT_EQ(name, c.result);
    }
    // Id 0 is no match even when the old id is 0 as well. Starting at 7 shows that out is
    // overwritten with the incoming 0.
    unsigned out = 7;
    EXPECT_FALSE(otl::rename_id(0, out, 0, 5, true));
    EXPECT_EQ(out, 0u);

    // A full match wins over the base's entry.
    const std::map<unsigned, unsigned> map{{id("rm_a"), id("rm_b")}, {id("rm_a.sc"), id("rm_c")}};
    EXPECT_EQ(nm(otl::renamed_id_by_map(id("rm_a.sc"), map, true)), "rm_c");
    // With no entry of its own, rm_a.alt is looked up by its base rm_a and gets the tail back:
    // rm_b plus .alt. With suffixes off it stays.
    EXPECT_EQ(nm(otl::renamed_id_by_map(id("rm_a.alt"), map, true)), "rm_b.alt");
    EXPECT_EQ(nm(otl::renamed_id_by_map(id("rm_a.alt"), map, false)), "rm_a.alt");

    // Replacement works in place, on both copies of rl_a and on its suffixed variant, and leaves
    // the length and order of the list alone.
    std::list<unsigned> list{id("rl_a"), id("rl_x"), id("rl_a"), id("rl_a.sc")};
    EXPECT_TRUE(otl::replaceGlyph(list, id("rl_a"), id("rl_b")));
    EXPECT_EQ(list, (std::list<unsigned>{id("rl_b"), id("rl_x"), id("rl_b"), id("rl_b.sc")}));
    // Deletion, unlike replacement, goes by the exact id: both copies of rl_b go, but rl_b.sc
    // stays.
    otl::deleteGlyphs(list, otl::GlyphIDsSet{id("rl_b")});
    EXPECT_EQ(list, (std::list<unsigned>{id("rl_x"), id("rl_b.sc")}));
}

TEST(GlyphRename, NamesOrderByUnsignedBytes)
{
    EXPECT_TRUE(lex_compare(id("A"), id("a")));
    EXPECT_TRUE(lex_compare(id("a"), id("a.sc")));
    EXPECT_FALSE(lex_compare(id("a.sc"), id("a")));
    // The first byte 0xC3 is 195 unsigned and sorts after z (122); compared as a signed char it
    // would be negative and sort before it.
    EXPECT_TRUE(lex_compare(id("z"), id("\xc3\xa9")));
    // An id without a name reads as an empty string, which sorts before every real name. The
    // ASSERT makes sure this id really has none.
    const unsigned unnamed = 0xFFFFFF0u;
    ASSERT_TRUE(nm(unnamed).empty());
    EXPECT_TRUE(lex_compare(unnamed, id("A")));
    EXPECT_FALSE(lex_compare(id("A"), unnamed));
}

using NamedFont = layouttest::FontOfNames;

TEST(GlyphRename, LayoutTextClassesAndCompiledDataFollow)
{
    NamedFont f({".notdef", "a", "b", "a.sc", "b.sc", "f", "i", "f_i"});
    otl::LayoutFea* layout = f.font.getLayoutFea();
    layout->setFeaText("@low = [a b];\nfeature smcp { sub @low by [a.sc b.sc]; } smcp;\n"
                      "feature liga { sub f i by f_i; } liga;\n");
    otl::FeaErrorDescription d;
    ASSERT_TRUE(layout->compileFeaText("", &d, false, false));
    // This class is separate from the @low in the text, so the rename has three places to reach:
    // the class list, the stored text and the compiled lookups. It must be first in the list,
    // since front() reads it below.
    ts::FeaClass g("low");
    g.set({id("b"), id("a")});
    layout->classes.push_back(g);

    EXPECT_TRUE(layout->renameGlyph("a", "alpha", true, true));
    // In place: the class keeps its order.
    EXPECT_EQ(layout->classes.front().glyphs(), (std::list<unsigned>{id("b"), id("alpha")}));
    EXPECT_NE(layout->storedFeaText().find("[alpha b]"), std::string::npos) << layout->storedFeaText();
    EXPECT_NE(layout->storedFeaText().find("[alpha.sc b.sc]"), std::string::npos) << layout->storedFeaText();
    // One set gathers the glyphs of both tables; a.sc is used there merely as a replacement glyph,
    // so outputs of rules must be renamed as well as inputs.
    otl::GlyphIDsSet used;
    for (const otl::FeaturesData* t : {&layout->binData.gsub, &layout->binData.gpos})
        t->lookupsTable.getUsedGlyphs(used);
    EXPECT_TRUE(used.contains(id("alpha")) && used.contains(id("alpha.sc")));
    EXPECT_FALSE(used.contains(id("a")) || used.contains(id("a.sc")));

    // Classes only: text and compiled data stay.
    EXPECT_TRUE(layout->renameGlyph(id("b"), id("beta"), true, false));
    EXPECT_NE(layout->storedFeaText().find("[alpha b]"), std::string::npos);
}

// Every glyph of a real font renamed in its compiled layout: written with the renamed glyph order,
// the tables are the bytes written before the rename (a reference left behind would be an absent
// glyph and drop out), and so shape the same.
TEST(GlyphRename, RealFontRenamedEverywhereWritesTheSameTables)
{
    const char* const path = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
    const std::string dir = featest::tempPath("glyph_rename_noto");
    std::string log;
    const std::vector<std::string> names = layouttest::extractFont(path, dir, log);
    ASSERT_FALSE(names.empty()) << log;
    std::vector<std::string> renamedNames;
    std::map<unsigned, unsigned> map;
    // Both name lists keep the same positions, so a renamed glyph has the glyph index it had
    // before. Suffixed names get entries of their own, which agree with the base rule: a.sc
    // becomes rn_a.sc either way.
    for (const std::string& n : names) {
        renamedNames.push_back("rn_" + n);
        map[id(n)] = id(renamedNames.back());
    }
    NamedFont original(names), renamed(renamedNames);
    otl::LayoutFea layout(&original.font, nullptr);
    const otl::GlyphOrder order(original.font.glyphs), newOrder(renamed.font.glyphs);
    for (const auto& t : {std::make_pair("GSUB", otl::GSUB), std::make_pair("GPOS", otl::GPOS)}) {
        std::stringstream in(layouttest::readFile(dir + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        ASSERT_TRUE(layout.loadBinaryTable(&s, t.second, order)) << t.first;
    }
    // The baseline is what the writer makes of the loaded layout, not the bytes of the font file,
    // so a different packing in the file cannot fail the test.
    std::string before[2];
    for (int i = 0; i < 2; ++i) {
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&out);
        ASSERT_TRUE(layout.writeBinaryTable(&s, i ? otl::GPOS : otl::GSUB, order, true));
        before[i] = out.str();
    }
    ASSERT_TRUE(layout.renameGlyph(map, true, true));
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i ? "GPOS" : "GSUB");
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&out);
        ASSERT_TRUE(layout.writeBinaryTable(&s, i ? otl::GPOS : otl::GSUB, newOrder, true));
        // Comparing inside EXPECT_TRUE keeps the binary tables out of the failure message, which
        // shows their sizes instead.
        EXPECT_TRUE(out.str() == before[i]) << out.str().size() << " vs " << before[i].size();
    }
    layouttest::run("rm -rf " + dir);
}

} // namespace

// The layout container and its layout features: queries answered by the text or the compiled data,
// and the font's binary tables rebuilt from the compiled data, read back by fontTools, OTS and HarfBuzz.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/OTLayout.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// The destructor also runs when a failed ASSERT leaves the test body early, so the font is given
// up on each path. It goes through remove(), not delete.
struct FontHolder {
    ts::Font* font = new ts::Font();
    ~FontHolder() { font->remove(); }
};

// A font with the fixture's glyphs, its layout features loaded from the fixture's tables.
void loadFixture(ts::Font* font, const std::string& dir)
{
    // Glyphs and glyph order come from the same list, so the names that the binary tables' glyph
    // ids resolve to are glyphs the font has.
    for (const std::string& n : lines(readFile(dir + "/glyphs")))
        font->addGlyph(new ts::Glyph(n));
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    otl::LayoutFea* fea = font->getLayoutFea();
    for (const auto& t : {std::make_pair("GSUB", otl::GSUB), std::make_pair("GPOS", otl::GPOS),
                          std::make_pair("GDEF", otl::GDEF)}) {
        std::stringstream in(readFile(dir + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        // ASSERT needs a void function and returns from this helper only: after a failure the
        // calling test still runs on, with the tables loaded so far.
        ASSERT_TRUE(fea->loadBinaryTable(&s, t.second, order)) << t.first;
    }
}

// The font's GSUB and GPOS put into the fixture font in place of its own.
std::string fontWithTables(ts::Font* font, const std::string& name)
{
    // The process id keeps runs side by side apart, and the name keeps the tests of one run apart.
    const std::string dir = testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    run("mkdir -p " + dir);
    for (const char* tag : {"GSUB", "GPOS"}) {
        // A table the font lacks gets no .out file. GDEF is not handed over at all.
        auto it = font->tables.find(tag);
        if (it != font->tables.end())
            writeFile(dir + "/" + tag + ".out", it->second);
    }
    // Starting at -1 makes the check fail if the status is never set. EXPECT is used because
    // ASSERT cannot stand in a function that returns a value.
    int status = -1;
    const std::string out = dir + "/out.ttf";
    const std::string msg = py("rebuild " + tableFixtures() + "/mix.ttf " + out + " " + dir, &status);
    EXPECT_EQ(status, 0) << msg;
    return out;
}

// The text goes to the shell in single quotes, which keeps "AV TA" one argument, so it must not
// hold a single quote itself. Glyphs are printed as indices, not names.
std::string shape(const std::string& font, const std::string& text, const std::string& extra = "")
{
    return run("hb-shape --no-glyph-names " + extra + " " + font + " '" + text + "'");
}

std::list<std::string> list(std::initializer_list<const char*> items) { return {items.begin(), items.end()}; }

} // namespace

TEST(LayoutFea, RebuiltTablesAreTheCompiledDataReadBackByFontTools)
{
    FontHolder h;
    loadFixture(h.font, tableFixtures() + "/mix");
    // A leftover entry that the rebuild has to drop, while it writes the three other tables.
    h.font->tables["JSTF"] = "old";
    h.font->getLayoutFea()->rebuildParentFontOpenTypeBinaryTables();
    EXPECT_EQ(h.font->tables.count("JSTF"), 0u);
    ASSERT_EQ(h.font->tables.count("GSUB"), 1u);
    ASSERT_EQ(h.font->tables.count("GPOS"), 1u);
    ASSERT_EQ(h.font->tables.count("GDEF"), 1u);
    const std::string out = fontWithTables(h.font, "rebuilt");
    EXPECT_EQ(py("compare " + tableFixtures() + "/mix.ttf " + out + " GSUB1,GSUB2,GSUB3,GSUB4,GPOS1,GPOS2,GPOS3,GPOS4,GPOS5,GPOS6"),
              "OK\n");
    int status = -1;
    const std::string ots = run("ots-sanitize " + out, &status);
    EXPECT_EQ(status, 0) << ots;
}

TEST(LayoutFea, DeletedFeatureLeavesTheRebuiltTables)
{
    FontHolder h;
    loadFixture(h.font, tableFixtures() + "/mix");
    otl::OTLayout& layout = h.font->layout;
    ASSERT_TRUE(layout.hasFeature("liga"));
    // No rebuild call follows: the tables that fontWithTables() picks up have to be brought up to
    // date by the deletion itself.
    layout.deleteFeature("liga");
    EXPECT_FALSE(layout.hasFeature("liga"));
    EXPECT_TRUE(layout.hasFeature("kern"));
    const std::string out = fontWithTables(h.font, "noliga");
    const std::string original = tableFixtures() + "/mix.ttf";
    // This shows that liga does act on "fi" in the fixture. Without it, the next check could hold
    // even if nothing had been deleted. The last one shows that other shaping is unchanged.
    EXPECT_NE(shape(original, "fi"), shape(out, "fi"));
    EXPECT_EQ(shape(out, "fi"), shape(original, "fi", "--features=-liga"));
    EXPECT_EQ(shape(original, "AV TA"), shape(out, "AV TA"));
}

TEST(LayoutFea, QueriesFollowTheTextWhenThereIsText)
{
    FontHolder h;
    loadFixture(h.font, tableFixtures() + "/mix");
    otl::LayoutFea* fea = h.font->getLayoutFea();
    std::list<std::string> features;
    // Compiled data: GSUB then GPOS, scripts, languages and features in tag order, each once.
    EXPECT_EQ(fea->features(features), 10);
    // The order is not alphabetical over the whole table: locl stands after ss01 because scripts
    // and languages are walked first, and a tag is listed where it is first met. GPOS starts at
    // curs.
    EXPECT_EQ(features, list({"aalt", "ccmp", "cv01", "liga", "ss01", "locl", "curs", "kern", "mark", "size"}));
    EXPECT_TRUE(fea->hasFeatures());

    // The compiled tables stay loaded, but from here the text alone answers: three features
    // instead of ten, and kern, which only the compiled data has, is reported absent.
    fea->setFeaText("languagesystem DFLT dflt;\nfeature smcp {\n  sub a by a.sc;\n} smcp;\n"
                   "feature aalt{ feature smcp; } aalt;\nfeature liga { sub f i by f_i; } liga;\n");
    EXPECT_EQ(fea->features(features), 3);
    // The blocks' order: a feature file's aalt block goes first.
    EXPECT_EQ(features, list({"aalt", "smcp", "liga"}));
    EXPECT_FALSE(fea->hasFeature("kern"));
    EXPECT_TRUE(fea->hasFeature("smcp"));

    // A feature only the text has: its block goes, the tables are not rebuilt.
    h.font->tables["GSUB"] = "kept";
    // "kept" is a marker that a rebuild would overwrite. The block goes together with its line
    // end, while the reference to smcp inside aalt stays.
    fea->deleteFeature("smcp");
    EXPECT_EQ(h.font->tables["GSUB"], "kept");
    EXPECT_EQ(fea->storedFeaText(), "languagesystem DFLT dflt;\nfeature aalt{ feature smcp; } aalt;\n"
                            "feature liga { sub f i by f_i; } liga;\n");
    // One the compiled data has too: gone from both, tables rebuilt.
    fea->deleteFeature("liga");
    EXPECT_NE(h.font->tables["GSUB"], "kept");
    EXPECT_FALSE(fea->binData.hasFeature("liga"));
    // Of aalt, smcp and liga only aalt is left. The count comes from the text, although kern was
    // never deleted from the compiled data.
    EXPECT_EQ(fea->featuresCount(), 1);

    fea->clearFeaturesData(false);
    EXPECT_FALSE(fea->hasFeaText());
    EXPECT_FALSE(fea->hasBinaryTables());
    EXPECT_FALSE(fea->hasFeatures());
    EXPECT_TRUE(fea->empty());
}

TEST(LayoutFea, UnrequestedLayoutFeaturesStayAbsent)
{
    FontHolder h;
    // Reading goes through a const reference, and the null results at the end show that none of
    // the queries before created the layout features.
    const otl::OTLayout& layout = h.font->layout;
    EXPECT_FALSE(layout.hasFeature("kern"));
    EXPECT_FALSE(layout.hasTable(otl::GSUB));
    EXPECT_FALSE(layout.hasLayoutFeaTables());
    EXPECT_EQ(layout.getLayoutFeaConst(), nullptr);
    EXPECT_EQ(layout.getConstFeaGlyphGroups(), nullptr);
    // Without a parent font nothing is written back.
    otl::LayoutFea loose(nullptr, nullptr);
    EXPECT_FALSE(loose.generateAnchors());
    // Nothing is compared here: the check is that the call returns with no font to write to.
    loose.rebuildParentFontOpenTypeBinaryTables();
}

TEST(LayoutFea, RenamingAndDeletingClasses)
{
    otl::LayoutFea fea(nullptr, nullptr);
    const unsigned a = otl::_names.id("LfCaps"), b = otl::_names.id("LfLower"), c = otl::_names.id("LfFree");
    ASSERT_NE(fea.addGroup("LfCaps", {otl::_names.id("A")}, 0), nullptr);
    ASSERT_NE(fea.addGroup("LfLower", {otl::_names.id("a")}, 0), nullptr);
    // Renaming fails when the new name is taken, as here, and further down when the old one no
    // longer names a class: LfCaps has become LfFree by then.
    EXPECT_FALSE(fea.renameGroup(a, b));
    EXPECT_TRUE(fea.renameGroup("LfCaps", "LfFree"));
    EXPECT_FALSE(fea.renameGroup(a, otl::_names.id("LfOther")));
    EXPECT_TRUE(fea.contains(c));
    fea.deleteGroup(c, false);
    EXPECT_FALSE(fea.contains(c));
    // LfLower is still there, and a class alone, without text or tables, makes the layout count as
    // not empty.
    EXPECT_FALSE(fea.empty());
    fea.deleteAllGroups();
    EXPECT_TRUE(fea.empty());
}

TEST(LayoutFea, CopiesBelongToTheirOwnFont)
{
    FontHolder h;
    loadFixture(h.font, tableFixtures() + "/mix");
    h.font->layout.value = 7;
    ts::Style* style = new ts::Style();
    h.font->layout.setParentStyle(style);

    otl::OTLayout copy(h.font->layout);
    // A copy keeps the font, the value and the features, but not the style, neither on the layout
    // nor on its layout features.
    EXPECT_EQ(copy.parentFont(), h.font);
    EXPECT_EQ(copy.parentStyle(), nullptr);
    EXPECT_EQ(copy.value, 7u);
    ASSERT_NE(copy.getLayoutFeaConst(), nullptr);
    EXPECT_EQ(copy.getLayoutFeaConst()->parentStyle, nullptr);
    EXPECT_TRUE(copy.hasTable(otl::GPOS));

    // A copied font rebuilds its own tables, never the source's.
    FontHolder other;
    *other.font = *h.font;
    // With the source's tables emptied, an entry written to the wrong font would show up.
    h.font->tables.clear();
    other.font->getLayoutFea()->rebuildParentFontOpenTypeBinaryTables();
    EXPECT_TRUE(h.font->tables.empty());
    EXPECT_EQ(other.font->tables.count("GPOS"), 1u);

    otl::OTLayout empty(nullptr);
    copy = empty;
    EXPECT_EQ(copy.getLayoutFeaConst(), nullptr);
    // Assigning an empty layout drops the layout features, but the target keeps its own font
    // instead of taking over the null one.
    EXPECT_EQ(copy.parentFont(), h.font);
    style->remove();
}

// Generated kern code in the feature text: the markers that keep hand-written code around it, the
// direction split of the kerning, and the kern code compiled by feaLib and applied by HarfBuzz.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/KerningSplit.h"
#include "tessaron/opentype/LayoutFea.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Glyph and group names go through the same otl::_names registry, so one name gives one id for
// both; only the mode set in glyph() and group() tells the two kinds apart.
unsigned id(const std::string& n) { return otl::_names.id(n); }

ts::KerningObject glyph(const std::string& n) { return ts::KerningObject(ts::glyphMode, id(n)); }
ts::KerningObject group(const std::string& n) { return ts::KerningObject(ts::groupMode, id(n)); }

// Flattens the pairs to "left right" keys by name, which drops the mode of each side. A group and
// a glyph of the same name would fall on one key, hence group names here that no glyph has.
std::map<std::string, double> pairsOf(const ts::Kerning& k)
{
    std::map<std::string, double> out;
    for (const auto& p : k.pairs)
        out[p.first.left.name() + " " + p.first.right.name()] = p.second;
    return out;
}

const char* const kGenerated = "feature kern {\n  pos A V -60;\n} kern;\n";

} // namespace

TEST(ReplaceAutoFea, GeneratedCodePassesThroughItsThreeStates)
{
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaText("languagesystem DFLT dflt;\n");
    // Not present: stored as generated, without markers.
    std::string code = kGenerated;
    // The code is passed in and out: replace_autofea may rewrite it, but the tests store it with
    // setFeatureText themselves. It returns true only when a marked part was found and filled.
    EXPECT_FALSE(fea.replace_autofea("kern", code));
    EXPECT_EQ(code, kGenerated);
    fea.setFeatureText("kern", code);

    // Present without markers: the whole block goes, the new one carries the markers.
    fea.setFeatureText("kern", "feature kern {\n  pos T A -10; # by hand\n} kern;\n");
    code = kGenerated;
    // False does not mean that the code is unchanged: here it comes back with markers around its
    // body, and the hand-written "pos T A -10" is not carried over.
    EXPECT_FALSE(fea.replace_autofea("kern", code));
    EXPECT_EQ(code, "feature kern {\n#> feature\n  pos A V -60;\n#< feature\n} kern;\n");
    fea.setFeatureText("kern", code);

    // Present with markers: lines the user put around them stay, only the marked part changes.
    fea.setFeatureText("kern", "feature kern {\n  pos T A -10;\n#> feature\n  pos A V -60;\n#< feature\n  pos L T -5;\n} kern;\n");
    code = "feature kern {\n  pos A V -70;\n  pos V A -65;\n} kern;\n";
    // Only the body of the new block goes between the markers; its own "feature kern {" and "}
    // kern;" lines are dropped in favour of the stored ones. One marked rule becomes two here.
    EXPECT_TRUE(fea.replace_autofea("kern", code));
    EXPECT_EQ(code, "feature kern {\n  pos T A -10;\n#> feature\n  pos A V -70;\n  pos V A -65;\n#< feature\n"
                    "  pos L T -5;\n} kern;\n");
    fea.setFeatureText("kern", code);
    // setFeatureText replaces the kern block where it stands, so the languagesystem line before it
    // survives all three rounds.
    EXPECT_EQ(fea.storedFeaText(), "languagesystem DFLT dflt;\n" + code);
}

TEST(ReplaceAutoFea, MarkerEdgeCases)
{
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaText("feature mark {\n#> feature\n#< feature\n} mark;\n");
    // An empty marked part is found.
    std::string code = "feature mark {\n  pos base A <anchor 1 2> mark @TOP;\n} mark;\n";
    EXPECT_TRUE(fea.replace_autofea("mark", code));
    EXPECT_EQ(code, "feature mark {\n#> feature\n  pos base A <anchor 1 2> mark @TOP;\n#< feature\n} mark;\n");

    // Text without a line end never gets markers.
    fea.setFeaText("feature kern { pos A V -1; } kern;\n");
    code = "feature kern { pos A V -2; } kern;";
    // A kern block is stored, as in the second state of the test above, yet the code comes back as
    // it went in because it has no line of its own for a marker.
    EXPECT_FALSE(fea.replace_autofea("kern", code));
    EXPECT_EQ(code, "feature kern { pos A V -2; } kern;");

    // Code that must come back untouched: an empty tag, empty code for a feature that is stored,
    // and a liga block while the stored text has only kern.
    struct Case {
        const char* tag;
        const char* text;
    } refused[] = {{"", kGenerated}, {"kern", ""}, {"liga", "feature liga {\n sub f i by f_i;\n} liga;\n"}};
    for (const Case& c : refused) {
        std::string t = c.text;
        EXPECT_FALSE(fea.replace_autofea(c.tag, t)) << c.tag;
        EXPECT_EQ(t, c.text);
    }
}

TEST(KerningSplit, PairsGoByTheDirectionOfTheirSides)
{
    ts::Kerning k;
    ts::KerningSplit parts;
    k.setKerningValue(glyph("A"), glyph("V"), -50, true);
    // With left-to-right pairs alone there is nothing to split: the result is false and the parts
    // stay null, so a caller has to go on with the kerning it already has.
    EXPECT_FALSE(k.split(parts, true, nullptr));
    EXPECT_EQ(parts.ltr, nullptr);

    k.setKerningValue(glyph("uni0628"), glyph("uni0627"), -40, true); // both right to left
    k.setKerningValue(glyph("A"), glyph("uni0627"), -30, true);       // mixed
    k.setKerningValue(glyph("ksnone1"), glyph("ksnone2"), -20, true);    // neither has a direction
    // A group has no direction of its own to set here; it follows its members, which are
    // right-to-left letters in KsBeh and Latin ones in KsLat.
    k.addGroup("KsBeh", std::list<unsigned>{id("uni0628"), id("uni062A")}, ts::KernLeft);
    k.addGroup("KsLat", std::list<unsigned>{id("T"), id("V")}, ts::KernRight);
    k.setKerningValue(group("KsBeh"), glyph("uni0627"), -15, true);
    k.setKerningValue(glyph("L"), group("KsLat"), -25, true);
    ASSERT_TRUE(k.split(parts, true, nullptr));
    // Each pair in the right-to-left part has its sides swapped: uni0628 uni0627 -40 is found as
    // uni0627 uni0628 -40. One right-to-left side is enough to send a pair here, so the mixed A
    // uni0627 is missing from the left-to-right part.
    EXPECT_EQ(pairsOf(*parts.rtl), (std::map<std::string, double>{{"uni0627 uni0628", -40},
                                                                  {"uni0627 A", -30},
                                                                  {"ksnone2 ksnone1", -20},
                                                                  {"uni0627 KsBeh", -15}}));
    EXPECT_EQ(pairsOf(*parts.ltr), (std::map<std::string, double>{{"A V", -50}, {"ksnone1 ksnone2", -20}, {"L KsLat", -25}}));
    // The right-to-left group now stands on the second side, with its side flipped.
    ASSERT_NE(parts.rtl->groups.getGroupConst(id("KsBeh")), nullptr);
    EXPECT_EQ(parts.rtl->groups.getGroupConst(id("KsBeh"))->mode, ts::KernRight);
    // A part gets only the groups its own pairs use, so KsLat is not copied to the right-to-left
    // side.
    EXPECT_EQ(parts.rtl->groups.getGroupConst(id("KsLat")), nullptr);
    ASSERT_NE(parts.ltr->groups.getGroupConst(id("KsLat")), nullptr);
    EXPECT_EQ(parts.ltr->groups.getGroupConst(id("KsLat"))->mode, ts::KernRight);

    // The second argument decides about pairs without a direction. With true, ksnone1 ksnone2 went
    // to both parts, swapped in one of them; with false it stays in the left-to-right part only.
    ts::KerningSplit strict;
    ASSERT_TRUE(k.split(strict, false, nullptr));
    EXPECT_EQ(pairsOf(*strict.rtl).count("ksnone2 ksnone1"), 0u);
    EXPECT_EQ(pairsOf(*strict.ltr).count("ksnone1 ksnone2"), 1u);
}

TEST(KernFeatureGeneration, FeaLibCompilesTheKernCodeAndHarfBuzzKerns)
{
    ts::Font* font = new ts::Font();
    for (const std::string& n : lines(readFile(tableFixtures() + "/mix/glyphs")))
        font->addGlyph(new ts::Glyph(n));
    otl::LayoutFea* fea = font->getLayoutFea();
    // The kern block here has no markers, so generating takes the second path of replace_autofea:
    // "pos A A -5" disappears and the new block carries the markers. The liga block must come
    // through unchanged.
    fea->setFeaText("languagesystem DFLT dflt;\nfeature liga {\n  sub f i by f_i;\n} liga;\n"
                   "feature kern {\n  pos A A -5;\n} kern;\n");
    ts::Kerning k;
    k.addGroup("KgRound", std::list<unsigned>{id("O"), id("Q")}, ts::KernRight);
    k.setKerningValue(glyph("A"), glyph("V"), -80, true);
    k.setKerningValue(glyph("T"), group("KgRound"), -40, true);
    ASSERT_TRUE(fea->makeKernFeatureFromKerning(k, true));
    EXPECT_NE(fea->storedFeaText().find("#> feature\n"), std::string::npos) << fea->storedFeaText();
    EXPECT_EQ(fea->storedFeaText().find("pos A A -5"), std::string::npos);
    EXPECT_TRUE(fea->hasFeature("liga"));

    // The process id in the name keeps test processes that run at the same time from overwriting
    // each other's files.
    const std::string base = testing::TempDir() + std::to_string(::getpid()) + "_kerngen";
    writeFile(base + ".fea", fea->storedFeaText());
    int status = -1;
    const std::string msg = py("addfea " + tableFixtures() + "/mix.ttf " + base + ".fea " + base + ".ttf", &status);
    ASSERT_EQ(status, 0) << msg << fea->storedFeaText();
    const std::string shaped = run("hb-shape --no-glyph-names " + base + ".ttf 'AVTOTQfi'");
    // Advances of 500 less the kerning; the ligature stays.
    EXPECT_EQ(shaped, "[1=0+420|22=1+500|20=2+460|15=3+500|20=4+460|17=5+500|29=6+500]\n");

    // Read back from the text, and from the compiled data when the text's kern block holds no pairs.
    ts::Kerning back;
    // A fresh Kerning is filled, so the -80 below can only come from the layout and not from k.
    EXPECT_TRUE(fea->loadKerningFromKernFeature(back, nullptr));
    double v = 0;
    EXPECT_TRUE(back.getKerningValue("A", "V", v));
    EXPECT_EQ(v, -80);
    font->remove();
}

TEST(KernFeatureGeneration, KerningFallsBackToTheCompiledData)
{
    ts::Font* font = new ts::Font();
    const std::string dir = tableFixtures() + "/mix";
    for (const std::string& n : lines(readFile(dir + "/glyphs")))
        font->addGlyph(new ts::Glyph(n));
    otl::LayoutFea* fea = font->getLayoutFea();
    // The stream works on this buffer through a pointer, so the buffer has to be declared first
    // and outlive it.
    std::stringstream in(readFile(dir + "/GPOS.bin"), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    ASSERT_TRUE(fea->loadBinaryTable(&s, otl::GPOS, orderFromFile(dir + "/glyphs")));
    fea->setFeaText("feature kern {\n  pos A V <-80 0 -80 0;\n} kern;\n"); // not a rule we can read
    ts::Kerning k;
    ASSERT_TRUE(fea->loadKerningFromKernFeature(k, nullptr));
    double v = 0;
    // These values stand in the GPOS data only. The text block names A V with -80, so finding V A
    // at -70 shows which source was read.
    EXPECT_TRUE(k.getKerningPairValue(id("V"), id("A"), v));
    EXPECT_EQ(v, -70);
    EXPECT_TRUE(k.getKerningPairValue(id("P"), id("O"), v));
    EXPECT_EQ(v, -40);
    fea->setFeaText("feature liga {\n  sub f i by f_i;\n} liga;\n");
    // The GPOS data is still loaded at this point. The fallback needs a kern block in the text,
    // and without one the loader returns false instead of reading the compiled pairs.
    EXPECT_FALSE(fea->loadKerningFromKernFeature(k, nullptr)); // the text speaks: no kern feature
    font->remove();
}

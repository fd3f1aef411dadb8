// Style-name analysis and name building: word tables, detectors, value checks and names within their limits.
#include "tessaron/core/Style.h"
#include "tessaron/core/Target.h"

#include <gtest/gtest.h>

namespace {

// After the family and style name come three empty names, then the weight, width, slope and other
// words, the flags (1 means italic), the weight value, the width value and the monospaced flag. A
// fresh record is returned for every call.
Target arbor()
{
    return Target("Arbor Sans", "SemiBold Condensed Italic", "", "", "", "SemiBold", "Condensed", "Italic", "", 1,
                  600, 3, false);
}

} // namespace

TEST(StyleWords, WeightAndWidthBands)
{
    // The upper end of a band belongs to it: 150 is still Thin and 151 is ExtraLight, 425 is
    // Regular and 426 is News. A negative value falls back to Regular.
    const std::pair<double, const char*> weights[] = {{50, "Thin"},      {150, "Thin"},  {151, "ExtraLight"},
                                                      {425, "Regular"},  {426, "News"},  {925, "Black"},
                                                      {926, "ExtraBlack"}, {950, "ExtraBlack"}, {-1, "Regular"},
                                                      {700, "Bold"},     {860, "Heavy"}};
    for (const auto& w : weights) {
        Target t;
        t.weightValue = w.first;
        EXPECT_EQ(t.calculateWeight(), w.second) << w.first;
    }
    // Fractions go to the nearest step with halves going down: 0.5 counts as 0, 0.6 as 1, 3.5 as 3
    // and 9.4 as 9. The monospaced flag changes the word only away from the normal width 5: alone
    // it gives Monospaced, with a width it gives Mono and a shortened word.
    struct W {
        double v;
        bool mono;
        const char* word;
    } widths[] = {{0, false, "Normal"},        {0, true, "Monospaced"},  {0.5, false, "Normal"},
                  {0.6, false, "UltraCondensed"}, {5, true, "Normal"}, {9.4, false, "UltraExpanded"},
                  {9.4, true, "Mono UltExp"},  {-1, false, "Normal"},     {3.5, false, "Condensed"}};
    for (const W& w : widths) {
        Target t;
        t.widthValue = w.v;
        t.monospaced = w.mono;
        EXPECT_EQ(t.calculateWidth(), w.word) << w.v;
    }
}

TEST(StyleWords, VerifyValues)
{
    // Empty words are filled from the values, so 700 gives Bold, while width value 0 leaves the
    // width empty. The italic flag overrules the word Plain, and Ultra is not kept as the other
    // word.
    Target t("F", "", "", "", "", "", "", "Plain", "Ultra", 1, 700, 0, false);
    EXPECT_EQ(t.width, "");
    EXPECT_EQ(t.weight, "Bold");
    EXPECT_EQ(t.slope, "Italic");
    EXPECT_EQ(t.other, "");
    // A weight word that is present is kept as written, even though the value 400 disagrees with
    // it. An empty slope without the italic flag becomes Plain.
    Target u("F", "", "", "", "", "semibold", "Condensed", "", "Display", 0, 400, 5, false);
    EXPECT_EQ(u.weight, "semibold");
    EXPECT_EQ(u.slope, "Plain");
    EXPECT_EQ(u.other, "Display");
    // The value -5 shows whether form was written: a match sets it, a miss returns -1 and leaves
    // it alone.
    int form = -5;
    EXPECT_EQ(findSlope("obl", &form), 5);
    EXPECT_EQ(form, 2);
    form = -5;
    EXPECT_EQ(findSlope("Plain", &form), -1);
    EXPECT_EQ(form, -5);
}

TEST(StyleWords, Detectors)
{
    EXPECT_EQ(Target::detectWeight("SemiBold"), 600);
    // Matching is case-sensitive, so the lowercase word is not found and gives 0.
    EXPECT_EQ(Target::detectWeight("semibold"), 0);
    // The two-word weight must win over the Bold inside it, which would give 700.
    EXPECT_EQ(Target::detectWeight("Extra Bold Italic"), 800);
    // The mono argument is both input and output. A width word without Mono clears it, and text
    // without a width word returns 0 and leaves it unchanged.
    bool mono = true;
    EXPECT_EQ(Target::detectWidth("Black Condensed", mono), 3);
    EXPECT_FALSE(mono);
    EXPECT_EQ(Target::detectWidth("Light Extended Oblique", mono), 7);
    mono = true;
    EXPECT_EQ(Target::detectWidth("Bold", mono), 0);
    EXPECT_TRUE(mono);
    EXPECT_EQ(Target::detectWidth("Mono Cond", mono), 3);
    EXPECT_TRUE(mono);
    EXPECT_TRUE(Target::detectItalic("Light Extended Oblique"));
    EXPECT_FALSE(Target::detectItalic("Upright"));
    EXPECT_FALSE(Target::detectItalic(""));
    EXPECT_EQ(Target::detectOther("Text Bold Italic"), "Text");
    // Doubled and trailing spaces must not end up in the result.
    EXPECT_EQ(Target::detectOther("Bold  Caption  "), "Caption");
    EXPECT_EQ(Target::detectOther("Bold X"), "X");
    EXPECT_EQ(Target::detectOther("Bold"), "");
}

TEST(FontNameBuilding, StyleNamesWithinLimits)
{
    // Words shrink together, step by step, until the name fits. The full name has 25 characters,
    // the middle form 14 and the shortest 10, which fits a limit of 10 exactly. Limit -1 means no
    // limit, and limit 5 still returns the shortest form.
    const std::pair<int, const char*> tsn[] = {{31, "SemiBold Condensed Italic"}, {-1, "SemiBold Condensed Italic"},
                                               {20, "SemBd Cond Ita"}, {10, "SmBd Cn It"}, {5, "SmBd Cn It"}};
    for (const auto& c : tsn) {
        Target t = arbor();
        EXPECT_EQ(t.makeTSN(c.first), c.second) << c.first;
    }
    // The full form would need 36 characters, so 31 already selects the middle form, which has
    // exactly 25. At 20 the form with SmBd would take 21, so the weight shrinks to Sm and the name
    // has 19. At 10 only the family is left.
    const std::pair<int, const char*> ffn[] = {{31, "Arbor Sans SemBd Cond Ita"}, {25, "Arbor Sans SemBd Cond Ita"},
                                               {20, "Arbor Sans Sm Cn It"}, {10, "Arbor Sans"}};
    for (const auto& c : ffn)
        EXPECT_EQ(arbor().makeFFN(c.first), c.second) << c.first;
    // Without spaces the lengths are 33, 22, 18 and 15. The last case fits exactly because the
    // weight and slope are shortened once more, to Sm and I.
    const std::pair<int, const char*> psn[] = {{63, "ArborSans-SemiBoldCondensedItalic"}, {29, "ArborSans-SemBdCondIta"},
                                               {19, "ArborSans-SmBdCnIt"}, {15, "ArborSans-SmCnI"}};
    for (const auto& c : psn)
        EXPECT_EQ(arbor().makePSN(c.first), c.second) << c.first;
    // The second argument decides whether the slope word is included.
    EXPECT_EQ(arbor().makeSGN(31, false), "Arbor Sans SemBd Cond");
    EXPECT_EQ(arbor().makeSGN(31, true), "Arbor Sans SemBd Cond Ita");
    EXPECT_EQ(arbor().makeSGN(20, true), "Arbor Sans SmBd Cn It");
}

TEST(FontNameBuilding, OddRecords)
{
    Target regular("Arbor", "", "", "", "", "Regular", "Normal", "Plain", "", 0, 400, 5, false);
    // When every word is neutral, Regular remains as the style name, but it is not added to the
    // family name.
    EXPECT_EQ(regular.makeTSN(31), "Regular");
    EXPECT_EQ(regular.makeSGN(31, true), "Arbor");
    Target book("Arbor", "", "", "", "", "Book", "Wide", "Oblique", "Display", 1, 400, 6, false);
    EXPECT_EQ(book.makeTSN(31), "Book Wide Oblique Display");
    Target book2 = book;
    EXPECT_EQ(book2.makeTSN(12), "Book Wide Obl");
    Target longOther("Arbor", "", "", "", "", "Regular", "Normal", "Plain", "AVeryLongOtherWordIndeed", 0, 400, 5,
                     false);
    // The other word is longer than the limit and the remaining words are neutral, so nothing is
    // left to return.
    EXPECT_EQ(longOther.makeTSN(10), "");
    Target mono("Arbor", "Monospaced", "", "", "", "", "", "", "", 0, 400, 5, false);
    // The hyphen is written even if no style word follows it, and in the record without a family
    // even if nothing precedes it.
    EXPECT_EQ(mono.makePSN(8), "Arbor-");
    Target noFamily("", "Bold", "", "", "", "", "", "", "", 0, 700, 5, false);
    EXPECT_EQ(noFamily.makePSN(29), "-Bold");

    // A slanted style adds 1 and a bold weight adds 2, so an italic of 700 gives 3. Bold here
    // means above 650 and up to 750: 650 gives 0, 650.5 and 750 give 2, and 750.5 gives 0 again.
    struct S {
        const char* slope;
        double weight;
        int slv;
    } slv[] = {{"Italic", 700, 3}, {"Oblique", 400, 1}, {"Plain", 750, 2}, {"Plain", 650.5, 2},
               {"Plain", 650, 0},  {"Plain", 750.5, 0}};
    for (const S& s : slv) {
        Target t;
        t.slope = s.slope;
        t.weightValue = s.weight;
        EXPECT_EQ(t.makeSLV(), s.slv) << s.slope << s.weight;
    }
}

TEST(FontNameBuilding, PostScriptFilter)
{
    // Only the first character of a decomposition is kept and only if it is ASCII, so the ligature
    // gives f alone. Spaces are dropped.
    EXPECT_EQ(Target::filterPSN("\xC3\x84pfel \xC3\xB1 \xEF\xAC\x81"), "Apfelnf"); // Ä, ñ, the fi ligature
    EXPECT_EQ(Target::filterPSN("\xC7\xBA"), "");                               // decomposes to Å first
    // One malformed sequence empties the whole result, including the valid letters before it.
    EXPECT_EQ(Target::filterPSN("bad\xC3"), "");                                // malformed UTF-8
    // A character beyond 16 bits must survive the round trip through a single 32-bit unit.
    EXPECT_EQ(to_utf8(to_utf32("a\xF0\x9F\x98\x80")), "a\xF0\x9F\x98\x80");
}

// Real family and style names of installed fonts: every built name stays within its limit.
TEST(FontNameBuilding, RealNamesWithinLimits)
{
    const std::pair<const char*, const char*> names[] = {
        {"DejaVu Sans", "Bold Oblique"},      {"DejaVu Sans Condensed", "Bold Oblique"},
        {"Liberation Sans", "Bold Italic"},   {"Noto Sans", "ExtraCondensed SemiBold Italic"},
        {"Noto Sans Canadian Aboriginal", "ExtraCondensed ExtraLight"},
        {"Noto Serif Display", "SemiCondensed Black Italic"}, {"Cantarell", "Extra Bold"},
        {"Inter", "Thin Italic"},             {"Noto Sans CJK JP", "DemiLight"},
    };
    for (const auto& n : names) {
        Target t(n.first, n.second, "", "", "", "", "", "", "", 0, 400, 5, false);
        // The detector returns 0 when the name has no weight word, and 400 then stands for
        // regular.
        t.weightValue = Target::detectWeight(n.second) ? Target::detectWeight(n.second) : 400;
        bool mono = false;
        const int w = Target::detectWidth(n.second, mono);
        t.widthValue = w;
        t.flags = Target::detectItalic(n.second) ? 1 : 0;
        // The constructor has already filled in words from its own values. They are cleared so
        // that the names are built from the detected weight, width and flags.
        t.weight.clear();
        t.width.clear();
        t.slope.clear();
        const std::string tsn = t.makeTSN(31);
        EXPECT_LE(tsn.size(), 31u) << tsn;
        t.tsn = tsn;
        EXPECT_LE(t.makeFFN(31).size(), 31u);
        const std::string psn = t.makePSN(29);
        EXPECT_LE(psn.size(), 29u);
        EXPECT_EQ(psn.find(' '), std::string::npos);
        // The first hyphen must come right after the filtered family name, which shows that the
        // family was not shortened to meet the limit.
        EXPECT_EQ(psn.find('-'), Target::filterPSN(n.first).size()) << psn;
    }
}

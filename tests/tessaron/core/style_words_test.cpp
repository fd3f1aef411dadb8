// Known style words, canonical weight and width words, name keys and suffix groups.
#include "tessaron/core/Font.h"

#include <gtest/gtest.h>

using namespace ts;

TEST(StyleWords, RealStyleNames)
{
    struct Case {
        const char* text;
        long weightPos; int weight;
        long widthPos; int width;
        long slopePos; int slope;
    };
    const Case cases[] = {
        {"Bold Condensed Italic", 0, 700, 5, 3, 15, -12},
        {"SemiBold", 0, 600, -1, 0, -1, 0},
        {"ExtraLight Oblique", 0, 200, -1, 0, 11, 12},
        {"Regular SemiBold", 8, 600, -1, 0, -1, 0},
        {"Extra Condensed Light", 16, 300, 0, 2, -1, 0},
        {"Black Italic", 0, 900, -1, 0, 6, -12},
        {"Semi Bold Semi Expanded", 0, 600, 10, 6, -1, 0},
        {"Roman", -1, 0, -1, 0, 0, 0},
        {"bold", -1, 0, -1, 0, -1, 0},
        {"Ita", -1, 0, -1, 0, -1, 0},
        {"UltraBlack Mono Cond", 0, 950, 11, 3, -1, 0},
    };
    for (const Case& c : cases) {
        unsigned long len = 99;
        int value = 99;
        EXPECT_EQ(Font::knownWeight(c.text, len, value), c.weightPos) << c.text;
        EXPECT_EQ(value, c.weight) << c.text;
        EXPECT_EQ(Font::knownWidth(c.text, len, value), c.widthPos) << c.text;
        EXPECT_EQ(value, c.width) << c.text;
        EXPECT_EQ(Font::knownSlope(c.text, len, value), c.slopePos) << c.text;
        EXPECT_EQ(value, c.slope) << c.text;
    }
    unsigned long len = 99;
    int value = 99;
    EXPECT_EQ(Font::knownWeight("Regular SemiBold", len, value), 8);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(Font::knownWeight("bold", len, value), -1);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Font::knownWeight("", len, value), -1);
    EXPECT_EQ(Font::knownOther("Noto Sans Display", len, value), 5);
    EXPECT_EQ(value, -12);
    EXPECT_EQ(len, 4u);
}

TEST(StyleWords, CanonicalWords)
{
    EXPECT_EQ(Font::widthName(0, true), "UltraCondensed");
    EXPECT_EQ(Font::widthName(5, false), "Normal");
    EXPECT_EQ(Font::widthName(5, true), "Monospaced");
    EXPECT_EQ(Font::widthName(9, true), "Mono UltExp");
    EXPECT_EQ(Font::widthName(10, false), "");
    struct W { unsigned w; const char* name; };
    const W weights[] = {{0, "Thin"}, {150, "Thin"}, {151, "ExtraLight"}, {250, "ExtraLight"}, {251, "Light"},
                         {350, "Light"}, {351, "Regular"}, {425, "Regular"}, {426, "News"}, {550, "Medium"},
                         {551, "SemiBold"}, {700, "Bold"}, {825, "ExtraBold"}, {826, "Heavy"}, {925, "Black"},
                         {926, "ExtraBlack"}, {100000, "ExtraBlack"}};
    for (const W& w : weights)
        EXPECT_EQ(Font::weightName(w.w), w.name) << w.w;
}

TEST(StyleWords, NameKeysAndSuffixes)
{
    EXPECT_EQ(Font::uniName(0xE9, false), "uni00E9");
    EXPECT_EQ(Font::uniName(0x1F600, false), "u01F600");
    EXPECT_EQ(Font::nameID("pref_subfamily"), 17);
    EXPECT_EQ(Font::nameID("Pref_subfamily"), -1);
    EXPECT_EQ(Font::nameID(""), -1);
    EXPECT_EQ(Font::nameID("copyright"), 0);
    EXPECT_EQ(Font::nameKey(22), "wws_subfamily");
    EXPECT_EQ(Font::nameKey(23), "");
    for (unsigned id = 0; id <= 22; ++id)
        EXPECT_EQ(Font::nameID(Font::nameKey(id)), int(id));

    const auto* sc = Font::find_suffix_alternatives(".sc");
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->front(), ".smcp");
    EXPECT_EQ(Font::find_suffix_alternatives("small"), sc);
    const auto* num = Font::find_suffix_alternatives(".num");
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->front(), ".numr");
    EXPECT_EQ(Font::find_suffix_alternatives(".Sc"), nullptr);
    EXPECT_EQ(Font::find_suffix_alternatives(".alt"), nullptr);
    EXPECT_EQ(Font::find_suffix_alternatives(""), nullptr);
}

#include <cstdio>
#include <memory>
#include <set>

// The weight words of the subfamily names of Debian's fonts against their OS/2 weight classes, read by fontTools.
TEST(StyleWords, WeightWordsOfInstalledFonts)
{
    const std::string script =
        "import glob\n"
        "from fontTools.ttLib import TTFont\n"
        "seen = set()\n"
        "for f in sorted(glob.glob('/usr/share/fonts/truetype/**/*.ttf', recursive=True)"
        " + glob.glob('/usr/share/fonts/opentype/**/*.otf', recursive=True)):\n"
        "    try:\n"
        "        t = TTFont(f, lazy=True, fontNumber=0)\n"
        "        sub = t['name'].getDebugName(17) or t['name'].getDebugName(2)\n"
        "        row = '%d\\t%s' % (t['OS/2'].usWeightClass, sub)\n"
        "    except Exception:\n"
        "        continue\n"
        "    if row not in seen:\n"
        "        seen.add(row)\n"
        "        print(row)\n";
    FILE* f = std::fopen("/tmp/orvanta_weight_words.py", "w");
    ASSERT_NE(f, nullptr);
    std::fputs(script.c_str(), f);
    std::fclose(f);
    const std::string cmd = std::string(ORVANTA_PYTHON) + " /tmp/orvanta_weight_words.py";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[512];
    int rows = 0;
    std::set<std::string> mismatches;
    while (std::fgets(line, sizeof line, pipe.get())) {
        std::string s(line);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        const size_t tab = s.find('\t');
        if (tab == std::string::npos)
            continue;
        const int weightClass = std::atoi(s.substr(0, tab).c_str());
        const std::string subfamily = s.substr(tab + 1);
        unsigned long len = 0;
        int value = 0;
        // Only words of the weight table make a claim; a word outside it (URW's "Demi", a
        // foundry's own name) says nothing about the weight class.
        if (Font::knownWeight(subfamily, len, value) < 0)
            continue;
        if (value != weightClass)
            mismatches.insert(subfamily + " " + std::to_string(weightClass));
        ++rows;
    }
    EXPECT_GT(rows, 10);
    // Two Noto fonts name a style Bold while their OS/2 table says 400.
    mismatches.erase("Bold 400");
    EXPECT_TRUE(mismatches.empty()) << *mismatches.begin();
}

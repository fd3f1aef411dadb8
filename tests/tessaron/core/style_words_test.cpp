// Known style words, canonical weight and width words, name keys and suffix groups.
#include "tessaron/core/Font.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

using namespace ts;

// The three finders share one contract. Each returns the offset of the matched word in the text,
// or -1, and reports its length and value through the two reference arguments.
TEST(StyleWords, RealStyleNames)
{
    // An expected position of -1 goes with an expected value of 0. The value alone does not tell a
    // miss from a match: "Roman" is found as a slope at 0 with value 0, so the position is the
    // field that decides.
    struct Case {
        const char* text;
        long weightPos; int weight;
        long widthPos; int width;
        long slopePos; int slope;
    };
    // Offsets count characters from 0: in "Bold Condensed Italic" the width starts at 5 and the
    // slope at 15. The rows also fix which word wins. In "Extra Condensed Light" the "Extra"
    // belongs to the width, so the weight is found at 16, and in "Regular SemiBold" the later
    // SemiBold wins over Regular. "bold" and "Ita" show that case counts and that a part of a word
    // is no match.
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
        // 99 is expected by no row, so a finder that leaves value untouched on a miss is caught.
        // The variable is reused by all three calls for the same reason: after "SemiBold" sets
        // 600, the width miss has to bring it back to 0.
        unsigned long len = 99;
        int value = 99;
        EXPECT_EQ(Font::knownWeight(c.text, len, value), c.weightPos) << c.text;
        EXPECT_EQ(value, c.weight) << c.text;
        EXPECT_EQ(Font::knownWidth(c.text, len, value), c.widthPos) << c.text;
        EXPECT_EQ(value, c.width) << c.text;
        EXPECT_EQ(Font::knownSlope(c.text, len, value), c.slopePos) << c.text;
        EXPECT_EQ(value, c.slope) << c.text;
    }
    // The length covers the matched word alone, here the 8 letters of SemiBold starting at offset
    // 8, and a miss resets both length and value to 0.
    unsigned long len = 99;
    int value = 99;
    EXPECT_EQ(Font::knownWeight("Regular SemiBold", len, value), 8);
    EXPECT_EQ(len, 8u);
    EXPECT_EQ(Font::knownWeight("bold", len, value), -1);
    EXPECT_EQ(len, 0u);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(Font::knownWeight("", len, value), -1);
    // The match is "Sans", 4 letters at offset 5, and not the later "Display".
    EXPECT_EQ(Font::knownOther("Noto Sans Display", len, value), 5);
    EXPECT_EQ(value, -12);
    EXPECT_EQ(len, 4u);
}

TEST(StyleWords, CanonicalWords)
{
    // The flag changes the wording for the same width: 5 gives "Normal" without it and
    // "Monospaced" with it.
    EXPECT_EQ(Font::widthName(0, true), "UltraCondensed");
    EXPECT_EQ(Font::widthName(5, false), "Normal");
    EXPECT_EQ(Font::widthName(5, true), "Monospaced");
    EXPECT_EQ(Font::widthName(9, true), "Mono UltExp");
    EXPECT_EQ(Font::widthName(10, false), "");
    struct W { unsigned w; const char* name; };
    // Most rows sit on either side of a limit, where the upper bound belongs to the lighter name:
    // 150 is still Thin and 151 is ExtraLight, 425 is Regular and 426 is News. Anything from 926
    // up stays ExtraBlack, however large.
    const W weights[] = {{0, "Thin"}, {150, "Thin"}, {151, "ExtraLight"}, {250, "ExtraLight"}, {251, "Light"},
                         {350, "Light"}, {351, "Regular"}, {425, "Regular"}, {426, "News"}, {550, "Medium"},
                         {551, "SemiBold"}, {700, "Bold"}, {825, "ExtraBold"}, {826, "Heavy"}, {925, "Black"},
                         {926, "ExtraBlack"}, {100000, "ExtraBlack"}};
    for (const W& w : weights)
        EXPECT_EQ(Font::weightName(w.w), w.name) << w.w;
}

TEST(StyleWords, NameKeysAndSuffixes)
{
    // Four hex digits take the "uni" prefix. A code point above FFFF takes "u" and is padded to
    // six digits, so 1F600 becomes u01F600.
    EXPECT_EQ(Font::uniName(0xE9, false), "uni00E9");
    EXPECT_EQ(Font::uniName(0x1F600, false), "u01F600");
    EXPECT_EQ(Font::nameID("pref_subfamily"), 17);
    EXPECT_EQ(Font::nameID("Pref_subfamily"), -1);
    EXPECT_EQ(Font::nameID(""), -1);
    EXPECT_EQ(Font::nameID("copyright"), 0);
    EXPECT_EQ(Font::nameKey(22), "wws_subfamily");
    EXPECT_EQ(Font::nameKey(23), "");
    // The round trip over ids 0 to 22 also proves the keys distinct: if two ids shared a key,
    // nameID could give back just one of them.
    for (unsigned id = 0; id <= 22; ++id)
        EXPECT_EQ(Font::nameID(Font::nameKey(id)), int(id));

    const auto* sc = Font::find_suffix_alternatives(".sc");
    ASSERT_NE(sc, nullptr);
    EXPECT_EQ(sc->front(), ".smcp");
    // Comparing pointers shows that ".sc" and "small" lead to the same stored group, not to two
    // equal lists.
    EXPECT_EQ(Font::find_suffix_alternatives("small"), sc);
    const auto* num = Font::find_suffix_alternatives(".num");
    ASSERT_NE(num, nullptr);
    EXPECT_EQ(num->front(), ".numr");
    EXPECT_EQ(Font::find_suffix_alternatives(".Sc"), nullptr);
    EXPECT_EQ(Font::find_suffix_alternatives(".alt"), nullptr);
    EXPECT_EQ(Font::find_suffix_alternatives(""), nullptr);
}

// The weight words of the subfamily names of fonts that scripts/install-deps.sh installs, against
// their OS/2 weight classes read by fontTools. A fixed list, so that other font packages on the
// machine neither add rows nor change the result.
TEST(StyleWords, WeightWordsOfInstalledFonts)
{
    struct Row {
        const char* file;
        const char* subfamily;
        int word;         // the weight of the word table, 0 when the name holds no word of it
        int weightClass;  // OS/2 usWeightClass
    };
    // The order of the rows matters, since the script's output lines are matched to them by index.
    const Row rows[] = {
        {"opentype/inter/Inter-Thin.otf", "Thin", 100, 100},
        {"opentype/inter/Inter-ExtraLight.otf", "Extra Light", 200, 200},
        {"opentype/inter/Inter-Light.otf", "Light", 300, 300},
        {"opentype/inter/Inter-Regular.otf", "Regular", 400, 400},
        {"opentype/inter/Inter-Medium.otf", "Medium", 500, 500},
        {"opentype/inter/Inter-SemiBold.otf", "Semi Bold", 600, 600},
        {"opentype/inter/Inter-Bold.otf", "Bold", 700, 700},
        {"opentype/inter/Inter-ExtraBoldItalic.otf", "Extra Bold Italic", 800, 800},
        {"opentype/inter/Inter-Black.otf", "Black", 900, 900},
        {"opentype/inter/Inter-Italic.otf", "Italic", 0, 400},
        {"truetype/dejavu/DejaVuSans-ExtraLight.ttf", "ExtraLight", 200, 200},
        {"truetype/dejavu/DejaVuSans.ttf", "Book", 400, 400},
        {"truetype/liberation2/LiberationSans-Bold.ttf", "Bold", 700, 700},
        {"opentype/cantarell/Cantarell-Thin.otf", "Thin", 100, 100},
        {"opentype/cantarell/Cantarell-ExtraBold.otf", "Extra Bold", 800, 800},
        {"opentype/urw-base35/URWGothic-Book.otf", "Book", 400, 400},
        // URW's own word: not in the table, so it says nothing about the class.
        {"opentype/urw-base35/URWGothic-Demi.otf", "Demi", 0, 600},
        {"opentype/urw-base35/URWBookman-Light.otf", "Light", 300, 300},
    };
    // The process id in the file name keeps test processes running at the same time from
    // overwriting each other's script.
    const std::string script = testing::TempDir() + std::to_string(::getpid()) + "_weight_words.py";
    {
        // The inner block closes the stream, and so writes the script out in full, before Python
        // is started on it.
        std::ofstream py(script);
        // One line is printed for each font, in argument order: weight class, tab, subfamily. Name
        // 17 is preferred and name 2 is the fallback.
        py << "import sys\n"
              "from fontTools.ttLib import TTFont\n"
              "for f in sys.argv[1:]:\n"
              "    t = TTFont('/usr/share/fonts/' + f, lazy=True, fontNumber=0)\n"
              "    sub = t['name'].getDebugName(17) or t['name'].getDebugName(2)\n"
              "    print('%d\\t%s' % (t['OS/2'].usWeightClass, sub))\n";
    }
    // The paths are joined with plain spaces and go through the shell, so a new row needs a path
    // without spaces or shell characters.
    std::string cmd = std::string(ORVANTA_PYTHON) + " " + script;
    for (const Row& r : rows) cmd += std::string(" ") + r.file;
    // The deleter is pclose, so the pipe is also closed when an ASSERT below leaves the test
    // early.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    ASSERT_TRUE(pipe);
    char line[512];
    size_t i = 0;
    while (std::fgets(line, sizeof line, pipe.get())) {
        // This has to come before rows[i++]: extra output would otherwise index past the end of
        // the table.
        ASSERT_LT(i, std::size(rows)) << line;
        const Row& r = rows[i++];
        std::string s(line);
        if (!s.empty() && s.back() == '\n') s.pop_back();
        const size_t tab = s.find('\t');
        ASSERT_NE(tab, std::string::npos) << r.file;
        EXPECT_EQ(std::atoi(s.substr(0, tab).c_str()), r.weightClass) << r.file;
        EXPECT_EQ(s.substr(tab + 1), r.subfamily) << r.file;
        unsigned long len = 0;
        int value = 0;
        const long at = Font::knownWeight(r.subfamily, len, value);
        EXPECT_EQ(value, r.word) << r.file;
        // A negative position and a zero word must go together, so a name such as "Demi" has to
        // miss entirely and not match with value 0.
        EXPECT_EQ(at < 0, r.word == 0) << r.file;
    }
    // A font missing from the machine stops fontTools early: the install script must install it.
    EXPECT_EQ(i, std::size(rows)) << "fonts missing: run scripts/install-deps.sh";
    std::remove(script.c_str());
}

// SFD kerning in the font model: groups, class tables and glyph pairs with their precedence.
#include "sfd_test_support.h"

#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

namespace {

// Builds small SFD fonts with group records, class tables and glyph pairs and asks the finished
// model for the kerning of single glyph pairs. The texts share one set of glyphs and one lookup,
// and a test adds header lines or lines inside glyph A. The questions go by glyph name, so an
// answer reflects all sources of kerning together, including which one wins. One test sets the
// same answers against HarfBuzz on a font that FontForge generates, and the last one covers the
// old keywords.
std::string glyph(const char* name, int unicode, int index, const std::string& extra = "")
{
    return std::string("StartChar: ") + name + "\nEncoding: " + std::to_string(unicode) + " " +
           std::to_string(unicode) + " " + std::to_string(index) + "\nWidth: 500\n" + extra + "EndChar\n";
}

// A font of the glyphs A, V, T, o, O, Q, D, uni0041, uni0042 (indexes 0 to 8) with a kerning lookup.
std::string font(const std::string& header, const std::string& aExtra = "")
{
    // The lookup declares the subtables "pairs", "c1" and "c2" that the tests' records refer to.
    // The header text follows it and comes before the glyphs. The uni glyphs are encoded at 0xE000
    // and 0xE001, so uni0041 does not share code point 65 with A.
    return "SplineFontDB: 3.2\nFontName: K\nAscent: 800\nDescent: 200\n"
           "Lookup: 258 0 0 \"kern\" { \"pairs\" \"c1\" \"c2\" } ['kern' ('latn' <'dflt' > ) ]\n" +
           header + "BeginChars: 65536 9\n" + glyph("A", 65, 0, aExtra) + glyph("V", 86, 1) + glyph("T", 84, 2) +
           glyph("o", 111, 3) + glyph("O", 79, 4) + glyph("Q", 81, 5) + glyph("D", 68, 6) +
           glyph("uni0041", 0xE000, 7) + glyph("uni0042", 0xE001, 8) + "EndChars\nEndSplineFont\n";
}

// Class lists carry their length in characters in front: "O Q D" becomes " 5 O Q D".
std::string counted(const std::string& s)
{
    return " " + std::to_string(s.size()) + " " + s + "\n";
}

// Names are turned into ids first, because the kerning is asked by id. The result tells whether
// the model has a value; tests that expect no kerning accept a stored zero as well.
bool value(ts::Font* f, const char* left, const char* right, double& v)
{
    return f->kerning.getKerningPairValue(otl::_names.id(left), otl::_names.id(right), v);
}

const ts::KerningGlyphGroup* group(ts::Font* f, const char* name)
{
    return f->kerning.groups.getGroupConst(std::string(name));
}

} // namespace

TEST(SfdKerning, GroupRecordsMakeKerningGroupsOrFeatureClasses)
{
    // "round" is used by a GroupKern line and "other" is not. That use decides whether a group
    // turns into a kerning group or a feature class, and the side it is used on sets its mode.
    auto p = sfdtest::readText(font("Group: \"round\" \"O Q D\"\nGroup: \"other\" \"A V\"\n"
                                    "GroupKern: \"round\" \"T\" -40\n"));
    ts::Font* f = p->font;
    const ts::KerningGlyphGroup* round = group(f, "round");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->mode, ts::KerningLeft);
    EXPECT_EQ(round->glyphSet.size(), 3u);
    EXPECT_EQ(group(f, "other"), nullptr);
    const otl::FeaClasses* classes = f->getFeaGlyphGroups();
    ASSERT_NE(classes, nullptr);
    std::unordered_set<std::string> names;
    classes->getNames(names);
    EXPECT_EQ(names.count("other"), 1u);
    double v = 0;
    // Q gets its value as a member of "round", while T, which no group record names, stands for
    // the glyph itself.
    ASSERT_TRUE(value(f, "Q", "T", v));
    EXPECT_EQ(v, -40);
}

TEST(SfdKerning, ClassTablesNameTheirClassesAndStoreEveryPair)
{
    // First classes: (empty), "O Q D", "T"; second classes: (empty), "o", "uni0041 uni0042".
    const std::string table = "KernClass2: 3 3 \"c1\"\n" + counted("O Q D") + counted("T") + counted("o") +
                              counted("uni0041 uni0042") +
                              " 0 {} 0 {} 0 {} 0 {} -30 {} -10 {} 0 {} -50 {} 0 {}\n";
    // The nine values run row by row, each followed by empty braces: O Q D has 0, -30, -10 and T
    // has 0, -50, 0. The group record comes before the table, so the name "O" is already in use
    // when the classes are named.
    auto p = sfdtest::readText(font("Group: \"O\" \"A\"\nGroupKern: \"O\" \"V\" -5\n" + table));
    ts::Font* f = p->font;
    // "O" is taken by the group record, so the class of O, Q and D becomes "O2".
    const ts::KerningGlyphGroup* o2 = group(f, "O2");
    ASSERT_NE(o2, nullptr);
    EXPECT_EQ(o2->mode, ts::KerningLeft);
    // A class takes its name from its first glyph, here uni0041, and a second class becomes a
    // right-hand group.
    ASSERT_NE(group(f, "uni0041"), nullptr);
    EXPECT_EQ(group(f, "uni0041")->mode, ts::KerningRight);
    double v = 0;
    ASSERT_TRUE(value(f, "Q", "o", v));
    EXPECT_EQ(v, -30);
    ASSERT_TRUE(value(f, "D", "uni0042", v));
    EXPECT_EQ(v, -10);
    // The single-glyph class T stays a glyph side against the group "o" only.
    ASSERT_TRUE(value(f, "T", "o", v));
    EXPECT_EQ(v, -50);
    EXPECT_FALSE(value(f, "T", "uni0041", v) && v != 0);
    // The pair from the group record must survive the class table, since "O" there holds only A.
    ASSERT_TRUE(value(f, "A", "V", v));
    EXPECT_EQ(v, -5);
}

TEST(SfdKerning, NamesTakenByUniGlyphsGetAnUnderscoreNumber)
{
    const std::string table = "KernClass2: 2 2 \"c1\"\n" + counted("A") + counted("uni0041 uni0042") +
                              " 0 {} 0 {} 0 {} -20 {}\n";
    auto p = sfdtest::readText(font("Group: \"uni0041\" \"D\"\nGroupKern: \"uni0041\" \"T\" -1\n" + table));
    // A bare 2 would turn uni0041 into uni00412, which reads as another uni name, so the number is
    // set apart by an underscore. The plain name "O" in the test above needs no such separator.
    ASSERT_NE(group(p->font, "uni0041_2"), nullptr);
    double v = 0;
    ASSERT_TRUE(value(p->font, "A", "uni0042", v));
    EXPECT_EQ(v, -20);
}

TEST(SfdKerning, GlyphPairsOverrideClassesAndVerticalPassComesLast)
{
    // The table gives A and V -80 through their classes.
    const std::string table = "KernClass2: 2 2 \"c1\"\n" + counted("A") + counted("V") + " 0 {} 0 {} 0 {} -80 {}\n";
    // Kerns2 names the second glyph by index: 1 is V and 2 is T. The direct pair replaces -80 with
    // -60, and T, which is in no class, gets -7 from its pair alone.
    auto p = sfdtest::readText(font(table, "Kerns2: 1 -60 \"pairs\" 2 -7 \"pairs\"\n"));
    double v = 0;
    ASSERT_TRUE(value(p->font, "A", "V", v));
    EXPECT_EQ(v, -60);
    ASSERT_TRUE(value(p->font, "A", "T", v));
    EXPECT_EQ(v, -7);
    // The vertical pair for the same two glyphs is stored after the horizontal one, so 25 replaces
    // -60.
    auto q = sfdtest::readText(font(table, "Kerns2: 1 -60 \"pairs\"\nVKerns2: 1 25 \"pairs\"\n"));
    ASSERT_TRUE(value(q->font, "A", "V", v));
    EXPECT_EQ(v, 25);
    // A zero class value removes the pair a group record made.
    const std::string zero = "KernClass2: 2 2 \"c1\"\n" + counted("A") + counted("V") + " 0 {} 0 {} 0 {} 0 {}\n";
    auto r = sfdtest::readText(font("GroupKern: \"A\" \"V\" -90\n" + zero));
    // Either no entry or a stored zero passes; what must be gone is the -90.
    EXPECT_FALSE(value(r->font, "A", "V", v) && v != 0);
}

TEST(SfdKerning, PairsMatchHarfBuzzOnFontForgesFont)
{
    if (sfdtest::fixtureDir().empty())
        GTEST_SKIP() << "FontForge's Python module is missing";
    const std::string dir = sfdtest::fixtureDir();
    const std::string sfd = dir + "/kerning-dejavu.sfd", ttf = dir + "/kerning-dejavu.ttf";
    const char* pairs[][2] = {{"A", "V"}, {"A", "T"}, {"L", "T"}, {"T", "o"}, {"V", "a"}, {"Y", "o"},
                              {"P", "period"}, {"F", "comma"}, {"A", "Y"}, {"r", "period"}, {"T", "e"},
                              {"W", "A"}, {"o", "v"}, {"k", "o"}, {"quoteright", "s"}, {"A", "quoteright"}};
    // FontForge writes the SFD and the font it generates from it; HarfBuzz kerns each pair with the
    // font's kern feature alone, so the pair's kerning is the first glyph's advance less its width.
    std::string script = "import fontforge, subprocess, json\n"
                         "f = fontforge.open('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
                         "f.save('" + sfd + "')\n"
                         "f = fontforge.open('" + sfd + "')\n"
                         "f.generate('" + ttf + "')\n"
                         "for a, b in [";
    // Writes the pairs as a Python list of tuples; the trailing comma is valid there.
    for (const auto& pr : pairs)
        script += std::string("('") + pr[0] + "','" + pr[1] + "'),";
    script += "]:\n"
              "    out = subprocess.run(['hb-shape', '--features=-liga,-clig,-calt,-ccmp,-mark,-mkmk,kern',\n"
              "        '--no-glyph-names', '--output-format=json', '" + ttf + "', '--text=' +\n"
              "        chr(f[a].unicode) + chr(f[b].unicode)], capture_output=True, text=True).stdout\n"
              "    first = json.loads(out)[0]\n"
              "    print(a, b, first['ax'] - f[a].width)\n";
    // The script has to run before the SFD is read below, because it is what writes that file. It
    // prints one line per pair: both names and the kerning.
    std::istringstream lines(sfdtest::python(script));
    sfdtest::OwnedPackage unused;
    auto p = sfdtest::readText(sfdtest::readFile(sfd));
    ts::Font* f = p->font;
    int compared = 0, kerned = 0;
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string a, b;
        double expected = 0;
        // Lines that do not have this form are passed over; the count after the loop notices if a
        // pair was lost that way.
        if (!(in >> a >> b >> expected))
            continue;
        double ours = 0;
        // A pair the model does not have counts as zero, which is also what HarfBuzz shows for an
        // unkerned pair.
        if (!value(f, a.c_str(), b.c_str(), ours))
            ours = 0;
        EXPECT_EQ(ours, expected) << a << " " << b;
        ++compared;
        kerned += expected != 0;
    }
    // All 16 pairs must have been compared, so a script that fails and prints nothing cannot pass.
    EXPECT_EQ(compared, int(sizeof pairs / sizeof pairs[0]));
    // Guards against a run in which both sides agree only because nothing is kerned.
    EXPECT_GT(kerned, 8);
}

TEST(SfdKerning, GlyphPairKeywordsOfOldAndNewFiles)
{
    // A pair naming a subtable the font lacks ends the pairs of that line.
    auto p = sfdtest::readText(font("", "Kerns2: 1 -60 \"nowhere\" 2 -7 \"pairs\"\n"));
    double v = 0;
    // The unknown subtable comes with the first pair, yet the valid second pair, A and T, must be
    // missing too.
    EXPECT_FALSE(value(p->font, "A", "V", v) && v != 0);
    EXPECT_FALSE(value(p->font, "A", "T", v) && v != 0);
    // Old files name the second glyph by its encoding slot, except in the "O" forms.
    auto old = sfdtest::readText("SplineFontDB: 1.0\nFontName: Old\nAscent: 800\nDescent: 200\n"
                                 "BeginChars: 256 3\n"
                                 "StartChar: A\nEncoding: 65 65 0\nWidth: 500\nKernsSLIF: 86 -70 0 0 84 -30 0 0\n"
                                 "EndChar\n"
                                 "StartChar: V\nEncoding: 86 86 1\nWidth: 500\nKernsSLIFO: 0 -20 0 0\nEndChar\n"
                                 "StartChar: T\nEncoding: 84 84 2\nWidth: 500\nKerns: 65 -15\nEndChar\n"
                                 "EndChars\nEndSplineFont\n");
    // KernsSLIF holds four numbers per pair. The first is the encoding slot, 86 for V and 84 for
    // T, though these glyphs have indexes 1 and 2 and come later in the file.
    ASSERT_TRUE(value(old->font, "A", "V", v));
    EXPECT_EQ(v, -70);
    ASSERT_TRUE(value(old->font, "A", "T", v));
    EXPECT_EQ(v, -30);
    // In the "O" form the first number is the glyph index, so 0 means A.
    ASSERT_TRUE(value(old->font, "V", "A", v));
    EXPECT_EQ(v, -20);
    // Plain "Kerns:" has two numbers per pair and again uses the slot: 65 is A.
    ASSERT_TRUE(value(old->font, "T", "A", v));
    EXPECT_EQ(v, -15);
}

// The reader's font-wide values against fontTools: metrics, classes, names and flags (an hhea of
// its own among them) of real fonts and of copies fontTools changed, the TrueType hinting record
// and the per-master records.
#include "sfnt_test_util.h"

#include "../fresh_package.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace sfnttest;

namespace {

// Reads installed fonts, and copies that fontTools has changed, through ot::Parser into a fresh
// package and checks the values that land in the style and the font. For whole fonts, ourValues
// prints the style as labelled lines and the kOracle script prints the same lines from fontTools,
// so the two are compared as text. The other tests force fallbacks with small edits, read the
// hinting record with and without its setting, and hold the per-master vectors against the list of
// masters. Each read gets its own package, so no values carry over from one font to the next.
char const* const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
char const* const kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
char const* const kInterCff = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
char const* const kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// The input stream lives only for this call, so the tests look at the package afterwards and never
// go back to the parser. go runs only when validate has accepted the file; a refusal by either
// gives false.
bool readFont(std::string const& path, ts::Package& p, ot::Parser::Settings const& s = {})
{
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(p, &is, 0, 0);
    return parser.validate() && parser.go(s);
}

// The labels and their order must stay in step with the print calls of kOracle, because
// expectSameLines pairs the lines by position. A value added here needs its line at the same place
// in the script.
std::string ourValues(ts::Style const& s)
{
    ts::StyleMetrics const& m = s.metrics;
    std::ostringstream o;
    // A key missing from the dictionary prints as -99999, so it shows up as a differing line
    // instead of passing for a real zero.
    auto named = [&](char const* k) {
        auto it = m.dict.find(k);
        return it == m.dict.end() ? -99999.0 : it->second;
    };
    // Doubles go out in the stream's default format of six significant digits, so a whole value
    // has no decimal point. The script prints the italic angle with '%g' to get the same form.
    o << "upm " << m.upm << "\ntypo " << m.ascender << ' ' << m.descender << ' ' << m.lineGap << "\nwin "
      << m.safeTop << ' ' << m.safeBottom << "\nheights " << m.capsHeight << ' ' << m.xHeight << "\nclasses "
      << m.weight << ' ' << m.width << "\nitalic " << m.italicAngle << "\nunderline " << m.underlinePosition << ' '
      << m.underlineThickness << "\nstrikeout " << named("strikeout_size") << ' ' << named("strikeout_position")
      << "\nsubscript " << named("subscript_y_offset") << "\naverage " << named("average_width") << "\nhhea "
      << named("hhea_ascender") << ' ' << named("hhea_descender") << ' ' << named("hhea_line_gap")
      << "\nvendor " << s.names.getName("vendor_code") << "\npanose " << s.names.getName("panose") << "\nversion "
      << s.names.versionMajor << ' ' << s.names.versionMinor << "\nfixed " << s.flags.monospaced << "\nhhea custom "
      << (s.flags.named.count("hhea_use_custom") && s.flags.named.at("hhea_use_custom")) << "\nranges ";
    // Prints the index of each set range followed by a blank, the same form as the script's '%d '
    // join. A trailing blank is therefore expected on both sides.
    for (size_t i = 0; i < s.coding.unicodeRanges.size(); ++i)
        if (s.coding.unicodeRanges[i]) o << i << ' ';
    o << "\n";
    return o.str();
}

// The script restates the reader's fallbacks. A typo metric of zero gives way to the hhea value, a
// weight of zero becomes 400 and a width of zero 5, and the italic angle is held between -45 and
// 45. The minor version is the fraction in thousandths, rounded: 2.0999 gives 99.9 and so 100. A
// font counts as fixed if post says so or if hhea has fewer than two metrics. The heights line is
// left out for OS/2 versions up to 1.
std::string const kOracle = R"(import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1]); o = f['OS/2']; h = f['hhea']; p = f['post']; hd = f['head']
rev = hd.fontRevision
print('upm', hd.unitsPerEm)
print('typo', o.sTypoAscender or h.ascent, o.sTypoDescender or h.descent, o.sTypoLineGap or h.lineGap)
print('win', o.usWinAscent, o.usWinDescent)
if o.version > 1: print('heights', o.sCapHeight, o.sxHeight)
print('classes', o.usWeightClass or 400, o.usWidthClass or 5)
print('italic', '%g' % max(-45, min(45, p.italicAngle)))
print('underline', p.underlinePosition, p.underlineThickness)
print('strikeout', o.yStrikeoutSize, o.yStrikeoutPosition)
print('subscript', o.ySubscriptYOffset)
print('average', o.xAvgCharWidth)
print('hhea', h.ascent, h.descent, h.lineGap)
print('vendor', o.achVendID.strip())
pn = o.panose
print('panose', ' '.join(str(getattr(pn, k)) for k in ('bFamilyType', 'bSerifStyle', 'bWeight', 'bProportion', 'bContrast', 'bStrokeVariation', 'bArmStyle', 'bLetterForm', 'bMidline', 'bXHeight')))
import math
w = math.floor(rev); fr = (rev - w) * 1000
print('version', int(w), int(math.floor(fr + 0.5)))
print('fixed', int(p.isFixedPitch != 0 or h.numberOfHMetrics < 2))
print('hhea custom', int((h.ascent, h.descent, h.lineGap) != (o.sTypoAscender or h.ascent, o.sTypoDescender or h.descent, o.sTypoLineGap or h.lineGap)))
bits = o.ulUnicodeRange1 | o.ulUnicodeRange2 << 32 | o.ulUnicodeRange3 << 64 | o.ulUnicodeRange4 << 96
print('ranges', ''.join('%d ' % i for i in range(128) if bits >> i & 1))
)";

} // namespace

// The expected text is worked out from the installed file on every run, so a different release of
// a font needs no change here.
TEST(ParserValues, RealFontsMatchFontTools)
{
    for (char const* path : {kDejaVu, kNoto, kInterCff, kInterVariable}) {
        testpkg::FreshPackage p;
        ASSERT_TRUE(readFont(path, *p.package)) << path;
        std::string const expected = runPython(kOracle, path);
        std::string ours = ourValues(p.style());
        // Version 1 tables have no cap and x heights: the reader keeps its defaults.
        if (expected.find("\nheights ") == std::string::npos) {
            // Cuts from the newline before the label up to, but not including, the next newline.
            // The lines around it stay separated and "classes" moves up to follow "win".
            size_t const at = ours.find("\nheights ");
            ours.erase(at, ours.find('\n', at + 1) - at);
        }
        expectSameLines(ours, expected, path);
    }
}

// The rows come in groups. With a version 1 OS/2 table the CFF font's weights 250 and 280 become
// 100 and 200 while 300 stays, and the TrueType font keeps its 250. Without an OS/2 table the
// classes come from macStyle: 0x21 sets bit 0 (bold) and bit 5 (condensed), hence 700 and 3.
TEST(ParserValues, ChangedCopiesGiveTheFallbacksOfTheirFields)
{
    // Each case changes a copy of a real font with fontTools and names what the reader must find.
    struct Case {
        char const* font;
        char const* change;
        // Weight, width and italic angle are checked for every row; an ascender of -1 means that
        // it is not checked.
        double weight, width, italic, ascender;
        // A major version of -1 skips both version checks.
        int major, minor;
    } const cases[] = {
        {kInterCff, "f['OS/2'].version = 1; f['OS/2'].usWeightClass = 250", 100, 5, 0, -1, -1, -1},
        {kInterCff, "f['OS/2'].version = 1; f['OS/2'].usWeightClass = 280", 200, 5, 0, -1, -1, -1},
        {kInterCff, "f['OS/2'].version = 1; f['OS/2'].usWeightClass = 300", 300, 5, 0, -1, -1, -1},
        {kDejaVu, "f['OS/2'].version = 1; f['OS/2'].usWeightClass = 250", 250, 5, 0, -1, -1, -1},
        {kDejaVu, "f['post'].italicAngle = -60", 400, 5, -45, -1, -1, -1},
        {kDejaVu, "f['OS/2'].sTypoAscender = 0; f['hhea'].ascent = 800", 400, 5, 0, 800, -1, -1},
        {kDejaVu, "f['OS/2'].usWidthClass = 0", 400, 5, 0, -1, -1, -1},
        {kDejaVu, "del f['OS/2']; f['head'].macStyle = 0x21", 700, 3, 0, -1, -1, -1},
        {kDejaVu, "f['head'].fontRevision = 2.0999", 400, 5, 0, -1, 2, 100},
    };
    // The process id keeps test processes running side by side from writing the same file. Within
    // this test each case overwrites the copy of the one before.
    std::string const out = std::string(testing::TempDir()) + "values_" + std::to_string(::getpid()) + ".ttf";
    for (auto const& c : cases) {
        // runPython hands over a single argument, so the source and target paths travel joined by
        // a comma and the script splits them again. Neither path may contain a comma or a blank.
        // The change is pasted in as a line of its own and works on the open font f.
        std::string const made = runPython("import sys\n"
                                           "from fontTools.ttLib import TTFont\n"
                                           "f = TTFont(sys.argv[1].split(',')[0])\n" +
                                               std::string(c.change) +
                                               "\nf.save(sys.argv[1].split(',')[1]); print('ok')\n",
                                           std::string(c.font) + "," + out);
        // The script prints "ok" only after the save, so a change that raises an error stops the
        // test here and not at a puzzling metric later.
        ASSERT_EQ(made, "ok\n") << c.change;
        testpkg::FreshPackage p;
        ASSERT_TRUE(readFont(out, *p.package)) << c.change;
        ts::StyleMetrics const& m = p.style().metrics;
        EXPECT_EQ(m.weight, c.weight) << c.change;
        // The name has to follow the weight after the fallback, not the number stored in the file:
        // the CFF row with 250 must carry the name for 100.
        EXPECT_EQ(p.style().names.weight, ts::Font::weightName(unsigned(c.weight))) << c.change;
        EXPECT_EQ(m.width, c.width) << c.change;
        EXPECT_EQ(p.style().names.width, ts::Font::widthName(unsigned(c.width), false)) << c.change;
        EXPECT_EQ(m.italicAngle, c.italic) << c.change;
        if (c.ascender >= 0) EXPECT_EQ(m.ascender, c.ascender) << c.change;
        if (c.major >= 0) {
            EXPECT_EQ(p.style().names.versionMajor, c.major) << c.change;
            EXPECT_EQ(p.style().names.versionMinor, c.minor) << c.change;
        }
    }
    std::remove(out.c_str());
}

TEST(ParserValues, TrueTypeHintingIsKeptOnlyWhenAsked)
{
    // f.reader gives the undecoded table data, so the first line holds lengths in bytes, and the
    // sizes of cvt, prep and fpgm must count bytes too.
    std::string const expected = runPython("import sys\n"
                                           "from fontTools.ttLib import TTFont\n"
                                           "f = TTFont(sys.argv[1]); m = f['maxp']\n"
                                           "print(len(f.reader['cvt ']), len(f.reader['prep']), len(f.reader['fpgm']))\n"
                                           "print(m.maxZones, m.maxTwilightPoints, m.maxStorage, m.maxFunctionDefs, m.maxInstructionDefs, m.maxStackElements)\n"
                                           "print(len(f['gasp'].gaspRange))\n",
                                           kDejaVu);
    for (bool keep : {true, false}) {
        ot::Parser::Settings s;
        s.storeOriginalHinting = keep;
        testpkg::FreshPackage p;
        ASSERT_TRUE(readFont(kDejaVu, *p.package, s));
        ts::FontHinting const& h = p.font().hinting;
        std::ostringstream o;
        if (keep) {
            o << h.cvt.size() << ' ' << h.prep.size() << ' ' << h.fpgm.size() << '\n'
              << h.maxp.maxZones << ' ' << h.maxp.maxTwilightPoints << ' ' << h.maxp.maxStorage << ' '
              << h.maxp.maxFunctionDefs << ' ' << h.maxp.maxInstructionDefs << ' ' << h.maxp.maxStackElements
              << '\n'
              << h.gasp.size() << '\n';
            EXPECT_EQ(o.str(), expected);
        } else {
            // The vdmx and hdmx records are looked at only in this branch; the comparison with
            // fontTools above does not cover them.
            EXPECT_TRUE(h.cvt.empty() && h.prep.empty() && h.fpgm.empty() && h.vdmx.empty() && h.hdmx.empty());
            // gasp is kept either way.
            EXPECT_FALSE(h.gasp.empty());
        }
    }
}

TEST(ParserValues, VariableFontsGetOneRecordPerMaster)
{
    testpkg::FreshPackage p;
    ASSERT_TRUE(readFont(kInterVariable, *p.package));
    ts::Style const& s = p.style();
    size_t const n = s.axes.masters.size();
    // With a single master the checks below would say little about variable fonts, so at least two
    // are required.
    ASSERT_GE(n, 2u);
    // These three sizes are asserted, not just expected, because the loop indexes the vectors with
    // the master's number.
    ASSERT_EQ(s.masterNames.size(), n);
    ASSERT_EQ(s.masterMetrics.size(), n);
    ASSERT_EQ(s.masterFlags.size(), n);
    EXPECT_EQ(p.font().masterKernings.size(), n);
    EXPECT_EQ(p.font().masterHintings.size(), n);
    for (size_t i = 0; i < n; ++i) {
        ts::Master const& m = s.axes.masters[i];
        // A master's spaced name wins, and its plain name is used only when the spaced one is
        // empty.
        EXPECT_EQ(s.masterNames[i].tsn, m.spacedName.empty() ? m.name : m.spacedName);
        EXPECT_TRUE(s.masterNames[i].ffn.empty());
        // A master whose weight class is zero or negative says nothing about its weight, so there
        // is nothing to compare.
        if (m.weightClass > 0) EXPECT_EQ(s.masterMetrics[i].weight, m.weightClass);
        // Without MVAR the masters keep the style's vertical metrics.
        EXPECT_EQ(s.masterMetrics[i].ascender, s.metrics.ascender);
    }
}

TEST(ParserValues, DeltaHelpers)
{
    double v = 10;
    // The helper both returns the sum and stores it in its argument. The numbers are exact in
    // binary, so plain equality works.
    EXPECT_EQ(ot::_apply_delta(v, 2.5), 12.5);
    EXPECT_EQ(v, 12.5);
    std::map<std::string, double> dict{{"strikeout_position", 300}};
    ot::_adjust_dict_value(dict, "strikeout_position", -20);
    // Adjusting a key that is not in the dictionary must not create it. Only strikeout_position
    // remains, at 300 - 20 = 280.
    ot::_adjust_dict_value(dict, "strikeout_size", 5);
    EXPECT_EQ(dict, (std::map<std::string, double>{{"strikeout_position", 280}}));
}

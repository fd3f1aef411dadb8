// The standard stem widths of a written Private DICT: fontTools reads back what the font holds,
// and the own reader gives the font's values again.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <sstream>
#include <unistd.h>

#include "cff_test_util.h"

namespace {

// Writes small CFF tables with chosen stem widths and checks them with two readers. written()
// borrows names, metrics and up to three glyphs from a real font, replaces its stem hints and
// serialises the table to a string. The test saves one .cff file per case, lets fontTools print
// the four Private DICT entries, then puts the same files into copies of the font and loads those
// with the own reader. The .cff files of the first pass are the input of the second, so they have
// to stay on disk until both are done.
struct StemCase {
    double stdH, stdV;
    std::vector<double> snapH, snapV;
    char const* expected; // StdHW StdVW StemSnapH StemSnapV as fontTools reads them
};

std::vector<ts::Stem> stems(std::vector<double> const& widths) {
    std::vector<ts::Stem> out;
    for (double w : widths) {
        ts::Stem s;
        s.value = w;
        out.push_back(s);
    }
    return out;
}

std::string written(cfftest::OpenFont& font, StemCase const& c) {
    ot::tCff w;
    w.file = font.file.get();
    w.names = font.cff->names;
    w.metrics = font.cff->metrics;
    w.hinting = font.cff->hinting;
    // These four lines come after the hinting copy, which would otherwise overwrite the widths of
    // the case.
    w.hinting.stemH = c.stdH;
    w.hinting.stemV = c.stdV;
    w.hinting.t1stemsH = stems(c.snapH);
    w.hinting.t1stemsV = stems(c.snapV);
    // A few glyphs are enough for a valid table here, and the second bound covers a font with
    // fewer than three.
    for (size_t i = 0; i < 3 && i < font.cff->glyphs.size(); ++i) {
        font.cff->glyphs[i]->clone();
        w.glyphs.push_back(font.cff->glyphs[i]);
    }
    w.setAdobe(false);
    w.recalc();
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    w.put(&s);
    for (ts::Glyph* g : w.glyphs)
        g->clone();
    // The list is emptied before w is destroyed, so the destructor of w finds no glyph of the
    // opened font in it.
    w.glyphs.clear();
    return os.str();
}

TEST(CffPrivateStems, StandardWidthsAreTheFontsOwn) {
    std::string const path = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    cfftest::OpenFont font(path);
    ASSERT_NE(font.cff, nullptr);
    StemCase const cases[] = {
        // The standard width outside the snap list, as a master keeps it.
        {85, 92, {80}, {90}, "[85] [92] [80] [90]"},
        {85, 0, {80, 90}, {70, 95}, "[85] [70] [80, 90] [70, 95]"},
        {90, 95, {80, 90}, {70, 95}, "[90] [95] [80, 90] [70, 95]"},
        // Without a standard width the narrowest snap width stands in.
        {0, 0, {90, 80}, {95, 70}, "[80] [70] [80, 90] [70, 95]"},
        // A single width equal to the standard one needs no snap list.
        {80, 70, {80}, {70}, "[80] [70] None None"},
        {60, 0, {}, {}, "[60] None None None"},
        {0, 0, {}, {}, "None None None None"},
    };
    // The process id keeps parallel runs from writing to the same files.
    std::string const dir = std::string(testing::TempDir()) + "cff_stems_" + std::to_string(::getpid());
    std::string args;
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string const file = dir + "_" + std::to_string(i) + ".cff";
        sfnttest::writeFile(file, written(font, cases[i]));
        args += " " + file;
    }
    // The script prints one line per file in argument order, which is how the loop below pairs
    // lines with cases. A single number is wrapped in a list, so StdHW 85 prints as [85], and an
    // absent entry prints as None.
    std::string const got = sfnttest::runPython(
        "import io, sys\nfrom fontTools.cffLib import CFFFontSet\n"
        "def l(v):\n    return None if v is None else [round(x, 2) for x in (v if isinstance(v, list) else "
        "[v])]\n"
        "for p in sys.argv[1:]:\n"
        "    c = CFFFontSet(); c.decompile(io.BytesIO(open(p, 'rb').read()), None)\n"
        "    pd = c[c.fontNames[0]].Private\n"
        "    print(*[l(getattr(pd, k, None)) for k in ('StdHW', 'StdVW', 'StemSnapH', 'StemSnapV')])\n",
        args);
    std::istringstream lines(got);
    for (size_t i = 0; i < std::size(cases); ++i) {
        // A fresh string per case: if the script printed too few lines, getline leaves it empty
        // and the comparison fails instead of reusing the previous line.
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, cases[i].expected) << "case " << i;
    }

    // The own reader gives back the standard widths and snap lists that were written.
    for (size_t i = 0; i < std::size(cases); ++i) {
        std::string const file = dir + "_" + std::to_string(i) + ".otf";
        // The own reader is opened on a whole font, so the written table replaces the 'CFF ' table
        // of the original font and the result is saved as a new .otf.
        sfnttest::runPython("import sys\nfrom fontTools.ttLib import TTFont, newTable\n"
                            "f = TTFont(sys.argv[1]); t = newTable('CFF ')\n"
                            "t.decompile(open(sys.argv[2], 'rb').read(), f); f['CFF '] = t\n"
                            "f.save(sys.argv[3])\n",
                            path + " " + dir + "_" + std::to_string(i) + ".cff " + file);
        cfftest::OpenFont back(file);
        ASSERT_NE(back.cff, nullptr) << i;
        ts::FontHinting const& h = back.cff->hinting;
        // 80 and 70 are the narrowest widths in the snap lists that come without a standard width,
        // such as {90, 80} and {95, 70}. A new case with other widths and a zero standard width
        // needs this expectation changed too.
        double const wantH = cases[i].stdH > 0 ? cases[i].stdH : cases[i].snapH.empty() ? 0 : 80;
        double const wantV = cases[i].stdV > 0 ? cases[i].stdV : cases[i].snapV.empty() ? 0 : 70;
        EXPECT_EQ(h.stemH, wantH) << i;
        EXPECT_EQ(h.stemV, wantV) << i;
        std::vector<double> gotH, gotV;
        ts::FontHinting::getStems(gotH, h.t1stemsH);
        ts::FontHinting::getStems(gotV, h.t1stemsV);
        std::vector<double> snapH = cases[i].snapH, snapV = cases[i].snapV;
        // The lists are handed over unsorted in one case, {90, 80}, and come back ascending.
        std::sort(snapH.begin(), snapH.end());
        std::sort(snapV.begin(), snapV.end());
        // A lone snap width equal to the standard width is not written, so 80 with {80} reads back
        // as an empty list, while 85 with {80} keeps its list.
        if (snapH.size() == 1 && snapH[0] == wantH) snapH.clear();
        if (snapV.size() == 1 && snapV[0] == wantV) snapV.clear();
        EXPECT_EQ(gotH, snapH) << i;
        EXPECT_EQ(gotV, snapV) << i;
        std::remove(file.c_str());
    }
    for (size_t i = 0; i < std::size(cases); ++i)
        std::remove((dir + "_" + std::to_string(i) + ".cff").c_str());
}

} // namespace

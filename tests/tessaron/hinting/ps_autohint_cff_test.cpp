// The PostScript hinter on glyphs of a hinted CFF font: the stems it finds from the bare outlines
// are compared with the font's own stems, read by fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "hinting_test_helpers.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AcLibrary.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/AutohintGlyphAdobe.h"
#include "tessaron/hinting/MakeHints.h"
#include "tessaron/hinting/Autozones.h"

namespace {

// One glyph as printed by cff_stems.py. The layer starts with the bare outline and receives the
// hinter's result, while stems and points stay as read and serve to measure that result.
struct FontGlyph {
    std::string name;
    ts::Layer layer;
    std::vector<ts::Hint> stems; // the font's own, ghosts left out
    // Points on the curve, in drawing order; the control points of curves are left out.
    std::vector<ts::Point> points;
};

// A file that cannot be read gives an empty script. Python runs that without output, so the
// callers notice it by the missing results.
std::string script(const char* name)
{
    std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/hinting/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The script prints one item a line: G with a name starts a glyph, M, L and C draw, Z closes a
// contour, and H or V gives a stem's position and width. When the script fails the list is empty,
// so a caller can tell by its size.
std::vector<FontGlyph> readGlyphs(const std::string& font, const std::vector<std::string>& names)
{
    std::vector<std::string> args{font};
    args.insert(args.end(), names.begin(), names.end());
    hintingtest::ProcessResult r = hintingtest::python(script("cff_stems.py"), args);
    std::vector<FontGlyph> glyphs;
    if (r.status != 0)
        return glyphs;
    std::istringstream lines(r.out);
    std::string line;
    ts::Shape* shape = nullptr;
    ts::Contour contour;
    // Stores the contour drawn so far in the current glyph and starts a new one. An empty contour
    // is dropped, so a second call right after a Z does nothing.
    auto flush = [&] {
        if (!contour.nodes.empty() && shape)
            shape->contours.push_back(contour);
        contour = ts::Contour();
    };
    while (std::getline(lines, line)) {
        std::istringstream w(line);
        std::string op;
        w >> op;
        if (op == "G") {
            // A pending contour has to be stored before shape is pointed at the new glyph, or it
            // would end up in the wrong one.
            flush();
            glyphs.emplace_back();
            w >> glyphs.back().name;
            glyphs.back().layer.shapes.emplace_back();
            shape = &glyphs.back().layer.shapes.back();
        } else if (op == "M" || op == "L") {
            ts::Point p;
            w >> p.x >> p.y;
            contour.nodes.push_back(ts::Node(op == "M" ? ts::Node::Move : ts::Node::On, p));
            glyphs.back().points.push_back(p);
        } else if (op == "C") {
            ts::Point a, b, c;
            w >> a.x >> a.y >> b.x >> b.y >> c.x >> c.y;
            // A curve becomes two control nodes followed by its end point on the curve; the start
            // is the node already there.
            contour.nodes.push_back(ts::Node(ts::Node::Curve, a));
            contour.nodes.push_back(ts::Node(ts::Node::Curve, b));
            contour.nodes.push_back(ts::Node(ts::Node::On, c));
            glyphs.back().points.push_back(c);
        } else if (op == "Z") {
            // A contour's last segment back to its start is held by the contour itself: trailing
            // control nodes close it with a curve, else a line closes it.
            if (contour.nodes.size() > 1 && contour.nodes.back().point == contour.nodes.front().point)
                contour.nodes.pop_back();
            flush();
        } else if (op == "H" || op == "V") {
            ts::Hint h;
            w >> h.v >> h.dv;
            h.horizontal = op == "H";
            // A ghost hint marks a single edge, so it has no stem width to compare.
            if (!h.ghost())
                glyphs.back().stems.push_back(h);
        }
    }
    // Stores a last contour that no Z line has closed.
    flush();
    return glyphs;
}

// Compares the two edges and not position and width. With a tolerance of 3, a stem from 100 to 180
// matches one from 102 to 183 but not one from 104 to 180.
bool near(const ts::Hint& a, const ts::Hint& b, double tolerance)
{
    return a.horizontal == b.horizontal && std::fabs(a.v0() - b.v0()) <= tolerance &&
           std::fabs(a.v1() - b.v1()) <= tolerance;
}

TEST(PsAutohintCff, StemsAgreeWithTheFontsOwnHints)
{
    const std::string font = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    const std::vector<std::string> names{"H", "I", "E", "L", "T", "n", "l", "i", "m", "u", "h", "o", "O", "b", "d"};
    std::vector<FontGlyph> glyphs = readGlyphs(font, names);
    ASSERT_EQ(glyphs.size(), names.size()) << "fontTools could not read " << font;
    ts::Options::T1Autohint options;
    int fontStems = 0, matched = 0;
    for (FontGlyph& g : glyphs) {
        ASSERT_TRUE(ts::AutohintGlyph::autohintLayer(nullptr, &g.layer, options)) << g.name;
        ASSERT_FALSE(g.layer.hints.empty()) << g.name;
        for (const ts::Hint& own : g.stems) {
            ++fontStems;
            bool found = false;
            for (const ts::Hint& ours : g.layer.hints)
                found |= near(own, ours, 3);
            matched += found;
            EXPECT_TRUE(found) << g.name << (own.horizontal ? " H " : " V ") << own.v << " " << own.dv;
        }
        // Every edge of every hint lies on an on-curve point of the outline.
        for (const ts::Hint& ours : g.layer.hints)
            for (double edge : {ours.v0(), ours.v1()}) {
                // A horizontal stem's edge is a y value and a vertical stem's an x value, so the
                // coordinate compared depends on the hint.
                bool onPoint = false;
                for (const ts::Point& p : g.points)
                    onPoint |= std::fabs((ours.horizontal ? p.y : p.x) - edge) < 1;
                EXPECT_TRUE(onPoint) << g.name << " edge " << edge;
            }
        // The program, when one was needed, keeps overlapping stems apart.
        ts::AutohintGlyphOrvanta check(options, nullptr);
        EXPECT_FALSE(check.hintsOverlap(&g.layer)) << g.name;
    }
    // Guards against an empty comparison: with no stems read, the equality below would hold as 0
    // equals 0.
    EXPECT_GT(fontStems, 30);
    EXPECT_EQ(matched, fontStems);
}

// The hints make a round trip: they are found in memory, written to a text file and installed into
// a copy of the font by a script. The copy then has to pass ots-sanitize and load in FreeType at
// several sizes.
TEST(PsAutohintCff, HintedFontPassesSanitizerAndRenders)
{
    // Bowls beside stems, serif-less crossbars and spines: glyphs whose stems overlap.
    const std::string font = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    // The name picks the glyph through fontTools; the character finds the same glyph again in the
    // rebuilt font, where FreeType looks it up by code.
    const std::vector<std::pair<std::string, unsigned long>> chars{
        {"B", 'B'}, {"R", 'R'}, {"e", 'e'}, {"a", 'a'}, {"s", 's'}, {"g", 'g'},
        {"S", 'S'}, {"ampersand", '&'}, {"eight", '8'}, {"three", '3'}, {"H", 'H'}, {"o", 'o'}};
    std::vector<std::string> names;
    for (const auto& c : chars)
        names.push_back(c.first);
    std::vector<FontGlyph> glyphs = readGlyphs(font, names);
    ASSERT_EQ(glyphs.size(), names.size());
    ts::Options::T1Autohint options;
    const std::string hintFile = hintingtest::tempPath(".txt");
    std::ofstream out(hintFile);
    int programs = 0;
    for (FontGlyph& g : glyphs) {
        ASSERT_TRUE(ts::AutohintGlyph::autohintLayer(nullptr, &g.layer, options)) << g.name;
        // Adds one for a glyph that needed hint replacement.
        programs += !g.layer.hintsProgram.empty();
        // The install script reads a G line with the name, then H or V lines with position and
        // width, then P lines with the command's code and index. A vertical stem from 100 to 180
        // is written as "V 100 80".
        out << "G " << g.name << "\n";
        for (const ts::Hint& h : g.layer.hints)
            out << (h.horizontal ? "H " : "V ") << h.v << " " << h.dv << "\n";
        for (const ts::HintCommand& c : g.layer.hintsProgram)
            out << "P " << c.code << " " << c.index << "\n";
    }
    // Closing writes out the buffered lines before the script opens the file.
    out.close();
    // With fewer programs the test would hardly exercise hint replacement.
    EXPECT_GE(programs, 3);
    const std::string hinted = hintingtest::tempPath(".otf");
    hintingtest::ProcessResult r = hintingtest::python(script("cff_install_hints.py"), {font, hinted, hintFile});
    ASSERT_EQ(r.status, 0) << r.out;
    int masks = 0;
    std::istringstream lines(r.out);
    std::string word, name;
    int n = 0;
    // The output is read as two words and a number at a time, and the numbers are added up.
    while (lines >> word >> name >> n)
        masks += n;
    EXPECT_GT(masks, programs); // a program has at least two blocks

    // A sanitizer that is not installed fails the check below too, since the status is then not 0.
    hintingtest::ProcessResult ots = hintingtest::run({"/usr/bin/ots-sanitize", hinted});
    EXPECT_EQ(ots.status, 0) << ots.out;
    for (const auto& c : chars) {
        unsigned index = hintingtest::glyphIndex(hinted, c.second);
        // Index 0 is the glyph for missing characters, so it would mean that the rebuilt font lost
        // the mapping.
        ASSERT_NE(index, 0u) << c.first;
        for (int ppem : {9, 12, 16, 24, 48}) {
            // A size above 0 makes FreeType scale and hint the glyph. The version 40 concerns
            // TrueType instructions, which a CFF glyph does not have.
            hintingtest::FtGlyph ft = hintingtest::loadGlyph(hinted, index, ppem, 40);
            EXPECT_EQ(ft.error, 0) << c.first << " at " << ppem;
            EXPECT_FALSE(ft.points.empty()) << c.first << " at " << ppem;
        }
    }
    std::remove(hintFile.c_str());
    std::remove(hinted.c_str());
}

TEST(PsAutohintCff, ZonesAgreeWithTheFontsBlueValues)
{
    const std::string font = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    // Prints BlueValues and then OtherBlues on one line, so the descender pair comes last.
    hintingtest::ProcessResult blues = hintingtest::python(
        "import sys\nfrom fontTools.ttLib import TTFont\n"
        "p = TTFont(sys.argv[1])['CFF '].cff.topDictIndex[0].Private\n"
        "print(' '.join(str(v) for v in list(p.BlueValues) + list(getattr(p, 'OtherBlues', []))))\n",
        {font});
    ASSERT_EQ(blues.status, 0);
    std::vector<double> v;
    std::istringstream in(blues.out);
    for (double x; in >> x;)
        v.push_back(x);
    ASSERT_EQ(v.size(), 10u); // base, x-height, caps, ascender; descender in OtherBlues
    std::vector<FontGlyph> glyphs =
        readGlyphs(font, {"U", "V", "C", "G", "O", "y", "v", "w", "x", "u", "a", "c", "e", "o", "E", "F", "K", "L",
                          "H", "I", "A", "p", "q", "g"});
    ts::Style* style = new ts::Style;
    ts::Font* f = new ts::Font;
    // f is still used after its remove() below, so the package has to be built first and stay in
    // scope until the zones have been measured.
    ts::Package package(style, f);
    style->remove();
    f->remove();
    for (FontGlyph& g : glyphs) {
        auto* glyph = new ts::Glyph(g.name);
        f->addGlyph(glyph);
        *glyph->tsDataCreate()->bodyLayerStrict() = g.layer;
    }
    ts::Autozones zones(f, 1000, "");
    zones.run();
    // Blue values come in pairs of lower and upper edge, so the measured zones are stored by their
    // edges and not by position and width.
    std::map<std::string, std::pair<double, double>> found; // low and high edge
    for (const ts::Zone& z : zones.zones)
        found[z.name] = {z.low(), z.high()};
    // The pair at 6 and 7, the ascender, is not compared.
    const std::map<std::string, std::pair<double, double>> expected{
        {"base", {v[0], v[1]}}, {"xhgt", {v[2], v[3]}}, {"caps", {v[4], v[5]}}, {"dsc", {v[8], v[9]}}};
    for (const auto& e : expected) {
        // The name is checked first because operator[] would add a pair of zeros for a missing
        // zone.
        ASSERT_TRUE(found.count(e.first)) << e.first;
        EXPECT_NEAR(found[e.first].first, e.second.first, 2) << e.first;
        EXPECT_NEAR(found[e.first].second, e.second.second, 2) << e.first;
    }
}

// Inter ships without hints: psautohint (through the external autohinter adapter) hints the bare
// outlines, and the library's own hinter finds the same stems within a few units.
TEST(PsAutohintCff, StemsAgreeWithPsautohintOnAnUnhintedFont)
{
    ASSERT_TRUE(AC_available()) << "python3-psautohint and libpython3 are installed by the install script";
    const std::string font = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
    // H I E L T n l i m u h o O b d
    const std::vector<std::string> names{"uni0048", "uni0049", "uni0045", "uni004C", "uni0054",
                                         "uni006E", "uni006C", "uni0069", "uni006D", "uni0075",
                                         "uni0068", "uni006F", "uni004F", "uni0062", "uni0064"};
    std::vector<FontGlyph> glyphs = readGlyphs(font, names);
    ASSERT_EQ(glyphs.size(), names.size()) << "fontTools could not read " << font;
    ts::Options::T1Autohint options;
    options.init();
    int theirs = 0, matched = 0;
    for (FontGlyph& g : glyphs) {
        // With no stems in the font itself, the reference hints below come from psautohint alone.
        ASSERT_TRUE(g.stems.empty()) << g.name << ": the font was expected without hints";
        // The copy is taken before hinting, so both hinters start from the same bare outline and
        // neither sees the other's hints.
        ts::Layer reference = g.layer;
        {
            ts::AutohintGlyphAdobe adobe(options, nullptr);
            // Key 0 is the one that sets OrigEmSqUnits in the adapter's own tests. It is given
            // before hinting_end, as it is there.
            adobe.font_value(0, 2816);
            adobe.hinting_end();
            ts::MakeHints receiver(&reference);
            adobe.setTransfer(&receiver);
            adobe.setGlyphName(g.name);
            // The sign of the area tells which way the outline runs, and the adapter is told
            // before the outline is sent.
            adobe.positiveArea = reference.area() > 0;
            reference.send(adobe);
            adobe.run(true, true);
            // The receiver is declared after the adapter and so destroyed before it. Detaching it
            // here keeps the adapter from holding a pointer to a dead object.
            adobe.setTransfer(nullptr);
        }
        ASSERT_TRUE(ts::AutohintGlyph::autohintLayer(nullptr, &g.layer, options)) << g.name;
        for (const ts::Hint& ref : reference.hints) {
            // Ghost hints are skipped before the count, so they affect neither theirs nor matched.
            if (ref.ghost())
                continue;
            ++theirs;
            bool found = false;
            for (const ts::Hint& ours : g.layer.hints)
                found |= near(ref, ours, 5);
            matched += found;
            EXPECT_TRUE(found) << g.name << (ref.horizontal ? " H " : " V ") << ref.v << " " << ref.dv;
        }
    }
    EXPECT_GT(theirs, 30);
    // A missed stem has already failed its own check above; this line just reports the totals.
    std::cout << matched << " of psautohint's " << theirs << " stems found" << std::endl;
}

} // namespace

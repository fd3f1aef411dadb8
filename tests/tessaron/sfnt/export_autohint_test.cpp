// PostScript hints of TrueType export glyphs: the autohinter finds the stems of the glyph's own
// outline (measured by fontTools on the source font) in the directions the hint modes ask for,
// and writes them into the export copy only.
#include "read_package.h"
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/CurvesFilter.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <sstream>

using namespace sfnttest;

namespace {

std::string const kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Stems {
    std::vector<std::pair<int, int>> h, v; // edge pairs, lower first
};

// The stems of "H" on the source outline: its two vertical strokes and its bar.
Stems measuredH() {
    std::string const got = runPython("import sys\nfrom fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1]); g = f['glyf'][f.getBestCmap()[ord('H')]]\n"
                                      "c = g.getCoordinates(f['glyf'])[0]\n"
                                      "xs = sorted({x for x, y in c}); ys = sorted({y for x, y in c})\n"
                                      "print(*xs, *ys)\n",
                                      kDejaVu);
    std::istringstream in(got);
    std::vector<int> xs(4), ys(4);
    for (int& x : xs)
        in >> x;
    for (int& y : ys)
        in >> y;
    Stems s;
    s.v = {{xs[0], xs[1]}, {xs[2], xs[3]}};
    s.h = {{ys[1], ys[2]}};
    return s;
}

bool hasStem(std::vector<ts::Hint> const& hints, bool horizontal, std::pair<int, int> edges) {
    for (ts::Hint const& h : hints) {
        if (h.horizontal != horizontal || h.ghost()) continue;
        double const a = std::min(h.v0(), h.v1()), b = std::max(h.v0(), h.v1());
        if (std::fabs(a - edges.first) <= 1 && std::fabs(b - edges.second) <= 1) return true;
    }
    return false;
}

ts::Glyph* glyphNamed(std::vector<ts::Glyph*> const& list, std::string const& name) {
    for (ts::Glyph* g : list)
        if (g && g->name == name) return g;
    return nullptr;
}

TEST(ExportAutohint, HintModesChooseTheDirectionsFound) {
    Stems const want = measuredH();
    ASSERT_EQ(want.v.size(), 2u);
    struct Case {
        int modeH, modeV;
        bool ownHint;      // the font's "H" brings one horizontal hint of its own
        bool wantH, wantV; // stems found in that direction
        size_t ownKept;    // how many hints the export copy keeps besides those found
    };
    Case const cases[] = {
        {ts::chAuto, ts::chAuto, false, true, true, 0},
        {ts::chAuto, ts::chNone, false, true, false, 0},
        {ts::chNone, ts::chAuto, false, false, true, 0},
        {ts::chNone, ts::chNone, true, false, false, 0},
        // "Only when there are none": the drawn horizontal hint stays, the vertical ones are found.
        {ts::chKeep, ts::chKeep, true, false, true, 1},
        // "Always": the drawn hint gives way to those found.
        {ts::chAuto, ts::chKeep, true, true, true, 0},
    };
    for (int run = 0; run < 2 * int(std::size(cases)); ++run) {
        bool const library = run < int(std::size(cases)); // the library hinter, then the own one
        Case const& c = cases[run % std::size(cases)];
        auto p = readPackage(kDejaVu);
        ts::Glyph* source = p->font->findName("H");
        ASSERT_TRUE(source);
        ts::Layer* own = source->tsData()->activeLayer();
        ASSERT_TRUE(own);
        own->hints.clear();
        ts::Hint drawn;
        drawn.v = 300;
        drawn.dv = 7;
        drawn.horizontal = true;
        if (c.ownHint) own->hints.push_back(drawn);

        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::FontFile file(&out);
        ot::Writer::Settings s;
        s.writeImportedHinting = false; // the font's own instructions would be kept
        s.t1Autohint.useAdobeAutohinter = library;
        s.ttAutohint.hHinting = c.modeH;
        s.ttAutohint.vHinting = c.modeV;
        ASSERT_TRUE(w.makeTables(s, file));
        auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false));
        ASSERT_TRUE(glyf);
        ts::Glyph* exported = glyphNamed(glyf->glyphs, "H");
        ASSERT_TRUE(exported);
        std::vector<ts::Hint> const& got = exported->tsData()->activeLayer()->hints;
        std::string const label =
            std::to_string(c.modeH) + "/" + std::to_string(c.modeV) + (library ? " library" : " own hinter");
        EXPECT_EQ(hasStem(got, true, want.h[0]), c.wantH) << label;
        EXPECT_EQ(hasStem(got, false, want.v[0]) && hasStem(got, false, want.v[1]), c.wantV) << label;
        size_t horizontal = 0, vertical = 0;
        for (ts::Hint const& h : got)
            (h.horizontal ? horizontal : vertical)++;
        if (!c.wantH) EXPECT_EQ(horizontal, c.ownKept) << label;
        if (!c.wantV) EXPECT_EQ(vertical, 0u) << label;
        // The drawn hint survives only where the modes keep drawn hints.
        bool const kept =
            std::any_of(got.begin(), got.end(), [](ts::Hint const& h) { return h.v == 300 && h.dv == 7; });
        EXPECT_EQ(kept, c.ownKept == 1) << label;
        // The font's own glyph keeps its hints as drawn.
        EXPECT_EQ(own->hints.size(), c.ownHint ? 1u : 0u) << label;
        // Instructions follow the same modes: none at all when neither direction is hinted.
        ASSERT_TRUE(exported->ttData());
        EXPECT_EQ(exported->ttData()->instructions.empty(), c.modeH == ts::chNone && c.modeV == ts::chNone)
            << label;
    }
}

// The stems found reach the compiled instructions: "H" hinted with stems is compiled otherwise
// than without any.
TEST(ExportAutohint, FoundStemsChangeTheInstructions) {
    std::vector<std::vector<char>> programs;
    for (int mode : {ts::chAuto, ts::chNone}) {
        auto p = readPackage(kDejaVu);
        p->font->findName("H")->tsData()->activeLayer()->hints.clear();
        std::stringstream out;
        ot::Writer w(*p, &out);
        ot::FontFile file(&out);
        ot::Writer::Settings s;
        s.writeImportedHinting = false;
        s.ttAutohint.hHinting = s.ttAutohint.vHinting = mode;
        ASSERT_TRUE(w.makeTables(s, file));
        auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false));
        programs.push_back(glyphNamed(glyf->glyphs, "H")->ttData()->instructions);
    }
    EXPECT_FALSE(programs[0].empty());
    EXPECT_NE(programs[0], programs[1]);
}

TEST(ExportAutohint, FlaggedGlyphsAndComplexLayersAreLeftAlone) {
    auto p = readPackage(kDejaVu);
    ts::Glyph* h = p->font->findName("H");
    h->tsData()->activeLayer()->hints.clear();
    h->flags["no_autohinting"] = true;
    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::FontFile file(&out);
    ot::Writer::Settings s;
    s.writeImportedHinting = false;
    s.ttAutohint.hHinting = s.ttAutohint.vHinting = ts::chAuto;
    ASSERT_TRUE(w.makeTables(s, file));
    auto* glyf = dynamic_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), false));
    ts::Glyph* exported = glyphNamed(glyf->glyphs, "H");
    EXPECT_TRUE(exported->tsData()->activeLayer()->hints.empty());
    // Another glyph of the same export is hinted.
    EXPECT_FALSE(glyphNamed(glyf->glyphs, "I")->tsData()->activeLayer()->hints.empty());
}

// The shape the hinter sees: transformed, on whole units, without overlaps, positive.
TEST(ExportAutohint, PreparedShapeIsRoundedPositiveAndWithoutOverlaps) {
    auto square = [](double x0, double y0, double x1, double y1, bool clockwise) {
        ts::Contour c;
        std::vector<ts::Point> pts = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
        if (clockwise) std::reverse(pts.begin(), pts.end());
        for (size_t i = 0; i < pts.size(); ++i)
            c.nodes.emplace_back(i ? ts::Node::On : ts::Node::Move, pts[i]);
        c.open = false;
        return c;
    };
    ts::Shape s;
    s.addContour(square(0.2, 0.2, 100.2, 100.2, true));
    s.addContour(square(50, 50, 150, 150, true));
    s.matrix = ts::Matrix(1, 0, 0, 1, 10, 0);
    ts::Shape const got = ot::CurvesFilter::prepared(s, ts::Matrix(2, 0, 0, 1, 0, 0));
    EXPECT_GT(got.area(), 0);
    // Two overlapping squares become one outline of their union's area.
    EXPECT_NEAR(got.area(), 2 * 100 * 100 * 2 - 100 * 50, 1e-6);
    ASSERT_EQ(got.contours.size(), 1u);
    for (ts::Node const& n : got.contours.front().nodes) {
        EXPECT_EQ(n.point.x, std::round(n.point.x));
        EXPECT_EQ(n.point.y, std::round(n.point.y));
    }
    ts::Rect const box = got.boundingBox(ts::Matrix(), false);
    EXPECT_EQ(box.left, 20);
    EXPECT_EQ(box.right, 320);
}

// Quadratic runs reach the hinter as cubic curves; open contours only when the export keeps them.
TEST(ExportAutohint, CurvesFilterSendsCubicsAndDropsOpenContoursWhenAsked) {
    struct Recorder : ts::Transfer {
        int contours = 0, offs = 0, curves = 0;
        bool contour_begin(bool, int) override {
            ++contours;
            return true;
        }
        void off(ts::Point const&, bool) override { ++offs; }
        void curve(ts::Point const&, ts::Point const&, ts::Point const&, bool) override { ++curves; }
        bool shape_begin(std::string const&, int, bool) override { return true; }
    };
    ts::Contour closed;
    closed.nodes.emplace_back(ts::Node::Move, ts::Point(0, 0));
    closed.nodes.emplace_back(ts::Node::Off, ts::Point(0, 100));
    closed.nodes.emplace_back(ts::Node::On, ts::Point(100, 100));
    closed.nodes.emplace_back(ts::Node::On, ts::Point(100, 0));
    closed.open = false;
    ts::Contour open;
    open.nodes.emplace_back(ts::Node::Move, ts::Point(200, 0));
    open.nodes.emplace_back(ts::Node::On, ts::Point(300, 0));
    open.open = true;
    ts::Shape s;
    s.addContour(closed);
    s.addContour(open);
    for (int mode : {0, 1, 2}) {
        ot::Writer::Settings o;
        o.openContours = mode;
        Recorder r;
        ot::CurvesFilter f(o, &r);
        s.send(f);
        EXPECT_EQ(r.contours, mode == 0 ? 1 : 2) << mode;
        EXPECT_EQ(r.offs, 0) << mode;
        EXPECT_EQ(r.curves, 1) << mode;
    }
}

} // namespace

// The PostScript hinter on glyphs of a hinted CFF font: the stems it finds from the bare outlines
// are compared with the font's own stems, read by fontTools.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "hinting_test_helpers.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"

namespace {

struct FontGlyph {
    std::string name;
    ts::Layer layer;
    std::vector<ts::Hint> stems; // the font's own, ghosts left out
    std::vector<ts::Point> points;
};

std::vector<FontGlyph> readGlyphs(const std::string& font, const std::vector<std::string>& names)
{
    std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/hinting/cff_stems.py");
    std::stringstream script;
    script << in.rdbuf();
    std::vector<std::string> args{font};
    args.insert(args.end(), names.begin(), names.end());
    hintingtest::ProcessResult r = hintingtest::python(script.str(), args);
    std::vector<FontGlyph> glyphs;
    if (r.status != 0)
        return glyphs;
    std::istringstream lines(r.out);
    std::string line;
    ts::Shape* shape = nullptr;
    ts::Contour contour;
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
            if (!h.ghost())
                glyphs.back().stems.push_back(h);
        }
    }
    flush();
    return glyphs;
}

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
                bool onPoint = false;
                for (const ts::Point& p : g.points)
                    onPoint |= std::fabs((ours.horizontal ? p.y : p.x) - edge) < 1;
                EXPECT_TRUE(onPoint) << g.name << " edge " << edge;
            }
        // The program, when one was needed, keeps overlapping stems apart.
        ts::AutohintGlyphOrvanta check(options, nullptr);
        EXPECT_FALSE(check.hintsOverlap(&g.layer)) << g.name;
    }
    EXPECT_GT(fontStems, 30);
    EXPECT_EQ(matched, fontStems);
}

} // namespace

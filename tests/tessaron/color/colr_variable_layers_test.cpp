// Opening a variable COLR font: each colour glyph gets one coloured layer per master, its own
// outlines move to "bw." layers, layer glyphs that lack a master are interpolated for it, and
// glyphs using a colour glyph show its outline layers. fontTools' instances are the oracle.
#include "colr_test_util.h"
#include "../sfnt/read_package.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/core/Axes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <sstream>

namespace {

ts::Glyph* glyphNamed(ts::Font* f, std::string const& name)
{
    for (ts::Glyph* g : f->glyphs)
        if (g->name == name) return g;
    return nullptr;
}

std::string boxText(ts::Rect const& r)
{
    std::ostringstream o;
    o << r.left << ' ' << r.bottom << ' ' << r.right << ' ' << r.top;
    return o.str();
}

std::string boxOf(ts::Shape const& s) { return boxText(s.boundingBox(ts::Matrix(), false)); }

std::string boxOf(ts::Layer const& l)
{
    ts::Rect r;
    bool first = true;
    for (ts::Shape const& s : l.shapes) {
        ts::Rect const b = s.boundingBox(ts::Matrix(), false);
        if (first) {
            r = b;
            first = false;
        } else {
            r.left = std::min(r.left, b.left);
            r.bottom = std::min(r.bottom, b.bottom);
            r.right = std::max(r.right, b.right);
            r.top = std::max(r.top, b.top);
        }
    }
    return boxText(r);
}

// "<weight> <glyph>" to fontTools' bounds of the glyph in the instance at that weight.
std::map<std::string, std::string> instanceBounds(std::string const& path)
{
    std::string const out = sfnttest::python(
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.boundsPen import BoundsPen\n"
        "from fontTools.varLib import instancer\n"
        "for w in (400, 550, 700):\n"
        "    gs = instancer.instantiateVariableFont(TTFont('" + path + "'), {'wght': w}).getGlyphSet()\n"
        "    for n in ('A', 'A.l0', 'A.l1', 'B', 'B.p', 'C'):\n"
        "        p = BoundsPen(gs)\n"
        "        gs[n].draw(p)\n"
        "        print('%d %s|%g %g %g %g' % ((w, n) + p.bounds))\n");
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        size_t const bar = line.find('|');
        if (bar != std::string::npos) m[line.substr(0, bar)] = line.substr(bar + 1);
    }
    return m;
}

TEST(ColrVariableLayers, EveryMasterGetsItsColouredLayerFromTheInstances)
{
    std::string const path = colrtest::fixtures() + "/colr_variable.ttf";
    auto const expected = instanceBounds(path);
    ASSERT_EQ(expected.size(), 18u);
    auto p = sfnttest::readPackage(path);
    ts::Axes const& axes = p->style->axes;
    // The default, the middle master (drawn by one glyph) and the bold one.
    ASSERT_EQ(axes.masters.size(), 3u);
    std::map<std::string, int> weightOf;
    for (ts::Master const& m : axes.masters) {
        ASSERT_EQ(m.position.size(), 1u);
        weightOf[m.name] = static_cast<int>(m.position[0] + 0.5);
    }
    ASSERT_EQ(weightOf.size(), 3u);
    ts::Glyph* a = glyphNamed(p->font, "A");
    ts::Glyph* b = glyphNamed(p->font, "B");
    ASSERT_TRUE(a && a->tsData() && b && b->tsData());
    for (auto const& [name, weight] : weightOf) {
        std::string const w = std::to_string(weight);
        SCOPED_TRACE(name + " at " + w);
        // Version 0: the layer glyphs bottom first, each in its palette colour. The middle
        // master is interpolated for A.l0, which has no layer of it; A.l1 does not vary.
        ts::Layer const* colour = a->tsData()->findLayer(name, true);
        ASSERT_NE(colour, nullptr);
        ASSERT_EQ(colour->shapes.size(), 2u);
        EXPECT_EQ(boxOf(colour->shapes.front()), expected.at(w + " A.l0"));
        EXPECT_EQ(boxOf(colour->shapes.back()), expected.at(w + " A.l1"));
        EXPECT_EQ(colour->shapes.front().body.kind, ts::Brush::Solid);
        EXPECT_NEAR(colour->shapes.front().body.solid.r, 1.0, 1e-6);
        EXPECT_NEAR(colour->shapes.back().body.solid.a, 128 / 255.0, 1e-6);
        EXPECT_FALSE(colour->visible);
        // Version 1: the paint glyph in the master's outline, filled with palette entry 2.
        ts::Layer const* painted = b->tsData()->findLayer(name, true);
        ASSERT_NE(painted, nullptr);
        ASSERT_EQ(painted->shapes.size(), 1u);
        EXPECT_EQ(boxOf(painted->shapes.front()), expected.at(w + " B.p"));
        EXPECT_NEAR(painted->shapes.front().body.solid.g, 0.8, 1e-2);
    }
    // The colour glyph's own outlines stay beside its coloured layers, one per master it had.
    for (ts::Glyph* g : {a, b}) {
        for (ts::Layer const& l : g->tsData()->layers) {
            if (weightOf.count(l.name)) continue;
            ASSERT_EQ(l.name.compare(0, 3, "bw."), 0) << l.name;
            auto const m = weightOf.find(l.name.substr(3));
            ASSERT_NE(m, weightOf.end()) << l.name;
            EXPECT_EQ(boxOf(l), expected.at(std::to_string(m->second) + " " + g->name)) << l.name;
        }
        EXPECT_NE(g->tsData()->findLayer("bw." + axes.defaultLayerName, true), nullptr);
    }
    // Layer and paint glyphs leave the font.
    for (char const* gone : {"A.l0", "A.l1", "B.p"}) EXPECT_EQ(glyphNamed(p->font, gone), nullptr) << gone;
    // C places A: each of its master layers is named after A's outline layer of that master.
    ts::Glyph* c = glyphNamed(p->font, "C");
    ASSERT_TRUE(c && c->tsData());
    std::set<std::string> names;
    for (ts::Layer const& l : c->tsData()->layers) {
        names.insert(l.name);
        EXPECT_NE(a->tsData()->findLayer(l.name, true), nullptr) << l.name;
        EXPECT_EQ(l.name.compare(0, 3, "bw."), 0) << l.name;
    }
    EXPECT_EQ(names.count("bw." + axes.defaultLayerName), 1u);
}

} // namespace

namespace {

// Written back as a TrueType font: OTS takes it, the layer and paint glyphs stay out, and the
// colour glyphs and the glyph using one keep the default master's outlines.
TEST(ColrVariableLayers, WrittenBackItKeepsTheDefaultOutlines)
{
    std::string const path = colrtest::fixtures() + "/colr_variable.ttf";
    auto p = sfnttest::readPackage(path);
    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings s;
    s.colorFormats[1] = true;
    ASSERT_TRUE(w.go(s, false));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_colr_variable_out.ttf";
    sfnttest::writeFile(file, out.str());
    std::string const ots = colrtest::shell("ots-sanitize " + file + " >/dev/null 2>&1; echo $?");
    EXPECT_EQ(ots, "0\n") << colrtest::shell("ots-sanitize " + file + " 2>&1");
    auto const expected = instanceBounds(path);
    std::string const got = sfnttest::python(
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.boundsPen import BoundsPen\n"
        "f = TTFont('" + file + "')\n"
        "print(' '.join(f.getGlyphOrder()))\n"
        "gs = f.getGlyphSet()\n"
        "for n in ('A', 'B', 'C'):\n"
        "    p = BoundsPen(gs)\n"
        "    gs[n].draw(p)\n"
        "    print('%s|%g %g %g %g' % ((n,) + p.bounds))\n");
    std::string want = ".notdef A B C f0 f1 f2 f3 f4 f5 f6 f7 f8 f9\n";
    for (char const* n : {"A", "B", "C"}) want += std::string(n) + "|" + expected.at(std::string("400 ") + n) + "\n";
    EXPECT_EQ(got, want);
    std::remove(file.c_str());
}

} // namespace

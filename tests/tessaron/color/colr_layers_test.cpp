// Opening a COLR version 0 font: colour glyphs show their coloured layers, keep their outline as
// "bw", and the glyphs drawn only as colour layers leave the font.
#include "colr_test_util.h"
#include "../sfnt/read_package.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

namespace {

ts::Glyph* glyphNamed(ts::Font* f, std::string const& name)
{
    for (ts::Glyph* g : f->glyphs)
        if (g->name == name) return g;
    return nullptr;
}

// The fixture draws glyph i as the square (10i, 10i)-(100 + 20i, 200 + 10i).
void expectSquareOf(ts::Shape const& s, int i)
{
    ts::Rect const r = s.boundingBox(ts::Matrix(), false);
    EXPECT_DOUBLE_EQ(r.left, 10 * i);
    EXPECT_DOUBLE_EQ(r.bottom, 10 * i);
    EXPECT_DOUBLE_EQ(r.right, 100 + 20 * i);
    EXPECT_DOUBLE_EQ(r.top, 200 + 10 * i);
}

void expectColour(ts::Shape const& s, double r, double g, double b, double a)
{
    EXPECT_EQ(s.body.kind, ts::Brush::Solid);
    EXPECT_NEAR(s.body.solid.r, r, 1e-6);
    EXPECT_NEAR(s.body.solid.g, g, 1e-6);
    EXPECT_NEAR(s.body.solid.b, b, 1e-6);
    EXPECT_NEAR(s.body.solid.a, a, 1e-6);
}

TEST(ColrLayers, BaseGlyphsShowTheirColouredLayersAndKeepTheOutlineAsBw)
{
    auto p = sfnttest::readPackage(colrtest::fixtures() + "/colr0.ttf");
    ts::Glyph* g1 = glyphNamed(p->font, "g1");
    ASSERT_TRUE(g1 && g1->tsData());
    ts::TessaronData const* d = g1->tsData();
    ts::Layer const* body = d->findLayer("Body", true);
    ts::Layer const* bw = d->findLayer("bw", true);
    ASSERT_TRUE(body && bw);
    EXPECT_TRUE(body->active);
    EXPECT_FALSE(body->visible);
    EXPECT_FALSE(bw->active);
    EXPECT_FALSE(bw->visible);
    EXPECT_FALSE(d->findLayer("Color", true));
    ASSERT_EQ(bw->shapes.size(), 1u);
    expectSquareOf(bw->shapes.front(), 1);
    // Bottom layer first: g2 in palette entry 2, then g3 in entry 0.
    ASSERT_EQ(body->shapes.size(), 2u);
    expectSquareOf(body->shapes.front(), 2);
    expectColour(body->shapes.front(), 0.2, 0.8, 0.2, 1.0);
    expectSquareOf(body->shapes.back(), 3);
    expectColour(body->shapes.back(), 1.0, 0.0, 0.0, 1.0);

    ts::Glyph* g4 = glyphNamed(p->font, "g4");
    ASSERT_TRUE(g4 && g4->tsData());
    ts::Layer const* body4 = g4->tsData()->findLayer("Body", true);
    ASSERT_TRUE(body4);
    ASSERT_EQ(body4->shapes.size(), 1u);
    expectSquareOf(body4->shapes.front(), 5);
    // CPAL keeps bytes: the fixture's 0.5 is 128.
    expectColour(body4->shapes.front(), 0.0, 128 / 255.0, 1.0, 128 / 255.0);
}

TEST(ColrLayers, LayerOnlyGlyphsLeaveTheFontEvenWhenMapped)
{
    auto colour = sfnttest::readPackage(colrtest::fixtures() + "/colr0.ttf");
    auto plain = sfnttest::readPackage(colrtest::fixtures() + "/plain.ttf");
    ASSERT_EQ(plain->font->glyphs.size(), 24u);
    // g2, g3, g5 and g7 carry cmap entries in the fixture, yet they only paint colour glyphs.
    EXPECT_EQ(colour->font->glyphs.size(), 20u);
    for (char const* gone : {"g2", "g3", "g5", "g7"}) EXPECT_FALSE(glyphNamed(colour->font, gone)) << gone;
    for (char const* kept : {".notdef", "g1", "g4", "g6", "g8", "g23"})
        EXPECT_TRUE(glyphNamed(colour->font, kept)) << kept;
    // Glyphs after a left-out one keep their own outline.
    ts::Glyph* g8 = glyphNamed(colour->font, "g8");
    ASSERT_TRUE(g8 && g8->tsData() && g8->tsData()->findLayer("Body", true));
    ASSERT_EQ(g8->tsData()->findLayer("Body", true)->shapes.size(), 1u);
    expectSquareOf(g8->tsData()->findLayer("Body", true)->shapes.front(), 8);
    EXPECT_FALSE(g8->tsData()->findLayer("bw", true));
    for (ts::Glyph* g : plain->font->glyphs)
        EXPECT_FALSE(g->tsData() && g->tsData()->findLayer("bw", true)) << g->name;
}

} // namespace

namespace {

ts::Rect boxOf(ts::Shape const& s) { return s.boundingBox(ts::Matrix(), false); }

} // namespace

TEST(ColrLayers, PaintComponentsFillTheirGlyphsWithTheirBrushes)
{
    auto p = sfnttest::readPackage(colrtest::fixtures() + "/colr1.ttf");
    auto layer = [&](char const* glyph, char const* name) -> ts::Layer const* {
        ts::Glyph* g = glyphNamed(p->font, glyph);
        return g && g->tsData() ? g->tsData()->findLayer(name, true) : nullptr;
    };
    // g1 paints g2 in palette entry 0; its own square stays as "bw".
    ts::Layer const* g1 = layer("g1", "Body");
    ASSERT_TRUE(g1 && layer("g1", "bw"));
    EXPECT_TRUE(g1->active);
    ASSERT_EQ(g1->shapes.size(), 1u);
    expectSquareOf(g1->shapes.front(), 2);
    expectColour(g1->shapes.front(), 1.0, 0.0, 0.0, 1.0);
    expectSquareOf(layer("g1", "bw")->shapes.front(), 1);

    // Layers bottom first: a solid fill at half alpha, a linear and a radial gradient.
    ts::Layer const* g3 = layer("g3", "Body");
    ASSERT_TRUE(g3);
    ASSERT_EQ(g3->shapes.size(), 3u);
    int i = 4;
    // Brush kind and gradient kind (1 linear, 2 radial).
    std::pair<ts::Brush::BrushType, int> const kinds[] = {
        {ts::Brush::Solid, 0}, {ts::Brush::Gradient, 1}, {ts::Brush::Gradient, 2}};
    auto kind = std::begin(kinds);
    for (ts::Shape const& s : g3->shapes) {
        expectSquareOf(s, i++);
        EXPECT_EQ(s.body.kind, kind->first);
        if (kind->second) EXPECT_EQ(s.body.gradient.kind, kind->second);
        ++kind;
    }
    EXPECT_NEAR(g3->shapes.front().body.solid.a, 0.5 * 128 / 255.0, 1e-3);

    // Translate (10, 20) of a scale (2 - 1/16384, 1.5) of g8's square (80, 80)-(260, 280): the
    // scale acts first.
    ts::Layer const* g7 = layer("g7", "Body");
    ASSERT_TRUE(g7);
    ASSERT_EQ(g7->shapes.size(), 1u);
    double const sx = 2.0 - 1 / 16384.0;
    ts::Rect const r = boxOf(g7->shapes.front());
    EXPECT_NEAR(r.left, 80 * sx + 10, 0.01);
    EXPECT_NEAR(r.bottom, 80 * 1.5 + 20, 0.01);
    EXPECT_NEAR(r.right, 260 * sx + 10, 0.01);
    EXPECT_NEAR(r.top, 280 * 1.5 + 20, 0.01);
    expectColour(g7->shapes.front(), 0.2, 0.8, 0.2, 1.0);

    // A colour glyph reused by another stays a reference; the other layer is g14 in entry 0.
    ts::Layer const* g13 = layer("g13", "Body");
    ASSERT_TRUE(g13);
    ASSERT_EQ(g13->components.size(), 1u);
    EXPECT_EQ(g13->components.front().name, "g1");
    ASSERT_EQ(g13->shapes.size(), 1u);
    expectSquareOf(g13->shapes.front(), 14);

    // Glyphs only painted are left out; base glyphs and unused glyphs stay.
    for (char const* gone : {"g2", "g4", "g5", "g6", "g8", "g10", "g12", "g14", "g19", "g20", "g21"})
        EXPECT_FALSE(glyphNamed(p->font, gone)) << gone;
    for (char const* kept : {".notdef", "g1", "g3", "g7", "g9", "g11", "g13", "g18", "g22", "g23"})
        EXPECT_TRUE(glyphNamed(p->font, kept)) << kept;
}

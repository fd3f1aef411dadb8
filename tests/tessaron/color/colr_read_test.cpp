// COLR reading: the paint graphs and layers of fontTools-built fonts equal fontTools' reading;
// flattening into components; hostile tables, cycles and deep graphs.
#include "colr_test_util.h"

#include "tessaron/geometry/Brush.h"

#include <gtest/gtest.h>

using sfnttest::be16;
using sfnttest::be32;
using sfnttest::codeOf;

namespace {

std::string fixture(char const* name)
{
    return sfnttest::readFile(colrtest::fixtures() + "/" + name);
}

// A CPAL of one palette: red, green, blue, half-transparent white.
std::string smallCpal()
{
    std::string s;
    be16(s, 0);
    be16(s, 4);
    be16(s, 1);
    be16(s, 4);
    be32(s, 14);
    be16(s, 0);
    s += sfnttest::bytes({0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 255, 255, 255, 255, 128});
    return s;
}

// A version 1 COLR header (34 bytes) followed by a BaseGlyphList of the given (glyph, paint
// offset from the list) records, then `paints`; paint offsets count from the start of `paints`.
std::string colr1(std::vector<std::pair<int, uint32_t>> const& roots, std::string const& paints,
                  std::vector<uint32_t> const& layers = {})
{
    uint32_t const baseList = 34;
    uint32_t const baseSize = 4 + 6 * uint32_t(roots.size());
    uint32_t const layerList = layers.empty() ? 0 : baseList + baseSize;
    uint32_t const paintStart = baseList + baseSize + (layers.empty() ? 0 : 4 + 4 * uint32_t(layers.size()));
    std::string s;
    be16(s, 1);
    be16(s, 0);
    be32(s, 0);
    be32(s, 0);
    be16(s, 0);
    be32(s, baseList);
    be32(s, layerList);
    be32(s, 0);
    be32(s, 0);
    be32(s, 0);
    be32(s, uint32_t(roots.size()));
    for (auto const& r : roots) {
        be16(s, uint16_t(r.first));
        be32(s, paintStart - baseList + r.second);
    }
    if (!layers.empty()) {
        be32(s, uint32_t(layers.size()));
        for (uint32_t l : layers) be32(s, paintStart - layerList + l);
    }
    return s + paints;
}

void u24(std::string& s, uint32_t v)
{
    s.push_back(char(v >> 16));
    s.push_back(char(v >> 8));
    s.push_back(char(v));
}

// Paint builders: each returns the paint's bytes; child offsets are relative to the paint.
std::string glyphPaint(uint32_t childOffset, uint16_t gid)
{
    std::string s(1, char(10));
    u24(s, childOffset);
    be16(s, gid);
    return s;
}

std::string solidPaint(uint16_t palette, uint16_t alpha = 0x4000)
{
    std::string s(1, char(2));
    be16(s, palette);
    be16(s, alpha);
    return s;
}

std::string translatePaint(uint32_t childOffset, int16_t dx, int16_t dy)
{
    std::string s(1, char(14));
    u24(s, childOffset);
    be16(s, uint16_t(dx));
    be16(s, uint16_t(dy));
    return s;
}

std::string scalePaint(uint32_t childOffset, uint16_t sx, uint16_t sy)
{
    std::string s(1, char(16));
    u24(s, childOffset);
    be16(s, sx);
    be16(s, sy);
    return s;
}

std::unique_ptr<colrtest::LoadedFont> fontWith(std::string const& colr)
{
    return std::make_unique<colrtest::LoadedFont>(
        sfnttest::makeSfnt({{"head", sfnttest::headTable()}, {"COLR", colr}, {"CPAL", smallCpal()}}));
}

ot::tColr* readColr(colrtest::LoadedFont& f)
{
    return ot::colr_of(f.file.get(), true);
}

} // namespace

TEST(ColrRead, PaintGraphsEqualFontToolsReadingNodeByNode)
{
    std::string const font = fixture("colr1.ttf");
    ASSERT_FALSE(font.empty());
    std::string const expected = colrtest::linesWith(fixture("colr1.paints"), "v1 ");
    ASSERT_FALSE(expected.empty());
    sfnttest::expectSameLines(colrtest::paintDump(colrtest::tableBytes(font, "COLR")), expected, "paint graph");
}

TEST(ColrRead, Version0LayersEqualFontToolsReading)
{
    colrtest::LoadedFont f(fixture("colr0.ttf"));
    ot::tColr* t = readColr(f);
    ASSERT_NE(t, nullptr);
    ot::tCpal* cpal = ot::cpal_of(f.file.get(), false);
    std::string got;
    for (auto const& g : t->glyphs) {
        got += "v0 " + std::to_string(g.first) + ":";
        for (ot::COLRcomponent const& c : g.second.components) {
            // The palette entry is found back from the colour the reader resolved.
            unsigned idx = cpal->findColor(c.color);
            got += " " + std::to_string(c.glyphID) + "/" + std::to_string(idx == 0xFFFFFFFFu ? 65535 : idx);
        }
        got += "\n";
    }
    EXPECT_EQ(got, colrtest::linesWith(fixture("colr0.paints"), "v0 "));
    // The text colour is opaque black.
    ot::COLRcolor const fg = t->glyphs.at(6).components.at(0).color;
    EXPECT_TRUE(fg.sameBytes(ot::COLRcolor(0, 0, 0, 255)));
    EXPECT_EQ(t->numLayerRecords, 4u);
}

TEST(ColrRead, FlattensTheFixtureGlyphsIntoComponents)
{
    colrtest::LoadedFont f(fixture("colr1.ttf"));
    ot::tColr* t = readColr(f);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->state, ot::Table::StateLoaded);
    ot::tCpal* cpal = ot::cpal_of(f.file.get(), false);
    // Three layers: solid with alpha 0.5, linear, radial.
    auto const& g3 = t->glyphs.at(3).componentsV1;
    ASSERT_EQ(g3.size(), 3u);
    auto it = g3.begin();
    EXPECT_EQ(it->glyphs, std::vector<uint32_t>{4});
    ts::Brush b;
    it->brush.brush(b, cpal);
    EXPECT_EQ(b.kind, ts::Brush::Solid);
    EXPECT_NEAR(b.solid.a, 0.5 * 128 / 255.0, 1e-9);
    ++it;
    ts::Brush lin;
    it->brush.brush(lin, cpal);
    EXPECT_EQ(lin.gradient.kind, 1);
    EXPECT_EQ(lin.gradient.spread, ts::Gradient::Reflect);
    EXPECT_EQ(lin.gradient.start, ts::Point(0, 0));
    EXPECT_EQ(lin.gradient.finish, ts::Point(100, 0));
    ASSERT_EQ(lin.gradient.stops.size(), 3u);
    EXPECT_NEAR(lin.gradient.stops[1].color.a, 0.75, 1e-4);
    ++it;
    ts::Brush rad;
    it->brush.brush(rad, cpal);
    EXPECT_EQ(rad.gradient.kind, 2);
    EXPECT_EQ(rad.gradient.spread, ts::Gradient::Repeat);
    EXPECT_EQ(rad.gradient.center_radius, 300);

    // Translate over scale: the glyph carries both, the scale acting first and the translation
    // after it, unscaled.
    auto const& g7 = t->glyphs.at(7).componentsV1;
    ASSERT_EQ(g7.size(), 1u);
    ts::Matrix const m7 = g7.front().transform.mtx();
    EXPECT_NEAR(m7.xScale, 2.0, 1e-3);
    EXPECT_NEAR(m7.yScale, 1.5, 1e-9);
    EXPECT_NEAR(m7.xOffset, 10, 1e-2);
    EXPECT_NEAR(m7.yOffset, 20, 1e-9);

    // A transform under the glyph moves the gradient, not the outline.
    auto const& g9 = t->glyphs.at(9).componentsV1;
    ASSERT_EQ(g9.size(), 1u);
    EXPECT_TRUE(g9.front().transform.isDefault);
    EXPECT_EQ(g9.front().brush.kind, ot::ColorBrush::Sweep);
    EXPECT_NEAR(g9.front().brush.transform.mtx().xyScale, 0.25, 1e-9);
    EXPECT_NEAR(g9.front().brush.transform.mtx().xOffset, 30, 1e-9);

    // A reference to another colour glyph, then a layer of its own.
    auto const& g13 = t->glyphs.at(13).componentsV1;
    ASSERT_EQ(g13.size(), 2u);
    ASSERT_EQ(g13.front().components.size(), 1u);
    EXPECT_EQ(g13.front().components[0].name, "1");
    EXPECT_EQ(g13.back().glyphs, std::vector<uint32_t>{14});

    // Source-in: the source takes the backdrop's alpha and the backdrop is not drawn.
    auto const& g15 = t->glyphs.at(15).componentsV1;
    ASSERT_EQ(g15.size(), 1u);
    EXPECT_EQ(g15.front().glyphs, std::vector<uint32_t>{16});
    EXPECT_EQ(g15.front().brush.color.alpha.value.value, 0x2000);

    // Variable paints are read with their variation bases dropped from the components.
    auto const& g18 = t->glyphs.at(18).componentsV1;
    ASSERT_EQ(g18.size(), 3u);
    EXPECT_NEAR(std::next(g18.begin())->transform.mtx().xOffset, -5, 1e-9);

    // Two glyphs over the same graph are flattened independently.
    EXPECT_EQ(t->glyphs.at(1).componentsV1.size(), 1u);
    EXPECT_EQ(t->glyphs.at(22).componentsV1.size(), 1u);
    EXPECT_EQ(t->glyphs.at(22).componentsV1.front().glyphs, std::vector<uint32_t>{2});
}

TEST(ColrRead, TransformsComposeInGraphOrder)
{
    // Translate(10, 20) -> Scale(2, 2) -> Glyph 5 -> Solid 1: a paint transforms what its child
    // draws, so the glyph is scaled, then moved by the unscaled translation.
    std::string p = translatePaint(8, 10, 20) + scalePaint(8, 0x8000 - 1, 0x8000 - 1) + glyphPaint(6, 5) + solidPaint(1);
    auto f = fontWith(colr1({{3, 0}}, p));
    ot::tColr* t = readColr(*f);
    auto const& c = t->glyphs.at(3).componentsV1;
    ASSERT_EQ(c.size(), 1u);
    ts::Matrix const m = c.front().transform.mtx();
    double const s = (0x8000 - 1) / 16384.0;
    EXPECT_NEAR(m.xScale, s, 1e-9);
    EXPECT_NEAR(m.xOffset, 10, 1e-3);
    EXPECT_NEAR(m.yOffset, 20, 1e-3);
    EXPECT_FALSE(c.front().transform.isDefault);
    EXPECT_EQ(c.front().brush.kind, ot::ColorBrush::Solid);
    EXPECT_EQ(c.front().brush.color.paletteIndex, 1);
}

TEST(ColrRead, PlainGlyphOverSolidHasIdentityTransform)
{
    auto f = fontWith(colr1({{3, 0}}, glyphPaint(6, 5) + solidPaint(2)));
    auto const& c = readColr(*f)->glyphs.at(3).componentsV1;
    ASSERT_EQ(c.size(), 1u);
    EXPECT_TRUE(c.front().transform.isDefault);
    ts::Brush b;
    c.front().brush.brush(b, ot::cpal_of(f->file.get(), false));
    EXPECT_EQ(b.solid, ts::Color(0, 0, 1, 1));
}

TEST(ColrRead, LayersWithoutGlyphGiveNoComponent)
{
    // Layers: glyph 5 solid, a bare solid, glyph 6 solid; a fourth entry beyond the list is skipped.
    std::string p = glyphPaint(6, 5) + solidPaint(0) + solidPaint(1) + glyphPaint(6, 6) + solidPaint(2);
    std::string layers(1, char(1));
    layers.push_back(char(4));
    be32(layers, 0);
    // The layer paint goes last; its offset is counted from the paint bytes.
    uint32_t const at = uint32_t(p.size());
    auto f = fontWith(colr1({{3, at}}, p + layers, {0, 11, 16}));
    ot::tColr* t = readColr(*f);
    auto const& c = t->glyphs.at(3).componentsV1;
    ASSERT_EQ(c.size(), 2u);
    EXPECT_EQ(c.front().glyphs, std::vector<uint32_t>{5});
    EXPECT_EQ(c.back().glyphs, std::vector<uint32_t>{6});
}

TEST(ColrRead, Version1ReplacesVersion0LayersOfTheSameGlyph)
{
    std::string c = colr1({{3, 0}}, glyphPaint(6, 5) + solidPaint(2));
    // One base glyph record (glyph 3, layers 0..0) and one layer record after the paints.
    uint32_t const records = uint32_t(c.size());
    sfnttest::put32(c, 4, records);
    sfnttest::put32(c, 8, records + 6);
    c[2] = 0;
    c[3] = 1;
    c[12] = 0;
    c[13] = 1;
    be16(c, 3);
    be16(c, 0);
    be16(c, 1);
    be16(c, 7);
    be16(c, 0);
    auto f = fontWith(c);
    ot::COLRglyph const& g = readColr(*f)->glyphs.at(3);
    EXPECT_TRUE(g.components.empty());
    EXPECT_EQ(g.componentsV1.size(), 1u);
}

TEST(ColrRead, UnknownPaintFormatsAndMissingTablesFail)
{
    for (int format : {0, 33, 40}) {
        std::string p = glyphPaint(6, 5) + std::string(1, char(format)) + std::string(8, '\0');
        auto f = fontWith(colr1({{3, 0}}, p));
        ot::tColr* t = ot::colr_of(f->file.get(), false);
        EXPECT_EQ(codeOf([&] { t->get(nullptr); }), 60) << format;
        EXPECT_EQ(codeOf([&] { f->file->loadTheTable(t, true); }), 20) << format;
    }
    colrtest::LoadedFont noCpal(sfnttest::makeSfnt(
        {{"head", sfnttest::headTable()}, {"COLR", colr1({{3, 0}}, glyphPaint(6, 5) + solidPaint(2))}}));
    EXPECT_EQ(codeOf([&] { ot::colr_of(noCpal.file.get(), false)->get(nullptr); }), 31);
    ot::tColr loose;
    std::istringstream in("x");
    ot::Stream s(&in);
    EXPECT_EQ(codeOf([&] { loose.get(&s); }), 3);
}

TEST(ColrRead, CyclesAreCutOffAndNeverFollowed)
{
    // Glyph 3: a glyph paint over a translate whose child offset 0 is the translate itself.
    // Glyph 4: a sound glyph after it.
    std::string const p = glyphPaint(6, 5) + translatePaint(0, 1, 1) + glyphPaint(6, 7) + solidPaint(1);
    auto f = fontWith(colr1({{3, 0}, {4, 14}}, p));
    ot::tColr* t = readColr(*f);
    EXPECT_EQ(t->glyphs.count(3), 0u) << "a graph that loops through itself gives no glyph";
    ASSERT_EQ(t->glyphs.count(4), 1u);
    EXPECT_EQ(t->glyphs.at(4).componentsV1.size(), 1u);

    // A composite whose source is the composite itself.
    std::string comp(1, char(32));
    u24(comp, 0);
    comp.push_back(char(3));
    u24(comp, 8);
    auto g = fontWith(colr1({{3, 0}}, comp + glyphPaint(6, 5) + solidPaint(0)));
    ot::tColr* u = readColr(*g);
    ASSERT_EQ(u->glyphs.count(3), 1u);
    EXPECT_EQ(u->glyphs.at(3).componentsV1.size(), 1u) << "the backdrop alone is drawn";
}

TEST(ColrRead, DeepChainsAreCutOff)
{
    // A chain of 200 translates over one glyph: beyond the depth limit the branch is cut.
    std::string p;
    for (int i = 0; i < 200; ++i) p += translatePaint(8, 1, 0);
    p += glyphPaint(6, 5) + solidPaint(0);
    std::string shallow;
    for (int i = 0; i < 10; ++i) shallow += translatePaint(8, 1, 0);
    shallow += glyphPaint(6, 6) + solidPaint(1);
    uint32_t const second = uint32_t(p.size());
    auto f = fontWith(colr1({{3, 0}, {4, second}}, p + shallow));
    ot::tColr* t = readColr(*f);
    EXPECT_EQ(t->glyphs.count(3), 0u);
    ASSERT_EQ(t->glyphs.count(4), 1u);
    // Ten translations by one add up.
    EXPECT_NEAR(t->glyphs.at(4).componentsV1.front().transform.mtx().xOffset, 10, 1e-9);
}

TEST(ColrRead, TruncatedAndHostileTablesFailWithTheStreamError)
{
    std::string const good = colr1({{3, 0}}, glyphPaint(6, 5) + solidPaint(2));
    struct Case {
        char const* what;
        std::string data;
    } const cases[] = {
        {"header cut", good.substr(0, 20)},
        {"paint cut", good.substr(0, good.size() - 2)},
        {"base list count huge", [&] {
             std::string s = good;
             sfnttest::put32(s, 34, 0x10000000u);
             return s;
         }()},
        {"child far beyond the table", [&] {
             std::string s = good;
             s[34 + 10 + 1] = char(0x7F);
             return s;
         }()},
        {"layer list beyond the table", [&] {
             std::string s = good;
             sfnttest::put32(s, 18, 0xFFFFFF00u);
             return s;
         }()},
        {"version 0 records beyond the table", [&] {
             std::string s = good;
             s[3] = 5;
             sfnttest::put32(s, 4, 30);
             return s;
         }()},
    };
    for (Case const& c : cases) {
        auto f = fontWith(c.data);
        ot::tColr* t = ot::colr_of(f->file.get(), false);
        EXPECT_EQ(codeOf([&] { t->get(nullptr); }), 2) << c.what;
    }
}

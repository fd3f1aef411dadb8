// COLR writing: the version 1 builder's graphs, sharing and layout, read back by our reader and
// fontTools and checked by OTS; version 0 records from glyph values.
#include "colr_test_util.h"

#include "tessaron/color/Colr1Processor.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

using sfnttest::codeOf;
using sfnttest::hex;

namespace {

// Four on-curve nodes starting at (x, y) and going up first, so with positive w and h the contour
// runs clockwise, the direction TrueType uses for filled outlines. No fill is set here: a shape
// added as it comes, like the one of glyph d further down, keeps whatever fill a new Shape starts
// with.
ts::Shape box(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    ts::Shape s(c);
    return s;
}

ts::Brush solid(ts::Color const& c)
{
    ts::Brush b(ts::Brush::Solid);
    b.solid = c;
    return b;
}

// Owns the test glyphs and keeps the pointer list the processor takes. A glyph's place in the list
// becomes its glyph index in the table, so the order of add() calls matters: the fontTools test
// adds .notdef first and therefore finds "a" at index 1.
struct Glyphs {
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    std::list<ts::Glyph*> list;

    // The returned pointer stays good while more glyphs are added, because a growing `owned` moves
    // the unique_ptrs and not the glyphs. It dies with the Glyphs object.
    ts::Glyph* add(std::string const& name)
    {
        owned.emplace_back(new ts::Glyph(name));
        list.push_back(owned.back().get());
        return owned.back().get();
    }
    // Fill and matrix are set on the shape that addShape returns, so the outline passed in is left
    // alone. The matrix is kept apart from the nodes, which is what lets the processor write it as
    // a transform paint and share the bare outline.
    ts::Shape* shape(ts::Glyph* g, ts::Shape const& s, ts::Brush const& body, ts::Matrix const& m = ts::Matrix())
    {
        ts::Shape* p = g->tsDataCreate()->addShape(s);
        p->body = body;
        p->matrix = m;
        return p;
    }
};

// Run recalc() on the processor first, as the tests here do, since it fills the paint graph that
// put() writes. The cast selects the Stream constructor for an iostream, and the string stream is
// opened for both reading and writing to match.
std::string build(ot::Colr1Processor& p)
{
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(static_cast<std::iostream*>(&out));
    p.put(&s);
    return out.str();
}

// Lists the formats in paintList order, where a paint comes before the one it wraps: a moved red
// box gives 14, 10, 2 for translate, glyph, solid.
std::vector<int> formats(ot::Color1Processor const& b)
{
    std::vector<int> f;
    for (ot::PaintBase const* p : b.paintList) f.push_back(p->format);
    return f;
}

} // namespace

TEST(ColrWrite, OneRedShapeGivesTheSmallestTable)
{
    Glyphs g;
    ts::Glyph* a = g.add("a");
    g.shape(a, box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)));
    ot::Colr1Processor p(g.list, false);
    p.recalc();
    std::string const t = build(p);
    // The header takes 34 bytes, hence the base glyph list at 0x22. Its one record says glyph 0
    // has its paint 10 bytes into the list, just past the count (4) and the record (6). There a
    // PaintGlyph (format 10) draws glyph 1, the first index after the single source glyph, and its
    // child lies 6 bytes on: a PaintSolid with palette entry 0 and alpha 0x4000, which is 1.0 in
    // 2.14 fixed point.
    EXPECT_EQ(hex(t), "0001" "0000" "00000000" "00000000" "0000" "00000022" "00000000" "00000000" "00000000"
                      "00000000"
                      "00000001" "0000" "0000000a"
                      "0a000006" "0001"
                      "0200004000");
    ASSERT_EQ(p.colors().size(), 1u);
    EXPECT_EQ(p.colors()[0], ts::Color(1, 0, 0, 1));
    ASSERT_EQ(p.shapes().size(), 1u);
    // The outline handed out for the layer glyph has lost its red fill, because the colour now
    // lives in the paint.
    EXPECT_EQ(p.shapes()[0].body, ts::Shape::defaultBody());
}

TEST(ColrWrite, BlackGlyphsAndEmptyListsGiveAnEmptyBaseList)
{
    Glyphs g;
    g.shape(g.add("a"), box(0, 0, 10, 10), ts::Shape::defaultBody());
    // The two rounds must give the same table: a glyph whose shape has the default fill is not a
    // colour glyph, so it counts as little as having no glyph at all.
    for (bool withGlyph : {false, true}) {
        Glyphs empty;
        ot::Colr1Processor p(withGlyph ? g.list : empty.list, false);
        p.recalc();
        std::string const t = build(p);
        // 34 bytes of header plus the 4-byte count of the base glyph list. That list is still
        // present, at offset 34 with a count of 0, while the layer list offset at byte 18 stays 0.
        EXPECT_EQ(t.size(), 38u);
        EXPECT_EQ(sfnttest::get32(t, 14), 34u);
        EXPECT_EQ(sfnttest::get32(t, 18), 0u);
        EXPECT_EQ(sfnttest::get32(t, 34), 0u);
        EXPECT_TRUE(p.shapes().empty());
    }
}

TEST(ColrWrite, OutlinesAreSharedUnlessUnique)
{
    for (bool unique : {false, true}) {
        Glyphs g;
        // Both glyphs have the same box and colour and differ only in their matrix, so a shared
        // outline proves that the matrix is left out of the comparison.
        g.shape(g.add("a"), box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)), ts::Matrix(1, 0, 0, 1, 10.7, -10.7));
        g.shape(g.add("b"), box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)), ts::Matrix(1, 0, 0, 1, 50, 0));
        ot::Colr1Processor p(g.list, unique);
        p.recalc();
        EXPECT_EQ(p.shapes().size(), unique ? 2u : 1u);
        // The unique flag also stops colours from being shared: two equal reds then take two
        // entries.
        EXPECT_EQ(p.colors().size(), unique ? 2u : 1u);
        auto const& b = p.builder();
        auto* t = dynamic_cast<ot::PaintTranslate*>(b.paintList.at(size_t(b.masters.front().rootPaint)));
        ASSERT_NE(t, nullptr);
        // Offsets are cut towards zero: 10.7 gives 10, where rounding would give 11, and -10.7
        // gives -10, where rounding down would give -11.
        EXPECT_EQ(t->dx.value, 10);
        EXPECT_EQ(t->dy.value, -10);
    }
}

TEST(ColrWrite, TransformsPickTheSmallestPaint)
{
    // Expected choices: 14 is a translation, 16 a scale per axis, 20 one scale for both axes and
    // 12 a full matrix. A matrix that both scales and moves, such as the one with 2 and 5, also
    // needs format 12. The small scale fields are 2.14 fixed point and end just below 2; the small
    // offsets are signed 16-bit and end at 32767.
    struct Case {
        ts::Matrix m;
        int format; // 0: no transform paint
        size_t transforms;
    } const cases[] = {
        {ts::Matrix(), 0, 0},
        {ts::Matrix(1, 0, 0, 1, 10.7, -10.7), 14, 0},
        {ts::Matrix(1.5, 0, 0, 0.75, 0, 0), 16, 0},
        {ts::Matrix(0.5, 0, 0, 0.5, 0, 0), 20, 0},
        {ts::Matrix(0, 1, -1, 0, 0, 0), 12, 1},
        {ts::Matrix(2, 0, 0, 2, 5, 5), 12, 1},
        // Beyond the small fields: a scale of 2.5 and a translation past 16 bits.
        {ts::Matrix(2.5, 0, 0, 1.5, 0, 0), 12, 1},
        {ts::Matrix(1, 0, 0, 1, 40000, 0), 12, 1},
    };
    for (Case const& c : cases) {
        Glyphs g;
        g.shape(g.add("a"), box(0, 0, 100, 100), solid(ts::Color(0, 0, 1, 1)), c.m);
        ot::Colr1Processor p(g.list, false);
        p.recalc();
        std::vector<int> const f = formats(p.builder());
        std::vector<int> expected = {10, 2};
        // The transform wraps the glyph paint, so it goes in front; an identity matrix adds no
        // paint at all.
        if (c.format) expected.insert(expected.begin(), c.format);
        EXPECT_EQ(f, expected) << c.format;
        // Only the full matrix has an entry in transformList; the smaller formats carry their
        // values in the paint itself.
        EXPECT_EQ(p.builder().transformList.size(), c.transforms);
        if (c.format == 20) {
            auto* s = static_cast<ot::PaintScale*>(p.builder().paintList[0]);
            // 0.5 in 2.14 fixed point is 0.5 * 16384 = 8192, or 0x2000. The uniform scale is held
            // in the same PaintScale type and read from scaleX.
            EXPECT_EQ(s->scaleX.value.value, 0x2000);
        }
    }
}

TEST(ColrWrite, AlphaTravelsInThePaintAndThePaletteStaysOpaque)
{
    Glyphs g;
    g.shape(g.add("a"), box(0, 0, 10, 10), solid(ts::Color(1.2, -0.1, 0, 0.5)));
    ot::Colr1Processor p(g.list, false);
    p.recalc();
    auto* s = dynamic_cast<ot::PaintSolid*>(p.builder().paintList.back());
    ASSERT_NE(s, nullptr);
    // Alpha passes through a byte first: 0.5 becomes 128, and 128 / 255 * 16384 is 8224.25, stored
    // as 0x2020. Converting 0.5 directly would give 0x2000.
    EXPECT_EQ(s->color.alpha.value.value, 0x2020);
    ASSERT_EQ(p.colors().size(), 1u);
    EXPECT_EQ(p.colors()[0].a, 1.0);
    // The key has four hex digits for each of red, green and blue, taken after clamping (1.2 to 1,
    // -0.1 to 0), and none for alpha. Colours that differ just in alpha therefore get the same
    // key.
    EXPECT_EQ(p.builder().colorRecordMap.begin()->first, "#ffff00000000");
}

TEST(ColrWrite, ManyLayersAreGroupedInTwoLevels)
{
    Glyphs g;
    ts::Glyph* a = g.add("a");
    // The layer count of a PaintColrLayers is one byte, so 255 is its limit and 256 shapes are the
    // smallest number that needs a second level.
    for (int i = 0; i < 256; ++i) g.shape(a, box(i, 0, 1, 1), solid(ts::Color(1, 0, 0, 1)));
    ot::Colr1Processor p(g.list, false);
    p.recalc();
    auto const& b = p.builder();
    auto* root = dynamic_cast<ot::PaintColrLayers*>(b.paintList.at(size_t(b.masters.front().rootPaint)));
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->numLayers, 2);
    // Two lookups are needed: firstLayerIndex points into layerList, and the entry found there is
    // an index into paintList.
    auto* g0 = dynamic_cast<ot::PaintColrLayers*>(b.paintList.at(b.layerList.at(root->firstLayerIndex)));
    auto* g1 = dynamic_cast<ot::PaintColrLayers*>(b.paintList.at(b.layerList.at(root->firstLayerIndex + 1)));
    ASSERT_TRUE(g0 && g1);
    EXPECT_EQ(g0->numLayers, 255);
    EXPECT_EQ(g1->numLayers, 1);
    // Read back, the glyph has all 256 components.
    std::string const colr = build(p);
    colrtest::LoadedFont f(sfnttest::makeSfnt({{"head", sfnttest::headTable()}, {"COLR", colr}, {"CPAL", [] {
                                                     ot::tCpal c;
                                                     c.appendColor(ot::COLRcolor(255, 0, 0, 255));
                                                     std::stringstream o;
                                                     ot::Stream s(static_cast<std::ostream*>(&o));
                                                     c.put(&s);
                                                     return o.str();
                                                 }()}}));
    EXPECT_EQ(ot::colr_of(f.file.get(), true)->glyphs.at(0).componentsV1.size(), 256u);
}

TEST(ColrWrite, EqualChainsAreMerged)
{
    Glyphs g;
    g.shape(g.add("a"), box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)));
    g.shape(g.add("b"), box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)));
    ot::Colr1Processor p(g.list, false);
    p.recalc();
    auto const& b = p.builder();
    // One PaintGlyph and one PaintSolid serve both glyphs. Each glyph still has its own record in
    // masters, and the two records name the same root paint.
    EXPECT_EQ(b.paintList.size(), 2u);
    ASSERT_EQ(b.masters.size(), 2u);
    EXPECT_EQ(b.masters.front().rootPaint, b.masters.back().rootPaint);
}

TEST(ColrWrite, WrittenTablesReadTheSameInFontToolsAndPassOts)
{
    // Five glyphs: fills of every kind, a transform, a reference to another colour glyph.
    Glyphs g;
    g.add(".notdef");
    ts::Glyph* a = g.add("a");
    g.shape(a, box(0, 0, 100, 100), solid(ts::Color(1, 0, 0, 1)));
    ts::Brush lin(ts::Brush::Gradient);
    lin.gradient.kind = 1;
    lin.gradient.spread = ts::Gradient::Reflect;
    lin.gradient.start = ts::Point(0, 0);
    lin.gradient.finish = ts::Point(100, 0);
    lin.gradient.stops = {{0, ts::Color(1, 0, 0, 1)}, {1, ts::Color(0, 0, 1, 0.5)}};
    g.shape(a, box(10, 10, 50, 50), lin, ts::Matrix(1, 0.5, 0, 1, 0, 0));
    ts::Glyph* b = g.add("b");
    ts::Brush rad(ts::Brush::Gradient);
    rad.gradient.kind = 2;
    rad.gradient.start = ts::Point(20, 30);
    rad.gradient.finish = ts::Point(40, 50);
    rad.gradient.focal_radius = 5;
    rad.gradient.center_radius = 80;
    rad.gradient.stops = {{0, ts::Color(0, 1, 0, 1)}, {1, ts::Color(1, 1, 1, 1)}};
    g.shape(b, box(0, 0, 60, 60), rad);
    ts::Brush sweep(ts::Brush::Gradient);
    sweep.gradient.kind = 3;
    sweep.gradient.start = ts::Point(30, 30);
    sweep.gradient.angle = 180;
    sweep.gradient.stops = {{0, ts::Color(0, 0, 0, 1)}, {1, ts::Color(1, 1, 0, 1)}};
    g.shape(b, box(5, 5, 20, 20), sweep, ts::Matrix(1, 0, 0, 1, 7, 8));
    ts::Glyph* c = g.add("c");
    // Glyph c places one colour glyph, a, and one glyph without a colour fill, d, which is added
    // after c and so is referred to before it appears in the list.
    c->components.emplace_back("a", ts::Matrix(1, 0, 0, 1, 100, 0));
    c->components.emplace_back("d", ts::Matrix());
    g.shape(c, box(0, 0, 5, 5), solid(ts::Color(0, 0, 1, 1)));
    g.add("d")->tsDataCreate()->addShape(box(0, 0, 1, 1));

    ot::Colr1Processor p(g.list, false);
    p.recalc();
    std::string const colr = build(p);
    ot::tCpal cpal;
    cpal.init();
    // Paints name a colour by its position in colors(), so the palette has to be filled in exactly
    // that order.
    for (ts::Color const& col : p.colors()) cpal.appendColor(ot::COLRcolor(col));
    std::stringstream cpalOut;
    ot::Stream cs(static_cast<std::ostream*>(&cpalOut));
    cpal.put(&cs);

    std::string const dir = testing::TempDir();
    sfnttest::writeFile(dir + "written.colr", colr);
    sfnttest::writeFile(dir + "written.cpal", cpalOut.str());
    std::string const fontPath = dir + "written_colr.ttf";
    std::string const dump = colrtest::shell(std::string(ORVANTA_PYTHON) + " " + colrtest::script() + " splice " +
                                             colrtest::fixtures() + "/plain.ttf " + dir + "written.colr " + dir +
                                             "written.cpal " + fontPath + " 2>&1");
    std::string const v1 = colrtest::linesWith(dump, "v1 ");
    ASSERT_FALSE(v1.empty()) << dump;
    sfnttest::expectSameLines(colrtest::paintDump(colr), v1, "written paint graph");
    EXPECT_NE(v1.find("11(1)"), std::string::npos) << "glyph c places colour glyph a";
    std::string const ots = colrtest::shell("ots-sanitize " + fontPath + " >/dev/null 2>&1; echo $?");
    EXPECT_EQ(ots, "0\n") << colrtest::shell("ots-sanitize " + fontPath + " 2>&1");

    // Our reader gives back the fills.
    colrtest::LoadedFont f(sfnttest::readFile(fontPath));
    ot::tColr* t = ot::colr_of(f.file.get(), true);
    ASSERT_NE(t, nullptr);
    ot::tCpal* readCpal = ot::cpal_of(f.file.get(), false);
    auto const& ga = t->glyphs.at(1).componentsV1;
    ASSERT_EQ(ga.size(), 2u);
    ts::Brush back;
    // Components come bottom first, so back() is the shape added last: the linear gradient here
    // and the sweep for glyph b.
    ga.back().brush.brush(back, readCpal);
    EXPECT_EQ(back.gradient.kind, 1);
    EXPECT_EQ(back.gradient.spread, ts::Gradient::Reflect);
    EXPECT_EQ(back.gradient.finish, ts::Point(100, 0));
    // The tolerance is tight enough to tell 128 / 255, about 0.502, from the 0.5 that went in.
    EXPECT_NEAR(back.gradient.stops[1].color.a, 128 / 255.0, 1e-3);
    EXPECT_NEAR(ga.back().transform.mtx().xyScale, 0.5, 1e-9);
    auto const& gb = t->glyphs.at(2).componentsV1;
    ASSERT_EQ(gb.size(), 2u);
    ts::Brush sw;
    gb.back().brush.brush(sw, readCpal);
    EXPECT_EQ(sw.gradient.kind, 3);
    // The sweep went in with an angle of 180 and is read back as -180, so the sign is not kept
    // over a round trip.
    EXPECT_NEAR(sw.gradient.angle, -180, 0.02);
    EXPECT_NEAR(gb.back().transform.mtx().xOffset, 7, 1e-9);
}

TEST(ColrWrite, Version0RecordsComeFromGlyphValues)
{
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    // Null entries stand for indices without a glyph; recalcVersion0 has to step over them.
    std::vector<ts::Glyph*> list(14, nullptr);
    auto at = [&](size_t i) {
        owned.emplace_back(new ts::Glyph("g" + std::to_string(i)));
        list[i] = owned.back().get();
        return list[i];
    };
    ts::Glyph* base = at(2);
    base->values["color_index"] = 10;
    // Layers are the glyphs 10, 11 and 12, counting up from color_index. Number 11 is null and is
    // dropped, which leaves two layer records instead of three.
    base->values["color_count"] = 3;
    for (size_t i : {10, 12}) {
        ts::Glyph* l = at(i);
        // Green and blue are not set and count as 0, so both layers are opaque red and share one
        // palette entry.
        l->values["color_r"] = 255;
        l->values["color_a"] = 255;
    }
    at(5)->values["color_index"] = 12; // no count: a record without layers
    ot::tColr t;
    ot::tCpal cpal;
    t.recalcVersion0(list, &cpal);
    EXPECT_EQ(t.numLayerRecords, 2u);
    ASSERT_EQ(t.glyphs.at(2).components.size(), 2u);
    EXPECT_EQ(t.glyphs.at(2).components[0].paletteIndex, t.glyphs.at(2).components[1].paletteIndex);
    EXPECT_EQ(t.glyphs.at(5).components.size(), 0u);
    // The missing count has been written back into the glyph as 0; at() would throw if it were
    // still absent.
    EXPECT_EQ(list[5]->values.at("color_count"), 0);
    ASSERT_EQ(cpal.palettes.at(0).size(), 1u);
    EXPECT_TRUE(cpal.palettes[0][0].sameBytes(ot::COLRcolor(255, 0, 0, 255)));
    std::stringstream out;
    ot::Stream s(static_cast<std::ostream*>(&out));
    t.put(&s);
    // Base records start at 14, after the header, and layer records at 26, after two base records
    // of 6 bytes. Glyph 2 has layers 0 and 1; glyph 5 has first layer 2 and a count of 0. The
    // layer records follow: glyphs 10 and 12, both with entry 0.
    EXPECT_EQ(hex(out.str()), "0000" "0002" "0000000e" "0000001a" "0002"
                              "0002" "0000" "0002" "0005" "0002" "0000"
                              "000a" "0000" "000c" "0000");
    ot::tColr noStream;
    EXPECT_EQ(codeOf([&] { noStream.put(nullptr); }), 6);
}

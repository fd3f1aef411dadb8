// COLR value and paint records: clamping, palette resolution, gradient conversion both ways,
// alpha products, keys and binary lengths.
#include "colr_test_util.h"

#include "tessaron/geometry/Brush.h"

#include <gtest/gtest.h>

namespace {

std::string bytesOf(std::initializer_list<int> v)
{
    return sfnttest::bytes(v);
}

// Two entries, opaque red and half-transparent blue, so index 2 is the first one past the end.
ot::tCpal palette()
{
    ot::tCpal t;
    t.appendColor(ot::COLRcolor(255, 0, 0, 255));
    t.appendColor(ot::COLRcolor(0, 0, 255, 128));
    return t;
}

ts::Brush gradient(int kind, ts::Gradient::Spread spread = ts::Gradient::Pad)
{
    ts::Brush b(ts::Brush::Gradient);
    b.gradient.kind = kind;
    b.gradient.spread = spread;
    b.gradient.stops = {{0, ts::Color(1, 0, 0, 1)}, {1, ts::Color(0, 0, 1, 0.5)}};
    return b;
}

} // namespace

TEST(ColrRecords, StopOffsetsAreClampedWhenRead)
{
    struct Case {
        int raw;
        int16_t stored;
        // F2Dot14 values are the raw word divided by 0x4000: 0x5000 is 1.25 and is stored as 1.0,
        // while readOffset keeps the value from before the clamp.
        double read;
    } const cases[] = {{0x5000, 0x4000, 1.25}, {-0x2000, 0, -0.5}, {0x2000, 0x2000, 0.5}};
    for (Case const& c : cases) {
        // Big-endian offset, palette index 1, alpha 1.0. The masks turn a negative offset into its
        // two's complement bytes, so -0x2000 becomes E0 00.
        std::string const data = bytesOf({(c.raw >> 8) & 0xFF, c.raw & 0xFF, 0, 1, 0x40, 0});
        std::istringstream in(data);
        ot::Stream s(&in);
        ot::ColorStop stop;
        stop.get(&s, false);
        EXPECT_EQ(stop.stopOffset.value.value, c.stored) << c.raw;
        EXPECT_DOUBLE_EQ(stop.readOffset, c.read) << c.raw;
        EXPECT_EQ(stop.color.paletteIndex, 1);
    }
    // Stops built from library stops are not clamped.
    ot::ColorSet set;
    ot::ColorStop built(ts::GradientStop(1.5, ts::Color(1, 0, 0, 1)), set);
    EXPECT_EQ(built.stopOffset.value.value, ot::F2_14(1.5).value);
}

TEST(ColrRecords, PaletteReferencesResolveOrGiveTransparentBlack)
{
    ot::tCpal const t = palette();
    ot::ColorIndex c;
    c.paletteIndex = 1;
    c.alpha = ot::f2dot14(0.5);
    ts::Color const got = c.color(&t);
    EXPECT_EQ(got.b, 1.0);
    // The record's alpha multiplies the palette's own: 0.5 * 128/255 is about 0.251.
    EXPECT_NEAR(got.a, 0.5 * 128 / 255.0, 1e-12);
    c.paletteIndex = 2;
    EXPECT_EQ(c.color(&t), ts::Color(0, 0, 0, 0));
    EXPECT_EQ(c.color(nullptr), ts::Color(0, 0, 0, 0));
    // COLR reserves 0xFFFF for the text foreground colour, so it is not treated as out of range
    // the way 2 is.
    c.paletteIndex = 0xFFFF;
    ts::Color const fg = c.color(&t);
    EXPECT_EQ(fg.a, 1.0);
    EXPECT_EQ(fg.r, 0.0);
}

TEST(ColrRecords, GradientsConvertBothWays)
{
    ot::ColorSet set;
    // Linear: the third point turns the vector a quarter turn; reading gives the points back.
    ts::Brush lin = gradient(1, ts::Gradient::Reflect);
    lin.gradient.start = ts::Point(0, 0);
    lin.gradient.finish = ts::Point(100, 0);
    ot::ColorBrush b(lin, set);
    EXPECT_EQ(b.kind, ot::ColorBrush::Linear);
    EXPECT_EQ(b.x2.value, 0);
    // The vector (100, 0) turned clockwise gives (0, -100). With the third point at a right angle
    // to the vector, the gradient is not skewed, so the finish point can be read back unchanged.
    EXPECT_EQ(b.y2.value, -100);
    EXPECT_EQ(b.colorLine.extend, 2);
    EXPECT_EQ(b.colorLine.colorStops[1].color.alpha.value.value, 0x4000) << "alpha lives in the palette";
    EXPECT_EQ(set.size(), 2u);
    ot::tCpal cpal;
    // The palette is filled only after the conversion, because converting the brush is what adds
    // its colours to the set that the stops' indices refer to.
    for (ot::COLRcolor const& c : ot::palette_of(set)) cpal.appendColor(c);
    ts::Brush back;
    b.brush(back, &cpal);
    EXPECT_EQ(back.gradient.start, ts::Point(0, 0));
    EXPECT_EQ(back.gradient.finish, ts::Point(100, 0));
    EXPECT_EQ(back.gradient.spread, ts::Gradient::Reflect);
    // The palette stores alpha as a byte, so 0.5 comes back as 128/255, about 0.502, and not
    // exactly.
    EXPECT_NEAR(back.gradient.stops[1].color.a, 128 / 255.0, 1e-12);

    // Sweep: 180 degrees ends at 90 and reads back as -180.
    ts::Brush sweep = gradient(3);
    sweep.gradient.angle = 180;
    ot::ColorBrush s(sweep, set);
    // COLR counts 180 degrees as 1.0, so -1.5 to 0.5 spans 2.0, a whole turn. The angle returns as
    // -180, the same direction as 180, so the test cannot expect the number it put in.
    EXPECT_EQ(s.startAngle.value.value, ot::F2_14(-1.5).value);
    EXPECT_EQ(s.endAngle.value.value, ot::F2_14(0.5).value);
    ts::Brush sb;
    s.brush(sb, &cpal);
    EXPECT_NEAR(sb.gradient.angle, -180, 1e-9);

    // An extend that is no spread reads as pad; a radial keeps its radii.
    ts::Brush rad = gradient(2);
    rad.gradient.focal_radius = 5;
    rad.gradient.center_radius = 70;
    ot::ColorBrush r(rad, set);
    // Set by hand after the conversion: COLR defines only 0 to 2 (pad, repeat, reflect).
    r.colorLine.extend = 3;
    ts::Brush rb;
    r.brush(rb, &cpal);
    EXPECT_EQ(rb.gradient.spread, ts::Gradient::Pad);
    EXPECT_EQ(rb.gradient.focal_radius, 5);
    EXPECT_EQ(rb.gradient.center_radius, 70);
}

TEST(ColrRecords, AlphaProducts)
{
    ot::ColorBrush solid;
    solid.kind = ot::ColorBrush::Solid;
    // One step below 1.0: multiplying by 1.0 must give the same word back, with no bit lost to
    // rounding.
    solid.color.alpha = ot::VarF2Dot14(ot::F2_14::fromWord(0x3FFF));
    solid.multiplyAlpha(ot::f2dot14(1.0));
    EXPECT_EQ(solid.color.alpha.value.value, 0x3FFF);
    solid.color.alpha = ot::f2dot14(1.0);
    solid.multiplyAlpha(ot::f2dot14(0.5));
    EXPECT_EQ(solid.color.alpha.value.value, 0x2000);
    ot::ColorBrush none;
    // The solid holds alpha 0x2000 by now, so an unchanged 0x4000 shows that a brush whose kind
    // was never set ignores the product.
    none.multiplyColor(solid);
    EXPECT_EQ(none.color.alpha.value.value, 0x4000);
}

TEST(ColrRecords, KeysAndLengths)
{
    EXPECT_EQ(ot::VarF2Dot14(ot::F2_14::fromWord(0x2000)).key(), "0.5");
    EXPECT_EQ(ot::VarF2Dot14(ot::F2_14::fromWord(0x4000)).key(), "1");
    EXPECT_EQ(ot::VarShort(-12).key(), "-12");
    ot::PaintTable table(0);
    std::unique_ptr<ot::PaintBase> solid(table.factory(2));
    auto* s = static_cast<ot::PaintSolid*>(solid.get());
    s->color.paletteIndex = 3;
    s->color.alpha = ot::f2dot14(0.5);
    // The key is text made from the fields, so it is built after they are set; here it starts with
    // format 2, palette index 3 and alpha 0.5.
    s->buildKey();
    EXPECT_EQ(s->key, "2 3 0.5 0");
    // Paint formats run from 1 to 32; these are the neighbours on either side, and the factory
    // answers them with null.
    EXPECT_EQ(table.factory(0), nullptr);
    EXPECT_EQ(table.factory(33), nullptr);
    struct Case {
        int format;
        uint32_t length;
    } const cases[] = {{1, 6}, {2, 5}, {3, 9}, {4, 16}, {5, 20}, {8, 12}, {9, 16}, {10, 6}, {11, 3}, {12, 7},
                       {14, 8}, {15, 12}, {16, 8}, {19, 16}, {20, 6}, {23, 14}, {26, 10}, {27, 14}, {30, 12},
                       {31, 16}, {32, 8}};
    for (Case const& c : cases) {
        std::unique_ptr<ot::PaintBase> p(table.factory(uint8_t(c.format)));
        ASSERT_NE(p, nullptr) << c.format;
        EXPECT_EQ(p->length(), c.length) << c.format;
    }
    // Uniform scales read one value into both and write one.
    std::string const data = bytesOf({21, 0, 0, 10, 0x20, 0x00, 0, 0, 0, 7});
    std::istringstream in(data);
    ot::Stream st(&in);
    ot::PaintTable t(0);
    std::unique_ptr<ot::PaintBase> scale(t.factory(21));
    in.seekg(0);
    // Skips the format byte, which has already served to choose the class; get() reads from the
    // byte after it.
    in.get();
    // The child at offset 10 from the paint lies beyond these bytes: it is cut as missing, not read.
    t.limit = uint32_t(data.size());
    // The record's own fields are read before the child fails, so they can still be checked below.
    EXPECT_EQ(sfnttest::codeOf([&] { scale->get(&st); }), 2);
    auto* sc = static_cast<ot::PaintScale*>(scale.get());
    EXPECT_EQ(sc->scaleY.value.value, sc->scaleX.value.value);
    EXPECT_EQ(sc->paintOffset, 10u);
}

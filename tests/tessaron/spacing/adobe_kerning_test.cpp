// The correlation kerning method: its fixed-point arithmetic against hand-worked values, the
// reference space by case, golden values on DejaVu Sans, and monotonic checks on made glyphs.
#include "spacing_fixture.h"

#include "tessaron/raster/StatBitmap.h"
#include "tessaron/spacing/AdobeNewkernGlyphData.h"

#include <climits>
#include <cmath>

using namespace spacing_fixture;

TEST(AdobeKerning, FixedPointArithmetic)
{
    EXPECT_EQ(ts::fixmul(32768, 1), 1);
    EXPECT_EQ(ts::fixmul(-32768, 1), -1);
    EXPECT_EQ(ts::fixmul(32767, 1), 0);
    EXPECT_EQ(ts::fixmul(65536 * 3, 65536 * 5), 65536 * 15);
    EXPECT_EQ(ts::fixmul(INT32_MAX, INT32_MAX), INT32_MAX); // limited, not wrapped
    EXPECT_EQ(ts::fixdiv(1, 3), 21845);
    EXPECT_EQ(ts::fixdiv(-1, 3), -21845);
    EXPECT_EQ(ts::fixdiv(65536, 131072), 32768);
    EXPECT_EQ(ts::fixdiv(65536, 2), INT32_MAX);
    EXPECT_EQ(ts::fixdiv(INT32_MAX, 1), INT32_MAX);
    EXPECT_EQ(ts::CompDiv(2, 3), 2);   // 1.5 rounds away from zero
    EXPECT_EQ(ts::CompDiv(2, -3), -2);
    EXPECT_EQ(ts::CompDiv(4, 5), 1);
    EXPECT_EQ(ts::fixsqrt(9 * 65536), 3 * 65536);
    EXPECT_EQ(ts::fixsqrt(-4 * 65536), 2 * 65536);
    EXPECT_EQ(ts::fixsqrt(2 * 65536), 92681); // 1.41421 in 16.16, truncated
    EXPECT_EQ(ts::CHKOVF(int64_t(1) << 40), INT32_MAX);
    EXPECT_EQ(ts::CHKOVF(-(int64_t(1) << 40)), INT32_MIN);

    struct Size {
        int size, weight;
    };
    for (const Size& s : {Size{6, 0x7333}, Size{10, 0x7BBC}, Size{12, 0x8000}, Size{72, 0x8CCC}}) {
        ts::SPNormStruct norm;
        ts::initSPnorm(norm, s.size);
        EXPECT_EQ(norm.weight, s.weight) << s.size;
        EXPECT_EQ(norm.lowerSpace, 50);
        EXPECT_EQ(norm.upperSpace, 40);
        EXPECT_EQ(norm.lowerShift, 10);
    }
}

TEST(AdobeKerning, SpaceAndDistanceMeasures)
{
    // White of 4 and 16 units: roots 2 and 4, mean 3, space 9; a negative sum counts negatively.
    EXPECT_EQ(ts::kfspace({1, 8}, {3, 8}, 0, 1), 9);
    EXPECT_EQ(ts::kfspace({-8, -8}, {0, 0}, 0, 1), -4); // root of 8 is 2.83; the mean truncates to 2
    EXPECT_EQ(ts::kfspace({1}, {1}, 1, 0), 0);
    // A row without a profile on one side does not count.
    EXPECT_EQ(ts::kfspace({4, INT_MIN}, {0, 0}, 0, 1), 4);

    // The closest approach looks at neighbouring rows too.
    EXPECT_EQ(ts::minDistance(0, 2, 0, 2, {10, 10, 10}, {10, 2, 10}, 20, 0), 8);
    EXPECT_EQ(ts::minDistance(0, 2, 0, 2, {10, 10, 10}, {10, 2, 10}, 20, 9), 9);
    EXPECT_EQ(ts::minDistance(2, 1, 0, 5, {0}, {0}, 20, 7), 7);

    ts::kfRasterStruct rows;
    const ts::CharClass none;
    // Rows whose white after kerning by the base would fall below the gap raise the result.
    EXPECT_EQ(ts::CorDistance(0, 4, 0, 4, none, none, rows, {5, 5, 5, 5, 5}, {5, 5, 1, 5, 5}, 0, 4, 10, 10, 0), 4);
    EXPECT_EQ(ts::CorDistance(0, 4, 0, 4, none, none, rows, {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, 0, 4, 10, 10, -3), 0);
    EXPECT_EQ(ts::CorDistance(0, 4, 0, 4, none, none, rows, {50, 50, 50, 50, 50}, {50, 50, 50, 50, 50}, 0, 4, 10, 10,
                              -3),
              -4);
    // The top row is the mark of a missing profile: trimmed, never read as a distance.
    EXPECT_EQ(ts::CorDistance(0, 2, 0, 2, none, none, rows, {50, 50, INT_MIN}, {50, 50, INT_MAX}, 0, 2, 10, 10, 5), 5);
    // One row alone.
    EXPECT_EQ(ts::CorDistance(0, 0, 0, 0, none, none, rows, {3}, {3}, 0, 0, 10, 10, 0), 4);
}

TEST(AdobeKerning, ReferenceSpaceByCase)
{
    ts::SPNormStruct norm;
    ts::initSPnorm(norm, 10);
    norm.weight = 0; // the distance itself
    norm.lowerSpace = 60;
    norm.upperSpace = 30;
    ts::kfRasterStruct rows;
    rows.rows = 3;
    const std::vector<int> p(3, 0), q(3, 0);
    const ts::CharClass upper{true, false, false, false}, lower{false, true, false, false}, figure;
    struct Case {
        ts::CharClass l, r;
        int want;
    };
    for (const Case& c : {Case{upper, upper, 30}, Case{upper, lower, 45}, Case{lower, upper, 45},
                          Case{lower, lower, 60}, Case{figure, figure, 60}, Case{upper, figure, 30}})
        EXPECT_EQ(ts::hzkern1(0, 2, 0, 2, 0, p, q, rows, c.l, c.r, norm), c.want) << c.l.upper << c.r.upper;
}

TEST(AdobeKerning, GlyphDataRows)
{
    Handmade h;
    const ts::Glyph* g = h.add("I", {rect(100, 0, 300, 700)}, 400, {0x49});
    Raster r;
    ts::BBox box;
    ts::Bitmap bits;
    r.rasterize(g, &h.package, 100, box, bits, false);
    ts::StatBitmap profile(box, &bits);
    profile.process();
    const ts::AdobeNewkernGlyphData data(g, profile, 10);
    EXPECT_TRUE(data.upper);
    EXPECT_FALSE(data.lowerOrSmall);
    ASSERT_EQ(data.leftProfile.size(), profile.rows.size());
    EXPECT_EQ(data.leftProfile[3], profile.rows[3].left * 10);

    ts::kfCharacter c;
    data.getData(box.y - 2, box.y + 3, c, ts::AdobeNewkernGlyphData::bothSides);
    ASSERT_EQ(c.left.size(), 6u);
    EXPECT_EQ(c.left[0], INT_MAX);
    EXPECT_EQ(c.right[1], INT_MIN);
    EXPECT_EQ(c.left[2], data.leftProfile[0]);
    EXPECT_TRUE(c.charClass.upper);
    ts::kfCharacter only;
    data.getData(box.y, box.y + box.height, only, ts::AdobeNewkernGlyphData::leftSide);
    EXPECT_TRUE(only.right.empty());
    // The record above the bitmap is never copied.
    EXPECT_EQ(only.left.back(), INT_MAX);
}

TEST(AdobeKerning, ReferenceSpacesFromTheFont)
{
    // No "o" nor "O": the constants stay.
    Handmade bare;
    bare.add("x", {rect(0, 0, 400, 500)}, 600, {0x78});
    Raster r;
    r.initAdobeKerning(&bare.package, 100);
    EXPECT_EQ(r.norm.lowerSpace, 50);
    EXPECT_EQ(r.norm.upperSpace, 40);
    EXPECT_EQ(r.norm.weight, 0x7BBC);
    EXPECT_EQ(r.adobeResolution, 100);
    EXPECT_EQ(r.unitsPerEm, 1000);

    Handmade h;
    ts::Glyph* o = h.add("o", {rect(60, 0, 440, 500)}, 500, {0x6F});
    ts::Glyph* O = new ts::Glyph;
    O->name = "O";
    O->unicodes = {0x4F};
    h.font->addGlyph(O); // no outline data at all
    Raster r2;
    r2.initAdobeKerning(&h.package, 100);
    EXPECT_EQ(r2.norm.lowerSpace, 60 + 500 - 440);
    EXPECT_EQ(r2.norm.upperSpace, 0);
    EXPECT_EQ(r2.norm.lowerShift, 10);
    // The layer's own width wins over the glyph's.
    o->tsData()->activeLayer()->hasAdvanceWidth = true;
    o->tsData()->activeLayer()->advanceWidth = 540;
    Raster r3;
    r3.initAdobeKerning(&h.package, 100);
    EXPECT_EQ(r3.norm.lowerSpace, 60 + 540 - 440);
    EXPECT_EQ(ts::_sidebearings(o->tsData()->activeLayer(), 9), 60 + 540 - 440);
    EXPECT_EQ(ts::_sidebearings(nullptr, 9), 0);
    // A second call at the same resolution keeps what the first measured.
    o->tsData()->activeLayer()->advanceWidth = 800;
    r3.initAdobeKerning(&h.package, 100);
    EXPECT_EQ(r3.norm.lowerSpace, 60 + 540 - 440);
}

TEST(AdobeKerning, GoldenValuesOnARealFont)
{
    Loaded dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    Raster raster;
    const ts::Options::AutokerningOptions options = kerningOptions();
    auto kern = [&](const char* l, const char* r) {
        return raster.autoKerningAdobe(dejavu.glyph(l), dejavu.glyph(r), dejavu.package.get(), options);
    };
    EXPECT_EQ(kern("T", "o"), -126);
    EXPECT_EQ(kern("A", "V"), -125);
    EXPECT_EQ(kern("L", "T"), -222);
    EXPECT_EQ(kern("H", "H"), 0);
    EXPECT_EQ(kern("o", "o"), 0);
    EXPECT_EQ(raster.adobeResolution, 100);
}

TEST(AdobeKerning, MoreWhiteMeansMoreKerningAndTheLimits)
{
    const ts::Options::AutokerningOptions options = kerningOptions();
    double previous = 1;
    std::vector<double> values;
    for (double stem : {300.0, 200.0, 100.0, 50.0}) {
        // A T whose bar stands over a lower block: a thinner stem leaves more white under the bar.
        Handmade h;
        const ts::Glyph* T =
            h.add("T", {rect(0, 600, 600, 700), rect(300 - stem / 2, 0, 300 + stem / 2, 700)}, 600, {0x54});
        const ts::Glyph* block = h.add("H", {rect(0, 0, 300, 500)}, 300, {0x48});
        Raster r;
        // A reference gap wide enough that the lower limit stays out of the way.
        r.defaultGap = r.gaps.upperUpper = 300;
        const double k = r.autoKerningAdobe(T, block, &h.package, options);
        values.push_back(k);
        EXPECT_LE(k, previous) << stem;
        EXPECT_GE(k, std::trunc(-1.95 * r.getKerningGap(T, block))) << stem;
        previous = k;
    }
    EXPECT_LT(values.back(), values.front());
    {
        // A narrow reference gap limits the value to -1.95 gaps.
        Handmade h;
        const ts::Glyph* T = h.add("T", {rect(0, 600, 600, 700), rect(275, 0, 325, 700)}, 600, {0x54});
        const ts::Glyph* block = h.add("H", {rect(0, 0, 300, 500)}, 300, {0x48});
        Raster r;
        r.defaultGap = r.gaps.upperUpper = 20;
        EXPECT_EQ(r.autoKerningAdobe(T, block, &h.package, options), -39);
    }

    Handmade h;
    const ts::Glyph* a = h.add("I", {rect(0, 0, 300, 700)}, 300, {0x49});
    const ts::Glyph* far = h.add("J", {rect(0, 800, 100, 900)}, 300, {0x4A});
    Raster r;
    // Two solid blocks have no white between their boxes: the method asks to loosen them.
    EXPECT_EQ(r.autoKerningAdobe(a, a, &h.package, options), 0);
    ts::Options::AutokerningOptions loose = options;
    loose.allowPositive = true;
    EXPECT_GT(r.autoKerningAdobe(a, a, &h.package, loose), 0);
    EXPECT_EQ(r.autoKerningAdobe(a, far, &h.package, loose), 0);
    EXPECT_EQ(r.autoKerningAdobe(nullptr, a, &h.package, options), 0);
    EXPECT_EQ(r.autoKerningAdobe(a, a, nullptr, options), 0);
    ts::Options::AutokerningOptions strict = loose;
    strict.threshold = 1;
    EXPECT_EQ(r.autoKerningAdobe(a, a, &h.package, strict), 0);
}

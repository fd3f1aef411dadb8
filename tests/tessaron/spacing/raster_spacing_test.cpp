// Reference gaps, bitmap auto-kerning, automatic side bearings and the other measures on glyph
// bitmaps: golden values on DejaVu Sans (a fixed Debian font), and monotonic checks on glyphs
// made for the test.
#include "spacing_fixture.h"

#include "tessaron/raster/StatBitmap.h"

using namespace spacing_fixture;
using N = ts::Node;
using ts::Raster;

TEST(RasterSpacing, ReferenceGapsOfARealFont)
{
    Loaded dejavu("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    Raster raster;
    ts::SpaceData gaps;
    const double general = raster.whiteSpace(dejavu.package.get(), gaps);
    EXPECT_NEAR(general, 0.7 * gaps.upperUpper + 0.3 * gaps.lowerLower, 1e-9);
    EXPECT_NEAR(gaps.upperUpper, 372.24, 0.01);
    EXPECT_NEAR(gaps.lowerLower, 320.328, 0.01);
    EXPECT_NEAR(gaps.upperLower, 353.808, 0.01);
    EXPECT_NEAR(gaps.lowerUpper, 338.76, 0.01);
    EXPECT_EQ(raster.whiteSpace(nullptr, gaps), 0);

    // The white between the ink of L and T exceeds 1.2 reference gaps; A and V, with their wide
    // reference gap, stay within the threshold, as do two straight stems.
    const ts::Options::AutokerningOptions options = kerningOptions();
    auto kern = [&](const char* l, const char* r) {
        return raster.autoKerningOV(dejavu.glyph(l), dejavu.glyph(r), dejavu.package.get(), options);
    };
    EXPECT_NEAR(kern("L", "T"), -39.712, 0.01);
    EXPECT_EQ(kern("A", "V"), 0);
    EXPECT_EQ(kern("H", "H"), 0);
    EXPECT_GT(raster.defaultGap, 0);

    EXPECT_NEAR(raster.weight(dejavu.package.get(), 100), 339.8475, 0.01);

    ts::Options::AutometricsOptions metrics;
    metrics.leftFactor = metrics.rightFactor = 0.08;
    double lsb = -1, rsb = -1, advance = -1;
    ASSERT_TRUE(raster.autoMetrics(lsb, rsb, advance, dejavu.glyph("n"), dejavu.package.get(), metrics));
    EXPECT_NEAR(lsb, 243.5, 0.01);
    EXPECT_NEAR(rsb, 243.5, 0.01);
    EXPECT_NEAR(advance, 1425, 0.01);

    double left = -1, right = -1;
    ASSERT_TRUE(Raster::getOpticalDifference(dejavu.package.get(), dejavu.glyph("o"), dejavu.glyph("o"), left, right));
    EXPECT_EQ(left, 0);
    EXPECT_EQ(right, 0);
    // c differs from o on its open right side far more than on its left.
    ASSERT_TRUE(Raster::getOpticalDifference(dejavu.package.get(), dejavu.glyph("o"), dejavu.glyph("c"), left, right));
    EXPECT_GT(right, 2 * left);
}

TEST(RasterSpacing, FallbackGapsAndTheFoot)
{
    Handmade bare;
    bare.add("x", {rect(0, 0, 400, 500)}, 600, {0x78});
    Raster raster;
    ts::SpaceData gaps;
    const double general = raster.whiteSpace(&bare.package, gaps);
    const double want = 0.9 * 0.22 * bare.font->averageWidth();
    EXPECT_GT(want, 0);
    for (double g : {gaps.upperUpper, gaps.lowerLower, gaps.upperLower, gaps.lowerUpper, general})
        EXPECT_NEAR(g, want, 1e-9);

    // An "n" whose bottom reaches five pixels (at 100 per em) further left than its middle halves
    // every gap; the uppercase gap stays 0.22 of the mean advance without an "H".
    for (bool foot : {false, true}) {
        Handmade h;
        if (foot)
            h.add("n", {rect(50, 0, 130, 500), rect(370, 0, 450, 500), rect(50, 420, 450, 500), rect(0, 0, 130, 40)},
                  500, {0x6E});
        else
            h.add("n", {rect(50, 0, 130, 500), rect(370, 0, 450, 500), rect(50, 420, 450, 500)}, 500, {0x6E});
        Raster r;
        ts::SpaceData out;
        r.whiteSpace(&h.package, out);
        EXPECT_NEAR(out.upperUpper, (foot ? 0.5 : 0.9) * 0.22 * 500, 1e-9) << foot;
    }
}

TEST(RasterSpacing, ReferenceGapByCase)
{
    Raster r;
    r.gaps = {1, 2, 3, 4};
    r.defaultGap = 9;
    struct Case {
        bool lu, ll, ru, rl;
        double want;
    };
    for (const Case& c : {Case{true, false, true, false, 1}, Case{true, false, false, true, 3},
                          Case{false, true, true, false, 4}, Case{false, true, false, true, 2},
                          Case{true, true, false, true, 3}, Case{false, false, false, true, 9},
                          Case{true, false, false, false, 9}})
        EXPECT_EQ(r.getKerningGap(c.lu, c.ll, c.ru, c.rl), c.want) << c.lu << c.ll << c.ru << c.rl;
    Handmade h;
    const ts::Glyph* five = h.add("five", {rect(0, 0, 100, 100)}, 200, {0x35});
    const ts::Glyph* a = h.add("a", {rect(0, 0, 100, 100)}, 200, {0x61});
    const ts::Glyph* sc = h.add("a.sc", {rect(0, 0, 100, 100)}, 200);
    const ts::Glyph* A = h.add("A", {rect(0, 0, 100, 100)}, 200, {0x41});
    EXPECT_EQ(r.getKerningGap(five, a), 9);
    EXPECT_EQ(r.getKerningGap(A, sc), 3);
    EXPECT_EQ(r.getKerningGap(a, A), 4);
}

TEST(RasterSpacing, MoreWhiteBetweenInkMeansMoreKerning)
{
    // An L whose foot grows under a block standing above it.
    const ts::Options::AutokerningOptions options = kerningOptions();
    double previous = 1;
    std::vector<double> values;
    for (double foot : {200.0, 300.0, 400.0, 500.0, 600.0}) {
        Handmade h;
        const ts::Glyph* L = h.add("L", {rect(0, 0, 100, 700), rect(0, 0, foot, 100)}, foot + 50, {0x4C});
        const ts::Glyph* block = h.add("H", {rect(0, 200, 300, 700)}, 350, {0x48});
        Raster r;
        const double k = r.autoKerningOV(L, block, &h.package, options);
        values.push_back(k);
        EXPECT_LE(k, previous) << foot;
        EXPECT_GE(k, -1.5 * 1.2 * r.getKerningGap(L, block) - 1e-9) << foot;
        previous = k;
    }
    EXPECT_LT(values.back(), values.front());

    // Ink boxes that touch want loosening, which only allowPositive lets through.
    Handmade h;
    const ts::Glyph* a = h.add("I", {rect(0, 0, 300, 700)}, 300, {0x49});
    const ts::Glyph* far = h.add("J", {rect(0, 800, 100, 900)}, 300, {0x4A});
    Raster r;
    EXPECT_EQ(r.autoKerningOV(a, a, &h.package, options), 0);
    ts::Options::AutokerningOptions loose = options;
    loose.allowPositive = true;
    EXPECT_GT(r.autoKerningOV(a, a, &h.package, loose), 0);
    // No rows in common.
    EXPECT_EQ(r.autoKerningOV(a, far, &h.package, loose), 0);
    double distance = -1;
    EXPECT_FALSE(r.getMinDist(distance, a, far, &h.package, 100));
    EXPECT_EQ(r.autoKerningOV(nullptr, a, &h.package, options), 0);
}

TEST(RasterSpacing, SideBearings)
{
    ts::Options::AutometricsOptions options;
    options.leftFactor = 0.1;
    options.rightFactor = 0.2;
    options.areaRatio = 0.55;
    // A solid block has no white inside its box: the full 1.5 x factor of the em on each side.
    Handmade h;
    const ts::Glyph* block = h.add("H", {rect(0, 0, 300, 700)}, 300, {0x48});
    Raster r;
    double lsb = 0, rsb = 0, advance = 0;
    ASSERT_TRUE(r.autoMetrics(lsb, rsb, advance, block, &h.package, options));
    EXPECT_EQ(lsb, 150);
    EXPECT_EQ(rsb, 300);
    EXPECT_EQ(advance, 750);
    // Within 7 % of their mean, both sides become the mean.
    options.rightFactor = 0.105;
    ASSERT_TRUE(r.autoMetrics(lsb, rsb, advance, block, &h.package, options));
    EXPECT_EQ(lsb, 154);
    EXPECT_EQ(rsb, 154);

    // A triangle made twice as wide keeps the ratio of its side bearings.
    options.rightFactor = 0.2;
    double ratio[2];
    for (int wide = 0; wide < 2; ++wide) {
        Handmade t;
        const double w = wide ? 800 : 400;
        const ts::Glyph* g = t.add("A", {triangle(0, w, 700)}, w, {0x41});
        ASSERT_TRUE(r.autoMetrics(lsb, rsb, advance, g, &t.package, options));
        ASSERT_GT(rsb, 0);
        ratio[wide] = lsb / rsb;
        EXPECT_NEAR(advance, lsb + rsb + w, 1e-9);
    }
    EXPECT_NEAR(ratio[1], ratio[0], 0.05);

    // A glyph without ink leaves the outputs alone.
    Handmade e;
    const ts::Glyph* empty = e.add("space", {}, 250, {0x20});
    lsb = rsb = advance = -7;
    EXPECT_FALSE(r.autoMetrics(lsb, rsb, advance, empty, &e.package, options));
    EXPECT_EQ(lsb, -7);
    EXPECT_EQ(advance, -7);
}

TEST(RasterSpacing, ClosestApproach)
{
    Handmade h;
    const ts::Glyph* left = h.add("H", {rect(0, 0, 200, 700)}, 300, {0x48});
    const ts::Glyph* right = h.add("I", {rect(50, 0, 250, 700)}, 300, {0x49});
    Raster r;
    double distance = -1;
    ASSERT_TRUE(r.getMinDist(distance, left, right, &h.package, 100));
    EXPECT_NEAR(distance, 150, 1e-9);
    EXPECT_EQ(r.weight(&h.package, 100), 0); // no "m"
}

// Overlap removal on real glyphs: FreeType's rasteriser must see the same filled area before and after,
// and the result must be free of crossings and overlapping contours.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/OverlapMemory.h"

using namespace ovt;

namespace {

Outline removeOverlap(const Outline& o, int flags, int* code)
{
    ts::Overlap ov;
    send(o, ov);
    *code = ov.overlap(flags);
    Recorder v;
    ov.getContour(v);
    return v.outline;
}

// Answers whether the input had overlapping contours at all.
bool checkGlyph(const Glyph& g, const Outline& input)
{
    SCOPED_TRACE(g.name);
    int code = -1;
    Outline out = removeOverlap(input, 0, &code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(out.empty());
    Box box = bounds(input);
    box.x0 -= 10;
    box.y0 -= 10;
    box.x1 += 10;
    box.y1 += 10;
    const int size = 768;
    std::vector<uint8_t> before = coverage(input, box, size);
    std::vector<uint8_t> after = coverage(out, box, size);
    EXPECT_EQ(coreDifferences(before, after, size), 0) << dump(out);
    // No two contours cover the same area: nonzero and even-odd fill agree.
    EXPECT_EQ(coreDifferences(after, coverage(out, box, size, true), size), 0);
    Outline clean = withoutSpecks(out);
    EXPECT_GE(clean.size() + 2, out.size());
    EXPECT_EQ(crossings(clean), 0) << dump(clean);
    // Outer contours keep the orientation of the input's outer contours, holes the other.
    std::vector<int> nest = nestedOrientation(clean);
    for (size_t i = 1; i < nest.size(); ++i)
        EXPECT_EQ(nest[i], nest[0]) << "contour " << i << "\n" << dump(clean);
    return coreDifferences(before, coverage(input, box, size, true), size) > 0;
}

} // namespace

TEST(OverlapGlyphs, QuadraticGlyphsKeepTheirArea)
{
    std::vector<Glyph> glyphs = readGlyphs(std::string(ORVANTA_TEST_DATA_DIR) + "/overlap/dejavu_sans.txt");
    ASSERT_GE(glyphs.size(), 20u);
    int overlapping = 0;
    for (const Glyph& g : glyphs)
        overlapping += checkGlyph(g, g.outline);
    EXPECT_GE(overlapping, 12);
}

TEST(OverlapGlyphs, CubicGlyphsKeepTheirArea)
{
    std::vector<Glyph> glyphs = readGlyphs(std::string(ORVANTA_TEST_DATA_DIR) + "/overlap/dejavu_sans.txt");
    for (const Glyph& g : glyphs)
        checkGlyph(g, toCubic(g.outline));
}

// Cubic outlines of CFF fonts, and each glyph united with a shifted copy of itself: curves that cross
// curves at every angle, and near-tangent where the shift runs along them.
TEST(OverlapGlyphs, CubicFontsAndShiftedCopies)
{
    int checked = 0;
    for (const char* file : {"inter_regular.txt", "cantarell_regular.txt", "dejavu_sans.txt"}) {
        std::vector<Glyph> glyphs = readGlyphs(std::string(ORVANTA_TEST_DATA_DIR) + "/overlap/" + file);
        ASSERT_GE(glyphs.size(), 6u) << file;
        for (const Glyph& g : glyphs) {
            checkGlyph(g, g.outline);
            Outline both = g.outline;
            Outline moved = translated(g.outline, 37.31, 11.73);
            both.insert(both.end(), moved.begin(), moved.end());
            EXPECT_TRUE(checkGlyph(g, both));
            ++checked;
        }
    }
    EXPECT_GE(checked, 40);
}

// Every glyph of a fixture named by OVERLAP_GLYPHS (a whole font written by tools/overlap_fixtures.py).
TEST(OverlapGlyphs, DISABLED_WholeFont)
{
    const char* path = std::getenv("OVERLAP_GLYPHS");
    ASSERT_TRUE(path);
    std::vector<Glyph> glyphs = readGlyphs(path);
    int overlapping = 0;
    for (const Glyph& g : glyphs) {
        if (g.outline.empty())
            continue;
        overlapping += checkGlyph(g, g.outline);
        if (std::getenv("OVERLAP_SHIFT")) {
            Outline both = g.outline;
            Outline moved = translated(g.outline, 37.31, 11.73);
            both.insert(both.end(), moved.begin(), moved.end());
            checkGlyph(g, both);
        }
        if (testing::Test::HasFailure())
            break;
    }
    std::printf("%zu glyphs, %d with overlaps\n", glyphs.size(), overlapping);
}

// Engines on different threads share nothing but the pool-block count: the same glyphs give the same
// results on eight threads at once.
TEST(OverlapGlyphs, EnginesOnSeveralThreads)
{
    std::vector<Glyph> glyphs = readGlyphs(std::string(ORVANTA_TEST_DATA_DIR) + "/overlap/dejavu_sans.txt");
    std::vector<std::string> want;
    for (const Glyph& g : glyphs) {
        int code = -1;
        want.push_back(dump(removeOverlap(g.outline, 0, &code)));
    }
    const int32_t blocks = ts::MemPool::_globalBlockCounter.load();
    std::vector<int> mismatches(8, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round)
                for (size_t i = 0; i < glyphs.size(); ++i) {
                    int code = -1;
                    mismatches[t] += dump(removeOverlap(glyphs[i].outline, 0, &code)) != want[i];
                }
        });
    for (std::thread& t : threads)
        t.join();
    for (int m : mismatches)
        EXPECT_EQ(m, 0);
    EXPECT_EQ(ts::MemPool::_globalBlockCounter.load(), blocks);
}

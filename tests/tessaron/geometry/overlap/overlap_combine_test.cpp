// Union and difference of two outlines, checked on literal cases and on real glyph pairs.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"

using namespace ovt;

namespace {

struct Result {
    // Starts at -1 so that a result nobody filled in cannot pass for the success code 0.
    int code = -1;
    Outline visible;
    Outline hidden;
};

// Each outline gets its own engine, and the result is read from the first one, which takes the
// second as its operand. The order matters for a difference: b is cut out of a.
Result combine(const Outline& a, const Outline& b, bool subtract)
{
    ts::Overlap first, second;
    send(a, first);
    send(b, second);
    Result r;
    r.code = subtract ? first.subtractGlyph(second, 0) : first.addGlyph(second, 0);
    Recorder v, h;
    first.getContour(v);
    first.getInvisible(h);
    r.visible = v.outline;
    r.hidden = h.outline;
    return r;
}

// Keeps the order of the contours and the sign of their areas, so comparing with a literal list
// also checks the order of the loops and which of them run clockwise (negative).
std::vector<double> areas(const Outline& o)
{
    std::vector<double> a;
    for (const Contour& c : o)
        a.push_back(std::round(signedArea(c)));
    return a;
}

// Pixels fully inside or outside in every mask, where the result disagrees with the expected rule.
int ruleDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, const std::vector<uint8_t>& r,
                    int size, bool (*rule)(bool, bool))
{
    // The mask the rule predicts, taking an input pixel as filled above half coverage, 127 of 255.
    std::vector<uint8_t> want(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        want[i] = rule(a[i] > 127, b[i] > 127) ? 255 : 0;
    // Edge pixels of either input are left out: coreDifferences skips pixels next to partial coverage.
    std::vector<uint8_t> blurred = want;
    // Marks a pixel as partial (128) where either input is partial there. With a = 200 and b = 0 a
    // union would otherwise want a full 255 on an edge pixel, and plain antialiasing would count
    // as a difference.
    for (size_t i = 0; i < a.size(); ++i)
        if ((a[i] > 8 && a[i] < 247) || (b[i] > 8 && b[i] < 247))
            blurred[i] = 128;
    return coreDifferences(blurred, r, size);
}

} // namespace

TEST(OverlapCombine, LiteralCases)
{
    const Contour sq = rect(0, 0, 100, 100);
    struct Case {
        const char* what;
        Outline a, b;
        bool subtract;
        // Visible areas are signed and hidden ones absolute, both in the order in which the engine
        // returns the loops.
        std::vector<double> visible, hidden;
    };
    // The areas follow from the literals. For the square with a hole, the cut at x = 50 leaves a
    // 50 x 100 half, 5000, less the left half of the hole, 25 x 50 = 1250, which gives 3750. In
    // the island cases the hole is 60 x 60 = 3600 and the island 20 x 20 = 400.
    const Case cases[] = {
        {"union of overlapping squares", {sq}, {rect(50, 50, 150, 150)}, false, {17500}, {2500}},
        {"union with a clockwise one", {sq}, {reversed(rect(50, 50, 150, 150))}, false, {17500}, {2500}},
        {"union of disjoint squares", {sq}, {rect(200, 0, 300, 100)}, false, {10000, 10000}, {}},
        {"union with the same square", {sq}, {sq}, false, {10000}, {10000}},
        {"difference, overlapping", {sq}, {rect(50, 50, 150, 150)}, true, {7500}, {}},
        {"difference, inside: a clockwise hole", {sq}, {rect(25, 25, 75, 75)}, true, {10000, -2500}, {}},
        {"difference, outside: unchanged", {sq}, {rect(200, 200, 300, 300)}, true, {10000}, {}},
        {"difference, all covered", {sq}, {rect(-10, -10, 110, 110)}, true, {}, {}},
        {"difference of a square with a hole", {sq, reversed(rect(25, 25, 75, 75))}, {rect(50, -10, 110, 110)},
         true, {3750}, {}},
        // Windings -1, 0 and +1 from the outside in: the island stays.
        {"difference keeps an island in a hole of a clockwise outline",
         {reversed(sq), rect(20, 20, 80, 80), rect(40, 40, 60, 60)}, {rect(200, 0, 300, 100)}, true,
         {10000, -3600, 400}, {}},
        {"union keeps an island in a hole of a clockwise outline",
         {reversed(sq), rect(20, 20, 80, 80), rect(40, 40, 60, 60)}, {rect(200, 0, 300, 100)}, false,
         {10000, 10000, -3600, 400}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = combine(c.a, c.b, c.subtract);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(areas(r.visible), c.visible) << dump(r.visible);
        // Signs are dropped here because the direction of hidden loops is not checked.
        std::vector<double> hidden = areas(r.hidden);
        for (double& a : hidden)
            a = std::fabs(a);
        // The hidden loops of a difference are not part of its contract.
        if (!c.subtract) {
            EXPECT_EQ(hidden, c.hidden) << dump(r.hidden);
        }
    }
}

TEST(OverlapCombine, InputsAreConsumed)
{
    ts::Overlap first, second;
    send({rect(0, 0, 1, 1)}, first);
    send({rect(2, 0, 3, 1)}, second);
    // The two unit squares lie apart, so this union has something to show; an empty outline after
    // the second computation means that neither the inputs nor the earlier result were kept.
    ASSERT_EQ(first.addGlyph(second, 0), 0);
    // Computing again without new input gives nothing; the first result is replaced.
    EXPECT_EQ(first.overlap(0), 0);
    Recorder r;
    first.getContour(r);
    EXPECT_TRUE(r.outline.empty());
}

TEST(OverlapCombine, GlyphPairsAgreeWithTheirCoverage)
{
    std::vector<Glyph> glyphs = readGlyphs(std::string(ORVANTA_TEST_DATA_DIR) + "/overlap/dejavu_sans.txt");
    ASSERT_GE(glyphs.size(), 10u);
    const int size = 512;
    int pairs = 0;
    // Takes neighbours two by two; with an odd number of glyphs the last one is left out.
    for (size_t i = 0; i + 1 < glyphs.size(); i += 2) {
        const Outline& a = glyphs[i].outline;
        // Since i is even, i % 4 is 0 or 2, so every other pair has its second glyph turned into
        // cubics: i = 2 and 6, but not 0 and 4. The shift is fractional, which keeps the points of
        // the two glyphs from lining up on whole units.
        const Outline b = i % 4 ? toCubic(translated(glyphs[i + 1].outline, 83.3, -41.7))
                                : translated(glyphs[i + 1].outline, 83.3, -41.7);
        SCOPED_TRACE(glyphs[i].name + " and " + glyphs[i + 1].name);
        Box box = bounds(a);
        Box bb = bounds(b);
        // One box around both glyphs, used for all masks of the pair, so that the same index means
        // the same spot in each of them. The margin of 10 keeps the outlines off the border.
        box = Box{std::min(box.x0, bb.x0) - 10, std::min(box.y0, bb.y0) - 10, std::max(box.x1, bb.x1) + 10,
                  std::max(box.y1, bb.y1) + 10};
        std::vector<uint8_t> ca = coverage(a, box, size), cb = coverage(b, box, size);
        Result u = combine(a, b, false);
        ASSERT_EQ(u.code, 0);
        EXPECT_EQ(ruleDifferences(ca, cb, coverage(u.visible, box, size), size, [](bool x, bool y) { return x || y; }),
                  0);
        // In a union the hidden loops must fill the area that both glyphs cover.
        EXPECT_EQ(ruleDifferences(ca, cb, coverage(u.hidden, box, size), size, [](bool x, bool y) { return x && y; }),
                  0);
        EXPECT_EQ(crossings(withoutSpecks(u.visible)), 0);
        Result d = combine(a, b, true);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(ruleDifferences(ca, cb, coverage(d.visible, box, size), size, [](bool x, bool y) { return x && !y; }),
                  0);
        EXPECT_EQ(crossings(withoutSpecks(d.visible)), 0);
        ++pairs;
    }
    // Ten pairs take at least twenty glyphs, so a fixture that shrinks below that fails here.
    EXPECT_GE(pairs, 10);
}

// Random polygons with curves, self-crossing and touching, combined two by two.
TEST(OverlapCombine, RandomPairs)
{
    // The fixed seed repeats the same rounds on each run with a given standard library; the
    // distribution's mapping may differ between libraries. One generator feeds all shapes, so an
    // added or removed draw changes every later polygon.
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> coord(-30, 30);
    auto make = [&](int n) {
        Contour k;
        // The contour starts with an on-curve point; the nodes after it may be off-curve.
        k.push_back(Node{double(coord(rng)), double(coord(rng)), 'l'});
        for (int i = 1; i < n; ++i) {
            // Of the 61 possible values 15 lie above 15, so about a quarter of the nodes are
            // off-curve.
            bool off = coord(rng) > 15;
            k.push_back(Node{double(coord(rng)), double(coord(rng)), off ? 'o' : 'l'});
        }
        return k;
    };
    const int size = 384;
    for (int round = 0; round < 100; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // Sizes run from 4 to 12 nodes for a and from 3 to 9 for the first contour of b. The
        // cycles of 9 and 7 are coprime, so the size pairs first repeat after 63 rounds.
        Outline a{make(4 + round % 9)}, b{make(3 + round % 7), make(5)};
        if (round % 3 == 0)
            b = toCubic(b);
        // Curves stay within the hull of their control points, so coordinates up to 30 leave a
        // margin of 10 in this box.
        Box box{-40, -40, 40, 40};
        std::vector<uint8_t> ca = coverage(a, box, size), cb = coverage(b, box, size);
        Result u = combine(a, b, false);
        ASSERT_EQ(u.code, 0);
        EXPECT_EQ(ruleDifferences(ca, cb, coverage(u.visible, box, size), size, [](bool x, bool y) { return x || y; }),
                  0);
        Result d = combine(a, b, true);
        ASSERT_EQ(d.code, 0);
        EXPECT_EQ(ruleDifferences(ca, cb, coverage(d.visible, box, size), size, [](bool x, bool y) { return x && !y; }),
                  0) << "A\n" << dump(a) << "B\n" << dump(b) << "D\n" << dump(d.visible);
        // A failed EXPECT does not leave the loop, so this stops at the first bad round and keeps
        // its dump from being buried.
        if (testing::Test::HasFailure())
            break;
    }
}

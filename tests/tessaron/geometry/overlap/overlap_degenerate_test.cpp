// Degenerate and hostile outlines: each gives a correct result or a failure code, never a crash,
// a hang or a lost contour.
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
    int code = -1;
    Outline visible;
};

// The contours are read whatever the code says, so a test can also check that a failed run yields
// nothing.
Result run(const Outline& o, int flags = 0)
{
    ts::Overlap ov;
    send(o, ov);
    Result r;
    r.code = ov.overlap(flags);
    Recorder v;
    ov.getContour(v);
    r.visible = v.outline;
    return r;
}

// The result fills what the input fills (nonzero), without overlapping or crossing contours.
void expectSameFill(const Outline& in, const Outline& out, int size = 512)
{
    // The margin is a twentieth of the longer side plus 1, so a 10 x 10 square gets 1.5 on each
    // side. The added 1 keeps the box from collapsing when the outline is tiny.
    Box box = bounds(in);
    double m = std::max(box.x1 - box.x0, box.y1 - box.y0) * 0.05 + 1;
    box = Box{box.x0 - m, box.y0 - m, box.x1 + m, box.y1 + m};
    std::vector<uint8_t> after = coverage(out, box, size);
    EXPECT_EQ(coreDifferences(coverage(in, box, size), after, size), 0) << dump(out);
    // Filling the result by nonzero and by even-odd must agree. Two contours of the same direction
    // covering one area give winding 2, filled by the first rule and empty by the second, and so
    // show up here.
    EXPECT_EQ(coreDifferences(after, coverage(out, box, size, true), size), 0) << dump(out);
    EXPECT_EQ(crossings(withoutSpecks(out)), 0) << dump(out);
}

} // namespace

TEST(OverlapDegenerate, SmallCases)
{
    struct Case {
        const char* what;
        Outline in;
        size_t contours;
        double area;
    };
    // Areas are those of the union: sharing part of an edge gives 100 + 10 x 6 = 160, and the
    // collinear squares span 15 x 10 = 150. Spikes enclose nothing and add nothing. The smaller of
    // the internal tangent circles reaches from x = 0 to 100, touches the larger one at (100, 0)
    // and disappears into it.
    const Case cases[] = {
        {"coincident contours", {rect(0, 0, 10, 10), rect(0, 0, 10, 10), rect(0, 0, 10, 10)}, 1, 100},
        {"coincident, opposite directions", {rect(0, 0, 10, 10), reversed(rect(0, 0, 10, 10))}, 0, 0},
        {"touching at one corner", {rect(0, 0, 10, 10), rect(10, 10, 20, 20)}, 2, 200},
        {"touching along an edge", {rect(0, 0, 10, 10), rect(10, 0, 20, 10)}, 1, 200},
        {"sharing part of an edge", {rect(0, 0, 10, 10), rect(10, 2, 20, 8)}, 1, 160},
        {"collinear overlapping edges", {rect(0, 0, 10, 10), rect(5, 0, 15, 10)}, 1, 150},
        {"zero-area sliver", {poly({0, 0, 10, 0, 5, 0})}, 0, 0},
        {"square with a spike", {poly({0, 0, 10, 0, 10, 5, 15, 5, 10, 5, 10, 10, 0, 10})}, 1, 100},
        {"spike into a square", {rect(0, 0, 10, 10), poly({-5, 5, 5, 5, -5, 5.0001})}, 1, 100},
        {"contour below the grid", {rect(0, 0, 0.004, 0.004)}, 0, 0},
        {"external tangent circles", {circle(0, 0, 100), circle(200, 0, 100)}, 2, 2 * M_PI * 1e4},
        {"internal tangent circles", {circle(0, 0, 100), circle(50, 0, 50)}, 1, M_PI * 1e4},
        {"nothing at all", {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Result r = run(c.in);
        ASSERT_EQ(r.code, 0);
        EXPECT_EQ(r.visible.size(), c.contours) << dump(r.visible);
        // The tolerance is one unit plus a thousandth of the area: 1.1 for an area of 100, about
        // 64 for the two circles, whose cubics only approximate a true circle.
        EXPECT_NEAR(signedArea(r.visible), c.area, 1 + c.area * 1e-3);
        // Cases that leave nothing are settled by the contour count and the area above.
        if (!c.in.empty() && c.area > 0)
            expectSameFill(c.in, r.visible);
    }
}

TEST(OverlapDegenerate, SpikeCollapsesToTheSquare)
{
    Result r = run({poly({0, 0, 10, 0, 10, 5, 15, 5, 10, 5, 10, 10, 0, 10})});
    ASSERT_EQ(r.visible.size(), 1u);
    // Of the seven input points, the spike's tip (15, 5) and both visits to its foot (10, 5) must
    // go. A foot left behind would not change the area, only this count.
    EXPECT_EQ(r.visible[0].size(), 4u) << dump(r.visible);
}

TEST(OverlapDegenerate, ThousandSmallContours)
{
    Outline chain, grid;
    // Chain squares are 4 wide at a step of 3, so neighbours share one unit in x. Their y offset
    // cycles from 0 to 3, and even the drop from 3 back to 0 leaves one unit shared, so the chain
    // never breaks. The grid squares are 6 wide at a step of 10 and stay apart, in 40 columns and
    // 25 rows.
    for (int i = 0; i < 1000; ++i) {
        chain.push_back(rect(i * 3.0, (i % 7) * 0.5, i * 3.0 + 4, (i % 7) * 0.5 + 4)); // each overlaps the next
        grid.push_back(rect((i % 40) * 10.0, (i / 40) * 10.0, (i % 40) * 10.0 + 6, (i / 40) * 10.0 + 6));
    }
    Result a = run(chain);
    ASSERT_EQ(a.code, 0);
    EXPECT_EQ(a.visible.size(), 1u + 0 * a.visible.size());
    expectSameFill(chain, a.visible, 2048);
    Result b = run(grid);
    ASSERT_EQ(b.code, 0);
    EXPECT_EQ(b.visible.size(), 1000u);
    // 1000 squares of 6 x 6. The corners are whole numbers, hence the tight tolerance.
    EXPECT_NEAR(signedArea(b.visible), 36000, 1e-6);
}

TEST(OverlapDegenerate, TooManyEventPointsFailInsteadOfLosingContours)
{
    Outline many;
    // 200 columns and 100 rows of 5 x 5 squares with gaps of 5. None touch, so the number of
    // contours alone brings on the failure.
    for (int i = 0; i < 20000; ++i)
        many.push_back(rect((i % 200) * 10.0, (i / 200) * 10.0, (i % 200) * 10.0 + 5, (i / 200) * 10.0 + 5));
    Result r = run(many);
    EXPECT_EQ(r.code, ts::OVERLAP_TOO_COMPLEX);
    // A failed run gives no contours at all, not the part it managed.
    EXPECT_TRUE(r.visible.empty());
}

TEST(OverlapDegenerate, HostileCoordinates)
{
    const double inf = INFINITY, nan = NAN;
    // One bad coordinate is enough to refuse the whole outline, including the valid square beside
    // it. 3e9 is finite but already exceeds the 32-bit integer range.
    for (double v : {inf, -inf, nan, 1e300, -1e300, 3e9}) {
        Result r = run({rect(0, 0, 10, 10), poly({0, 0, v, 5, 0, 10})});
        EXPECT_EQ(r.code, ts::OVERLAP_TOO_COMPLEX) << v;
        EXPECT_TRUE(r.visible.empty());
    }
}

// Random polygons and curves full of crossings, touching and repeated points.
TEST(OverlapDegenerate, RandomOutlines)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> coord(-40, 40);
    std::uniform_int_distribution<int> kind(0, 9);
    for (int round = 0; round < 150; ++round) {
        Outline o;
        int contours = 1 + round % 4;
        for (int c = 0; c < contours; ++c) {
            Contour k;
            // Between 3 and 14 steps; a step that draws a cubic adds three nodes, so contours can
            // be longer.
            int n = 3 + (round * 7 + c) % 12;
            k.push_back(Node{double(coord(rng)), double(coord(rng)), 'l'});
            for (int i = 1; i < n; ++i) {
                int t = kind(rng);
                // Coarse coordinates make shared points, collinear edges and repeats common.
                double x = coord(rng) * (round % 3 ? 1.0 : 0.25), y = coord(rng) * (round % 3 ? 1.0 : 0.25);
                // A cubic needs an on-curve start, so it is drawn only after an 'l' node, and both
                // handles and the end point are added together. After an 'o' node a draw of 0 or 1
                // falls through to the next branch and adds another 'o'.
                if (t < 2 && k.back().kind == 'l') {
                    k.push_back(Node{x, y, 'c'});
                    k.push_back(Node{double(coord(rng)), double(coord(rng)), 'c'});
                    k.push_back(Node{double(coord(rng)), double(coord(rng)), 'l'});
                } else if (t < 4) {
                    k.push_back(Node{x, y, 'o'});
                } else {
                    k.push_back(Node{x, y, 'l'});
                }
            }
            if (k.back().kind == 'c')
                k.push_back(Node{0, 0, 'l'});
            o.push_back(k);
        }
        SCOPED_TRACE("round " + std::to_string(round));
        Result r = run(o);
        ASSERT_EQ(r.code, 0);
        expectSameFill(o, r.visible, 384);
        // Stops after the first failing round, whose number is in the trace.
        if (testing::Test::HasFailure())
            break;
    }
}

// Flattening finely only where curves come near something: crossings that coarse chords would miss
// must still be found, inside one outline, between two outlines and between neighbouring pieces.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"

using namespace ovt;

namespace {

// Two circles of radius 500 overlapping by `depth` units, the overlap half way along a tenth of a
// quarter circle of the first: a chord over that stretch lies over 4 units inside the curve.
Outline lensCircles(double depth)
{
    const double a = 7.5 * M_PI / 180, d = 1000 - depth;
    return {circle(0, 0, 500), circle(d * std::cos(a), d * std::sin(a), 500)};
}

struct Checked {
    int code = -1;
    Outline out;
};

Checked removeOverlap(const Outline& in)
{
    ts::Overlap ov;
    send(in, ov);
    Checked r;
    r.code = ov.overlap(0);
    Recorder rec;
    ov.getContour(rec);
    r.out = rec.outline;
    return r;
}

Checked unite(const Outline& a, const Outline& b, bool subtract)
{
    ts::Overlap first, second;
    send(a, first);
    send(b, second);
    Checked r;
    r.code = subtract ? first.subtractGlyph(second, 0) : first.addGlyph(second, 0);
    Recorder rec;
    first.getContour(rec);
    r.out = rec.outline;
    return r;
}

} // namespace

TEST(OverlapFlatten, SliverOverlapsOfLargeCurvesAreFound)
{
    for (double depth : {2.0, 0.5}) {
        SCOPED_TRACE(depth);
        Checked r = removeOverlap(lensCircles(depth));
        EXPECT_EQ(r.code, 0);
        ASSERT_EQ(r.out.size(), 1u) << dump(r.out);
        EXPECT_EQ(crossings(r.out), 0) << dump(r.out);
        // Two discs less their lens (under a hundred square units).
        const double disc = signedArea(circle(0, 0, 500));
        EXPECT_NEAR(signedArea(r.out), 2 * disc, 0.001 * disc);
    }
}

// Each outline alone has nothing near its curves; only together do they meet.
TEST(OverlapFlatten, TwoOutlinesArePlannedTogether)
{
    const Outline both = lensCircles(2.0);
    const Outline a{both[0]}, b{both[1]};
    Checked u = unite(a, b, false);
    EXPECT_EQ(u.code, 0);
    ASSERT_EQ(u.out.size(), 1u) << dump(u.out);
    EXPECT_EQ(crossings(u.out), 0) << dump(u.out);
    Checked d = unite(a, b, true);
    EXPECT_EQ(d.code, 0);
    ASSERT_EQ(d.out.size(), 1u) << dump(d.out);
    EXPECT_EQ(crossings(d.out), 0) << dump(d.out);
    EXPECT_LT(signedArea(d.out), signedArea(a) - 40);
}

// A curve that leaves the end of a straight piece, bends back over it and crosses it a few units
// further on, all within the first tenth of the curve: the flat box of the straight piece lies
// inside the height of the curve's first part, so the two are near.
TEST(OverlapFlatten, CurveCrossingItsNeighbourNearTheirSharedEnd)
{
    const Contour c{{0, 0, 'l'}, {1000, 0, 'l'}, {900, 300, 'c'}, {200, -3000, 'c'}, {500, -300, 'l'}};
    const Outline in{c};
    Checked r = removeOverlap(in);
    EXPECT_EQ(r.code, 0);
    // The small loop above the line and the large one below touch at the crossing.
    ASSERT_EQ(r.out.size(), 2u) << dump(r.out);
    EXPECT_EQ(crossings(r.out), 0) << dump(r.out);
    Box box = bounds(in);
    const int size = 512;
    std::vector<uint8_t> before = coverage(in, box, size);
    std::vector<uint8_t> after = coverage(r.out, box, size);
    EXPECT_EQ(coreDifferences(before, after, size), 0);
    EXPECT_EQ(coreDifferences(after, coverage(r.out, box, size, true), size), 0);
}

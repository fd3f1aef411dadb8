// Overlap removal on small literal outlines.
#include <cmath>

#include <gtest/gtest.h>

#include "overlap_helpers.h"
#include "tessaron/geometry/Overlap.h"

using namespace ovt;

namespace {

struct Result {
    int code;
    Outline visible;
    Outline hidden;
};

// Both outputs come from the same run: the contours that stay, and the loops that were dropped as
// hidden.
Result removeOverlap(const Outline& o, int flags = 0)
{
    ts::Overlap ov;
    send(o, ov);
    Result r;
    r.code = ov.overlap(flags);
    Recorder v, h;
    ov.getContour(v);
    ov.getInvisible(h);
    r.visible = v.outline;
    r.hidden = h.outline;
    return r;
}

} // namespace

TEST(OverlapBasic, TwoOverlappingSquaresBecomeOne)
{
    Result r = removeOverlap({rect(0, 0, 100, 100), rect(50, 50, 150, 150)});
    ASSERT_EQ(r.code, 0);
    ASSERT_EQ(r.visible.size(), 1u) << dump(r.visible);
    EXPECT_NEAR(signedArea(r.visible), 17500, 1);
    // Corners (100, 100) and (50, 50) each lie inside the other square and drop out, leaving 3 +
    // 3; the crossings at (100, 50) and (50, 100) add two.
    EXPECT_EQ(r.visible[0].size(), 8u) << dump(r.visible);
    ASSERT_EQ(r.hidden.size(), 1u) << dump(r.hidden);
    // The direction of the hidden loop is left open; its size must be 50 x 50.
    EXPECT_NEAR(std::fabs(signedArea(r.hidden)), 2500, 1);
}

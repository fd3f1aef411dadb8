// Fitting cubic segments to point lists.
#include "tessaron/pathlib/ApuFit.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {

using Fit = PathJob;

// Later cubics start at k = 1, because their first point is the last one of the cubic before. Two
// cubics at 40 steps give 81 points, with the joint at index 40.
std::vector<ApuPoint> samplesOf(const std::vector<Cubic>& cs, int per) {
    std::vector<ApuPoint> out;
    for (size_t i = 0; i < cs.size(); ++i)
        for (int k = (i == 0 ? 0 : 1); k <= per; ++k)
            out.push_back(at(cs[i], double(k) / per));
    return out;
}

struct Fitted {
    std::vector<Cubic> segments;
    double worst = 0; // largest distance of an input point from the result
};

// Runs the whole fit and measures it. The count goes through int16_t, so pts must hold at most
// 32767 points. With no segments worst stays 0, so callers have to look at the segments too.
Fitted coalesce(const std::vector<ApuPoint>& pts, double tol) {
    ApuCPath* out = ApuNewCPath();
    ApuSetBreakCurves(out, 0);
    ApuCoalescePoints(out, pts.data(), int16_t(pts.size()), 1, tol);
    Fitted f;
    f.segments = cubicsOf(out);
    if (!f.segments.empty()) {
        const auto dense = sample(f.segments, 500);
        for (const auto& p : pts)
            f.worst = std::max(f.worst, distanceTo(dense, p));
    }
    return f;
}

// The context points into pts without owning it, so pts must outlive it and must not be resized
// meanwhile. Fields not set here, such as the tangents and changed, start at zero.
ApuFitContext contextFor(std::vector<ApuFitPoint>& pts, ApuCPath* out, double tol) {
    ApuFitContext c{};
    c.path = out;
    c.points = pts.data();
    c.count = c.capacity = pts.size();
    c.tolerance = tol;
    c.spanLimit = 1e6;
    return c;
}

} // namespace

TEST_F(Fit, PointsOfOneCubicFitBackToOneCubic) {
    const Cubic sources[] = {
        {{{0, 0}, {100, 200}, {300, 200}, {400, 0}}},
        {{{0, 0}, {0, 300}, {500, 300}, {500, 0}}},
        {{{10, 10}, {200, 40}, {260, 180}, {250, 400}}},
    };
    for (const auto& src : sources) {
        const auto pts = samplesOf({src}, 40);
        const Fitted f = coalesce(pts, 1.0);
        ASSERT_EQ(f.segments.size(), 1u);
        EXPECT_LE(f.worst, 1.0);
        // And the fitted cubic follows the source between the samples too.
        const auto dense = sample({src}, 2000);
        for (const auto& p : sample(f.segments, 50))
            EXPECT_LE(distanceTo(dense, p), 1.0);
    }
}

TEST_F(Fit, TwoCubicsMeetingAtAFlaggedCornerFitAsTwo) {
    const std::vector<Cubic> src = {{{{0, 0}, {50, 150}, {150, 150}, {200, 0}}},
                                    {{{200, 0}, {250, 150}, {350, 150}, {400, 0}}}};
    const auto raw = samplesOf(src, 40);
    for (double tol : {0.5, 2.0}) {
        std::vector<ApuFitPoint> pts;
        for (const auto& p : raw)
            pts.push_back({p.x, p.y, 0, ApuFitSmooth});
        // The flags go on both ends and on index 40, the joint at (200, 0), so that the list falls
        // into two runs with one cubic each.
        pts.front().flags = pts.back().flags = pts[40].flags = ApuFitCorner | ApuFitNode;
        ApuCPath* out = ApuNewCPath();
        ApuSetBreakCurves(out, 0);
        ApuFitContext c = contextFor(pts, out, tol);
        FitPointList(&c, 1);
        const auto cs = cubicsOf(out);
        ASSERT_EQ(cs.size(), 2u) << tol;
        // Stays 0 when each flagged run fits as it stands; the square wave further down ends with
        // 1.
        EXPECT_EQ(c.changed, 0);
        const auto dense = sample(cs, 500);
        for (const auto& p : raw)
            EXPECT_LE(distanceTo(dense, p), tol) << tol;
        EXPECT_TRUE(near(cs[0][3], {200, 0}));
    }
    // Without the flag the corner is only found by splitting, still within the tolerance.
    const Fitted f = coalesce(raw, 1.0);
    EXPECT_GE(f.segments.size(), 2u);
    EXPECT_LE(f.worst, 1.0);
}

TEST_F(Fit, ShortAndStraightPolylines) {
    // Fewer than two points make no segment, and this is not treated as an error.
    EXPECT_TRUE(coalesce({}, 1).segments.empty());
    EXPECT_TRUE(coalesce({{1, 1}}, 1).segments.empty());
    auto two = coalesce({{0, 0}, {100, 50}}, 1).segments;
    ASSERT_EQ(two.size(), 1u);
    EXPECT_TRUE(near(two[0][1], two[0][3])) << "a line record";
    std::vector<ApuPoint> straight;
    for (int i = 0; i <= 20; ++i)
        straight.push_back({i * 10.0, i * 5.0});
    // 21 collinear points have to shrink to a single line record, whose first handle lies on its
    // end.
    auto s = coalesce(straight, 1).segments;
    ASSERT_EQ(s.size(), 1u);
    EXPECT_TRUE(near(s[0][1], s[0][3]));
}

TEST_F(Fit, ThreePointsBetweenCorners) {
    ApuCPath* out = ApuNewCPath();
    ApuSetBreakCurves(out, 0);
    // The middle point is 0.1 off the chord. With a tolerance of 1 the limit is 0.5, so the run
    // counts as straight; the second list, 40 off, does not.
    std::vector<ApuFitPoint> pts = {{0, 0, 0, 0x11}, {50, 0.1, 0, 0x02}, {100, 0, 0, 0x11}};
    ApuFitContext c = contextFor(pts, out, 1.0);
    FitPointList(&c, 1);
    auto cs = cubicsOf(out);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_TRUE(near(cs[0][1], cs[0][3])) << "collinear within t/2: a line";

    ApuCPath* out2 = ApuNewCPath();
    ApuSetBreakCurves(out2, 0);
    pts = {{0, 0, 0, 0x11}, {50, 40, 0, 0x02}, {100, 0, 0, 0x11}};
    // Rebuilt because pts has been given new contents and the path is a new one.
    c = contextFor(pts, out2, 1.0);
    FitPointList(&c, 1);
    cs = cubicsOf(out2);
    ASSERT_EQ(cs.size(), 1u);
    // The cubic of three points passes through the middle one.
    EXPECT_TRUE(near(at(cs[0], 0.5), {50, 40}, 1e-9));
    ApuPoint q[4];
    FitThreePoints({0, 0}, {50, 40}, {100, 0}, q);
    // Handles sit at thirds of the chord in x. At the middle y is 3/4 of the handle height, so
    // reaching 40 needs 40 * 4 / 3 = 160 / 3.
    EXPECT_TRUE(near(q[1], {100.0 / 3, 160.0 / 3}, 1e-9));
    EXPECT_TRUE(near(q[2], {200.0 / 3, 160.0 / 3}, 1e-9));
}

TEST_F(Fit, TwoPointRunFromCornerToSmoothHasHandlesOf39Percent) {
    ApuCPath* out = ApuNewCPath();
    ApuSetBreakCurves(out, 0);
    // Corner at 0, smooth point at 1 whose tangent is horizontal, then a corner.
    std::vector<ApuFitPoint> pts = {{0, 0, 0, 0x11}, {100, 100, 0, 0x52}, {200, 0, 0, 0x11}};
    ApuFitContext c = contextFor(pts, out, 1.0);
    // FitSegment() is called directly here, without FitPointList(), so the test sets this itself.
    c.moveFirst = 1;
    FitSegment(&c, 0, 1);
    auto cs = cubicsOf(out);
    ASSERT_EQ(cs.size(), 1u);
    // 0.39 * 141.42 = 55.15, which puts the handles at (0, 55.15) and (44.85, 100).
    const double h = 0.39 * std::hypot(100, 100);
    // The end tangent points back along the curve: horizontal, towards -x.
    EXPECT_TRUE(near(cs[0][2], {100 - h, 100}, 1e-6)) << cs[0][2].x << "," << cs[0][2].y;
    // The corner's tangent is the end tangent's forward direction mirrored in the chord: straight up.
    EXPECT_TRUE(near(cs[0][1], {0, h}, 1e-6)) << cs[0][1].x << "," << cs[0][1].y;
}

TEST_F(Fit, IterateBezierReportsTheWorstPointWhenItCannotFit) {
    // A square wave cannot be one cubic.
    std::vector<ApuFitPoint> pts;
    // Integer division makes blocks of five points alternating between heights 0 and 100.
    for (int i = 0; i <= 40; ++i)
        pts.push_back({i * 10.0, (i / 5) % 2 ? 100.0 : 0.0, 0, 0x02});
    pts.front().flags = pts.back().flags = 0x01;
    ApuCPath* out = ApuNewCPath();
    ApuFitContext c = contextFor(pts, out, 1.0);
    // IterateBezier() is called directly, so the end tangents are set by hand: unit vectors along
    // x, both pointing into the run.
    c.startTangent[0] = 1;
    c.endTangent[0] = -1;
    ApuPoint q[4];
    int64_t worst = -1;
    EXPECT_FALSE(IterateBezier(&c, 0, 40, 41, q, &worst));
    // The worst point must lie strictly between the ends, so a split there leaves two non-empty
    // runs. The initial -1 shows whether it was written at all.
    EXPECT_GT(worst, 0);
    EXPECT_LT(worst, 40);
    FitPointList(&c, 1);
    // No single cubic will do for the whole run, so the list fit has to report a change.
    EXPECT_EQ(c.changed, 1);
}

TEST_F(Fit, PointBlockLimit) {
    // One point above the limit gives a null block and a status, and a small request afterwards
    // still succeeds.
    EXPECT_EQ(ApuFitAlloc(kApuFitMaxPoints + 1), nullptr);
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrTooLarge));
    EXPECT_NE(ApuFitAlloc(16), nullptr);
    ApuFitFree();
    // The block is held in a global, which freeing must reset to null.
    EXPECT_EQ(gPointsP, nullptr);
}

// Refitting, simplification, splitting at extrema and merging of library paths.
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuSimplify.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {

using Simplify = PathJob;

// A circle of radius r cut into `pieces` exact cubic pieces per quarter.
ApuCPath* finelyCutCircle(double r, int pieces) {
    ApuCPath* p = circlePath(0, 0, r);
    ApuSetBreakCurves(p, 0);
    ApuSimplePath* s = p->paths;
    // Each round halves every cubic, so the count doubles per round: with 3 rounds the circle's 4
    // quarters become 4 * 2^3 = 32 curves, or 33 records with the start record.
    for (int round = 0; round < pieces; ++round) {
        ApuCurve* prev = s->first;
        for (ApuCurve* rec = prev->next; rec; prev = rec, rec = rec->next) {
            ApuPoint c[4];
            ApuRecordCubic(prev, rec, c);
            ApuDivideCurve(s, c, rec, 0.5);
            // The second half now follows rec, so stepping onto it makes the loop resume at the
            // next old curve; without this step each fresh half would be halved again and the loop
            // would not end.
            rec = rec->next;
        }
    }
    return p;
}

bool closedSub(const ApuSimplePath* s) { return ApuSamePoint(s->first->end, s->last->end); }

} // namespace

TEST_F(Simplify, OneSegmentIsKeptAndALoneStartDropped) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuCurveTo(p, 10, 50, 90, 50, 100, 0);
    ApuCPath* out = ApuRefitPath(p, 8, false, false, 1, 1.0, 30);
    ASSERT_NE(out, nullptr);
    auto cs = cubicsOf(out), src = cubicsOf(p);
    ASSERT_EQ(cs.size(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(cs[0][i], src[0][i], 1e-9));

    // A lone move yields an empty path rather than null, so null stays the sign of a failed call.
    ApuCPath* lone = ApuNewCPath();
    ApuMoveTo(lone, 5, 5);
    ApuCPath* none = ApuRefitPath(lone, 8, false, false, 1, 1.0, 30);
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(subPathCount(none), 0);
}

TEST_F(Simplify, FinelyCutCircleRefitsToFewCurvesWithinTolerance) {
    for (bool escalate : {false, true}) {
        ApuCPath* p = finelyCutCircle(100, 3); // 32 pieces
        ASSERT_EQ(p->paths->curveCount, 33);
        const auto dense = sample(cubicsOf(p), 200);
        ApuCPath* out = ApuSimplifyPath(p, false, false, escalate);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(subPathCount(out), 1);
        EXPECT_TRUE(closedSub(out->paths)) << "a closed contour stays closed";
        EXPECT_LE(out->paths->curveCount - 1, 8);
        // The first try's tolerance: 0.01 of the capped diagonal (100).
        const double tol = 1.0;
        for (const auto& q : sample(cubicsOf(out), 20))
            EXPECT_LE(distanceTo(dense, q), tol * 1.05);
    }
}

TEST_F(Simplify, RefitKeepsSquareCorners) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    // The nodes at x = 25, 50 and 75 lie on a straight run and should vanish, while the 90 degree
    // turns exceed the 30 passed to the refit. The 7 lines therefore come back as 4 curves, one
    // per side.
    for (int i = 1; i <= 4; ++i)
        ApuLineTo(p, 25.0 * i, 0);
    ApuLineTo(p, 100, 100);
    ApuLineTo(p, 0, 100);
    ApuClosePath(p);
    ApuCPath* out = ApuRefitPath(p, 8, false, false, 1, 0.5, 30);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(subPathCount(out), 1);
    EXPECT_TRUE(closedSub(out->paths));
    const auto cs = cubicsOf(out);
    EXPECT_EQ(cs.size(), 4u);
    for (const ApuPoint corner : {ApuPoint{0, 0}, ApuPoint{100, 0}, ApuPoint{100, 100}, ApuPoint{0, 100}}) {
        bool found = false;
        for (const auto& c : cs)
            found |= near(c[3], corner, 1e-6);
        EXPECT_TRUE(found) << corner.x << "," << corner.y;
    }
}

TEST_F(Simplify, SplitAtExtremaPutsNodesAtTheExtremes) {
    ApuCPath* p = ApuNewCPath();
    ApuSetBreakCurves(p, 0);
    ApuMoveTo(p, 0, 0);
    ApuCurveTo(p, 0, 100, 100, 100, 100, 0); // top extremum at (50, 75)
    // Here x(t) = 300t^2 - 200t^3 has zero slope only at t = 0 and 1, so asking for x extrema
    // finds no inner point to split at and returns false; y peaks at t = 0.5.
    EXPECT_FALSE(ApuSplitAtExtrema(p, true, false));
    EXPECT_TRUE(ApuSplitAtExtrema(p, false, true));
    const auto cs = cubicsOf(p);
    ASSERT_EQ(cs.size(), 2u);
    EXPECT_TRUE(near(cs[0][3], {50, 75}, 1e-9));
    EXPECT_NEAR(cs[0][2].y, 75, 1e-9) << "horizontal tangent at the split";
}

TEST_F(Simplify, MergePointRestoresTheHalvedCubic) {
    const ApuPoint src[4] = {{0, 0}, {30, 120}, {170, 120}, {200, 0}};
    ApuCPath* p = ApuNewCPath();
    ApuSetBreakCurves(p, 0);
    ApuMoveTo(p, 0, 0);
    ApuCurveTo(p, src[1].x, src[1].y, src[2].x, src[2].y, src[3].x, src[3].y);
    ApuPoint c[4];
    ApuRecordCubic(p->paths->first, p->paths->last, c);
    ApuDivideCurve(p->paths, c, p->paths->last, 0.5);
    ASSERT_EQ(p->paths->curveCount, 3);
    // Halving put a node at (100, 90) and shortened the outer handles, the first to (15, 60).
    // Merging has to stretch them back to (30, 120) and (170, 120), within 0.5.
    ApuMergePoint(p);
    ASSERT_EQ(p->paths->curveCount, 2);
    const auto cs = cubicsOf(p);
    ASSERT_EQ(cs.size(), 1u);
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(near(cs[0][i], src[i], 0.5)) << i << ": " << cs[0][i].x << "," << cs[0][i].y;
}

TEST_F(Simplify, FlagPointClassifiesNodes) {
    ApuFitPoint pts[1] = {{0, 0, 0, 0}};
    ApuFitContext c{};
    c.points = pts;
    c.count = 1;
    c.tolerance = 1;
    // Unit vectors 30 degrees apart differ by 2 sin(15 degrees), about 0.518, so a turn can be
    // tested by the length of a difference; a right angle gives about 1.414.
    c.cornerChord = 2 * std::sin(M_PI / 12); // 30 degrees
    struct Case {
        int prev, next;
        // Both vectors point away from the node, so going straight on means opposite vectors, such
        // as {-10, 0} and {10, 0}.
        ApuPoint in, out;
        uint64_t flags;
    } cases[] = {
        {1, 1, {-10, 0}, {10, 0}, 0x52},  // straight and horizontal
        {1, 1, {0, -10}, {0, 10}, 0x32},  // straight and vertical
        {1, 1, {-10, -10}, {10, 10}, 0x12},
        {2, 2, {-10, 0}, {0, 10}, 0x11},  // a right angle
        {1, 1, {-100, 0}, {10, 0}, 0x14}, // long line into a short one
        {2, 1, {-1, 0}, {10, 0}, 0x14},   // the outgoing line four times longer
        {1, 1, {0, 0}, {10, 0}, 0x01},    // no incoming length
    };
    // One point serves all rows, so each call must replace the flags; bits left over from 0x52
    // would spoil the next row's 0x32.
    for (const auto& k : cases) {
        FlagPoint(&c, 0, k.prev, k.next, k.in, k.out);
        EXPECT_EQ(pts[0].flags, k.flags) << k.in.x << "," << k.in.y;
    }
}

TEST_F(Simplify, CoalesceRunOfTwoIsTheSecondRecord) {
    ApuCPath* p = ApuNewCPath();
    ApuSetBreakCurves(p, 0);
    ApuMoveTo(p, 0, 0);
    ApuCurveTo(p, 10, 10, 20, 10, 30, 0);
    ApuPoint q[4];
    EXPECT_FALSE(ApuCoalesceCurves(nullptr, 3, 4, q, 1));
    EXPECT_FALSE(ApuCoalesceCurves(p->paths->first, 1, 4, q, 1));
    // The run length counts the start record, so 2 is the shortest run with a curve in it, and
    // that curve's control points come out unchanged.
    ASSERT_TRUE(ApuCoalesceCurves(p->paths->first, 2, 4, q, 1));
    EXPECT_TRUE(near(q[0], {0, 0}));
    EXPECT_TRUE(near(q[2], {20, 10}));
    EXPECT_TRUE(near(q[3], {30, 0}));
}

TEST_F(Simplify, BadPathAndStatus) {
    ApuCPath bogus{};
    EXPECT_EQ(ApuSimplifyPath(&bogus, false, false, true), nullptr);
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrBadPath));
    ApuCPath* p = circlePath(0, 0, 10);
    // A status already set makes the refit give up even on a good path, and the earlier code must
    // survive the call.
    ApuSetStatus(ApuErrInterrupted);
    EXPECT_EQ(ApuRefitPath(p, 8, false, false, 1, 1, 30), nullptr);
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrInterrupted));
}

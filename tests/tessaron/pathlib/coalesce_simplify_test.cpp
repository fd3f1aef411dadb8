// Extremum marks kept through refitting, and merging of line and curve runs in place.
#include <cmath>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuSimplify.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {

using Coalesce = PathJob;

ApuPoint rot(ApuPoint p, double a) {
    return ApuPoint{p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// A closed circle of radius 100 in 4·2^pieces exact cubics, turned by `angle` radians.
ApuCPath* turnedCircle(int pieces, double angle) {
    ApuCPath* p = circlePath(0, 0, 100);
    ApuSetBreakCurves(p, 0);
    ApuSimplePath* s = p->paths;
    for (int round = 0; round < pieces; ++round) {
        ApuCurve* prev = s->first;
        for (ApuCurve* rec = prev->next; rec; prev = rec, rec = rec->next) {
            ApuPoint c[4];
            ApuRecordCubic(prev, rec, c);
            ApuDivideCurve(s, c, rec, 0.5);
            // ApuDivideCurve puts the second half in a record after rec. Stepping onto it here
            // lets the loop go on with the next original piece; otherwise it would halve that
            // second half again and never reach the end.
            rec = rec->next;
        }
    }
    const auto cs = cubicsOf(p);
    ApuCPath* q = ApuNewCPath();
    const ApuPoint s0 = rot(cs[0][0], angle);
    ApuMoveTo(q, s0.x, s0.y);
    for (const auto& c : cs) {
        const ApuPoint a = rot(c[1], angle), b = rot(c[2], angle), e = rot(c[3], angle);
        ApuCurveTo(q, a.x, a.y, b.x, b.y, e.x, e.y);
    }
    ApuClosePath(q);
    ApuFreeCPath(p);
    return q;
}

bool hasNodeNear(const ApuCPath* p, ApuPoint want, double tol) {
    for (const auto& c : cubicsOf(p))
        if (near(c[3], want, tol)) return true;
    return false;
}

bool closedSub(const ApuSimplePath* s) { return ApuSamePoint(s->first->end, s->last->end); }

} // namespace

// The 32 pieces span 11.25 degrees each and 0.1 radians is 5.73 degrees, so (100, 0) falls near
// the middle of a piece, almost 10 units from the closest input node and far beyond the tolerance
// of 1.5.
TEST_F(Coalesce, MarkedXExtremaStayNodesWhenTheyLieInsideASegment) {
    // Extrema fall inside pieces, so only the marks (not splitting) can keep them as nodes.
    ApuCPath* p = turnedCircle(3, 0.1);
    ApuCPath* out = ApuNewCPath();
    int16_t changed = 0;
    PathRefit(out, p->paths, 16, 4, 1, &changed, 1.0, 30);
    ASSERT_EQ(subPathCount(out), 1);
    EXPECT_LT(out->paths->curveCount, p->paths->curveCount);
    // Sample spacing of a piece bounds how far the marked sample can lie from the true extremum.
    EXPECT_TRUE(hasNodeNear(out, ApuPoint{100, 0}, 1.5));
    EXPECT_TRUE(hasNodeNear(out, ApuPoint{-100, 0}, 1.5));
    // Tangents at those nodes stay vertical.
    for (const auto& c : cubicsOf(out))
        if (std::fabs(std::fabs(c[3].x) - 100) < 1.5 && std::fabs(c[3].y) < 1.5) {
            // The handle may lean at most 2 percent off vertical, a little over one degree; the
            // added 1e-6 lets a handle of zero length pass the strict comparison.
            EXPECT_LT(std::fabs(c[2].x - c[3].x), 0.02 * std::fabs(c[2].y - c[3].y) + 1e-6);
        }
}

TEST_F(Coalesce, SimplifyKeepsExtremaInTheMiddleOfACurve) {
    for (bool keepX : {false, true}) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, 0, 0);
        ApuCurveTo(p, 120, 0, 120, 100, 0, 100); // rightmost point (90, 50) at t = 0.5
        ApuLineTo(p, 0, 0);
        ApuClosePath(p);
        ApuCPath* out = ApuSimplifyPath(p, keepX, false, true);
        ASSERT_NE(out, nullptr);
        // Checked both ways: the node must appear when asked for and be absent otherwise, so a
        // simplifier that kept it regardless would fail too.
        EXPECT_EQ(hasNodeNear(out, ApuPoint{90, 50}, 1e-3), keepX);
    }
}

TEST_F(Coalesce, FlatRunKeepsOneNodeNearItsMiddle) {
    ApuFitContext c{};
    ApuFitPoint pts[7] = {{0, 5, 0, 1}, {1, 0, 0, 2}, {2, 0, 0, 0x12}, {3, 0, 0, 2},
                          {4, 0, 0, 0x12}, {5, 0, 0, 2}, {6, 5, 0, 1}};
    c.points = pts;
    c.count = 7;
    // The middle of the run from 1 to 5 is index 3, but only 2 and 4 carry bit 0x10, so the mark
    // goes to one of these two.
    FlagExtremaRun(&c, 1, 5, 0xC0, 100);
    int marked = 0;
    for (auto& p : pts)
        marked += (p.flags & 0xC0) ? 1 : 0;
    EXPECT_EQ(marked, 1);
    EXPECT_TRUE(pts[2].flags & 0xC0 || pts[4].flags & 0xC0);
    // A run longer than the limit marks both ends.
    FlagExtremaRun(&c, 1, 5, 0xA0, 1);
    // The run is 4 long against a limit of 1. The first call marked a single point, at 2 or 4, so
    // the bits on both ends come from the second call.
    EXPECT_TRUE(pts[1].flags & 0x80);
    EXPECT_TRUE(pts[5].flags & 0x80);
}

TEST_F(Coalesce, CollinearLinesBecomeOneLineAndClosedStaysClosed) {
    struct Case {
        std::vector<ApuPoint> pts;
        bool close;
        // Counts records, not lines, so the start adds one. The first case merges three lines into
        // one, giving 2; in the second (50, 0) goes and the four sides give 5.
        int64_t wantCount;
    };
    const Case cases[] = {
        {{{0, 0}, {10, 0}, {20, 0.0004}, {30, 0}}, false, 2},
        {{{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true, 5},
        {{{0, 0}, {10, 0}, {20, 5}}, false, 3}, // a real corner stays
        {{{0, 0}, {10, 0}, {5, 0}}, false, 3},  // doubling back keeps its overshoot
        {{{0, 0}, {10, 0}, {0, 0}}, false, 3},
    };
    for (const auto& k : cases) {
        ApuCPath* p = ApuNewCPath();
        ApuMoveTo(p, k.pts[0].x, k.pts[0].y);
        for (size_t i = 1; i < k.pts.size(); ++i)
            ApuLineTo(p, k.pts[i].x, k.pts[i].y);
        if (k.close) ApuClosePath(p);
        // Read from the points before the merge changes them in place, not from k.close: the last
        // case returns to its start and is closed although it skips ApuClosePath.
        const bool wasClosed = closedSub(p->paths);
        ApuCoalescePathCurvesAndLines(p, false, 0.01);
        EXPECT_EQ(p->paths->curveCount, k.wantCount);
        EXPECT_EQ(closedSub(p->paths), wasClosed);
        EXPECT_TRUE(near(p->paths->last->end, k.pts.back(), 1e-9));
    }
}

TEST_F(Coalesce, LineNextToCurveNeverMerges) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, 0, 0);
    ApuLineTo(p, 10, 0);
    // The curve sets out along the line's own direction, so the joint is smooth and has no corner
    // to hold it. The three records are the start, the line and the curve.
    ApuCurveTo(p, 20, 0, 30, 10, 40, 10);
    ApuCoalescePathCurvesAndLines(p, false, 1e-6);
    EXPECT_EQ(p->paths->curveCount, 3);
}

TEST_F(Coalesce, HalvesOfOneCubicMergeBackWithinTolerance) {
    const Cubic orig = {ApuPoint{0, 0}, ApuPoint{30, 80}, ApuPoint{90, 80}, ApuPoint{120, 0}};
    for (int variant = 0; variant < 2; ++variant) {
        ApuCPath* p = ApuNewCPath();
        ApuSetBreakCurves(p, 0);
        ApuMoveTo(p, 0, 0);
        ApuCurveTo(p, 30, 80, 90, 80, 120, 0);
        ApuPoint c[4] = {orig[0], orig[1], orig[2], orig[3]};
        // The first record holds only the start, so the curve is the one after it. Cutting at 0.4
        // means that merging cannot rely on equal halves.
        ApuDivideCurve(p->paths, c, p->paths->first->next, 0.4);
        ASSERT_EQ(p->paths->curveCount, 3);
        if (variant == 0)
            ApuCoalescePathCurves(p, false, 0.5);
        else
            ApuCoalescePathCurvesAndLines(p, false, 0.5);
        ASSERT_EQ(p->paths->curveCount, 2) << variant;
        const auto cs = cubicsOf(p);
        const auto dense = sample({orig}, 100);
        for (const auto& q : sample(cs, 50))
            EXPECT_LT(distanceTo(dense, q), 0.5);
        EXPECT_TRUE(near(cs[0][3], orig[3], 1e-9));
    }
}

TEST_F(Coalesce, CircleMergesButKeepsClosedAndExtremaOnRequest) {
    for (bool keep : {false, true}) {
        ApuCPath* p = turnedCircle(2, 0);
        const int64_t before = p->paths->curveCount;
        // Sampled before the merge, which rewrites p in place and would leave no original shape to
        // compare with.
        const auto dense = sample(cubicsOf(p), 100);
        ApuCoalescePathCurves(p, keep, 0.5);
        EXPECT_LT(p->paths->curveCount, before);
        EXPECT_TRUE(closedSub(p->paths));
        for (const auto& q : sample(cubicsOf(p), 40))
            EXPECT_LT(distanceTo(dense, q), 0.6);
        if (keep) {
            // With no turn, the extrema are already nodes among the 16 pieces, so a tolerance as
            // tight as 1e-6 demands that these nodes stay where they are.
            EXPECT_TRUE(hasNodeNear(p, ApuPoint{-100, 0}, 1e-6));
            EXPECT_TRUE(hasNodeNear(p, ApuPoint{0, 100}, 1e-6));
            EXPECT_TRUE(hasNodeNear(p, ApuPoint{0, -100}, 1e-6));
        }
    }
}

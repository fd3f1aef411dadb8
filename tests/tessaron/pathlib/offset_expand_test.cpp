// Offsetting single curves, joins, the preparation splits and offset paths of the path library.
#include "tessaron/pathlib/ApuExpand.h"
#include "tessaron/pathlib/ApuGeometry.h"

#include "offset_test_util.h"

using namespace offset_test;

namespace {

using Offset = PathJob;

// Offsets lines, corners, arcs and whole outlines and compares the resulting cubics with positions
// worked out by hand. Paths are built with the library's own calls, expanded by one function under
// test, and read back through cubicsOf or the bounding box. A positive distance goes to the left
// of the direction of travel, so it shrinks a counter-clockwise outline. The fixture expects a
// zero status at the end, and reading the status clears it, so a test that provokes an error has
// to read it before it returns.
ApuCPath* polyline(std::initializer_list<ApuPoint> pts, bool close = false) {
    ApuCPath* p = ApuNewCPath();
    auto it = pts.begin();
    ApuMoveTo(p, it->x, it->y);
    for (++it; it != pts.end(); ++it)
        ApuLineTo(p, it->x, it->y);
    if (close) ApuClosePath(p);
    return p;
}

// Corner points (segment ends) of an outline.
std::vector<ApuPoint> endsOf(const ApuCPath* path) {
    // Holds segment ends only; the start of a sub-path is not among them, and a caller that needs
    // it has to add it.
    std::vector<ApuPoint> out;
    for (const auto& c : cubicsOf(path))
        out.push_back(c[3]);
    return out;
}

// The tolerance applies to x and y separately, as near compares them.
bool hasPoint(const std::vector<ApuPoint>& pts, ApuPoint p, double tol = 1e-3) {
    for (const auto& q : pts)
        if (near(p, q, tol)) return true;
    return false;
}

} // namespace

// Without node widths the given distance of 10 applies all along the line. Once widths are set,
// half the width at each node replaces it: 20 / 2 = 10 at the start, 40 / 2 = 20 at the end,
// although the argument is still 10.
TEST_F(Offset, StraightSegmentIsParallelAndTapersWithNodeWidths) {
    ApuCPath* src = polyline({{0, 0}, {100, 0}});
    ApuCPath* out = ApuNewCPath();
    ASSERT_TRUE(ExpandCurves(src->paths, out, 0, 0, 2, true, 10, 4));
    auto cs = cubicsOf(out);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_TRUE(near(cs[0][0], {0, 10}));
    EXPECT_TRUE(near(cs[0][3], {100, 10}));

    // Widths at the nodes: 20 at the start, 40 at the end, centred.
    src->paths->first->width = 20;
    src->paths->last->width = 40;
    ApuCPath* left = ApuNewCPath();
    ApuCPath* right = ApuNewCPath();
    ASSERT_TRUE(ExpandCurves(src->paths, left, 0, 0, 2, true, 10, 4));
    ASSERT_TRUE(ExpandCurves(src->paths, right, 1, 0, 2, true, -10, 4));
    cs = cubicsOf(left);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_TRUE(near(cs[0][0], {0, 10}));
    EXPECT_TRUE(near(cs[0][3], {100, 20}));
    cs = cubicsOf(right);
    ASSERT_EQ(cs.size(), 1u);
    EXPECT_TRUE(near(cs[0][0], {0, -10}));
    EXPECT_TRUE(near(cs[0][3], {100, -20}));
}

// The path runs right, then up, so at distance -10 the corner (100,0) is on the outside of the
// turn. The two offset lines, y = -10 and x = 110, meet at (110,-10). Under a limit of 1 that tip
// is cut off, leaving the bevel from (100,-10) to (110,0).
TEST_F(Offset, MiterCornerAndItsBevelUnderTheLimit) {
    // Right side of a left turn: the outer corner.
    struct Case {
        double limit;
        bool split;
        std::vector<ApuPoint> must;
        std::vector<ApuPoint> mustNot;
    } cases[] = {
        {4, false, {{0, -10}, {110, -10}, {110, 100}}, {{100, -10}}},
        {4, true, {{0, -10}, {110, -10}, {110, 100}}, {}},
        {1, false, {{0, -10}, {100, -10}, {110, 0}, {110, 100}}, {{110, -10}}},
    };
    for (const auto& c : cases) {
        ApuCPath* src = polyline({{0, 0}, {100, 0}, {100, 100}});
        ApuCPath* out = ApuNewCPath();
        ASSERT_TRUE(ExpandCurves(src->paths, out, 1, 2, 2, c.split, -10, c.limit));
        auto pts = endsOf(out);
        // endsOf leaves out the start record, and the expected point (0,-10) appears only there.
        pts.push_back(out->paths->first->end);
        for (const auto& p : c.must)
            EXPECT_TRUE(hasPoint(pts, p)) << "limit " << c.limit << " missing " << p.x << "," << p.y;
        for (const auto& p : c.mustNot)
            EXPECT_FALSE(hasPoint(pts, p)) << "limit " << c.limit << " has " << p.x << "," << p.y;
        if (c.limit > 1) {
            // The tip is about 14.14 from the corner for a distance of 10, a ratio of 1.414:
            // within a limit of 4, but over a limit of 1.
            const double dist = std::hypot(110 - 100, -10 - 0);
            EXPECT_NEAR(dist, 10 * std::sqrt(2.0), 1e-9);
        }
    }
}

// The incoming side ends at (100,-10) and the outgoing one starts at (100,10), a half turn around
// (100,0) with radius 10. Handles of 1.39 * 10 = 13.9 put the middle of the cubic at x = 100 +
// 0.75 * 13.9 = 110.425, slightly beyond the radius.
TEST_F(Offset, RoundJoinOnAHalfTurnHasHandlesOf139Percent) {
    ApuPoint P[4] = {{0, -10}, {0, -10}, {100, -10}, {100, -10}};
    ApuPoint Q[4] = {{100, 10}, {100, 10}, {0, 10}, {0, 10}};
    ApuPoint J[4];
    // Starts as true so that the check below proves the call has written it.
    bool skip = true, lj = false;
    ASSERT_TRUE(ProcessJoin(P, Q, J, 1, 2, &skip, -10, 4, 1, 100, 0, &lj));
    EXPECT_FALSE(skip);
    EXPECT_TRUE(near(J[0], {100, -10}));
    EXPECT_TRUE(near(J[1], {113.9, -10}, 1e-4)) << J[1].x;
    EXPECT_TRUE(near(J[2], {113.9, 10}, 1e-4)) << J[2].x;
    EXPECT_TRUE(near(J[3], {100, 10}));
}

// On the inside of the turn the offset lines y = 10 and x = 90 cross at (90,10). Both segments are
// cut there, so every join kind gives the same two segments.
TEST_F(Offset, InnerCornerIsTrimmedAtTheCrossingWithoutAJoin) {
    ApuCPath* src = polyline({{0, 0}, {100, 0}, {100, 100}});
    for (int join : {0, 1, 2}) {
        ApuCPath* out = ApuNewCPath();
        ASSERT_TRUE(ExpandCurves(src->paths, out, 0, join, 2, false, 10, 4));
        auto cs = cubicsOf(out);
        ASSERT_EQ(cs.size(), 2u) << "join " << join;
        EXPECT_TRUE(near(cs[0][0], {0, 10}));
        EXPECT_TRUE(near(cs[0][3], {90, 10}));
        EXPECT_TRUE(near(cs[1][0], {90, 10}));
        EXPECT_TRUE(near(cs[1][3], {90, 100}));
    }
}

TEST_F(Offset, PrepareSplitsAnInflectionIntoConvexPieces) {
    ApuCPath* src = ApuNewCPath();
    // Set before the curve is added, so that it is stored whole: the count of 2 is the start
    // record plus one cubic. Its inflection is at the middle, (50,0).
    ApuSetBreakCurves(src, 0);
    ApuMoveTo(src, 0, 0);
    ApuCurveTo(src, 50, 100, 50, -100, 100, 0);
    ASSERT_EQ(src->paths->curveCount, 2);
    EXPECT_EQ(ApuExpandPrepare(src), 0u);
    EXPECT_GT(src->paths->curveCount, 2);
    auto cs = cubicsOf(src);
    for (auto& c : cs) {
        // Pieces that are almost straight are exempt from the two shape checks.
        if (AlmostALine(c.data())) continue;
        EXPECT_TRUE(ApuBCPSBetweenPoints(c.data()));
        EXPECT_TRUE(BCPSConcave(c.data()));
    }
    // The pieces still trace the source.
    EXPECT_TRUE(near(cs.front()[0], {0, 0}));
    EXPECT_TRUE(near(cs.back()[3], {100, 0}));
}

// The path is a zeroed local that was not created by ApuNewCPath. The error is both returned and
// kept as the status, which the second check reads and so clears for the fixture.
TEST_F(Offset, PrepareOnABadPathSetsTheStatus) {
    ApuCPath bogus{};
    EXPECT_EQ(ApuExpandPrepare(&bogus), uint64_t(ApuErrBadPath));
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrBadPath));
}

TEST_F(Offset, OffsetCircleLiesAtTheDistance) {
    // Both directions: inward and outward, each join kind.
    for (double b : {10.0, -10.0, 35.0}) {
        for (int join : {0, 1, 2}) {
            ApuCPath* src = circlePath(0, 0, 100);
            // Sampled before ApuExpandPrepare, which splits the path in place, so distances are
            // measured against the untouched circle.
            const auto dense = sample(cubicsOf(src), 400);
            ApuExpandPrepare(src);
            ApuCPath* out = ApuExpandPath(src, join, 1, b, 1.0, 4);
            ASSERT_NE(out, nullptr);
            ASSERT_EQ(subPathCount(out), 1) << b;
            for (const auto& p : sample(cubicsOf(out), 16))
                ASSERT_NEAR(distanceTo(dense, p), std::fabs(b), 0.05 + std::fabs(b) * 0.002) << b << " " << join;
            // A counter-clockwise circle: a positive distance shrinks it.
            const double r = out->bbox.xMax;
            // The measured distances have no sign, so this check settles the direction: 10 gives a
            // radius of 90, -10 gives 110 and 35 gives 65.
            EXPECT_NEAR(r, 100 - b, 0.1);
        }
    }
}

TEST_F(Offset, SquareOffsetShrinksAndVanishesWhenTooSmall) {
    ApuCPath* sq = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
    ApuCPath* out = ApuExpandPath(sq, 2, 1, 10, 1.0, 4);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(subPathCount(out), 1);
    EXPECT_NEAR(out->bbox.xMin, 10, 1e-6);
    EXPECT_NEAR(out->bbox.xMax, 90, 1e-6);
    EXPECT_NEAR(out->bbox.yMin, 10, 1e-6);
    EXPECT_NEAR(out->bbox.yMax, 90, 1e-6);
    // Outward with a miter: sharp corners at the full distance.
    ApuCPath* grown = ApuExpandPath(sq, 2, 1, -10, 1.0, 4);
    EXPECT_NEAR(grown->bbox.xMin, -10, 1e-6);
    EXPECT_NEAR(grown->bbox.yMax, 110, 1e-6);
    // 2*50 + 0.002 exceeds the side: left out.
    ApuCPath* gone = ApuExpandPath(sq, 2, 1, 50, 1.0, 4);
    // An outline that vanishes is no failure: the result is a path without sub-paths and the
    // status stays zero.
    ASSERT_NE(gone, nullptr);
    EXPECT_EQ(subPathCount(gone), 0);
    EXPECT_EQ(ApuCheckStatus(), 0u);
}

TEST_F(Offset, BoldToKeepsTheMidpointOfAnArc) {
    // A quarter circle offset outward: the approximation's midpoint lies at the new radius.
    const double k = 0.5522847498 * 100;
    ApuPoint c[4] = {{100, 0}, {100, k}, {k, 100}, {0, 100}};
    ApuPoint out[4];
    // Both ends get the same distance, and the negative sign moves this counter-clockwise arc
    // outward, from radius 100 to 110.
    EXPECT_FALSE(BoldTo(out, -10, -10, c));
    const Cubic q{out[0], out[1], out[2], out[3]};
    for (double t : {0.0, 0.25, 0.5, 0.75, 1.0}) {
        const ApuPoint p = at(q, t);
        EXPECT_NEAR(std::hypot(p.x, p.y), 110, 0.05) << t;
    }
}

// A status that is already set makes both calls return null and is not overwritten by them.
// Reading it clears it, which lets the bad path afterwards report its own error.
TEST_F(Offset, StatusSetStopsTheWork) {
    ApuCPath* src = polyline({{0, 0}, {100, 0}});
    ApuSetStatus(ApuErrInterrupted);
    EXPECT_EQ(ApuExpandPath(src, 0, 1, 10, 0.5, 4), nullptr);
    EXPECT_EQ(ApuExpandStroke(src, 0, 0, 0, 10, 0.5, 4, 0, 0), nullptr);
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrInterrupted));
    ApuCPath bogus{};
    EXPECT_EQ(ApuExpandStroke(&bogus, 0, 0, 0, 10, 0.5, 4, 0, 0), nullptr);
    EXPECT_EQ(ApuCheckStatus(), uint64_t(ApuErrBadPath));
}

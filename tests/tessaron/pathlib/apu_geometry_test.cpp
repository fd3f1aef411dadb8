// Curve geometry primitives and curve intersection of the path library.
#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Checks the numeric groundwork of the area operations: polynomial roots, splitting and comparing
// cubics, winding and direction, reversal, and the search for a crossing of two curves. Most tests
// pass arrays of four control points straight to a function; those that need linked records build
// a path first. The crossing search returns 0 or 1 and fills a left and a right piece for each
// curve, so after a hit the ends of the left pieces and the starts of the right pieces are the
// same point.
struct Geometry : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override { ApuFreeAll(); }
};

// Here the direction has no default, since several tests compare the two directions of the same
// square.
ApuCPath* square(double x0, double y0, double x1, double y1, bool clockwise) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, x0, y0);
    if (clockwise) {
        ApuLineTo(p, x0, y1);
        ApuLineTo(p, x1, y1);
        ApuLineTo(p, x1, y0);
    } else {
        ApuLineTo(p, x1, y0);
        ApuLineTo(p, x1, y1);
        ApuLineTo(p, x0, y1);
    }
    ApuClosePath(p);
    return p;
}

// The default tolerance suits results that need a few plain operations; points found by searching
// or by an approximate step need a wider one.
void expectPt(ApuPoint p, double x, double y, double tol = 1e-12) {
    EXPECT_NEAR(p.x, x, tol);
    EXPECT_NEAR(p.y, y, tol);
}

} // namespace

TEST_F(Geometry, QuadraticRoots) {
    double r[2];
    // A double root is counted and stored twice: (t - 1)² gives 1 and 1.
    EXPECT_EQ(ApuSolveQuadratic(r, 1, -2, 1), 2);
    EXPECT_EQ(r[0], 1);
    EXPECT_EQ(r[1], 1);
    // With a leading zero the equation is linear, 2t - 4 = 0, and has one root.
    EXPECT_EQ(ApuSolveQuadratic(r, 0, 2, -4), 1);
    EXPECT_EQ(r[0], 2);
    // t² + 1 has no real root. The count is 0, yet the array is filled with the real part 0 and
    // the imaginary part 1, so a caller must go by the count and not by the contents.
    EXPECT_EQ(ApuSolveQuadratic(r, 1, 0, 1), 0);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(r[1], 1);
    EXPECT_EQ(ApuSolveQuadratic(r, 0, 0, 1), 0);
}

TEST_F(Geometry, CubicRoots) {
    double r[3];
    EXPECT_EQ(ApuSolveCubic(r, 1, 0, -1, 0), 3);
    EXPECT_EQ(r[0], 0);
    // This is (t + 4)(t - 2)². The single root comes first and the double root follows twice.
    EXPECT_EQ(ApuSolveCubic(r, 1, 0, -12, 16), 3);
    EXPECT_NEAR(r[0], -4, 1e-9);
    EXPECT_NEAR(r[1], 2, 1e-9);
    EXPECT_NEAR(r[2], 2, 1e-9);
    // t³ - 1 has one real root. The other two places hold the real and imaginary parts of the
    // complex pair, -0.5 and 0.866, and aren't roots to use.
    EXPECT_EQ(ApuSolveCubic(r, 1, 0, 0, -1), 1);
    EXPECT_NEAR(r[0], 1, 1e-12);
    EXPECT_NEAR(r[1], -0.5, 1e-12);
    EXPECT_NEAR(r[2], 0.866, 1e-3);
    // Three distinct roots: (t-1)(t-2)(t-3).
    EXPECT_EQ(ApuSolveCubic(r, 1, -6, 11, -6), 3);
    // Putting each value back into the product leaves the order of the roots open. It doesn't show
    // that the three values differ.
    for (double v : r)
        EXPECT_NEAR((v - 1) * (v - 2) * (v - 3), 0, 1e-9);
    // The sign needs its own handling: std::pow of a negative base with a fractional exponent
    // gives NaN.
    EXPECT_EQ(ApuCubeRoot(-8), -2);
    EXPECT_EQ(ApuCubeRoot(1), 1);
    EXPECT_EQ(ApuCubeRoot(0), 0);
}

TEST_F(Geometry, DivideAndPointOnCurve) {
    const ApuPoint line[4] = {{0, 0}, {0, 0}, {10, 0}, {10, 0}};
    ApuPoint l[4], r[4];
    // Handles lying on the end points mark a straight line, which is divided evenly: 0.25 of 10 is
    // 2.5. Evaluating the cubic at 0.25 would give 1.5625. Both halves keep the same handle
    // pattern.
    ApuBezDivide(line, l, r, 0.25);
    expectPt(l[1], 0, 0);
    expectPt(l[2], 2.5, 0);
    expectPt(r[0], 2.5, 0);
    expectPt(r[1], 2.5, 0);
    // The rows pin the reach of the test for this line: 0.0004 above it counts, 0.0006 doesn't,
    // and neither does 0.0004 below it. The end points don't count as on the curve.
    struct Case {
        double x, y;
        bool on;
    } cases[] = {{5, 0.0004, true}, {5, 0.0006, false}, {5, -0.0004, false}, {0, 0, false}, {10, 0, false}};
    for (const auto& c : cases) {
        // Built anew for each row, because a hit writes the parameter it found into t0; the middle
        // of the line gives about 0.5.
        ApuCurvePiece pc{{line[0], line[1], line[2], line[3]}, 0, 1};
        EXPECT_EQ(ApuPointOnCurve(&pc, 0, c.x, c.y), c.on) << c.x << "," << c.y;
        if (c.on) {
            EXPECT_NEAR(pc.t0, 0.5, 1e-3);
        }
    }
}

TEST_F(Geometry, CurvePredicates) {
    const ApuPoint crossed[4] = {{0, 0}, {10, 10}, {0, 10}, {10, 0}};
    const ApuPoint arch[4] = {{0, 0}, {3, 3}, {7, 3}, {10, 0}};
    const ApuPoint shortHandle[4] = {{0, 0}, {0.0004, 0.0004}, {5, 5}, {10, 0}};
    // The handles of the first curve cross each other, those of the arch don't, and a handle only
    // 0.0004 long isn't treated as crossing.
    EXPECT_TRUE(ApuIsCurveKinky(crossed));
    EXPECT_FALSE(ApuIsCurveKinky(arch));
    EXPECT_FALSE(ApuIsCurveKinky(shortHandle));
    const ApuPoint even[4] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    EXPECT_DOUBLE_EQ(ApuBestDivision(even), 0.5);

    ApuPoint nearly[4] = {{0, 0}, {1, 0.0005}, {2, 0}, {3, 0}};
    // The second point is 0.0005 off the line, close enough to count as straight. The standard
    // form of a line puts both handles on its end point.
    ApuMakeLineCanonical(nearly);
    expectPt(nearly[1], 3, 0);
    expectPt(nearly[2], 3, 0);
    ApuPoint closed[4] = {{0, 0}, {1, 1}, {2, 1}, {0, 0}};
    // Start and end coincide, so there is no line to reduce the curve to and the handles must
    // survive.
    ApuMakeLineCanonical(closed);
    expectPt(closed[1], 1, 1);

    const ApuPoint rev[4] = {arch[3], arch[2], arch[1], arch[0]};
    // Equality ignores the direction of travel: the same four points in reverse order still match.
    EXPECT_TRUE(ApuCurvesEqual(arch, rev));
    const ApuPoint other[4] = {{0, 0}, {3, 4}, {7, 4}, {10, 0}};
    EXPECT_FALSE(ApuCurvesEqual(arch, other));

    // Corners and edges belong to the triangle. The fourth call uses a triangle flattened onto the
    // x axis, where a point between its ends still counts.
    EXPECT_TRUE(ApuIsPointInTriangle(0, 0, 10, 0, 0, 10, 0, 0));
    EXPECT_TRUE(ApuIsPointInTriangle(0, 0, 10, 0, 0, 10, 5, 0));
    EXPECT_TRUE(ApuIsPointInTriangle(0, 0, 10, 0, 0, 10, 2, 2));
    EXPECT_TRUE(ApuIsPointInTriangle(0, 0, 5, 0, 10, 0, 7, 0));
    EXPECT_FALSE(ApuIsPointInTriangle(0, 0, 10, 0, 0, 10, 5, -0.01));

    ApuPoint out;
    const ApuPoint pathLine[4] = {{0, 0}, {3, 0}, {3, 0}, {3, 0}};
    ApuCalcOffsetPoint(pathLine, &out, 1);
    expectPt(out, 0, 0);
    // The last two numbers are a direction, not a target: 5 units from (0,0) along (3,4) lands on
    // (3,4). With direction (0,0), as in the next call, the point stays put to within 1e-6.
    ApuProjectPt(&out, 0, 0, 5, 3, 4);
    expectPt(out, 3, 4);
    ApuProjectPt(&out, 3, 4, 5, 0, 0);
    EXPECT_NEAR(out.x, 3, 1e-6);
    EXPECT_NEAR(out.y, 4, 1e-6);
    EXPECT_EQ(ApuWalkCorner(1, nullptr, true, arch), 0);
}

TEST_F(Geometry, WindingAndDirection) {
    ApuCPath* cw = square(0, 0, 10, 10, true);
    ApuCPath* ccw = square(0, 0, 10, 10, false);
    EXPECT_EQ(ApuWinding(cw->paths, 5, 5), 1);
    EXPECT_EQ(ApuWinding(ccw->paths, 5, 5), -1);
    EXPECT_EQ(ApuWinding(cw->paths, 15, 5), 0);
    EXPECT_EQ(ApuSimplePathClockwise(cw->paths), 2);
    EXPECT_EQ(ApuSimplePathClockwise(ccw->paths), 0);
    ApuCPath* diamond = ApuNewCPath();
    ApuMoveTo(diamond, 0, 5);
    ApuLineTo(diamond, 5, 10);
    ApuLineTo(diamond, 10, 5);
    ApuLineTo(diamond, 5, 0);
    ApuClosePath(diamond);
    // Level and upright lines through (5,5) both run exactly through corners of the diamond, where
    // two sides meet. Each such corner must count once, not twice or not at all.
    EXPECT_EQ(ApuWinding(diamond->paths, 5, 5), 1);
    ApuCPath* dot = ApuNewCPath();
    ApuMoveTo(dot, 1, 1);
    // A single point has no direction, which is reported as 1.
    EXPECT_EQ(ApuSimplePathClockwise(dot->paths), 1);
    EXPECT_FALSE(ApuIsVeryNarrow(cw->paths, 1));
    ApuCPath* sliver = square(0, 0, 10, 0.001, true);
    EXPECT_TRUE(ApuIsVeryNarrow(sliver->paths, 1));
}

TEST_F(Geometry, ReverseTwiceRestoresTheRecords) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveToWidth(p, 0, 0, 1, 0);
    ApuCurveToWidth(p, 0, 5, 5, 10, 10, 10, 2, 0);
    ApuLineToWidth(p, 10, 0, 3, 0);
    ApuClosePath(p);
    std::vector<ApuCurve> before;
    // Copies the records by value, because the reversal changes the path's own.
    for (ApuCurve* r = p->paths->first; r; r = r->next)
        before.push_back(*r);
    ApuReverseSinglePath(p->paths);
    // The start point stays where it was; the direction of travel around the outline is what
    // changes.
    EXPECT_EQ(p->paths->first->end.x, 0);
    EXPECT_EQ(ApuSimplePathClockwise(p->paths), 0);
    // The curve now leaves (10,10) towards (0,0) with the handles swapped.
    const ApuCurve* c = p->paths->first->next->next->next;
    // After the turn the order is start, (10,0), (10,10), (0,0), so the curve is now the fourth
    // record.
    expectPt(c->c1, 5, 10);
    expectPt(c->c2, 0, 5);
    ApuReverseSinglePath(p->paths);
    size_t i = 0;
    for (ApuCurve* r = p->paths->first; r; r = r->next, ++i) {
        ASSERT_LT(i, before.size());
        expectPt(r->c1, before[i].c1.x, before[i].c1.y);
        expectPt(r->c2, before[i].c2.x, before[i].c2.y);
        expectPt(r->end, before[i].end.x, before[i].end.y);
        EXPECT_EQ(r->width, before[i].width);
    }
    // A sub-path without records must pass through unchanged, with no attempt to follow the null
    // first pointer.
    ApuSimplePath empty{};
    ApuReverseSinglePath(&empty);
    EXPECT_EQ(empty.first, nullptr);
}

TEST_F(Geometry, CrossingLinesMeetAtOnePoint) {
    ApuPoint a[4] = {{0, 0}, {10, 10}, {10, 10}, {10, 10}};
    ApuPoint b[4] = {{0, 10}, {10, 0}, {10, 0}, {10, 0}};
    ApuPoint l1[4], r1[4], l2[4], r2[4];
    ASSERT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 1);
    for (const ApuPoint& p : {l1[3], r1[0], l2[3], r2[0]})
        expectPt(p, 5, 5);
}

TEST_F(Geometry, CurvesCrossingInTheMiddle) {
    ApuPoint a[4] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    ApuPoint b[4] = {{0, 5}, {3, 5}, {7, 5}, {10, 5}};
    ApuPoint l1[4], r1[4], l2[4], r2[4];
    // The height of the arch is 30t(1 - t), which equals 5 near t = 0.21 and again near t = 0.79.
    // One call still reports a single crossing, so a caller that wants them all has to go on with
    // the pieces.
    ASSERT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 1);
    // The crossing lies on both curves: y = 5 on the arch.
    EXPECT_NEAR(l1[3].y, 5, 1e-3);
    expectPt(l2[3], l1[3].x, l1[3].y);
}

TEST_F(Geometry, NoCrossingCases) {
    // The buffers are shared by the three blocks and not checked, since a result of 0 promises
    // nothing about them.
    ApuPoint l1[4], r1[4], l2[4], r2[4];
    {
        ApuPoint a[4] = {{0, 0}, {0, 0}, {10, 0}, {10, 0}};
        ApuPoint b[4] = {{0, 0}, {0, 0}, {0, 10}, {0, 10}};
        EXPECT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 0) << "shared end only";
    }
    {
        ApuPoint a[4] = {{0, 0}, {3, 3}, {7, 3}, {10, 0}};
        ApuPoint b[4] = {{10, 0}, {7, 3}, {3, 3}, {0, 0}};
        EXPECT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 0) << "reversed copy";
    }
    {
        ApuPoint a[4] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}};
        ApuPoint b[4] = {{5, 5}, {6, 6}, {7, 6}, {8, 5}};
        EXPECT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 0) << "disjoint boxes";
    }
}

TEST_F(Geometry, TJunctionSplitsTheOtherCurve) {
    ApuPoint a[4] = {{5, 0}, {5, 0}, {5, 10}, {5, 10}};
    ApuPoint b[4] = {{0, 0}, {0, 0}, {10, 0}, {10, 0}};
    ApuPoint l1[4], r1[4], l2[4], r2[4];
    ASSERT_EQ(ApuFindCurveIntersection(a, b, l1, r1, l2, r2), 1);
    // The first curve begins on the second, so its left piece shrinks to the junction: all four
    // points are (5,0). The second curve is cut there in the ordinary way.
    for (const ApuPoint& p : l1)
        expectPt(p, 5, 0);
    expectPt(l2[3], 5, 0);
    expectPt(r2[3], 10, 0);
}

TEST_F(Geometry, DivideCurveInterpolatesWidths) {
    ApuCPath* p = ApuNewCPath();
    ApuMoveToWidth(p, 0, 0, 20, 0);
    ApuLineToWidth(p, 10, 0, 10, 0);
    ApuSimplePath* s = p->paths;
    ApuCurve* r = s->last;
    ApuPoint c[4];
    ApuRecordCubic(s->first, r, c);
    ApuFixForLine(c);
    // A division this close to the start is refused, and the count stays at the start point plus
    // one line.
    ApuDivideCurve(s, c, r, 0.001);
    EXPECT_EQ(s->curveCount, 2);
    ApuDivideCurve(s, c, r, 0.5);
    ASSERT_EQ(s->curveCount, 3);
    // Halfway between 20 and 10. The old record becomes the first half and ends at (5,0); a new
    // record after it carries the original end and width, and must also become the last of the
    // sub-path.
    EXPECT_EQ(r->width, 15);
    EXPECT_EQ(r->next->width, 10);
    EXPECT_EQ(s->last, r->next);
    expectPt(r->end, 5, 0);
}

TEST_F(Geometry, LineIntersection) {
    ApuPoint x;
    EXPECT_FALSE(ApuIntersect(&x, 0, 0, 1, 1, 0, 1, 1, 2));
    // The lines are taken as endless: (7,3) lies outside both of the given pairs of points.
    // Parallel lines, as in the call above, give false.
    ASSERT_TRUE(ApuIntersect(&x, 0, 3, 1, 3, 7, 0, 7, 1));
    EXPECT_EQ(x.x, 7);
    EXPECT_EQ(x.y, 3);
    ASSERT_TRUE(ApuIntersect(&x, 0, 0, 2, 1, 0, 4, 4, 0));
    EXPECT_NEAR(x.x, 8.0 / 3, 1e-12);
    EXPECT_NEAR(x.y, 4.0 / 3, 1e-12);
}

// Huge or non-finite coordinates (from a hostile drawing) must not send the subdivision search
// down without end: it used to recurse until the stack ran out.
TEST_F(Geometry, HugeOrNonFiniteCurvesEndTheSearch) {
    const double nan = std::nan(""), inf = INFINITY;
    // Near 1e17 neighbouring doubles are 16 apart, so in the row far from the origin an offset of
    // 10 rounds to 16 while offsets of 3, 5 and 7 vanish. Halving such a curve soon stops making
    // it smaller, so size alone can't end the search.
    struct Case {
        const char* what;
        ApuPoint a[4], b[4];
    } cases[] = {
        {"nan control point", {{0, 0}, {nan, 10}, {10, 10}, {10, 0}}, {{0, 5}, {3, 5}, {7, 5}, {10, 5}}},
        {"infinite end", {{0, 0}, {0, 10}, {10, 10}, {inf, 0}}, {{0, 5}, {3, 5}, {7, 5}, {10, 5}}},
        // The arch and the level line cross twice with level tangents at their middles, so the
        // crossing is found by subdivision; at these magnitudes one step of a double exceeds the
        // accuracy limit and the pieces stop shrinking.
        {"arch and line at 2e17", {{0, 0}, {0, 2e18}, {2e18, 2e18}, {2e18, 0}},
         {{0, 1e18}, {6e17, 1e18}, {1.4e18, 1e18}, {2e18, 1e18}}},
        {"arch and line at 5e34", {{0, 0}, {0, 5e35}, {5e35, 5e35}, {5e35, 0}},
         {{0, 2.5e35}, {1.5e35, 2.5e35}, {3.5e35, 2.5e35}, {5e35, 2.5e35}}},
        {"small arch far from the origin", {{1e17, 1e17}, {1e17, 1e17 + 10}, {1e17 + 10, 1e17 + 10}, {1e17 + 10, 1e17}},
         {{1e17, 1e17 + 5}, {1e17 + 3, 1e17 + 5}, {1e17 + 7, 1e17 + 5}, {1e17 + 10, 1e17 + 5}}},
        // Two random-looking cubics near 1e18: their crossing search went past 100000 levels.
        {"crossing cubics near 1e18",
         {{9.2993819913517056e+17, 3.4186835980010227e+17},
          {7.8669050673858112e+17, 5.4042292656009152e+17},
          {5.4637069489066259e+17, 8.5677057722923392e+17},
          {1.5500151045736422e+17, 4.2533507561184621e+17}},
         {{5.3261594610587725e+17, 5.2996841263044794e+17},
          {58513770144960568, 6.2738697427983373e+17},
          {3.5903978941270221e+17, 6.1221435705202778e+17},
          {5.614807078846176e+17, 4.8687671498641274e+17}}},
    };
    for (Case& c : cases) {
        ApuPoint l1[4], r1[4], l2[4], r2[4];
        const int n = ApuFindCurveIntersection(c.a, c.b, l1, r1, l2, r2);
        // Either answer is accepted, because a crossing can't be placed reliably at these sizes.
        // What matters is that the call returns.
        EXPECT_TRUE(n == 0 || n == 1) << c.what;
    }
}

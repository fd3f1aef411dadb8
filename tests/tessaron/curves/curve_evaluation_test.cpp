// Evaluation of cubic segments: points, derivatives, tangent, curvature, evolute and sub-segments.
#include "tessaron/geometry/Curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

using ts::Curve;
using ts::Point;

// An S-shaped cubic whose control points lie far apart, so neither end handle collapses and the
// derivative is nonzero at both ends.
const Curve kS(Point(0, 0), Point(30, 90), Point(70, -40), Point(100, 20));

Point lerp(const Point& a, const Point& b, double t)
{
    // t is not clamped: the point tests call this with -1, 2 and 3.5, where it must extrapolate
    // along the line.
    return a + (b - a) * t;
}

// De Casteljau at t, independent of the Bernstein and blossom forms under test.
Point casteljau(const Curve& c, double t, Curve* left = nullptr, Curve* right = nullptr)
{
    // Three rounds of interpolation reach the curve point g, and the intermediate points are the
    // handles of the two halves. On kS at t = 0.3, a is (9, 27), b is (42, 51) and e is (18.9,
    // 34.2), so the left half has handles a and e.
    const Point a = lerp(c.q0, c.q1, t), b = lerp(c.q1, c.q2, t), d = lerp(c.q2, c.q3, t);
    const Point e = lerp(a, b, t), f = lerp(b, d, t), g = lerp(e, f, t);
    if (left)
        *left = Curve(c.q0, a, e, g);
    if (right)
        *right = Curve(g, f, d, c.q3);
    return g;
}

bool sameBits(double a, double b)
{
    // Comparing bytes is stricter than ==, since 0.0 and -0.0 count as different here.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

void expectNear(const Point& a, const Point& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(CurveEvaluation, EndsAreExactAndOtherParametersFollowThePolynomial)
{
    // Ends whose Bernstein sum would round: 0.1 + 0.2 style values.
    const Curve c(Point(0.1, 0.7), Point(0.2, 1.3), Point(0.3, 1.9), Point(0.30000000000000004, 2.1));
    EXPECT_TRUE(sameBits(c.point(0).x, c.q0.x) && sameBits(c.point(0).y, c.q0.y));
    EXPECT_TRUE(sameBits(c.point(1).x, c.q3.x) && sameBits(c.point(1).y, c.q3.y));
    // The tolerance grows with the cube of t because the cubic term dominates outside 0..1: it is
    // 1e-9 near zero and about 4.3e-6 at t = 3.5.
    for (double t : {1e-300, 0.25, 0.5, 0.9, -1.0, 2.0, 3.5})
        expectNear(kS.point(t), casteljau(kS, t), 1e-9 * (1 + std::fabs(t * t * t) * 100));
}

TEST(CurveEvaluation, DerivativesMatchFiniteDifferences)
{
    for (double t : {-0.5, 0.0, 0.3, 0.77, 1.0, 1.4}) {
        const double h = 1e-5;
        // Central differences on a cubic are off by a sixth of the third derivative times h
        // squared, about 4e-8 in y for kS, far below the 1e-4 allowed. The second difference is
        // built from d1, so it relies on d1 having passed its own check.
        const Point num1 = (kS.point(t + h) - kS.point(t - h)) / (2 * h);
        const Point num2 = (kS.d1(t + h) - kS.d1(t - h)) / (2 * h);
        expectNear(kS.d1(t), num1, 1e-4);
        expectNear(kS.d2(t), num2, 1e-4);
    }
}

TEST(CurveEvaluation, DirectionUsesTheNextControlPointAtCollapsedEnds)
{
    // The squared handle length settles each case: (0.2, 0.2) gives 0.08, below 0.1, while (0.5,
    // 0) gives 0.25 and counts as a real handle. Expected vectors have unit length, or are zero
    // when all points coincide.
    struct Case {
        Curve c;
        double t;
        Point expect;
    } const cases[] = {
        // p1 within sqrt(0.1) of p0: towards p2.
        {Curve(Point(0, 0), Point(0.2, 0.2), Point(0, 50), Point(100, 100)), 0, Point(0, 1)},
        // p2 near p3: from p1 to p3.
        {Curve(Point(0, 0), Point(100, 0), Point(100, 99.8), Point(100, 100)), 1, Point(0, 1)},
        // Handles far enough: the derivative.
        {Curve(Point(0, 0), Point(0.5, 0), Point(0, 50), Point(100, 100)), 0, Point(1, 0)},
        // Everything on one point: zero.
        {Curve(Point(3, 4), Point(3, 4), Point(3, 4), Point(3, 4)), 0.5, Point(0, 0)},
        {Curve(Point(3, 4), Point(3, 4), Point(3, 4), Point(3, 4)), 0, Point(0, 0)},
    };
    for (const Case& k : cases)
        expectNear(k.c.direction(k.t), k.expect, 1e-12);
}

TEST(CurveEvaluation, CurvatureAndEvoluteOfACircularArc)
{
    // Quarter circle of radius 100 around (0, 0), counter-clockwise.
    const double k = 0.5522847498 * 100;
    const Curve arc(Point(100, 0), Point(100, k), Point(k, 100), Point(0, 100));
    for (double t : {0.0, 0.25, 0.5, 1.0}) {
        // A left turn has positive curvature, here 1/100. The tolerances agree with each other: 3
        // percent of the curvature matches about 3 units of the radius.
        EXPECT_NEAR(arc.curvature(t), 0.01, 0.0003);
        expectNear(arc.evolute(t), Point(0, 0), 3.0);
    }
    Curve cw = arc;
    // Reversing swaps the direction of travel, so the same arc turns right and the sign flips.
    cw.reverse();
    EXPECT_LT(cw.curvature(0.5), 0);
}

TEST(CurveEvaluation, StraightAndPointCurvesHaveNoCurvature)
{
    const Curve line(Point(10, 10), Point(110, 10));
    EXPECT_EQ(line.q1.x, 10 + 100.0 / 3);
    // The second handle is measured back from its own end, and the comparison is exact.
    EXPECT_EQ(line.q2.x, 110 - 100.0 / 3);
    const Curve slanted(Point(-30, 7), Point(470, 1207));
    for (double t : {0.0, 0.4, 1.0}) {
        // Handles at thirds are rounded, so a tiny cross product may remain; hence a tolerance
        // instead of equality with zero.
        EXPECT_NEAR(line.curvature(t), 0, 1e-15);
        EXPECT_NEAR(slanted.curvature(t), 0, 1e-15);
    }
    const Curve dot(Point(5, 5), Point(5, 5), Point(5, 5), Point(5, 5));
    // All derivatives vanish here, so the usual quotient would be 0/0; the result must be a plain
    // 0.
    EXPECT_EQ(dot.curvature(0.5), 0);
    // Far along the left normal of a segment heading in +x.
    expectNear(line.evolute(0.5), Point(60, 100010), 1e-6);
}

TEST(CurveEvaluation, SubSegmentsEqualDeCasteljauSplits)
{
    Curve left, right;
    casteljau(kS, 0.3, &left, &right);
    const Curve a = kS.seg(0, 0.3), b = kS.seg(0.3, 1);
    for (const auto& pr : {std::make_pair(a, left), std::make_pair(b, right)}) {
        expectNear(pr.first.q0, pr.second.q0, 1e-9);
        expectNear(pr.first.q1, pr.second.q1, 1e-9);
        expectNear(pr.first.q2, pr.second.q2, 1e-9);
        expectNear(pr.first.q3, pr.second.q3, 1e-9);
    }
    // An inner piece draws the same points as the whole curve.
    const Curve mid = kS.seg(0.2, 0.7);
    // u runs over the piece and maps to 0.2 + 0.5u on the whole curve, so u = 0.5 is compared with
    // t = 0.45.
    for (double u : {0.0, 0.33, 0.5, 1.0})
        expectNear(mid.point(u), kS.point(0.2 + 0.5 * u), 1e-9);
    // Backwards and degenerate pieces.
    const Curve back = kS.seg(1, 0);
    // A tolerance of 0 demands exact ends, while the swapped handles may differ by rounding.
    expectNear(back.q0, kS.q3, 0);
    expectNear(back.q1, kS.q2, 1e-12);
    expectNear(back.q2, kS.q1, 1e-12);
    expectNear(back.q3, kS.q0, 0);
    // An empty range collapses all four control points onto the curve point at 0.4.
    const Curve still = kS.seg(0.4, 0.4);
    for (const Point& p : {still.q0, still.q1, still.q2, still.q3})
        expectNear(p, kS.point(0.4), 1e-9);
    const Curve whole = kS.seg(0, 1);
    EXPECT_TRUE(whole.q1 == kS.q1 && whole.q2 == kS.q2);
}

} // namespace

// Knot runs: straight corners, Hobby runs, closed profiles joined across their period.
#include "tessaron/curves/Knot.h"

#include "tessaron/curves/HobbySplines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ts::Curve;
using ts::Knot;
using ts::Point;

TEST(Knot, CornersWithoutDirectionsGiveStraightSegments)
{
    std::vector<Curve> out;
    Knot::processKnots({Knot(Point(0, 10), false), Knot(Point(90, 40), false)}, out, false);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].q1, Point(30, 20));
    EXPECT_EQ(out[0].q2, Point(60, 30));
    out.clear();
    Knot::processKnots({Knot(Point(0, 0), false)}, out, false);
    EXPECT_TRUE(out.empty());
}

TEST(Knot, SmoothKnotsFormOneHobbyRun)
{
    const std::vector<Knot> knots = {Knot(Point(0, 10), false), Knot(Point(50, 60), true), Knot(Point(100, 30), true),
                                     Knot(Point(150, 80), true)};
    std::vector<Curve> out, expected;
    Knot::processKnots(knots, out, false);
    ts::hobbySplines({Point(0, 10), Point(50, 60), Point(100, 30), Point(150, 80)}, expected, false, Point(), Point(),
                     true);
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(out[i].q1, expected[i].q1);
        EXPECT_EQ(out[i].q2, expected[i].q2);
    }
    for (const Curve& c : out) {
        EXPECT_GE(c.q1.y, 0);
        EXPECT_GE(c.q2.y, 0);
    }
}

TEST(Knot, ClosedProfileJoinsSmoothlyAtItsEnds)
{
    // A periodic profile over x in [0, 400]: first and last knots stand for the same place.
    const std::vector<Knot> knots = {Knot(Point(0, 50), true), Knot(Point(100, 90), true), Knot(Point(200, 40), true),
                                     Knot(Point(300, 80), true), Knot(Point(400, 50), true)};
    std::vector<Curve> out;
    Knot::processKnots(knots, out, true);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out.front().q0, Point(0, 50));
    EXPECT_EQ(out.back().q3, Point(400, 50));
    // The tangent leaving the start equals the one arriving at the end (shifted by the period).
    const Point a = (out.front().q1 - out.front().q0).direction(), b = (out.back().q3 - out.back().q2).direction();
    EXPECT_NEAR(a.x, b.x, 1e-9);
    EXPECT_NEAR(a.y, b.y, 1e-9);
    // Open, the ends are free and do not match.
    std::vector<Curve> open;
    Knot::processKnots(knots, open, false);
    const Point c = (open.front().q1 - open.front().q0).direction(), d = (open.back().q3 - open.back().q2).direction();
    EXPECT_GT(std::fabs(c.y - d.y), 0.01);
    // Two knots: one borrowed on each side, one curve left.
    std::vector<Curve> two;
    Knot::processKnots({Knot(Point(0, 20), true), Knot(Point(100, 20), true)}, two, true);
    EXPECT_EQ(two.size(), 1u);
}

TEST(Knot, CornerWithADirectionTakesTheHobbyBranch)
{
    std::vector<Curve> out;
    // Descending onto the axis, so that the handle stays above y = 0.
    Knot::processKnots({Knot(Point(0, 0), false), Knot(Point(100, 0), false, Point(1, -1))}, out, false);
    ASSERT_EQ(out.size(), 1u);
    // Arrives along (1, -1), not along the chord.
    const Point d = (out[0].q3 - out[0].q2).direction();
    EXPECT_NEAR(d.x, -d.y, 1e-9);
    EXPECT_GT(d.x, 0);
}

} // namespace

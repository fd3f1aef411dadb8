// Hobby curves through points: straight runs, circles, given directions and the y >= 0 correction.
#include "tessaron/curves/HobbySplines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ts::Curve;
using ts::Point;

void expectNear(const Point& a, const Point& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(HobbySplines, CollinearEvenPointsGiveStraightThirds)
{
    std::vector<Curve> out;
    ts::hobbySplines({Point(0, 0), Point(30, 30), Point(60, 60)}, out, false, Point(), Point(), false);
    ASSERT_EQ(out.size(), 2u);
    expectNear(out[0].q1, Point(10, 10), 1e-9);
    expectNear(out[0].q2, Point(20, 20), 1e-9);
    expectNear(out[1].q1, Point(40, 40), 1e-9);
}

TEST(HobbySplines, FourPointsOnACircleGiveTheArcHandles)
{
    // For symmetric turns θ = φ the velocity term vanishes and ρ = 2 / (1 + cos θ); at a quarter
    // turn per segment (θ = 45°) the handle is ρ/3 of the chord r·√2, that is r·(4/3)(√2 − 1),
    // the classic circular-arc handle.
    const double r = 500;
    const std::vector<Point> pts = {Point(r, 0), Point(0, r), Point(-r, 0), Point(0, -r), Point(r, 0)};
    std::vector<Curve> out;
    ts::hobbySplines(pts, out, true, Point(), Point(), false);
    ASSERT_EQ(out.size(), 4u);
    const double expected = r * 4.0 / 3.0 * (std::sqrt(2.0) - 1);
    for (const Curve& c : out) {
        EXPECT_NEAR((c.q1 - c.q0).len(), expected, 1e-9);
        EXPECT_NEAR((c.q3 - c.q2).len(), expected, 1e-9);
        // On the tangent of the circle.
        EXPECT_NEAR((c.q1.x - c.q0.x) * c.q0.x + (c.q1.y - c.q0.y) * c.q0.y, 0, 1e-6);
        EXPECT_NEAR(c.point(0.5).len(), r, 0.2);
    }
}

TEST(HobbySplines, AsymmetricTurnsFollowTheVelocityFunction)
{
    // Values written out independently: ρ = (2 + α) / (1 + 0.63 cos θ + 0.37 cos φ) with
    // α = 1.597 (sin θ − 0.07 sin φ)(sin φ − 0.07 sin θ)(cos θ − cos φ).
    const double theta = 0.4, phi = -0.9;
    const double alpha = 1.597 * (std::sin(theta) - 0.07 * std::sin(phi)) * (std::sin(phi) - 0.07 * std::sin(theta)) *
                         (std::cos(theta) - std::cos(phi));
    double rho = 0, sigma = 0;
    ts::velocity_parameters(theta, phi, rho, sigma);
    EXPECT_NEAR(rho, (2 + alpha) / (1 + 0.63 * std::cos(theta) + 0.37 * std::cos(phi)), 1e-12);
    EXPECT_NEAR(sigma, (2 - alpha) / (1 + 0.63 * std::cos(phi) + 0.37 * std::cos(theta)), 1e-12);
    // The same turns through hobbySplinesDirections on a chord of length 300 along x.
    std::vector<Curve> out;
    ts::hobbySplinesDirections({Point(0, 0), Point(300, 0)}, out, false,
                               {Point(std::cos(theta), std::sin(theta)), Point(std::cos(-phi), std::sin(-phi))});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR((out[0].q1 - out[0].q0).len(), rho * 100, 1e-9);
    EXPECT_NEAR((out[0].q3 - out[0].q2).len(), sigma * 100, 1e-9);
}

TEST(HobbySplines, DirectionsGivenAndIgnored)
{
    const std::vector<Point> pts = {Point(0, 0), Point(100, 100), Point(200, 0)};
    std::vector<Curve> a, b;
    ts::hobbySplines(pts, a, false, Point(0, 0), Point(), false);
    ts::hobbySplines(pts, b, false, Point(1, 1), Point(), false);
    // (0, 0) is not a direction: the first chord's is used, which is (1, 1) here.
    expectNear(a[0].q1, b[0].q1, 1e-12);
    std::vector<Curve> up;
    ts::hobbySplines(pts, up, false, Point(0, 5), Point(0, -2), false);
    EXPECT_NEAR(up[0].q1.x, 0, 1e-12);
    EXPECT_GT(up[0].q1.y, 0);
    EXPECT_NEAR(up[1].q2.x, 200, 1e-12);
    EXPECT_GT(up[1].q2.y, 0);
    // Counts that differ leave the output as it was.
    std::vector<Curve> keep(1, Curve(Point(1, 2), Point(3, 4)));
    ts::hobbySplinesDirections({Point(0, 0), Point(1, 0), Point(2, 0), Point(3, 0)}, keep, false,
                               {Point(1, 0), Point(1, 0), Point(1, 0)});
    ASSERT_EQ(keep.size(), 1u);
    EXPECT_EQ(keep[0].q0, Point(1, 2));
    std::vector<Curve> none(2);
    ts::hobbySplines({Point(1, 1)}, none, false, Point(), Point(), false);
    EXPECT_TRUE(none.empty());
}

TEST(HobbySplines, NonNegativeYKeepsHandlesAboveTheAxis)
{
    const std::vector<std::vector<Point>> runs = {
        {Point(0, 0), Point(100, 80), Point(200, 0), Point(300, 60), Point(400, 0)},
        {Point(0, 0), Point(50, 5), Point(300, 0.1)},
        {Point(0, 0.2), Point(200, 0.3), Point(400, 150)},
    };
    for (const auto& pts : runs) {
        std::vector<Curve> out;
        ts::hobbySplines(pts, out, false, Point(), Point(), true);
        ASSERT_EQ(out.size(), pts.size() - 1);
        for (const Curve& c : out) {
            EXPECT_GE(c.q1.y, 0);
            EXPECT_GE(c.q2.y, 0);
            const Point h = c.q1 - c.q0;
            EXPECT_FALSE(h.y > 0 && h.y <= 0.5 && std::fabs(h.x) > 20);
        }
    }
}

} // namespace

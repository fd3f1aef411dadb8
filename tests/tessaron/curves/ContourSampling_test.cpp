// Contours into cubic segments, even sampling and containment by winding numbers.
#include "tessaron/curves/Decomposer.h"

#include <gtest/gtest.h>

namespace {

using N = ts::Node;

ts::Contour contour(std::vector<std::pair<N::NodeType, ts::Point>> const& nodes, bool open = false)
{
    ts::Contour c;
    c.open = open;
    for (auto const& n : nodes) c.nodes.push_back(ts::Node(n.first, n.second));
    return c;
}

ts::Contour square(double x0, double y0, double size)
{
    return contour({{N::Move, {x0, y0}}, {N::On, {x0 + size, y0}}, {N::On, {x0 + size, y0 + size}}, {N::On, {x0, y0 + size}}});
}

std::vector<PointSpline> poly(std::vector<ts::Point> const& pts)
{
    std::vector<PointSpline> out;
    for (auto const& p : pts) out.emplace_back(p.x, p.y, 0, 0);
    return out;
}

} // namespace

TEST(ContourSampling, CurvesOfAContour)
{
    std::vector<ts::Curve> curves;
    EXPECT_FALSE(Grapheme::contourToCurves(curves, ts::Contour()));
    // Closing segment added unless the last node repeats the first.
    ASSERT_TRUE(Grapheme::contourToCurves(curves, square(0, 0, 10)));
    EXPECT_EQ(curves.size(), 4u);
    ts::Contour repeated = square(0, 0, 10);
    repeated.nodes.push_back(ts::Node(N::On, {0, 0}));
    Grapheme::contourToCurves(curves, repeated);
    EXPECT_EQ(curves.size(), 4u);
    ts::Contour open = square(0, 0, 10);
    open.open = true;
    Grapheme::contourToCurves(curves, open);
    EXPECT_EQ(curves.size(), 3u);
    // Two quadratic points in a row: two cubics meeting at their midpoint.
    Grapheme::contourToCurves(curves, contour({{N::Move, {0, 0}}, {N::Off, {0, 10}}, {N::Off, {10, 10}}, {N::On, {10, 0}}}, true));
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_DOUBLE_EQ(curves[0].q3.x, 5);
    EXPECT_DOUBLE_EQ(curves[0].q3.y, 10);
    EXPECT_DOUBLE_EQ(curves[1].q0.x, 5);
    EXPECT_NEAR(curves[0].q1.y, 20.0 / 3, 1e-12);
    // A cubic segment keeps its handles.
    Grapheme::contourToCurves(curves, contour({{N::Move, {0, 0}}, {N::Curve, {1, 2}}, {N::Curve, {3, 4}}, {N::On, {5, 0}}}, true));
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0].q1.x, 1);
    EXPECT_EQ(curves[0].q2.y, 4);
}

TEST(ContourSampling, EvenSamples)
{
    std::vector<PointSpline> s;
    // A 100-unit square sampled every 30 units: 14 samples along 400 units, then its end point.
    Decomposer::contourToSplines(square(0, 0, 100), s, 30);
    ASSERT_EQ(s.size(), 15u);
    EXPECT_EQ(s.front().x, 0);
    EXPECT_EQ(s.front().t, 0);
    EXPECT_NEAR(s[1].x, 30, 1e-9);
    EXPECT_NEAR(s[4].x, 100, 1e-9);
    EXPECT_NEAR(s[4].y, 20, 1e-9);
    EXPECT_EQ(s[4].curve, 1);
    EXPECT_EQ(s.back().t, 1);
    EXPECT_EQ(s.back().x, 0);
    EXPECT_EQ(s.back().y, 0);
    // Shorter than the step: its start and its end.
    Decomposer::contourToSplines(square(0, 0, 10), s, 120);
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[1].t, 1);
    // All nodes in one place: no samples.
    Decomposer::contourToSplines(contour({{N::Move, {5, 5}}, {N::On, {5, 5}}, {N::On, {5, 5}}}), s, 10);
    EXPECT_TRUE(s.empty());
}

TEST(ContourSampling, WindingAndContainment)
{
    auto tri = poly({{0, 0}, {10, 0}, {0, 10}, {0, 0}});
    EXPECT_EQ(Decomposer::wn_PnPoly({2, 2}, tri), 1);
    EXPECT_EQ(Decomposer::wn_PnPoly({8, 8}, tri), 0);
    // An edge whose lower end is at the point's height crosses it; one whose upper end is does not.
    EXPECT_EQ(Decomposer::wn_PnPoly({-1, 0}, poly({{0, 0}, {0, 10}})), 1);
    EXPECT_EQ(Decomposer::wn_PnPoly({-1, 0}, poly({{0, -5}, {0, 0}})), 0);
    EXPECT_EQ(Decomposer::wn_PnPoly({-1, 0}, poly({{0, 10}, {0, 0}})), -1);
    EXPECT_EQ(Decomposer::wn_PnPoly({-1, 0}, poly({{0, 0}, {0, -5}})), 0);
    EXPECT_EQ(Decomposer::wn_PnPoly({1, 0}, poly({{0, 0}, {0, 5}})), 0);
    EXPECT_EQ(Decomposer::wn_PnPoly({-1, 2}, poly({{0, 0}, {0, 5}})), 1);
    // A cross product below 1 counts on neither side.
    EXPECT_EQ(Decomposer::isLeft({0, 0}, {0, 10}, {-0.05, 5}), 0);
    EXPECT_EQ(Decomposer::isLeft({0, 0}, {0, 10}, {-1, 5}), 10);
    EXPECT_EQ(Decomposer::wn_PnPoly({-0.05, 5}, poly({{0, 0}, {0, 10}})), 0);

    Decomposer::splineLength = 20;
    EXPECT_TRUE(Decomposer::isContains(square(0, 0, 100), square(20, 20, 30)));
    EXPECT_FALSE(Decomposer::isContains(square(20, 20, 30), square(0, 0, 100)));
    EXPECT_FALSE(Decomposer::isContains(square(0, 0, 100), square(90, 90, 30)));
    // Inside the box but outside the outline: an L shape and a square in its notch.
    ts::Contour ell = contour({{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::On, {100, 30}}, {N::On, {30, 30}},
                               {N::On, {30, 100}}, {N::On, {0, 100}}});
    EXPECT_FALSE(Decomposer::isContains(ell, square(50, 50, 30)));
    ts::Contour point = contour({{N::Move, {5, 5}}, {N::On, {5, 5}}});
    EXPECT_FALSE(Decomposer::isContains(square(0, 0, 100), point));
    EXPECT_FALSE(Decomposer::isContains(point, square(0, 0, 100)));

    std::list<ts::Contour> from = {square(10, 10, 5), square(200, 200, 5), square(50, 50, 5)};
    std::list<ts::Contour> inside = {square(0, 0, 1)};
    Decomposer::getContainedContours(inside, from, square(0, 0, 100));
    ASSERT_EQ(inside.size(), 2u);
    EXPECT_EQ(inside.front().nodes.front().point.x, 10);
    EXPECT_EQ(from.size(), 1u);
    Decomposer::splineLength = 120;
}

// Contour brushes: the contour renderer, the width table and the flat pen.
#include "tessaron/pathlib/ContourBrush.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using ts::Contour;
using ts::ContourBrush;
using ts::ContourBrushFlat;
using ts::Node;
using ts::Point;

// The piece count is the length over 5, rounded, with at least one piece: 7.5 stays whole with 2
// points, 7.6 becomes two pieces with 3 points, and 20 becomes four pieces with 5 points.
TEST(TrRender, LinesAreCutIntoPiecesOfAboutFive) {
    const struct {
        double len;
        size_t points;
    } cases[] = {{7.5, 2}, {7.6, 3}, {20, 5}, {3, 2}};
    for (const auto& c : cases) {
        Contour k;
        k.open = true;
        k.addNode(Node::Move, {0, 0});
        k.addNode(Node::On, {c.len, 0});
        std::vector<Point> pts;
        ContourBrush::renderContour(pts, k, 10);
        EXPECT_EQ(pts.size(), c.points) << c.len;
        for (size_t i = 1; i < pts.size(); ++i)
            EXPECT_GT(pts[i].x, pts[i - 1].x);
    }
}

// The Off point at (2, 4) shapes the curve but is not sampled, so only the two end points come
// out.
TEST(TrRender, QuadraticContourKeepsOnlyOnCurvePoints) {
    Contour k;
    k.open = true;
    k.addNode(Node::Move, {0, 0});
    k.addNode(Node::Off, {2, 4});
    k.addNode(Node::On, {4, 0});
    std::vector<Point> pts;
    ContourBrush::renderContour(pts, k, 10);
    ASSERT_EQ(pts.size(), 2u);
    EXPECT_EQ(pts.back(), Point(4, 0));
}

// The contour is left closed, so the rendered points must return to the start at (0, 0) although
// the last node is (4, 0).
TEST(TrRender, CurvesAreSampledAndClosedBack) {
    Contour k;
    k.addNode(Node::Move, {0, 0});
    k.addNode(Node::Curve, {0, 4});
    k.addNode(Node::Curve, {4, 4});
    k.addNode(Node::On, {4, 0});
    std::vector<Point> pts;
    ContourBrush::renderContour(pts, k, 10);
    ASSERT_GT(pts.size(), 5u);
    EXPECT_NEAR(pts.back().x, 0, 1e-9);
    EXPECT_NEAR(pts.back().y, 0, 1e-9);
}

TEST(ContourBrush, WidthTable) {
    // Each entry pairs a position with a width. Between entries the width is interpolated, so 5
    // gives 3 and 20 gives 4 + 4 * 10 / 20 = 6; outside the table the nearest end value holds.
    const std::vector<Point> v = {{0, 2}, {10, 4}, {30, 8}};
    const double cases[][2] = {{-1, 2}, {0, 2}, {10, 4}, {5, 3}, {20, 6}, {30, 8}, {99, 8}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ContourBrush::getValue(v, c[0]), c[1]) << c[0];
}

TEST(ContourBrush, ArcLengthsAccumulate) {
    ContourBrushFlat b(0);
    b.startContour({0, 0}, 1);
    // The step from (0, 0) to (3, 4) is 5 long and the next is 6, so x holds the running lengths 5
    // and 11 while y holds the width passed in.
    b.go({3, 4}, 2);
    b.go({3, 10}, 3);
    ASSERT_EQ(b.values.size(), 3u);
    EXPECT_DOUBLE_EQ(b.values[1].x, 5);
    EXPECT_DOUBLE_EQ(b.values[2].x, 11);
    EXPECT_DOUBLE_EQ(b.values[2].y, 3);
}

TEST(ContourBrush, RepeatedLinePointsCollapse) {
    ContourBrushFlat b(0);
    Contour c;
    // The brush writes through this pointer, so the contour has to outlive the addNode calls.
    b.contour = &c;
    b.addNode(Node::Move, {1, 1});
    b.addNode(Node::On, {1, 1});
    b.addNode(Node::On, {2, 1});
    b.addNode(Node::On, {2, 1});
    // A Curve node on the same spot is kept, because a handle may coincide with its neighbour.
    // What remains is the Move, one On and this handle.
    b.addNode(Node::Curve, {2, 1});
    EXPECT_EQ(c.nodes.size(), 3u);
}

TEST(ContourBrushFlat, TwoPointsGiveAParallelogram) {
    ContourBrushFlat b(90);
    // The width of 5 acts as a half width: the area comes to 100 * 10, not 100 * 5.
    b.startContour({0, 0}, 5);
    b.go({100, 0}, 5);
    ASSERT_EQ(b.process(), 1);
    ASSERT_EQ(b.shape.countContours(), 1);
    EXPECT_NEAR(std::fabs(b.shape.area()), 100 * 10, 1e-6);
    ContourBrushFlat one(0);
    one.startContour({0, 0}, 5);
    // A single point has no direction to sweep along, so process reports 0.
    EXPECT_EQ(one.process(), 0);
}

// A polyline that turns back across the pen splits into one contour per run.
TEST(ContourBrushFlat, SideChangesStartNewRuns) {
    // The path runs right for two segments and then left for two. With the pen at 90 the side
    // changes at (100, 0), which gives two contours whichever way plain is set.
    for (bool plain : {true, false}) {
        ContourBrushFlat b(90);
        b.plain = plain;
        b.startContour({0, 0}, 5);
        b.go({50, 10}, 5);
        b.go({100, 0}, 5);
        b.go({50, -10}, 5);
        b.go({0, 0}, 5);
        ASSERT_EQ(b.process(), 1);
        EXPECT_EQ(b.shape.countContours(), 2) << plain;
        for (const Contour& c : b.shape.contours)
            EXPECT_FALSE(c.open);
    }
}

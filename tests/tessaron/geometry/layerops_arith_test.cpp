// Layer arithmetic, thickness maps, point lists and flattening.
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <cmath>

using ts::Contour;
using ts::Layer;
using ts::Node;
using ts::Point;
using ts::Shape;

namespace {

// Needs at least one point, since pts[0] is read without a check.
Contour poly(const std::vector<Point>& pts) {
    Contour c;
    c.addNode(Node::Move, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        c.addNode(Node::On, pts[i]);
    return c;
}

Shape squareShape(double x, double y, double s, bool ccw = true) {
    std::vector<Point> p = {{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}};
    // The same corners in the opposite order, which turns the contour clockwise and flips the sign
    // of its area. Node 0 is (x, y) either way.
    if (!ccw) p = {{x, y}, {x, y + s}, {x + s, y + s}, {x + s, y}};
    return Shape(poly(p));
}

} // namespace

TEST(LayerArithmetic, CompatibilityLevels) {
    Layer a, b;
    EXPECT_EQ(a.isCompatible(b, true), 2);
    a.shapes.push_back(squareShape(0, 0, 10));
    b.shapes.push_back(squareShape(0, 0, 10));
    EXPECT_EQ(a.isCompatible(b, true), 2);
    b.shapes.push_back(squareShape(0, 0, 10));
    EXPECT_EQ(a.isCompatible(b, true), 0);
}

TEST(LayerArithmetic, ThicknessMapRoundTrips) {
    Layer l;
    // A layer without nodes has nothing to set, and the call reports that with false.
    EXPECT_FALSE(l.setThickness({{0, {6, 4}}}));
    l.shapes.push_back(squareShape(0, 0, 10));
    Node& n = l.shapes.front().contours.front().nodes.front();
    // The thickness is the sum of both sides and the proportion is how far the split lies from the
    // middle: 10·(0.5 + 0.1) = 6 and 10·(0.5 - 0.1) = 4.
    n.thickness = 10;
    n.proportion = 0.1f;
    std::map<int, std::pair<double, double>> m;
    l.getThickness(m);
    ASSERT_EQ(m.size(), 1u);
    EXPECT_NEAR(m[0].first, 6, 1e-6);
    EXPECT_NEAR(m[0].second, 4, 1e-6);
    // The map describes the whole layer: node 0 is absent from it and goes back to -1. Index 99 is
    // past the last node and is ignored without making the call fail. The pair of zeros must give
    // proportion 0 and not a division by zero.
    EXPECT_TRUE(l.setThickness({{1, {6, 4}}, {2, {0, 0}}, {99, {1, 1}}}));
    auto it = l.shapes.front().contours.front().nodes.begin();
    EXPECT_EQ(it->thickness, -1);
    ++it;
    EXPECT_FLOAT_EQ(it->thickness, 10);
    EXPECT_NEAR(it->proportion, 0.1, 1e-6);
    ++it;
    EXPECT_EQ(it->thickness, 0);
    EXPECT_EQ(it->proportion, 0);
}

TEST(LayerArithmetic, PointListsAndTheirWriteBack) {
    Layer l;
    l.shapes.push_back(squareShape(0, 0, 10));
    l.shapes.push_back(Shape(poly({{0, 0}, {5, 5}, {9, 0}})));
    std::vector<Point> pts;
    std::vector<int> ends;
    std::vector<ts::Matrix> ms;
    EXPECT_EQ(l.getPoints(pts, ends, ms), 7);
    EXPECT_EQ(pts.size(), 7u);
    // Each entry is the index of a contour's last point, not a count: 3 for the square and 6 for
    // the triangle.
    EXPECT_EQ(ends, (std::vector<int>{3, 6}));
    EXPECT_EQ(ms.size(), 2u);
    std::vector<Point> six(6, Point(1, 1));
    // Six points do not fit seven nodes. The list is refused before anything is written, so the
    // first node stays at 0 instead of becoming 1.
    EXPECT_FALSE(l.setPoints(six));
    EXPECT_EQ(l.shapes.front().contours.front().nodes.front().point.x, 0);
    for (auto& p : pts)
        p = Point(p.x + 1, p.y);
    EXPECT_TRUE(l.setPoints(pts));
    EXPECT_EQ(l.shapes.back().contours.front().nodes.back().point.x, 10);
}

TEST(LayerArithmetic, SumsAndDifferences) {
    Layer a, b;
    a.shapes.push_back(squareShape(0, 0, 10));
    a.shapes.push_back(squareShape(0, 0, 20));
    for (int i = 0; i < 3; ++i)
        b.shapes.push_back(squareShape(1, 1, 0));
    const Layer s = a + b;
    // The sum keeps the two shapes of the left side, and the third one of b is dropped. Matrices
    // are added too: 1 + 1 = 2 for each scale.
    EXPECT_EQ(s.shapes.size(), 2u);
    EXPECT_EQ(s.matrix.xScale, 2);
    EXPECT_EQ(s.matrix.yScale, 2);
    EXPECT_EQ(s.shapes.front().contours.front().nodes.front().point.x, 1);

    Layer empty;
    ts::Guide g;
    g.p0 = Point(5, 5);
    b.guides.push_back(g);
    // Against an empty left side the shapes are taken over negated, so 1 becomes -1, while the
    // guide is copied with its position unchanged at 5.
    const Layer neg = empty - b;
    EXPECT_EQ(neg.shapes.size(), 3u);
    EXPECT_EQ(neg.shapes.front().contours.front().nodes.front().point.x, -1);
    EXPECT_EQ(neg.guides.front().p0.x, 5);
    Layer acc;
    acc += b;
    EXPECT_TRUE(acc.compare(b, false));
    Layer c = a;
    // Adding b and taking it away again must give back a, although b has one shape more and a
    // guide.
    c += b;
    c -= b;
    EXPECT_TRUE(c.compare(a, false));
}

TEST(LayerArithmetic, FlattenUnitesShapesOnIntegerCoordinates) {
    // Runs with the small square in both directions: reversing it must not turn the overlap into a
    // hole.
    for (bool smallClockwise : {false, true}) {
        Layer l;
        l.shapes.push_back(squareShape(0, 0, 100.4));
        l.shapes.push_back(squareShape(50, 50, 80, !smallClockwise));
        EXPECT_TRUE(l.flatten(false));
        ASSERT_EQ(l.shapes.size(), 1u);
        const Shape& s = l.shapes.front();
        ASSERT_EQ(s.countContours(), 1) << smallClockwise;
        for (const Node& n : s.contours.front().nodes) {
            EXPECT_EQ(n.point.x, std::round(n.point.x));
            EXPECT_EQ(n.point.y, std::round(n.point.y));
        }
        // After rounding 100.4 to 100 the union is 10000 + 6400 less the shared 50 by 50 corner,
        // 13900. The absolute value leaves the direction of the result open.
        EXPECT_NEAR(std::fabs(s.area()), 100 * 100 + 80 * 80 - 50 * 50, 1e-6);
    }
    Layer none;
    EXPECT_FALSE(none.flatten(false));
}

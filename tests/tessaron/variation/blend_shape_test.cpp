// Shape blending, style copies, arithmetic and the ink-trap filter.
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <vector>

using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;

namespace {

// Builds small polygons, runs one shape operation on them and compares the resulting nodes with
// coordinates worked out by hand. The square helper goes through poly, which makes the first point
// a Move node and the rest On nodes, so every outline needs at least one point. Results pass
// through pointsOf into expectPoints, which checks the count before the coordinates. The tests
// share no state: each makes its own shapes for blending, refusal of mismatched input, style
// copying, addition and subtraction, and ink-trap removal.
Contour poly(const std::vector<Point>& pts, bool open = false) {
    Contour c;
    c.open = open;
    c.addNode(Node::Move, pts[0]);
    for (size_t i = 1; i < pts.size(); ++i)
        c.addNode(Node::On, pts[i]);
    return c;
}

// The corners run counter-clockwise with y upwards, and the closing edge comes from the open flag,
// not from a repeated point. A size of 0 puts all four nodes on (x, y), which the arithmetic test
// uses as a plain offset.
Contour square(double x, double y, double s) { return poly({{x, y}, {x + s, y}, {x + s, y + s}, {x, y + s}}); }

std::vector<Point> pointsOf(const Contour& c) {
    std::vector<Point> out;
    for (const Node& n : c.nodes)
        out.push_back(n.point);
    return out;
}

// ASSERT_EQ leaves only this helper, so the calling test carries on, but it keeps the loop from
// indexing past the end of want.
void expectPoints(const Contour& c, const std::vector<Point>& want) {
    const auto got = pointsOf(c);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].x, want[i].x, 1e-9) << i;
        EXPECT_NEAR(got[i].y, want[i].y, 1e-9) << i;
    }
}

} // namespace

TEST(ShapeBlend, BlendAtZeroHalfAndOneGivesSourcesAndMidpoint) {
    Shape a, b;
    a.contours.push_back(square(0, 0, 100));
    a.contours.push_back(square(300, 0, 50));
    b.contours.push_back(square(20, 10, 200));
    b.contours.push_back(square(300, 40, 10));
    const struct {
        double t;
    } cases[] = {{0}, {0.5}, {1}};
    for (const auto& c : cases) {
        const Shape m(a, b, c.t, c.t);
        ASSERT_EQ(m.countContours(), 2);
        // The two source iterators step along with the blended contours, so the count assertion
        // above must hold before they are dereferenced.
        auto ia = a.contours.begin(), ib = b.contours.begin();
        for (const Contour& got : m.contours) {
            std::vector<Point> want;
            const auto pa = pointsOf(*ia), pb = pointsOf(*ib);
            // Worked for t = 0.5, the second corner of the first pair is (100, 0) against (220,
            // 10), giving (160, 5).
            for (size_t i = 0; i < pa.size(); ++i)
                want.push_back(Point(pa[i].x + (pb[i].x - pa[i].x) * c.t, pa[i].y + (pb[i].y - pa[i].y) * c.t));
            expectPoints(got, want);
            ++ia;
            ++ib;
        }
    }
    // Different factors in x and y.
    const Shape xy(a, b, 1, 0);
    // Factor 1 takes x wholly from b, 20 to 220, while factor 0 keeps y from a, 0 to 100.
    expectPoints(xy.contours.front(), {{20, 0}, {220, 0}, {220, 100}, {20, 100}});
}

TEST(ShapeBlend, IncompatibleInputIsRefusedOrMatchedByPosition) {
    Shape a, b1, b2;
    a.contours.push_back(square(0, 0, 100));
    b2.contours.push_back(square(500, 500, 10));
    b2.contours.push_back(square(10, 0, 100));
    // One contour against two gives 0, while two empty shapes count as compatible and give 2.
    EXPECT_EQ(a.isCompatible(b2, true), 0);
    EXPECT_EQ(Shape().isCompatible(Shape(), true), 2);

    // The mode constructor gives nothing for different counts.
    EXPECT_EQ(Shape(a, b2, 0.5, 0.5, 0).countContours(), 0);
    Shape out;
    ts::do_simple_blend(out, a, b2, 0.5, 0.5, 0);
    EXPECT_EQ(out.countContours(), 0);

    // Contours that cannot be paired blend to nothing, and b is left alone.
    const Shape copy = b2;
    EXPECT_EQ(Shape(a, b2, 0.5, 0.5).countContours(), 0);
    EXPECT_TRUE(b2.compare(copy, false));

    // Paired contours of different structure are cut into common pieces and blended.
    b1.contours.push_back(square(20, 0, 100));
    // The extra node lies on the straight left edge between (20, 100) and (20, 0), so the
    // structure changes from four nodes to five but the outline does not.
    b1.contours.front().nodes.push_back(Node(Node::On, Point(20, 50)));
    const Shape m(a, b1, 0.5, 0.5);
    ASSERT_EQ(m.countContours(), 1);
    EXPECT_EQ(m.contours.front().countNodesOnOff(), 5);
    // Both squares have side 100 and differ only by a shift of 20, so the halfway shape keeps the
    // area 100 * 100.
    EXPECT_NEAR(m.contours.front().area(), 10000, 1e-6);
}

TEST(ShapeBlend, AssignStyleCopiesStyleOnly) {
    Shape src;
    src.name = "s";
    src.pen = ts::Brush(ts::Brush::Solid);
    src.pen.thickness = 7;
    src.nonSpacing = true;
    src.locked = true;
    src.matrix = ts::Matrix(2, 0, 0, 2, 5, 5);
    src.opacity = 0.5;
    src.contours.push_back(square(0, 0, 10));
    Shape dst;
    // The lock and the contours are the two things set on the source that must not arrive; name,
    // pen, spacing flag, matrix and opacity do.
    dst.assignStyle(src);
    EXPECT_EQ(dst.name, "s");
    EXPECT_EQ(dst.pen.thickness, 7);
    EXPECT_TRUE(dst.nonSpacing);
    EXPECT_FALSE(dst.locked);
    EXPECT_EQ(dst.matrix.xOffset, 5);
    EXPECT_EQ(dst.opacity, 0.5);
    EXPECT_EQ(dst.countContours(), 0);
}

TEST(ShapeBlend, ArithmeticStopsAtTheShorterList) {
    Shape a, b;
    for (int i = 0; i < 3; ++i)
        a.contours.push_back(square(i * 100, 0, 10));
    for (int i = 0; i < 2; ++i)
        b.contours.push_back(square(1, 1, 0));
    const Shape sum = a + b;
    EXPECT_EQ(sum.countContours(), 2);
    expectPoints(sum.contours.front(), {{1, 1}, {11, 1}, {11, 11}, {1, 11}});
    // The operators work on the matrices too: two identity scales add up to 2, and the subtraction
    // further down brings the accumulated one back to 1.
    EXPECT_EQ(sum.matrix.xScale, 2);
    Shape acc = a;
    acc += b;
    ASSERT_EQ(acc.countContours(), 3);
    // In-place addition keeps the contour that has no partner in b, where a + b drops it.
    expectPoints(acc.contours.back(), pointsOf(a.contours.back()));
    acc -= b;
    for (auto ia = a.contours.begin(), ic = acc.contours.begin(); ia != a.contours.end(); ++ia, ++ic)
        expectPoints(*ic, pointsOf(*ia));
    EXPECT_EQ(acc.matrix.xScale, 1);
}

TEST(ShapeBlend, InkTrapIsCollapsedOnlyWhenShortDeepAndSharp) {
    const std::vector<Point> slit = {{0, 0},   {200, 0}, {200, 200}, {101, 200},
                                     {101, 50}, {99, 50}, {99, 200},  {0, 200}};
    {
        Shape s;
        s.contours.push_back(poly(slit));
        // The slit is 2 wide at its floor and 150 deep, so a limit of 5 merges (101, 50) and (99,
        // 50) into their midpoint (100, 50).
        s.filter_inktrap(5);
        expectPoints(s.contours.front(), {{0, 0}, {200, 0}, {200, 200}, {101, 200}, {100, 50}, {99, 200}, {0, 200}});
        EXPECT_EQ(s.contours.front().nodes.front().kind, Node::Move);
    }
    {
        Shape s;
        s.contours.push_back(poly(slit));
        // The floor of length 2 is not below a limit of 1, so all eight points stay.
        s.filter_inktrap(1);
        expectPoints(s.contours.front(), slit);
    }
    {
        // Only 20 deep: the flanks are not longer than 25.
        const std::vector<Point> shallow = {{0, 0},    {200, 0}, {200, 200}, {101, 200},
                                            {101, 180}, {99, 180}, {99, 200},  {0, 200}};
        Shape s;
        s.contours.push_back(poly(shallow));
        s.filter_inktrap(5);
        expectPoints(s.contours.front(), shallow);
    }
    {
        // Reversed (clockwise) outline: the same notch is found against the other orientation.
        std::vector<Point> rev(slit.rbegin(), slit.rend());
        Shape s;
        s.contours.push_back(poly(rev));
        s.filter_inktrap(5);
        EXPECT_EQ(s.contours.front().count(), 7);
    }
    {
        Shape s;
        // An open contour of two nodes has a short segment but no flanks on either side, and must
        // come through with both nodes.
        s.contours.push_back(poly({{0, 0}, {1, 0}}, true));
        s.filter_inktrap(5);
        EXPECT_EQ(s.contours.front().count(), 2);
    }
}

// Traced shape preparation: shapes with contours pass, empty pictures give nothing, placeholders
// mark the picture's extent, pictures are traced and cleaned.
#include "tessaron/curves/TracedShape.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;

// Paints a 20 by 20 square of 255 at columns and rows 10 to 29. The loops do not clip, so w and h
// must be at least 30.
Shape pictured(int w, int h)
{
    Shape s;
    s.picture.create(w, h, 8);
    for (int y = 10; y < 30; ++y)
        for (int x = 10; x < 30; ++x)
            s.picture.row(uint32_t(y))[x] = 255;
    return s;
}

} // namespace

TEST(TracedShape, FlagsChooseTheResult)
{
    Shape withContours = pictured(40, 40);
    withContours.contours.push_back(Contour());
    // Comparing addresses proves that a shape with contours is passed through itself, not copied,
    // even though it also has a picture.
    EXPECT_EQ(prepareTracedShape(withContours, true, true, true), &withContours);
    const Shape empty;
    // The three low bits of the counter run through all eight flag combinations.
    for (int flags = 0; flags < 8; ++flags)
        EXPECT_EQ(prepareTracedShape(empty, flags & 1, flags & 2, flags & 4), nullptr);

    Shape pic = pictured(40, 30);
    pic.matrix = ts::Matrix(2, 0, 0, 2, 100, 0);
    EXPECT_EQ(prepareTracedShape(pic, false, false, true), nullptr);
    // The placeholder stays in picture units: its last contour starts at the picture's size, 40 by
    // 30, and the matrix with scale 2 is kept beside it.
    const Shape* ph = prepareTracedShape(pic, true, false, false);
    ASSERT_NE(ph, nullptr);
    ASSERT_EQ(ph->contours.size(), 2u);
    EXPECT_EQ(ph->contours.front().nodes.size(), 1u);
    EXPECT_EQ(ph->contours.back().nodes.front().point, Point(40, 30));
    EXPECT_EQ(ph->matrix.xScale, 2);

    const Shape* traced = prepareTracedShape(pic, false, true, false);
    ASSERT_NE(traced, nullptr);
    ASSERT_EQ(traced->contours.size(), 1u);
    // Traced, moved by the shape's transform and rounded to whole units.
    for (const Node& n : traced->contours.front().nodes) {
        EXPECT_EQ(n.point.x, std::round(n.point.x));
        // Ink spans x from 10 to 30, which the matrix maps to 120 to 160; one unit of slack on
        // either side allows for tracing and rounding.
        EXPECT_GE(n.point.x, 100 + 2 * 10 - 1);
        EXPECT_LE(n.point.x, 100 + 2 * 30 + 1);
    }
}

TEST(TracedShape, FilterStraightensRoundsAndDropsSmallContours)
{
    Shape s;
    Contour a;
    a.addNode(Node::Move, Point(0, 0));
    a.addNode(Node::Off, Point(0, 0)); // a control point on its start: a line
    a.addNode(Node::On, Point(100, 0));
    a.addNode(Node::On, Point(100, 0)); // a duplicate point
    a.addNode(Node::On, Point(2.5, -2.5));
    s.contours.push_back(a);
    Contour small;
    // Only 3 units wide and flat, so it falls below the limit of 5 passed to filterShape.
    small.addNode(Node::Move, Point(0, 0));
    small.addNode(Node::On, Point(3, 0));
    s.contours.push_back(small);
    filterShape(s, 5);
    ASSERT_EQ(s.contours.size(), 1u);
    const Contour& c = s.contours.front();
    // Five nodes shrink to three: the control point lying on its start and the repeated (100, 0)
    // both go.
    ASSERT_EQ(c.nodes.size(), 3u);
    EXPECT_FALSE(c.containsOffPoint());
    // Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    EXPECT_EQ(c.nodes.back().point, Point(3, -3));
}

// Black outlines of painted shapes and the cap code mapping.
#include "tessaron/geometry/Shape.h"
#include "tessaron/pathlib/ApuPath.h"
#include "tessaron/pathlib/ShapeStroke.h"

#include <gtest/gtest.h>

using ts::Brush;
using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;

namespace {

Contour square(double x0, double y0, double s, bool ccw) {
    Contour c;
    const Point pts[4] = {{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}};
    c.addNode(Node::Move, pts[0]);
    // Both directions start at pts[0]; with ccw false the index 4 - i visits corners 3, 2, 1. No
    // closing node is added, since a contour is closed unless open is set.
    for (int i = 1; i < 4; ++i)
        c.addNode(Node::On, ccw ? pts[i] : pts[4 - i]);
    return c;
}

Contour openLine() {
    Contour c;
    c.open = true;
    c.addNode(Node::Move, {0, 0});
    c.addNode(Node::On, {100, 0});
    return c;
}

} // namespace

TEST(ShapeStroke, CapCodes) {
    // Pairs of cap kind and library cap: 1 and 2 pass through, 5 becomes 3, and the other codes
    // tried, the negative one included, give 0.
    const int expected[][2] = {{0, 0}, {1, 1}, {2, 2}, {3, 0}, {4, 0}, {5, 3}, {6, 0}, {-1, 0}};
    for (const auto& e : expected)
        EXPECT_EQ(ts::apu_cap(e[0]), e[1]) << e[0];
}

TEST(ShapeStroke, MakeBlackCopiesDenseFillOnly) {
    for (double alpha : {0.3, 0.31}) {
        Shape s;
        s.body = Brush(Brush::Solid);
        s.body.solid = ts::Color(1, 0, 0, alpha);
        s.contours.push_back(square(0, 0, 100, true));
        s.contours.push_back(openLine());
        Shape dst;
        s.makeBlack(dst);
        EXPECT_EQ(dst.body.kind, Brush::Solid);
        EXPECT_EQ(dst.body.solid.a, 1);
        EXPECT_EQ(dst.body.solid.r, 0);
        EXPECT_EQ(dst.pen.kind, Brush::Empty);
        // The alpha limit is exclusive: 0.3 copies nothing, 0.31 copies the square. The open line
        // is left out both times, having no pen to stroke it.
        EXPECT_EQ(dst.countContours(), alpha > 0.3 ? 1 : 0) << alpha;
    }
}

TEST(ShapeStroke, MakeBlackExpandsThePenOfAnOpenContour) {
    Shape s;
    // With a transparent fill, only the pen can contribute contours.
    s.body.solid.a = 0;
    s.pen = Brush(Brush::Solid);
    s.pen.solid = ts::Color(0, 0, 1, 1);
    s.pen.thickness = 20;
    s.pen.proportion = 0.5;
    s.contours.push_back(openLine());
    Shape dst;
    s.makeBlack(dst);
    ASSERT_EQ(dst.countContours(), 1);
    EXPECT_FALSE(dst.contours.front().open);
    const ts::Rect r = dst.boundingBox(ts::Matrix(), false);
    // The default caps leave x at 0 to 100, while proportion 0.5 puts half of the thickness, 10,
    // on each side of the line.
    EXPECT_NEAR(r.left, 0, 1e-6);
    EXPECT_NEAR(r.right, 100, 1e-6);
    EXPECT_NEAR(r.bottom, -10, 1e-6);
    EXPECT_NEAR(r.top, 10, 1e-6);
    EXPECT_EQ(ApuCheckStatus(), 0u);

    // An invisible solid pen strokes nothing.
    s.pen.solid.a = 0;
    Shape none;
    s.makeBlack(none);
    EXPECT_EQ(none.countContours(), 0);
}

TEST(ShapeStroke, MakeBlackStrokedSquareKeepsTheFillDirection) {
    for (bool ccw : {true, false}) {
        Shape s;
        s.contours.push_back(square(0, 0, 100, ccw));
        s.pen = Brush(Brush::Solid);
        s.pen.solid = ts::Color(0, 0, 0, 1);
        s.pen.thickness = 10;
        s.pen.join = 2;
        Shape dst;
        s.makeBlack(dst);
        // The fill plus the two sides of the pen.
        ASSERT_EQ(dst.countContours(), 3) << ccw;
        const ts::Rect r = dst.boundingBox(ts::Matrix(), false);
        // Half the thickness of 10 lies outside the square, so its 0 to 100 box grows by 5 each
        // way.
        EXPECT_NEAR(r.left, -5, 1e-6);
        EXPECT_NEAR(r.top, 105, 1e-6);
        // Area is signed by direction, so both windings are run to see that the black shape
        // follows its source.
        EXPECT_EQ(dst.area() >= 0, s.area() >= 0) << ccw;
    }
}

// Slicing layers with a horizontal line, and shape appearance.
#include "tessaron/core/Appearance.h"
#include "tessaron/core/TrIntersect.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ts;

namespace {

// The nodes run up the left side, across the top and down the right side. The bottom side has no
// node of its own; it exists only as the closing side.
Contour square(double l, double b, double r, double t, bool open = false)
{
    Contour c;
    c.addNode(Node::Move, Point(l, b));
    c.addNode(Node::On, Point(l, t));
    c.addNode(Node::On, Point(r, t));
    c.addNode(Node::On, Point(r, b));
    c.open = open;
    return c;
}

// The height must be set before send, since the receiver gathers the smallest and largest crossing
// x while the layer streams through it.
TrIntersect slice(const Layer& l, double y)
{
    TrIntersect t;
    t.height = y;
    l.send(t);
    return t;
}

} // namespace

TEST(Slice, SquareHiddenAndOpen)
{
    Layer l("Body");
    l.addContour(square(0, 0, 100, 100));
    TrIntersect t = slice(l, 50);
    EXPECT_EQ(t.minimum, 0);
    EXPECT_EQ(t.maximum, 100);
    l.visible = false;
    t = slice(l, 50);
    // A hidden layer contributes nothing, so the start values remain. A minimum above the maximum
    // is how an empty slice is recognised.
    EXPECT_EQ(t.minimum, 100000);
    EXPECT_EQ(t.maximum, -100000);

    // A "C" from (100, 0) round to (100, 100): its closing side is the only one at x 100.
    for (bool open : {true, false}) {
        Contour c;
        c.addNode(Node::Move, Point(100, 0));
        c.addNode(Node::On, Point(0, 0));
        c.addNode(Node::On, Point(0, 100));
        c.addNode(Node::On, Point(100, 100));
        c.open = open;
        Layer o("Body");
        o.addContour(c);
        t = slice(o, 50);
        EXPECT_EQ(t.minimum, 0);
        // Open, only the left side at x 0 crosses height 50, so both extremes are 0.
        EXPECT_EQ(t.maximum, open ? 0 : 100);
    }
}

TEST(Slice, CubicBowlAndShapeTransform)
{
    // A circle-like closed cubic of radius 100 around (0, 0): at height 0 it spans -100 to 100.
    const double k = 0.5523 * 100;
    Contour c;
    c.addNode(Node::Move, Point(100, 0));
    c.addNode(Node::Curve, Point(100, k));
    c.addNode(Node::Curve, Point(k, 100));
    c.addNode(Node::On, Point(0, 100));
    c.addNode(Node::Curve, Point(-k, 100));
    c.addNode(Node::Curve, Point(-100, k));
    c.addNode(Node::On, Point(-100, 0));
    c.addNode(Node::Curve, Point(-100, -k));
    c.addNode(Node::Curve, Point(-k, -100));
    c.addNode(Node::On, Point(0, -100));
    c.addNode(Node::Curve, Point(k, -100));
    c.addNode(Node::Curve, Point(100, -k));
    Layer l;
    l.addContour(c);
    TrIntersect t = slice(l, 50);
    // On a true circle the half-width at height 50 is sqrt(100 * 100 - 50 * 50) = 86.6. The
    // tolerance allows for the cubic only approximating the circle.
    EXPECT_NEAR(t.minimum, -86.6, 0.5);
    EXPECT_NEAR(t.maximum, 86.6, 0.5);

    Layer moved;
    moved.addContour(square(0, 0, 100, 100));
    // The matrix shifts the shape by 300, so the box from 0 to 100 must be measured from 300 to
    // 400; node coordinates alone would give the wrong span.
    moved.shapes.front().matrix = Matrix(1, 0, 0, 1, 300, 0);
    t = slice(moved, 50);
    EXPECT_EQ(t.minimum, 300);
    EXPECT_EQ(t.maximum, 400);
}

TEST(Slice, IntersectY)
{
    double x = 0;
    // Both end points count as hits: height 0 gives x 0 and height 10 gives x 10.
    EXPECT_TRUE(TrIntersect::intersectY(Point(0, 0), Point(10, 10), 0, x));
    EXPECT_EQ(x, 0);
    EXPECT_TRUE(TrIntersect::intersectY(Point(0, 0), Point(10, 10), 10, x));
    EXPECT_EQ(x, 10);
    // A horizontal segment has no height difference to divide by, so a miss here must be reported
    // without computing x.
    EXPECT_FALSE(TrIntersect::intersectY(Point(0, 5), Point(10, 5), 4, x));
    EXPECT_FALSE(TrIntersect::intersectY(Point(0, 0), Point(10, 10), 11, x));
    // The direction of the segment must not matter, so this one runs downwards.
    EXPECT_TRUE(TrIntersect::intersectY(Point(10, 10), Point(0, 0), 2.5, x));
    EXPECT_DOUBLE_EQ(x, 2.5);
}

TEST(AppearanceValue, FromShapeAndTolerance)
{
    Shape s;
    s.opacity = 0.5;
    s.nonSpacing = true;
    Appearance a(s), b(s);
    EXPECT_TRUE(a.nonSpacing);
    // Equality allows a small difference: one millionth still compares equal, a further thousandth
    // does not.
    b.opacity += 0.000001;
    EXPECT_EQ(a, b);
    b.opacity += 0.001;
    EXPECT_NE(a, b);
    Appearance d;
    EXPECT_EQ(d.opacity, 1.0);
    EXPECT_FALSE(d.locked);
}

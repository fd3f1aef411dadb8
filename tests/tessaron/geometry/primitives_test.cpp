// Points, matrices, rects, values and nodes.
#include <cmath>
#include <limits>
#include <sstream>

#include <gtest/gtest.h>

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/geometry/PointsMath.h"
#include "tessaron/geometry/Rect.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/geometry/Value.h"

using namespace ts;

namespace {

// Moves v up by n representable doubles, so a tolerance can be tested in units of spacing rather
// than a fixed epsilon. From 1, four steps give 1 + 4 * 2^-52; with n = 0, v comes back unchanged.
double ulpsAway(double v, int n)
{
    for (int i = 0; i < n; ++i)
        v = std::nextafter(v, std::numeric_limits<double>::infinity());
    return v;
}

template <typename T>
std::string xmlOf(const T& v)
{
    std::ostringstream out;
    v.xml(out);
    return out.str();
}

} // namespace

TEST(Point, EqualityAllowsFourUlpsAndNeverNaN)
{
    // Four steps are the inclusive limit and hold for both coordinates at once. On the next line a
    // fifth step in x alone is enough to make the points differ.
    EXPECT_EQ(Point(1, 2), Point(ulpsAway(1, 4), ulpsAway(2, 4)));
    EXPECT_NE(Point(1, 2), Point(ulpsAway(1, 5), 2));
    // Zero has two bit patterns, and denorm_min is the first double above it. A step count taken
    // across the sign change must still see these as neighbours.
    EXPECT_EQ(Point(0.0, 0.0), Point(-0.0, std::numeric_limits<double>::denorm_min()));
    EXPECT_NE(Point(-1, 0), Point(1, 0));
    const double nan = std::nan("");
    EXPECT_NE(Point(nan, 0), Point(nan, 0));
    EXPECT_FALSE(Point(0, nan) == Point(0, nan));
    // Far apart values of opposite signs must not wrap around to "close".
    EXPECT_NE(Point(std::numeric_limits<double>::max(), 0), Point(-std::numeric_limits<double>::max(), 0));
    EXPECT_NE(Point(std::numeric_limits<double>::infinity(), 0), Point(-std::numeric_limits<double>::infinity(), 0));
}

TEST(Point, RoundingDirectionAndAngles)
{
    // Ties go away from zero: 2.5 gives 3 and -2.5 gives -3. Rounding half to even would give 2
    // for the first row.
    struct Case { double v; int r; } cases[] = {{2.5, 3}, {-2.5, -3}, {-0.4, 0}, {0.49, 0}, {1.5, 2}, {-1.6, -2}};
    for (const Case& c : cases) {
        EXPECT_EQ(Point(c.v, 0).rx(), c.r) << c.v;
        EXPECT_EQ(Point(0, c.v).ry(), c.r) << c.v;
    }
    // A zero vector has no direction. Dividing by its length would give NaN, so the zero point
    // comes back instead.
    EXPECT_EQ(Point(0, 0).direction(), Point(0, 0));
    EXPECT_EQ(Point(3, 4).direction(), Point(0.6, 0.8));
    EXPECT_DOUBLE_EQ(Point(3, 4).len(), 5);
    // Angles travel as vectors here: the difference and the sum are points again, and atan2 turns
    // them back into radians. The order matters, since a minus b is 0.5 - 0.2 = 0.3.
    const Point a = Point::from_angle(0.5), b = Point::from_angle(0.2);
    EXPECT_NEAR(a.angleDiff(b).atan2(), 0.3, 1e-12);
    EXPECT_NEAR(a.angleSum(b).atan2(), 0.7, 1e-12);
}

TEST(Point, Collinear)
{
    // Parallel is not enough, the vectors must point the same way, and a zero vector matches
    // nothing here. The tolerance is no plain limit on the angle: (1, 0) and (1, 1e-3) differ by
    // about 0.001 rad and fail, while (1, 1) and (1, 1.01) differ by about 0.005 rad and pass.
    struct Case { Point a, b; bool expected; } cases[] = {
        {{1, 0}, {0, 1}, false},   {{1, 1}, {2, 2}, true},  {{1, 1}, {-1, -1}, false},
        {{0, 0}, {1, 1}, false},   {{1, 0}, {5, 0}, true},  {{1, 0}, {1, 1e-3}, false},
        {{1, 1}, {1, 1.01}, true}, {{1, 1}, {1, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.a.collinear(c.b), c.expected) << c.a.x << "," << c.a.y << " / " << c.b.x << "," << c.b.y;
}

TEST(Point, AreaOfPolygonIsPositiveCounterClockwise)
{
    // The array repeats the start as its last point, but the count passed to area_polygon leaves
    // that copy out: five entries, n = 4.
    Point square[5] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
    EXPECT_DOUBLE_EQ(Point::area_polygon(4, square), 100);
    Point reversed[5] = {{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}};
    EXPECT_DOUBLE_EQ(Point::area_polygon(4, reversed), -100);
    Point tri[4] = {{0, 0}, {4, 0}, {0, 3}, {0, 0}};
    EXPECT_DOUBLE_EQ(Point::area_polygon(3, tri), 6);
    // Here tri[2] is not a copy of the start. A sum that took it as the closing point would give
    // 6, so fewer than three points need to yield zero on their own account.
    EXPECT_EQ(Point::area_polygon(2, tri), 0);
}

TEST(Point, IdentityTransformLeavesBitsUnchanged)
{
    // Multiplying out the identity would add +0 to -0.0 and lose the sign, so the identity has to
    // skip the arithmetic. The test reads signbit because == treats both zeros as equal.
    Point p(0.1, -0.0);
    p.transform(Matrix());
    EXPECT_TRUE(std::signbit(p.y));
    EXPECT_EQ(p.x, 0.1);
    EXPECT_EQ(Point(1, 2).transformed(Matrix(2, 0, 0, 3, 10, 20)), Point(12, 26));
    // Shear terms: x' = xScale*x + yxScale*y, y' = xyScale*x + yScale*y.
    EXPECT_EQ(Point(1, 2).transformed(Matrix(1, 5, 7, 1, 0, 0)), Point(15, 7));
}

TEST(Matrix, CompositionAppliesThisFirst)
{
    const Matrix scale(2, 0, 0, 2, 0, 0);
    const Matrix move(1, 0, 0, 1, 10, 0);
    const Point p(1, 1);
    // The left factor acts first: (1, 1) is scaled to (2, 2), then moved to (12, 2). Swapped, it
    // moves to (11, 1) and is then scaled to (22, 2).
    EXPECT_EQ(p.transformed(scale * move), Point(12, 2));
    EXPECT_EQ(p.transformed(move * scale), Point(22, 2));
    Matrix m = scale;
    m *= move;
    EXPECT_EQ(m, scale * move);
    const Matrix a(1, 2, 3, 4, 5, 6), b(7, 8, 9, 10, 11, 12);
    // The offset of a runs through b before b's own offset is added: x is 5*7 + 6*9 + 11 = 100 and
    // y is 5*8 + 6*10 + 12 = 112.
    EXPECT_EQ(a * b, Matrix(25, 28, 57, 64, 100, 112));
    const Point q(-3, 0.5);
    EXPECT_EQ(q.transformed(a * b), q.transformed(a).transformed(b));
}

TEST(Matrix, EqualityAndIdentity)
{
    EXPECT_TRUE(Matrix().isIdentity());
    // isIdentity is exact where == allows four steps. A matrix one step off may equal Matrix() and
    // still has to be applied to points.
    EXPECT_FALSE(Matrix(ulpsAway(1, 1), 0, 0, 1, 0, 0).isIdentity());
    EXPECT_EQ(Matrix(ulpsAway(1, 4), 0, 0, 1, 0, 0), Matrix());
    EXPECT_NE(Matrix(ulpsAway(1, 5), 0, 0, 1, 0, 0), Matrix());
    const Matrix n(std::nan(""), 0, 0, 1, 0, 0);
    EXPECT_FALSE(n.isIdentity());
    EXPECT_FALSE(n == n);
}

TEST(Matrix, InvertAndSingular)
{
    // The determinant is 1*4 - 2*2 = 0. A failed invert leaves the matrix as it was, and inverted
    // returns an unchanged copy, so a caller who needs to know must ask invertible or check the
    // result of invert.
    Matrix singular(1, 2, 2, 4, 5, 6);
    EXPECT_FALSE(singular.invertible());
    EXPECT_FALSE(singular.invert());
    EXPECT_EQ(singular, Matrix(1, 2, 2, 4, 5, 6));
    EXPECT_EQ(singular.inverted(), singular);
    const Matrix m(2, 1, -1, 3, 7, -4);
    Matrix inv = m;
    ASSERT_TRUE(inv.invert());
    const Point p(5, 9);
    // The point goes to (8, 28) and back. Division by the determinant 7 rounds, hence the
    // tolerance instead of an exact comparison.
    const Point back = p.transformed(m).transformed(inv);
    EXPECT_NEAR(back.x, p.x, 1e-12);
    EXPECT_NEAR(back.y, p.y, 1e-12);
    EXPECT_DOUBLE_EQ(m.determinant(), 7);
}

TEST(Matrix, SlantAndScale)
{
    Matrix m;
    // With an argument, slant takes degrees and here turns the identity into a full quarter turn,
    // not a shear: (1, 0) goes to (0, 1) and (0, 1) to (-1, 0).
    m.slant(90);
    EXPECT_NEAR(m.xScale, 0, 1e-15);
    EXPECT_DOUBLE_EQ(m.xyScale, 1);
    EXPECT_DOUBLE_EQ(m.yxScale, -1);
    EXPECT_NEAR(m.yScale, 0, 1e-15);
    // The form without argument reads an angle in degrees. A yScale of 0 gives 0 instead of a
    // division by zero; yxScale 1 with yScale 1 gives 45.
    EXPECT_EQ(Matrix(0, 1, 1, 0, 0, 0).slant(), 0);
    EXPECT_NEAR(Matrix(1, 0, 1, 1, 0, 0).slant(), 45, 1e-12);
    Matrix s(1, 2, 3, 4, 5, 6);
    // The offsets are scaled along with the other four values, so 5 and 6 become 10 and 12.
    s.scale(2);
    EXPECT_EQ(s, Matrix(2, 4, 6, 8, 10, 12));
}

TEST(Matrix, Interprete)
{
    // The angle is in radians. Where ok is false, the scale, angle and shear of the row are
    // placeholders that are not compared.
    struct Case {
        Matrix m;
        bool ok;
        Point scale;
        double angle;
        double shear;
    };
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const Case cases[] = {
        {Matrix(-1, 0, 0, 1, 5, 6), true, {-1, 1}, 0, 0},
        {Matrix(0, 1, 1, 0, 0, 0), true, {-1, 1}, M_PI / 2, 0},
        {Matrix(2 * c30, 2 * s30, -2 * s30, 2 * c30, 0, 0), true, {2, 2}, M_PI / 6, 0},
        {Matrix(0, 1, -1, 0, 0, 0), true, {0, 0}, M_PI / 2, 0},
        {Matrix(3, 0, 0, 0.5, 1, 2), true, {3, 0.5}, 0, 0},
        {Matrix(1, 0, 1, 1, 0, 0), true, {1, 1}, 0, 1},
        {Matrix(0, 0, 1, 1, 0, 0), false, {}, 0, 0},
        {Matrix(std::nan(""), 0, 0, 1, 0, 0), false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        // The outputs start at 9, a value no row expects, so an output that interprete leaves
        // unset shows up as a failure.
        Point scale(9, 9), offset;
        double angle = 9, shear = 9;
        const bool ok = c.m.interprete(scale, offset, angle, shear);
        EXPECT_EQ(ok, c.ok) << c.m.xScale << " " << c.m.xyScale << " " << c.m.yxScale << " " << c.m.yScale;
        // The offset is filled in even when the matrix cannot be taken apart, so this check stands
        // before the early continue.
        EXPECT_EQ(offset, Point(c.m.xOffset, c.m.yOffset));
        if (!ok || !c.ok)
            continue;
        EXPECT_NEAR(scale.x, c.scale.x, 1e-12);
        EXPECT_NEAR(scale.y, c.scale.y, 1e-12);
        EXPECT_NEAR(angle, c.angle, 1e-12);
        EXPECT_NEAR(shear, c.shear, 1e-12);
    }
}

TEST(Rect, GrowTransformAndEmpty)
{
    Rect r;
    EXPECT_TRUE(r.isEmpty());
    // The first point replaces the empty rect. Merging it with zeros would leave left at 0 instead
    // of 3. The result has no width or height and still counts as non-empty.
    r |= Point(3, 4);
    EXPECT_FALSE(r.isEmpty());
    EXPECT_EQ(r.left, 3);
    EXPECT_EQ(r.top, 4);
    r |= Point(-1, 10);
    EXPECT_EQ(r.left, -1);
    EXPECT_EQ(r.right, 3);
    EXPECT_EQ(r.bottom, 4);
    EXPECT_EQ(r.top, 10);
    EXPECT_TRUE(Rect(5, 0, 1, 1).isEmpty());

    // The mirror maps x = 0..10 to 0..-10, so the sides must be sorted again to keep left <=
    // right.
    const Rect mirrored = Rect(0, 0, 10, 20).transformed(Matrix(-1, 0, 0, 2, 0, 0));
    EXPECT_EQ(mirrored.left, -10);
    EXPECT_EQ(mirrored.right, 0);
    EXPECT_EQ(mirrored.top, 40);
    // A quarter turn sends (x, y) to (-y, x): the height of 20 becomes x = -20..0 and the width of
    // 10 becomes y = 0..10.
    const Rect rotated = Rect(0, 0, 10, 20).transformed(Matrix(0, 1, -1, 0, 0, 0));
    EXPECT_NEAR(rotated.left, -20, 1e-12);
    EXPECT_NEAR(rotated.right, 0, 1e-12);
    EXPECT_NEAR(rotated.bottom, 0, 1e-12);
    EXPECT_NEAR(rotated.top, 10, 1e-12);
    Rect e;
    // An empty rect passes through untouched; applying the offset would have moved left to 5.
    e.transform(Matrix(2, 0, 0, 2, 5, 5));
    EXPECT_TRUE(e.isEmpty());
    EXPECT_EQ(e.left, 0);
    EXPECT_EQ(Rect().diagonal(), 0);
    EXPECT_DOUBLE_EQ(Rect(0, 0, 3, 4).diagonal(), 5);
}

TEST(Xml, ElementsOfPrimitives)
{
    EXPECT_EQ(xmlOf(Point(10, -2.5)), "<point x=\"10\" y=\"-2.5\" />\n");
    EXPECT_EQ(xmlOf(Matrix()), "<matrix />\n");
    // Attributes that hold their identity value are left out, so a reader has to fill in the
    // defaults.
    EXPECT_EQ(xmlOf(Matrix(2, 0, 0, 1, 0, 7)), "<matrix xScale=\"2\" yOffset=\"7\" />\n");
    EXPECT_EQ(xmlOf(Rect(5, 0, 1, 1)), "<rect empty=\"true\" />\n");
    // Left and right are both 1, so the zero width is dropped, while the height is 5 - 2 = 3.
    EXPECT_EQ(xmlOf(Rect(1, 2, 1, 5)), "<rect left=\"1\" bottom=\"2\" height=\"3\" />\n");
    Node n(Node::Curve, Point(10, 20.5), true);
    n.name = "a";
    EXPECT_EQ(xmlOf(n), "<node name=\"a\" x=\"10\" y=\"20.5\" kind=\"curve\" smooth=\"true\" />\n");
    EXPECT_EQ(xmlOf(Node(Node::On, Point(1, 2))), "<node x=\"1\" y=\"2\" />\n");
    EXPECT_EQ(xmlOf(Node(Node::Move, Point(1, 2))), "<node x=\"1\" y=\"2\" kind=\"move\" />\n");
}

TEST(Value, UndefinedIsNeutral)
{
    Value u, five(5);
    // In a binary + or - an undefined operand counts as zero, so u - five is -5. The result is
    // undefined when both sides are.
    EXPECT_EQ(u + five, five);
    EXPECT_FALSE((u + five).undefined);
    EXPECT_EQ(five - u, five);
    EXPECT_EQ((u - five).value, -5);
    EXPECT_TRUE((u - u).undefined);
    Value v;
    // The compound form differs from +: an undefined target stays undefined. Assigning a number,
    // as below, is what defines it.
    v += five;
    EXPECT_TRUE(v.undefined);
    EXPECT_TRUE((u * 3).undefined);
    EXPECT_EQ((five * 3).value, 15);
    EXPECT_EQ(u, Value());
    EXPECT_NE(u, Value(0));
    v = 2;
    EXPECT_FALSE(v.undefined);
}

TEST(PointsMath, ElementWiseOverCommonLength)
{
    PointsMath a{{{1, 1}, {2, 2}, {3, 3}}}, b{{{10, 10}, {20, 20}}};
    // The result has the length of the left operand. The third point of a has no partner in b and
    // passes through, while b - a stops after two points.
    PointsMath s = a + b;
    ASSERT_EQ(s.points.size(), 3u);
    EXPECT_EQ(s.points[0], Point(11, 11));
    EXPECT_EQ(s.points[2], Point(3, 3));
    EXPECT_EQ((b - a).points.size(), 2u);
    EXPECT_EQ((b - a).points[1], Point(18, 18));
    EXPECT_EQ((a * 2).points[2], Point(6, 6));
    EXPECT_EQ((a * std::make_pair(2.0, 0.5)).points[1], Point(4, 1));
}

TEST(Node, OrderAndFloatingPoint)
{
    // Points 1e-6 apart count as equal in the order: neither node is less than the other.
    Node a(Node::On, Point(1, 1)), b(Node::On, Point(1 + 1e-6, 1));
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    Node c(Node::On, Point(2, 0));
    EXPECT_TRUE(a < c);
    // The kind outranks the coordinates, so a Move at (9, 9) still sorts before an On at (1, 1).
    EXPECT_TRUE(Node(Node::Move, Point(9, 9)) < a);
    Node w = a;
    w.thickness = 5;
    EXPECT_TRUE(a < w); // thickness decides before the coordinates
    EXPECT_TRUE(Node(Node::On, Point(3, -2.5)).hasFloatingPoint());
    // A coordinate 1e-6 away from a whole number still counts as whole.
    EXPECT_FALSE(Node(Node::On, Point(3.000001, -2)).hasFloatingPoint());
    EXPECT_TRUE(Node(Node::Off, Point()).isCurveOff());
    EXPECT_FALSE(Node(Node::Off, Point()).isOn());
    EXPECT_TRUE(Node(Node::Move, Point()).isOn());
}

TEST(Matrix, InterpreteRecoversComposedTransforms)
{
    // Scale first, then rotation: x' = R·S·x, written in this library's row order. Quarter turns
    // are left out: a diagonal value within 1e-5 of 0 reports its scale as 0 (see Interprete).
    for (double deg : {-170.0, -30.0, 0.0, 15.0, 60.0, 135.0, 179.0}) {
        for (const Point& s : {Point(1, 1), Point(2, 0.5), Point(3.5, 3.5), Point(0.25, 8)}) {
            const double t = deg * M_PI / 180;
            // For 60 degrees and scale (2, 0.5) the four values are about 1, 1.732, -0.433 and
            // 0.25. Beyond 90 degrees both diagonal values turn negative, and that sign has to end
            // up in the angle, not in the scale.
            const Matrix m(s.x * std::cos(t), s.x * std::sin(t), -s.y * std::sin(t), s.y * std::cos(t), 7, -3);
            Point scale, offset;
            double angle = 0, shear = 0;
            ASSERT_TRUE(m.interprete(scale, offset, angle, shear)) << deg;
            EXPECT_NEAR(scale.x, s.x, 1e-9) << deg;
            EXPECT_NEAR(scale.y, s.y, 1e-9) << deg;
            EXPECT_NEAR(shear, 0, 1e-9) << deg;
            EXPECT_NEAR(angle, t, 1e-9) << deg;
            EXPECT_EQ(offset, Point(7, -3));
        }
    }
}

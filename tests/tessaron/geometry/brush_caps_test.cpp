/*
 * Checks how a Brush treats the caps at its two ends, cap0 and cap1, in equality, in the
 * complex-pen test, in brush arithmetic and in stroking. Most tests start from the same solid pen
 * of thickness 20 and change cap fields on it, so a differing result can be traced to the caps.
 * The stroking test goes through the whole path: caps are set on a Shape's pen, makeStroke writes
 * an outline into a second Shape, and the area of that outline shows what the caps added.
 */
#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Shape.h"
#include <gtest/gtest.h>
#include <cmath>

using ts::Brush;
using ts::CapParams;

namespace {

// The thickness of 20 gives a half width of 10, and the stroke areas expected further down are
// worked out from it.
Brush pen()
{
    Brush b(Brush::Solid);
    b.solid = ts::Color(0, 0, 0, 1);
    b.thickness = 20;
    return b;
}

ts::Contour openLine(double length)
{
    ts::Contour c;
    c.open = true;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(length, 0));
    return c;
}

} // namespace

TEST(BrushCaps, DefaultCapsAreButtAndPlain)
{
    const Brush b;
    EXPECT_EQ(b.cap0.kind, 0);
    EXPECT_DOUBLE_EQ(b.cap0.curvature, 0.554);
    EXPECT_EQ(b.cap0, b.cap1);
    EXPECT_FALSE(b.cap0.isComplex());
}

// Every cap field that the cap comparison reads makes brushes unequal, at either end.
TEST(BrushCaps, BrushesDifferingOnlyInACapAreUnequal)
{
    struct Case {
        int kind;
        double CapParams::*field;
        bool differs;
    };
    // The kind decides which fields count. Curvature is ignored for kind 0 but compared for 2 and
    // 7, while shaping is compared for 0 and 5 but ignored for 2.
    const Case cases[] = {
        {0, &CapParams::offset, true},     {0, &CapParams::shaping, true},   {0, &CapParams::rotation, true},
        {0, &CapParams::curvature, false}, {2, &CapParams::curvature, true}, {2, &CapParams::shaping, false},
        {5, &CapParams::shaping, true},    {5, &CapParams::offset, false},   {7, &CapParams::curvature, true},
    };
    for (const Case& c : cases) {
        for (int end = 0; end < 2; ++end) {
            Brush a = pen(), b = pen();
            // Both brushes get the same kind at both ends, so they are equal until the one field
            // below is changed.
            a.cap0.kind = b.cap0.kind = a.cap1.kind = b.cap1.kind = c.kind;
            EXPECT_EQ(a, b);
            CapParams& cap = end == 0 ? b.cap0 : b.cap1;
            cap.*c.field += 0.25;
            EXPECT_EQ(a != b, c.differs) << c.kind << " end " << end;
        }
    }
    Brush a = pen(), b = pen();
    b.cap1.kind = 2;
    EXPECT_NE(a, b);
    // Within the tolerance they still match.
    b = pen();
    b.cap0.offset = 5e-6;
    EXPECT_EQ(a, b);
}

TEST(BrushCaps, ComplexCapMakesAComplexPen)
{
    Brush b = pen();
    EXPECT_FALSE(b.isComplexPen());
    b.cap1.offset = 3;
    EXPECT_TRUE(b.isComplexPen());
    b = pen();
    b.cap0 = CapParams(2);
    EXPECT_FALSE(b.isComplexPen());
    b.cap0.curvature = 0.8;
    EXPECT_TRUE(b.isComplexPen());
    // A pen with no thickness is not complex, even with the cap that made it complex a moment ago.
    b.thickness = 0;
    EXPECT_FALSE(b.isComplexPen());
}

TEST(BrushCaps, BlendingCarriesTheCaps)
{
    Brush a = pen(), b = pen();
    a.cap0 = CapParams(1);
    a.cap0.offset = 2;
    a.cap1.rotation = 10;
    b.cap0 = CapParams(2);
    b.cap0.offset = 6;
    b.cap1 = CapParams(5);
    b.cap1.rotation = 30;

    // Numeric fields add up but kinds do not: 1 and 2 give 2 here, and the difference below gives
    // 2 as well.
    const Brush sum = a + b;
    EXPECT_EQ(sum.cap0.kind, 2);
    EXPECT_DOUBLE_EQ(sum.cap0.offset, 8);
    EXPECT_DOUBLE_EQ(sum.cap0.curvature, 0.554 * 2);
    EXPECT_EQ(sum.cap1.kind, 5);
    EXPECT_DOUBLE_EQ(sum.cap1.rotation, 40);

    const Brush diff = b - a;
    EXPECT_EQ(diff.cap0.kind, 2);
    EXPECT_DOUBLE_EQ(diff.cap0.offset, 4);
    EXPECT_DOUBLE_EQ(diff.cap0.curvature, 0);
    EXPECT_DOUBLE_EQ(diff.cap1.rotation, 20);

    // The usual blend a + (b - a) * t lands halfway between the caps.
    const Brush mid = a + (b - a) * 0.5;
    // Offset: 2 + (6 - 2) * 0.5 = 4. Curvature is equal on both sides, so its difference is 0 and
    // 0.554 comes back unchanged.
    EXPECT_DOUBLE_EQ(mid.cap0.offset, 4);
    EXPECT_DOUBLE_EQ(mid.cap1.rotation, 20);
    EXPECT_DOUBLE_EQ(mid.cap0.curvature, 0.554);

    const Brush same = a * 1;
    EXPECT_DOUBLE_EQ(same.cap0.offset, 2);
    const Brush half = a * 0.5;
    EXPECT_DOUBLE_EQ(half.cap0.offset, 1);
    EXPECT_DOUBLE_EQ(half.cap1.curvature, 0.277);
    EXPECT_EQ(half.cap0.kind, 1);
}

// The stroke of an open line takes the pen's own caps: butt ends add nothing, round ends a
// half disc at each end, square ends half the width at each end.
TEST(BrushCaps, StrokeUsesThePenCaps)
{
    struct Case {
        int kind;
        double area;
        double tolerance;
    };
    const double pi = std::acos(-1.0);
    // Butt ends give 100 * 20 = 2000. Two half discs of radius 10 add about 314, and square ends
    // lengthen the line by 10 at each end, giving 120 * 20 = 2400. The round case has a wider
    // tolerance than the straight ones.
    const Case cases[] = {{0, 100 * 20, 2}, {2, 100 * 20 + pi * 100, 15}, {1, 120 * 20, 2}};
    double areas[3];
    int i = 0;
    for (const Case& c : cases) {
        ts::Shape s;
        s.contours.push_back(openLine(100));
        s.pen = pen();
        s.pen.cap0 = s.pen.cap1 = CapParams(c.kind);
        ts::Shape dst;
        ASSERT_TRUE(s.makeStroke(dst, nullptr, nullptr));
        areas[i] = std::fabs(dst.area());
        EXPECT_NEAR(areas[i], c.area, c.tolerance) << c.kind;
        ++i;
    }
    // Indexes follow the order of the table, not the kind: areas[1] is the round case.
    EXPECT_GT(areas[1], areas[0] + 200);

    // Only one end rounded: half the extra area.
    ts::Shape s;
    s.contours.push_back(openLine(100));
    s.pen = pen();
    s.pen.cap1 = CapParams(2);
    ts::Shape dst;
    ASSERT_TRUE(s.makeStroke(dst, nullptr, nullptr));
    EXPECT_NEAR(std::fabs(dst.area()), 100 * 20 + pi * 50, 10);
}

// Colours, gradients and brushes.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Brush.h"
#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Gradient.h"

using namespace ts;

// Four groups of four hex digits hold r, g, b and a, each scaled by 65535 and rounded: 0.5 * 65535
// = 32767.5 becomes 0x8000. Values outside 0 to 1 are clamped, so -0.2 gives 0000 and 1.5 gives
// ffff.
TEST(Color, TextForm)
{
    EXPECT_EQ(Color(1, 0, 0.5, 1).toString(), "#ffff00008000ffff");
    EXPECT_EQ(Color(-0.2, 1.5, 0, 0).toString(), "#0000ffff00000000");
    Color c(0.1, 0.2, 0.3, 0.4);
    // One digit short, one too many, a wrong first character and a non-hex group. In the last, the
    // red group is valid, so an unchanged r shows that nothing is stored until the whole text has
    // parsed.
    for (const char* bad : {"#ffff00008000fff", "#ffff00008000ffff0", "xffff00008000ffff", "#ffff0000zz00ffff"}) {
        c.fromString(bad);
        EXPECT_EQ(c.r, 0.1) << bad;
        EXPECT_EQ(c.a, 0.4) << bad;
    }
    c.fromString("#ffff00008000ffff");
    EXPECT_EQ(c.r, 1);
    EXPECT_EQ(c.g, 0);
    EXPECT_DOUBLE_EQ(c.b, 32768.0 / 65535);
    EXPECT_EQ(c.a, 1);
}

TEST(Color, Equality)
{
    // Two colours with alpha 0 are equal whatever their r, g and b. Otherwise a small difference
    // is tolerated: 5e-6 still counts as equal, 2e-5 does not.
    EXPECT_EQ(Color(1, 0, 0, 0), Color(0, 0, 1, 0));
    EXPECT_EQ(Color(1, 0, 0, 1), Color(1, 0, 0, 0.999995));
    EXPECT_NE(Color(1, 0, 0, 1), Color(1, 2e-5, 0, 1));
    EXPECT_NE(Color(1, 0, 0, 1), Color(1, 0, 0, 0));
}

TEST(Color, HslHsvAndLab)
{
    // setHue takes the hue as a fraction of a turn. In the last case 0.5 is cyan, the span is 1 -
    // |2 * 0.75 - 1| = 0.5 and the lowest component 0.75 - 0.25 = 0.5, giving (0.5, 1, 1).
    struct Case { double h, s, l; Color expected; } cases[] = {
        {0.3, 0, 0.4, {0.4, 0.4, 0.4, 1}}, {0.7, 1, 0, {0, 0, 0, 1}},     {0, 1, 0.5, {1, 0, 0, 1}},
        {1.0 / 3, 1, 0.5, {0, 1, 0, 1}},   {2.0 / 3, 1, 0.5, {0, 0, 1, 1}}, {0.5, 1, 0.75, {0.5, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        Color col;
        col.setHue(c.h, c.s, c.l, 1);
        EXPECT_NEAR(col.r, c.expected.r, 1e-12) << c.h;
        EXPECT_NEAR(col.g, c.expected.g, 1e-12) << c.h;
        EXPECT_NEAR(col.b, c.expected.b, 1e-12) << c.h;
        EXPECT_EQ(col.a, 1);
    }
    double h, s, l, a;
    Color(0.3, 0.3, 0.3, 1).getHSL(h, s, l, a);
    // Grey has no hue, which getHSL reports as -1 degrees. hue() returns degrees / 360, so there
    // the marker becomes -1/360.
    EXPECT_EQ(h, -1);
    EXPECT_EQ(s, 0);
    Color(0, 0, 1, 1).getHSL(h, s, l, a);
    EXPECT_DOUBLE_EQ(h, 240);
    EXPECT_DOUBLE_EQ(l, 0.5);
    EXPECT_DOUBLE_EQ(Color().hue(), -1.0 / 360);
    EXPECT_DOUBLE_EQ(Color(0.5, 0.5, 0.5, 1).hue(), -1.0 / 360);
    EXPECT_DOUBLE_EQ(Color(0, 1, 0, 1).hue(), 1.0 / 3);
    double hv, sv, vv;
    RGBtoHSV(1, 0, 1, &hv, &sv, &vv);
    EXPECT_DOUBLE_EQ(hv, 300);

    double X, Y, Z;
    Color(1, 1, 1, 1).xyz(X, Y, Z);
    EXPECT_NEAR(X, 95.05, 1e-9);
    EXPECT_NEAR(Y, 100, 1e-9);
    EXPECT_NEAR(Z, 108.9, 1e-9);
    double L, A, B;
    Color(1, 0, 0, 1).lab(L, A, B);
    EXPECT_NEAR(L, 53.23, 0.01);
    EXPECT_NEAR(A, 80.11, 0.01);
    EXPECT_NEAR(B, 67.22, 0.01);
    Color w;
    w.fromLab(100, 0, 0, 1);
    EXPECT_NEAR(w.r, 1, 1e-4);
    EXPECT_NEAR(w.g, 1, 1e-4);
    EXPECT_NEAR(w.b, 1, 1e-4);
    w.fromLab(0, 0, 0, 0.5);
    EXPECT_NEAR(w.r, 0, 1e-9);
    EXPECT_EQ(w.a, 0.5);
}

TEST(Gradient, PrepareAndRestore)
{
    std::vector<GradientStop> stops;
    for (double o : {0.5, 0.0, 1.0, 0.5, 0.0, 1.0})
        stops.emplace_back(o, Color(1, 1, 1, 1));
    // prepare sorts the stops and pulls equal offsets 0.001 apart. The pair at 0.5 moves 0.0005
    // each way; at 0 and 1 only the inner stop moves, so offsets stay within 0 to 1. restore joins
    // the pairs again.
    Gradient::prepare(stops);
    const double prepared[] = {0, 0.001, 0.4995, 0.5005, 0.999, 1};
    ASSERT_EQ(stops.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(stops[i].offset, prepared[i], 1e-12) << i;
    Gradient g;
    g.stops = stops;
    g.restore();
    const double restored[] = {0, 0, 0.5, 0.5, 1, 1};
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(g.stops[i].offset, restored[i], 1e-12) << i;
}

TEST(Gradient, Equality)
{
    Gradient a;
    a.kind = 1;
    a.finish = Point(10, 0);
    a.stops = {{0, Color(1, 0, 0, 1)}, {1, Color(0, 0, 0, 0)}};
    Gradient b = a;
    // The spread takes no part in the comparison.
    b.spread = Gradient::Repeat;
    EXPECT_EQ(a, b);
    b.stops[1].color = Color(0, 1, 0, 0); // transparent stops are not compared
    EXPECT_EQ(a, b);
    b.finish = Point(11, 0);
    EXPECT_NE(a, b);
    Gradient r = a;
    r.kind = 2;
    Gradient r2 = r;
    // For kind 2 a changed center_radius or finish still compares equal, while focal_radius below
    // makes a difference.
    r2.center_radius = 50;
    r2.finish = Point(-4, 4);
    EXPECT_EQ(r, r2);
    r2.focal_radius = 1;
    EXPECT_NE(r, r2);
    Gradient none1, none2;
    none2.start = Point(3, 3);
    EXPECT_EQ(none1, none2);
    Gradient m = a;
    m.matrix.xOffset = 1;
    EXPECT_NE(a, m);
}

TEST(Gradient, UpdateMatrix)
{
    Gradient skewed;
    skewed.kind = 1;
    skewed.finish = Point(10, 0);
    // This matrix shears, x' = x + 0.5y, which the points and radii cannot express, so updateMtx
    // leaves the gradient as it is.
    skewed.matrix = Matrix(1, 0, 0.5, 1, 0, 0);
    Gradient before = skewed;
    skewed.updateMtx();
    EXPECT_EQ(skewed.matrix, before.matrix);
    EXPECT_EQ(skewed.finish, before.finish);

    for (int kind = 0; kind <= 3; ++kind) {
        Gradient g;
        g.kind = kind;
        g.start = Point(1, 1);
        g.finish = Point(2, 2);
        g.focal_radius = 3;
        // A pure shift goes into the points and the matrix becomes identity. Kind 0 keeps its
        // points, kind 3 moves start alone, kinds 1 and 2 move both. The radius stays, since the
        // scale is 1.
        g.matrix = Matrix(1, 0, 0, 1, 10, 20);
        g.updateMtx();
        EXPECT_TRUE(g.matrix.isIdentity()) << kind;
        EXPECT_EQ(g.start, kind == 0 ? Point(1, 1) : Point(11, 21)) << kind;
        EXPECT_EQ(g.finish, (kind == 1 || kind == 2) ? Point(12, 22) : Point(2, 2)) << kind;
        EXPECT_DOUBLE_EQ(g.focal_radius, 3) << kind;
    }
    Gradient radial;
    radial.kind = 2;
    radial.focal_radius = 2;
    radial.center_radius = 5;
    // Both columns have length 3, so the radii grow from 5 to 15 and from 2 to 6.
    radial.matrix = Matrix(0, 3, -3, 0, 0, 0); // quarter turn, even scale 3
    radial.updateMtx();
    EXPECT_NEAR(radial.center_radius, 15, 1e-12);
    EXPECT_NEAR(radial.focal_radius, 6, 1e-12);
    Gradient uneven;
    uneven.kind = 2;
    uneven.center_radius = 5;
    // Scales 2 and 1 would turn the circle into an ellipse, which one radius cannot hold, so the
    // matrix stays.
    uneven.matrix = Matrix(2, 0, 0, 1, 0, 0);
    uneven.updateMtx();
    EXPECT_FALSE(uneven.matrix.isIdentity());
    EXPECT_EQ(uneven.center_radius, 5);
}

TEST(Brush, EqualityAndPens)
{
    Brush a(Brush::Solid), b(Brush::Solid);
    a.solid = Color(1, 0, 0, 0);
    b.solid = Color(0, 0, 1, 0);
    EXPECT_EQ(a, b);
    b.thickness = 2;
    EXPECT_NE(a, b);
    EXPECT_EQ(Brush(), Brush());
    Brush e;
    e.thickness = 5;
    EXPECT_EQ(e, Brush()); // two empty brushes are equal whatever else they hold
    EXPECT_NE(Brush(Brush::Solid), Brush());

    Brush pen;
    EXPECT_FALSE(pen.isComplexPen());
    pen.proportion = 0;
    EXPECT_TRUE(pen.isComplexPen());
    pen.thickness = 0;
    EXPECT_FALSE(pen.isComplexPen());
    Brush cont;
    cont.contrast = 0.5;
    EXPECT_TRUE(cont.isComplexPen());
    EXPECT_EQ(std::string(Brush::kindName(Brush::Gradient)), "Gradient");
}

TEST(Brush, Arithmetic)
{
    Brush red(Brush::Solid);
    red.solid = Color(1, 0, 0, 1);
    // An empty operand behaves like a copy of the other brush: 1 + 1 = 2 here and 1 - 1 = 0 below.
    // Results are not clamped to 1.
    Brush sum = Brush() + red;
    EXPECT_EQ(sum.kind, Brush::Solid);
    EXPECT_DOUBLE_EQ(sum.solid.r, 2);
    EXPECT_DOUBLE_EQ(sum.solid.a, 2);
    Brush diff = red - Brush();
    EXPECT_EQ(diff.kind, Brush::Solid);
    EXPECT_DOUBLE_EQ(diff.solid.r, 0);
    EXPECT_DOUBLE_EQ(diff.solid.a, 0);
    Brush t10, t4;
    t10.thickness = 10;
    t4.thickness = 4;
    EXPECT_DOUBLE_EQ((t10 - t4).thickness, 6);
    Brush half = red * 0.5;
    EXPECT_DOUBLE_EQ(half.solid.r, 0.5);
    EXPECT_DOUBLE_EQ(half.thickness, 0.5);
    EXPECT_DOUBLE_EQ(half.miter_limit, 3);

    BrushesMath three{{red, red, red}}, two{{red, red}};
    // Lists of unequal length add pairwise and keep the longer one's tail: brush 1 becomes 2,
    // brush 2 stays 1.
    BrushesMath s = three + two;
    EXPECT_DOUBLE_EQ(s.brushes[1].solid.r, 2);
    EXPECT_DOUBLE_EQ(s.brushes[2].solid.r, 1);
}

namespace {
// Keeps the callbacks as text in call order; accept is the answer given to brush_begin. Thickness
// is cut to an int, so tests should use whole numbers.
struct BrushRecorder : Transfer {
    std::vector<std::string> events;
    bool accept = true;
    bool brush_begin(int kind) override
    {
        events.push_back("begin " + std::to_string(kind));
        return accept;
    }
    void color(const Color& c) override { events.push_back("color " + c.toString()); }
    void brush_thickness(double t) override { events.push_back("thickness " + std::to_string(int(t))); }
    void brush_end() override { events.push_back("end"); }
};
} // namespace

TEST(Brush, SendAndOpacity)
{
    Brush b(Brush::Solid);
    b.solid = Color(1, 0, 0, 1);
    b.thickness = 3;
    BrushRecorder r;
    b.send(r);
    EXPECT_EQ(r.events, (std::vector<std::string>{"begin 1", "color #ffff00000000ffff", "thickness 3", "end"}));
    BrushRecorder refused;
    refused.accept = false;
    // A refused brush_begin ends the sending at once, without a matching brush_end.
    b.send(refused);
    EXPECT_EQ(refused.events.size(), 1u);
    BrushRecorder g;
    Brush(Brush::Gradient).send(g);
    EXPECT_EQ(g.events, (std::vector<std::string>{"begin 2", "end"}));

    Brush grad(Brush::Gradient);
    grad.solid.a = 1;
    grad.gradient.stops = {{0, Color(0, 0, 0, 1)}};
    grad.setOpacity(0.5);
    EXPECT_DOUBLE_EQ(grad.solid.a, 0.5);
    EXPECT_DOUBLE_EQ(grad.gradient.stops[0].color.a, 0.5);
    Brush solid(Brush::Solid);
    solid.solid.a = 1;
    // The solid brush carries a stop only to show that setOpacity leaves it alone; for a gradient
    // brush both the solid colour and the stop change.
    solid.gradient.stops = {{0, Color(0, 0, 0, 1)}};
    solid.setOpacity(0.5);
    EXPECT_DOUBLE_EQ(solid.gradient.stops[0].color.a, 1);
}

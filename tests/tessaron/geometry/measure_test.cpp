// Boxes, areas and lengths of contours, with FreeType's exact glyph boxes as the oracle.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_BBOX_H

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Vector.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Matrix.h"

using namespace ts;

namespace {

const Node::NodeType M = Node::Move, O = Node::On, F = Node::Off, C = Node::Curve;

Contour make(bool open, std::initializer_list<Node> nodes)
{
    Contour c;
    c.open = open;
    c.nodes.assign(nodes.begin(), nodes.end());
    return c;
}

Contour square()
{
    return make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 100}}});
}

// The contours of a FreeType outline in font units, on-curve points first where possible.
std::vector<Contour> contoursOf(const FT_Outline& o)
{
    // FreeType stores the index of each contour's last point, inclusive, so the next contour
    // starts at last + 1.
    std::vector<Contour> result;
    int first = 0;
    for (int c = 0; c < o.n_contours; ++c) {
        const int last = o.contours[c];
        Contour k;
        for (int i = first; i <= last; ++i) {
            const Point p(o.points[i].x, o.points[i].y);
            const int tag = FT_CURVE_TAG(o.tags[i]);
            // Conic control points become Off nodes and cubic ones Curve nodes, as in the contours
            // written by hand below.
            Node::NodeType kind = tag == FT_CURVE_TAG_ON ? Node::On : tag == FT_CURVE_TAG_CONIC ? Node::Off : Node::Curve;
            k.nodes.emplace_back(kind, p);
        }
        // Rotate so that an on-curve node leads; a contour of off points only keeps its order.
        auto on = k.nodes.begin();
        while (on != k.nodes.end() && !on->isOn())
            ++on;
        if (on != k.nodes.end())
            k.nodes.splice(k.nodes.end(), k.nodes, k.nodes.begin(), on);
        k.nodes.front().kind = Node::Move;
        result.push_back(k);
        first = last + 1;
    }
    return result;
}

} // namespace

TEST(Measure, SquareAreaAndLength)
{
    Contour s = square();
    EXPECT_DOUBLE_EQ(s.area(), 10000);
    EXPECT_DOUBLE_EQ(s.length(), 400);
    Contour r = make(false, {{M, {0, 0}}, {O, {0, 100}}, {O, {100, 100}}, {O, {100, 0}}});
    EXPECT_DOUBLE_EQ(r.area(), -10000);
    // An open contour encloses nothing, so its area is 0, but the length still includes the side
    // back to the start.
    s.open = true;
    EXPECT_EQ(s.area(), 0);
    EXPECT_DOUBLE_EQ(s.length(), 400);
    EXPECT_EQ(Contour().area(), 0);
    EXPECT_EQ(Contour().length(), 0);
    EXPECT_TRUE(Contour().boundingBox(Matrix(), true).isEmpty());
    EXPECT_TRUE(Contour().boundingBox(Matrix(), false).isEmpty());
}

TEST(Measure, ExactBoxOfCurves)
{
    Contour arch = make(false, {{M, {0, 0}}, {C, {0, 100}}, {C, {100, 100}}, {O, {100, 0}}});
    const Rect exact = arch.boundingBox(Matrix(), true);
    // At t = 0.5 the height is 300·0.25 = 75. Without the exact flag the box takes in the control
    // points and reaches 100.
    EXPECT_NEAR(exact.top, 75, 1e-9);
    EXPECT_EQ(arch.boundingBox(Matrix(), false).top, 100);
    const Rect doubled = arch.boundingBox(Matrix(2, 0, 0, 2, 0, 0), true);
    EXPECT_NEAR(doubled.top, 150, 1e-9);
    EXPECT_NEAR(doubled.right, 200, 1e-9);
    // Control points inside the box of the end points add nothing.
    Contour flat = make(true, {{M, {0, 0}}, {C, {10, 5}}, {C, {20, 5}}, {O, {30, 10}}});
    const Rect fb = flat.boundingBox(Matrix(), true);
    EXPECT_EQ(fb.top, 10);
    EXPECT_EQ(fb.left, 0);
    // The node box includes an off point.
    Contour q = make(false, {{M, {0, 0}}, {F, {50, 100}}, {O, {100, 0}}});
    EXPECT_EQ(q.boundingBox(Matrix(), false).top, 100);
    // A conic arc rises halfway to its off point when both ends are at 0, so the exact top is 50
    // instead of 100.
    EXPECT_NEAR(q.boundingBox(Matrix(), true).top, 50, 1e-9);
}

TEST(Measure, QuadraticRunOfOffPointsIncludesClosingPiece)
{
    // A, then off points B, C, D: pieces A-B-mid(BC), mid(BC)-C-mid(CD), mid(CD)-D-A.
    Contour k = make(false, {{M, {50, 0}}, {F, {100, 0}}, {F, {100, 100}}, {F, {0, 100}}});
    const Rect box = k.boundingBox(Matrix(), true);
    EXPECT_NEAR(box.right, 100, 1e-9);
    EXPECT_NEAR(box.top, 100, 1e-9);
    // Only the closing piece (50, 100) through (0, 100) back to (50, 0) reaches left of x = 50.
    EXPECT_NEAR(box.left, 25, 1e-9);
    // The same outline as explicit cubics gives the same area and length.
    auto q = [](Point s, Point o, Point e) { return std::vector<Point>{(s + o * 2) / 3, (o * 2 + e) / 3, e}; };
    Contour cubic;
    cubic.nodes.emplace_back(M, Point(50, 0));
    // The last piece ends on the starting point, so the closing side has length zero and adds
    // nothing to area or length.
    for (auto piece : {q({50, 0}, {100, 0}, {100, 50}), q({100, 50}, {100, 100}, {50, 100}), q({50, 100}, {0, 100}, {50, 0})}) {
        cubic.nodes.emplace_back(C, piece[0]);
        cubic.nodes.emplace_back(C, piece[1]);
        cubic.nodes.emplace_back(O, piece[2]);
    }
    EXPECT_NEAR(k.area(), cubic.area(), 1e-9);
    EXPECT_NEAR(k.length(), cubic.length(), 1e-9);
    EXPECT_GT(k.area(), 0);
}

TEST(Measure, CircleAreaAndLength)
{
    const double kappa = 0.5522847498, r = 100;
    // The last two handles have no end node after them: the final curve closes onto the Move node
    // at (r, 0).
    Contour circle = make(false, {{M, {r, 0}},           {C, {r, r * kappa}},  {C, {r * kappa, r}},  {O, {0, r}},
                                  {C, {-r * kappa, r}},  {C, {-r, r * kappa}}, {O, {-r, 0}},         {C, {-r, -r * kappa}},
                                  {C, {-r * kappa, -r}}, {O, {0, -r}},         {C, {r * kappa, -r}}, {C, {r, -r * kappa}}});
    // Four cubics only approximate a circle, so area and length are compared within a tenth of a
    // percent.
    EXPECT_NEAR(circle.area(), M_PI * r * r, 0.001 * M_PI * r * r);
    EXPECT_NEAR(circle.length(), 2 * M_PI * r, 0.001 * 2 * M_PI * r);
    const Rect b = circle.boundingBox(Matrix(), true);
    // The extremes of the circle fall on its on-curve nodes, which is why the box can be checked
    // much more tightly than the area.
    EXPECT_NEAR(b.left, -r, 1e-9);
    EXPECT_NEAR(b.top, r, 1e-9);
}

TEST(Measure, ExactBoxesAgreeWithFreeType)
{
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    ASSERT_EQ(FT_New_Face(lib, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face), 0);
    int checked = 0;
    for (FT_ULong ch : std::vector<FT_ULong>{'a', 'e', 'g', 'o', 'S', '8', '@', '&', 0x00E9, 0x03A9}) {
        // Index 0 is the glyph for missing characters, so a font without one of these characters
        // stops the test instead of measuring the wrong outline.
        const FT_UInt gid = FT_Get_Char_Index(face, ch);
        ASSERT_NE(gid, 0u);
        // Without scaling the outline stays in font units, the same units that contoursOf() copies
        // into the nodes.
        ASSERT_EQ(FT_Load_Glyph(face, gid, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
        FT_BBox ref;
        ASSERT_EQ(FT_Outline_Get_BBox(&face->glyph->outline, &ref), 0);
        Rect box;
        double area = 0;
        for (const Contour& k : contoursOf(face->glyph->outline)) {
            // Starts from an empty box and joins the box of each contour, while the signed areas
            // are added so that the holes reduce the total.
            box |= k.boundingBox(Matrix(), true);
            area += k.area();
        }
        // FreeType rounds the exact extrema of conic arcs to whole font units.
        EXPECT_NEAR(box.left, ref.xMin, 1.0) << ch;
        EXPECT_NEAR(box.bottom, ref.yMin, 1.0) << ch;
        EXPECT_NEAR(box.right, ref.xMax, 1.0) << ch;
        EXPECT_NEAR(box.top, ref.yMax, 1.0) << ch;
        // TrueType outer contours run clockwise: the total area is negative.
        EXPECT_LT(area, 0) << ch;
        EXPECT_EQ(FT_Outline_Get_Orientation(&face->glyph->outline), FT_ORIENTATION_TRUETYPE) << ch;
        ++checked;
    }
    // Confirms that the loop went through all ten characters.
    EXPECT_EQ(checked, 10);
    // The face belongs to the library, so it is released first.
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(Curve, PointsExtremaAndLength)
{
    const Curve arch({0, 0}, {0, 100}, {100, 100}, {100, 0});
    EXPECT_EQ(arch.point(0), Point(0, 0));
    EXPECT_EQ(arch.point(1), Point(100, 0));
    double t[2];
    ASSERT_EQ(arch.getExtrema(false, t), 1);
    EXPECT_NEAR(t[0], 0.5, 1e-12);
    // Here x = 300·t² - 200·t³, whose slope is zero at exactly t = 0 and t = 1. Extrema at the
    // ends are reported by this form.
    ASSERT_EQ(arch.getExtrema(true, t), 2);
    EXPECT_NEAR(t[0], 0, 1e-12);
    EXPECT_NEAR(t[1], 1, 1e-12);
    const Curve line({0, 0}, {10, 0}, {20, 0}, {30, 0});
    EXPECT_NEAR(line.len(10), 30, 1e-9);
    // An odd number of steps must give the same length as an even one.
    EXPECT_NEAR(line.len(9), 30, 1e-9);
    EXPECT_TRUE(line.flat(0.1));
    EXPECT_FALSE(arch.flat(0.1));
    EXPECT_DOUBLE_EQ(line.quickLen(), 30);
}

TEST(Curve, Render)
{
    Point out[40];
    const Curve same({5, 5}, {5, 5}, {5, 5}, {5, 5});
    EXPECT_EQ(same.render(out, 10), 0u);
    const Curve tiny({0, 0}, {0.5, 0}, {0.5, 0.5}, {1, 0.5});
    // A curve about one unit in size is reduced to its end point alone.
    ASSERT_EQ(tiny.render(out, 10), 1u);
    EXPECT_EQ(out[0], Point(1, 0.5));
    // The handles are spaced unevenly, but the curve is still straight, so one point is enough.
    const Curve straight({0, 0}, {10, 0}, {20, 0}, {300, 0});
    ASSERT_EQ(straight.render(out, 10), 1u);
    EXPECT_EQ(out[0], Point(300, 0));
    const Curve big({0, 0}, {0, 1000}, {1000, 1000}, {1000, 0});
    // The three values cover no steps, a normal request and one beyond the 40 points of the
    // buffer. Whenever something is drawn, the last point must be exactly the curve's end. With 0
    // steps there is no last point, and out[n - 1] must not be read.
    for (unsigned steps : {0u, 5u, 1000u}) {
        const unsigned n = big.render(out, steps);
        EXPECT_LE(n, 40u);
        if (steps == 0)
            EXPECT_EQ(n, 0u);
        else
            EXPECT_EQ(out[n - 1], Point(1000, 0));
    }
}

TEST(Vector, AnglesAndIntersection)
{
    // This constructor takes a centre, a length and an angle: 20 units at angle 0 around (10, 10)
    // reach from x = 0 to x = 20.
    const Vector v(Point(10, 10), 20, 0);
    EXPECT_EQ(v.q0, Point(0, 10));
    EXPECT_EQ(v.q1, Point(20, 10));
    EXPECT_EQ(v.center(), Point(10, 10));
    // Angles are given from 0 up to a full turn, so straight down is 1.5π and not -0.5π. A vector
    // without length gives 0.
    EXPECT_NEAR(Vector({0, 0}, {0, -1}).angle(), 1.5 * M_PI, 1e-12);
    EXPECT_EQ(Vector({1, 1}, {1, 1}).angle(), 0);
    // From straight up to the right is a quarter turn clockwise, which is expressed as three
    // quarters of a turn the other way.
    EXPECT_NEAR(Vector({0, 0}, {0, 1}).angleTo(Vector({0, 0}, {1, 0})), 1.5 * M_PI, 1e-12);
    Point x(7, 7);
    EXPECT_TRUE(Vector({0, 0}, {1, 1}).intersect(x, Vector({0, 2}, {2, 0})));
    EXPECT_EQ(x, Point(1, 1));
    Point y(7, 7);
    EXPECT_FALSE(Vector({0, 0}, {1, 1}).intersect(y, Vector({0, 1}, {1, 2})));
    // Parallel vectors leave the output point untouched, and the starting value (7, 7) is there to
    // show it.
    EXPECT_EQ(y, Point(7, 7));
}

// Shapes: defaults, boxes, transform baking, direction, order, splitting, streaming and XML.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/RecordingTransfer.h"
#include "tessaron/geometry/Shape.h"

using namespace ts;
using ts::test::RecordingTransfer;

namespace {

const Node::NodeType M = Node::Move, O = Node::On, C = Node::Curve;

// Stores the nodes as given. A closed contour does not list its start again: the edge from the
// last node back to the first is implied.
Contour make(bool open, std::initializer_list<Node> nodes)
{
    Contour c;
    c.open = open;
    c.nodes.assign(nodes.begin(), nodes.end());
    return c;
}

// Both directions start at the corner (x, y), so tests can identify a square by its first node.
// The flag changes the order of the other corners and with it the sign of the area.
Contour square(double x, double y, double size, bool ccw = true)
{
    if (ccw)
        return make(false, {{M, {x, y}}, {O, {x + size, y}}, {O, {x + size, y + size}}, {O, {x, y + size}}});
    return make(false, {{M, {x, y}}, {O, {x, y + size}}, {O, {x + size, y + size}}, {O, {x + size, y}}});
}

// The arguments run left, bottom, right, top. Emptiness is checked as well, since the sides of an
// empty rect describe no area.
void expectRect(const Rect& r, double l, double b, double rt, double t)
{
    EXPECT_FALSE(r.isEmpty());
    EXPECT_NEAR(r.left, l, 1e-9);
    EXPECT_NEAR(r.bottom, b, 1e-9);
    EXPECT_NEAR(r.right, rt, 1e-9);
    EXPECT_NEAR(r.top, t, 1e-9);
}

} // namespace

TEST(Shape, DefaultsAndInit)
{
    Shape s;
    EXPECT_EQ(s.body.kind, Brush::Solid);
    EXPECT_EQ(s.body.solid, Color(0, 0, 0, 1));
    EXPECT_EQ(s.pen.kind, Brush::Empty);
    EXPECT_EQ(s.opacity, 1);
    EXPECT_EQ(s.auxIndex, -1);
    // Solid opaque black without a pen is the default look and does not count as having colors.
    EXPECT_FALSE(s.hasColors());
    s.name = "n";
    s.addContour(square(0, 0, 10));
    s.body.solid = Color(1, 0, 0, 1);
    s.opacity = 0.5;
    EXPECT_TRUE(s.hasColors());
    // Paint and opacity go back to their defaults, while the name and the contours stay.
    s.init();
    EXPECT_EQ(s.body.solid, Color(0, 0, 0, 1));
    EXPECT_EQ(s.name, "n");
    EXPECT_EQ(s.countContours(), 1);
    EXPECT_EQ(s.opacity, 1);
    // The copy owns its contours and nodes, so editing it must not reach back into s.
    Shape copy(s);
    copy.contours.front().nodes.front().point.x = 99;
    EXPECT_EQ(s.contours.front().nodes.front().point.x, 0);
}

TEST(Shape, BoundingBox)
{
    Shape empty;
    // A contour without nodes adds nothing. The box must stay empty rather than become a point at
    // the origin.
    empty.addContour(Contour());
    EXPECT_TRUE(empty.boundingBox(Matrix(), true).isEmpty());
    Shape sq(square(0, 0, 100));
    expectRect(sq.boundingBox(Matrix(), true), 0, 0, 100, 100);
    expectRect(sq.boundingBox(Matrix(), false), 0, 0, 100, 100);
    // The pen widens the box by thickness times proportion: 10 * 0.5 = 5 on each side.
    Shape pen = sq;
    pen.pen.kind = Brush::Solid;
    pen.pen.thickness = 10;
    pen.pen.proportion = 0.5;
    expectRect(pen.boundingBox(Matrix(), true), -5, -5, 105, 105);
    // A horizontal line has no height of its own. The box gets a height of 0.02 while its length
    // stays 100.
    Shape line(make(true, {{M, {0, 0}}, {O, {100, 0}}}));
    const Rect lb = line.boundingBox(Matrix(), false);
    EXPECT_NEAR(lb.top - lb.bottom, 0.02, 1e-12);
    EXPECT_NEAR(lb.right - lb.left, 100, 1e-12);
    // The shape's own matrix applies first, then the given one.
    Shape moved = sq;
    moved.matrix = Matrix(2, 0, 0, 2, 0, 0);
    // Scaling first gives 0..200 and the shift then 10..210. In the opposite order x would run
    // from 20 to 220.
    expectRect(moved.boundingBox(Matrix(1, 0, 0, 1, 10, 0), true), 10, 0, 210, 200);
    // A picture counts with its pixel size in font units.
    Shape pic;
    pic.picture.create(30, 20, 32);
    expectRect(pic.boundingBox(Matrix(), false), 0, 0, 30, 20);
    // A picture counts as body even though the shape has no contours.
    EXPECT_TRUE(pic.hasBody());
    EXPECT_TRUE(pic.hasPictures(false));
    // Rotated curves: the exact box under a 90 degree turn.
    Shape arch(make(false, {{M, {0, 0}}, {C, {0, 100}}, {C, {100, 100}}, {O, {100, 0}}}));
    // The curve peaks at t = 0.5 with y = 0.375 * 100 + 0.375 * 100 = 75, which the turn maps to x
    // = -75. A box around the turned control points would reach -100.
    expectRect(arch.boundingBox(Matrix(0, 1, -1, 0, 0, 0), true), -75, 0, 0, 100);
}

TEST(Shape, ApplyTransform)
{
    Shape s(square(0, 0, 10));
    s.pen.thickness = 10;
    s.matrix = Matrix(2, 0, 0, 2, 0, 0);
    // The matrix is baked into the points and the pen and then reset, so it cannot be applied
    // twice: the corner (10, 10) becomes (20, 20) and the thickness 20.
    s.applyTransform();
    EXPECT_TRUE(s.matrix.isIdentity());
    EXPECT_EQ(s.pen.thickness, 20);
    EXPECT_EQ(std::next(s.contours.front().nodes.begin(), 2)->point, Point(20, 20));
    Shape r(square(0, 0, 10));
    r.pen.thickness = 10;
    // A rotation keeps the pen width, although both diagonal values of this matrix are 0. The
    // factor for the thickness therefore cannot be read from xScale alone.
    r.matrix = Matrix(0, 1, -1, 0, 0, 0);
    r.applyTransform();
    EXPECT_NEAR(r.pen.thickness, 10, 1e-12);
    Shape pic;
    pic.picture.create(4, 4, 8);
    // Pixels cannot take up a matrix the way points do, so a picture shape keeps it.
    pic.matrix = Matrix(2, 0, 0, 2, 0, 0);
    pic.applyTransform();
    EXPECT_FALSE(pic.matrix.isIdentity());
    // A gradient body takes the matrix and folds it into its points.
    Shape g(square(0, 0, 10));
    g.body.kind = Brush::Gradient;
    g.body.gradient.kind = 1;
    g.body.gradient.finish = Point(10, 0);
    g.matrix = Matrix(1, 0, 0, 1, 5, 0);
    g.applyTransform();
    EXPECT_TRUE(g.body.gradient.matrix.isIdentity());
    EXPECT_EQ(g.body.gradient.finish, Point(15, 0));
}

TEST(Shape, SetDirection)
{
    Shape cw(square(0, 0, 100, false));
    // The return value tells whether something was reversed. A contour that already runs the right
    // way, or a shape without contours, gives false.
    EXPECT_TRUE(cw.setDirection(true, false));
    EXPECT_GT(cw.area(), 0);
    Shape ccw(square(0, 0, 100));
    EXPECT_FALSE(ccw.setDirection(true, false));
    EXPECT_FALSE(Shape().setDirection(true, false));
    EXPECT_FALSE(Shape().setDirection(true, true));

    // Both squares start out wrong for this call. The inner one spans 25..75 inside the outer one,
    // so with the second argument set it must run against its container. A repeated call finds
    // nothing to do.
    Shape nested;
    nested.addContour(square(0, 0, 100, false));
    nested.addContour(square(25, 25, 50, true));
    EXPECT_TRUE(nested.setDirection(true, true));
    EXPECT_GT(nested.contours.front().area(), 0);
    EXPECT_LT(nested.contours.back().area(), 0);
    EXPECT_FALSE(nested.setDirection(true, true));
    EXPECT_TRUE(nested.setDirection(false, true));
    EXPECT_LT(nested.contours.front().area(), 0);
    EXPECT_GT(nested.contours.back().area(), 0);
}

TEST(Shape, SortContours)
{
    Shape s;
    s.addContour(square(0, 850, 100));  // centre y 900
    s.addContour(square(0, 450, 100));  // centre y 500
    s.addContour(square(0, -350, 100)); // centre y -300
    s.addContour(square(0, 50, 100));   // centre y 100
    s.sortContours();
    std::vector<double> ys;
    for (const Contour& c : s.contours)
        ys.push_back(c.nodes.front().point.y);
    // The first node is the lower left corner, so these values are the centres less 50. Centres
    // 100, 500 and 900 come in rising order, but the one at -300 goes last, so this is no plain
    // sort by y.
    EXPECT_EQ(ys, (std::vector<double>{50, 450, 850, -350}));
    Shape lr;
    lr.addContour(square(500, 150, 100));
    lr.addContour(square(0, 0, 100));
    lr.addContour(Contour());
    lr.addContour(square(200, 0, 100, false));
    // The clockwise square at x = 200 lies between the other two and still follows both: direction
    // decides before position. The contour without nodes goes to the end.
    lr.sortContours();
    auto it = lr.contours.begin();
    EXPECT_EQ(it->nodes.front().point.x, 0);
    EXPECT_EQ((++it)->nodes.front().point.x, 500);
    EXPECT_LT((++it)->area(), 0); // clockwise after counter-clockwise
    EXPECT_TRUE((++it)->nodes.empty());
}

TEST(Shape, CheckContoursSplitsAtInnerMoves)
{
    // The seven nodes split before the Moves at x = 3 and x = 6 into pieces of 3, 3 and 1. The
    // pieces keep the open flag, and a lone Move remains a contour.
    Shape s(make(true, {{M, {0, 0}}, {O, {1, 0}}, {O, {2, 0}}, {M, {3, 0}}, {O, {4, 0}}, {O, {5, 0}}, {M, {6, 0}}}));
    s.checkContours();
    ASSERT_EQ(s.countContours(), 3);
    EXPECT_EQ(s.contours.front().nodes.size(), 3u);
    EXPECT_EQ(std::next(s.contours.begin())->nodes.front().point, Point(3, 0));
    EXPECT_TRUE(std::next(s.contours.begin())->open);
    EXPECT_EQ(s.contours.back().nodes.size(), 1u);
}

TEST(Shape, CompareAndOrder)
{
    Shape a(square(0, 0, 10)), b(square(0, 0, 10));
    // Two representable steps above 1 are within the tolerance of the matrix comparison, 1.001 is
    // far outside it.
    b.matrix.xScale = std::nextafter(std::nextafter(1.0, 2.0), 2.0);
    EXPECT_TRUE(a.compare(b, false));
    b.matrix.xScale = 1.001;
    EXPECT_FALSE(a.compare(b, false));
    EXPECT_TRUE(Shape().compare(Shape(), false));
    Shape two;
    two.addContour(square(0, 0, 1));
    two.addContour(square(0, 0, 1));
    // The shape with fewer contours sorts first, even though its square is the larger one.
    EXPECT_TRUE(a < two);
    EXPECT_FALSE(two < a);
}

TEST(Shape, SendAndXml)
{
    Shape s(make(true, {{M, {0, 0}}, {O, {10, 0}}}));
    s.name = "s";
    s.opacity = 0.5;
    s.matrix = Matrix(1, 0, 0, 1, 5, 0);
    RecordingTransfer r;
    s.send(r);
    // Paint, matrix and opacity arrive before the first contour, so a receiver knows them before
    // it gets any points. The points are sent as stored, with the matrix beside them.
    const std::vector<std::string> expected = {"shape_begin s 1", "shape_pen", "shape_body", "matrix 1 0 0 1 5 0",
                                               "opacity 0.500000", "contour_begin open 2", "move 0,0", "line 10,0",
                                               "contour_end false", "shape_end"};
    EXPECT_EQ(r.events, expected);
    RecordingTransfer refused;
    // A receiver that turns the shape down gets that one event and nothing more, not even
    // shape_end.
    refused.acceptShapes = false;
    s.send(refused);
    EXPECT_EQ(refused.events.size(), 1u);

    std::ostringstream out;
    s.xml(out);
    EXPECT_EQ(out.str(), "<shape name=\"s\" count=\"1\" opacity=\"0.5\">\n<matrix xOffset=\"5\" />\n"
                         "<contour open=\"true\" count=\"2\">\n<node x=\"0\" y=\"0\" kind=\"move\" />\n"
                         "<node x=\"10\" y=\"0\" />\n</contour>\n</shape>\n");
    std::ostringstream e;
    // Without children or values off their defaults, the element closes itself.
    Shape().xml(e);
    EXPECT_EQ(e.str(), "<shape />\n");
}

TEST(Shape, PaintQueries)
{
    Shape s(square(0, 0, 10));
    EXPECT_TRUE(s.hasFill());
    EXPECT_FALSE(s.hasStroke());
    s.pen.kind = Brush::Solid;
    EXPECT_TRUE(s.hasStroke());
    // A stroke needs a pen and a width. The width may also come from a single node: thickness 3 on
    // the first one counts although the pen itself has 0.
    s.pen.thickness = 0;
    EXPECT_FALSE(s.hasStroke());
    s.contours.front().nodes.front().thickness = 3;
    EXPECT_TRUE(s.hasStroke());
    Shape open(make(true, {{M, {0, 0}}, {O, {1, 0}}}));
    // The default body is solid, but an open contour encloses nothing to fill.
    EXPECT_FALSE(open.hasFill());
    s.body.kind = Brush::Empty;
    EXPECT_TRUE(s.hasColors());
}

// Start points, flattening, containment, automatic flags, closing and reversing of contours.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"

using namespace ts;

namespace {

// Short names keep the node tables below readable; the same letters appear in the strings that
// text builds.
const Node::NodeType M = Node::Move, O = Node::On, F = Node::Off, C = Node::Curve;

Contour make(bool open, std::initializer_list<Node> nodes)
{
    Contour c;
    c.open = open;
    c.nodes.assign(nodes.begin(), nodes.end());
    return c;
}

// "M0,0 O10,0 ..." for comparing whole node lists.
std::string text(const Contour& c)
{
    std::string s;
    for (const Node& n : c.nodes) {
        if (!s.empty())
            s += " ";
        // Indexing the literal by kind relies on the enum values running Move, On, Off, Curve from
        // 0. Reordering the enum would mislabel nodes here.
        s += "MOFC"[n.kind];
        // The cast drops fractions, so this form suits contours with whole coordinates; 0.4 and 0
        // would look the same.
        s += std::to_string(int(n.point.x)) + "," + std::to_string(int(n.point.y));
    }
    return s;
}

// Counts from 0 and does no bounds check, so the index must lie within the node list.
Contour::Nodes::iterator at(Contour& c, int i)
{
    return std::next(c.nodes.begin(), i);
}

Contour square()
{
    return make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 100}}});
}

} // namespace

TEST(ContourGeometry, SetStartPoint)
{
    Contour s = square();
    // The list is rotated: node 2 becomes the Move, and the old Move turns into an On in its new
    // place.
    EXPECT_TRUE(s.setStartPoint(at(s, 2), false));
    EXPECT_EQ(text(s), "M100,100 O0,100 O0,0 O100,0");

    Contour open = square();
    open.open = true;
    // Refusals return false: an open contour, the node that is already first, the end iterator and
    // an Off node. The last contour is also checked to be left as it was.
    EXPECT_FALSE(open.setStartPoint(at(open, 2), false));
    Contour first = square();
    EXPECT_FALSE(first.setStartPoint(first.nodes.begin(), false));
    EXPECT_FALSE(first.setStartPoint(first.nodes.end(), false));
    Contour off = make(false, {{M, {0, 0}}, {F, {5, 5}}, {O, {10, 0}}});
    EXPECT_FALSE(off.setStartPoint(at(off, 1), false));
    EXPECT_EQ(text(off), "M0,0 F5,5 O10,0");

    Contour closing = make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 0}}});
    // Node 3 repeats the start point, so with true it counts as the start already and is refused.
    // Starting at node 1 instead merges the repeat with the old start, which takes the list from
    // four nodes to three.
    EXPECT_FALSE(closing.setStartPoint(at(closing, 3), true));
    EXPECT_TRUE(closing.setStartPoint(at(closing, 1), true));
    EXPECT_EQ(text(closing), "M100,0 O100,100 O0,0");
}

TEST(ContourGeometry, FindStartPoint)
{
    Contour s = square();
    auto it = s.findStartPoint();
    ASSERT_NE(it, s.nodes.end());
    EXPECT_EQ(it->point, Point(100, 0)); // the nearest corner after the first; first is never chosen
    Contour curves = make(false, {{M, {100, 100}}, {C, {100, 50}}, {C, {60, 0}}, {O, {10, 0}}, {C, {50, 50}},
                                  {C, {50, 100}}, {O, {60, 110}}});
    auto c = curves.findStartPoint();
    ASSERT_NE(c, curves.nodes.end());
    // The candidates after the first node are the On nodes (10, 0) and (60, 110); the Curve
    // handles are passed over.
    EXPECT_EQ(c->point, Point(10, 0));
    Contour one = make(false, {{M, {0, 0}}});
    // With one node there is nothing to choose and the end iterator comes back, so callers must
    // test for it before dereferencing. A contour with only Off nodes after the Move yields the
    // first node instead.
    EXPECT_EQ(one.findStartPoint(), one.nodes.end());
    Contour offs = make(false, {{M, {0, 0}}, {F, {1, 1}}, {F, {2, 0}}});
    EXPECT_EQ(offs.findStartPoint(), offs.nodes.begin());
}

TEST(ContourGeometry, BuildPolygon)
{
    Contour k = make(false, {{M, {0, 0}}, {O, {10, 0}}, {C, {20, 0}}, {C, {20, 10}}, {O, {20, 20}}});
    std::vector<PointU> poly;
    // With -1 the curve contributes just its end point. The u values are node indexes, so the end
    // of the cubic carries 4 and the two handles at 2 and 3 leave a gap.
    k.buildPolygon(poly, -1);
    ASSERT_EQ(poly.size(), 3u);
    EXPECT_EQ(poly[0].u, 0);
    EXPECT_EQ(poly[1].u, 1);
    EXPECT_EQ(poly[2].point(), Point(20, 20));
    EXPECT_EQ(poly[2].u, 4);
    k.open = true;
    std::vector<PointU> polyOpen;
    k.buildPolygon(polyOpen, -1);
    EXPECT_EQ(polyOpen.size(), 3u);

    Contour q = make(false, {{M, {0, 0}}, {F, {10, 0}}, {F, {10, 10}}});
    // The vector still holds three points from the call above and ends with two, so the output is
    // replaced rather than appended to. Between two Off nodes lies an implied on-curve point, here
    // the midpoint of (10, 0) and (10, 10), which is (10, 5).
    q.buildPolygon(poly, -1);
    ASSERT_EQ(poly.size(), 2u);
    EXPECT_EQ(poly[1].point(), Point(10, 5));
    EXPECT_EQ(poly[1].u, 0);

    // -4: four points per curve, the last carrying the node index.
    k.open = false;
    k.buildPolygon(poly, -4);
    // Two points come from the Move and the line, four from the cubic. Samples fall at quarters of
    // the parameter, so poly[3] is the one at 0.5; poly[2], an inner sample, has u -1 because it
    // matches no node.
    ASSERT_EQ(poly.size(), 6u);
    EXPECT_EQ(poly[2].u, -1);
    EXPECT_EQ(poly[5].u, 4);
    EXPECT_EQ(poly[3].point(), Curve({10, 0}, {20, 0}, {20, 10}, {20, 20}).point(0.5));
    // The closing cubic leaves out its final vertex.
    Contour closingCurve = make(false, {{M, {0, 0}}, {O, {100, 0}}, {C, {100, 100}}, {C, {0, 100}}});
    closingCurve.buildPolygon(poly, -4);
    // Move, line and three inner samples make five. The fourth sample would repeat the start at
    // (0, 0), which a closed polygon already has.
    ASSERT_EQ(poly.size(), 5u);
    EXPECT_NE(poly.back().point(), Point(0, 0));
    closingCurve.buildPolygon(poly, 0);
    // With 0 the closing cubic adds no points and the Move and the line remain.
    EXPECT_EQ(poly.size(), 2u);
    Contour().buildPolygon(poly, 5);
    // An empty contour still clears the two points left from the previous call.
    EXPECT_TRUE(poly.empty());
}

TEST(ContourGeometry, InsideTests)
{
    // Points exactly on an edge are the delicate cases: those at x = 100 or y = 100 count as
    // inside, those at x = 0 or y = 0 as outside.
    std::vector<PointU> sq = {{0, 0, 0}, {100, 0, 1}, {100, 100, 2}, {0, 100, 3}};
    struct Case { Point p; bool a; } cases[] = {
        {{50, 100}, true}, {{100, 50}, true}, {{50, 0}, false}, {{0, 50}, false},
        {{50, 50}, true},  {{150, 50}, false}, {{-1, 50}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(_pt_in_polygon(c.p, sq), c.a) << c.p.x << "," << c.p.y;
    EXPECT_TRUE(_point_in_polygon({50, 50}, sq, false));
    EXPECT_TRUE(_point_in_polygon({50, 50}, sq, true));
    EXPECT_FALSE(_point_in_polygon({150, 50}, sq, true));
    EXPECT_FALSE(_point_in_polygon({50, 50}, {}, true));
    EXPECT_FALSE(_pt_in_polygon({50, 50}, {}));

    // Two turns around the same square: odd-even says outside, winding says inside.
    std::vector<PointU> twice = sq;
    // A ray from the middle now crosses two edges on its way out, an even number, while the
    // winding number is 2 and thus not zero.
    twice.insert(twice.end(), sq.begin(), sq.end());
    EXPECT_FALSE(_point_in_polygon({50, 50}, twice, false));
    EXPECT_TRUE(_point_in_polygon({50, 50}, twice, true));
}

TEST(ContourGeometry, Contains)
{
    Contour s = square();
    EXPECT_TRUE(s.contains(Point(50, 50), false));
    EXPECT_TRUE(s.contains(Point(50, 50), true));
    EXPECT_FALSE(s.contains(Point(150, 50), false));
    EXPECT_FALSE(Contour().contains(Point(0, 0), false));
    Contour inner = make(false, {{M, {10, 10}}, {O, {20, 10}}, {O, {20, 20}}});
    // Containment is one-way: the square holds the small triangle, but not the reverse. An empty
    // contour is contained in nothing.
    EXPECT_TRUE(s.contains(inner, false));
    EXPECT_FALSE(inner.contains(s, false));
    Contour far = make(false, {{M, {500, 500}}, {O, {600, 500}}, {O, {600, 600}}});
    EXPECT_FALSE(s.contains(far, true));
    EXPECT_FALSE(s.contains(Contour(), true));
    // A round contour: the middle is inside, a corner of its box is not.
    Contour round = make(false, {{M, {100, 0}}, {C, {155, 0}}, {C, {200, 45}}, {O, {200, 100}}, {C, {200, 155}},
                                 {C, {155, 200}}, {O, {100, 200}}, {C, {45, 200}}, {C, {0, 155}}, {O, {0, 100}},
                                 {C, {0, 45}}, {C, {45, 0}}});
    EXPECT_TRUE(round.contains(Point(100, 100), false));
    // The curve is close to a circle of radius 100 about (100, 100), and (5, 5) is about 134 away
    // from that centre. A test against the bounding box alone would wrongly accept it.
    EXPECT_FALSE(round.contains(Point(5, 5), false));
    EXPECT_FALSE(round.contains(Point(5, 5), true));
}

TEST(ContourGeometry, AutoSmooth)
{
    // A line into a cubic handle, both longer than one unit and collinear: smooth.
    Contour k = make(true, {{M, {0, 0}}, {O, {10, 0}}, {C, {20, 0}}, {C, {30, 10}}, {O, {30, 20}}});
    // The return value tells whether a node changed, not whether one is smooth, so the second call
    // gives false while the node stays smooth.
    EXPECT_TRUE(k.autoSmooth());
    EXPECT_TRUE(at(k, 1)->smooth);
    EXPECT_FALSE(k.autoSmooth()); // nothing changes the second time
    // A vector of length below 1 keeps it unsmooth.
    Contour shortIn = make(true, {{M, {9.5, 0}}, {O, {10, 0}}, {C, {20, 0}}, {C, {30, 10}}, {O, {30, 20}}});
    shortIn.autoSmooth();
    EXPECT_FALSE(at(shortIn, 1)->smooth);
    // Between two lines a node is never smooth and loses its G2 mark.
    Contour lines = make(true, {{M, {0, 0}}, {O, {10, 0}, true}, {O, {20, 0}}});
    // Two flags are set to show that clearing G2 leaves the unrelated selected flag alone.
    at(lines, 1)->flags = Node::G2 | Node::selected;
    EXPECT_TRUE(lines.autoSmooth());
    EXPECT_FALSE(at(lines, 1)->smooth);
    EXPECT_EQ(at(lines, 1)->flags, uint32_t(Node::selected));
    Contour one = make(false, {{M, {0, 0}}});
    EXPECT_FALSE(one.autoSmooth());
    // A closed contour whose last node repeats the start: the result goes to the start too.
    Contour rep = make(false, {{M, {0, 0}}, {C, {0, 50}}, {C, {50, 100}}, {O, {100, 100}}, {C, {150, 100}},
                               {C, {100, -50}}, {C, {-50, -50}}, {O, {0, 0}}});
    // Incoming handle (-50,-50) to (0,0) and outgoing (0,0) to (0,50) are not collinear.
    rep.nodes.front().smooth = true;
    rep.autoSmooth();
    EXPECT_FALSE(rep.nodes.front().smooth);
}

TEST(ContourGeometry, AutoInterpolatedAndClose)
{
    Contour k = make(false, {{M, {0, 0}}, {C, {10, 0}}, {C, {20, 10}}, {O, {20, 20}}, {C, {20, 30}},
                             {C, {10, 40}}, {O, {0, 40}}, {C, {-10, 40}}, {C, {-20, 30}}, {O, {-20, 20}, true},
                             {C, {-21, 10}}, {C, {-10, 1}}});
    EXPECT_TRUE(k.autoInterpolated());
    // The handles of node 3, (20, 10) and (20, 30), lie vertically through it and give the Y flag.
    // Node 6 has horizontal handles and gets X. Node 9 is marked smooth but its outgoing handle
    // slants, so it gets both.
    EXPECT_EQ(at(k, 3)->flags, uint32_t(Node::interpolatedY));
    EXPECT_EQ(at(k, 6)->flags, uint32_t(Node::interpolatedX));
    EXPECT_EQ(at(k, 9)->flags, uint32_t(Node::interpolatedX | Node::interpolatedY));
    Contour lines = make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}});
    EXPECT_FALSE(lines.autoInterpolated());

    Contour open = make(true, {{M, {0, 0}}, {O, {10, 0}}, {O, {0.4, 0.4}}});
    // The last node is about 0.57 from the start, more than 0.5, yet the contour closes because
    // each coordinate is compared by itself. The node is kept; only the open flag changes. Below,
    // 0.6 along x is too far.
    EXPECT_TRUE(open.autoClose(0.5));
    EXPECT_FALSE(open.open);
    EXPECT_EQ(open.nodes.size(), 3u);
    Contour far = make(true, {{M, {0, 0}}, {O, {10, 0}}, {O, {0.6, 0}}});
    EXPECT_FALSE(far.autoClose(0.5));
    EXPECT_TRUE(far.open);
}

TEST(ContourGeometry, Reverse)
{
    // If the last node is on the curve, the list is flipped and that node becomes the Move. If the
    // last node is a handle, the closing curve ends at the start, so the start stays in front and
    // the rest is reversed behind it.
    struct Case { const char* what; Contour in; std::string out; } cases[] = {
        {"lines", square(), "M0,100 O100,100 O100,0 O0,0"},
        {"quadratic", make(false, {{M, {0, 0}}, {F, {50, 0}}, {O, {100, 50}}, {F, {100, 100}}}),
         "M0,0 F100,100 O100,50 F50,0"},
        {"cubic", make(false, {{M, {0, 0}}, {C, {10, 0}}, {C, {20, 0}}, {O, {30, 30}}, {C, {10, 40}}, {C, {-10, 0}}}),
         "M0,0 C-10,0 C10,40 O30,30 C20,0 C10,0"},
        {"open", make(true, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}}), "M10,10 O10,0 O0,0"},
        {"single", make(false, {{M, {1, 1}}}), "M1,1"},
    };
    // Taken by reference because reverse edits the contour in place and the result is read from
    // the same object.
    for (Case& c : cases) {
        c.in.reverse();
        EXPECT_EQ(text(c.in), c.out) << c.what;
    }
    // The cubic's start smoothness comes from its two handles: (-10,0), (0,0), (10,0) are collinear.
    Contour cubic = make(false, {{M, {0, 0}}, {C, {10, 0}}, {C, {20, 0}}, {O, {30, 30}}, {C, {10, 40}}, {C, {-10, 0}}});
    cubic.reverse();
    EXPECT_TRUE(cubic.nodes.front().smooth);
    // Reversing twice gives the original closed contour back, with the same area sign flipped twice.
    Contour s = square();
    const double area = s.area();
    s.reverse();
    // Reversing swaps the direction of travel, so the area keeps its size and changes sign.
    EXPECT_DOUBLE_EQ(s.area(), -area);
    s.reverse();
    EXPECT_DOUBLE_EQ(s.area(), area);
}

TEST(ContourGeometry, SegmentBands)
{
    const Rect r(0, 0, 90, 30);
    // The rectangle is cut into thirds, at 30 and 60 across and at 10 and 20 up, so 10, 45 and 80
    // fall into bands 0, 1 and 2.
    EXPECT_EQ(_segment_x(r, 10), 0);
    EXPECT_EQ(_segment_x(r, 45), 1);
    EXPECT_EQ(_segment_x(r, 80), 2);
    EXPECT_EQ(_segment_y(r, 25), 2);
    // With an empty rectangle the bands have no width: a value below it still gives 0, and the
    // value on it gives the middle band.
    EXPECT_EQ(_segment_x(Rect(), -1), 0);
    EXPECT_EQ(_segment_x(Rect(), 0), 1);
    EXPECT_EQ(_segment_y(Rect(5, 5, 1, 1), 3), 2);
}

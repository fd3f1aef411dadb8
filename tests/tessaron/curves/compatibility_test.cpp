// Contour compatibility, curve matching and blending.
#include <cmath>
#include <list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Vector.h"
#include "tessaron/geometry/Contour.h"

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

std::string kinds(const Contour& c)
{
    std::string s;
    for (const Node& n : c.nodes)
        s += "MOFC"[n.kind];
    return s;
}

Contour square(double x = 0, double y = 0, double size = 100)
{
    return make(false, {{M, {x, y}}, {O, {x + size, y}}, {O, {x + size, y + size}}, {O, {x, y + size}}});
}

Contour::Nodes::iterator at(Contour& c, int i)
{
    return std::next(c.nodes.begin(), i);
}

} // namespace

TEST(Compatibility, Answers)
{
    Contour sq = square();
    Contour third = make(false, {{M, {100, 100}}, {O, {0, 100}}, {O, {0, 0}}, {O, {100, 0}}});
    Contour reversed = make(false, {{M, {0, 0}}, {O, {0, 100}}, {O, {100, 100}}, {O, {100, 0}}});
    Contour quad = make(false, {{M, {0, 0}}, {F, {50, -10}}, {O, {100, 0}}, {F, {110, 50}}});
    Contour cubic = make(false, {{M, {0, 0}}, {C, {30, 0}}, {C, {70, 0}}, {O, {100, 0}}, {C, {100, 50}}, {C, {50, 100}}});
    Contour cubicSquare = make(false, {{M, {0, 0}}, {C, {30, -5}}, {C, {70, -5}}, {O, {100, 0}}, {O, {100, 100}},
                                       {O, {0, 100}}});
    Contour openSq = square();
    openSq.open = true;
    Contour onlyHandles = make(false, {{C, {0, 0}}, {C, {1, 1}}});
    // The same corner turning left in one and right in the other, neighbours 10 units away.
    Contour left = make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {20, 20}}, {O, {0, 20}}});
    Contour right = make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, -10}}, {O, {20, 20}}, {O, {0, 20}}});

    struct Case {
        const char* what;
        const Contour& a;
        const Contour& b;
        int flat;
        int deep;
    };
    const Case cases[] = {
        {"identical", sq, sq, 2, 2},
        {"start at the third corner", sq, third, 2, 1},
        // The reversed copy starts at another corner: compatible after changes, not refused.
        {"reversed", sq, reversed, 2, 1},
        {"quadratic against cubic", quad, cubic, 0, 0},
        {"line against curve", sq, cubicSquare, 1, 1},
        {"open against closed", sq, openSq, 0, 0},
        {"handles only", onlyHandles, onlyHandles, 2, 2},
        {"empty", Contour(), Contour(), 2, 2},
        {"turning the other way", left, right, 2, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.isCompatible(c.b, false), c.flat) << c.what;
        EXPECT_EQ(c.a.isCompatible(c.b, true), c.deep) << c.what;
    }
    // A move against an on-curve node among the on-curve nodes: not compatible.
    Contour twoRuns = make(false, {{M, {0, 0}}, {O, {10, 0}}, {M, {20, 0}}, {O, {30, 0}}});
    Contour oneRun = make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {20, 0}}, {O, {30, 0}}});
    EXPECT_EQ(twoRuns.isCompatible(oneRun, false), 0);
}

TEST(Compatibility, CompareAndOrder)
{
    Contour a = square(), b = square();
    at(b, 1)->point.x += 1e-6;
    at(b, 2)->smooth = true;
    at(b, 2)->name = "x";
    EXPECT_TRUE(a.compare(b, false));
    at(b, 1)->thickness = 3;
    EXPECT_FALSE(a.compare(b, false));
    Contour o = square();
    o.open = true;
    EXPECT_FALSE(a.compare(o, false));
    EXPECT_TRUE(a.compare(o, true));
    EXPECT_TRUE(o < a);
    EXPECT_FALSE(a < o);
    EXPECT_FALSE(a < square());
    EXPECT_FALSE(square() < a);
    Contour bigger = square(0, 0, 200);
    EXPECT_TRUE(a < bigger);
}

TEST(Compatibility, StartPointMatching)
{
    std::vector<PointU> a, b;
    square().buildPolygon(a, -1);
    make(false, {{M, {100, 100}}, {O, {0, 100}}, {O, {0, 0}}, {O, {100, 0}}}).buildPolygon(b, -1);
    EXPECT_EQ(_optimize_startpoints(a, b), 2);
    EXPECT_EQ(_optimize_startpoints(a, a), 0);
    b.pop_back();
    EXPECT_EQ(_optimize_startpoints(a, b), -1);
    EXPECT_EQ(_compare_cost2(a, b, 0, Point(), Point()), -1);
    EXPECT_EQ(_optimize_startpoints({}, {}), 0);
    std::vector<PointU> withInner = {{0, 0, 0}, {1, 1, -1}, {2, 2, 3}};
    EXPECT_EQ(_next_index(withInner, 0), 2);
    EXPECT_EQ(_next_index(withInner, 2), -1);

    // fixCurves with matchStart rotates the other contour to the corresponding start.
    Contour sq = square();
    Contour other = make(false, {{M, {100, 100}}, {O, {0, 100}}, {O, {0, 0}}, {O, {100, 0}}});
    sq.fixCurves(other, true, false);
    EXPECT_EQ(other.nodes.front().point, Point(0, 0));
    EXPECT_EQ(other.nodes.front().kind, Node::Move);
    EXPECT_TRUE(sq.compare(other, false));
}

TEST(Compatibility, FixCurvesTwoContours)
{
    // Other's first side is a cubic: this square gets two controls on its first side.
    Contour sq = square();
    Contour other = make(false, {{M, {0, 0}}, {C, {20, 0}}, {C, {50, 0}}, {O, {100, 0}}, {O, {100, 100}},
                                 {O, {0, 100}}});
    sq.fixCurves(other, false, true);
    ASSERT_EQ(kinds(sq), "MCCOOO");
    // Handle lengths 20 and 50 over twice the quick length (100 + 100): 0.1 and 0.25 of the side.
    EXPECT_EQ(at(sq, 1)->point, Point(10, 0));
    EXPECT_EQ(at(sq, 2)->point, Point(75, 0));
    EXPECT_EQ(at(sq, 1)->thickness, -1);
    EXPECT_EQ(sq.isCompatible(other, false), 2);

    // A closing quadratic run against a closing cubic: the new controls go to the end of the list.
    Contour q = make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {F, {0, 100}}});
    Contour c = make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {C, {50, 100}}, {C, {0, 50}}});
    q.fixCurves(c, false, true);
    ASSERT_EQ(kinds(q), "MOOCC");
    // One off point O between S and E: S + 2(O - S)/3 and E + 2(O - E)/3.
    EXPECT_EQ(at(q, 3)->point, Point(100.0 / 3, 100));
    EXPECT_EQ(at(q, 4)->point, Point(0, 200.0 / 3));
    EXPECT_EQ(kinds(c), "MOOCC");

    // A cubic against a line in the closing segment of a closed contour.
    Contour lineClose = square();
    Contour curveClose = make(false, {{M, {0, 0}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 100}}, {C, {-10, 70}},
                                      {C, {-10, 30}}});
    lineClose.fixCurves(curveClose, false, true);
    EXPECT_EQ(kinds(lineClose), "MOOOCC");
    EXPECT_EQ(lineClose.isCompatible(curveClose, false), 2);

    Contour empty;
    Contour sq2 = square();
    empty.fixCurves(sq2, true, true);
    EXPECT_EQ(kinds(sq2), "MOOO");
}

TEST(Compatibility, FixCurvesManyContours)
{
    Contours masters;
    masters.push_back(make(false, {{M, {0, 0}}, {C, {30, 0}}, {C, {70, 0}}, {O, {100, 0}}, {O, {100, 100}},
                                   {O, {0, 100}}}));
    masters.push_back(square());
    masters.push_back(make(false, {{M, {0, 0}}, {F, {50, -20}}, {O, {100, 0}}, {O, {100, 100}}, {O, {0, 100}}}));
    std::vector<Contours::iterator> its;
    for (auto it = masters.begin(); it != masters.end(); ++it)
        its.push_back(it);
    Contour::fixCurves(its);
    EXPECT_EQ(kinds(masters.front()), "MCCOOO");
    EXPECT_EQ(kinds(masters.back()), "MCCOOO");
    // A single contour, or an empty one among them, changes nothing.
    Contour::fixCurves(std::vector<Contours::iterator>{masters.begin()});
    Contours withEmpty{square(), Contour()};
    Contour::fixCurves({withEmpty.begin(), std::next(withEmpty.begin())});
    EXPECT_EQ(kinds(withEmpty.front()), "MOOO");
}

TEST(Compatibility, Blend)
{
    Contour a = square(), b = square(100, 50, 200);
    at(a, 1)->name = "corner";
    Contour lin(a, b, 0.5, 0, 0);
    ASSERT_EQ(lin.nodes.size(), 4u);
    EXPECT_EQ(at(lin, 1)->point, Point(200, 0));
    EXPECT_TRUE(at(lin, 1)->name.empty());
    EXPECT_EQ(at(lin, 1)->thickness, -1);
    Contour five = make(false, {{M, {0, 0}}, {O, {1, 0}}, {O, {2, 0}}, {O, {3, 0}}, {O, {4, 0}}});
    EXPECT_TRUE(Contour(a, five, 0.5, 0.5, 0).nodes.empty());
    EXPECT_TRUE(Contour(Contour(), Contour(), 0.5, 0.5, 1).nodes.empty());

    // Mode 1: a smooth node stays on the line of its blended neighbours.
    Contour sa = make(true, {{M, {0, 0}}, {O, {30, 0}, true}, {O, {100, 0}}, {O, {100, 100}}});
    Contour sb = make(true, {{M, {0, 0}}, {O, {80, 80}, true}, {O, {100, 100}}, {O, {100, 200}}});
    Contour m1(sa, sb, 0.5, 0.5, 1);
    const Point p = at(m1, 0)->point, n = at(m1, 1)->point, q = at(m1, 2)->point;
    EXPECT_TRUE(at(m1, 1)->smooth);
    EXPECT_NEAR((n - p).x * (q - p).y - (n - p).y * (q - p).x, 0, 1e-9);

    // Mode 2: directions 1 degree apart give the linear point.
    const double d = M_PI / 180;
    Contour ta = make(true, {{M, {0, 0}}, {O, {100, 0}}, {O, {200, 100 * std::tan(d)}}});
    Contour tb = make(true, {{M, {0, 10}}, {O, {100, 10}}, {O, {200, 10 + 100 * std::tan(d)}}});
    Contour m2(ta, tb, 0.25, 0.75, 2);
    EXPECT_NEAR(at(m2, 1)->point.x, 100, 1e-9);
    EXPECT_NEAR(at(m2, 1)->point.y, 2.5, 1e-9); // tx in both coordinates
    // Mode 2 at a real corner: the intersection of the blended incoming and outgoing lines.
    Contour ca = square(), cb = square(0, 0, 200);
    Contour corner(ca, cb, 0.5, 0.5, 2);
    EXPECT_NEAR(at(corner, 2)->point.x, 150, 1e-9);
    EXPECT_NEAR(at(corner, 2)->point.y, 150, 1e-9);
}

TEST(Compatibility, AngleInterpolation)
{
    const Vector p(Point(0, 0), Point::from_angle(350 * M_PI / 180));
    const Vector q(Point(0, 0), Point::from_angle(10 * M_PI / 180));
    const double a = _angle(p, q, 1, 1, 0.5);
    EXPECT_NEAR(std::fmod(a + 2 * M_PI, 2 * M_PI), 0, 1e-9);
    EXPECT_EQ(_angle(p, q, 0, 0, 0.5), 0);
    EXPECT_NEAR(_angle(p, q, 1, 0, 0.5), p.angle(), 1e-12);
    EXPECT_NEAR(_angle(p, q, 0, 1, 0.5), q.angle(), 1e-12);
}

TEST(Compatibility, NodeAngle)
{
    Contour c = make(false, {{M, {0, 0}}, {O, {10, 0}}, {O, {10, 10}}, {O, {0, 10}}});
    double s, co, p, n;
    ASSERT_TRUE(_node_angle(c, at(c, 1), s, co, p, n));
    EXPECT_NEAR(s, -1, 1e-12); // a left turn in y-up coordinates
    EXPECT_NEAR(co, 0, 1e-12);
    EXPECT_EQ(p, 100);
    ASSERT_TRUE(_node_angle(c, c.nodes.begin(), s, co, p, n));
    c.open = true;
    EXPECT_FALSE(_node_angle(c, c.nodes.begin(), s, co, p, n));
    EXPECT_FALSE(_node_angle(c, std::prev(c.nodes.end()), s, co, p, n));
    Contour close = make(false, {{M, {0, 0}}, {O, {5, 0}}, {O, {5, 5}}});
    EXPECT_FALSE(_node_angle(close, at(close, 1), s, co, p, n));
}

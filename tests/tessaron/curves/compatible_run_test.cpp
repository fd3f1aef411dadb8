// Curve matching of compatible contours: a quadratic run facing a cubic becomes one cubic.
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;

std::vector<Node> nodesOf(const Contour& c)
{
    return std::vector<Node>(c.nodes.begin(), c.nodes.end());
}

TEST(CompatibleRun, QuadraticRunFacingACubicBecomesTheCubicItDraws)
{
    // Three quadratic pieces of the parabola (0,0) over (400,800) to (1000,100), split evenly:
    // the off-curve points are the blossom values, the implied points lie on the parabola.
    const Point a(0, 0), b(400, 800), e(1000, 100);
    Contour q;
    q.addNode(Node::Move, a);
    for (int k = 0; k < 3; ++k) {
        const double t0 = k / 3.0, t1 = (k + 1) / 3.0;
        q.addNode(Node::Off, a * ((1 - t0) * (1 - t1)) + b * ((1 - t0) * t1 + t0 * (1 - t1)) + e * (t0 * t1));
    }
    q.addNode(Node::On, e);
    q.addNode(Node::On, Point(1000, -200));
    Contour c;
    c.addNode(Node::Move, a);
    c.addNode(Node::Curve, Point(100, 300));
    c.addNode(Node::Curve, Point(800, 300));
    c.addNode(Node::On, e);
    c.addNode(Node::On, Point(1000, -200));
    q.fixCurves(c, false, true);
    const std::vector<Node> n = nodesOf(q);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[1].kind, Node::Curve);
    EXPECT_EQ(n[2].kind, Node::Curve);
    EXPECT_NEAR(n[1].point.x, (a.x + 2 * b.x) / 3, 1e-6);
    EXPECT_NEAR(n[1].point.y, (a.y + 2 * b.y) / 3, 1e-6);
    EXPECT_NEAR(n[2].point.x, (e.x + 2 * b.x) / 3, 1e-6);
    EXPECT_NEAR(n[2].point.y, (e.y + 2 * b.y) / 3, 1e-6);
    EXPECT_EQ(q.isCompatible(c, false), 2);
}

TEST(CompatibleRun, WavyRunStillBecomesOneCubicNearIt)
{
    // No single cubic draws this run; the match still needs exactly one, near the run.
    Contour q;
    q.addNode(Node::Move, Point(0, 0));
    q.addNode(Node::Off, Point(100, 300));
    q.addNode(Node::Off, Point(300, -300));
    q.addNode(Node::Off, Point(500, 300));
    q.addNode(Node::Off, Point(700, -300));
    q.addNode(Node::On, Point(800, 0));
    q.addNode(Node::On, Point(800, -500));
    Contour c;
    c.addNode(Node::Move, Point(0, 0));
    c.addNode(Node::Curve, Point(100, 300));
    c.addNode(Node::Curve, Point(700, -300));
    c.addNode(Node::On, Point(800, 0));
    c.addNode(Node::On, Point(800, -500));
    q.fixCurves(c, false, true);
    const std::vector<Node> n = nodesOf(q);
    ASSERT_EQ(n.size(), 5u);
    EXPECT_EQ(n[1].kind, Node::Curve);
    EXPECT_EQ(n[2].kind, Node::Curve);
    // Handles along the run's end tangents, not on the chord.
    EXPECT_GT(n[1].point.y, 1);
    EXPECT_LT(n[2].point.y, -1);
}

} // namespace

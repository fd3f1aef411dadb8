// Smooth nodes and their handles, Hobby handles and the node classification tests.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovnode.h"
#include "model/preferences/ovrestoreround.h"

#include "tessaron/geometry/Curve.h"
#include "tessaron/curves/HobbySplines.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>
#include <random>

namespace {

using nodestest::contourOf;

class NodeSmooth : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }
double len(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// The three points prev, node, next with the node's handles pointing the same way.
void expectCollinear(const QPointF& prev, const QPointF& n, const QPointF& next, double tol)
{
    const QPointF a = n - prev, b = next - n;
    EXPECT_LT(std::fabs(cross(a, b)) / (len(a) * len(b)), tol) << "prev " << prev.x() << "," << prev.y() << " next "
                                                              << next.x() << "," << next.y();
    EXPECT_GT(a.x() * b.x() + a.y() * b.y(), 0);
}

QPointF polar(double length, double degrees)
{
    const double r = degrees * M_PI / 180;
    return QPointF(length * std::cos(r), length * std::sin(r));
}

TEST_F(NodeSmooth, SetSmoothAnswersAndBits)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* contour;
        int node;
        unsigned short before;
        bool smooth;
        bool answer;
        unsigned short after; // Smooth and G2 bits afterwards
    } cases[] = {
        // No handles: the bit cannot stay, but the call still counts as done.
        {"on 0 0, on 100 0, on 100 100", 1, 0, true, true, 0},
        {"on 0 0, curve 50 0, curve 100 50, on 100 100, curve 100 150, curve 50 200", 3, 0, true, true, ovNode::Smooth},
        {"on 0 0, curve 50 0, curve 100 50, on 100 100, curve 100 150, curve 50 200", 3, ovNode::Smooth, true, false,
         ovNode::Smooth},
        {"on 0 0, curve 50 0, curve 100 50, on 100 100, curve 100 150, curve 50 200", 3, ovNode::G2, true, true,
         ovNode::Smooth},
        {"on 0 0, on 100 0, on 100 100", 1, ovNode::G2, false, true, 0},
        {"on 0 0, on 100 0, on 100 100", 1, ovNode::Smooth | ovNode::G2, false, true, 0},
        {"on 0 0, on 100 0, on 100 100", 1, 0, false, false, 0},
        // Handles cannot be smooth.
        {"on 0 0, curve 50 0, curve 100 50, on 100 100", 1, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        const ovContour k = contourOf(QString::fromLatin1(c.contour), true);
        const ovNode n = k.at(c.node);
        n.setNodeState(n.nodeType(), c.before);
        EXPECT_EQ(n.setSmooth(c.smooth, false), c.answer) << c.contour << " " << c.before;
        EXPECT_EQ(n.nodeState() & (ovNode::Smooth | ovNode::G2), c.after) << c.contour << " " << c.before;
    }
}

TEST_F(NodeSmooth, MadeSmoothHandlesLieOnOneLineAndKeepTheirLengths)
{
    ovRestoreRound noRound(false);
    std::mt19937 rng(47);
    std::uniform_real_distribution<double> angle(-170, 170), length(5, 300);
    for (int i = 0; i < 200; ++i) {
        const QPointF at(300, 200);
        const QPointF in = at + polar(length(rng), angle(rng));
        const QPointF out = at + polar(length(rng), angle(rng));
        const ovContour k = contourOf(QStringLiteral("on 0 0, curve %1 %2, on %3 %4, curve %5 %6, on 600 0")
                                          .arg(in.x(), 0, 'g', 17)
                                          .arg(in.y(), 0, 'g', 17)
                                          .arg(at.x())
                                          .arg(at.y())
                                          .arg(out.x(), 0, 'g', 17)
                                          .arg(out.y(), 0, 'g', 17),
                                      false);
        const double lin = len(in - at), lout = len(out - at);
        if (len(out - in) < 1e-3)
            continue;
        ASSERT_TRUE(k.at(2).setSmooth(true, false));
        ASSERT_TRUE(k.at(2).isSmooth());
        EXPECT_EQ(k.at(2).point(), at);
        expectCollinear(k.at(1).point(), at, k.at(3).point(), 1e-9);
        EXPECT_NEAR(len(k.at(1).point() - at), lin, 1e-6 * lin);
        EXPECT_NEAR(len(k.at(3).point() - at), lout, 1e-6 * lout);
    }
}

TEST_F(NodeSmooth, OneHandleTurnsAwayFromTheLineOnTheOtherSide)
{
    ovRestoreRound noRound(false);
    // A line comes in from the left; the handle must continue it to the right.
    const ovContour k = contourOf("on 0 0, on 100 0, curve 130 40, curve 200 100, on 200 200", false);
    ASSERT_TRUE(k.at(1).setSmooth(true, false));
    EXPECT_NEAR(k.at(2).x(), 150, 1e-9);
    EXPECT_NEAR(k.at(2).y(), 0, 1e-9);
    EXPECT_EQ(k.at(0).point(), QPointF(0, 0));
}

TEST_F(NodeSmooth, AxisSnapStraightensOnlyWithinOneAndAHalfDegrees)
{
    ovRestoreRound noRound(false);
    struct Case {
        double degrees;
        bool horizontal; // expected: exactly horizontal afterwards
        bool vertical;
    } cases[] = {{0.5, true, false}, {1.4, true, false}, {-1.4, true, false}, {1.6, false, false},
                 {3, false, false},  {89, false, true},  {91.4, false, true}, {88.4, false, false}};
    for (const Case& c : cases) {
        const QPointF at(500, 500);
        const QPointF in = at - polar(80, c.degrees), out = at + polar(120, c.degrees);
        const ovContour k = contourOf(QStringLiteral("on 0 0, curve %1 %2, on 500 500, curve %3 %4, on 1000 0")
                                          .arg(in.x(), 0, 'g', 17)
                                          .arg(in.y(), 0, 'g', 17)
                                          .arg(out.x(), 0, 'g', 17)
                                          .arg(out.y(), 0, 'g', 17),
                                      false);
        // Bend it slightly so that the snap is not the only thing that moves the handles.
        k.at(3).setXY(k.at(3).point() + QPointF(0, 0.01), false);
        ASSERT_TRUE(k.at(2).setSmooth(true, true)) << c.degrees;
        const QPointF a = k.at(1).point(), b = k.at(3).point();
        EXPECT_EQ(a.y() == 500 && b.y() == 500, c.horizontal) << c.degrees;
        EXPECT_EQ(a.x() == 500 && b.x() == 500, c.vertical) << c.degrees;
        expectCollinear(a, at, b, 1e-9);
    }
}

TEST_F(NodeSmooth, StrongRoundingRoundsHandlesOnlyOfNodesOnTheGrid)
{
    ovRestoreRound strong(true);
    // The node at x 100.5 is off the grid: its two handles stay exact.
    {
        const ovContour k = contourOf("on 0 0, curve 60.3 7.7, on 100.5 20, curve 140.2 30.1, on 200 0", false);
        ASSERT_TRUE(k.at(2).setSmooth(true, false));
        expectCollinear(k.at(1).point(), k.at(2).point(), k.at(3).point(), 1e-12);
        EXPECT_NE(k.at(1).x(), std::round(k.at(1).x()));
    }
    // With a handle on one side only, the handle is rounded.
    {
        const ovContour k = contourOf("on 0 0, on 100.5 20, curve 140.2 30.1, curve 180 10, on 200 0", false);
        ASSERT_TRUE(k.at(1).setSmooth(true, false));
        EXPECT_EQ(k.at(2).x(), std::round(k.at(2).x()));
        EXPECT_EQ(k.at(2).y(), std::round(k.at(2).y()));
    }
}

TEST_F(NodeSmooth, CanBeSmoothCases)
{
    struct Case {
        const char* name;
        QPointF prev, next;
        bool prevOn, nextOn;
        unsigned short before;
        bool strong;
        bool answer;
        unsigned short after;
    } cases[] = {
        // 1.2 degrees between two 50-unit handles: within the 1.5 of a smooth node, past the 1.0 of
        // a corner (and strong rounding is off, so a bent node is never smooth).
        {"1.2 deg smooth", -polar(50, 0), polar(50, 1.2), false, false, ovNode::Smooth, false, true, ovNode::Smooth},
        {"1.2 deg corner", -polar(50, 0), polar(50, 1.2), false, false, 0, false, false, 0},
        // A vertical line in and a handle 0.2 off vertical: not smooth, the bit stays.
        {"line and slanted handle", QPointF(0, -100), QPointF(0.2, 100), true, false, ovNode::Smooth, false, false,
         ovNode::Smooth},
        {"line and vertical handle", QPointF(0, -100), QPointF(0.05, 100), true, false, 0, false, true, ovNode::Smooth},
        // A handle shorter than half a unit: failure clears both bits.
        {"short handle", QPointF(-0.3, 0), QPointF(100, 0), false, false, ovNode::Smooth | ovNode::G2, false, false, 0},
        // Two lines can never be smooth.
        {"two lines", QPointF(-100, 0), QPointF(100, 0), true, true, ovNode::Smooth, false, false, 0},
        // Long handles 0.5 degrees apart, one nearly horizontal and one not: not smooth, bit kept.
        {"long handles off axis", QPointF(-200, 0.05), polar(200, 0.5), false, false, ovNode::Smooth, false, false,
         ovNode::Smooth},
        {"long handles on axis", QPointF(-200, 0.005), QPointF(200, 0.001), false, false, 0, false, true,
         ovNode::Smooth},
        // A real corner: failure.
        {"corner", QPointF(-100, 0), QPointF(0, 100), false, false, ovNode::Smooth, true, false, 0},
        // Bent by rounding only (the short handle has no closer whole-unit place): with strong
        // rounding the handles that round back to where they are count as smooth; without, a bent
        // node never is.
        {"rounded bend", QPointF(-60, -3), QPointF(10, 1), false, false, 0, true, true, ovNode::Smooth},
        {"same bend unrounded", QPointF(-60, -3), QPointF(10, 1), false, false, ovNode::Smooth, false, false, 0},
        {"longer bend", QPointF(-60, -3), QPointF(30, 3), false, false, 0, true, false, 0},
    };
    for (const Case& c : cases) {
        ovRestoreRound round(c.strong);
        const QPointF at(1000, 1000);
        QVector<ovNode> list{ovNode(at + QPointF(-400, -300), ovNode::On),
                             ovNode(at + c.prev, c.prevOn ? ovNode::On : ovNode::Curve),
                             ovNode(at, ovNode::On, c.before),
                             ovNode(at + c.next, c.nextOn ? ovNode::On : ovNode::Curve),
                             ovNode(at + QPointF(400, -300), ovNode::On)};
        if (!c.prevOn)
            list.insert(1, ovNode(at + QPointF(-300, -200), ovNode::Curve));
        if (!c.nextOn)
            list.insert(list.size() - 1, ovNode(at + QPointF(300, -200), ovNode::Curve));
        const ovContour k(list, false);
        const ovNode n = k.at(c.prevOn ? 2 : 3);
        ASSERT_EQ(n.point(), at) << c.name;
        EXPECT_EQ(n.canBeSmooth(false), c.answer) << c.name;
        EXPECT_EQ(n.nodeState() & (ovNode::Smooth | ovNode::G2), c.before) << c.name << ": apply false changed bits";
        EXPECT_EQ(n.canBeSmooth(true), c.answer) << c.name;
        EXPECT_EQ(n.nodeState() & (ovNode::Smooth | ovNode::G2), c.after) << c.name;
    }
}

TEST_F(NodeSmooth, NextSmoothLeavesAHandleAlreadyMovedInThisCycle)
{
    ovRestoreRound noRound(false);
    const ovContour k = contourOf("on 0 0, on 100 0, curve 130 40, curve 200 100, on 200 200", false);
    const ovNode h = k.at(2);
    h.changed();
    ASSERT_TRUE(h.isChanged());
    k.at(1).setNextSmooth(QPointF(0, 0));
    EXPECT_TRUE(k.at(1).isSmooth());
    EXPECT_EQ(h.point(), QPointF(130, 40));

    const ovContour fresh = contourOf("on 0 0, on 100 0, curve 130 40, curve 200 100, on 200 200", false);
    fresh.at(1).setNextSmooth();
    EXPECT_TRUE(fresh.at(1).isSmooth());
    EXPECT_NEAR(fresh.at(2).y(), 0, 1e-9);
    EXPECT_NEAR(fresh.at(2).x(), 150, 1e-9);
}

TEST_F(NodeSmooth, MovingAHandleTurnsTheOtherHandleOfASmoothNode)
{
    ovRestoreRound noRound(false);
    const ovContour k = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0",
                                  false);
    k.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    k.at(2).setXY(QPointF(60, 80), false);
    k.at(2).updateSmooth(true);
    expectCollinear(k.at(2).point(), k.at(3).point(), k.at(4).point(), 1e-9);
    EXPECT_NEAR(len(k.at(4).point() - k.at(3).point()), 50, 1e-9);
    EXPECT_EQ(k.at(2).point(), QPointF(60, 80));

    // The node's own update (the change cycle's) does the same.
    k.at(4).setXY(QPointF(150, 130), false);
    k.at(4).impl()->update();
    expectCollinear(k.at(2).point(), k.at(3).point(), k.at(4).point(), 1e-9);
}

TEST_F(NodeSmooth, CorrectSmoothCurvePutsACubicHandleOnTheIncomingLine)
{
    ovRestoreRound noRound(false);
    const ovContour k = contourOf("on 0 0, on 100 0, curve 130 40, curve 200 100, on 200 200", false);
    k.at(1).setNodeState(ovNode::On, ovNode::Smooth);
    k.at(2).correctSmoothCurve();
    EXPECT_NEAR(k.at(2).x(), 150, 1e-9);
    EXPECT_NEAR(k.at(2).y(), 0, 1e-9);
    // An off-curve point is not a cubic handle: left alone.
    const ovContour q = contourOf("on 0 0, on 100 0, off 130 40, on 200 200", false);
    q.at(1).setNodeState(ovNode::On, ovNode::Smooth);
    q.at(2).correctSmoothCurve();
    EXPECT_EQ(q.at(2).point(), QPointF(130, 40));
}

TEST_F(NodeSmooth, HobbyHandlesComeFromTheSplineThroughTheOnCurveNeighbours)
{
    ovRestoreRound noRound(false);
    const ovContour k = contourOf(
        "on 0 0, curve 0 40, curve 60 100, on 100 100, curve 150 110, curve 190 60, on 200 0, on 100 -50", true);
    const ovNode n = k.at(3);
    ASSERT_TRUE(n.canBeHobby());
    ASSERT_TRUE(n.setHobby(true));
    EXPECT_TRUE(n.isHobby());
    EXPECT_TRUE(n.isSmooth());
    EXPECT_FALSE(n.isG2());
    std::vector<ts::Curve> curves;
    // The start direction is the handle after the first on-curve node, the end direction the
    // handle before the last one.
    ts::hobbySplines({ts::Point(0, 0), ts::Point(100, 100), ts::Point(200, 0)}, curves, false, ts::Point(0, 40),
                     ts::Point(10, -60), false);
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_NEAR(k.at(2).x(), curves[0].q2.x, 1e-9);
    EXPECT_NEAR(k.at(2).y(), curves[0].q2.y, 1e-9);
    EXPECT_NEAR(k.at(4).x(), curves[1].q1.x, 1e-9);
    EXPECT_NEAR(k.at(4).y(), curves[1].q1.y, 1e-9);
    EXPECT_TRUE(k.at(2).isChanged());
    expectCollinear(k.at(2).point(), n.point(), k.at(4).point(), 1e-6);
    EXPECT_FALSE(n.setHobby(true));
    EXPECT_TRUE(n.setHobby(false));
    EXPECT_FALSE(n.isHobby());

    struct Case {
        const char* contour;
        bool closed;
        int node;
    } refused[] = {{"on 0 0, curve 50 0, curve 100 50, on 100 100", false, 3},
                   {"on 0 0, curve 50 0, curve 100 50, on 100 100", false, 0},
                   {"on 0 0, on 100 0, on 100 100", true, 1},
                   {"on 0 0, off 50 0, on 100 100, off 150 50, on 200 0", false, 2}};
    for (const Case& c : refused) {
        const ovContour r = contourOf(QString::fromLatin1(c.contour), c.closed);
        EXPECT_FALSE(r.at(c.node).setHobby(true)) << c.contour;
        EXPECT_FALSE(r.at(c.node).isHobby()) << c.contour;
    }
}

TEST_F(NodeSmooth, Classification)
{
    ovRestoreRound noRound(false);
    // A square corner, a smooth top of an arch, a flat side and an end of an open run.
    const ovContour arch =
        contourOf("on 0 0, curve 0 55, curve 45 100, on 100 100, curve 155 100, curve 200 55, on 200 0", true);
    const ovNode top = arch.at(3), corner = arch.at(0);
    top.setNodeState(ovNode::On, ovNode::Smooth);
    EXPECT_TRUE(corner.isCorner(10));
    EXPECT_FALSE(top.isCorner(10));
    EXPECT_TRUE(corner.isKeyNode());
    EXPECT_FALSE(top.isKeyNode());
    EXPECT_TRUE(top.isExtreme(false, false, 0));
    EXPECT_FALSE(top.isExtreme(true, true, 0));
    EXPECT_TRUE(top.isKeyNodeDirection(false));
    EXPECT_FALSE(arch.at(1).isKeyNodeDirection(false));

    // A node whose curve bulges past it horizontally is a key node in x.
    const ovContour bulge = contourOf("on 0 0, curve 80 30, curve 80 70, on 0 100, on -50 50", true);
    EXPECT_TRUE(bulge.at(0).isKeyNodeDirection(true));
    EXPECT_FALSE(bulge.at(0).isKeyNodeDirection(false) && !bulge.at(0).isExtreme(false, true, 0));

    // Ends of an open contour answer `open`.
    const ovContour open = contourOf("on 0 0, on 100 50, on 200 0", false);
    EXPECT_TRUE(open.at(0).isExtreme(false, true, 0));
    EXPECT_FALSE(open.at(0).isExtreme(false, false, 0));
    // Level with both neighbours within 0.01: a maximum and a minimum at once.
    const ovContour level = contourOf("on 0 10, on 100 10.005, on 200 9.995", false);
    EXPECT_TRUE(level.at(1).isExtreme(false, true, 0));
    EXPECT_TRUE(level.at(1).isExtreme(false, true, 150));
    EXPECT_FALSE(level.at(1).isExtreme(false, true, 250));

    // isFlat: true without G2; with G2 the previous handle must be level with the node.
    struct Flat {
        const char* contour;
        unsigned short kinds;
        bool x;
        bool flat;
    } flats[] = {{"on 0 0, on 100 0, on 200 50", 0, false, true},
                 {"on 0 0, curve 50 100, curve 60 100, on 100 100, curve 140 100, curve 150 0, on 200 0", ovNode::G2,
                  false, true},
                 {"on 0 0, curve 50 100, curve 60 99, on 100 100, curve 140 101, curve 150 0, on 200 0", ovNode::G2,
                  false, false},
                 {"on 0 0, curve 50 100, curve 60 100, on 100 100, curve 140 100, curve 150 0, on 200 0", ovNode::G2,
                  true, false},
                 {"on 0 0, on 100 100, curve 140 100, curve 150 0, on 200 0", ovNode::G2, false, false}};
    for (const Flat& f : flats) {
        const ovContour c = contourOf(QString::fromLatin1(f.contour), false);
        const int at = c.nodesCount() == 3 ? 1 : (c.at(1).isOn() ? 1 : 3);
        c.at(at).setNodeState(ovNode::On, f.kinds);
        EXPECT_EQ(c.at(at).isFlat(f.x), f.flat) << f.contour;
    }
    EXPECT_FALSE(arch.at(1).isFlat(false));
}

TEST_F(NodeSmooth, RemovingANodeRechecksTheSmoothnessOfItsNeighbours)
{
    ovRestoreRound noRound(false);
    // Removing a handle of a smooth node leaves it without that side: it is no longer smooth.
    {
        const ovContour k = contourOf(
            "on 0 0, curve 0 55, curve 45 100, on 100 100, curve 155 100, curve 200 55, on 200 0", false);
        k.at(3).setNodeState(ovNode::On, ovNode::Smooth);
        k.removeAt(4);
        EXPECT_FALSE(k.at(3).isSmooth());
    }
    // Removing an on-curve node: the neighbours keep the mark where their sides still allow it.
    {
        const ovContour k = contourOf("on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100, on 100 200", false);
        k.at(1).setNodeState(ovNode::On, ovNode::Smooth);
        k.at(4).setNodeState(ovNode::On, ovNode::Smooth);
        k.removeAt(0);
        EXPECT_FALSE(k.at(0).isSmooth()) << "now the open end";
        EXPECT_TRUE(k.at(3).isSmooth()) << "not a neighbour of the removed node: left as it was";
    }
    {
        const ovContour k = contourOf("on -100 0, on 0 0, on 100 0, curve 150 0, curve 200 50, on 200 100", false);
        k.at(2).setNodeState(ovNode::On, ovNode::Smooth);
        k.removeAt(1);
        EXPECT_TRUE(k.at(1).isSmooth()) << "the line still comes in straight";
    }
}

} // namespace

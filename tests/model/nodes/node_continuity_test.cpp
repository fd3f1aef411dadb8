// Curvature continuity at a node and the handle length rules, checked against curvatures computed
// from the control points.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/shapes/ovnode.h"
#include "model/preferences/ovrestoreround.h"

#include "tessaron/geometry/Curve.h"

#include <gtest/gtest.h>

#include <QLineF>
#include <QTransform>

#include <cmath>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

class NodeContinuity : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }
double len(const QPointF& v) { return std::hypot(v.x(), v.y()); }

// Signed curvature of a cubic at t = 0 or 1 from its first and second derivatives.
double curvatureAt(const QPointF& p0, const QPointF& p1, const QPointF& p2, const QPointF& p3, bool atEnd)
{
    const QPointF d1 = atEnd ? 3 * (p3 - p2) : 3 * (p1 - p0);
    const QPointF d2 = atEnd ? 6 * (p3 - 2 * p2 + p1) : 6 * (p2 - 2 * p1 + p0);
    return cross(d1, d2) / std::pow(len(d1), 3);
}

// Curvature of the incoming and the outgoing cubic at node i (cubic handles on both sides).
void curvatures(const ovContour& c, int i, double& in, double& out)
{
    const int n = c.nodesCount();
    auto at = [&](int k) { return c.at(((k % n) + n) % n).point(); };
    in = curvatureAt(at(i - 3), at(i - 2), at(i - 1), at(i), true);
    out = curvatureAt(at(i), at(i + 1), at(i + 2), at(i + 3), false);
}

// An S-free arch: two cubics meeting at node 3, bending the same way.
const char* kArch = "on 0 0, curve 0 80, curve 60 140, on 130 150, curve 220 160, curve 300 90, on 300 0";

TEST_F(NodeContinuity, G2PositionEqualisesTheCurvatures)
{
    ovRestoreRound noRound(false);
    const char* contours[] = {kArch,
                              "on 0 0, curve 10 120, curve 40 150, on 100 160, curve 250 180, curve 300 40, on 310 0",
                              "on 0 0, curve 0 30, curve 90 148, on 130 150, curve 160 151, curve 300 200, on 300 0"};
    for (const char* text : contours) {
        const ovContour c = contourOf(QString::fromLatin1(text), false);
        const ovNode n = c.at(3);
        n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
        // Make the handles collinear through the node first: G2 moves the node along that line.
        ASSERT_TRUE(n.setSmooth(false, false));
        ASSERT_TRUE(n.setSmooth(true, false));
        n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
        const QPointF handleIn = c.at(2).point(), handleOut = c.at(4).point();
        QPointF g2;
        ASSERT_TRUE(n.pointG2(g2)) << text;
        EXPECT_FALSE(n.isG2(1e-3)) << text;
        ASSERT_TRUE(n.updateG2()) << text;
        EXPECT_TRUE(n.isG2(1e-6)) << text;
        double in = 0, out = 0;
        curvatures(c, 3, in, out);
        // At an inflection (the third case) the sides bend opposite ways: the magnitudes match.
        EXPECT_NEAR(std::fabs(in), std::fabs(out), 1e-6 * std::fabs(in)) << text;
        // The node moved along its tangent; the handles stayed.
        EXPECT_EQ(c.at(2).point(), handleIn);
        EXPECT_EQ(c.at(4).point(), handleOut);
        EXPECT_NEAR(cross(n.point() - handleIn, handleOut - handleIn), 0, 1e-6 * len(handleOut - handleIn));
    }
}

TEST_F(NodeContinuity, ContourUpdateKeepsG2NodesInPlaceOnTheirTangent)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf(kArch, false);
    const ovNode n = c.at(3);
    ASSERT_TRUE(n.setSmooth(true, false));
    ASSERT_TRUE(n.setG2(true));
    c.impl()->update();
    EXPECT_TRUE(n.isG2(1e-6));
    double in = 0, out = 0;
    curvatures(c, 3, in, out);
    EXPECT_NEAR(in, out, 1e-6 * std::fabs(in));
    const QPointF settled = n.point();
    c.impl()->update();
    EXPECT_EQ(n.point(), settled) << "a second update finds nothing to do";

    // Font data's G2 flag arrives on the node, which settles when the contour takes the data.
    ts::Contour t;
    t.open = true;
    const double pts[7][2] = {{0, 0}, {0, 80}, {60, 140}, {130, 150}, {220, 160}, {300, 90}, {300, 0}};
    for (int i = 0; i < 7; ++i) {
        const bool on = i % 3 == 0;
        // Collinear handles through node 3, so that it may stay smooth.
        const ts::Point p = i == 4 ? ts::Point(130 + 90, 150 + 90 * 10.0 / 70) : ts::Point(pts[i][0], pts[i][1]);
        t.addNode(i == 0 ? ts::Node::Move : on ? ts::Node::On : ts::Node::Curve, p);
        if (i == 3) {
            t.nodes.back().smooth = true;
            t.nodes.back().flags = ts::Node::G2;
        }
    }
    const ovContour g(&t, false);
    EXPECT_TRUE(g.at(3).isG2());
    EXPECT_TRUE(g.at(3).isG2(1e-6));
}

TEST_F(NodeContinuity, G2PositionBetweenQuadraticsUsesTheirCubicForms)
{
    ovRestoreRound noRound(false);
    // Two off points before the node: the segment starts at their midpoint.
    const ovContour c = contourOf("on 0 0, off 0 100, off 60 150, on 130 150, off 250 150, on 300 0", false);
    const ovNode n = c.at(3);
    n.setNodeState(ovNode::On, ovNode::Smooth);
    QPointF g2;
    ASSERT_TRUE(n.pointG2(g2));
    // The expected point from the cubic forms of the two quadratics.
    const QPointF s(30, 125), q0(60, 150), q1(250, 150), e(300, 0), node(130, 150);
    const QPointF a = (s + 2 * q0) / 3, b = (node + 2 * q0) / 3, cc = (node + 2 * q1) / 3, d = (e + 2 * q1) / 3;
    const double h1 = std::fabs(cross(b - a, cc - b)) / len(cc - b);
    const double h2 = std::fabs(cross(d - cc, cc - b)) / len(cc - b);
    // The node divides B..C so that the distances to B and C are as sqrt(h1) : sqrt(h2).
    const double t = std::sqrt(h1) / (std::sqrt(h1) + std::sqrt(h2));
    const QPointF expect = b + (cc - b) * t;
    EXPECT_NEAR(g2.x(), expect.x(), 1e-9);
    EXPECT_NEAR(g2.y(), expect.y(), 1e-9);
}

TEST_F(NodeContinuity, CollinearFarControlPointsHaveNoG2Position)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, curve 0 80, curve 60 140, on 130 150, curve 200 160, curve 270 170, on 300 0",
                                  false);
    const ovNode n = c.at(3);
    n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    // The outgoing handles continue the tangent through the node: h2 = 0.
    c.at(2).setXY(QPointF(60, 140), false);
    c.at(4).setXY(QPointF(200, 160), false);
    c.at(5).setXY(QPointF(270, 170), false);
    c.at(3).setXY(QPointF(130, 150), false);
    QPointF g2;
    EXPECT_FALSE(n.pointG2(g2));
    EXPECT_FALSE(n.isG2(1000));
    EXPECT_FALSE(n.updateG2());
    EXPECT_EQ(n.point(), QPointF(130, 150));
}

TEST_F(NodeContinuity, G2BitRules)
{
    const ovContour c = contourOf(kArch, false);
    const ovNode n = c.at(3);
    n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::Hobby);
    EXPECT_TRUE(n.setG2(true));
    EXPECT_TRUE(n.isG2());
    EXPECT_FALSE(n.isHobby()) << "G2 and Hobby exclude each other";
    EXPECT_FALSE(n.setG2(true));
    EXPECT_TRUE(n.setG2(false));
    EXPECT_FALSE(n.isG2());
    // A handle with the bit loses it and answers false.
    c.at(2).setNodeState(ovNode::Curve, ovNode::G2);
    EXPECT_FALSE(c.at(2).setG2(true));
    EXPECT_FALSE(c.at(2).isG2());
    c.at(2).setNodeState(ovNode::Curve, ovNode::G2);
    EXPECT_FALSE(c.at(2).updateG2());
    EXPECT_FALSE(c.at(2).isG2());
}

TEST_F(NodeContinuity, SmartSharpPullsTheNearHandlesTowardsTheApex)
{
    ovRestoreRound noRound(false);
    // A corner at node 3; the far handles point at (0, 150) and (300, 150) along their segments.
    const ovContour c =
        contourOf("on 0 0, curve 0 50, curve 80 150, on 150 150, curve 220 150, curve 300 50, on 300 0", false);
    const ovNode n = c.at(3);
    ASSERT_TRUE(n.setSmartSharp(0.5));
    // E = P0 + (h1 - P0) / r: (0, 100); the near handle goes half way from the node to it.
    EXPECT_NEAR(c.at(2).x(), 75, 1e-9);
    EXPECT_NEAR(c.at(2).y(), 125, 1e-9);
    EXPECT_NEAR(c.at(4).x(), 225, 1e-9);
    EXPECT_NEAR(c.at(4).y(), 125, 1e-9);
    EXPECT_EQ(c.at(1).point(), QPointF(0, 50));
    EXPECT_EQ(c.at(5).point(), QPointF(300, 50));
    EXPECT_EQ(n.point(), QPointF(150, 150));
    EXPECT_FALSE(n.setSmartSharp(0.5)) << "already there";

    // A smooth end node of an open contour takes the tension 0.6 through updateG2.
    const ovContour open = contourOf("on 0 0, curve 0 50, curve 80 150, on 150 150", false);
    open.at(3).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    EXPECT_TRUE(open.at(3).updateG2());
    EXPECT_NEAR(open.at(2).x(), 150 + (0 - 150) * 0.6, 1e-9);
    EXPECT_NEAR(open.at(2).y(), 150 + (50 / 0.6 - 150) * 0.6, 1e-9);

    const ovContour lines = contourOf("on 0 0, on 100 100, on 200 0", false);
    EXPECT_FALSE(lines.at(1).setSmartSharp(0.6));
}

TEST_F(NodeContinuity, HarmonizedHandlesGiveEqualCurvatureAndKeepTheTotalLength)
{
    ovRestoreRound noRound(false);
    const char* contours[] = {kArch,
                              "on 0 0, curve 10 120, curve 40 150, on 100 160, curve 250 180, curve 300 40, on 310 0"};
    for (const char* text : contours) {
        const ovContour c = contourOf(QString::fromLatin1(text), false);
        const ovNode n = c.at(3);
        n.setNodeState(ovNode::On, 0);
        ASSERT_TRUE(n.setSmooth(true, false));
        ASSERT_TRUE(n.canHarmonizeHandles());
        const double total = len(c.at(2).point() - n.point()) + len(c.at(4).point() - n.point());
        const QPointF dirIn = c.at(2).point() - n.point(), dirOut = c.at(4).point() - n.point();
        ASSERT_TRUE(n.harmonizeHandles()) << text;
        double in = 0, out = 0;
        curvatures(c, 3, in, out);
        EXPECT_NEAR(in, out, 1e-6 * std::fabs(in)) << text;
        EXPECT_NEAR(len(c.at(2).point() - n.point()) + len(c.at(4).point() - n.point()), total, 1e-6);
        EXPECT_NEAR(cross(dirIn, c.at(2).point() - n.point()), 0, 1e-6);
        EXPECT_NEAR(cross(dirOut, c.at(4).point() - n.point()), 0, 1e-6);
        EXPECT_TRUE(c.at(2).isChanged() && c.at(4).isChanged());
    }
    // A corner is not two-sided.
    const ovContour corner = contourOf(kArch, false);
    EXPECT_FALSE(corner.at(3).harmonizeHandles());
    EXPECT_FALSE(corner.at(3).canHarmonizeHandles());
}

TEST_F(NodeContinuity, SuperHarmonizedHandlesGiveEqualCurvature)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf(kArch, false);
    const ovNode n = c.at(3);
    ASSERT_TRUE(n.setSmooth(true, false));
    ASSERT_TRUE(n.canSuperHarmonizeHandles());
    ASSERT_TRUE(n.superHarmonizeHandles());
    double in = 0, out = 0;
    curvatures(c, 3, in, out);
    EXPECT_NEAR(in, out, 1e-6 * std::fabs(in));
    EXPECT_EQ(n.point(), QPointF(130, 150));

    // Far handles on opposite sides of the tangent: refused.
    const ovContour s =
        contourOf("on 0 0, curve 0 80, curve 60 140, on 130 150, curve 200 160, curve 260 240, on 300 300", false);
    s.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    s.at(4).setXY(QPointF(200, 160), false);
    ASSERT_TRUE(s.at(3).setSmooth(false, false));
    ASSERT_TRUE(s.at(3).setSmooth(true, false));
    EXPECT_FALSE(s.at(3).canSuperHarmonizeHandles());
    EXPECT_FALSE(s.at(3).superHarmonizeHandles());
}

TEST_F(NodeContinuity, EqualizeAndBalance)
{
    ovRestoreRound noRound(false);
    // Handles 30 and 50 long along x: both become 40.
    const ovContour c = contourOf("on 0 0, curve 0 80, curve 70 150, on 100 150, curve 150 150, curve 300 80, on 300 0",
                                  false);
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    ASSERT_TRUE(c.at(3).equalizeHandles());
    EXPECT_EQ(c.at(2).point(), QPointF(60, 150));
    EXPECT_EQ(c.at(4).point(), QPointF(140, 150));

    // Balance: each near handle takes the Tunni length of its segment.
    const ovContour b = contourOf("on 0 0, curve 0 60, curve 70 150, on 100 150, curve 150 150, curve 300 80, on 300 0",
                                  false);
    b.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    ts::Curve p(ts::Point(0, 0), ts::Point(0, 60), ts::Point(70, 150), ts::Point(100, 150));
    double a = 0, lenIn = 0;
    ASSERT_TRUE(ConcreteNodeImpl::tunni_values(p, a, lenIn));
    // Apex (0, 150): distances 150 and 100, ratios 60/150 and 30/100 average 0.35.
    EXPECT_NEAR(a, 52.5, 1e-9);
    EXPECT_NEAR(lenIn, 35, 1e-9);
    ASSERT_TRUE(b.at(3).balanceHandles());
    EXPECT_NEAR(b.at(2).x(), 65, 1e-9);
    EXPECT_EQ(b.at(1).point(), QPointF(0, 60));

    // Parallel far tangents: no apex, no balance.
    const ovContour par = contourOf(
        "on 0 0, curve 0 60, curve 70 150, on 100 150, curve 150 150, curve 300 80, on 300 0", false);
    par.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    par.at(1).setXY(QPointF(50, 150), false);
    par.at(0).setXY(QPointF(0, 150), false);
    EXPECT_FALSE(par.at(3).balanceHandles());
}

TEST_F(NodeContinuity, CollapseKeepsFarHandlesAndDropsOnlyFlatPairs)
{
    ovRestoreRound noRound(false);
    // The incoming segment becomes straight once its near handle sits on the node; the outgoing one
    // keeps a real bend from its far handle.
    const ovContour c =
        contourOf("on 0 0, curve 50 50, curve 80 80, on 100 100, curve 150 100, curve 200 150, on 300 0", false);
    const ovNode n = c.at(3);
    n.setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    ASSERT_TRUE(n.canCollapse());
    ASSERT_TRUE(n.collapseHandles());
    EXPECT_FALSE(n.isSmooth());
    EXPECT_FALSE(n.isG2());
    EXPECT_EQ(textOf(c), "on 0 0, on 100 100, curve 100 100, curve 200 150, on 300 0");
    EXPECT_FALSE(n.canCollapse());

    // On the first node of a closed contour the flat incoming pair is the end of the list.
    const ovContour k = contourOf("on 0 0, curve 100 -50, curve 200 50, on 300 0, curve 300 -50, curve 0 -50", true);
    k.at(4).setXY(QPointF(200, 0), false);
    k.at(5).setXY(QPointF(100, 0), false);
    ASSERT_TRUE(k.at(0).checkVectors());
    EXPECT_EQ(textOf(k), "on 0 0, curve 100 -50, curve 200 50, on 300 0");
}

TEST_F(NodeContinuity, DistanceToVector)
{
    const QLineF line(QPointF(0, 0), QPointF(10, 0));
    EXPECT_DOUBLE_EQ(distanceToVector(QPointF(5, 3), line), 3);
    EXPECT_DOUBLE_EQ(distanceToVector(QPointF(20, -4), line), 4);
    EXPECT_DOUBLE_EQ(distanceToVector(QPointF(-3, 4), line), -5);
    EXPECT_DOUBLE_EQ(distanceToVector(QPointF(0, 4), line), -4);
}

TEST_F(NodeContinuity, ImproveWorksOnConvexCubicSegmentsOnly)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, curve 0 10, curve 90 100, on 100 100", false);
    EXPECT_TRUE(c.at(1).canImprove());
    EXPECT_TRUE(c.at(2).canImprove());
    EXPECT_FALSE(c.at(0).canImprove());
    const ovContour s = contourOf("on 0 0, curve 0 100, curve 100 -100, on 100 0", false);
    EXPECT_FALSE(s.at(1).canImprove()) << "an S is not convex";
    const ovContour shortHandle = contourOf("on 0 0, curve 0.5 0.2, curve 90 100, on 100 100", false);
    EXPECT_FALSE(shortHandle.at(1).canImprove());
    const ovContour q = contourOf("on 0 0, off 50 100, on 100 0", false);
    EXPECT_FALSE(q.at(1).canImprove());
    // Whatever the fit does, the segment's ends stay.
    c.at(1).improve();
    EXPECT_EQ(c.at(0).point(), QPointF(0, 0));
    EXPECT_EQ(c.at(3).point(), QPointF(100, 100));
}

} // namespace

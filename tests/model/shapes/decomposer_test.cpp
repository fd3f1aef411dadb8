// The contour decomposer: how two loose ends are judged, the overlap, cut-off and corner joins on
// small contours, and junctions of one outline (a T, a crossing) cut into overlapping closed
// contours whose union is the outline's filled area (checked with Qt's own path operations).
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/contour/ovcontourinfo.h"
#include "model/contour/ovdecomposer.h"
#include "model/shapes/ovnodeinfo.h"
#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>

namespace {

QVector<QPointF> pts(std::initializer_list<QPointF> list) { return QVector<QPointF>(list); }

ovContour polyline(std::initializer_list<QPointF> list, bool closed = false)
{
    return ovContour(pts(list), ovNode::On, closed);
}

// An open two-node contour of length 100 whose last node is `end`, pointing along `dir`.
ovContour endAt(const QPointF& end, const QPointF& dir)
{
    const double l = std::hypot(dir.x(), dir.y());
    return polyline({end - dir * (100 / l), end});
}

QPointF polar(double degrees)
{
    const double r = degrees * M_PI / 180;
    return QPointF(std::cos(r), std::sin(r));
}

double polygonArea(const QPainterPath& path)
{
    double sum = 0;
    for (const QPolygonF& poly : path.toFillPolygons()) {
        for (int i = 0; i + 1 < poly.size(); ++i)
            sum += poly[i].x() * poly[i + 1].y() - poly[i + 1].x() * poly[i].y();
    }
    return std::fabs(sum) / 2;
}

QPainterPath filled(const QList<ovContour>& contours)
{
    QPainterPath united;
    for (const ovContour& c : contours) {
        QPainterPath p = c.path();
        p.closeSubpath();
        united = united.united(p);
    }
    return united;
}

// The area in which two fills differ, by Qt's path operations.
double differenceArea(const QPainterPath& a, const QPainterPath& b)
{
    return polygonArea(a.subtracted(b)) + polygonArea(b.subtracted(a));
}

class Decomposer : public ::testing::Test {
protected:
    // Exact coordinates: the joins' arithmetic is what is checked, not the editor's rounding.
    void SetUp() override
    {
        shapestest::initStorage();
        rounding = ovPreferences::editorStrongRound();
        ovPreferences::setEditorStrongRound(false);
    }
    void TearDown() override { ovPreferences::setEditorStrongRound(rounding); }
    bool rounding = false;
};

struct JointCase {
    const char* name;
    QPointF a, aDir, b, bDir;
    bool joinable;
    ovDecomposer::JointType type;
};

TEST_F(Decomposer, JointTypesOfTwoEnds)
{
    // The direction lines of ends of 100-unit lines start 0.1 behind the end, so a meeting point
    // ta in front of the end of a is at x = ta - 0.1 for a at the origin pointing along +x.
    auto ratioB = [](double ratio) { return QPointF(ratio * 100.1 - 0.1, -100); };
    const JointCase cases[] = {
        {"parallel, same way", {0, 0}, {0, 1}, {50, 0}, {0, 1}, true, ovDecomposer::JointCutOff},
        {"facing on one line", {40, 0}, {1, 0}, {60, 0}, {-1, 0}, true, ovDecomposer::JointOverlap},
        {"facing, 9 degrees off", {40, 0}, {1, 0}, {60, 5}, -polar(9), true, ovDecomposer::JointOverlap},
        {"facing, 11 degrees off", {40, 0}, {1, 0}, {60, 5}, -polar(11), false, ovDecomposer::JointNone},
        {"ratio 0.19", {0, 0}, {1, 0}, ratioB(0.19), {0, 1}, false, ovDecomposer::JointNone},
        {"ratio 0.2", {0, 0}, {1, 0}, ratioB(0.2 + 1e-9), {0, 1}, true, ovDecomposer::JointCorner},
        {"ratio 5", {0, 0}, {1, 0}, ratioB(5 - 1e-9), {0, 1}, true, ovDecomposer::JointCorner},
        {"ratio 5.1", {0, 0}, {1, 0}, ratioB(5.1), {0, 1}, false, ovDecomposer::JointNone},
        {"meeting 0.05 in front of a", {0, 0}, {1, 0}, {-0.05, -50}, {0, 1}, false, ovDecomposer::JointNone},
        {"meeting 0.05 in front of b", {0, 0}, {1, 0}, {50, 0.05}, {0, -1}, false, ovDecomposer::JointNone},
        {"corner beyond 1.5 D", {0, 0}, {1, 0}, {0, 10}, {1, -0.05}, true, ovDecomposer::JointCutOff},
        {"corner behind both", {0, 0}, {-1, 0}, {50, -50}, {0, -1}, true, ovDecomposer::JointCutOff},
        {"square corner", {0, 100}, {0, 1}, {20, 120}, {-1, 0}, true, ovDecomposer::JointCorner},
        {"at right angles, apart", {0, 0}, {1, 0}, {50, 50}, {0, 1}, false, ovDecomposer::JointNone},
    };
    for (const JointCase& c : cases) {
        SCOPED_TRACE(c.name);
        const ovContour ka = endAt(c.a, c.aDir), kb = endAt(c.b, c.bDir);
        ovDecomposer d;
        ovDecomposer::JointType type = ovDecomposer::JointType(-1);
        EXPECT_EQ(d.getJointType(ka.last(), kb.last(), type), c.joinable);
        EXPECT_EQ(type, c.type);
    }
}

TEST_F(Decomposer, ACornerOutsideTheShapeIsCutOff)
{
    const ovContour ka = endAt({0, 100}, {0, 1}), kb = endAt({20, 120}, {-1, 0});
    ovDecomposer d;
    ovDecomposer::JointType type = ovDecomposer::JointNone;
    d.shape = ovShape::createInstance();
    d.shape.clearContours();
    d.shape.addContour(polyline({{-10, -10}, {30, -10}, {30, 130}, {-10, 130}}, true), false);
    EXPECT_TRUE(d.getJointType(ka.last(), kb.last(), type));
    EXPECT_EQ(type, ovDecomposer::JointCorner);
    d.shape.clearContours();
    d.shape.addContour(polyline({{-10, -10}, {30, -10}, {30, 110}, {-10, 110}}, true), false);
    EXPECT_TRUE(d.getJointType(ka.last(), kb.last(), type));
    EXPECT_EQ(type, ovDecomposer::JointCutOff);
}

TEST_F(Decomposer, PointOnLineNeedsAProjectionInsideAndLessThanThreeUnits)
{
    const QPointF a(0, 0), b(100, 0);
    EXPECT_TRUE(ovDecomposer::_is_point_on_line({50, 2.99}, a, b));
    EXPECT_FALSE(ovDecomposer::_is_point_on_line({50, 3}, a, b));
    EXPECT_FALSE(ovDecomposer::_is_point_on_line({50, -3}, a, b));
    EXPECT_FALSE(ovDecomposer::_is_point_on_line({0, 0}, a, b));
    EXPECT_FALSE(ovDecomposer::_is_point_on_line({100, 0}, a, b));
    EXPECT_FALSE(ovDecomposer::_is_point_on_line({-1, 0}, a, b));
}

TEST_F(Decomposer, OverlapJoinDropsEndsWithinThreeUnitsOfTheLine)
{
    struct Case {
        double offset;
        QVector<QPointF> expected;
    };
    const Case cases[] = {
        {0, {{0, 0}, {100, 0}}},
        {2.9, {{0, 0}, {100, 0}}},
        // 3 units off the line the end of a stays; the start of b, 2 units off the line from the
        // next node to it, goes.
        {3, {{0, 0}, {40, 3}, {100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        const ovContour ka = polyline({{0, 0}, {40, c.offset}}), kb = polyline({{60, 0}, {100, 0}});
        ovDecomposer d;
        const ovContour joined = d._join_overlap(ka.last(), kb.first(), 0.5);
        EXPECT_EQ(joined, ka);
        EXPECT_FALSE(joined.isClosed());
        QVector<QPointF> got;
        for (const ovNode& n : joined.nodes())
            got << n.point();
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(Decomposer, OverlapJoinOfOneContour)
{
    // Two nodes: only lengthened, left open.
    const ovContour two = polyline({{0, 0}, {100, 0}});
    ovDecomposer d;
    d._join_overlap(two.last(), two.first(), 0.5);
    EXPECT_FALSE(two.isClosed());
    EXPECT_EQ(two.nodesCount(), 2);
    EXPECT_LT(two.first().x(), 0);
    EXPECT_GT(two.last().x(), 100);

    // The ends of a U gap on one line: both go, the contour closes into the rectangle.
    const ovContour u = polyline({{60, 0}, {100, 0}, {100, 20}, {0, 20}, {0, 0}, {40, 0}});
    d._join_overlap(u.last(), u.first(), 0.5);
    EXPECT_TRUE(u.isClosed());
    EXPECT_EQ(u.nodesCount(), 4);
    EXPECT_DOUBLE_EQ(std::fabs(u.area()), 2000);
}

TEST_F(Decomposer, CutOffFollowsTheOtherPieceAndDropsACoincidentNode)
{
    struct Case {
        double shift;
        int nodes;
    };
    // The piece taken from the other contour starts 0.0005 from the end it continues (one node
    // with it) or 0.002 from it (a node of its own).
    for (const Case& c : {Case{0.0005, 6}, Case{0.002, 7}}) {
        SCOPED_TRACE(c.shift);
        const ovContour ka = polyline({{0, 0}, {0, 100}});
        const ovContour kb = polyline({{20, 100}, {20, 0}});
        const ovContour k3 = polyline({{c.shift, 100}, {10, 120}, {30, 120}, {40, 50}, {60, 0}});
        const ovContour k4 = polyline({{60, 0}, {40, 50}, {30, 120}, {10, 120}, {20, 100}});
        ovDecomposer d;
        ovDecomposer::JointType type = ovDecomposer::JointNone;
        ASSERT_TRUE(d.getJointType(ka.last(), kb.first(), type));
        ASSERT_EQ(type, ovDecomposer::JointCutOff);
        const ovContour joined = d.mergeNodes(ka.last(), kb.first(), k3.first(), k4.first(), type, 0.5);
        ASSERT_EQ(joined, ka);
        EXPECT_EQ(joined.nodesCount(), c.nodes);
        EXPECT_FALSE(joined.isClosed());
        // Both ends of the gap now reach, along the other piece, the line between the lengthened
        // ends.
        QList<QPointF> above;
        for (const ovNode& n : joined.nodes())
            if (n.y() > 100.5)
                above << n.point();
        ASSERT_EQ(above.size(), 2);
        EXPECT_NEAR(above[0].y(), above[1].y(), 1e-9);
        EXPECT_GT(above[0].x(), c.shift);
        EXPECT_LT(above[1].x(), 20);
        EXPECT_EQ(joined.first().point(), QPointF(0, 0));
        EXPECT_EQ(joined.last().point(), QPointF(20, 0));
        // The two ends of the gap are marked for a later pass.
        QVector<ovNode> selected;
        joined.getSelectedNodes(selected);
        EXPECT_EQ(selected.size(), 2);
    }
}

TEST_F(Decomposer, CutOffWithoutFollowingOnlyLengthens)
{
    const ovContour ka = polyline({{0, 0}, {0, 100}});
    const ovContour kb = polyline({{20, 100}, {20, 0}});
    ovDecomposer d;
    d.followOutline = false;
    const ovContour joined = d._join_cut_off(ka.last(), kb.first(), ka.first(), kb.last(), 0.5);
    ASSERT_EQ(joined.nodesCount(), 4);
    EXPECT_GT(joined.at(1).y(), 100);
    EXPECT_GT(joined.at(2).y(), 100);
    EXPECT_EQ(joined.at(1).x(), 0);
    EXPECT_EQ(joined.at(2).x(), 20);
}

TEST_F(Decomposer, SharpCornerMeetsAtTheCrossingOfTheEnds)
{
    const ovContour ka = polyline({{0, 0}, {0, 100}});
    const ovContour kb = polyline({{20, 120}, {100, 120}});
    ovDecomposer d;
    ovDecomposer::JointType type = ovDecomposer::JointNone;
    ASSERT_TRUE(d.getJointType(ka.last(), kb.first(), type));
    ASSERT_EQ(type, ovDecomposer::JointCorner);
    const ovContour joined = d.mergeNodes(ka.last(), kb.first(), ovNode(), ovNode(), type, 0.5);
    QVector<QPointF> got;
    for (const ovNode& n : joined.nodes())
        got << n.point();
    EXPECT_EQ(got, (QVector<QPointF>{{0, 0}, {0, 120}, {20, 120}, {100, 120}}));
}

TEST_F(Decomposer, RoundedCornerKeepsTheTangentsOfTheCurvesItJoins)
{
    // Two cubic ends facing each other 20 degrees off a straight line.
    const QPointF dir = -polar(20);
    const QPointF b(40, 10);
    QVector<ovNode> first{ovNode({-60, 0}, ovNode::On), ovNode({-40, 0}, ovNode::Curve),
                          ovNode({-20, 0}, ovNode::Curve), ovNode({0, 0}, ovNode::On)};
    QVector<ovNode> second{ovNode(b, ovNode::On), ovNode(b - dir * 20, ovNode::Curve),
                           ovNode(b - dir * 40, ovNode::Curve), ovNode(b - dir * 60, ovNode::On)};
    const ovContour ka(first, false), kb(second, false);
    const QPointF on2 = kb.last().point();
    ovDecomposer d;
    ovDecomposer::JointType type = ovDecomposer::JointNone;
    ASSERT_TRUE(d.getJointType(ka.last(), kb.first(), type));
    ASSERT_EQ(type, ovDecomposer::JointCorner);
    const ovContour joined = d.mergeNodes(ka.last(), kb.first(), ovNode(), ovNode(), type, 0.5);
    ASSERT_EQ(joined, ka);
    EXPECT_EQ(kb.nodesCount(), 0);
    EXPECT_EQ(joined.first().point(), QPointF(-60, 0));
    EXPECT_EQ(joined.last().point(), on2);
    // The handle after the first node still lies on the first curve's tangent (y = 0 along +x),
    // the one before the last on the second curve's.
    const QPointF h = joined.at(1).point();
    EXPECT_FALSE(joined.at(1).isOn());
    EXPECT_NEAR(h.y(), 0, 1e-6);
    EXPECT_GT(h.x(), -60);
    const QPointF k = joined.at(joined.nodesCount() - 2).point();
    const QPointF toK = k - on2;
    EXPECT_NEAR(toK.x() * dir.y() - toK.y() * dir.x(), 0, 1e-6);
    // Every node between is on or near the path of the two ends, not past them.
    for (const ovNode& n : joined.nodes()) {
        EXPECT_GE(n.x(), -60.001);
        EXPECT_LE(n.x(), 40 - dir.x() * 60 + 0.001);
    }
}

// A T: bar 0..100 x 80..100, stem 40..60 from 0 to 80, one counter-clockwise outline.
ovShape tShape()
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(polyline({{40, 0}, {60, 0}, {60, 80}, {100, 80}, {100, 100}, {0, 100}, {0, 80}, {40, 80}}, true),
                 false);
    return s;
}

// A crossing of two bars, 40..60 wide each, over 0..100.
ovShape plusShape()
{
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(polyline({{40, 0},
                           {60, 0},
                           {60, 40},
                           {100, 40},
                           {100, 60},
                           {60, 60},
                           {60, 100},
                           {40, 100},
                           {40, 60},
                           {0, 60},
                           {0, 40},
                           {40, 40}},
                          true),
                 false);
    return s;
}

ovNode nodeAt(const ovShape& s, const QPointF& p)
{
    for (const ovContour& c : *s.contours())
        for (const ovNode& n : c.nodes())
            if (n.point() == p)
                return n;
    return ovNode();
}

QList<ovNodeInfo> infos(const ovShape& s, const QList<QPointF>& points)
{
    QList<ovNodeInfo> list;
    for (const QPointF& p : points) {
        const ovNode n = nodeAt(s, p);
        list << ovNodeInfo(n, ovContourInfo(n.contour(), s, s.shapeData()));
    }
    return list;
}

TEST_F(Decomposer, TJunctionSplitsIntoBarAndOverlappingStem)
{
    const ovShape s = tShape();
    const QPainterPath original = filled(*s.contours());
    ovDecomposer d;
    QList<ovContour> result;
    ASSERT_TRUE(d.expandTwo(nodeAt(s, {60, 80}), nodeAt(s, {40, 80}), result, 0.5));
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(ovDecomposer::allIsClosed(result));
    double bar = 0, stem = 0;
    for (const ovContour& c : result) {
        EXPECT_GT(c.getSquare(), 0);
        (c.boundingBox().width() == 100 ? bar : stem) = c.area();
    }
    EXPECT_DOUBLE_EQ(bar, 2000);
    // The stem reaches into the bar, so the two overlap.
    EXPECT_GT(stem, 1600);
    EXPECT_LT(stem, 2000);
    EXPECT_LT(differenceArea(filled(result), original), 1e-6);
}

TEST_F(Decomposer, TwoCornersOfOneOutlineThroughTheJunctionEntry)
{
    const ovShape s = tShape();
    const QPainterPath original = filled(*s.contours());
    ovDecomposer d;
    QList<ovContour> result;
    // Every node of the outline may be passed: only the inner corners qualify.
    ASSERT_TRUE(d.decomposite4x(infos(s, {{0, 100}, {60, 80}, {100, 100}, {40, 80}}), result));
    EXPECT_EQ(result.size(), 2);
    EXPECT_TRUE(ovDecomposer::allIsClosed(result));
    EXPECT_LT(differenceArea(filled(result), original), 1e-6);
}

TEST_F(Decomposer, CrossingSplitsIntoTwoOverlappingBars)
{
    const ovShape s = plusShape();
    const QPainterPath original = filled(*s.contours());
    ovDecomposer d;
    QList<ovContour> result;
    ASSERT_TRUE(d.decomposite4x(infos(s, {{40, 40}, {60, 40}, {60, 60}, {40, 60}}), result));
    ASSERT_EQ(result.size(), 2);
    EXPECT_TRUE(ovDecomposer::allIsClosed(result));
    for (const ovContour& c : result) {
        EXPECT_DOUBLE_EQ(c.area(), 2000);
        EXPECT_GE(c.nodesCount(), 4);
        QVector<ovNode> selected;
        EXPECT_FALSE(c.getSelectedNodes(selected));
    }
    EXPECT_LT(differenceArea(filled(result), original), 1e-6);
    EXPECT_TRUE(d.followOutline);
}

TEST_F(Decomposer, JunctionNeedsTwoOrFourCorners)
{
    // Nodes that do not turn always qualify as corners: a square with five of them on its edges.
    const QList<QList<QPointF>> lists = {
        {{20, 0}},
        {{20, 0}, {40, 0}, {60, 0}},
        {{20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 50}},
    };
    for (const QList<QPointF>& points : lists) {
        SCOPED_TRACE(points.size());
        ovShape s = ovShape::createInstance();
        s.clearContours();
        s.addContour(polyline({{0, 0}, {20, 0}, {40, 0}, {60, 0}, {80, 0}, {100, 0}, {100, 50}, {100, 100}, {0, 100}},
                              true),
                     false);
        const QString before = ovShape::toString(*s.contours(), false, 1);
        ovDecomposer d;
        QList<ovContour> result;
        EXPECT_FALSE(d.decomposite4x(infos(s, points), result));
        EXPECT_EQ(ovShape::toString(*s.contours(), false, 1), before);
        EXPECT_EQ(s.contoursCount(), 1);
    }
    QList<ovContour> result;
    EXPECT_FALSE(ovDecomposer().decomposite4x({}, result));
}

TEST_F(Decomposer, FourCornersOfAConcaveQuadrilateralChangeNothing)
{
    // Three corners on the edges of a square and one on a small contour inside: sorted around
    // their centre they make a quadrilateral that bends inwards at the inner one.
    ovShape s = ovShape::createInstance();
    s.clearContours();
    s.addContour(polyline({{0, 0}, {30, 0}, {70, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}}, true), false);
    s.addContour(polyline({{40, 45}, {45, 45}, {60, 45}, {60, 55}, {40, 55}}, true), false);
    const QString before = ovShape::toString(*s.contours(), false, 1);
    ovDecomposer d;
    QList<ovContour> result;
    EXPECT_FALSE(d.decomposite4x(infos(s, {{30, 0}, {70, 0}, {50, 100}, {45, 45}}), result));
    EXPECT_EQ(ovShape::toString(*s.contours(), false, 1), before);
    EXPECT_EQ(s.contoursCount(), 2);
    EXPECT_TRUE(result.isEmpty());
}

TEST_F(Decomposer, NegativeShapesTakeCornersTurningTheOtherWay)
{
    // The T drawn clockwise: its inner corners turn left, and the outer ones no longer qualify.
    const ovShape s = tShape();
    s.contours()->front().reverse();
    s.contours()->front().updateIndices();
    ovDecomposer d;
    QList<ovContour> result;
    EXPECT_FALSE(d.decomposite4x(infos(s, {{0, 100}, {100, 100}}), result));
    EXPECT_TRUE(d.decomposite4x(infos(s, {{0, 100}, {60, 80}, {100, 100}, {40, 80}}), result));
}

TEST_F(Decomposer, BreakingTwoNodesGivesTheFourLooseEnds)
{
    ovDecomposer d;
    {
        // One closed contour: two open pieces, each running from one cut to the other.
        const ovContour c = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
        ovNode a1, a2, b1, b2;
        QList<ovContour> pieces;
        ASSERT_TRUE(d._break_two_nodes(c.at(1), c.at(3), a1, a2, b1, b2, pieces));
        ASSERT_EQ(pieces.size(), 1);
        const ovContour rest = pieces.front();
        EXPECT_FALSE(c.isClosed());
        EXPECT_FALSE(rest.isClosed());
        for (const ovNode& n : {a1, a2})
            EXPECT_EQ(n.point(), QPointF(100, 0));
        for (const ovNode& n : {b1, b2})
            EXPECT_EQ(n.point(), QPointF(0, 100));
        EXPECT_TRUE(a2 == c.first() && b1 == c.last());
        EXPECT_TRUE(b2 == rest.first() && a1 == rest.last());
        EXPECT_EQ(c.nodesCount() + rest.nodesCount(), 6);
    }
    {
        // Two contours: a closed one opens at its node, an open one splits there.
        const ovContour closed = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, true);
        const ovContour open = polyline({{200, 0}, {300, 0}, {300, 100}});
        ovNode a1, a2, b1, b2;
        QList<ovContour> pieces;
        ASSERT_TRUE(d._break_two_nodes(closed.at(2), open.at(1), a1, a2, b1, b2, pieces));
        EXPECT_TRUE(a1 == closed.first() && a2 == closed.last());
        EXPECT_EQ(a1.point(), QPointF(100, 100));
        EXPECT_EQ(a2.point(), QPointF(100, 100));
        ASSERT_EQ(pieces.size(), 1);
        EXPECT_TRUE(b1 == open.last() && b2 == pieces.front().first());
        EXPECT_EQ(b2.point(), QPointF(300, 0));
    }
    ovNode a1, a2, b1, b2;
    QList<ovContour> pieces;
    EXPECT_FALSE(d._break_two_nodes(ovNode(), polyline({{0, 0}, {1, 0}}).first(), a1, a2, b1, b2, pieces));
}

TEST_F(Decomposer, AllIsClosed)
{
    EXPECT_TRUE(ovDecomposer::allIsClosed({}));
    EXPECT_TRUE(ovDecomposer::allIsClosed({polyline({{0, 0}, {1, 0}, {1, 1}}, true)}));
    EXPECT_FALSE(ovDecomposer::allIsClosed({polyline({{0, 0}, {1, 0}, {1, 1}}, true), polyline({{0, 0}, {1, 0}})}));
}

} // namespace

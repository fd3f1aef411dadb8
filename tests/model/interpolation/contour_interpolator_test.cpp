// Untouched points of an edited contour following the edit between their fixed points.
#include "model/contour/contourinterpolator.h"

#include "model/shapes/ovnode.h"

#include <gtest/gtest.h>

namespace {

ovContour contour(const QVector<QPointF>& points)
{
    return ovContour(points, ovNode::On, true);
}

} // namespace

TEST(ContourInterpolation, AFreePointFollowsItsReferences)
{
    const QVector<QPointF> before = {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}};
    QVector<QPointF> after = before;
    after[2] += QPointF(100, 0);
    after[3] += QPointF(100, 0);
    const ovContour reference = contour(before), edited = contour(after);
    const std::vector<NodePermission> permissions = {NoMove, MoveXY, NoMove, NoMove, NoMove};
    const QRectF area = interpolateContour(reference, permissions, edited, false, InterpolateAll, false);
    EXPECT_EQ(edited.at(1).point(), QPointF(100, 0)); // halfway between (0, 0) and (200, 0)
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(edited.at(i).point(), after[i]) << i;
    // The moved point's old and new places and its neighbours.
    EXPECT_LE(area.left(), 0);
    EXPECT_GE(area.right(), 200);

    // A point whose permission is 0 never moves; a count mismatch changes nothing.
    const ovContour again = contour(after);
    EXPECT_TRUE(interpolateContour(reference, {NoMove, NoMove, NoMove, NoMove, NoMove}, again, false, InterpolateAll,
                                   false)
                    .isNull());
    EXPECT_EQ(again.at(1).point(), QPointF(50, 0));
    EXPECT_TRUE(interpolateContour(reference, {MoveXY}, again, false, InterpolateAll, false).isNull());
    EXPECT_EQ(again.at(1).point(), QPointF(50, 0));
    // Only horizontal moves allowed, and no reference on y: y stays.
    const ovContour horizontal = contour(after);
    interpolateContour(reference, {NoMove, MoveX, NoMove, NoMove, NoMove}, horizontal, false, InterpolateAll, false);
    EXPECT_EQ(horizontal.at(1).point(), QPointF(100, 0));
}

TEST(ContourInterpolation, ValueRule)
{
    struct Case {
        double o, c, new1, new2, old1, old2;
        bool shift;
        double want;
    };
    for (const Case& k : {
             Case{50, 70, 0, 100, 0, 100, false, 50},    // references unchanged: back to the original
             Case{50, 50, 0, 200, 0, 100, false, 100},   // proportional
             Case{150, 150, 0, 200, 0, 100, false, 300}, // extrapolated beyond the references
             Case{150, 150, 0, 200, 0, 100, true, 250},  // shifted by the nearer reference's offset
             Case{-50, -50, 10, 200, 0, 100, true, -40},
             Case{5, 5, 10, 30, 0, 0.05, false, 34.95}, // references on top of each other
             Case{-5, -5, 10, 30, 0, 0.05, false, 5},
             Case{5, 5, 10, 30, 0, 0, true, 35},
         })
        EXPECT_NEAR(interpolateValue(k.o, k.c, k.new1, k.new2, k.old1, k.old2, k.shift), k.want, 1e-12) << k.o;
    QPointF p(150, 7);
    interpolatePointH(p, {150, 7}, {0, 0}, {200, 0}, {0, 0}, {100, 0}, false);
    EXPECT_EQ(p, QPointF(300, 7));
    interpolatePointV(p, {0, 50}, {0, 0}, {0, 200}, {0, 0}, {0, 100}, false);
    EXPECT_EQ(p, QPointF(300, 100));
}

TEST(ContourInterpolation, Permissions)
{
    EXPECT_EQ(preparePermission({0, 0}, {0, 1e-20}, false), MoveX);
    EXPECT_EQ(preparePermission({0, 0}, {0, 1e-20}, true), MoveXY);
    EXPECT_EQ(preparePermission({0, 0}, {0, 1}, true), NoMove);
    EXPECT_EQ(preparePermission({100, 5}, {100 + 1e-11, 5}, false), MoveXY);
    EXPECT_EQ(preparePermission({100, 5}, {101, 6}, false), NoMove);
}

namespace {

ovContour mixed(const QVector<QPair<QPointF, ovNode::NodeType>>& points, bool closed)
{
    QVector<ovNode> nodes;
    for (const auto& p : points)
        nodes << ovNode(p.first, p.second);
    return ovContour(nodes, closed);
}

const std::vector<NodePermission> allMove(int n) { return std::vector<NodePermission>(size_t(n), MoveXY); }

} // namespace

TEST(ContourInterpolation, ExplicitModeMovesMarkedPointsWithTheirQuadraticPoints)
{
    const QVector<QPair<QPointF, ovNode::NodeType>> before = {
        {{0, 0}, ovNode::On},     {{25, 10}, ovNode::Off}, {{50, 0}, ovNode::On},   {{75, 10}, ovNode::Off},
        {{100, 0}, ovNode::On},   {{100, 100}, ovNode::On}, {{0, 100}, ovNode::On}, {{-50, 50}, ovNode::On}};
    auto after = before;
    after[4].first += QPointF(100, 0);
    after[5].first += QPointF(100, 0);
    const ovContour reference = mixed(before, true);
    const ovContour edited = mixed(after, true);
    edited.at(2).setInterpolatedX(true);
    // Marked but outside the references' span on x: it stays a reference.
    edited.at(7).setInterpolatedX(true);
    interpolateContour(reference, allMove(8), edited, false, InterpolateExplicit, false);
    EXPECT_EQ(edited.at(2).point(), QPointF(100, 0));
    EXPECT_EQ(edited.at(1).point(), QPointF(50, 10)) << "the quadratic points go with the marked node";
    EXPECT_EQ(edited.at(3).point(), QPointF(150, 10));
    for (int i : {0, 4, 5, 6, 7})
        EXPECT_EQ(edited.at(i).point(), after[i].first) << i;

    // A selected node and a node without permission stay; unmarked nodes never move.
    const ovContour selected = mixed(after, true);
    selected.at(2).setInterpolatedX(true);
    selected.at(2).setSelected(true);
    interpolateContour(reference, allMove(8), selected, false, InterpolateExplicit, false);
    EXPECT_EQ(selected.at(2).point(), QPointF(50, 0));
    const ovContour fixed = mixed(after, true);
    fixed.at(2).setInterpolatedX(true);
    auto perms = allMove(8);
    perms[2] = NoMove;
    interpolateContour(reference, perms, fixed, false, InterpolateExplicit, false);
    EXPECT_EQ(fixed.at(2).point(), QPointF(50, 0));
    const ovContour unmarked = mixed(after, true);
    interpolateContour(reference, allMove(8), unmarked, false, InterpolateExplicit, false);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(unmarked.at(i).point(), after[i].first) << i;
}

TEST(ContourInterpolation, ImplicitModeKeepsCornersEndsAndOuterPoints)
{
    // A box whose right side moved: the point in the bottom edge slides on x only, the corners
    // (angles beyond 60 degrees) stay.
    const QVector<QPointF> before = {{0, 0}, {50, 0}, {100, 0}, {100, 100}, {0, 100}};
    QVector<QPointF> after = before;
    after[2] += QPointF(100, 0);
    after[3] += QPointF(100, 0);
    const ovContour reference = contour(before), edited = contour(after);
    interpolateContour(reference, allMove(5), edited, false, InterpolateImplicit, false);
    EXPECT_EQ(edited.at(1).point(), QPointF(100, 0));
    for (int i : {0, 2, 3, 4})
        EXPECT_EQ(edited.at(i).point(), after[i]) << i;

    // An open run: its first and last points never move, the others follow them.
    const ovContour openBefore(QVector<QPointF>{{0, 0}, {40, 30}, {100, 60}}, ovNode::On, false);
    const ovContour openAfter(QVector<QPointF>{{0, 0}, {40, 30}, {200, 60}}, ovNode::On, false);
    interpolateContour(openBefore, allMove(3), openAfter, false, InterpolateImplicit, false);
    EXPECT_EQ(openAfter.at(0).point(), QPointF(0, 0));
    EXPECT_EQ(openAfter.at(2).point(), QPointF(200, 60));
    EXPECT_EQ(openAfter.at(1).point(), QPointF(80, 30));

    // A selected point stays; with only quadratic points moved, the on-curve points are fixed.
    const ovContour sel = contour(after);
    sel.at(1).setSelected(true);
    interpolateContour(reference, allMove(5), sel, false, InterpolateImplicit, false);
    EXPECT_EQ(sel.at(1).point(), QPointF(50, 0));
    const ovContour offOnly = contour(after);
    interpolateContour(reference, allMove(5), offOnly, true, InterpolateImplicit, false);
    EXPECT_EQ(offOnly.at(1).point(), QPointF(50, 0));

    // Another mode value classifies nothing: no references, nothing moves.
    const ovContour other = contour(after);
    EXPECT_TRUE(interpolateContour(reference, allMove(5), other, false, InterpolatePermission(7), false).isNull());
    EXPECT_EQ(other.at(1).point(), QPointF(50, 0));
}

TEST(ContourInterpolation, ImplicitModeFixesTheNeighboursOfSegmentExtremes)
{
    // The cubic from (0, 0) bulges up to y 75 between its handles: its end (100, 0) is an
    // extreme on y, and the node before the segment becomes a reference on y as well.
    const QVector<QPair<QPointF, ovNode::NodeType>> before = {
        {{0, 0}, ovNode::On},   {{0, 100}, ovNode::Curve}, {{100, 100}, ovNode::Curve},
        {{100, 0}, ovNode::On}, {{50, -50}, ovNode::On}};
    const ovContour reference = mixed(before, true);
    ContourInterpolator ci(reference, allMove(5), mixed(before, true), false);
    EXPECT_TRUE(ci.isExtreme(3, false));
    EXPECT_TRUE(ci.classification[2] & ContourInterpolator::RefY) << "the node before the bulging segment";
    EXPECT_FALSE(ci.isExtreme(1, false)) << "handles are no extremes";
    QPointF p0, p1, p2, p3;
    EXPECT_TRUE(ovContour::initCurve(reference.at(3), true, p0, p1, p2, p3));
    EXPECT_EQ(p0, QPointF(0, 0));
    EXPECT_EQ(p2, QPointF(100, 100));
    EXPECT_FALSE(ovContour::initCurve(reference.at(3), false, p0, p1, p2, p3)) << "a line follows";
    EXPECT_FALSE(ovContour::initCurve(reference.at(1), true, p0, p1, p2, p3)) << "a handle";

    // ovNode::isExtreme: the bottom point is an extreme on y, a point inside a slope is not.
    const ovContour slope(QVector<QPointF>{{0, 0}, {50, 50}, {100, 100}, {100, 0}}, ovNode::On, true);
    EXPECT_FALSE(slope.at(1).isExtreme(true, true, 0));
    EXPECT_TRUE(slope.at(3).isExtreme(false, true, 0));
    EXPECT_FALSE(slope.at(3).isExtreme(false, true, 300)) << "closer to its neighbours than the limit";
    const ovContour open(QVector<QPointF>{{0, 0}, {50, 50}}, ovNode::On, false);
    EXPECT_TRUE(open.at(0).isExtreme(true, true, 0));
    EXPECT_FALSE(open.at(0).isExtreme(true, false, 0));
}

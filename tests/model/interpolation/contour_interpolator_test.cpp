// Untouched points of an edited contour following the edit between their fixed points.
#include "model/contourinterpolator.h"

#include "model/ovnode.h"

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

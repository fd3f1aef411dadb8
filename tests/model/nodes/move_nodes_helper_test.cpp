// The handle rules of a node drag: the interpolated nudge and the opposite handle.
#include "model/nodes/nodes_helpers.h"

#include "model/ovcontour.h"
#include "model/ovmovenodeshelper.h"
#include "model/ovrestoreround.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

class MoveNodesHelper : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(MoveNodesHelper, InterpolatedNudgeRescalesTheSegment)
{
    struct Case {
        const char* name;
        bool ix, iy;
        QPointF delta, out1, out2;
    };
    // Far node (0, 0), handles (20, 10) and (80, 40), the moved node now at (100 + dx, 50 + dy).
    const Case cases[] = {
        {"below the threshold", false, false, QPointF(0.05, 0.04), QPointF(20, 10), QPointF(80, 40)},
        {"stretched in x", false, false, QPointF(100, 0), QPointF(40, 10), QPointF(160, 40)},
        {"far node interpolated in x", true, false, QPointF(100, 0), QPointF(20, 10), QPointF(180, 40)},
        {"both axes", false, false, QPointF(-50, 50), QPointF(10, 20), QPointF(40, 80)},
    };
    for (const Case& k : cases) {
        QPointF o1, o2;
        const QPointF p1 = QPointF(100, 50) + k.delta;
        ovMoveNodesHelper::interpolatedNudge(o1, o2, QPointF(0, 0), k.ix, k.iy, QPointF(20, 10), QPointF(80, 40), p1,
                                             k.delta);
        EXPECT_NEAR(QLineF(o1, k.out1).length(), 0, 1e-9) << k.name << " " << o1.x() << "," << o1.y();
        EXPECT_NEAR(QLineF(o2, k.out2).length(), 0, 1e-9) << k.name << " " << o2.x() << "," << o2.y();
    }
    // The node form reads the same values from the nodes.
    const ovContour c = contourOf("on 0 0, curve 20 10, curve 80 40, on 200 50", false);
    c.at(0).setNodeState(ovNode::On, ovNode::InterpolatedX);
    QPointF o1, o2;
    ovMoveNodesHelper::interpolatedNudge(o1, o2, c.at(0), c.at(1), c.at(2), c.at(3), QPointF(100, 0));
    EXPECT_EQ(o1, QPointF(20, 10));
    EXPECT_EQ(o2, QPointF(180, 40));
}

TEST_F(MoveNodesHelper, OppositeHandle)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        bool smooth;
        QPointF h, expected;
    };
    // Node at (100, 100), other handle at (150, 100); h is where the dragged handle now is.
    const Case cases[] = {
        {"smooth: mirrored", true, QPointF(70, 60), QPointF(130, 140)},
        {"corner: turned, own length", false, QPointF(100, 70), QPointF(100, 150)},
        {"corner: handle on its node", false, QPointF(100.3, 100.2), QPointF(150, 100)},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf("on 0 0, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
        const ovNode n = c.at(2);
        n.setNodeState(ovNode::On, (k.smooth ? ovNode::Smooth : 0) | ovNode::G2);
        c.at(1).setXY(k.h, false);
        ovMoveNodesHelper::processAlternative(c.at(1), n, c.at(3));
        EXPECT_NEAR(QLineF(c.at(3).point(), k.expected).length(), 0, 1e-9) << k.name << " " << c.at(3).x() << "," << c.at(3).y();
        EXPECT_FALSE(n.isG2()) << k.name;
    }
}

} // namespace

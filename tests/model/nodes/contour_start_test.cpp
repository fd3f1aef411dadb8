// Start points, selection flags, repaint areas and node names carried across a rebuild.
#include "model/nodes/nodes_helpers.h"

#include "model/ovcontour.h"

#include <gtest/gtest.h>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

class ContourStart : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourStart, StartPointIsTheLowerLeftCorner)
{
    const ovContour square = contourOf("on 100 100, on 0 100, on 0 0, on 100 0", true);
    EXPECT_EQ(square.findStartPoint(QTransform()), 2);
    EXPECT_TRUE(square.setStartPoint(2));
    EXPECT_EQ(textOf(square), "on 0 0, on 100 0, on 100 100, on 0 100");
    EXPECT_EQ(square.at(0).index(), 0);
    EXPECT_EQ(square.at(3).index(), 3);

    // A repeat of the corner within one unit is never chosen; ties go to the lower index.
    const ovContour repeat = contourOf("on 100 100, on 0 0, on 0.5 0, on 100 0", true);
    EXPECT_EQ(repeat.findStartPoint(QTransform()), 1);
    const ovContour tie = contourOf("on 50 100, on 0 0, on 0 0.001, on 100 0", true);
    EXPECT_EQ(tie.findStartPoint(QTransform()), 1);

    const ovContour curve = contourOf("on 0 0, curve 50 0, curve 100 50, on 100 100", true);
    EXPECT_FALSE(curve.setStartPoint(0));
    EXPECT_FALSE(curve.setStartPoint(1)) << "a handle";
    EXPECT_FALSE(curve.setStartPoint(4));
    EXPECT_FALSE(contourOf("on 0 0, on 5 5", false).setStartPoint(1)) << "open";
    EXPECT_EQ(contourOf("on 0 0, on 5 5", false).findStartPoint(QTransform()), -1);
}

TEST_F(ContourStart, SelectionFlagsAndSelectedSegments)
{
    const ovContour c = contourOf("on 0 0, curve 10 0, curve 20 10, on 20 20, on 0 20", true);
    c.setSelection({true, false, false, true});
    EXPECT_EQ(c.getSelection(), QList<bool>({true, false, false, true, false}));
    QVector<ovNode> selected;
    EXPECT_TRUE(c.getSelectedNodes(selected));
    EXPECT_EQ(selected, QVector<ovNode>({c.at(0), c.at(3)}));
    EXPECT_TRUE(c.isSelected(0));
    EXPECT_FALSE(c.isSelected(1));
    EXPECT_TRUE(c.isSelected(0.5)) << "both ends of the cubic are selected";
    EXPECT_FALSE(c.isSelected(3.5));
    EXPECT_TRUE(c.isSelected(5)) << "wraps on a closed contour";
    QVector<ovNode> none;
    EXPECT_FALSE(contourOf("on 0 0, on 1 1", false).getSelectedNodes(none));
}

TEST_F(ContourStart, UpdateRectCoversTheNodesAround)
{
    const ovContour c = contourOf("on 0 0, on 10 0, on 20 0, on 30 0, on 40 0, on 50 0, on 60 0, on 70 0, on 80 0, on 90 10", false);
    EXPECT_EQ(c.getUpdateRect(5), QRectF(QPointF(20, 0), QPointF(80, 0)));
    EXPECT_EQ(c.getUpdateRect(0), QRectF(QPointF(0, 0), QPointF(30, 0)));
    const ovContour closed = contourOf("on 0 0, on 10 0, on 20 0, on 30 0, on 40 0, on 50 0, on 60 0, on 70 0, on 80 0, on 90 10", true);
    EXPECT_EQ(closed.getUpdateRect(0), QRectF(QPointF(0, 0), QPointF(90, 10))) << "the window wraps";
}

TEST_F(ContourStart, NamesFindTheirNodesAgainWithinTolerance)
{
    const ovContour c = contourOf("on 0 0, off 50 50, on 100 0", false);
    c.at(0).setName("start");
    c.at(1).setName("peak");
    c.at(2).setName("end");
    c.at(0).setProperty("thickness", 3.0);
    QVector<ovNode> stored;
    c.storeNodeNames(stored);
    ASSERT_EQ(stored.size(), 3);
    c.removeNodeNames();
    EXPECT_TRUE(c.at(0).name().isEmpty());
    c.at(0).setXY(QPointF(0.05, 0), false);
    c.at(1).setXY(QPointF(50, 50.5), false);
    c.at(2).setNodeType(ovNode::Off);
    c.at(0).impl()->removeProperty("thickness");
    c.restoreNodeNames(stored, 0.1);
    EXPECT_EQ(c.at(0).name(), "start");
    EXPECT_TRUE(c.at(1).name().isEmpty()) << "moved beyond the tolerance";
    EXPECT_TRUE(c.at(2).name().isEmpty()) << "another type";
    double v = 0;
    EXPECT_TRUE(c.at(0).getProperty("thickness", v, 0));
    EXPECT_EQ(v, 3.0);
}

} // namespace

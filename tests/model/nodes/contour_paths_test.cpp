// The painter paths of a contour's selected and unselected segments, and simplification through
// the path library.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovcontour.h"
#include "model/contour/ovcontourview.h"
#include "model/preferences/ovrestoreround.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

class ContourPaths : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourPaths, SelectedAndUnselectedSegments)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, on 100 0, curve 130 30, curve 130 70, on 100 100, on 0 100", true);
    EXPECT_TRUE(c.selectedPath().isEmpty());
    EXPECT_EQ(c.unselectedPath().boundingRect(), c.path().boundingRect());
    c.at(0).setSelected(true);
    c.at(1).setSelected(true);
    c.selectionChanged();
    EXPECT_EQ(c.selectedPath().boundingRect(), QRectF(0, 0, 100, 0));
    // The other three segments: the cubic, the top line and the closing line.
    const QPainterPath rest = c.unselectedPath();
    EXPECT_TRUE(rest.boundingRect().contains(QPointF(120, 50)));
    EXPECT_EQ(rest.elementCount(), 1 + 3 + 1 + 1);
    // Selecting the cubic's far end takes the cubic over.
    c.at(4).setSelected(true);
    c.selectionChanged();
    EXPECT_GT(c.selectedPath().boundingRect().right(), 120);
    EXPECT_EQ(c.unselectedPath().boundingRect(), QRectF(0, 0, 100, 100));
    // The view builds the whole outline from the nodes alone.
    EXPECT_EQ(ovContourView::getPath(c.nodes(), true).boundingRect(), c.path().boundingRect());
}

TEST_F(ContourPaths, SimplifyRefitsWithFewerSegments)
{
    ovRestoreRound noRound(false);
    // A circle of radius 200 given as 64 on-curve points.
    QVector<QPointF> points;
    for (int i = 0; i < 64; ++i)
        points << QPointF(200 * std::cos(i * M_PI / 32), 200 * std::sin(i * M_PI / 32));
    const ovContour c(points, ovNode::On, true);
    c.at(0).setName("east");
    c.simplify(1.0, false, false);
    ASSERT_GT(c.nodesCount(), 3);
    EXPECT_LT(c.nodesCount(), 64);
    bool curves = false;
    for (const ovNode& n : c.nodes())
        curves = curves || n.isCurve();
    EXPECT_TRUE(curves);
    // The refitted outline stays near the polygon, which lies within 1 unit of the circle.
    double worst = 0;
    for (const CurveEx& s : c.segments()) {
        const BezierSolver b(&s);
        for (int i = 0; i <= 20; ++i) {
            const QPointF p = b.calc(i / 20.0);
            worst = std::max(worst, std::fabs(std::hypot(p.x(), p.y()) - 200));
        }
    }
    EXPECT_LT(worst, 3.0);
    ovNode east;
    EXPECT_TRUE(c.findNode(east, "east"));
    // An empty contour stays as it is.
    const ovContour empty = ovContour::createInstance();
    empty.simplify(1.0, false, false);
    EXPECT_EQ(empty.nodesCount(), 0);
}

} // namespace

// Nearest points of contours against a dense sampling, the horizontal and vertical searches,
// nodes near a point and normals.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovcontour.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using nodestest::contourOf;

class ContourNearest : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

// The sampled parameter of the nearest point, and its distance.
void bruteForce(const ovContour& c, const QPointF& p, double step, double& t, double& distance)
{
    const QVector<CurveEx> segs = c.segments();
    distance = -1;
    for (int i = 0; i < segs.size(); ++i)
        for (double s = 0; s <= 1.0 + 1e-12; s += step) {
            const double d = QLineF(p, segs[i].calc(s)).length();
            if (distance < 0 || d < distance) {
                distance = d;
                t = i + s;
            }
        }
}

TEST_F(ContourNearest, NearestPointAgreesWithDenseSampling)
{
    const ovContour round = contourOf("on 0 50, curve 0 77.6, curve 22.4 100, on 50 100, curve 77.6 100, "
                                      "curve 100 77.6, on 100 50, curve 100 22.4, curve 77.6 0, on 50 0, "
                                      "curve 22.4 0, curve 0 22.4",
                                      true);
    const ovContour mixed = contourOf("on 0 0, off 60 120, on 120 0, on 200 40, curve 260 -80, curve 120 -60, on 60 -20", false);
    const double step = 1.0 / 4000;
    int checked = 0;
    for (const ovContour& c : {round, mixed}) {
        const int n = c.segments().size();
        for (double x = -40; x <= 260; x += 23)
            for (double y = -90; y <= 140; y += 19) {
                const QPointF p(x, y);
                double t = -1, dist = -1, bt = 0, bd = 0;
                ASSERT_TRUE(c.findNearest(p, t, dist, 0));
                bruteForce(c, p, step, bt, bd);
                // The search is exact, the sampling only within its chord: never worse than it.
                EXPECT_LE(dist, bd + 1e-9) << x << "," << y;
                EXPECT_NEAR(dist, bd, 0.05) << x << "," << y;
                EXPECT_NEAR(dist, QLineF(p, c.calculate(t)).length(), 1e-9);
                double dt = std::fabs(t - bt);
                if (c.isClosed())
                    dt = std::min(dt, n - dt);
                // Two places at the same distance may both be the answer.
                EXPECT_TRUE(dt <= 2 * step || std::fabs(bd - dist) < 0.05)
                    << x << "," << y << " t " << t << " sampled " << bt;
                ++checked;
            }
    }
    EXPECT_GT(checked, 300);
}

TEST_F(ContourNearest, HorizontalAndVerticalSearchesAndEnds)
{
    // Mode 1 on an open contour: the end nodes count by straight distance before any crossing.
    const ovContour open = contourOf("on 0 0, on 100 100", false);
    double t = 0, d = 0;
    ASSERT_TRUE(open.findNearest(QPointF(-5, -1), t, d, 1));
    EXPECT_EQ(t, 0) << "no crossing: the first node by straight distance";
    EXPECT_NEAR(d, std::sqrt(26.0), 1e-12);
    ASSERT_TRUE(open.findNearest(QPointF(102, 101), t, d, 1));
    EXPECT_EQ(t, 1) << "the last node";
    EXPECT_NEAR(d, std::sqrt(5.0), 1e-12);
    ASSERT_TRUE(open.findNearest(QPointF(2, 1), t, d, 1));
    EXPECT_NEAR(t, 0.01, 1e-9) << "the crossing at (1, 1) is nearer than the first node";
    EXPECT_NEAR(d, 1, 1e-9);
    ASSERT_TRUE(open.findNearest(QPointF(60, 50), t, d, 1));
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(d, 10, 1e-9);
    ASSERT_TRUE(open.findNearest(QPointF(50, 20), t, d, 2));
    EXPECT_NEAR(t, 0.5, 1e-9);
    EXPECT_NEAR(d, 30, 1e-9);

    // A closed contour no horizontal through the point crosses: no answer.
    const ovContour box = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    EXPECT_FALSE(box.findNearest(QPointF(50, 300), t, d, 1));
    EXPECT_FALSE(box.findNearest(QPointF(50, 50), t, d, 3)) << "no such mode";
    EXPECT_FALSE(ovContour::createInstance().findNearest(QPointF(), t, d, 0));
}

TEST_F(ContourNearest, FootNearestInParameterAndNodesByMask)
{
    // Feet of normals from (50, 40) on the bottom (T 0.5) and the top (T 2.5) edges: the one
    // nearer to T0 wins, though the other is nearer to the point.
    const ovContour box = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    double t = -7;
    ASSERT_TRUE(box.findNearestOn(QPointF(50, 40), 2.2, t));
    EXPECT_NEAR(t, 2.5, 1e-9);
    ASSERT_TRUE(box.findNearestOn(QPointF(50, 40), 0.2, t));
    EXPECT_NEAR(t, 0.5, 1e-9);

    const ovContour curve = contourOf("on 0 0, curve 10 0, curve 20 10, on 20 20", false);
    EXPECT_TRUE(curve.find(QPointF(10, 1), 2, ovNode::On).isNull()) << "a handle is never an on-curve node";
    EXPECT_EQ(curve.find(QPointF(10, 1), 2, ovNode::AnyNodeMask), curve.at(1));
    EXPECT_EQ(curve.find(QPointF(20, 21), 1, ovNode::On), curve.at(3));
}

TEST_F(ContourNearest, NormalsAndTangents)
{
    const ovContour line = contourOf("on 0 0, on 100 0", false);
    EXPECT_NEAR(line.tangent(0.5), 0, 1e-12);
    EXPECT_NEAR(line.normalAt(0.5), M_PI / 2, 1e-12);
    const QPointF p = line.normalPoint(0.25, 10);
    EXPECT_NEAR(p.x(), 25, 1e-9);
    EXPECT_NEAR(p.y(), 10, 1e-9);
    // A mirrored view turns the normal over.
    EXPECT_NEAR(line.normalAt(0.5, QTransform::fromScale(1, -1)), -M_PI, 1e-6);

    const CurveEx quad(QPointF(0, 0), QPointF(50, 100), QPointF(100, 0));
    const BezierSolver s(&quad);
    EXPECT_EQ(s.calc(0.5), QPointF(50, 50));
    EXPECT_EQ(s.derivative(0.5), QPointF(100, 0));
    EXPECT_EQ(s.normal(0.5), QPointF(0, -100));
    EXPECT_EQ(s.secondDerivative(0.3), QPointF(0, -400));
}

} // namespace

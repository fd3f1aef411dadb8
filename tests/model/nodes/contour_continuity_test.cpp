// The contour-wide continuity passes: smooth marks, curvature continuity, servant points and
// Hobby-spline handles.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include "tessaron/curves/HobbySplines.h"

#include <QLineF>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using nodestest::contourOf;

// Each test builds a contour from a short text, sets node marks by hand where the pass needs them,
// runs the pass and reads the same contour back, since passes change the nodes in place even
// through a const ovContour. Strong rounding is switched off before the contour is made, so
// computed handles keep their fractions. Results are checked independently where possible: a cross
// product for aligned handles, finite differences for curvature, a direct ts::hobbySplines call
// for spline handles. Steps within a test build on the nodes the earlier ones left.
class ContourContinuity : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

ts::Point tp(const QPointF& p) { return ts::Point(p.x(), p.y()); }

// Takes four nodes in a row as end, handle, handle, end. The index must be that of an on-curve
// node with a cubic after it, and nothing wraps round a closed contour. Indexes 0 and 3 give two
// cubics that share node 3.
ts::Curve cubicAt(const ovContour& c, int first)
{
    return ts::Curve(tp(c.at(first).point()), tp(c.at(first + 1).point()), tp(c.at(first + 2).point()),
                     tp(c.at(first + 3).point()));
}

// Curvature from the derivatives, by finite differences of the point function.
double numericCurvature(const ts::Curve& c, double t)
{
    // The second difference divides by h * h = 1e-8, so a much smaller step would let rounding
    // noise in the points swamp the result.
    const double h = 1e-4;
    auto p = [&](double u) { return c.point(u); };
    // Keeps t - h and t + h inside 0..1: for t = 1 the middle sample is at 0.9998 and the outer
    // ones at 0.9997 and 0.9999.
    const double t0 = std::min(std::max(t, 2 * h), 1 - 2 * h);
    const ts::Point a = p(t0 - h), b = p(t0), d = p(t0 + h);
    const double dx = (d.x - a.x) / (2 * h), dy = (d.y - a.y) / (2 * h);
    const double ddx = (d.x - 2 * b.x + a.x) / (h * h), ddy = (d.y - 2 * b.y + a.y) / (h * h);
    // Extrapolated to the end from the second point inside.
    (void)t;
    // Signed curvature: the sign tells which way the curve bends, so comparing two values also
    // compares the side. A point where the curve stands still would divide by zero.
    return (dx * ddy - dy * ddx) / std::pow(dx * dx + dy * dy, 1.5);
}

TEST_F(ContourContinuity, AutoSmoothMarksNearlyStraightJoins)
{
    ovRestoreRound noRound(false);
    struct Case {
        const char* name;
        const char* text;
        double tolerance;
        bool smooth;
    };
    // The bend is atan(5.2408 / 100), about 3 degrees: above the tolerance 2, within 5. An angle
    // of 0 gets no mark although it is within the tolerance.
    const Case cases[] = {
        {"curve into a line bent by 3 degrees, tolerance 5", "curve 30 0, curve 70 0, on 100 0, on 200 5.2408", 5, true},
        {"curve into a line bent by 3 degrees, tolerance 2", "curve 30 0, curve 70 0, on 100 0, on 200 5.2408", 2, false},
        {"straight: an angle of 0", "on 0 0, on 100 0, on 200 0", 5, false},
        {"a corner", "on 0 0, on 100 0, on 100 100", 5, false},
    };
    for (const Case& k : cases) {
        const ovContour c = contourOf(QStringLiteral("on 0 0, ") + k.text, false);
        // The join under test is the last node but one: index 3 of 5 with a curve, 2 of 4 with
        // lines only.
        const int node = c.nodesCount() - 2;
        c.autoSmooth(k.tolerance);
        EXPECT_EQ(c.at(node).isSmooth(), k.smooth) << k.name << " " << c.at(node).angle();
    }
    // A smooth node gets its handles realigned.
    const ovContour s = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 110, curve 200 50, on 200 0", false);
    // The outgoing handle rises 10 over 50, about 11 degrees off the incoming one and beyond the
    // tolerance of 5, so the mark is set by hand.
    s.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    s.autoSmooth(5);
    const QPointF a = s.at(2).point() - s.at(3).point(), b = s.at(4).point() - s.at(3).point();
    EXPECT_NEAR(a.x() * b.y() - a.y() * b.x(), 0, 1e-6);
}

TEST_F(ContourContinuity, VerifyAndCheckSmooth)
{
    ovRestoreRound noRound(false);
    const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0, "
                                  "on 250 100",
                                  false);
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    c.at(6).setNodeState(ovNode::On, ovNode::Smooth);
    c.verifySmooth();
    EXPECT_TRUE(c.at(3).isSmooth()) << "aligned handles";
    EXPECT_FALSE(c.at(6).isSmooth()) << "a sharp join";
    // checkSmooth decides every node afresh: the aligned node gains the mark.
    const ovContour d = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0", false);
    d.checkSmooth();
    EXPECT_TRUE(d.at(3).isSmooth());
}

TEST_F(ContourContinuity, UpdateG2MatchesTheCurvatureOnBothSides)
{
    ovRestoreRound noRound(false);
    // Before the pass the curvature at node 3 has the size 2/3 * 2400 / 60^3 = 1/135 coming in and
    // 2/3 * 600 / 30^3 = 2/135 going out, so the two sides match only if the pass moves handles.
    const ovContour c = contourOf("on 0 0, curve 0 60, curve 40 100, on 100 100, curve 130 100, curve 200 80, on 220 0", false);
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    c.updateG2(false);
    EXPECT_EQ(c.at(4).point(), QPointF(130, 100)) << "no G2 node, nothing to do";
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2);
    c.updateG2(false);
    c.at(3).setNodeState(ovNode::On, ovNode::Smooth);
    const double before = numericCurvature(cubicAt(c, 0), 1), after = numericCurvature(cubicAt(c, 3), 0);
    // The finite differences are taken 2e-4 inside the ends.
    EXPECT_NEAR(before, after, 2e-3 * std::fabs(after)) << before << " " << after;
    const ts::Curve in = cubicAt(c, 0), out = cubicAt(c, 3);
    EXPECT_NEAR(in.curvature(1), out.curvature(0), 1e-6 * std::fabs(out.curvature(0)));
    // The two sides agree by now, so node 3 qualifies; node 0 is an open end with a curve on one
    // side only.
    c.autoG2(1);
    EXPECT_TRUE(c.at(3).isG2());
    EXPECT_FALSE(c.at(0).isG2());
    c.at(3).setInterpolated(true, true);
    c.clearServantG2();
    EXPECT_FALSE(c.at(3).isG2());
    EXPECT_FALSE(c.at(3).hasKind(ovNode::InterpolatedX | ovNode::InterpolatedY));
}

TEST_F(ContourContinuity, AutoServantMarksNodesBetweenAlignedHandles)
{
    ovRestoreRound noRound(false);
    // The handles of node 3 differ in x and share y = 100, so it is marked in x alone. At node 9
    // the handle has slope -0.6 and the closing line -0.4, so the two are not aligned and neither
    // mark is set.
    const ovContour c = contourOf("on 0 0, curve 0 50, curve 50 100, on 100 100, curve 150 100, curve 200 50, on 200 0, "
                                  "curve 200 -50, curve 150 -70, on 100 -40",
                                  true);
    const unsigned long long id = c.at(3).identity();
    c.autoServant();
    EXPECT_TRUE(c.at(3).isInterpolatedX());
    EXPECT_FALSE(c.at(3).isInterpolatedY());
    EXPECT_EQ(c.at(3).identity(), id) << "the nodes stay the same objects";
    EXPECT_FALSE(c.at(9).isInterpolatedX() || c.at(9).isInterpolatedY());
}

TEST_F(ContourContinuity, CornersAndSmartAngles)
{
    ovRestoreRound noRound(false);
    EXPECT_TRUE(contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true).hasCorners());
    ovContour circle = ovContour::createCircle(QPointF(0, 0), 50);
    circle.setClosed(true, true);
    EXPECT_FALSE(circle.hasCorners());
    EXPECT_FALSE(ovContour().hasCorners());
    EXPECT_FALSE(circle.hasSmartAngle());
    EXPECT_FALSE(ovContour().hasSmartAngle());
}

TEST_F(ContourContinuity, HobbyHandlesFollowTheSplineThroughTheRun)
{
    ovRestoreRound noRound(false);
    // Two cubics meeting at a Hobby node, between an open contour's ends.
    const char* text = "on 0 0, curve 10 30, curve 40 90, on 100 100, curve 140 110, curve 190 60, on 200 0";
    const ovContour c = contourOf(text, false);
    c.at(3).setNodeState(ovNode::On, ovNode::Hobby);
    c.updateHobby(false);
    // The run starts at the first node with the direction of its own handle (kept) and ends at the
    // last node, which takes no part, in the direction of its incoming handle (kept).
    auto spline = [](const ts::Point& end) {
        std::vector<ts::Curve> curves;
        // The knots are the three on-curve nodes. The start direction 10 30 is the first handle
        // minus the node at 0 0; end is the direction of travel at the last knot.
        ts::hobbySplines({ts::Point(0, 0), ts::Point(100, 100), ts::Point(200, 0)}, curves, false, ts::Point(10, 30),
                         end, true);
        return curves;
    };
    auto expectAt = [](const ovContour& k, int i, const ts::Point& p) {
        EXPECT_NEAR(QLineF(k.at(i).point(), QPointF(p.x, p.y)).length(), 0, 1e-9) << i;
    };
    // The last node minus its handle: 200 0 less 190 60 is 10 -60.
    const std::vector<ts::Curve> curves = spline(ts::Point(10, -60));
    ASSERT_EQ(curves.size(), 2u);
    EXPECT_EQ(c.at(1).point(), QPointF(10, 30));
    expectAt(c, 2, curves[0].q2);
    expectAt(c, 4, curves[1].q1);
    EXPECT_EQ(c.at(5).point(), QPointF(190, 60));
    EXPECT_NE(c.at(2).point(), QPointF(40, 90));
    EXPECT_TRUE(c.at(3).isHobby());

    // Every on-curve node takes part with the argument set, without being marked: the last node
    // then ends the run freely and its handle is computed too.
    const ovContour all = contourOf(text, false);
    all.updateHobby(true);
    EXPECT_FALSE(all.at(3).isHobby());
    // A zero direction leaves the end free.
    const std::vector<ts::Curve> free = spline(ts::Point(0, 0));
    ASSERT_EQ(free.size(), 2u);
    EXPECT_EQ(all.at(1).point(), QPointF(10, 30));
    expectAt(all, 2, free[0].q2);
    expectAt(all, 4, free[1].q1);
    expectAt(all, 5, free[1].q2);

    // A retracted first handle is recomputed.
    const ovContour retracted = contourOf("on 0 0, curve 0.4 0.3, curve 40 90, on 100 100, curve 140 110, curve 190 60, on 200 0", false);
    // The first handle is just 0.5 away from its node, too short for its direction to be kept as
    // in the first case.
    retracted.at(3).setNodeState(ovNode::On, ovNode::Hobby);
    retracted.updateHobby(false);
    EXPECT_GT(QLineF(retracted.at(1).point(), QPointF(0, 0)).length(), 1);

    // A Hobby node between two lines changes nothing, and loses its mark.
    const ovContour lines = contourOf("on 0 0, on 100 100, on 200 0", false);
    lines.at(1).setNodeState(ovNode::On, ovNode::Hobby);
    const QString before = nodestest::textOf(lines);
    lines.updateHobby(false);
    EXPECT_EQ(nodestest::textOf(lines), before);
    EXPECT_FALSE(lines.at(1).isHobby());
}

} // namespace

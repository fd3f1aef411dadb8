// Contour parameters and measurement: the segment walk, T and ExT with their conversions, points,
// derivatives and curvature against the closed forms, lengths against fontTools, node squares.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>

namespace {

using nodestest::contourOf;

// Checks contour measurement against values obtained independently: Bezier formulas written out in
// the test, hand arithmetic on simple shapes, and an external script for curve length. Two
// parameters run through the tests: T counts segments and ExT counts nodes, each with the position
// inside the segment as its fraction. They agree on contours made of lines and drift apart once
// handles take up node numbers. Closed contours wrap parameters around, open ones stop at their
// ends.
class ContourMeasure : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourMeasure, SegmentsKnowTheirNodesAndNumbers)
{
    const ovContour tri = contourOf("on 0 0, on 10 0, on 0 10", true);
    const QVector<CurveEx> s = tri.segments();
    ASSERT_EQ(s.size(), 3);
    // The right index is 3 and not 0, so it must be wrapped before it is used to look up a node.
    EXPECT_EQ(s[2].leftIdx, 2);
    EXPECT_EQ(s[2].rightIdx, 3) << "the closing segment ends at the node count";
    EXPECT_EQ(s[2].last(), QPointF(0, 0));
    EXPECT_EQ(s[1].paramT, 1);
    EXPECT_EQ(s[0].contourIx, -1);

    // A closed TrueType run that starts and ends off-curve starts at their midpoint.
    const ovContour tt = contourOf("off 0 0, on 10 0, off 20 0, off 20 20, on 0 20, off -10 10", true);
    const QVector<CurveEx> q = tt.segments();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.first().countPoints, 3);
    EXPECT_EQ(q.first().first(), QPointF(-5, 5));
    EXPECT_EQ(q.last().last(), QPointF(-5, 5));
    int quads = 0;
    for (const CurveEx& c : q)
        quads += c.countPoints == 3;
    EXPECT_EQ(quads, 4) << "implied points split the runs of off-curve points";

    const ovContour open = contourOf("off 0 0, on 10 0", false);
    EXPECT_TRUE(open.segments().isEmpty()) << "an open contour cannot start off-curve";
}

TEST_F(ContourMeasure, ParametersConvertBetweenSegmentsAndNodes)
{
    const ovContour tri = contourOf("on 0 0, on 10 0, on 0 10", true);
    EXPECT_EQ(tri.paramT1(), 3);
    EXPECT_EQ(tri.convertTtoEx(3), 3);
    EXPECT_EQ(tri.convertTtoEx(2.5), 2.5);
    EXPECT_EQ(tri.convertExToT(3), 3);

    // The on-curve nodes are 0, 3 and 6. T = 1.5 is half way along the second segment, which
    // starts at node 3, hence ExT 3.5.
    const ovContour cubic = contourOf("on 0 0, curve 0 10, curve 10 20, on 20 20, curve 30 20, curve 40 10, on 40 0", false);
    EXPECT_EQ(cubic.paramT1(), 2);
    EXPECT_EQ(cubic.convertTtoEx(1.5), 3.5);
    EXPECT_EQ(cubic.convertExToT(3.5), 1.5);
    EXPECT_EQ(cubic.normalizeExT(3.5), 1.5);
    // The last node of an open contour answers with 1, the number of the segment that ends in it,
    // not with the end parameter 2.
    EXPECT_EQ(cubic.getT(cubic.nodes()[6]), 1);
    EXPECT_EQ(cubic.getT(cubic.nodes()[1]), 0) << "a handle stands for its on-curve node";
    EXPECT_EQ(cubic.convertTtoEx(2), 6) << "the end of an open contour is its last node";
    EXPECT_EQ(tri.getT(tri.first()), 0);
}

TEST_F(ContourMeasure, ConversionsStayInsideTheSegmentList)
{
    // Without segments there is nothing to look up, so the value comes back as it was given, even
    // a negative one.
    const ovContour none = ovContour::createInstance();
    EXPECT_EQ(none.convertTtoEx(0.5), 0.5);
    EXPECT_EQ(none.convertTtoEx(-3), -3);
    const ovContour one = contourOf("on 4 4", false);
    EXPECT_EQ(one.paramT1(), 0);
    EXPECT_EQ(one.convertTtoEx(2), 2);
    const ovContour tri = contourOf("on 0 0, on 10 0, on 0 10", true);
    // For three segments the limit is 15 in either direction. Refusing larger values bounds the
    // wrapping and keeps the segment index inside the list.
    for (double t : {15.5, 16.0, -15.5, 1e9, -1e9})
        EXPECT_EQ(tri.convertTtoEx(t), t) << "beyond five times n the value is refused, not looked up";
    EXPECT_EQ(ovContour().convertTtoEx(1), 0);
}

TEST_F(ContourMeasure, ValidationWrapsClosedAndClampsOpenContours)
{
    const ovContour closed = contourOf("on 0 0, on 10 0, on 10 10, on 0 10", true);
    // With four segments, 9 wraps to 1 and -1 to 3. A whole turn keeps its side: 8 becomes 4, the
    // end, while -4 becomes 0, the start. 21 lies beyond five turns and is left untouched.
    struct Case {
        double in;
        bool ok;
        double out;
    } closedCases[] = {{9, true, 1}, {-1, true, 3}, {8, true, 4}, {21, false, 21}, {-4, true, 0}};
    for (const Case& c : closedCases) {
        double t = c.in;
        EXPECT_EQ(closed.validateT(t), c.ok) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
    const ovContour open = contourOf("on 0 0, on 10 0, on 10 10", false);
    // A false result still changes the value: it is clamped to the nearer end, here 0 and then 2.
    double t = -0.5;
    EXPECT_FALSE(open.validateT(t));
    EXPECT_EQ(t, 0);
    t = 2.5;
    EXPECT_FALSE(open.validateT(t));
    EXPECT_EQ(t, 2);
    open.add(QPointF(0, 10));
    t = 2.5;
    EXPECT_TRUE(open.validateT(t)) << "a node just added counts";
    double ex = -1;
    EXPECT_TRUE(closed.validateExT(ex));
    EXPECT_EQ(ex, 3);
}

TEST_F(ContourMeasure, PointsDerivativesAndCurvatureFollowTheClosedForms)
{
    // Only the first segment is a cubic, so T from 0 to below 1 is also the parameter of the
    // formulas. At 0.5 the point is (180 + 100) / 8 = 35 and (120 + 300 + 100) / 8 = 65.
    const ovContour c = contourOf("on 0 0, curve 0 40, curve 60 100, on 100 100, on 100 0", true);
    const QPointF p0(0, 0), p1(0, 40), p2(60, 100), p3(100, 100);
    for (double t : {0.0, 0.25, 0.5, 0.8}) {
        const double u = 1 - t;
        const QPointF b = u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 + t * t * t * p3;
        const QPointF db = 3 * u * u * (p1 - p0) + 6 * u * t * (p2 - p1) + 3 * t * t * (p3 - p2);
        const QPointF ddb = 6 * u * (p2 - 2 * p1 + p0) + 6 * t * (p3 - 2 * p2 + p1);
        bool ok = false;
        const QPointF at = c.calculate(t, &ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(at.x(), b.x(), 1e-9);
        EXPECT_NEAR(at.y(), b.y(), 1e-9);
        EXPECT_NEAR(c.derivative(t).x(), db.x(), 1e-9);
        EXPECT_NEAR(c.derivative(t).y(), db.y(), 1e-9);
        EXPECT_NEAR(c.secondDerivative(t).x(), ddb.x(), 1e-9);
        EXPECT_NEAR(c.secondDerivative(t).y(), ddb.y(), 1e-9);
        // Curvature is signed, so its sign depends on the direction of travel; a comparison of
        // absolute values would miss a flipped one.
        const double k = (db.x() * ddb.y() - db.y() * ddb.x()) / std::pow(std::hypot(db.x(), db.y()), 3);
        EXPECT_NEAR(c.curvature(t), k, 1e-12);
    }
    EXPECT_EQ(c.calculate(3), QPointF(0, 0)) << "T = n is the end of the last segment";
    EXPECT_EQ(c.derivative(3), QPointF(-100, 0));
    EXPECT_EQ(c.derivative(-0.5), QPointF(-100, 0)) << "before the start of a closed contour is its end";
    // T = 1.5 is the middle of the line from 100 100 down to 100 0, at y = 50. A tangent of length
    // 10 along the direction of travel ends at y = 40.
    const QLineF tangent = c.tangentLine(1.5, 10);
    EXPECT_NEAR(tangent.p2().x(), 100, 1e-9);
    EXPECT_NEAR(tangent.p2().y(), 40, 1e-9);

    bool ok = false;
    // A single node has a position but no segment: calculate() succeeds for it, while curvature()
    // returns 0 and reports failure through ok.
    const ovContour one = contourOf("on 4 5", false);
    EXPECT_EQ(one.calculate(0.3, &ok), QPointF(4, 5));
    EXPECT_TRUE(ok);
    EXPECT_EQ(ovContour::createInstance().calculate(0.3, &ok), QPointF());
    EXPECT_FALSE(ok);
    EXPECT_EQ(one.curvature(0, &ok), 0);
    EXPECT_FALSE(ok);
}

TEST_F(ContourMeasure, LengthsAgreeWithFontTools)
{
    const ovContour c = contourOf("on 0 0, curve 0 40, curve 60 100, on 100 100, on 100 0", true);
    QByteArray out;
    ASSERT_EQ(nodestest::runOracle("length_oracle.py", "[[0,0],[0,40],[60,100],[100,100]]", &out), 0) << out.constData();
    const double cubicLength = out.trimmed().toDouble();
    // The script measures the cubic alone; the two straight sides of 100 are added by hand.
    const double exact = cubicLength + 100 + 100;
    EXPECT_NEAR(c.getLength(3000), exact, 1e-3 * exact) << "a polyline falls short by its last step at most";
    EXPECT_NEAR(c.getLength(0, 1, 20000), cubicLength, 1e-6 * cubicLength);
    // A start beyond the end means going on through the closing point: half of the last side, 50,
    // plus the first half of the cubic.
    EXPECT_NEAR(c.getLength(2.5, 0.5, 2000), 50 + c.getLength(0, 0.5, 2000), 1e-6) << "through the end";
    EXPECT_EQ(c.getLength(1.2, 1.2, 10), 0);
    EXPECT_NEAR(c.distanceBetween(1, 2, 0.01), 100, 1e-9);
    EXPECT_NEAR(c.distanceBetween(1, 2, 5), 100, 1e-9);
}

TEST_F(ContourMeasure, SquareIsTwiceTheSignedPolygonArea)
{
    const ovContour sq = contourOf("on 0 0, on 10 0, on 10 10, on 0 10", true);
    // The sum of cross products is not halved, so a 10 by 10 square gives 200. Its sign carries
    // the direction, and reversing the nodes flips it.
    EXPECT_EQ(sq.getSquare(), 200);
    EXPECT_TRUE(sq.isCW());
    EXPECT_FALSE(sq.isCCW());
    sq.reverse();
    EXPECT_EQ(sq.getSquare(), -200);
    EXPECT_TRUE(sq.isCCW());
    EXPECT_NEAR(std::fabs(sq.area()), 100, 1e-9);
    EXPECT_EQ(ovContour().getSquare(), 0);
}

TEST_F(ContourMeasure, ContoursBuiltFromSegmentsDropImpliedPoints)
{
    // The first two quadratics meet at 20 10, exactly between controls 10 10 and 30 10, so that
    // node is left out. The segment walk finds it again, which is why four segments are counted
    // below.
    const QVector<CurveEx> quads{CurveEx(QPointF(0, 0), QPointF(10, 10), QPointF(20, 10)),
                                 CurveEx(QPointF(20, 10), QPointF(30, 10), QPointF(40, 0)),
                                 CurveEx(QPointF(40, 0), QPointF(40, -10)),
                                 CurveEx(QPointF(40, -10), QPointF(30, -20), QPointF(10, -20), QPointF(0, 0))};
    const ovContour c(quads, true);
    EXPECT_EQ(nodestest::textOf(c), "on 0 0, off 10 10, off 30 10, on 40 0, on 40 -10, curve 30 -20, curve 10 -20")
        << "the midpoint of two control points is implied; closing drops the repeated start";
    EXPECT_TRUE(c.isClosed());
    EXPECT_EQ(c.segments().size(), 4);
    EXPECT_EQ(nodestest::textOf(ovContour(CurveEx(QPointF(0, 0), QPointF(5, 5), QPointF(9, 9), QPointF(10, 0)))),
              "on 0 0, curve 5 5, curve 9 9, on 10 0");
    EXPECT_EQ(nodestest::textOf(ovContour(CurveEx(QPointF(0, 0), QPointF(5, 5), QPointF(10, 0)))), "on 0 0, off 5 5, on 10 0");
    EXPECT_EQ(ovContour(CurveEx()).nodesCount(), 0);
}

TEST_F(ContourMeasure, SegmentBoxIsExactAndNodeBoxHoldsTheHandles)
{
    const ovContour arch = contourOf("on 0 0, curve 0 40, curve 100 40, on 100 0", true);
    // Passing a transform, even an identity, selects the box of the curve itself; the call without
    // one measures the nodes. Here that is 30 against 40.
    const QRectF exact = arch.boundingBox(QTransform());
    EXPECT_NEAR(exact.top(), 0, 1e-12);
    EXPECT_NEAR(exact.bottom(), 30, 1e-9) << "the arch peaks at three quarters of its handles";
    EXPECT_NEAR(exact.width(), 100, 1e-12);
    EXPECT_EQ(arch.boundingBox(), QRectF(0, 0, 100, 40));
    const QRectF scaled = arch.boundingBox(QTransform::fromScale(2, -1));
    EXPECT_NEAR(scaled.top(), -30, 1e-9);
    EXPECT_NEAR(scaled.width(), 200, 1e-12);
    EXPECT_EQ(ovContour::createInstance().boundingBox(QTransform()), QRectF(0, 0, 0, 0));
}

TEST_F(ContourMeasure, MovedParametersAndSampledMeasures)
{
    const ovContour open = contourOf("on 0 0, on 100 0, on 100 100", false);
    EXPECT_EQ(open.getBoundedT(0.5, 0), 0.5);
    // Thirty units along the first line should be x = 30. The result comes from a search, so the
    // test allows a small error.
    EXPECT_NEAR(open.calculate(open.getBoundedT(0, 30)).x(), 30, 1e-3) << "the search stops within 1e-4 of the last trial";
    EXPECT_EQ(open.getBoundedT(0.5, 1000), 2) << "past the end of an open contour";
    EXPECT_EQ(open.getBoundedT(1.5, -1000), 0);
    const QPointF back = open.calculate(open.getBoundedT(1.5, -20));
    EXPECT_NEAR(std::hypot(back.x() - 100, back.y() - 50), 20, 1e-3);

    const ovContour cubic = contourOf("on 0 0, curve 0 10, curve 10 20, on 20 20, curve 30 20, curve 40 10, on 40 0", false);
    double out = 0;
    // These steps work on node numbers: 0.25 + 1 = 1.25 would fall on a handle, so the result
    // moves on to node 3 and keeps its fraction.
    EXPECT_TRUE(cubic.getNextT(0.25, 1, out)) << "a handle moves on to the node after it";
    EXPECT_EQ(out, 3.25);
    EXPECT_TRUE(cubic.getNextT(2.5, 1, out));
    EXPECT_EQ(out, 3.5);
    EXPECT_FALSE(cubic.getNextT(6.5, 1, out));
    EXPECT_TRUE(cubic.getPrevT(5.5, 0.5, out));
    EXPECT_EQ(out, 3.5) << "back over both handles";
    EXPECT_TRUE(cubic.getPrevT(3.5, 0.5, out));
    EXPECT_EQ(out, 3);

    const ovContour sq = contourOf("on 0 0, on 10 0, on 10 10, on 0 10", true);
    double square = 0, length = 0;
    QRectF box;
    // Four samples over four sides of equal parameter length hit the corners exactly, so the
    // sampled length and area have no error from cut corners.
    sq.getLengthSquareBRect(0, 4, square, length, box, 4); // samples on the corners
    EXPECT_NEAR(length, 40, 1e-9);
    EXPECT_NEAR(square, 200, 1e-9) << "a closed walk sums to twice the area";
    EXPECT_EQ(box, QRectF(0, 0, 10, 10));
    sq.getLengthSquareBRect(1, 1, square, length, box, 0);
    EXPECT_EQ(length, 0);
    EXPECT_TRUE(box.isNull());

    double r = 3, maxR = 0;
    // The limit is the shorter of the two sides at node 1, 10 against 30; the radius of 3 is below
    // it and stays.
    EXPECT_TRUE(contourOf("on 0 0, on 30 0, on 30 10", true).validateSmartR(1, r, maxR));
    EXPECT_EQ(maxR, 10);
    EXPECT_EQ(r, 3);
    EXPECT_FALSE(sq.validateSmartR(4, r, maxR));
}

TEST_F(ContourMeasure, PiecesBetweenParametersAndArcIndents)
{
    const ovContour sq = contourOf("on 0 0, on 10 0, on 10 10, on 0 10", true);
    QVector<CurveEx> got;
    // From 3.5 to 1.5 the walk passes the start, so it yields the rest of the last side, the whole
    // first side and half of the second. When both ends lie in one segment, a single piece comes
    // out.
    sq.enumerate(3.5, 1.5, [&](const CurveEx& s) { got << s; });
    ASSERT_EQ(got.size(), 3) << "through the end: half, whole, half";
    EXPECT_EQ(got[0].first(), QPointF(0, 5));
    EXPECT_EQ(got[0].last(), QPointF(0, 0));
    EXPECT_EQ(got[1].last(), QPointF(10, 0));
    EXPECT_EQ(got[2].last(), QPointF(10, 5));
    got.clear();
    sq.enumerate(0.25, 0.75, [&](const CurveEx& s) { got << s; });
    ASSERT_EQ(got.size(), 1);
    EXPECT_EQ(got[0].first(), QPointF(2.5, 0));
    EXPECT_EQ(got[0].last(), QPointF(7.5, 0));

    const ovContour open = contourOf("on 0 0, on 100 0, on 100 100", false);
    // The first side uses up 100 of the 150, and the other 50 is half of the second side, hence
    // 1.5. A negative distance walks backwards, and an open contour stops at its ends.
    const double t = open.indentParamT(0, 150, 0.1);
    EXPECT_NEAR(t, 1.5, 1e-3);
    EXPECT_NEAR(open.indentParamT(2, -50, 0.1), 1.5, 1e-3);
    EXPECT_EQ(open.indentParamT(0, 1000, 0.1), 2);
    EXPECT_EQ(open.indentParamT(1, -1000, 0.1), 0);
    // The distance exceeds the outline's length of 40, so instead of circling the answer is the
    // start plus half of the four segments: 0.5 + 2.
    EXPECT_EQ(sq.indentParamT(0.5, 1000, 0.1), 2.5) << "a closed contour answers half way round";
}

} // namespace

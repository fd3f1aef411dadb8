// Crossings between contours and with lines, containment, curve-kind conversions, fitted runs,
// the circle and nodes at extremes.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/beziersolver.h"
#include "model/contour/ovcontour.h"
#include "model/preferences/ovrestoreround.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineF>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using nodestest::contourOf;

class ContourQueries : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

double distance(const QPointF& a, const QPointF& b) { return QLineF(a, b).length(); }

QJsonArray pointsOf(const CurveEx& s)
{
    QJsonArray a;
    for (int i = 0; i < s.countPoints; ++i)
        a.append(QJsonArray{s.points[i].x(), s.points[i].y()});
    return a;
}

// The least distance from p to the contour's outline.
double distanceToOutline(const ovContour& c, const QPointF& p)
{
    double best = 1e300;
    for (const CurveEx& s : c.segments())
        best = std::min(best, BezierSolver(&s).distanceTo(p));
    return best;
}

// Every sample of a lies on b and every sample of b on a, within tolerance.
void expectSameOutline(const ovContour& a, const ovContour& b, double tolerance, const char* what)
{
    for (const auto& pair : {std::make_pair(a, b), std::make_pair(b, a)}) {
        double worst = 0;
        for (const CurveEx& s : pair.first.segments()) {
            const BezierSolver solver(&s);
            for (int i = 0; i <= 20; ++i)
                worst = std::max(worst, distanceToOutline(pair.second, solver.calc(i / 20.0)));
        }
        EXPECT_LT(worst, tolerance) << what;
    }
}

TEST_F(ContourQueries, CrossingsWithAPolygonAgreeWithFontTools)
{
    ovRestoreRound noRound(false);
    ovContour circle = ovContour::createCircle(QPointF(40, 30), 100);
    circle.setClosed(true, true);
    // A polygon over the circle: every crossing is a cubic against a line.
    const ovContour poly = contourOf("on -100 0, on 200 20, on 100 200, on -20 -90", true);
    QList<QPointF> points;
    QList<double> ta, tb;
    ASSERT_TRUE(ovContour::getIntersPointsT(poly, QTransform(), circle, QTransform(), &points, &ta, &tb));
    ASSERT_EQ(points.size(), ta.size());
    ASSERT_EQ(points.size(), tb.size());

    QJsonArray pairs;
    const QVector<CurveEx> lines = poly.segments(), arcs = circle.segments();
    for (const CurveEx& arc : arcs)
        for (const CurveEx& line : lines)
            pairs.append(QJsonArray{pointsOf(arc), pointsOf(line)});
    QByteArray out;
    ASSERT_EQ(nodestest::runOracle("line_cut_oracle.py", QJsonDocument(pairs).toJson(), &out), 0) << out.constData();
    const QJsonArray answers = QJsonDocument::fromJson(out).array();
    int expected = 0;
    for (int i = 0; i < answers.size(); ++i) {
        const int arc = i / lines.size(), line = i % lines.size();
        for (const QJsonValue& v : answers[i].toArray()) {
            const QJsonArray h = v.toArray();
            const QPointF p(h[0].toDouble(), h[1].toDouble());
            ++expected;
            int k = 0;
            while (k < points.size() && distance(points[k], p) > 1e-6)
                ++k;
            ASSERT_LT(k, points.size()) << "missed " << p.x() << "," << p.y() << " " << arc << " " << line << " "
                                        << QString::fromUtf8(out).toStdString();
            EXPECT_NEAR(tb[k], arc + h[2].toDouble(), 1e-6);
            EXPECT_NEAR(ta[k], line + h[3].toDouble(), 1e-6);
        }
    }
    EXPECT_EQ(points.size(), expected);
    EXPECT_TRUE(poly.hasIntersPoints(circle));
    EXPECT_FALSE(poly.hasIntersPoints(ovContour::createCircle(QPointF(1000, 1000), 10)));
}

TEST_F(ContourQueries, CoincidingNodesAreReportedByTheExtendedForm)
{
    ovRestoreRound noRound(false);
    const ovContour a = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    const ovContour b = contourOf("on 100 100, on 200 100, on 200 200, on 100 200", true);
    QList<QPointF> ex, t;
    QList<double> ea, eb, ta, tb;
    ovContour::getIntersPointsEx(a, QTransform(), b, QTransform(), &ex, &ea, &eb);
    ovContour::getIntersPointsT(a, QTransform(), b, QTransform(), &t, &ta, &tb);
    // The node pass adds the shared corner once, as node 2 of a and node 0 of b.
    ASSERT_EQ(ex.size(), t.size() + 1);
    EXPECT_EQ(ex.last(), QPointF(100, 100));
    EXPECT_EQ(ea.last(), 2);
    EXPECT_EQ(eb.last(), 0);

    // A copy consists of other node objects: every on-curve node of it coincides with one of a.
    const ovContour copy = a.clone();
    QList<QPointF> self;
    QList<double> sa, sb;
    ovContour::getIntersPointsT(a, QTransform(), copy, QTransform(), &self, nullptr, nullptr);
    const int cut = self.size();
    self.clear();
    ovContour::getIntersPointsEx(a, QTransform(), copy, QTransform(), &self, &sa, &sb);
    EXPECT_EQ(self.size(), cut + 4);
    // The node pass maps the nodes by the first transformation.
    QTransform shift = QTransform::fromTranslate(10, 0);
    QList<QPointF> moved;
    ovContour::getIntersPointsEx(a, shift, b, shift, &moved, nullptr, nullptr);
    EXPECT_EQ(moved.last(), QPointF(110, 100));
}

TEST_F(ContourQueries, LineCrossingsCarryTheSideTheContourComesFrom)
{
    ovRestoreRound noRound(false);
    // Counter-clockwise (y up) square and a horizontal line through it, left to right.
    const ovContour square = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    QList<QPointF> points;
    QList<double> ct, lt;
    QList<int> sides;
    ASSERT_TRUE(ovContour::getIntersLinePointsTcw(square, QLineF(-100, 40, 200, 40), &points, &ct, &lt, &sides));
    ASSERT_EQ(points.size(), 2);
    for (int k = 0; k < 2; ++k) {
        const bool right = points[k].x() > 50;
        EXPECT_NEAR(distance(points[k], QPointF(right ? 100 : 0, 40)), 0, 1e-9);
        EXPECT_NEAR(ct[k], right ? 1.4 : 3.6, 1e-9);
        EXPECT_NEAR(lt[k], right ? 200.0 / 300 : 100.0 / 300, 1e-9);
        // Going up the right side the contour comes from below the line: its right.
        EXPECT_EQ(sides[k], right ? -1 : 1);
    }
    EXPECT_FALSE(ovContour::getIntersLinePointsTcw(square, QLineF(-100, 140, 200, 140), nullptr, nullptr, nullptr,
                                                   nullptr));
}

TEST_F(ContourQueries, Containment)
{
    ovRestoreRound noRound(false);
    const ovContour square = contourOf("on 0 0, on 100 0, on 100 100, on 0 100", true);
    EXPECT_TRUE(square.contains(QPointF(50, 50)));
    EXPECT_FALSE(square.contains(QPointF(150, 50)));
    struct Case {
        const char* name;
        const char* other;
        bool inside;
    };
    const Case cases[] = {
        {"well inside", "on 20 20, on 80 20, on 80 80, on 20 80", true},
        {"touching along an edge", "on 0 20, on 50 20, on 50 80, on 0 80", true},
        {"the same square", "on 0 0, on 100 0, on 100 100, on 0 100", true},
        {"crossing the edge", "on -10 20, on 50 20, on 50 80, on -10 80", false},
        {"outside", "on 200 20, on 250 20, on 250 80, on 200 80", false},
    };
    for (const Case& k : cases)
        EXPECT_EQ(square.contains(contourOf(k.other, true)), k.inside) << k.name;
    EXPECT_FALSE(ovContour().contains(square));
    EXPECT_FALSE(square.contains(ovContour()));
}

TEST_F(ContourQueries, CircleHasItsHandlesAtTheKappaDistance)
{
    ovRestoreRound noRound(false);
    ovContour c = ovContour::createCircle(QPointF(0, 0), 100);
    ASSERT_EQ(c.nodesCount(), 13);
    EXPECT_FALSE(c.isClosed());
    EXPECT_EQ(c.at(1).point(), QPointF(-100, -55.197));
    EXPECT_EQ(c.at(2).point(), QPointF(-55.197, -100));
    EXPECT_TRUE(c.at(3).isSmooth());
    EXPECT_TRUE(c.at(1).isCurve());
    c.setClosed(true, true);
    EXPECT_EQ(c.nodesCount(), 12);
    // Its on-curve nodes lie on the extremes already.
    const QString before = nodestest::textOf(c);
    c.nodesAtExtremes(true, true, true, 7, false);
    EXPECT_EQ(nodestest::textOf(c), before);
    EXPECT_EQ(c.getPolygonF().size(), 12);
    EXPECT_EQ(c.getPolygonF().at(1), QPointF(-100, -55.197));
}

TEST_F(ContourQueries, NodesAtExtremesSplitWithoutMovingTheOutline)
{
    ovRestoreRound noRound(false);
    // One cubic bulging past both of its ends in x and y.
    const char* text = "on 0 0, curve -60 120, curve 260 160, on 200 0";
    const ovContour c = contourOf(text, true);
    const ovContour ref = contourOf(text, true);
    c.at(3).setName("end");
    c.nodesAtExtremes(true, true, false, 7, false);
    ASSERT_GT(c.nodesCount(), ref.nodesCount());
    expectSameOutline(c, ref, 1e-3, "split");
    // Each new on-curve node is an extreme of the original cubic: the derivative vanishes in x or y.
    const ts::Curve k(ts::Point(0, 0), ts::Point(-60, 120), ts::Point(260, 160), ts::Point(200, 0));
    int added = 0;
    for (const ovNode& n : c.nodes()) {
        if (!n.isOn() || n.point() == QPointF(0, 0) || n.point() == QPointF(200, 0))
            continue;
        ++added;
        EXPECT_TRUE(n.isSmooth());
        double best = 1, at = 0;
        for (int i = 0; i <= 100000; ++i) {
            const ts::Point p = k.point(i / 100000.0);
            const double dd = distance(QPointF(p.x, p.y), n.point());
            if (dd < best)
                best = dd, at = i / 100000.0;
        }
        const ts::Point d = k.d1(at);
        EXPECT_LT(std::min(std::fabs(d.x), std::fabs(d.y)), 0.05 * std::hypot(d.x, d.y)) << n.x() << "," << n.y();
    }
    // x: one minimum and one maximum inside the cubic, y: one maximum.
    EXPECT_EQ(added, 3);
    ovNode named;
    EXPECT_TRUE(c.findNode(named, "end"));
    EXPECT_EQ(named.point(), QPointF(200, 0));

    // With the cubic unselected and only selected segments asked for, nothing happens.
    const ovContour s = contourOf(text, true);
    s.nodesAtExtremes(true, true, false, 7, true);
    EXPECT_EQ(s.nodesCount(), 4);
    // Short segments are left alone.
    const ovContour small = contourOf("on 0 0, curve -0.6 1.2, curve 2.6 1.6, on 2 0", true);
    small.nodesAtExtremes(true, true, false, 7, false);
    EXPECT_EQ(small.nodesCount(), 4);
}

TEST_F(ContourQueries, ExtremeNextToTheStartIsNotAddedAfterALine)
{
    ovRestoreRound noRound(false);
    // The cubic from (100, 0) reaches its least x 1.2 units from its start.
    const ovContour c = contourOf("on 0 0, on 100 0, curve 96 40, curve 100 100, on 200 100, on 200 -50", true);
    c.nodesAtExtremes(true, false, false, 7, false);
    int on = 0;
    for (const ovNode& n : c.nodes())
        on += n.isOn();
    EXPECT_EQ(on, 4) << nodestest::textOf(c).toStdString();
}

TEST_F(ContourQueries, CurveKindConversions)
{
    ovRestoreRound noRound(false);
    // One quadratic to a cubic: exact, with the handles at two thirds towards the control point.
    const ovContour q = contourOf("on 0 0, off 60 90, on 120 0", false);
    EXPECT_TRUE(q.isTT());
    const ovContour ref = contourOf("on 0 0, off 60 90, on 120 0", false);
    q.convertTTtoCurve();
    EXPECT_FALSE(q.isTT());
    ASSERT_EQ(nodestest::textOf(q), QStringLiteral("on 0 0, curve 40 60, curve 80 60, on 120 0"));
    q.at(0).setName("start");

    // Back to quadratics within the tolerance, names kept where the node stays.
    const ovContour cubic = contourOf("on 0 0, curve 10 120, curve 250 140, on 300 0", false);
    const ovContour original = contourOf("on 0 0, curve 10 120, curve 250 140, on 300 0", false);
    cubic.at(3).setName("end");
    cubic.toSplines(1, false);
    EXPECT_TRUE(cubic.isTT());
    for (const ovNode& n : cubic.nodes())
        EXPECT_FALSE(n.isCurve());
    expectSameOutline(cubic, original, 1.5, "to quadratics");
    ovNode named;
    EXPECT_TRUE(cubic.findNode(named, "end"));
    // toBeziers and toSplines leave contours without the kind they convert alone.
    const QString lines = nodestest::textOf(ref);
    ref.toSplines(1, false);
    EXPECT_EQ(nodestest::textOf(ref), lines);
    cubic.toBeziers(1);
    EXPECT_FALSE(cubic.isTT());
    expectSameOutline(cubic, original, 1.5, "back to cubics");
}

TEST_F(ContourQueries, ConvertRangeToCurveFitsTheRun)
{
    ovRestoreRound noRound(false);
    const char* text = "on 0 0, off 40 80, off 120 100, off 200 80, on 240 0, on 120 -50";
    const ovContour c = contourOf(text, true);
    const ovContour ref = contourOf(text, true);
    const ovNode from = c.at(0), to = c.at(4);
    ASSERT_TRUE(c.convertRangeToCurve(from, to));
    EXPECT_EQ(c.at(0), from);
    EXPECT_TRUE(c.hasNode(to));
    EXPECT_FALSE(c.isTT());
    expectSameOutline(c, ref, 1.0, "fitted");
    // From a handle the run goes back to its on-curve node.
    const ovContour d = contourOf(text, true);
    ASSERT_TRUE(d.convertSegmentToCurve(2));
    EXPECT_FALSE(d.isTT());
    expectSameOutline(d, ref, 1.0, "fitted from a handle");
}

} // namespace

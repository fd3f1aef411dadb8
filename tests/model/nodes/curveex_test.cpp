// Single curve segments: evaluation against the closed forms, halves, pieces, bounds and areas
// against fontTools, and the joint and handle edits.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/curveex.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

namespace {

// countPoints tells the kind of segment: 2 for a line, 3 for a quadratic, 4 for a cubic. Only that
// many points are sent.
QJsonArray pointsJson(const CurveEx& c)
{
    QJsonArray a;
    for (int i = 0; i < c.countPoints; ++i)
        a.append(QJsonArray{c.points[i].x(), c.points[i].y()});
    return a;
}

// The size assertion returns from this helper alone, so on a mismatch the points are not indexed
// and the calling test goes on. The label and the case number identify the failing curve, as the
// helper is shared by halves and pieces.
void expectPoints(const CurveEx& c, const QJsonArray& expected, double tol, const char* what, int k)
{
    ASSERT_EQ(c.countPoints, expected.size()) << what << " case " << k;
    for (int i = 0; i < c.countPoints; ++i) {
        EXPECT_NEAR(c.points[i].x(), expected[i].toArray()[0].toDouble(), tol) << what << " case " << k << " point " << i;
        EXPECT_NEAR(c.points[i].y(), expected[i].toArray()[1].toDouble(), tol) << what << " case " << k << " point " << i;
    }
}

// t0 and t1 bound the piece that is cut out with copy() and by the oracle.
struct Seg {
    CurveEx c;
    double t0, t1;
};

std::vector<Seg> segments()
{
    return {
        {CurveEx(QPointF(0, 0), QPointF(10, 40), QPointF(90, 40), QPointF(100, 0)), 0.2, 0.7},
        {CurveEx(QPointF(0, 0), QPointF(100, 100), QPointF(0, 100), QPointF(100, 0)), 0.1, 0.95},
        {CurveEx(QPointF(-50, 20), QPointF(200, -300), QPointF(-180, 400), QPointF(60, 10)), 0.3, 0.31},
        {CurveEx(QPointF(5, 5), QPointF(5, 5), QPointF(60, 80), QPointF(90, 10)), 0.0, 0.5},
        {CurveEx(QPointF(0, 0), QPointF(50, 80), QPointF(100, 0)), 0.25, 0.75},
        {CurveEx(QPointF(10, -10), QPointF(-40, 30), QPointF(70, 70)), 0.6, 0.9},
    };
}

// Zero when the vectors are parallel, whether they point the same way or opposite ways. A test
// that cares about the sense needs a dot product as well.
double cross(const QPointF& a, const QPointF& b) { return a.x() * b.y() - a.y() * b.x(); }

TEST(CurveEx, HalvesPiecesBoundsAndAreasAgreeWithFontTools)
{
    const std::vector<Seg> segs = segments();
    // All segments go to the oracle in one run and the answers come back in the same order, so
    // they are matched by index. The size check below guards that pairing.
    QJsonArray input;
    for (const Seg& s : segs)
        input.append(QJsonObject{{"points", pointsJson(s.c)}, {"t0", s.t0}, {"t1", s.t1}});
    QByteArray out;
    ASSERT_EQ(nodestest::runOracle("curve_oracle.py", QJsonDocument(input).toJson(), &out), 0) << out.constData();
    const QJsonArray answers = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(answers.size(), int(segs.size()));
    for (size_t k = 0; k < segs.size(); ++k) {
        const CurveEx& c = segs[k].c;
        const QJsonObject a = answers[int(k)].toObject();
        CurveEx first, second;
        ASSERT_TRUE(c.split(first, second));
        expectPoints(first, a["halves"].toArray()[0].toArray(), 1e-9, "first half", int(k));
        expectPoints(second, a["halves"].toArray()[1].toArray(), 1e-9, "second half", int(k));
        expectPoints(c.copy(segs[k].t0, segs[k].t1), a["piece"].toArray(), 1e-9, "piece", int(k));

        ts::Rect r;
        c.updateBoundingBox(&r, QTransform());
        // The order is left, bottom, right, top, with bottom as the smaller y.
        const QJsonArray b = a["bounds"].toArray();
        EXPECT_NEAR(r.left, b[0].toDouble(), 1e-6) << k;
        EXPECT_NEAR(r.bottom, b[1].toDouble(), 1e-6) << k;
        EXPECT_NEAR(r.right, b[2].toDouble(), 1e-6) << k;
        EXPECT_NEAR(r.top, b[3].toDouble(), 1e-6) << k;

        // The tolerance grows with the area, since rounding does too: an area of 3000 allows
        // 0.003, while areas under 1 keep a floor of 1e-6.
        EXPECT_NEAR(c.area(), a["area"].toDouble(), 1e-6 * std::max(1.0, std::fabs(c.area()))) << k;
    }
}

TEST(CurveEx, PointsAndCoefficientsFollowTheClosedForms)
{
    const CurveEx cubic(QPointF(0, 0), QPointF(10, 40), QPointF(90, 40), QPointF(100, 0));
    const CurveEx quad(QPointF(0, 0), QPointF(50, 80), QPointF(100, 0));
    const CurveEx line(QPointF(1, 2), QPointF(11, -8));
    // 1.5 lies outside the segment, so calc and direction must continue the polynomial and not
    // clamp t to 1.
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.9, 1.0, 1.5}) {
        const double u = 1 - t;
        // The Bernstein form is written out here as an independent reference. At t = 0.5 x is (30
        // + 270 + 100) / 8 = 50 and y is (120 + 120) / 8 = 30.
        const QPointF b3 = u * u * u * cubic.points[0] + 3 * u * u * t * cubic.points[1] +
                           3 * u * t * t * cubic.points[2] + t * t * t * cubic.points[3];
        EXPECT_NEAR(cubic.calc(t).x(), b3.x(), 1e-9);
        EXPECT_NEAR(cubic.calc(t).y(), b3.y(), 1e-9);
        // The same cubic in powers of t: A is (-140, 0), B (210, -120), C (30, 120) and D the
        // start point. At t = 0.5 x is -17.5 + 52.5 + 15 = 50, as in the Bernstein form.
        QPointF A, B, C, D;
        cubic.getABCD(A, B, C, D);
        const QPointF poly = ((A * t + B) * t + C) * t + D;
        EXPECT_NEAR(poly.x(), b3.x(), 1e-9);
        EXPECT_NEAR(poly.y(), b3.y(), 1e-9);
        const QPointF b2 = u * u * quad.points[0] + 2 * t * u * quad.points[1] + t * t * quad.points[2];
        EXPECT_NEAR(quad.calc(t).x(), b2.x(), 1e-9);
        EXPECT_NEAR(quad.calc(t).y(), b2.y(), 1e-9);
        EXPECT_EQ(line.calc(t), line.points[0] + t * (line.points[1] - line.points[0]));
        // The direction is the unit first derivative.
        const QPointF d = 3 * u * u * (cubic.points[1] - cubic.points[0]) + 6 * u * t * (cubic.points[2] - cubic.points[1]) +
                          3 * t * t * (cubic.points[3] - cubic.points[2]);
        const QPointF dir = cubic.direction(t);
        EXPECT_NEAR(std::hypot(dir.x(), dir.y()), 1, 1e-9);
        // The cross product scales with the length of the derivative, so the tolerance does as
        // well.
        EXPECT_NEAR(cross(dir, d), 0, 1e-6 * std::hypot(d.x(), d.y()));
    }
    // A curve without points gives the origin and a null direction instead of reading its points.
    EXPECT_EQ(CurveEx().calc(0.5), QPointF());
    EXPECT_EQ(CurveEx().direction(0.5), QPointF());
}

TEST(CurveEx, StraightFontDataCubicsBecomeLines)
{
    // The second case has handles 0.05 off the chord and still becomes a line, while handles 20
    // off keep the third a cubic.
    struct Case {
        ts::Curve c;
        int count;
    } cases[] = {
        {ts::Curve(ts::Point(0, 0), ts::Point(30, 0), ts::Point(60, 0), ts::Point(100, 0)), 2},
        {ts::Curve(ts::Point(0, 0), ts::Point(0.1, 0.05), ts::Point(0.2, -0.05), ts::Point(0.3, 0)), 2},
        {ts::Curve(ts::Point(0, 0), ts::Point(30, 20), ts::Point(60, 20), ts::Point(100, 0)), 4},
    };
    for (const Case& k : cases) {
        const CurveEx c(k.c);
        EXPECT_EQ(c.countPoints, k.count);
        // A cubic reduced to a line must keep its true ends, so last() is q3 even though only two
        // points remain.
        EXPECT_EQ(c.first(), QPointF(k.c.q0.x, k.c.q0.y));
        EXPECT_EQ(c.last(), QPointF(k.c.q3.x, k.c.q3.y));
        EXPECT_EQ(c.leftIdx, -1);
        EXPECT_EQ(c.paramT, -1);
    }
}

TEST(CurveEx, CopiesReversalsAndBoxes)
{
    // The first handle lies on the start point, and each index gets its own value so that the
    // checks show which ones a copy keeps.
    CurveEx c(QPointF(0, 0), QPointF(0, 0), QPointF(60, 80), QPointF(90, 10));
    c.leftIdx = 3;
    c.rightIdx = 6;
    c.paramT = 2;
    c.contourIx = 7;
    // A full copy keeps the shape and contourIx but starts its own numbering, with leftIdx 0 and
    // paramT -1. It still equals the source, so equality does not look at those indexes.
    const CurveEx whole = c.copy(0, 1);
    EXPECT_TRUE(whole == c);
    EXPECT_EQ(whole.leftIdx, 0);
    EXPECT_EQ(whole.paramT, -1);
    EXPECT_EQ(whole.contourIx, 7);
    EXPECT_TRUE(c.copy(1, 0) == c.reversed());
    EXPECT_EQ(c.reversed().points[0], QPointF(90, 10));
    // A backwards piece is the forward piece reversed.
    const CurveEx backwards = c.copy(0.7, 0.2).reversed(), forwards = c.copy(0.2, 0.7);
    for (int i = 0; i < 4; ++i)
        EXPECT_LT((backwards.points[i] - forwards.points[i]).manhattanLength(), 1e-9) << i;

    // The box spans the control points, not the curve's tight bounds: y reaches the handle at 80.
    // It is widened by 0.01 on each side, which gives 90.02 by 80.02.
    EXPECT_EQ(c.brect, QRectF(-0.01, -0.01, 90.02, 80.02)) << "a retracted handle keeps the start inside";
    const CurveEx flat(QPointF(0, 5), QPointF(10, 5));
    // The margin alone gives a horizontal line a height, so its box is not empty.
    EXPECT_NEAR(flat.brect.height(), 0.02, 1e-12);

    CurveEx empty;
    empty.leftIdx = 4;
    empty.paramT = 9;
    // With no points to turn round, the indexes come through unchanged.
    const CurveEx r = empty.reversed();
    EXPECT_EQ(r.leftIdx, 4);
    EXPECT_EQ(r.paramT, 9);
    CurveEx a, b;
    a.leftIdx = 11;
    // A failed split must leave its outputs alone, which the 11 set beforehand shows.
    EXPECT_FALSE(empty.split(a, b));
    EXPECT_EQ(a.leftIdx, 11);

    CurveEx h1, h2;
    ASSERT_TRUE(flat.split(h1, h2));
    EXPECT_EQ(h1.countPoints, 2);
    EXPECT_EQ(h1.last(), QPointF(5, 5));
    EXPECT_EQ(h2.first(), QPointF(5, 5));

    // Both trace the same straight stretch, but a line and a cubic are not equal. Unlike the
    // constructor from font data, this one does not reduce a straight cubic.
    EXPECT_FALSE(CurveEx(QPointF(0, 0), QPointF(10, 0)) == CurveEx(QPointF(0, 0), QPointF(3, 0), QPointF(7, 0), QPointF(10, 0)));
    // With 1 as the second argument, the result is the straight distance between the ends, 30,
    // however far the handles reach.
    EXPECT_NEAR(lengthCurve(CurveEx(QPointF(0, 0), QPointF(0, 50), QPointF(30, 50), QPointF(30, 0)), 1), 30, 1e-12);

    QList<QPointF> pts;
    CurveEx(QPointF(0, 0), QPointF(5, 5), QPointF(10, 0)).getPoints(pts);
    flat.getPoints(pts);
    // Each segment appends four points whatever its kind: a quadratic repeats its control point
    // and a line repeats both ends. The list is added to, not cleared.
    EXPECT_EQ(pts, (QList<QPointF>{{0, 0}, {5, 5}, {5, 5}, {10, 0}, {0, 5}, {0, 5}, {10, 5}, {10, 5}}));
}

TEST(CurveEx, NearestExtremumSkipsTheEnds)
{
    // x has its extremum at t = 0.5 only.
    const CurveEx arch(QPointF(0, 0), QPointF(0, 40), QPointF(100, 40), QPointF(100, 0));
    // Here y is 120t(1 - t), which peaks at 30 when t is 0.5, and x stands still only at the ends.
    // Those are skipped, so a search from 0.1 gives 0.5 and not the closer 0.
    EXPECT_NEAR(arch.getNearestExtremum(0.1, false), 0.5, 1e-9);
    // Both handles lie on their ends, so x stands still only at t = 0 and t = 1 and y is constant.
    // With the ends left out, the answer is -1, as it is for a line.
    const CurveEx retracted(QPointF(0, 0), QPointF(0, 0), QPointF(100, 0), QPointF(100, 0));
    EXPECT_EQ(retracted.getNearestExtremum(0.5, false), -1);
    EXPECT_EQ(CurveEx(QPointF(0, 0), QPointF(1, 1)).getNearestExtremum(0.5, true), -1);
}

TEST(CurveEx, ImproveBalancesArchesAndRefusesEsCurves)
{
    CurveEx arch(QPointF(0, 0), QPointF(10, 30), QPointF(80, 40), QPointF(100, 0));
    const CurveEx before = arch;
    ASSERT_TRUE(arch.improve(1.0));
    QPointF x;
    // QLineF treats both lines as unbounded, so the handles need not reach each other. They meet
    // at (40, 120), which puts the first handle at 1/4 of its way and the second at 1/3 before the
    // call. Improving must make the two fractions equal.
    QLineF(before.points[0], before.points[1]).intersects(QLineF(before.points[3], before.points[2]), &x);
    const double f1 = std::hypot(arch.points[1].x(), arch.points[1].y()) / std::hypot(x.x(), x.y());
    const double f2 = std::hypot(arch.points[2].x() - 100, arch.points[2].y()) / std::hypot(x.x() - 100, x.y());
    EXPECT_NEAR(f1, f2, 1e-9) << "both handles go the same fraction of their way";
    EXPECT_NEAR(cross(arch.points[1], before.points[1]), 0, 1e-9) << "the first handle stays on its line";
    // The handles lie on opposite sides of the chord. Such a curve is refused and must come back
    // untouched.
    CurveEx es(QPointF(0, 0), QPointF(30, 30), QPointF(70, -30), QPointF(100, 0));
    const CurveEx esBefore = es;
    EXPECT_FALSE(es.improve(1.0));
    EXPECT_TRUE(es == esBefore);
}

TEST(CurveEx, JointTests)
{
    // The joint tests are called on the later segment with the earlier one as argument. Here both
    // handles at (100, 100) are vertical and on opposite sides of it, so the joint is smooth.
    const CurveEx in(QPointF(0, 0), QPointF(50, -20), QPointF(100, 50), QPointF(100, 100));
    const CurveEx out(QPointF(100, 100), QPointF(100, 150), QPointF(50, 200), QPointF(0, 200));
    EXPECT_TRUE(out.smooth(in));
    // Leaves the joint at 45 degrees while the incoming handle is vertical.
    const CurveEx kink(QPointF(100, 100), QPointF(150, 150), QPointF(50, 200), QPointF(0, 200));
    EXPECT_FALSE(kink.smooth(in));
    const CurveEx down(QPointF(0, 100), QPointF(0, 150), QPointF(50, 200), QPointF(100, 200));
    const CurveEx up(QPointF(-100, 200), QPointF(-50, 200), QPointF(0, 150), QPointF(0, 100));
    EXPECT_TRUE(down.extremum(up)) << "x runs the same way on both sides of a vertical joint";
    // Now x comes from -100 to 0 and returns to -100, so the answer changes although both handles
    // are still vertical.
    const CurveEx back(QPointF(0, 100), QPointF(0, 150), QPointF(-50, 200), QPointF(-100, 200));
    EXPECT_FALSE(back.extremum(up));
    EXPECT_FALSE(kink.extremum(in)) << "handles neither both vertical nor both horizontal";
    const CurveEx line(QPointF(100, 100), QPointF(0, 0));
    EXPECT_FALSE(line.extremum(in));
    // Containment needs both ends of the argument on the line and within it: 2 to 8 fits into 0 to
    // 10, 18 lies beyond the end, and a shift of 1 in y takes the segment off the line.
    EXPECT_TRUE(CurveEx(QPointF(0, 0), QPointF(10, 0)).containOnLine(CurveEx(QPointF(2, 0), QPointF(8, 0))));
    EXPECT_FALSE(CurveEx(QPointF(0, 0), QPointF(10, 0)).containOnLine(CurveEx(QPointF(2, 0), QPointF(18, 0))));
    EXPECT_FALSE(CurveEx(QPointF(0, 0), QPointF(10, 0)).containOnLine(CurveEx(QPointF(2, 1), QPointF(8, 1))));
    EXPECT_TRUE(CurveEx(QPointF(0, 0), QPointF(50, 100), QPointF(50, -100), QPointF(100, 0)).mayBeSelfIntersected() == false);
    // The two handle legs cross at (50, 50). In the curve above, the handles go to opposite sides
    // of the chord and their legs do not meet.
    EXPECT_TRUE(CurveEx(QPointF(0, 0), QPointF(100, 100), QPointF(0, 100), QPointF(100, 0)).mayBeSelfIntersected());
}

TEST(CurveEx, SmoothCurvatureLinesTheHandlesUpAtTheJoint)
{
    // The second round puts the far handle of b at (200.2, 0.2), only about 0.28 from its end, to
    // try a nearly retracted handle.
    for (bool retracted : {false, true}) {
        CurveEx a(QPointF(0, 0), QPointF(0, 40), QPointF(60, 100), QPointF(100, 100));
        CurveEx b(QPointF(100, 100), QPointF(150, 100), QPointF(200, retracted ? 0.2 : 60), QPointF(200, 0));
        if (retracted)
            b.points[2] = QPointF(200.2, 0.2);
        // Both segments can change here, so the checks below read the handles of a and b after the
        // call.
        a.smoothCurvature(b, true);
        const QPointF joint(100, 100);
        EXPECT_NEAR(cross(joint - a.points[2], b.points[1] - joint), 0, 1e-6) << "collinear handles, retracted " << retracted;
        // Rules out handles that are collinear but fold back on each other, which the cross
        // product cannot tell from a smooth joint.
        EXPECT_GT(QPointF::dotProduct(joint - a.points[2], b.points[1] - joint), 0);
    }
}

} // namespace

// How two segments run along each other: the overlap codes and their break points, by the
// definition: both parameter intervals of a shared run map onto the same points.
#include "model/contour/beziersolver.h"
#include "model/contour/curveex.h"
#include "model/contour/curveintersect.h"
#include "model/contour/overlapex.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

double dist(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

TEST(Overlap, CodesAndBreakPoints)
{
    const CurveEx line(QPointF(0, 0), QPointF(100, 0));
    const CurveEx cubic(QPointF(0, 0), QPointF(0, 100), QPointF(100, 100), QPointF(100, 0));
    struct Case {
        const char* name;
        CurveEx a, b;
        int code;
        QList<double> la, lb;
    } cases[] = {
        {"line with itself", line, line, 4, {}, {}},
        {"line with its reverse", line, line.reversed(), 4, {}, {}},
        {"cubic with itself", cubic, cubic, 4, {}, {}},
        {"cubic with its reverse", cubic, cubic.reversed(), 4, {}, {}},
        {"lines end to start", line, CurveEx(QPointF(100, 0), QPointF(200, 50)), 3, {1}, {0}},
        {"lines start to start", line, CurveEx(QPointF(0, 0), QPointF(-50, 50)), 2, {0}, {0}},
        {"short line inside a long one", line, CurveEx(QPointF(20, 0), QPointF(60, 0)), 6, {0, 0.2, 0.6, 1},
         {-1, 0, 1, -1}},
        {"short line inside, reversed", line, CurveEx(QPointF(60, 0), QPointF(20, 0)), 6, {0, 0.2, 0.6, 1},
         {-1, 1, 0, -1}},
        {"long line along a short one", CurveEx(QPointF(20, 0), QPointF(60, 0)), line, 5, {-1, 0, 1, -1},
         {0, 0.2, 0.6, 1}},
        {"partial overlap", line, CurveEx(QPointF(50, 0), QPointF(150, 0)), 7, {0, 0.5, 1, -1}, {-1, 0, 0.5, 1}},
        {"apart", line, CurveEx(QPointF(0, 10), QPointF(100, 10)), 0, {}, {}},
        {"a crossing is no overlap", line, CurveEx(QPointF(50, -50), QPointF(50, 50)), 0, {}, {}},
    };
    for (const Case& c : cases) {
        QList<QPointF> points;
        QList<double> la, lb;
        EXPECT_EQ(OverlapEx(0.1).process(c.a, c.b, points, la, lb), c.code) << c.name;
        ASSERT_EQ(la.size(), c.la.size()) << c.name;
        ASSERT_EQ(lb.size(), c.lb.size()) << c.name;
        for (int k = 0; k < la.size(); ++k) {
            EXPECT_NEAR(la[k], c.la[k], 1e-9) << c.name << " entry " << k;
            EXPECT_NEAR(lb[k], c.lb[k], 1e-9) << c.name << " entry " << k;
            // Where a break point lies on both, both parameters give the same point.
            if (la[k] >= 0 && lb[k] >= 0)
                EXPECT_LT(dist(c.a.calc(la[k]), c.b.calc(lb[k])), 1e-9) << c.name;
        }
        EXPECT_EQ(points.size(), c.code ? la.size() : 0) << c.name;
    }
}

TEST(Overlap, ACubicAlongItsOwnPieceAndCloseness)
{
    const CurveEx cubic(QPointF(0, 0), QPointF(0, 100), QPointF(100, 100), QPointF(100, 0));
    const CurveEx middle = cubic.copy(0.25, 0.75);
    QList<double> la, lb;
    EXPECT_EQ(OverlapEx(0.1).process(middle, cubic, la, lb), OverlapEx::FirstAlongSecond);
    ASSERT_EQ(lb.size(), 4);
    // The shared run: from 0.25 to 0.75 on the cubic, all of the piece; both map to one path.
    EXPECT_NEAR(lb[1], 0.25, 1e-6);
    EXPECT_NEAR(lb[2], 0.75, 1e-6);
    const BezierSolver whole(&cubic), part(&middle);
    for (int i = 0; i <= 10; ++i) {
        const double u = i / 10.0;
        EXPECT_LT(whole.distanceTo(part.calc(u)), 1e-6);
    }
    EXPECT_TRUE(middle.isCloseTo(cubic));
    EXPECT_TRUE(cubic.isCloseTo(middle));
    EXPECT_FALSE(cubic.isCloseTo(CurveEx(QPointF(0, 0), QPointF(100, 0))));
    // Cubics running along each other report no crossings.
    QList<QPointF> points;
    EXPECT_FALSE(exCutCubicByCubic(cubic, middle, &points, nullptr, nullptr, false));
    EXPECT_TRUE(points.isEmpty());
}

} // namespace

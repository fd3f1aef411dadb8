// Crossings of segment pairs in every pairing of lines, quadratics and cubics, against fontTools'
// bezierTools, and the cutters' own rules at shared ends, tangents and with contour indexes.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/beziersolver.h"
#include "model/contour/curveex.h"
#include "model/contour/curveintersect.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <vector>

namespace {

CurveEx seg(std::initializer_list<QPointF> p)
{
    const std::vector<QPointF> v(p);
    switch (v.size()) {
    case 2: return CurveEx(v[0], v[1]);
    case 3: return CurveEx(v[0], v[1], v[2]);
    default: return CurveEx(v[0], v[1], v[2], v[3]);
    }
}

double dist(const QPointF& a, const QPointF& b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

QJsonArray pointsJson(const CurveEx& c)
{
    QJsonArray a;
    for (int i = 0; i < c.countPoints; ++i)
        a.append(QJsonArray{c.points[i].x(), c.points[i].y()});
    return a;
}

struct Pair {
    const char* name;
    CurveEx a, b;
};

std::vector<Pair> pairs()
{
    return {
        {"line x line", seg({{0, 0}, {100, 100}}), seg({{0, 100}, {100, 0}})},
        {"line x line near miss", seg({{0, 0}, {40, 40}}), seg({{0, 100}, {100, 0}})},
        {"line x line parallel", seg({{0, 0}, {100, 0}}), seg({{0, 10}, {100, 10}})},
        {"quad x line twice", seg({{0, 0}, {50, 100}, {100, 0}}), seg({{-10, 30}, {110, 20}})},
        {"line x quad", seg({{-10, 30}, {110, 20}}), seg({{0, 0}, {50, 100}, {100, 0}})},
        {"quad x vertical line", seg({{0, 0}, {50, 100}, {100, 0}}), seg({{30, -10}, {30, 90}})},
        {"quad x line near miss", seg({{0, 0}, {50, 100}, {100, 0}}), seg({{0, 60}, {100, 60}})},
        {"cubic x line three times", seg({{0, 0}, {30, 200}, {70, -200}, {100, 0}}), seg({{-10, 5}, {110, -5}})},
        {"line x cubic", seg({{-10, 5}, {110, -5}}), seg({{0, 0}, {30, 200}, {70, -200}, {100, 0}})},
        {"cubic x line near miss", seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}}), seg({{0, 80}, {100, 80}})},
        {"quad x quad", seg({{0, 0}, {50, 100}, {100, 0}}), seg({{0, 60}, {50, -40}, {100, 60}})},
        {"quad x quad near miss", seg({{0, 0}, {50, 50}, {100, 0}}), seg({{0, 100}, {50, 40}, {100, 100}})},
        {"quad x cubic", seg({{0, 0}, {50, 100}, {100, 0}}), seg({{0, 50}, {30, -20}, {70, 120}, {100, 30}})},
        {"cubic x quad", seg({{0, 50}, {30, -20}, {70, 120}, {100, 30}}), seg({{0, 0}, {50, 100}, {100, 0}})},
        {"cubic x cubic", seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}}), seg({{0, 50}, {100, 40}, {0, 30}, {100, 20}})},
        {"cubic x cubic four times", seg({{0, 0}, {30, 300}, {70, -200}, {100, 100}}),
         seg({{0, 100}, {30, -200}, {70, 300}, {100, 0}})},
        {"cubic x cubic tangent", seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
         seg({{0, 150}, {0, 50}, {100, 50}, {100, 150}})},
        {"cubic x cubic shared end", seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
         seg({{100, 0}, {150, 100}, {200, 100}, {200, 0}})},
        {"cubic x cubic near miss", seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}}),
         seg({{0, 200}, {0, 120}, {100, 120}, {100, 200}})},
    };
}

TEST(CurveIntersect, CrossingsAgreeWithFontTools)
{
    const std::vector<Pair> cases = pairs();
    QJsonArray input;
    for (const Pair& p : cases)
        input.append(QJsonArray{pointsJson(p.a), pointsJson(p.b)});
    QByteArray out;
    ASSERT_EQ(nodestest::runOracle("intersect_oracle.py", QJsonDocument(input).toJson(), &out), 0) << out.constData();
    const QJsonArray answers = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(answers.size(), int(cases.size()));
    for (size_t k = 0; k < cases.size(); ++k) {
        const Pair& p = cases[k];
        QList<QPointF> points;
        QList<double> ta, tb;
        const bool any = exCutCurves(p.a, p.b, &points, &ta, &tb, false);
        ASSERT_EQ(ta.size(), points.size());
        ASSERT_EQ(tb.size(), points.size());
        const QJsonObject answer = answers[int(k)].toObject();
        const QJsonArray ft = answer["ft"].toArray(), dense = answer["dense"].toArray();
        auto nearest = [&points](const QPointF& x) {
            double best = 1e300;
            for (const QPointF& q : points)
                best = std::min(best, dist(q, x));
            return best;
        };
        const bool exact = p.a.countPoints == 2 || p.b.countPoints == 2;
        const bool chords = p.a.countPoints == 3 && p.b.countPoints == 3;
        if (exact) {
            // A line takes part: closed forms on both sides, crossing for crossing.
            EXPECT_EQ(any, !ft.isEmpty()) << p.name;
            EXPECT_EQ(points.size(), ft.size()) << p.name;
            for (const QJsonValue& v : ft) {
                const QJsonArray e = v.toArray();
                const QPointF x(e[0].toDouble(), e[1].toDouble());
                int best = 0;
                for (int i = 1; i < points.size(); ++i)
                    if (dist(points[i], x) < dist(points[best], x))
                        best = i;
                ASSERT_FALSE(points.isEmpty()) << p.name;
                // fontTools rounds curve parameters to six decimals, which moves its point by up to
                // the speed of the curve times 5e-7.
                const QPointF da = BezierSolver(&p.a).derivative(ta[best]);
                const QPointF db = BezierSolver(&p.b).derivative(tb[best]);
                const double slack = 1e-6 * (1 + std::hypot(da.x(), da.y()) + std::hypot(db.x(), db.y()));
                EXPECT_LT(dist(points[best], x), slack) << p.name << " at " << x.x() << "," << x.y();
                EXPECT_NEAR(ta[best], e[2].toDouble(), 1e-6) << p.name;
                EXPECT_NEAR(tb[best], e[3].toDouble(), 1e-6) << p.name;
            }
        } else {
            // Curve pairs: every crossing of the dense polylines is found, nothing else; fontTools'
            // coarser crossings lie near ours.
            EXPECT_EQ(points.size(), dense.size()) << p.name;
            for (const QJsonValue& v : dense) {
                const QJsonArray e = v.toArray();
                EXPECT_LT(nearest(QPointF(e[0].toDouble(), e[1].toDouble())), chords ? 0.02 : 1e-3) << p.name;
            }
            for (const QJsonValue& v : ft) {
                const QJsonArray e = v.toArray();
                EXPECT_LT(nearest(QPointF(e[0].toDouble(), e[1].toDouble())), 0.05) << p.name;
            }
        }
        // Each crossing lies on both segments at its parameters (the second quadratic of a
        // quadratic pair is met through its chords).
        const BezierSolver sa(&p.a), sb(&p.b);
        for (int i = 0; i < points.size(); ++i) {
            EXPECT_LT(dist(sa.calc(ta[i]), points[i]), chords ? 0.02 : 1e-6) << p.name;
            EXPECT_LT(dist(sb.calc(tb[i]), points[i]), chords ? 0.02 : 1e-6) << p.name;
        }
    }
}

TEST(CurveIntersect, SharedEndsAndTheLineStart)
{
    QList<QPointF> points;
    QList<double> ta, tb;
    // Two lines meeting at an end: skipped on request, reported by the general entry point.
    const CurveEx a = seg({{0, 0}, {100, 100}}), b = seg({{100, 100}, {200, 0}});
    EXPECT_FALSE(exCutLineByLine(a, b, &points, &ta, &tb, false, true));
    EXPECT_TRUE(points.isEmpty());
    EXPECT_TRUE(exCutCurves(a, b, &points, &ta, &tb, false));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(ta[0], 1);
    EXPECT_EQ(tb[0], 0);

    // A quadratic crossed at the line's start is not reported; at its end it is.
    const CurveEx q = seg({{0, 0}, {50, 100}, {100, 0}});
    points.clear();
    ta.clear();
    tb.clear();
    EXPECT_FALSE(exCutQuadByLine(q, seg({{50, 50}, {0, 100}}), &points, &ta, &tb, false));
    EXPECT_TRUE(exCutQuadByLine(q, seg({{0, 100}, {50, 50}}), &points, &ta, &tb, false));
    ASSERT_EQ(points.size(), 1);
    EXPECT_DOUBLE_EQ(tb[0], 1);
    EXPECT_DOUBLE_EQ(ta[0], 0.5);
    // A vertical line through a quadratic whose x runs evenly leaves no t^2 term: one crossing.
    points.clear();
    ta.clear();
    EXPECT_TRUE(exCutQuadByLine(q, seg({{30, 200}, {30, 0}}), &points, &ta, nullptr, false));
    ASSERT_EQ(points.size(), 1);
    EXPECT_DOUBLE_EQ(ta[0], 0.3);
    // A tangent line touches twice; a zero-length line cuts nothing.
    points.clear();
    EXPECT_TRUE(exCutQuadByLine(q, seg({{0, 50}, {100, 50}}), &points, nullptr, nullptr, false));
    ASSERT_EQ(points.size(), 2);
    EXPECT_EQ(points[0], points[1]);
    EXPECT_FALSE(exCutQuadByLine(q, seg({{50, 50}, {50, 50}}), &points, nullptr, nullptr, false));

    // A cubic whose end lies on the line is reported once.
    points.clear();
    ta.clear();
    tb.clear();
    const CurveEx c = seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    EXPECT_TRUE(exCutCubicByLine(c, seg({{-50, 0}, {50, 0}}), &points, &ta, &tb, false));
    ASSERT_EQ(points.size(), 1);
    EXPECT_EQ(ta[0], 0);
    EXPECT_DOUBLE_EQ(tb[0], 0.5);

    // Identical cubics have no crossings: they run along each other.
    points.clear();
    EXPECT_FALSE(exCutCubicByCubic(c, c, &points, nullptr, nullptr, false));
    EXPECT_FALSE(exCutCubicByCubic(c, c.reversed(), &points, nullptr, nullptr, false));
    EXPECT_TRUE(points.isEmpty());
}

TEST(CurveIntersect, IndexesShiftParametersByTheirRules)
{
    CurveEx line = seg({{0, 100}, {100, 0}});
    line.leftIdx = -1;
    CurveEx other = seg({{0, 0}, {100, 100}});
    other.leftIdx = 3;
    QList<double> ta, tb;
    ASSERT_TRUE(exCutCurves(line, other, nullptr, &ta, &tb, true));
    EXPECT_DOUBLE_EQ(ta[0], -0.5) << "line cutters add leftIdx even when it is -1";
    EXPECT_DOUBLE_EQ(tb[0], 3.5);

    CurveEx cubic = seg({{0, 0}, {0, 100}, {100, 100}, {100, 0}});
    cubic.leftIdx = 2;
    ta.clear();
    tb.clear();
    ta << 7; // an earlier entry stays as it is
    ASSERT_TRUE(exCutCurves(cubic, line, nullptr, &ta, &tb, true));
    ASSERT_EQ(ta.size(), 3);
    EXPECT_EQ(ta[0], 7);
    for (int i = 1; i < 3; ++i) {
        EXPECT_GT(ta[i], 2);
        EXPECT_LE(ta[i], 3);
        EXPECT_GE(tb[i - 1], 0) << "cubic cutters add leftIdx only above 0";
        EXPECT_LE(tb[i - 1], 1);
    }
}

TEST(CurveIntersect, CubicRoots)
{
    struct Case {
        double c[4];
        std::vector<double> roots;
    } cases[] = {
        {{1, -6, 11, -6}, {1, 2, 3}},      // (t-1)(t-2)(t-3)
        {{2, 0, 0, -16}, {2}},             // one real root
        {{0, 1, -3, 2}, {1, 2}},           // quadratic
        {{0, 0, 2, -1}, {0.5}},            // linear
        {{1e-7, 1e-7, 1e-7, 1e-7}, {}},    // nothing left to solve
        {{0, 1, 2, 5}, {}},                // no real root
    };
    for (const Case& k : cases) {
        double r[3];
        cubicRoots(k.c, r);
        std::vector<double> got;
        for (double v : r)
            if (v != -1)
                got.push_back(v);
        std::sort(got.begin(), got.end());
        ASSERT_EQ(got.size(), k.roots.size()) << k.c[0] << " " << k.c[1] << " " << k.c[2] << " " << k.c[3];
        for (size_t i = 0; i < got.size(); ++i)
            EXPECT_NEAR(got[i], k.roots[i], 1e-9);
    }
}

} // namespace

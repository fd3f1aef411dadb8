// Cubic to quadratic conversion: points in order, the end on curve, and the distance to the cubic.
#include "tessaron/curves/ToSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct Collect : ts::ToSpline {
    struct P {
        ts::Point p;
        bool on;
    };
    std::vector<P> out;
    void yield(const ts::Point& p, bool on, bool) override { out.push_back({p, on}); }
};

ts::Point quad(const ts::Point& a, const ts::Point& b, const ts::Point& c, double t)
{
    double u = 1 - t;
    return a * (u * u) + b * (2 * u * t) + c * (t * t);
}

// The largest distance from a point of the quadratic run to the flattened cubic.
double deviation(const ts::Curve& c, const std::vector<Collect::P>& run)
{
    std::vector<ts::Point> cubic;
    for (int i = 0; i <= 4000; ++i) cubic.push_back(c.point(i / 4000.0));
    ts::Point start = c.q0;
    double worst = 0;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
        const ts::Point ctl = run[i].p;
        ts::Point end = run[i + 1].on ? run[i + 1].p : (ctl + run[i + 1].p) / 2.0;
        for (int k = 0; k <= 50; ++k) {
            ts::Point q = quad(start, ctl, end, k / 50.0);
            double best = 1e300;
            for (size_t j = 0; j + 1 < cubic.size(); ++j) {
                // Distance to the chord from cubic[j] to cubic[j + 1].
                ts::Point d = cubic[j + 1] - cubic[j];
                double len2 = d.x * d.x + d.y * d.y;
                double t = len2 > 0 ? ((q.x - cubic[j].x) * d.x + (q.y - cubic[j].y) * d.y) / len2 : 0;
                t = std::max(0.0, std::min(1.0, t));
                ts::Point f = cubic[j] + d * t;
                best = std::min(best, std::hypot(f.x - q.x, f.y - q.y));
            }
            worst = std::max(worst, best);
        }
        start = end;
    }
    return worst;
}

TEST(QuadraticSpline, RunsEndOnTheCurveEndAndStayWithinTolerance)
{
    struct Case {
        ts::Curve c;
        double tol;
        int maxOff;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}}, 2.0, 4},   // quarter circle
        {{{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}}, 0.1, 12},
        {{{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}}, 1.0, 32},   // a loop-like S
        {{{0, 0}, {300, 600}, {700, -600}, {1000, 0}}, 1.0, 16},   // inflection
        {{{10, 10}, {20, 20}, {30, 30}, {40, 40}}, 2.0, 1},        // a straight cubic
    };
    for (const Case& k : cases) {
        Collect s;
        s.tolerance = k.tol;
        s.go(k.c);
        ASSERT_GE(s.out.size(), 2u);
        EXPECT_TRUE(s.out.back().on);
        EXPECT_EQ(s.out.back().p, k.c.q3);
        for (size_t i = 0; i + 1 < s.out.size(); ++i) EXPECT_FALSE(s.out[i].on);
        EXPECT_LE(int(s.out.size()) - 1, k.maxOff);
        EXPECT_LE(deviation(k.c, s.out), k.tol + 1e-6) << k.tol;
    }
}

TEST(QuadraticSpline, DegreeRaisedQuadraticGivesItsOwnControlPoint)
{
    // The cubic form of the quadratic (0,0) (300,600) (900,0).
    ts::Curve c({0, 0}, {200, 400}, {500, 400}, {900, 0});
    Collect s;
    s.tolerance = 0.01;
    s.go(c);
    ASSERT_EQ(s.out.size(), 2u);
    EXPECT_NEAR(s.out[0].p.x, 300, 1e-9);
    EXPECT_NEAR(s.out[0].p.y, 600, 1e-9);
}

TEST(QuadraticSpline, RoundingAppliesToTheCubicsPointsFirst)
{
    ts::Curve c({0.5, -0.5}, {100.4, 200.6}, {300.5, 200.5}, {400.5, -0.5});
    Collect s;
    s.round = true;
    s.go(c);
    EXPECT_EQ(s.out.back().p, ts::Point(401, -1));
    Collect r;
    r.go(ts::Curve({1, -1}, {100, 201}, {301, 201}, {401, -1}));
    ASSERT_EQ(s.out.size(), r.out.size());
    for (size_t i = 0; i < r.out.size(); ++i) EXPECT_EQ(s.out[i].p, r.out[i].p);
}

TEST(QuadraticSpline, NonPositiveToleranceStillEnds)
{
    Collect s;
    s.tolerance = 0;
    s.go(ts::Curve({0, 0}, {0, 552}, {448, 1000}, {1000, 1000}));
    EXPECT_TRUE(s.out.back().on);
    EXPECT_LE(s.out.size(), size_t(ts::ToSpline::maxPieces + 1));
}

} // namespace

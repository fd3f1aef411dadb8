// Quadratic runs to cubic curves: exact single pieces, merged runs, splitting, masters, rounding.
#include "tessaron/curves/ToCurve.h"

#include "tessaron/geometry/Transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ts::Curve;
using ts::Point;

struct Collect : ts::ToCurve {
    std::vector<Curve> curves;
    std::vector<Point> lines;
    std::vector<std::vector<Curve>> mmCurves;
    std::vector<std::vector<Point>> mmLines;
    Point current;
    Collect() { init(); }
    void start(const Point& p) override
    {
        ToCurve::start(p);
        current = p;
    }
    void yield(const Curve& c) override
    {
        curves.push_back(c);
        current = c.q3;
    }
    void yield(const Point& p) override
    {
        lines.push_back(p);
        current = p;
    }
    void yieldMM(const std::vector<Curve>& c) override { mmCurves.push_back(c); }
    void yieldMM(const std::vector<Point>& p) override { mmLines.push_back(p); }
};

Point quad(const Point& a, const Point& b, const Point& c, double t)
{
    const double u = 1 - t;
    return a * (u * u) + b * (2 * u * t) + c * (t * t);
}

// The parabola from a over b to c split evenly into n quadratic pieces: the TrueType run of its
// off-curve points (the implied on-curve points fall exactly on the parabola).
std::vector<Point> evenRun(const Point& a, const Point& b, const Point& c, int n)
{
    std::vector<Point> offs;
    for (int k = 0; k < n; ++k) {
        const double t0 = double(k) / n, t1 = double(k + 1) / n;
        // Blossom value Q(t0, t1).
        offs.push_back(a * ((1 - t0) * (1 - t1)) + b * ((1 - t0) * t1 + t0 * (1 - t1)) + c * (t0 * t1));
    }
    return offs;
}

double distanceToCurves(const Point& p, const std::vector<Curve>& cs)
{
    double best = 1e300;
    for (const Curve& c : cs)
        for (int i = 0; i <= 400; ++i) {
            const Point q = c.point(i / 400.0);
            best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
        }
    return best;
}

TEST(ToCurve, SingleOffPointGivesTheExactCubic)
{
    Collect c;
    c.start(Point(0, 0));
    c.go(Point(300, 600), false, true);
    c.go(Point(900, 0), true, true);
    ASSERT_EQ(c.curves.size(), 1u);
    EXPECT_EQ(c.curves[0].q1, Point(200, 400));
    EXPECT_EQ(c.curves[0].q2, Point(500, 400));
    for (double t : {0.1, 0.5, 0.8}) {
        const Point a = c.curves[0].point(t), b = quad(Point(0, 0), Point(300, 600), Point(900, 0), t);
        EXPECT_NEAR(a.x, b.x, 1e-9);
        EXPECT_NEAR(a.y, b.y, 1e-9);
    }
}

TEST(ToCurve, EvenRunsOfOneParabolaMergeIntoItsRaisedCubic)
{
    const Point a(0, 0), b(400, 800), e(1000, 100);
    for (int n : {2, 3, 4, 7, 12, 40}) {
        Collect c;
        c.start(a);
        for (const Point& p : evenRun(a, b, e, n)) c.go(p, false, true);
        c.go(e, true, true);
        ASSERT_EQ(c.curves.size(), 1u) << n;
        EXPECT_NEAR(c.curves[0].q1.x, (a.x + 2 * b.x) / 3, 1e-6) << n;
        EXPECT_NEAR(c.curves[0].q1.y, (a.y + 2 * b.y) / 3, 1e-6) << n;
        EXPECT_NEAR(c.curves[0].q2.x, (e.x + 2 * b.x) / 3, 1e-6) << n;
        EXPECT_NEAR(c.curves[0].q2.y, (e.y + 2 * b.y) / 3, 1e-6) << n;
    }
}

TEST(ToCurve, TwoOffPointsUseTheFourThirdsHandlesOrSplit)
{
    // Two halves of one parabola: the cubic with handles 4/3 of the way to the off-curve points.
    const std::vector<Point> run = evenRun(Point(0, 0), Point(0, 200), Point(100, 0), 2);
    Collect ok;
    ok.start(Point(0, 0));
    ok.go(run[0], false, true);
    ok.go(run[1], false, true);
    ok.go(Point(100, 0), true, true);
    ASSERT_EQ(ok.curves.size(), 1u);
    EXPECT_NEAR(ok.curves[0].q1.y, run[0].y * 4 / 3, 1e-9);
    EXPECT_NEAR(ok.curves[0].q2.x, 100 + (run[1].x - 100) * 4 / 3, 1e-9);
    // A zig-zag of two quadratics cannot be one cubic with those handles: split exactly in two.
    Collect split;
    split.start(Point(0, 0));
    split.go(Point(0, 500), false, true);
    split.go(Point(1000, -500), false, true);
    split.go(Point(1000, 0), true, true);
    ASSERT_EQ(split.curves.size(), 2u);
    EXPECT_EQ(split.curves[0].q3, Point(500, 0));
    // Forced: taken untested.
    Collect forced;
    forced.forced = true;
    forced.start(Point(0, 0));
    forced.go(Point(0, 500), false, true);
    forced.go(Point(1000, -500), false, true);
    forced.go(Point(1000, 0), true, true);
    EXPECT_EQ(forced.curves.size(), 1u);
}

TEST(ToCurve, LongIrregularRunsStayWithinToleranceOfEveryPiece)
{
    // A wavy run that no single cubic follows: the result is split, and every implied on-curve
    // point and every piece midpoint lies on the produced curves.
    std::vector<Point> offs;
    for (int k = 0; k < 9; ++k) offs.push_back(Point(100.0 * k + 50, (k % 2 ? -1 : 1) * (80.0 + 10 * k)));
    const Point s(0, 0), e(900, 0);
    Collect c;
    c.start(s);
    for (const Point& p : offs) c.go(p, false, true);
    c.go(e, true, true);
    ASSERT_GE(c.curves.size(), 2u);
    EXPECT_EQ(c.curves.front().q0, s);
    EXPECT_EQ(c.curves.back().q3, e);
    for (size_t i = 1; i < c.curves.size(); ++i) EXPECT_EQ(c.curves[i].q0, c.curves[i - 1].q3);
    Point from = s;
    for (size_t k = 0; k < offs.size(); ++k) {
        const Point to = k + 1 < offs.size() ? (offs[k] + offs[k + 1]) / 2 : e;
        for (double t : {0.0, 0.5, 1.0})
            EXPECT_LT(distanceToCurves(quad(from, offs[k], to, t), c.curves), std::sqrt(3.0) + 0.5) << k;
        from = to;
    }
}

TEST(ToCurve, LinesAndClosing)
{
    Collect c;
    c.start(Point(0, 0));
    c.go(Point(100, 0), true, true);
    c.go(Point(200, 0), true, false); // a line not asked for
    c.go(Point(200, 100), false, true);
    c.finish();                       // closes through the pending off-curve point
    ASSERT_EQ(c.lines.size(), 1u);
    ASSERT_EQ(c.curves.size(), 1u);
    EXPECT_EQ(c.curves[0].q3, Point(0, 0));
    Collect f;
    f.forced = true;
    f.start(Point(0, 0));
    f.go(Point(90, 0), true, true);
    ASSERT_EQ(f.curves.size(), 1u);
    EXPECT_EQ(f.curves[0].q1, Point(30, 0));
    EXPECT_TRUE(f.lines.empty());
}

TEST(ToCurve, MastersShareOneStructure)
{
    // Master 0 is one parabola in four pieces; master 1 the same run bent out of shape. Master 0
    // alone merges into one cubic; together the split of master 1 is applied to both.
    const Point a(0, 0), b(400, 800), e(1000, 100);
    std::vector<Point> m0 = evenRun(a, b, e, 4), m1 = m0;
    m1[1].y += 300;
    m1[2].y -= 300;
    Collect c;
    c.startMM({a, a});
    for (size_t k = 0; k < m0.size(); ++k) c.goMM({m0[k], m1[k]}, false, true);
    c.goMM({e, e}, true, true);
    ASSERT_GE(c.mmCurves.size(), 2u);
    for (const auto& v : c.mmCurves) EXPECT_EQ(v.size(), 2u);
    EXPECT_EQ(c.mmCurves.back()[0].q3, e);
    Collect one;
    one.startMM({a});
    for (const Point& p : m0) one.goMM({p}, false, true);
    one.goMM({e}, true, true);
    EXPECT_EQ(one.mmCurves.size(), 1u);
    // Lines go on as master points.
    c.goMM({Point(0, 0), Point(5, 5)}, true, true);
    ASSERT_EQ(c.mmLines.size(), 1u);
}

struct Recorder : ts::Transfer {
    std::vector<Point> points;
    void line(const Point& p, bool) override { points.push_back(p); }
    void curve(const Point& c1, const Point& c2, const Point& p, bool) override
    {
        points.push_back(c1);
        points.push_back(c2);
        points.push_back(p);
    }
};

TEST(ToCurve, RoundingShiftsHandlesByTheEndsRounding)
{
    Recorder r;
    ts::MakeCurvesTransfer m(&r);
    m.round = true;
    m.yield(Curve(Point(0, 0), Point(10.2, 10.6), Point(20.4, 20.0), Point(30.3, 39.8)));
    m.yield(Point(2.5, -2.5));
    ASSERT_EQ(r.points.size(), 4u);
    // End (30.3, 39.8) rounds by (−0.3, +0.2): handles move by that much, then round.
    EXPECT_EQ(r.points[0], Point(10, 11));
    EXPECT_EQ(r.points[1], Point(20, 20));
    EXPECT_EQ(r.points[2], Point(30, 40));
    EXPECT_EQ(r.points[3], Point(3, -3));
}

TEST(ToCurve, NonFiniteRunsEnd)
{
    const double nan = std::nan("");
    Collect c;
    c.start(Point(0, 0));
    for (int k = 0; k < 50; ++k) c.go(k % 7 ? Point(k, nan) : Point(1e308, -1e308), false, true);
    c.go(Point(10, 10), true, true);
    EXPECT_FALSE(c.curves.empty());
}

} // namespace

// Cubic to quadratic conversion: points in order, the end on curve, and the distance to the cubic.
#include "tessaron/curves/ToSpline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

// Feeds cubics and sets of masters through ts::ToSpline and checks the quadratic points that come
// out. Collect overrides the two output callbacks: go fills out through yield, goMM fills mm
// through yieldMM, in order of arrival. The tests set the mode, tolerance or other options first,
// convert, and then read the lists. deviation rebuilds the quadratics from a run and measures how
// far they stray from the source cubic. Collect never clears its lists, so each conversion gets a
// new one.
struct Collect : ts::ToSpline {
    struct P {
        ts::Point p;
        bool on;
    };
    std::vector<P> out;
    void yield(const ts::Point& p, bool on, bool) override { out.push_back({p, on}); }
    void yieldMM(const std::vector<ts::Point>& p, bool on, bool) override { mm.push_back({p, on}); }
    struct M {
        std::vector<ts::Point> p;
        bool on;
    };
    std::vector<M> mm;
    explicit Collect(int mode = 0) : ts::ToSpline(mode) {}
};

// Each off-curve point is the control point of one quadratic, so this count is also the number of
// segments in the run.
int offCount(const std::vector<Collect::P>& out)
{
    int n = 0;
    for (const auto& p : out) n += p.on ? 0 : 1;
    return n;
}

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
    // Expects off-curve points with a single on-curve point at the end: run[i] serves as a control
    // point without a look at its flag. For off A, off B, on E the pieces are start, A, (A+B)/2
    // and then (A+B)/2, B, E.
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
                // A zero-length chord would divide by zero; t = 0 measures to its single point
                // instead. The clamp below keeps the foot between the chord's ends.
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
    // Tolerances are squared distances; mode 0 stops at ten segments, accepted untested.
    struct Case {
        ts::Curve c;
        double tol;
        int maxOff;
        // A plain distance, unlike tol, so the row with tol 2.0 allows sqrt(2.0), about 1.414. The
        // 1e9 of the last row in effect switches the distance check off.
        double maxDeviation;
    };
    const Case cases[] = {
        {{{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}}, 2.0, 6, std::sqrt(2.0)},   // quarter circle
        {{{0, 0}, {0, 552}, {448, 1000}, {1000, 1000}}, 0.1, 10, std::sqrt(0.1)},
        {{{0, 0}, {300, 600}, {700, -600}, {1000, 0}}, 1.0, 10, 1.0},               // inflection
        {{{0, 0}, {1000, 1000}, {0, 1000}, {1000, 0}}, 1.0, 10, 1e9},               // a cusp-like S
    };
    for (const Case& k : cases) {
        Collect s;
        s.tolerance = k.tol;
        s.start(k.c.q0);
        s.go(k.c);
        // start has recorded q0 as the first entry; without this erase, deviation would take it
        // for a control point.
        s.out.erase(s.out.begin());
        ASSERT_GE(s.out.size(), 2u);
        EXPECT_TRUE(s.out.back().on);
        EXPECT_EQ(s.out.back().p, k.c.q3);
        for (size_t i = 0; i + 1 < s.out.size(); ++i) EXPECT_FALSE(s.out[i].on);
        EXPECT_LE(offCount(s.out), k.maxOff);
        EXPECT_LE(deviation(k.c, s.out), k.maxDeviation + 1e-6) << k.tol;
    }
}

TEST(QuadraticSpline, DegreeRaisedQuadraticGivesItsOwnControlPoint)
{
    // The cubic form of the quadratic (0,0) (300,600) (900,0).
    ts::Curve c({0, 0}, {200, 400}, {500, 400}, {900, 0});
    Collect s;
    s.tolerance = 0.01;
    s.go(c);
    // Raising a quadratic puts the handles at (q0 + 2q) / 3 and (q3 + 2q) / 3: with q = (300,600)
    // that is (200,400) and (500,400). One segment therefore fits exactly, and the run is q and
    // the end.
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
    for (const auto& p : s.out) {
        EXPECT_EQ(p.p.x, std::round(p.p.x));
        EXPECT_EQ(p.p.y, std::round(p.p.y));
    }
    // The same cubic rounded by hand, halves going away from zero: (0.5,-0.5) is (1,-1) and
    // (300.5,200.5) is (301,201). Equal output shows that no fraction of the input reached the
    // conversion.
    Collect r;
    r.round = true;
    r.go(ts::Curve({1, -1}, {100, 201}, {301, 201}, {401, -1}));
    ASSERT_EQ(s.out.size(), r.out.size());
    for (size_t i = 0; i < r.out.size(); ++i) EXPECT_EQ(s.out[i].p, r.out[i].p);
}

TEST(QuadraticSpline, ZeroToleranceStillEnds)
{
    Collect s;
    s.tolerance = 0;
    s.go(ts::Curve({0, 0}, {0, 552}, {448, 1000}, {1000, 1000}));
    EXPECT_TRUE(s.out.back().on);
    // No count of quadratics meets a zero tolerance on this arc, so the search runs to its limit.
    EXPECT_EQ(offCount(s.out), 10);
}

TEST(QuadraticSpline, ModesFixTheSegmentCount)
{
    const ts::Curve arc({0, 0}, {0, 552}, {448, 1000}, {1000, 1000});
    const ts::Curve s({0, 0}, {300, 600}, {700, -600}, {1000, 0});
    struct Case {
        int mode;
        ts::Curve c;
        int off;
    } const cases[] = {
        {1, arc, 1}, {2, arc, 2}, {3, arc, 3}, {2, s, 2}, {3, s, 3}, {7, arc, 2},
        // Parallel end tangents: one segment cannot exist, mode 1 takes two.
        {1, s, 2},
    };
    // For s both end tangents are (300,600), so their lines never meet in a control point. Mode 7,
    // outside 1 to 3, gives the arc two segments.
    for (const Case& k : cases) {
        Collect c(k.mode);
        c.go(k.c);
        EXPECT_EQ(offCount(c.out), k.off) << k.mode;
        EXPECT_TRUE(c.out.back().on);
    }
}

TEST(QuadraticSpline, SCurveNeedsMoreThanOneSegment)
{
    Collect c;
    c.go(ts::Curve({0, 0}, {300, 600}, {700, -600}, {1000, 0}));
    EXPECT_GE(offCount(c.out), 2);
}

TEST(QuadraticSpline, ShortRunsPutAnOnCurvePointAfterEveryTwoSegments)
{
    Collect c(8); // any other mode: the N-segment construction without a check
    c.longRuns = false;
    ASSERT_TRUE(c.to_N_segs(ts::Curve({0, 0}, {100, 800}, {900, -800}, {1000, 0}), 8));
    std::string pattern;
    for (const auto& p : c.out) pattern += p.on ? 'n' : 'f';
    // Eight f stand for eight segments; the joins after segments 2, 4 and 6 are written out and
    // the other four are implied midpoints. The curve's end is absent, as to_N_segs called
    // directly does not yield it.
    EXPECT_EQ(pattern, "ffnffnffnff");
}

TEST(QuadraticSpline, TinyCubicWithCollapsedStartBecomesOneQuadratic)
{
    Collect c;
    c.go(ts::Curve({10, 10}, {10, 10}, {10.6, 10.8}, {11, 10.5}));
    ASSERT_EQ(c.out.size(), 2u);
    EXPECT_FALSE(c.out[0].on);
    EXPECT_EQ(c.out[0].p, ts::Point(10.6, 10.8));
    EXPECT_EQ(c.out[1].p, ts::Point(11, 10.5));
}

TEST(QuadraticSpline, CollapsedHandleAndFlatCurvesAreHandled)
{
    // Flat cubic: a line, given once.
    Collect f;
    f.go(ts::Curve({0, 0}, {10, 0}, {20, 0}, {30, 0}));
    ASSERT_EQ(f.out.size(), 1u);
    EXPECT_TRUE(f.out[0].on);
    // A long cubic with a retracted start handle: halved until the rest converts; ends on p3.
    Collect h;
    h.go(ts::Curve({0, 0}, {0, 0}, {500, 1000}, {1000, 0}));
    ASSERT_FALSE(h.out.empty());
    EXPECT_EQ(h.out.back().p, ts::Point(1000, 0));
    Collect e;
    e.go(ts::Curve({0, 0}, {500, 1000}, {1000, 0}, {1000, 0}));
    EXPECT_EQ(e.out.back().p, ts::Point(1000, 0));
}

TEST(QuadraticSpline, NonFiniteInputEnds)
{
    const double inf = std::numeric_limits<double>::infinity(), nan = std::nan("");
    for (const ts::Curve& k : {ts::Curve({0, 0}, {0, 0}, {inf, 5}, {1e308, 1e308}),
                               ts::Curve({nan, 0}, {1, nan}, {2, 2}, {3, 0}),
                               ts::Curve({0, 0}, {1e300, -1e300}, {-1e300, 1e300}, {0, 0})}) {
        Collect c;
        c.go(k);
        // Coordinates are not compared, since NaN is unequal even to itself. In the third curve
        // they are finite, but their squares overflow to infinity.
        EXPECT_TRUE(!c.out.empty() && c.out.back().on);
    }
}

TEST(QuadraticSpline, MastersKeepOneStructure)
{
    // Two masters of different shape: the smallest count every master accepts.
    const std::vector<ts::Curve> masters = {ts::Curve({0, 0}, {0, 552}, {448, 1000}, {1000, 1000}),
                                            ts::Curve({0, 0}, {300, 600}, {700, -600}, {1000, 0})};
    Collect c;
    c.goMM(masters);
    ASSERT_FALSE(c.mm.empty());
    EXPECT_TRUE(c.mm.back().on);
    for (const auto& m : c.mm) EXPECT_EQ(m.p.size(), 2u);
    int offs = 0;
    for (const auto& m : c.mm) offs += m.on ? 0 : 1;
    for (const ts::Curve& single : masters) {
        Collect one;
        // A single master also goes through goMM, so both counts come from the same path. The
        // shared count may not be below what either master needs alone.
        one.goMM({single});
        int n = 0;
        for (const auto& m : one.mm) n += m.on ? 0 : 1;
        EXPECT_LE(n, offs);
    }
    // Each master's run stays within the tolerance of its own cubic.
    for (size_t i = 0; i < masters.size(); ++i) {
        std::vector<Collect::P> run;
        for (const auto& m : c.mm) run.push_back({m.p[i], m.on});
        EXPECT_LE(deviation(masters[i], run), std::sqrt(2.0) + 1e-6);
    }
}

} // namespace

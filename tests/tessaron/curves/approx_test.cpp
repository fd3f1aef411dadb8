// Least-squares cubic fitting: exact fits, constrained handles, reparameterisation, the closed-form
// error against numeric integration, and the incremental contour builder.
#include "tessaron/curves/Approx.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Node.h"

namespace {

using ts::Curve;
using ts::Point;

// EXPECT_NEAR accepts a difference equal to the tolerance, so the callers that pass 0 demand
// exactly equal coordinates.
void expectNear(const Point& a, const Point& b, double tol, const char* what)
{
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
}

// Compares control points rather than shapes: two cubics that draw the same line at different
// speeds count as different here.
void expectCurveNear(const Curve& a, const Curve& b, double tol)
{
    expectNear(a.q0, b.q0, tol, "q0");
    expectNear(a.q1, b.q1, tol, "q1");
    expectNear(a.q2, b.q2, tol, "q2");
    expectNear(a.q3, b.q3, tol, "q3");
}

// Splits a cubic at t by de Casteljau.
void split(const Curve& c, double t, Curve& a, Curve& b)
{
    const Point p01 = c.q0 + (c.q1 - c.q0) * t, p12 = c.q1 + (c.q2 - c.q1) * t, p23 = c.q2 + (c.q3 - c.q2) * t;
    const Point p012 = p01 + (p12 - p01) * t, p123 = p12 + (p23 - p12) * t;
    // Both halves take this same m, so b starts exactly where a ends and a fitter can be given one
    // after the other without a gap.
    const Point m = p012 + (p123 - p012) * t;
    a = Curve(c.q0, p01, p012, m);
    b = Curve(m, p123, p23, c.q3);
}

// Gives n + 1 points with both ends included, evenly spaced in t and not in arc length; n must be
// positive.
std::vector<Point> sample(const Curve& c, int n)
{
    std::vector<Point> pts;
    for (int i = 0; i <= n; ++i)
        pts.push_back(c.point(static_cast<double>(i) / n));
    return pts;
}

// Works for any fitter with start and go. The first point only opens the run, so pts must not be
// empty.
template <typename F>
void feed(F& fitter, const std::vector<Point>& pts)
{
    fitter.start(pts.front());
    for (size_t i = 1; i < pts.size(); ++i)
        fitter.go(pts[i]);
}

// Symmetric about x = 200, with end tangents of slope 2 and −2 and its top at y = 150. The speed
// runs from about 671 at the ends down to 450 in the middle, so arc length and t differ only
// moderately.
const Curve kArch(Point(0, 0), Point(100, 200), Point(300, 200), Point(400, 0));

// With no length there is nothing to normalise by, so neither a direction nor 20 rounds may move
// the result: the four control points must equal p exactly, with no NaN.
TEST(Approx, OnlyStartPointsGiveTheDegenerateCurve)
{
    const Point p(12.5, -3);
    ts::Approx a;
    a.start(p);
    a.go(p);
    a.go(p);
    EXPECT_EQ(a.length, 0);
    expectCurveNear(a.resolve(Point(1, 0), Point()), Curve(p, p, p, p), 0);

    ts::ApproxAccurate acc;
    acc.start(p);
    acc.go(p);
    expectCurveNear(acc.resolve(Point(), Point(), 20), Curve(p, p, p, p), 0);

    ts::ApproxLine line;
    line.start(p);
    line.go(p);
    expectCurveNear(line.resolve(Point(), Point()), Curve(p, p, p, p), 0);
    EXPECT_EQ(line.error, 0);
}

TEST(Approx, StraightRunGivesHandlesAtThirds)
{
    // Uneven steps along the segment: the arc length still grows linearly along it.
    const Point a(1000, 500), b(1030, 560);
    const double ts[] = {0.05, 0.1, 0.4, 0.45, 0.8, 1.0};
    ts::Approx fit;
    ts::ApproxLine line;
    fit.start(a);
    line.start(a);
    for (double t : ts) {
        fit.go(a + (b - a) * t);
        line.go(a + (b - a) * t);
    }
    // Here the control points are (1000, 500), (1010, 520), (1020, 540) and (1030, 560). With
    // handles at thirds the cubic has constant speed, B(t) = a + (b − a)·t, which is exactly the
    // arc-length parameter of the samples.
    const Curve want(a, a + (b - a) / 3, b - (b - a) / 3, b);
    expectCurveNear(fit.resolve(Point(), Point()), want, 1e-7);
    expectCurveNear(line.resolve(Point(), Point()), want, 1e-7);
    EXPECT_NEAR(line.error, 0, 1e-5);
    // The two fitters differ in this flag after a resolve: the line fitter leaves it false, the
    // base fitter sets it.
    EXPECT_FALSE(line.resolved);
    EXPECT_TRUE(fit.resolved);
    // Directions along the segment change nothing.
    expectCurveNear(fit.resolve(b - a, a - b), want, 1e-7);
    expectCurveNear(fit.resolve(b - a, Point()), want, 1e-7);
    // The end direction points back from the end into the curve, and the factor 7 shows that its
    // length has no influence on the handle.
    expectCurveNear(fit.resolve(Point(), (a - b) * 7), want, 1e-7);
}

TEST(Approx, RightAngleDirectionGivesZeroHandle)
{
    ts::Approx fit;
    fit.start(Point(0, 0));
    for (int i = 1; i <= 10; ++i)
        fit.go(Point(10 * i, 0));
    // The run lies along x, so a handle held to the y direction can contribute nothing and shrinks
    // to zero. Freely solved, the handles would be 33.3 and −33.3; with h1 = 0 the second becomes
    // −33.3 + 12/15·33.3 ≈ −6.7, which puts q2.x near 93.3.
    Curve c = fit.resolve(Point(0, 1), Point());
    EXPECT_EQ(fit.handle1.x, 0);
    EXPECT_EQ(fit.handle1.y, 0);
    // The free handle makes up for it: h2 = (R2 − 12·0)/15.
    EXPECT_LT(c.q2.x, 100);
    EXPECT_NEAR(c.q2.y, 0, 1e-9);

    // Both handles are held at right angles to the run, so both vanish, whatever the sign or
    // length of the directions.
    c = fit.resolve(Point(0, -2), Point(0, 5));
    expectNear(fit.handle1, Point(), 1e-12, "h1");
    expectNear(fit.handle2, Point(), 1e-12, "h2");
}

TEST(ApproxAccurate, ZeroIterationsEqualTheBaseFit)
{
    const std::vector<Point> pts = sample(kArch, 50);
    ts::Approx base;
    ts::ApproxAccurate acc;
    feed(base, pts);
    feed(acc, pts);
    // A zero Point leaves that handle free, so the pairs cover no constraint, one constraint and
    // two.
    const Point dirs[][2] = {{Point(), Point()}, {Point(1, 2), Point()}, {Point(1, 2), Point(1, -2)}};
    for (const auto& d : dirs) {
        const Curve want = base.resolve(d[0], d[1]);
        const Curve got = acc.resolve(d[0], d[1], 0);
        // Tolerance 0: without rounds the accurate fitter has to give the very same doubles as the
        // base fit, and repeated resolves on one stream must not disturb it.
        expectCurveNear(got, want, 0);
    }
}

TEST(ApproxAccurate, DuplicatePointAddsAZeroLengthItem)
{
    std::vector<Point> pts = sample(kArch, 30);
    ts::ApproxAccurate once;
    feed(once, pts);
    ts::ApproxAccurate twice;
    twice.start(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) {
        twice.go(pts[i]);
        if (i == 10)
            twice.go(pts[i]);
    }
    EXPECT_EQ(twice.items.size(), once.items.size() + 1);
    // The go for pts[i] makes item i − 1, so pts[10] is item 9 and its repeat is item 10. A step
    // of zero length leaves the running parameter where it was.
    EXPECT_EQ(twice.items[10].param, twice.items[9].param);
    const Curve a = once.resolve(Point(), Point(), 20);
    const Curve b = twice.resolve(Point(), Point(), 20);
    // The extra item has no length and so no weight in the fit, also after the rounds have
    // re-estimated the parameters.
    expectCurveNear(b, a, 1e-9);
}

// The largest distance from the points of `want` to the flattened `got`.
double deviation(const Curve& got, const Curve& want)
{
    // One-sided measure: it finds points of `want` that `got` misses, not stretches of `got` that
    // stray elsewhere. Distances go to samples, not to segments between them, so the result is
    // slightly too large rather than too small.
    const std::vector<Point> dense = sample(got, 2000);
    double worst = 0;
    for (const Point& p : sample(want, 200)) {
        double best = 1e300;
        for (const Point& q : dense)
            best = std::fmin(best, (q - p).len());
        // fmin skips NaN, so a curve made of NaN leaves best at 1e300 and fails the limits instead
        // of slipping through.
        worst = std::fmax(worst, best);
    }
    return worst;
}

TEST(ApproxAccurate, DenseSamplesOfACubicFitBackToIt)
{
    struct Case {
        Curve c;
        bool freeConverges; // reparameterisation is slow where the speed along the curve varies much
    };
    // End speed is three times the handle length. The last case starts at 3·20 = 60 and ends at
    // 3·150 = 450, so its arc length is a poor first guess for t and the rounds have far to go.
    const Case cases[] = {
        {kArch, true},
        {Curve(Point(-200, 50), Point(-150, 400), Point(300, -100), Point(250, 120)), true}, // an inflection
        {Curve(Point(500, 500), Point(520, 500), Point(700, 650), Point(700, 800)), false},  // uneven speed
    };
    for (const Case& k : cases) {
        const Curve& c = k.c;
        const std::vector<Point> pts = sample(c, 300);
        ts::ApproxAccurate acc;
        feed(acc, pts);
        ts::Approx base;
        feed(base, pts);
        const Curve plain = base.resolve(Point(), Point());
        const Curve fit = acc.resolve(Point(), Point(), 200);
        // The rounds are what makes it close: arc length is not the curve's parameter.
        EXPECT_LT(deviation(fit, c), deviation(plain, c));
        // The slow case is only required to beat the plain fit when its handles are free; the
        // absolute limits would need more rounds.
        if (k.freeConverges) {
            EXPECT_LT(deviation(fit, c), 1.0);
            expectCurveNear(fit, c, 2.0);
        }
        // With the true end tangents as constraints.
        const Curve tangent = acc.resolve(c.q1 - c.q0, c.q2 - c.q3, 200);
        // With both directions fixed only the two handle lengths remain to be solved, and the slow
        // case gets within the limit too.
        EXPECT_LT(deviation(tangent, c), 0.5);
        EXPECT_LT(deviation(acc.resolve(c.q1 - c.q0, c.q2 - c.q3, 40), c), k.freeConverges ? 0.5 : 5.0);
    }
}

// A resolve may re-estimate parameters for its own rounds, but points fed afterwards must still be
// added to the original arc-length sums. Otherwise the final fit would depend on whether someone
// asked for a result on the way.
TEST(ApproxAccurate, ResolvingMidStreamLeavesTheStreamIntact)
{
    const std::vector<Point> pts = sample(kArch, 120);
    ts::ApproxAccurate whole;
    feed(whole, pts);
    // This local hides the split function above for the rest of the test.
    ts::ApproxAccurate split;
    split.start(pts[0]);
    for (size_t i = 1; i < pts.size(); ++i) {
        split.go(pts[i]);
        if (i == 60)
            split.resolve(Point(), Point(), 20);
    }
    EXPECT_DOUBLE_EQ(split.length, whole.length);
    expectCurveNear(split.resolve(Point(), Point(), 20), whole.resolve(Point(), Point(), 20), 1e-9);
}

// A piece given as a cubic brings its own parameter, unlike sampled points, so a single piece is
// reproduced without any rounds. The fitter must already stand at c.q0.
TEST(Approx, WholeCurvePieceGivesTheCurveBack)
{
    const Curve curves[] = {kArch, Curve(Point(3, 4), Point(-50, 90), Point(220, 310), Point(140, -20))};
    for (const Curve& c : curves) {
        ts::Approx fit;
        fit.start(c.q0);
        fit.go(c);
        EXPECT_NEAR(fit.length, c.len(20), 1e-9);
        expectCurveNear(fit.resolve(Point(), Point()), c, 1e-6);

        ts::ApproxAccurate acc;
        acc.start(c.q0);
        acc.go(c);
        // The rounds start from an exact fit here and must not drift away from it.
        expectCurveNear(acc.resolve(Point(), Point(), 20), c, 1e-6);
    }
}

TEST(ApproxAccurate, TwoPiecesOfACurveFitBackToIt)
{
    const Curve c(Point(3, 4), Point(-50, 90), Point(220, 310), Point(140, -20));
    Curve a, b;
    // The cut is at t = 0.3, which is in general not 30% of the arc length. Joining the pieces by
    // length therefore distorts the parameter, and only the rounds bring it back.
    split(c, 0.3, a, b);
    ts::ApproxAccurate acc;
    acc.start(a.q0);
    acc.go(a);
    acc.go(b);
    ts::Approx base;
    base.start(a.q0);
    base.go(a);
    base.go(b);
    const Curve plain = base.resolve(Point(), Point());
    const Curve fit = acc.resolve(Point(), Point(), 40);
    EXPECT_LT(deviation(fit, c), 0.5);
    EXPECT_LT((fit.q1 - c.q1).len(), (plain.q1 - c.q1).len());
}

// 5040·∫₀¹ t(1−t)·|B(t) − X(S·t)|² dt with X the polyline by arc length: split at the breaks of
// the polyline, each piece integrated by 5-point Gauss–Legendre, exact for its degree-8 integrand.
double bruteError(const Curve& b, const std::vector<Point>& pts)
{
    // Running length at each point. The points must not all coincide, since the total is a divisor
    // below.
    std::vector<double> acc(1, 0);
    for (size_t i = 1; i < pts.size(); ++i)
        acc.push_back(acc.back() + (pts[i] - pts[i - 1]).len());
    const double total = acc.back();
    static const double x[5] = {-0.906179845938664, -0.538469310105683, 0, 0.538469310105683, 0.906179845938664};
    static const double w[5] = {0.236926885056189, 0.478628670499366, 0.568888888888889, 0.478628670499366,
                                0.236926885056189};
    double sum = 0;
    for (size_t i = 1; i < pts.size(); ++i) {
        const double t0 = acc[i - 1] / total, t1 = acc[i] / total;
        // A repeated point covers no range of t and adds nothing to the integral.
        if (t1 == t0)
            continue;
        for (int k = 0; k < 5; ++k) {
            // Moves the nodes from [−1, 1] to [0, 1]. The weights sum to 2, hence the w/2 below;
            // the middle node gives u = 0.5 with weight 0.284.
            const double u = (x[k] + 1) / 2;
            const double t = t0 + (t1 - t0) * u;
            // Along one segment arc length is linear, so the same u serves for both t and the
            // point on the polyline.
            const Point xs = pts[i - 1] + (pts[i] - pts[i - 1]) * u;
            const Point d = b.point(t) - xs;
            sum += w[k] / 2 * (t1 - t0) * t * (1 - t) * (d.x * d.x + d.y * d.y);
        }
    }
    // 5040 = 7! turns the integrals of the Bernstein products into whole numbers: the term of a
    // handle with itself, 1/56, becomes 90 and the mixed term, 1/70, becomes 72, the ratio 15 : 12
    // of the handle equations.
    return 5040 * sum;
}

TEST(ApproxLine, ClosedFormErrorEqualsNumericIntegration)
{
    const std::vector<std::vector<Point>> runs = {
        {Point(0, 0), Point(40, 10), Point(60, 70), Point(20, 90), Point(-30, 60)},
        // Far from the origin, with a repeated point and a doubling back.
        {Point(5000, 7000), Point(5100, 7000), Point(5100, 7000), Point(5150, 7080), Point(5120, 7040),
         Point(5300, 6900)},
        {Point(1, 1), Point(2, 5)},
    };
    const Point dirs[][2] = {{Point(), Point()}, {Point(1, 0), Point()}, {Point(), Point(0, 1)},
                             {Point(1, 1), Point(-1, 3)}};
    for (const auto& pts : runs) {
        for (const auto& d : dirs) {
            ts::ApproxLine line;
            feed(line, pts);
            const Curve b = line.resolve(d[0], d[1]);
            const double want = bruteError(b, pts);
            // Absolute for small errors and relative for large ones: the two-point run with free
            // handles has an error of about 0, where a purely relative limit would be useless.
            EXPECT_NEAR(line.error, want, 1e-7 * (1 + want)) << pts.size() << " points";
            EXPECT_DOUBLE_EQ(line.errorLength, line.length);
            // The count goes by calls, not by distinct points: the second run has 6 points, one
            // repeated, and counts 5.
            EXPECT_EQ(line.count, static_cast<int>(pts.size()) - 1);
        }
    }
}

TEST(ApproxLine, FitMinimisesTheError)
{
    // Moving a free handle away from the solved one can only raise the weighted error.
    const std::vector<Point> pts = {Point(0, 0), Point(40, 10), Point(60, 70), Point(20, 90), Point(-30, 60)};
    ts::ApproxLine line;
    feed(line, pts);
    const Curve b = line.resolve(Point(), Point());
    // Judged by the numeric integral instead of line.error, so the check does not lean on the
    // closed form it would share with the fit.
    const double best = bruteError(b, pts);
    // The error is quadratic in the handles and flat at the minimum, so a unit nudge of one handle
    // raises it by 5040/56 = 90, far above rounding.
    const Point nudges[] = {Point(1, 0), Point(0, 1), Point(-1, 0), Point(0, -1)};
    for (const Point& n : nudges) {
        Curve c = b;
        c.q1 += n;
        EXPECT_GT(bruteError(c, pts), best);
        c = b;
        c.q2 += n;
        EXPECT_GT(bruteError(c, pts), best);
    }
}

// A copy that can be indexed; nodes added to the contour later do not show in it.
std::vector<ts::Node> nodesOf(const ts::Contour& c)
{
    return std::vector<ts::Node>(c.nodes.begin(), c.nodes.end());
}

TEST(ApproxCurves, CollinearPointsCommitOneSegmentAtTheEnd)
{
    ts::Contour contour;
    ts::ApproxCurves ac(contour);
    ac.start(Point(10, 10), nullptr, nullptr);
    ASSERT_EQ(contour.nodes.size(), 1u);
    for (int i = 1; i <= 20; ++i) {
        // Only the last call carries the end flag. Until then one cubic still fits the whole run,
        // so nothing is written beyond the start node.
        ac.go(Point(10 + 5 * i, 10 + 2 * i), i == 20);
        if (i < 20) {
            EXPECT_EQ(contour.nodes.size(), 1u) << i;
        }
    }
    const std::vector<ts::Node> n = nodesOf(contour);
    ASSERT_EQ(n.size(), 4u);
    EXPECT_EQ(n[0].kind, ts::Node::On);
    EXPECT_EQ(n[1].kind, ts::Node::Curve);
    EXPECT_EQ(n[2].kind, ts::Node::Curve);
    EXPECT_EQ(n[3].kind, ts::Node::On);
    expectNear(n[1].point, Point(10 + 100.0 / 3, 10 + 40.0 / 3), 1e-6, "first handle");
    expectNear(n[2].point, Point(10 + 200.0 / 3, 10 + 80.0 / 3), 1e-6, "second handle");
    // Tolerance 0: the end node is the input point itself, while the handles are solved and carry
    // rounding.
    expectNear(n[3].point, Point(110, 50), 0, "end");
    EXPECT_EQ(ac.committed, 1);
    EXPECT_FALSE(n[1].smooth);
}

TEST(ApproxCurves, StartOnTheLastNodeAddsNoNode)
{
    ts::Contour contour;
    // The existing node is matched by position; that it is a Move and not an On node makes no
    // difference.
    contour.nodes.push_back(ts::Node(ts::Node::Move, Point(0, 0)));
    ts::ApproxCurves ac(contour);
    ac.start(Point(0, 0), nullptr, nullptr);
    EXPECT_EQ(contour.nodes.size(), 1u);
    ac.go(Point(10, 0), true);
    ac.start(Point(10, 0), nullptr, nullptr);
    // One start node plus two handles and an end make 4. Starting again at (10, 0) reuses that
    // end, while (10, 1) below differs and adds a fifth node.
    EXPECT_EQ(contour.nodes.size(), 4u);
    ac.start(Point(10, 1), nullptr, nullptr);
    EXPECT_EQ(contour.nodes.size(), 5u);
}

TEST(ApproxCurves, ZeroToleranceCommitsAtEveryPointWithError)
{
    // A zigzag: from the second point on, every new point makes the running fit imperfect.
    const std::vector<Point> pts = {Point(0, 0), Point(10, 0), Point(20, 10), Point(30, 0), Point(40, 10),
                                    Point(50, 0)};
    ts::Contour contour;
    ts::ApproxCurves ac(contour);
    ac.tolerance = 0;
    ac.start(pts[0], nullptr, nullptr);
    ac.go(pts[1], false);
    EXPECT_EQ(ac.committed, 0);
    for (size_t i = 2; i + 1 < pts.size(); ++i) {
        ac.go(pts[i], false);
        // Point i spoils the running fit, so the run up to point i − 1 is committed and a new one
        // begins there with point i pending: at i = 2 one segment is out.
        EXPECT_EQ(ac.committed, static_cast<int>(i) - 1) << i;
    }
    // The closing call commits twice, the run that the last point spoils and then the final piece,
    // taking the count from 3 to 5.
    ac.go(pts.back(), true);
    EXPECT_EQ(ac.committed, static_cast<int>(pts.size()) - 1);
    // Every input point is an on-curve node, in order.
    std::vector<Point> on;
    // Handles have kind Curve and drop out, which leaves the ends of the segments.
    for (const ts::Node& n : contour.nodes)
        if (n.kind == ts::Node::On)
            on.push_back(n.point);
    ASSERT_EQ(on.size(), pts.size());
    for (size_t i = 0; i < pts.size(); ++i)
        expectNear(on[i], pts[i], 0, "on-curve node");
}

TEST(ApproxCurves, CircleGivesNodesOnTheCircleWithinTolerance)
{
    const Point centre(500, 300);
    const double r = 200;
    const int n = 720;
    std::vector<Point> pts;
    // Runs to n inclusive, so the last point falls on the first again up to rounding. At half a
    // degree per step the chords stay within 0.002 of the circle.
    for (int i = 0; i <= n; ++i) {
        const double a = 2 * M_PI * i / n;
        pts.push_back(centre + Point(std::cos(a), std::sin(a)) * r);
    }
    int previous = 0;
    for (double tolerance : {10.0, 0.5, 0.05}) {
        ts::Contour contour;
        ts::ApproxCurves ac(contour);
        ac.tolerance = tolerance;
        // Travelling counter-clockwise from angle 0 the tangent is (0, 1), and the same holds on
        // arriving back there.
        Point din(0, 1), dout(0, 1);
        ac.start(pts[0], &din, &dout);
        for (int i = 1; i <= n; ++i)
            ac.go(pts[i], i == n);

        const std::vector<ts::Node> nodes = nodesOf(contour);
        // A start node plus three nodes per cubic: 13 nodes are 4 segments, and the integer
        // division below drops the odd one.
        ASSERT_EQ(nodes.size() % 3, 1u);
        const size_t segments = nodes.size() / 3;
        EXPECT_EQ(static_cast<int>(segments), ac.committed);
        // No cubic follows a whole circle within a few units; tighter tolerances take more pieces.
        EXPECT_GE(segments, 3u);
        // Needs the tolerances in falling order, since each count is compared with that of the
        // looser one before.
        EXPECT_GT(ac.committed, previous) << tolerance;
        previous = ac.committed;
        for (size_t s = 0; s < segments; ++s) {
            ASSERT_EQ(nodes[3 * s].kind, ts::Node::On);
            ASSERT_EQ(nodes[3 * s + 1].kind, ts::Node::Curve);
            ASSERT_EQ(nodes[3 * s + 2].kind, ts::Node::Curve);
            // Segment ends are input points, not fitted ones, so they lie on the circle to
            // rounding even at tolerance 10.
            EXPECT_NEAR((nodes[3 * s].point - centre).len(), r, 1e-9);
            const Curve c(nodes[3 * s].point, nodes[3 * s + 1].point, nodes[3 * s + 2].point,
                          nodes[3 * s + 3].point);
            // The largest radial error of this cubic. For a quarter circle, S ≈ 314, at tolerance
            // 0.5 the limit below is 2·sqrt(0.5·314/840) ≈ 0.86.
            double worst = 0;
            for (int k = 0; k <= 100; ++k)
                worst = std::fmax(worst, std::fabs((c.point(k / 100.0) - centre).len() - r));
            // An error E = 5040·∫t(1−t)·δ² within tolerance·S allows a mean deviation of about
            // sqrt(tolerance·S/840); the peak stays within twice that.
            EXPECT_LT(worst, 2 * std::sqrt(tolerance * c.len(20) / 840)) << tolerance << " segment " << s;
        }
        EXPECT_EQ(nodes.back().kind, ts::Node::On);
        expectNear(nodes.back().point, pts.back(), 0, "end");
    }
}

} // namespace

// Simplification, point-run approximation and curve merging, measured against the source geometry.
#include "tessaron/pathlib/ContourSimplify.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ts::Contour;
using ts::Curve;
using ts::Node;
using ts::Point;

namespace {

// Every point of the contour's outline: on-curve nodes and points along each cubic.
std::vector<Point> outline(const Contour& c) {
    std::vector<Point> out;
    // Off-curve nodes wait here until the on-curve node that ends their segment arrives. Two
    // waiting handles make a cubic; none means a straight segment, of which only the end point is
    // recorded.
    std::vector<Point> handles;
    Point last;
    for (const Node& n : c.nodes) {
        if (n.kind == Node::Curve) {
            handles.push_back(n.point);
            continue;
        }
        if (handles.size() == 2) {
            const Curve cv(last, handles[0], handles[1], n.point);
            // Only the inner parameters 1/16 to 15/16 are sampled. The segment's start is already
            // in the list and its end is pushed below, so neither appears twice.
            for (int i = 1; i < 16; ++i)
                out.push_back(cv.point(i / 16.0));
        }
        // Without this the next segment would start with stale handles, its count would reach
        // four, and the test for exactly two would skip that cubic.
        handles.clear();
        out.push_back(n.point);
        last = n.point;
    }
    return out;
}

// Distance is measured from the origin, so the contour must be centred there. An empty contour
// gives 0, a perfect score, which is why callers also check the node count.
double radiusError(const Contour& c, double r) {
    double worst = 0;
    for (const Point& p : outline(c))
        worst = std::max(worst, std::fabs(std::hypot(p.x, p.y) - r));
    return worst;
}

// De Casteljau subdivision: a covers 0 to t and b covers t to 1, and both take the same m, so they
// join exactly. c must not be the same object as a, because c.q3 is read after a has been written.
void split(const Curve& c, double t, Curve& a, Curve& b) {
    const Point p01 = c.q0 + (c.q1 - c.q0) * t, p12 = c.q1 + (c.q2 - c.q1) * t, p23 = c.q2 + (c.q3 - c.q2) * t;
    const Point p012 = p01 + (p12 - p01) * t, p123 = p12 + (p23 - p12) * t;
    const Point m = p012 + (p123 - p012) * t;
    a = Curve(c.q0, p01, p012, m);
    b = Curve(m, p123, p23, c.q3);
}

// A circle of radius r from eight cubic arcs.
Contour circle(double r) {
    Contour c;
    // With handles of this length a quarter arc meets the circle at its middle too. For r = 100
    // the middle has x = y = (4 * 100 + 3 * 55.228) / 8 = 70.711, whose distance from the origin
    // is 100.
    const double k = 0.5522847498 * r;
    const Curve quarters[4] = {Curve({r, 0}, {r, k}, {k, r}, {0, r}), Curve({0, r}, {-k, r}, {-r, k}, {-r, 0}),
                               Curve({-r, 0}, {-r, -k}, {-k, -r}, {0, -r}), Curve({0, -r}, {k, -r}, {r, -k}, {r, 0})};
    // One Move and then three nodes for each of the eight half-quarters, 25 nodes in all before
    // the closing check.
    c.addNode(Node::Move, {r, 0});
    for (const Curve& q : quarters) {
        Curve a, b;
        split(q, 0.5, a, b);
        for (const Curve& h : {a, b}) {
            c.addNode(Node::Curve, h.q1);
            c.addNode(Node::Curve, h.q2);
            c.addNode(Node::On, h.q3);
        }
    }
    // The last arc ends exactly on the Move point (r, 0), because split() copies q3 unchanged, so
    // the ends already coincide here.
    c.checkClosepath(true);
    return c;
}

// Compares points at equal parameters, so two curves of the same shape that are run through at
// different speeds count as apart. That suits halves cut at 0.5; for other cuts shapeDeviation()
// is the fair measure.
double maxDeviation(const Curve& a, const Curve& b) {
    double worst = 0;
    for (int i = 0; i <= 20; ++i) {
        const Point p = a.point(i / 20.0), q = b.point(i / 20.0);
        worst = std::max(worst, std::hypot(p.x - q.x, p.y - q.y));
    }
    return worst;
}

// How far the points of a lie from the curve b, whatever their parameters.
double shapeDeviation(const Curve& a, const Curve& b) {
    // Takes 21 points of a and, for each, the nearest of 2001 points of b. The measure is one-way:
    // a stretch of b that strays from a goes unnoticed.
    double worst = 0;
    for (int i = 0; i <= 20; ++i) {
        const Point p = a.point(i / 20.0);
        double best = 1e300;
        for (int j = 0; j <= 2000; ++j) {
            const Point q = b.point(j / 2000.0);
            best = std::min(best, std::hypot(p.x - q.x, p.y - q.y));
        }
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

TEST(ContourFromPoints, ShortRuns) {
    EXPECT_TRUE(ts::contourFromPoints({}, 1, false).nodes.empty());
    const Contour one = ts::contourFromPoints({{3, 4}}, 1, false);
    // Fatal on failure, since front() on an empty node list would be undefined.
    ASSERT_EQ(one.nodes.size(), 1u);
    EXPECT_EQ(one.nodes.front().kind, Node::Move);
    const Contour two = ts::contourFromPoints({{0, 0}, {5, 5}, {10, 0}}, 1, false);
    const Contour line = ts::contourFromPoints({{0, 0}, {10, 0}}, 1, false);
    ASSERT_EQ(line.nodes.size(), 2u);
    // The flag is expected to be clear although the two ends differ, so it does not simply say
    // whether the ends coincide.
    EXPECT_FALSE(line.open);
    EXPECT_EQ(line.nodes.front().kind, Node::Move);
    EXPECT_EQ(line.nodes.back().kind, Node::On);
    EXPECT_GE(two.nodes.size(), 2u);
}

// Points sampled from an arc come back as cubics within the tolerance of every sample.
TEST(ContourFromPoints, FitStaysWithinTolerance) {
    std::vector<Point> pts;
    // 61 samples, 3 degrees apart, over the upper half circle from (100, 0) to (-100, 0).
    for (int i = 0; i <= 60; ++i) {
        const double a = M_PI * i / 60;
        pts.emplace_back(100 * std::cos(a), 100 * std::sin(a));
    }
    for (bool refit : {false, true}) {
        const Contour c = ts::contourFromPoints(pts, 1.0, refit);
        // Four nodes are one cubic: Move, two handles, On. The check also keeps an empty result
        // from passing the radius test with an error of 0.
        ASSERT_GE(c.nodes.size(), 4u) << refit;
        EXPECT_TRUE(c.open);
        // The radius is checked along the curves between samples as well, hence a limit looser
        // than the fitting tolerance of 1.0.
        EXPECT_LT(radiusError(c, 100), 1.5) << refit;
        EXPECT_NEAR(c.nodes.front().point.x, 100, 1e-6);
        EXPECT_NEAR(c.nodes.back().point.x, -100, 1e-6);
    }
}

TEST(ContourFromPoints, AppendSkipsOnlyAnExactRepeat) {
    // The contour ends at (10, 10). The first start repeats that node exactly and is dropped, so
    // one node is added. The second is 0.001 away, far inside the tolerance of 1, and is still
    // kept, so two are added.
    const double starts[][2] = {{10, 10}, {10, 10.001}};
    size_t added[2];
    for (int i = 0; i < 2; ++i) {
        Contour c;
        c.addNode(Node::Move, {0, 0});
        c.addNode(Node::On, {10, 10});
        ts::appendPoints(c, {{starts[i][0], starts[i][1]}, {50, 10}}, 1, false);
        // Takes off the two nodes that were there before the call.
        added[i] = c.nodes.size() - 2;
    }
    EXPECT_EQ(added[0], 1u);
    EXPECT_EQ(added[1], 2u);
}

// A circle made of eight arcs simplifies to fewer segments, stays closed and stays round.
TEST(ContourSimplify, CircleStaysClosedAndRound) {
    const Contour src = circle(100);
    for (double tol : {0.0, 1.0}) {
        const Contour s = pnc_Simplify(src, true, true, tol);
        EXPECT_FALSE(s.open) << tol;
        EXPECT_LE(s.nodes.size(), src.nodes.size()) << tol;
        // Guards against a collapse to a few points on the circle, which radiusError() alone would
        // accept because it does not sample straight segments.
        EXPECT_GE(s.nodes.size(), 4u) << tol;
        EXPECT_LT(radiusError(s, 100), 1.5) << tol;
    }
}

TEST(ContourSimplify, OpenStaysOpenAndKeepsNames) {
    Contour src;
    src.open = true;
    src.addNode(Node::Move, {0, 0});
    src.addNode(Node::On, {50, 0});
    src.addNode(Node::On, {100, 0});
    src.addNode(Node::On, {100, 100});
    // The name sits on the end node, which has to survive with its name and position. The node at
    // (50, 0) lies on a straight run, and the test makes no demand about whether it stays.
    src.nodes.back().name = "top";
    const Contour s = pnc_Simplify(src, false, false, 0);
    EXPECT_TRUE(s.open);
    ASSERT_FALSE(s.nodes.empty());
    EXPECT_EQ(s.nodes.back().name, "top");
    EXPECT_NEAR(s.nodes.back().point.y, 100, 1e-6);
}

TEST(ContourSimplify, EmptyContourComesBackUnchanged) {
    Contour src;
    // The name belongs to the contour and not to a node, so it has to come through even when there
    // are no nodes to work on.
    src.name = "x";
    const Contour s = pnc_Simplify(src, false, false, 0);
    EXPECT_EQ(s.name, "x");
    EXPECT_TRUE(s.nodes.empty());
}

TEST(CurveMerge, HalvesOfOneCubicMergeBack) {
    const Curve c({0, 0}, {30, 100}, {120, 100}, {150, 0});
    Curve a, b;
    // The cut falls at (75, 75), the very top of the arch, so the joint is itself the y extremum
    // that the refusal at the end of this test depends on.
    split(c, 0.5, a, b);
    EXPECT_LT(maxDeviation(pnc_MergeCurves(a, b), c), 1.0);
    // mergeCurve() writes its result into its first argument, so it gets a copy; a is needed again
    // below.
    Curve m = a;
    EXPECT_TRUE(ts::mergeCurve(m, b));
    EXPECT_LT(maxDeviation(m, c), 1.0);
    Curve many;
    ASSERT_TRUE(pnc_MergeManyCurves(many, {a, b}));
    EXPECT_LT(maxDeviation(many, c), 1.0);
    // The merged arch has its y extremum inside: the node between the halves must stay.
    Curve kill;
    EXPECT_FALSE(pnc_CanKillCurve(a, b, 2.5, kill));
}

TEST(CurveMerge, MonotoneHalvesCanBeKilled) {
    // The control points rise in both x (0, 40, 80, 100) and y (0, 10, 40, 100), so the curve has
    // no extremum inside, unlike the arch above, and the joint may go.
    const Curve c({0, 0}, {40, 10}, {80, 40}, {100, 100});
    Curve a, b, out;
    split(c, 0.4, a, b);
    ASSERT_TRUE(pnc_CanKillCurve(a, b, 2.5, out));
    // The cut at 0.4 gives unequal halves, so the merged curve need not match c parameter by
    // parameter; only the shape is compared.
    EXPECT_LT(shapeDeviation(out, c), 2.5);
}

TEST(CurveMerge, NegligiblePieceIsAbsorbed) {
    Curve small({0, 0}, {0.5, 0}, {0.5, 0}, {1, 0});
    const Curve big({1, 0}, {20, 30}, {40, 30}, {60, 0});
    ASSERT_TRUE(ts::mergeCurve(small, big));
    EXPECT_EQ(small.q0, Point(0, 0));
    EXPECT_EQ(small.q3, Point(60, 0));
    // The handle keeps its offset from the start of big, (20, 30) - (1, 0) = (19, 30), and is
    // carried over to the new start (0, 0). The other handle and the end are those of big,
    // unmoved.
    EXPECT_EQ(small.q1, Point(19, 30));
    EXPECT_EQ(small.q2, Point(40, 30));
}

TEST(CurveMerge, ManyOfNothingLeavesOutAlone) {
    // Filled with recognisable values so that a write to the end point on the refused call would
    // show.
    Curve out({1, 2}, {3, 4}, {5, 6}, {7, 8});
    EXPECT_FALSE(pnc_MergeManyCurves(out, {}));
    EXPECT_EQ(out.q3, Point(7, 8));
}

TEST(CurveMerge, TangentBreakRefusesKill) {
    // A straight run along x. The next curve is straight too but heads off at 5 degrees from the
    // shared point (100, 0), so the direction jumps at the joint and the node has to stay.
    const Curve a({0, 0}, {40, 0}, {80, 0}, {100, 0});
    const double rad = 5 * M_PI / 180;
    const Curve b({100, 0}, {100 + 20 * std::cos(rad), 20 * std::sin(rad)},
                  {100 + 60 * std::cos(rad), 60 * std::sin(rad)}, {100 + 80 * std::cos(rad), 80 * std::sin(rad)});
    Curve out;
    EXPECT_FALSE(pnc_CanKillCurve(a, b, 2.5, out));
}

TEST(CurveCharacter, Coefficients) {
    // An S curve has an inflection in the middle.
    // A symmetric S: first = 0, so its one inflection is at third / second = 0.5.
    const ts::CurveCharacter z(Curve({0, 0}, {50, 100}, {50, -100}, {100, 0}));
    EXPECT_DOUBLE_EQ(z.first, 0);
    EXPECT_DOUBLE_EQ(z.second, -20000);
    EXPECT_DOUBLE_EQ(z.third, -10000);
    // The discriminant of the quadratic with these coefficients. Here it is 20000 squared minus 0,
    // which is 4e8.
    EXPECT_GT(z.second * z.second - 4 * z.first * z.third, 0);
}

namespace {

// The largest distance from points of `want` to the flattened `got`.
double curveDeviation(const Curve& got, const Curve& want) {
    // One-way like shapeDeviation(): each of 101 points of want looks for the nearest of 2001
    // points of got. The caller runs it both ways round.
    double worst = 0;
    for (int i = 0; i <= 100; ++i) {
        const Point p = want.point(i / 100.0);
        double best = 1e300;
        for (int k = 0; k <= 2000; ++k)
            best = std::min(best, std::hypot(got.point(k / 2000.0).x - p.x, got.point(k / 2000.0).y - p.y));
        worst = std::max(worst, best);
    }
    return worst;
}

} // namespace

// A negative tolerance asks for one cubic: samples of one cubic give back four nodes close to it.
TEST(ContourFromPoints, SingleCurveFromCubicSamples) {
    const Curve cubics[] = {Curve({0, 0}, {100, 200}, {300, 200}, {400, 0}),
                            Curve({-200, 50}, {-150, 400}, {300, -100}, {250, 120}),
                            Curve({1000, 1000}, {1000, 1100}, {1150, 1200}, {1250, 1200})};
    for (const Curve& cv : cubics) {
        std::vector<Point> pts;
        for (int i = 0; i <= 80; ++i)
            pts.push_back(cv.point(i / 80.0));
        for (bool refit : {false, true}) {
            // Shows that a tolerance of 0 needs several segments for these samples, so the four
            // nodes expected below come from the negative tolerance and not from a run that fits
            // one cubic anyway.
            const Contour close = ts::contourFromPoints(pts, 0, refit);
            ASSERT_GT(close.countNodesOnOff(), 2) << "the close fit should need several segments";
            const Contour c = ts::contourFromPoints(pts, -1, refit);
            const std::vector<Node> n(c.nodes.begin(), c.nodes.end());
            // Fatal on failure, because n[0] to n[3] are read without further checks.
            ASSERT_EQ(n.size(), 4u);
            EXPECT_EQ(n[0].kind, Node::Move);
            EXPECT_EQ(n[1].kind, Node::Curve);
            EXPECT_EQ(n[2].kind, Node::Curve);
            EXPECT_EQ(n[3].kind, Node::On);
            EXPECT_FALSE(c.open);
            EXPECT_NEAR(n[0].point.x, pts.front().x, 1e-6);
            EXPECT_NEAR(n[0].point.y, pts.front().y, 1e-6);
            EXPECT_NEAR(n[3].point.x, pts.back().x, 1e-6);
            EXPECT_NEAR(n[3].point.y, pts.back().y, 1e-6);
            const Curve got(n[0].point, n[1].point, n[2].point, n[3].point);
            // Four rounds of reparameterisation leave the inflected curve about two units off.
            EXPECT_LT(curveDeviation(got, cv), 2.5) << refit;
            // The second direction catches a fit that covers the source but also bulges or
            // overshoots elsewhere.
            EXPECT_LT(curveDeviation(cv, got), 2.5) << refit;
        }
    }
}

TEST(ContourFromPoints, SingleCurveOfAStraightRunIsTheCloseFit) {
    const std::vector<Point> pts = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
    const Contour close = ts::contourFromPoints(pts, 0, false);
    // The close fit is already a plain line of two nodes. The single-curve request is then
    // expected to give that line, without handles, and not a cubic laid along it.
    ASSERT_EQ(close.countNodesOnOff(), 2);
    const Contour c = ts::contourFromPoints(pts, -1, false);
    ASSERT_EQ(c.nodes.size(), 2u);
    EXPECT_EQ(c.nodes.front().kind, Node::Move);
    EXPECT_EQ(c.nodes.back().kind, Node::On);
    EXPECT_EQ(c.nodes.front().point, Point(0, 0));
    EXPECT_EQ(c.nodes.back().point, Point(30, 0));
}

// Where the close fit keeps nodes along the line, the one curve lies on the line too.
TEST(ContourFromPoints, SingleCurveOfALongStraightRunStaysOnTheLine) {
    std::vector<Point> pts;
    for (int i = 0; i <= 20; ++i)
        pts.emplace_back(10 + 3 * i, 20 + 4 * i);
    const Contour c = ts::contourFromPoints(pts, -1, false);
    // Either form is accepted: a bare line of two nodes or a cubic of four. The loop below visits
    // handles too, so a cubic must have its handles on the line and between the ends.
    ASSERT_TRUE(c.nodes.size() == 2u || c.nodes.size() == 4u);
    EXPECT_NEAR(c.nodes.front().point.x, 10, 1e-9);
    EXPECT_NEAR(c.nodes.back().point.x, 70, 1e-9);
    EXPECT_NEAR(c.nodes.back().point.y, 100, 1e-9);
    for (const Node& n : c.nodes) {
        // On the line 4x − 3y + 20 = 0, between its ends.
        EXPECT_NEAR(4 * n.point.x - 3 * n.point.y + 20, 0, 1e-6);
        EXPECT_GE(n.point.x, 10 - 1e-6);
        EXPECT_LE(n.point.x, 70 + 1e-6);
    }
}

// A run too long for the fitter leaves nothing to fit: no curve is made up from no input.
TEST(ContourFromPoints, SingleCurveOfAnOverlongRunIsEmpty) {
    std::vector<Point> pts;
    // 32768 points are one more than an int16_t can count. The heights run 0, 3, up to 18 and
    // repeat, so the run is not straight either.
    for (int i = 0; i < 32768; ++i)
        pts.emplace_back(i, (i % 7) * 3);
    EXPECT_TRUE(ts::contourFromPoints(pts, -1, false).nodes.empty());
}

// Recursive fitting of cubic chains to points and the join of two curves.
#include "tessaron/curves/FitCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ts::Curve;
using ts::Point;

const Curve kArc(Point(0, 0), Point(0, 300), Point(400, 500), Point(800, 400));

std::vector<Point> samples(const Curve& c, int n)
{
    std::vector<Point> out;
    for (int i = 0; i <= n; ++i) out.push_back(c.point(double(i) / n));
    return out;
}

// Largest distance from the points to the chain (dense sampling of the chain).
double deviation(const std::vector<Point>& pts, const std::vector<Curve>& chain)
{
    double worst = 0;
    for (const Point& p : pts) {
        double best = 1e300;
        for (const Curve& c : chain)
            for (int k = 0; k <= 2000; ++k) best = std::min(best, (c.point(k / 2000.0) - p).len());
        worst = std::max(worst, best);
    }
    return worst;
}

void expectNear(const Point& a, const Point& b, double eps)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
}

TEST(FitCurve, TwoPointsGiveOneSegmentWithThirdHandles)
{
    const Point d[2] = {Point(0, 0), Point(90, 0)};
    for (double error : {0.0, 4.0, -1.0}) {
        std::vector<Curve> out;
        ts::FitCubic(d, 0, 1, Point(0, 2), Point(0, 5), error, out, false);
        ASSERT_EQ(out.size(), 1u);
        expectNear(out[0].q1, Point(0, 30), 1e-12);
        expectNear(out[0].q2, Point(90, 30), 1e-12);
    }
    std::vector<Curve> flat;
    ts::FitCubic(d, 0, 1, Point(), Point(), 1, flat, false);
    ASSERT_EQ(flat.size(), 1u);
    EXPECT_EQ(flat[0].q1, d[0]);
    EXPECT_EQ(flat[0].q2, d[1]);
}

TEST(FitCurve, SamplesOfACubicFitBackToIt)
{
    // A quarter circle as a cubic, sampled: chord-length parameters are only a first guess for the
    // cubic's own, which the reparameterisation corrects.
    const double k = 0.5522847498 * 300;
    const Curve arc(Point(300, 0), Point(300, k), Point(k, 300), Point(0, 300));
    const std::vector<Point> pts = samples(arc, 60);
    std::vector<Curve> out;
    ts::FitCubic(pts.data(), 0, int(pts.size()) - 1, arc.q1 - arc.q0, arc.q2 - arc.q3, 2.0, out, false);
    ASSERT_EQ(out.size(), 1u);
    expectNear(out[0].q1, arc.q1, 2.0);
    expectNear(out[0].q2, arc.q2, 2.0);
}

TEST(FitCurve, ChainsFollowTheirPointsWithinTheError)
{
    // Points around three quarters of a circle and along a wave: no single cubic follows them.
    std::vector<std::vector<Point>> runs(2);
    for (int i = 0; i <= 90; ++i) {
        const double a = 1.5 * M_PI * i / 90;
        runs[0].push_back(Point(300 * std::cos(a), 300 * std::sin(a)));
        runs[1].push_back(Point(10.0 * i, 80 * std::sin(i / 9.0)));
    }
    for (const auto& pts : runs)
        for (double error : {4.0, 0.25}) {
            std::vector<Curve> out;
            ts::FitCurve(pts.data(), int(pts.size()), error, out);
            ASSERT_GE(out.size(), 2u);
            EXPECT_EQ(out.front().q0, pts.front());
            EXPECT_EQ(out.back().q3, pts.back());
            for (size_t i = 1; i < out.size(); ++i) EXPECT_EQ(out[i].q0, out[i - 1].q3);
            // The error bounds the squared distance at the fitted parameters.
            EXPECT_LT(deviation(pts, out), std::sqrt(error) + 0.05) << error;
        }
}

TEST(FitCurve, SingleModeAndNegativeErrorGiveOneSegment)
{
    std::vector<Point> wave;
    for (int i = 0; i <= 40; ++i) wave.push_back(Point(10.0 * i, 80 * std::sin(i / 4.0)));
    std::vector<Curve> single, first;
    ts::FitCubic(wave.data(), 0, 40, Point(1, 0), Point(-1, 0), 0.01, single, true);
    EXPECT_EQ(single.size(), 1u);
    ts::FitCubic(wave.data(), 0, 40, Point(1, 0), Point(-1, 0), -1, first, false);
    ASSERT_EQ(first.size(), 1u);
    // The negative error takes the least-squares segment as generated.
    Point bez[4];
    ts::GenerateBezier(bez, wave.data(), 0, 40, ts::ChordLengthParameterize(wave.data(), 0, 40), Point(1, 0),
                       Point(-1, 0));
    EXPECT_EQ(first[0].q1, bez[1]);
    EXPECT_EQ(first[0].q2, bez[2]);
}

TEST(FitCurve, ThreePointHeuristics)
{
    // Collinear, tangents along the line: handles on the line.
    const Point line[3] = {Point(0, 0), Point(50, 0), Point(100, 0)};
    std::vector<Curve> out;
    ts::FitCubic(line, 0, 2, Point(1, 0), Point(-1, 0), 1e-9, out, true);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_NEAR(out[0].q1.y, 0, 1e-9);
    EXPECT_NEAR(out[0].q2.y, 0, 1e-9);
    // A tall middle point asks for handles beyond 0.7 of the chord: one third instead.
    const Point peak[3] = {Point(0, 0), Point(50, 400), Point(100, 0)};
    Point bez[4];
    ts::GenerateBezier(bez, peak, 0, 2, ts::ChordLengthParameterize(peak, 0, 2), Point(0, 1), Point(0, 1));
    expectNear(bez[1], Point(0, 100.0 / 3), 1e-9);
    expectNear(bez[2], Point(100, 100.0 / 3), 1e-9);
}

TEST(FitCurve, ComputeMaxErrorTakesTheLaterPointOnTies)
{
    const Point d[5] = {Point(0, 0), Point(1, 5), Point(2, 0), Point(3, 5), Point(4, 0)};
    const Point bez[4] = {Point(0, 0), Point(4.0 / 3, 0), Point(8.0 / 3, 0), Point(4, 0)};
    int split = -1;
    const double e = ts::ComputeMaxError(d, 0, 4, bez, {0, 0.25, 0.5, 0.75, 1}, &split);
    EXPECT_DOUBLE_EQ(e, 25);
    EXPECT_EQ(split, 3);
}

TEST(FitCurve, JoinCurves)
{
    // A quarter circle of radius 300 split at its middle.
    const double k = 0.5522847498 * 300;
    const Curve arc(Point(300, 0), Point(300, k), Point(k, 300), Point(0, 300));
    const Curve a = arc.seg(0, 0.5), b = arc.seg(0.5, 1);
    Curve out;
    ASSERT_TRUE(ts::JoinCurves(a, b, out, true, true));
    for (double t : {0.25, 0.5, 0.75}) EXPECT_LT((out.point(t) - arc.point(t)).len(), 3.2);
    // A hairpin cannot be one cubic: the output stays as it was.
    const Curve up(Point(0, 0), Point(0, 300), Point(0, 600), Point(0, 1000));
    const Curve down(Point(0, 1000), Point(1000, 1000), Point(1000, 0), Point(1000, -900));
    Curve keep(Point(1, 1), Point(2, 2), Point(3, 3), Point(4, 4));
    EXPECT_FALSE(ts::JoinCurves(up, down, keep, false, false));
    EXPECT_EQ(keep.q2, Point(3, 3));
}

TEST(FitCurve, DegenerateInputEnds)
{
    const double nan = std::nan("");
    std::vector<Point> pts(50, Point(3, 3));
    pts[20] = Point(nan, 1);
    std::vector<Curve> out;
    ts::FitCurve(pts.data(), int(pts.size()), 0.5, out);
    EXPECT_FALSE(out.empty());
    std::vector<Point> same(10, Point(5, 5));
    out.clear();
    ts::FitCurve(same.data(), 10, 1, out);
    EXPECT_FALSE(out.empty());
}

} // namespace

// Cubic curve and segment queries against known values: flattening, closest point, extrema, lengths,
// inflections, offsets, Tunni handles, bending and segment intersection.
#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

using namespace ts;

namespace {

const double kK = 0.5522847498 * 100; // the usual circle handle for radius 100
// The arc runs from (100, 0) to (0, 100) around the origin, so any point of it should lie about
// 100 from (0, 0). Several tests below check results by that distance alone.
const Curve quarter(Point(100, 0), Point(100, kK), Point(kK, 100), Point(0, 100));

// State shared by the tests that pass collect as a callback. collect only appends, so each test
// has to clear the list before a call or it would count the pieces of an earlier one.
std::vector<std::pair<double, double>> pieces;
void collect(double t0, double t1, const Curve&, void*)
{
    pieces.emplace_back(t0, t1);
}

} // namespace

TEST(CurveGeometry, Flattening)
{
    Point out[40];
    EXPECT_EQ(Curve(Point(5, 5), Point(5, 5), Point(5, 5), Point(5, 5)).render(out, 30), 0u);
    EXPECT_EQ(Curve(Point(0, 0), Point(0.3, 0), Point(0.6, 0), Point(1, 0)).render(out, 30), 1u);
    EXPECT_EQ(out[0], Point(1, 0));
    EXPECT_EQ(Curve(Point(0, 0), Point(100, 0), Point(200, 0), Point(300, 0)).render(out, 30), 1u);
    EXPECT_EQ(out[0], Point(300, 0));
    // A request for 1000 steps must still fit the 40 points of the buffer, so the count is
    // expected to be capped rather than to follow the argument.
    EXPECT_LE(quarter.render(out, 1000), 40u);
    EXPECT_EQ(quarter.render(out, 0), 0u);
    const unsigned n = quarter.render(out, 30);
    ASSERT_GT(n, 5u);
    for (unsigned i = 0; i < n; ++i)
        EXPECT_NEAR(std::hypot(out[i].x, out[i].y), 100, 0.1);
}

TEST(CurveGeometry, LengthExtremaAndClosestPoint)
{
    EXPECT_NEAR(Curve(Point(0, 0), Point(10, 0), Point(20, 0), Point(30, 0)).len(10), 30, 1e-9);
    EXPECT_NEAR(quarter.len(64), M_PI * 50, 0.05);
    // The expected value is the mean of the control polygon and the chord: (55.23 + 63.32 + 55.23
    // + 141.42) / 2 is about 157.6, against a true arc length of 157.08.
    EXPECT_NEAR(quarter.quickLen(), (kK + std::hypot(100 - kK, 100 - kK) + kK + std::hypot(100, 100)) / 2, 1e-9);

    const Curve arch(Point(0, 0), Point(0, 100), Point(100, 100), Point(100, 0));
    double r[2];
    // On this arch y = 300·t·(1 - t), which has its single turning point at t = 0.5.
    ASSERT_EQ(arch.getExtrema(false, r), 1);
    EXPECT_NEAR(r[0], 0.5, 1e-9);
    EXPECT_TRUE(arch.hasExtrema(false, true));
    EXPECT_FALSE(quarter.hasExtrema(true, true)); // its extrema sit at the very ends
    pieces.clear();
    // In x the arch turns only at t = 0 and t = 1. Those ends must not produce empty pieces, so
    // the one cut is at 0.5 and the callback sees 0 to 0.5 and 0.5 to 1.
    arch.getExtrema(collect, true, true, false, nullptr);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].second, 0.5, 1e-9);
    EXPECT_EQ(pieces[1].second, 1);

    const Curve line(Point(0, 0), Point(100, 0), Point(200, 0), Point(300, 0));
    double d = -1;
    // Along this line x = 300·t, so the foot of (150, 50) is at t = 0.5 and the distance is the 50
    // units of height.
    EXPECT_NEAR(line.time(Point(150, 50), 30, &d), 0.5, 1e-9);
    EXPECT_NEAR(d, 50, 1e-9);
    double dq = -1;
    const double t = quarter.time(Point(200, 200), 30, &dq);
    EXPECT_NEAR(t, 0.5, 0.02);
    // The distance to (200, 200) is 282.84 from the origin less the radius of 100, about 182.84.
    // The tolerance covers the search in steps and the cubic's deviation from a true circle.
    EXPECT_NEAR(dq, std::hypot(200, 200) - 100, 0.5);
}

TEST(CurveGeometry, InflectionsAndShape)
{
    // The curve is point-symmetric about (50, 0), which places its only inflection at t = 0.5.
    const Curve s(Point(0, 0), Point(50, 100), Point(50, -100), Point(100, 0));
    double r[2];
    ASSERT_EQ(s.getInflection(r), 1);
    EXPECT_NEAR(r[0], 0.5, 1e-6);
    EXPECT_TRUE(s.hasInflection());
    pieces.clear();
    s.getInflection(collect, nullptr);
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_NEAR(pieces[0].second, 0.5, 1e-6);
    EXPECT_FALSE(quarter.hasInflection());
    pieces.clear();
    // Without an inflection the callback still runs once, for the undivided curve.
    quarter.getInflection(collect, nullptr);
    EXPECT_EQ(pieces.size(), 1u);

    EXPECT_TRUE(Curve(Point(0, 0), Point(100, 1), Point(200, -1), Point(300, 0)).almostALine());
    EXPECT_FALSE(quarter.almostALine());
    EXPECT_TRUE(Curve(Point(0, 0), Point(100, 0), Point(200, 0), Point(300, 0)).flat(0.1));
    EXPECT_FALSE(quarter.flat(0.1));
    EXPECT_TRUE(quarter.is_concave());
    double sum = 0;
    EXPECT_TRUE(quarter.isConvex(&sum));
    // A quadratic-like arc of height 75 has a deviation near it.
    EXPECT_NEAR(Curve(Point(0, 0), Point(0, 100), Point(100, 100), Point(100, 0)).maximumDeviation(), 75, 1);
    EXPECT_TRUE(Curve(Point(0, 0), Point(1, 1), Point(2, 1), Point(3, 0)).check(5, 10, 0, 0));
    EXPECT_FALSE(quarter.check(1, 0, 0, 0));
}

TEST(CurveGeometry, OffsetAndTunni)
{
    Curve out;
    // A straight curve is refused, and so are two different distances on the arc. Zero distances
    // succeed and leave the handles as they were.
    EXPECT_FALSE(Curve(Point(0, 0), Point(100, 0), Point(200, 0), Point(300, 0)).offset(out, 10, 10));
    EXPECT_FALSE(quarter.offset(out, 10, 12));
    ASSERT_TRUE(quarter.offset(out, 0, 0));
    EXPECT_EQ(out.q1, quarter.q1);
    ASSERT_TRUE(quarter.offset(out, 10, 10));
    // A positive distance moves this counter-clockwise arc towards its centre: radius 100 becomes
    // 90, and the middle lies at 90·√0.5, about 63.64, on each axis.
    EXPECT_EQ(out.q0, Point(90, 0));
    EXPECT_EQ(out.q3, Point(0, 90));
    EXPECT_NEAR(out.point(0.5).x, 90 * std::sqrt(0.5), 0.05);

    // The extended handles meet at (100, 100), so each side is 100 long and each handle covers
    // 55.23 of it.
    EXPECT_NEAR(quarter.tunni(), 0.5522847498, 1e-9);
    EXPECT_EQ(Curve(Point(0, 0), Point(100, 0), Point(200, 0), Point(300, 0)).tunni(), 0); // parallel handles
    // The second handle's line runs through q0: the first side has no length to measure and counts 0.6.
    Curve meeting(Point(100, 0), Point(100, 50), Point(50, 50), Point(0, 100));
    // The second side runs from (0, 100) to (100, 0), and its handle ends halfway at (50, 50).
    // That gives 0.5, averaged with the fixed 0.6 to 0.55.
    EXPECT_NEAR(meeting.tunni(), (0.6 + 0.5) / 2, 1e-9);
    Curve c = quarter;
    ASSERT_TRUE(c.setTunni(0.5, true));
    // Half of each 100-unit side towards the meeting point (100, 100) gives (100, 50) and (50,
    // 100).
    EXPECT_EQ(c.q1, Point(100, 50));
    EXPECT_EQ(c.q2, Point(50, 100));
    c = quarter;
    ASSERT_TRUE(c.setTunni(0.6, false));
    EXPECT_NEAR(c.tunni(), 0.6, 1e-9);
}

TEST(VectorGeometry, Queries)
{
    const Vector v(Point(0, 0), Point(10, 0));
    // time() clamps to the segment, giving 0 before the start and 1 past the end, while relative()
    // below goes on to 1.5 for x = 15.
    EXPECT_EQ(v.time(Point(-5, 3)), 0);
    EXPECT_EQ(v.time(Point(15, 3)), 1);
    EXPECT_DOUBLE_EQ(v.time(Point(4, 3)), 0.4);
    double off = 0;
    EXPECT_DOUBLE_EQ(v.relative(Point(15, 3), off), 1.5);
    // The offset is signed: a point 3 units to the left of the direction of travel gives -3.
    EXPECT_DOUBLE_EQ(off, -3);
    double x = 0;
    EXPECT_TRUE(Vector(Point(0, 0), Point(10, 20)).intersectY(5, x));
    EXPECT_DOUBLE_EQ(x, 2.5);
    EXPECT_FALSE(v.intersectY(1, x));
    Point p;
    double t = -1;
    EXPECT_TRUE(v.intersect(Vector(Point(5, -5), Point(5, 5)), p, &t));
    EXPECT_EQ(p, Point(5, 0));
    EXPECT_DOUBLE_EQ(t, 0.5);
    // The two lines would cross at (15, 0), but that lies past the end of v at x = 10, so the
    // segments do not meet.
    EXPECT_FALSE(v.intersect(Vector(Point(15, -5), Point(15, 5)), p, &t));
    EXPECT_TRUE(v.parallel(Vector(Point(0, 5), Point(3, 5))));
    // Equivalent vectors must lie on the same line, not merely be parallel. They need not overlap,
    // as the next check shows.
    EXPECT_FALSE(v.equivalent(Vector(Point(0, 5), Point(3, 5))));
    EXPECT_TRUE(v.equivalent(Vector(Point(20, 0), Point(30, 0))));
    // Bending a point above the middle of a horizontal frame onto a vertical segment.
    const Vector up(Point(0, 0), Point(0, 100));
    // (5, 2) is halfway along the frame and 2 to its left. Halfway along the vertical segment is
    // (0, 50), and 2 to the left of it gives (-2, 50).
    const Point b = up.bended(Point(5, 2), v);
    EXPECT_NEAR(b.x, -2, 1e-9);
    EXPECT_NEAR(b.y, 50, 1e-9);
    // A point on the frame itself has no offset, so it lands on the curve, 100 from the origin.
    const Point onCurve = quarter.bended(Point(5, 0), v);
    EXPECT_NEAR(std::hypot(onCurve.x, onCurve.y), 100, 0.01);
}

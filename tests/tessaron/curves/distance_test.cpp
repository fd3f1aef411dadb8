// Contour offsetting: squares with every join, sign rules, and the distance to real glyph outlines.
#include "FontOutlines.h"

#include "tessaron/curves/ConvertoToCurvesFilter.h"
#include "tessaron/curves/Distance.h"
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using ts::Contour;
using ts::Curve;
using ts::Node;
using ts::Point;

Contour square(double side, bool ccw)
{
    Contour c;
    const std::vector<Point> p = {Point(0, 0), Point(side, 0), Point(side, side), Point(0, side)};
    c.addNode(Node::Move, p[0]);
    // Both directions start at (0, 0); clockwise visits (0, side), (side, side), (side, 0). The
    // start is not repeated at the end, so the fourth side is the implied closing one.
    if (ccw)
        for (int i = 1; i < 4; ++i) c.addNode(Node::On, p[size_t(i)]);
    else
        for (int i = 3; i > 0; --i) c.addNode(Node::On, p[size_t(i)]);
    return c;
}

// The contour's segments as cubics (lines with handles at thirds), closing segment included.
std::vector<Curve> segments(const Contour& c)
{
    std::vector<Node> n(c.nodes.begin(), c.nodes.end());
    std::vector<Curve> out;
    // i is the node after the segment's start and may equal n.size(), which is the round that
    // yields the closing line. After a closing curve, i += 3 steps past that value, so no extra
    // line is added.
    for (size_t i = 1; i <= n.size() && !n.empty();) {
        const Point from = n[i - 1 < n.size() ? i - 1 : 0].point;
        if (i < n.size() && n[i].kind == Node::Curve) {
            // A curve whose two controls end the list closes onto the first node. Curve nodes must
            // come in pairs, because n[i + 1] is read without a check.
            const Point e = i + 2 < n.size() ? n[i + 2].point : n[0].point;
            out.emplace_back(from, n[i].point, n[i + 1].point, e);
            i += 3;
        } else {
            const Point e = i < n.size() ? n[i].point : n[0].point;
            // An open contour gets no segment from its last node back to its first.
            if (!c.open || i < n.size())
                out.emplace_back(from, e);
            ++i;
        }
    }
    return out;
}

// Distance from p to the sampled outline.
double distanceTo(const Point& p, const std::vector<Point>& outline)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < outline.size(); ++i) {
        const Point d = outline[i + 1] - outline[i], w = p - outline[i];
        const double l2 = d.x * d.x + d.y * d.y;
        // The projection is clamped to the segment, and a zero-length piece uses t = 0 to avoid
        // dividing by zero. For (0, 0) to (10, 0) and p = (13, 4), t is 1.3, clamped to 1, and the
        // distance is 5.
        const double t = l2 > 0 ? std::max(0.0, std::min(1.0, (w.x * d.x + w.y * d.y) / l2)) : 0;
        best = std::min(best, (w - d * t).len());
    }
    // An outline with fewer than two points gives 1e300, which no distance check would accept.
    return best;
}

Contour offset(const Contour& c, double dx, double dy, int mode)
{
    // The distances and the join mode are set before init and process, and the result is read
    // after them.
    ts::Distance d;
    d.dx = dx;
    d.dy = dy;
    d.joinMode = mode;
    d.init(c);
    d.process(0);
    return d.result;
}

std::vector<Point> onPoints(const Contour& c)
{
    std::vector<Point> out;
    for (const Node& n : c.nodes)
        if (n.isOn()) out.push_back(n.point);
    return out;
}

TEST(Distance, SquareGrowsWithMitresAndArcs)
{
    for (int mode : {1, 2}) {
        const Contour r = offset(square(100, true), 10, 10, mode);
        const std::vector<Point> on = onPoints(r);
        ASSERT_EQ(on.size(), 4u) << mode;
        for (const Point& p : on) {
            // Each side moves out by 10, so the corners lie at -10 and 110, which is 60 from the
            // centre on both axes.
            EXPECT_NEAR(std::fabs(p.x - 50), 60, 1e-9) << mode;
            EXPECT_NEAR(std::fabs(p.y - 50), 60, 1e-9) << mode;
        }
    }
    // Round joins: arcs of radius 10 around each corner, handles 4/3·tan(22.5°) of the radius.
    const Contour r = offset(square(100, true), 10, 10, 0);
    int arcs = 0;
    for (const Curve& c : segments(r)) {
        // A quarter arc of radius 10 has a chord of about 14.1 and the sides are 100 long, so a
        // limit of 20 picks out the arcs.
        if ((c.q3 - c.q0).len() > 20)
            continue;
        ++arcs;
        // The expected handle length is about 5.52.
        EXPECT_NEAR((c.q1 - c.q0).len(), 10 * 4.0 / 3.0 * std::tan(M_PI / 8), 1e-9);
        for (double t : {0.25, 0.5, 0.75}) {
            const Point p = c.point(t);
            // The nearest corner is the arc's centre; each arc stays well inside its own half of
            // the square.
            const Point corner(p.x > 50 ? 100 : 0, p.y > 50 ? 100 : 0);
            EXPECT_NEAR((p - corner).len(), 10, 0.01);
        }
    }
    EXPECT_EQ(arcs, 4);
}

TEST(Distance, ClockwiseSquareShrinks)
{
    for (int mode : {0, 1, 2}) {
        const std::vector<Point> on = onPoints(offset(square(100, false), 10, 10, mode));
        ASSERT_EQ(on.size(), 4u) << mode;
        for (const Point& p : on) {
            // The sides move inwards to 10 and 90, 40 from the centre. On the inner side of a
            // corner the offset sides cross, so all join modes must agree.
            EXPECT_NEAR(std::fabs(p.x - 50), 40, 1e-6) << mode;
            EXPECT_NEAR(std::fabs(p.y - 50), 40, 1e-6) << mode;
        }
    }
}

TEST(Distance, NegativeDistances)
{
    // Both negative: the other side, the source's direction kept.
    const Contour src = square(100, true);
    const Contour r = offset(src, -10, -10, 0);
    const std::vector<Point> on = onPoints(r);
    ASSERT_EQ(on.size(), 4u);
    for (const Point& p : on) EXPECT_NEAR(std::fabs(p.x - 50), 40, 1e-6);
    // A positive product means both areas have the same sign, so this holds whichever direction
    // counts as positive.
    EXPECT_GT(r.area() * src.area(), 0);
    // Only dx negative: mitred, mirrored on x only.
    ts::Distance d;
    d.dx = -10;
    d.dy = 10;
    d.init(src);
    d.process(0);
    // The mode is not set above, yet it must read 2 afterwards: mixed signs make Distance choose
    // the mitre itself. That is why this case works on the object instead of using offset().
    EXPECT_EQ(d.joinMode, 2);
    for (const Point& p : onPoints(d.result)) EXPECT_NEAR(std::fabs(p.x - 50), 40, 1e-6);
}

TEST(Distance, DegenerateContoursGiveEmptyResults)
{
    Contour one;
    one.addNode(Node::Move, Point(5, 5));
    EXPECT_TRUE(offset(one, 10, 10, 0).nodes.empty());
    EXPECT_TRUE(offset(Contour(), 10, 10, 0).nodes.empty());
    // A repeated start within 0.5 is dropped before offsetting.
    Contour rep = square(100, true);
    // The added node is about 0.22 from the start. Kept, it would leave a tiny fifth side and more
    // than four on-curve points.
    rep.addNode(Node::On, Point(0.2, 0.1));
    EXPECT_EQ(onPoints(offset(rep, 10, 10, 2)).size(), 4u);
}

TEST(Distance, NonFiniteAndHugeContoursEnd)
{
    const double nan = std::nan(""), inf = std::numeric_limits<double>::infinity();
    // The finite 1e308 belongs here too, since squaring it overflows to infinity.
    for (const Point& bad : {Point(nan, 5), Point(inf, -inf), Point(1e308, 1e308)}) {
        Contour c = square(100, true);
        c.addNode(Node::Curve, bad);
        c.addNode(Node::Curve, Point(5, bad.y));
        c.addNode(Node::On, Point(-50, 50));
        for (int mode : {0, 1, 2}) {
            const Contour r = offset(c, 10, 10, mode);
            // Positions are not checked, as they may be meaningless. The test asks that processing
            // returns and that seven input nodes do not grow into more than 64.
            EXPECT_LE(r.nodes.size(), 64u);
        }
    }
}

TEST(Distance, FiltersSplitCurvesAtExtremaAndInflections)
{
    // Records the end point and smooth flag of each piece a filter passes on, so the number of
    // entries is the number of pieces.
    struct Sink : ts::Transfer {
        std::vector<std::pair<Point, bool>> ends;
        void curve(const Point&, const Point&, const Point& p, bool s) override { ends.emplace_back(p, s); }
    } sink;
    ts::NoExtremaFilter f(&sink);
    // curve() takes no start point, so move() must supply it first.
    f.move(Point(0, 0), false);
    // A bowl: one y extremum at t = 0.5.
    f.curve(Point(0, -100), Point(100, -100), Point(100, 0), false);
    // In x the controls are 0, 0, 100, 100, whose derivative vanishes just at the ends, so the y
    // extremum is the one split.
    ASSERT_EQ(sink.ends.size(), 2u);
    EXPECT_TRUE(sink.ends[0].second);  // the split point is smooth
    EXPECT_FALSE(sink.ends[1].second); // the curve's own end keeps its flag
    EXPECT_NEAR(sink.ends[0].first.y, -75, 1e-9);
    sink.ends.clear();
    ts::NoIflectionsFilter g(&sink);
    g.move(Point(0, 0), false);
    g.curve(Point(100, 100), Point(200, -100), Point(300, 0), true);
    // The controls are symmetric about (150, 0), where the bend changes sides, giving two pieces.
    EXPECT_EQ(sink.ends.size(), 2u);
    sink.ends.clear();
    // The start is (300, 0), where the previous curve ended, so all four points lie on one line.
    g.curve(Point(400, 0), Point(500, 0), Point(600, 0), true); // straight: one piece
    EXPECT_EQ(sink.ends.size(), 1u);
}

TEST(Distance, GlyphOffsetsKeepTheirDistanceToTheSource)
{
    // The points of a round-joined offset lie at the offset distance from the source outline, but
    // for the straight joins of inner corners whose offset pieces do not cross (they cut across
    // the source; overlap removal takes such loops away later).
    const double d = 12;
    int contours = 0;
    long total = 0, good = 0;
    double worst = 0;
    const int glyphs = curves_test::forEachGlyph("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf",
                                                 [&](const std::vector<curves_test::RawContour>& raw) {
        for (const auto& rc : raw) {
            const std::vector<Curve> src = curves_test::cubicSegments(rc);
            if (src.size() < 2)
                continue;
            Contour c;
            c.addNode(Node::Move, src.front().q0);
            for (const Curve& s : src) {
                // A first handle exactly a third along the chord marks a line, such as (30, 0)
                // between (0, 0) and (90, 0). It becomes a single on-curve node instead of a
                // curve.
                if (s.q1 == s.q0 + (s.q3 - s.q0) / 3.0) {
                    c.addNode(Node::On, s.q3);
                } else {
                    c.addNode(Node::Curve, s.q1);
                    c.addNode(Node::Curve, s.q2);
                    c.addNode(Node::On, s.q3);
                }
            }
            // The contour is closed implicitly, so a repeated start would add a zero-length side.
            // If the last segment is a curve, its two controls then end the list and close onto
            // the first node.
            if (c.nodes.back().point == c.nodes.front().point)
                c.nodes.pop_back();
            const Contour r = offset(c, d, d, 0);
            // A fatal assertion leaves just this callback, so the remaining glyphs are still
            // visited.
            ASSERT_FALSE(r.nodes.empty());
            std::vector<Point> outline, res;
            curves_test::sample(src, outline, 1);
            curves_test::sample(segments(r), res, 4);
            for (const Point& p : res) {
                // The error counts both ways: a point 13 from the outline and one 11 from it are
                // each off by 1.
                const double e = std::fabs(distanceTo(p, outline) - d);
                ++total;
                if (e < 1.5)
                    ++good;
                // The largest error is reported but not asserted, because inner joins may cut
                // across the source. The 99 percent share below is the actual requirement.
                worst = std::max(worst, e);
            }
            ++contours;
        }
    }, 60);
    // This must precede the checks: without glyphs, total stays 0 and the ratio would be 0/0.
    if (glyphs < 0)
        GTEST_SKIP() << "Cantarell missing";
    EXPECT_GT(contours, 50);
    EXPECT_GT(double(good) / double(total), 0.99);
    std::cout << contours << " glyph contours offset by " << d << ": " << good << " of " << total
              << " sampled points within 1.5 of the distance, largest error " << worst << std::endl;
}

} // namespace

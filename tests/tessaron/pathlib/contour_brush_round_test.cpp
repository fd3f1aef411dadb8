// The round contour brush: caps, joins, point dropping and smoothing, checked against the distance
// field of the drawn polyline.
#include "tessaron/pathlib/ContourBrush.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "tessaron/geometry/Rect.h"

using ts::Contour;
using ts::ContourBrush;
using ts::ContourBrushRound;
using ts::Node;
using ts::Point;

namespace {

constexpr double kPi = 3.14159265358979323846;

double distanceToSegment(const Point& p, const Point& a, const Point& b) {
    const Point e = b - a;
    const double len2 = e.x * e.x + e.y * e.y;
    double t = len2 > 0 ? ((p.x - a.x) * e.x + (p.y - a.y) * e.y) / len2 : 0;
    t = std::max(0.0, std::min(1.0, t));
    return (p - (a + e * t)).len();
}

double distanceToPolyline(const Point& p, const std::vector<Point>& line) {
    if (line.size() == 1) return (p - line[0]).len();
    double best = std::numeric_limits<double>::infinity();
    for (size_t i = 1; i < line.size(); ++i)
        best = std::min(best, distanceToSegment(p, line[i - 1], line[i]));
    return best;
}

std::vector<Point> samples(const Contour& c) {
    std::vector<Point> pts;
    ContourBrush::renderContour(pts, c, 20);
    return pts;
}

void draw(ContourBrushRound& b, const std::vector<Point>& line, double w) {
    b.startContour(line.front(), w);
    for (size_t i = 1; i < line.size(); ++i)
        b.go(line[i], w);
}

const Contour& outline(const ContourBrushRound& b) { return b.shape.contours.front(); }

// Every sampled outline point lies at distance w from the polyline, within tol. With outerOnly,
// only that no point lies farther: the inner side of a bend in a finely sampled polyline doubles
// back inside the stroke, where overlap removal takes it away.
void expectOnDistanceField(const Contour& c, const std::vector<Point>& line, double w, double tol,
                           bool outerOnly = false) {
    const std::vector<Point> pts = samples(c);
    ASSERT_GT(pts.size(), 8u);
    double lo = std::numeric_limits<double>::infinity(), hi = 0;
    for (const Point& p : pts) {
        const double d = distanceToPolyline(p, line);
        lo = std::min(lo, d);
        hi = std::max(hi, d);
    }
    if (!outerOnly) {
        EXPECT_NEAR(lo, w, tol);
    }
    EXPECT_NEAR(hi, w, tol);
}

bool hasNodeAt(const Contour& c, const Point& p, double tol) {
    for (const Node& n : c.nodes)
        if ((n.point - p).len() < tol) return true;
    return false;
}

bool allFinite(const ts::Shape& s) {
    for (const Contour& c : s.contours)
        for (const Node& n : c.nodes)
            if (!std::isfinite(n.point.x) || !std::isfinite(n.point.y)) return false;
    return true;
}

} // namespace

TEST(ContourBrushRound, ConstructorMakesOneEmptyClosedContour) {
    ContourBrushRound b;
    ASSERT_EQ(b.shape.countContours(), 1);
    EXPECT_EQ(b.contour, &b.shape.contours.front());
    EXPECT_TRUE(b.contour->nodes.empty());
    EXPECT_FALSE(b.contour->open);
    EXPECT_EQ(b.process(), 0);
}

TEST(ContourBrushRound, OnePointIsACounterClockwiseCircle) {
    ContourBrushRound b;
    b.startContour({30, 40}, 10);
    ASSERT_EQ(b.process(), 1);
    const Contour& c = outline(b);
    EXPECT_EQ(c.nodes.size(), 12u);
    EXPECT_EQ(c.nodes.begin()->kind, Node::Move);
    EXPECT_EQ(c.nodes.begin()->point, Point(40, 40));
    EXPECT_NEAR(c.area(), kPi * 100, 0.1);
    expectOnDistanceField(c, {{30, 40}}, 10, 0.01);

    // One cap is enough for the dab; with none there is nothing to draw.
    ContourBrushRound half;
    half.noEndCap = true;
    half.startContour({0, 0}, 5);
    EXPECT_EQ(half.process(), 1);
    ContourBrushRound none;
    none.noStartCap = none.noEndCap = true;
    none.startContour({0, 0}, 5);
    EXPECT_EQ(none.process(), 0);
    EXPECT_TRUE(outline(none).nodes.empty());
}

TEST(ContourBrushRound, TwoPointsUseTheMeanWidth) {
    const struct {
        bool noStart, noEnd;
        size_t nodes;
    } cases[] = {{false, false, 8}, {true, false, 6}, {false, true, 6}, {true, true, 4}};
    for (const auto& k : cases) {
        ContourBrushRound b;
        b.noStartCap = k.noStart;
        b.noEndCap = k.noEnd;
        b.startContour({0, 0}, 4);
        b.go({100, 0}, 8);
        ASSERT_EQ(b.process(), 1);
        const Contour& c = outline(b);
        EXPECT_EQ(c.nodes.size(), k.nodes);
        EXPECT_EQ(c.nodes.begin()->point, Point(0, -6));
        EXPECT_GT(c.area(), 0);
        const ts::Rect r = c.boundingBox(ts::Matrix(), true);
        EXPECT_NEAR(r.bottom, -6, 1e-9);
        EXPECT_NEAR(r.top, 6, 1e-9);
        // A one-cubic half circle reaches out 0.75 of its handle length.
        const double reach = 0.75 * 1.379787561235 * 6;
        EXPECT_NEAR(r.left, k.noStart ? 0 : -reach, 1e-6);
        EXPECT_NEAR(r.right, k.noEnd ? 100 : 100 + reach, 1e-6);
        if (!k.noStart && !k.noEnd) expectOnDistanceField(c, {{0, 0}, {100, 0}}, 6, 0.4);
    }
}

// A straight polyline of one width: a band with two half-circle caps, or a plain rectangle.
TEST(ContourBrushRound, StraightLineIsABand) {
    const std::vector<Point> line = {{0, 0}, {40, 0}, {80, 0}, {120, 0}};
    for (bool plain : {true, false}) {
        ContourBrushRound b;
        b.plain = plain;
        draw(b, line, 10);
        ASSERT_EQ(b.process(), 1);
        const Contour& c = outline(b);
        EXPECT_FALSE(c.open);
        EXPECT_NEAR(c.area(), 120 * 20 + kPi * 100, 0.01 * (120 * 20 + kPi * 100)) << plain;
        const ts::Rect r = c.boundingBox(ts::Matrix(), true);
        EXPECT_NEAR(r.bottom, -10, 1e-6);
        EXPECT_NEAR(r.top, 10, 1e-6);
        EXPECT_NEAR(r.left, -10.35, 0.05);
        EXPECT_NEAR(r.right, 130.35, 0.05);
        expectOnDistanceField(c, line, 10, 0.4);

        ContourBrushRound cut;
        cut.plain = plain;
        cut.noStartCap = cut.noEndCap = true;
        draw(cut, line, 10);
        ASSERT_EQ(cut.process(), 1);
        const Contour& k = outline(cut);
        EXPECT_NEAR(k.area(), 120 * 20, 1e-6) << plain;
        const ts::Rect q = k.boundingBox(ts::Matrix(), true);
        EXPECT_NEAR(q.left, 0, 1e-9);
        EXPECT_NEAR(q.right, 120, 1e-9);
        EXPECT_NEAR(q.bottom, -10, 1e-9);
        EXPECT_NEAR(q.top, 10, 1e-9);
        for (const Node& n : k.nodes)
            EXPECT_TRUE(std::fabs(std::fabs(n.point.y) - 10) < 1e-9 || n.kind == Node::Curve) << n.point.y;
    }
}

TEST(ContourBrushRound, EachCapCanBeLeftOff) {
    const std::vector<Point> line = {{0, 0}, {40, 0}, {80, 0}, {120, 0}};
    for (bool startOff : {false, true}) {
        for (bool endOff : {false, true}) {
            ContourBrushRound b;
            b.noStartCap = startOff;
            b.noEndCap = endOff;
            draw(b, line, 10);
            ASSERT_EQ(b.process(), 1);
            const ts::Rect r = outline(b).boundingBox(ts::Matrix(), true);
            EXPECT_NEAR(r.left, startOff ? 0 : -10.35, 0.05);
            EXPECT_NEAR(r.right, endOff ? 120 : 130.35, 0.05);
            EXPECT_GT(outline(b).area(), 0);
        }
    }
}

TEST(ContourBrushRound, WalkDropsPointsWithinRootEightUnlessLast) {
    const struct {
        Point c;
        bool last;
        bool kept;
    } cases[] = {
        {{52, 2}, false, false},   // squared distance 8
        {{51, 1}, false, false},   // 2
        {{52, 2.01}, false, true}, // just beyond
        {{51, 1}, true, true},     // the last point always counts
        {{50, 0}, true, true},
    };
    for (const auto& k : cases) {
        ContourBrushRound b;
        b.plain = true;
        b.prevPoint = {0, 0};
        b.curPoint = {50, 0};
        b.prevWidth = b.curWidth = 5;
        b.firstStep();
        const Point segEnd = b.segEnd;
        b.step(k.c, k.last, 5);
        EXPECT_EQ(b.curPoint == k.c, k.kept) << k.c.x << "," << k.c.y;
        EXPECT_EQ(b.segEnd == segEnd, !k.kept);
        EXPECT_TRUE(std::isfinite(b.segEnd.x) && std::isfinite(b.segEnd.y));
    }

    // Through the whole walk: the small wiggle on the way out changes nothing on that side.
    ContourBrushRound with, without;
    with.plain = without.plain = true;
    draw(with, {{0, 0}, {50, 0}, {51, 1}, {100, 0}, {150, 0}}, 5);
    draw(without, {{0, 0}, {50, 0}, {100, 0}, {150, 0}}, 5);
    ASSERT_EQ(with.process(), 1);
    ASSERT_EQ(without.process(), 1);
    // The backward walk drops (50, 0) instead, so only the forward side between the caps compares.
    const auto bottom = [](const Contour& c) {
        std::vector<Point> out;
        for (const Node& n : c.nodes)
            if (n.point.y < -1 && n.point.x >= 0 && n.point.x <= 150) out.push_back(n.point);
        return out;
    };
    EXPECT_EQ(bottom(outline(with)), bottom(outline(without)));
}

// A left turn puts the forward side outside the corner; its shape follows the join style.
TEST(ContourBrushRound, OuterCornerFollowsTheJoinStyle) {
    const double w = 10;
    const Point corner(100, 0);
    const struct {
        double turnDeg;
        int style;
        double reach; // farthest outline point beyond the corner along the outer bisector
        double tol;
        std::vector<Point> nodes;
    } cases[] = {
        {90, 0, w, 0.1, {}},
        {120, 0, w, 0.5, {}},
        {90, 1, w * std::sqrt(2.0), 1e-6, {{110, -10}}},
        {90, 2, w * std::sqrt(2.0), 1e-6, {{110, -10}}},
        // Beyond 90 degrees style 1 clips the corner square to the bisector.
        {120, 1, 12.5, 1e-6, {{100 + 5 * std::sqrt(3.0), -10}, {100 + 7.5 * std::sqrt(3.0), -2.5}}},
        // Style 2 keeps the mitre while the sine of the turn exceeds 0.5 ...
        {120, 2, 20, 1e-6, {{100 + 10 * std::sqrt(3.0), -10}}},
        // ... and clips beyond.
        {160, 2, w * (std::sin(160 * kPi / 180) * std::cos(10 * kPi / 180) + std::sin(10 * kPi / 180)), 1e-6, {}},
    };
    for (bool plain : {true, false}) {
        for (const auto& k : cases) {
            const double a = k.turnDeg * kPi / 180;
            const Point dir(std::cos(a), std::sin(a));
            const std::vector<Point> line = {{0, 0}, corner, corner + dir * 100};
            ContourBrushRound b;
            b.plain = plain;
            b.joinStyle = k.style;
            draw(b, line, w);
            ASSERT_EQ(b.process(), 1);
            const Contour& c = outline(b);
            EXPECT_FALSE(c.open);
            EXPECT_GT(c.area(), 0);
            ASSERT_TRUE(allFinite(b.shape));
            // The outer bisector: between the right-hand normals of both segments.
            const Point bisector = (Point(0, -1) + Point(dir.y, -dir.x)).direction();
            double reach = 0;
            for (const Point& p : samples(c))
                reach = std::max(reach, (p.x - corner.x) * bisector.x + (p.y - corner.y) * bisector.y);
            EXPECT_NEAR(reach, k.reach, plain ? k.tol : std::max(k.tol, 1e-3))
                << k.turnDeg << " style " << k.style << " plain " << plain;
            for (const Point& p : k.nodes)
                EXPECT_TRUE(hasNodeAt(c, p, 1e-3)) << p.x << "," << p.y << " style " << k.style;
            if (k.style == 0) expectOnDistanceField(c, line, w, k.tol + 0.3, !plain);
        }
    }
}

// The inner side of a right angle meets in the offset lines' intersection.
TEST(ContourBrushRound, InnerCornerIsTheOffsetIntersection) {
    ContourBrushRound b;
    b.plain = true;
    draw(b, {{0, 0}, {100, 0}, {100, 100}}, 10);
    ASSERT_EQ(b.process(), 1);
    EXPECT_TRUE(hasNodeAt(outline(b), {90, 10}, 1e-9));
}

// Points along a quarter circle, smoothed by the fitter: the outline follows the arc at the width.
TEST(ContourBrushRound, SmoothedArcStaysAtTheWidth) {
    std::vector<Point> arc;
    for (int deg = 0; deg <= 90; deg += 3)
        arc.emplace_back(100 * std::cos(deg * kPi / 180), 100 * std::sin(deg * kPi / 180));
    for (int style : {0, 1, 2}) {
        ContourBrushRound b;
        b.joinStyle = style;
        draw(b, arc, 10);
        ASSERT_EQ(b.process(), 1);
        EXPECT_EQ(b.points.size(), b.values.size());
        for (const Point& p : b.points)
            EXPECT_NEAR(p.len(), 100, 1); // the smoothed polyline keeps to the arc
        const Contour& c = outline(b);
        expectOnDistanceField(c, arc, 10, 1.0);
        EXPECT_NEAR(c.area(), 50 * kPi * 20 + kPi * 100, 0.02 * (50 * kPi * 20 + kPi * 100));
    }
}

// A width that tapers along the line is carried through the smoothing.
TEST(ContourBrushRound, SmoothingKeepsTheWidthProfile) {
    ContourBrushRound b;
    b.startContour({0, 0}, 2);
    for (int i = 1; i <= 10; ++i)
        b.go({i * 20.0, 0}, 2 + i);
    ASSERT_EQ(b.process(), 1);
    ASSERT_EQ(b.points.size(), b.values.size());
    EXPECT_DOUBLE_EQ(b.values.front().x, 0);
    for (size_t i = 0; i < b.points.size(); ++i)
        EXPECT_NEAR(b.values[i].y, 2 + b.points[i].x / 20, 0.3) << i;
}

TEST(ContourBrushRound, DegenerateInputStaysFinite) {
    const std::vector<std::vector<Point>> lines = {
        {{5, 5}, {5, 5}},
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}, {5, 5}},
        {{0, 0}, {0, 0}, {50, 0}, {50, 0}, {100, 0}, {100, 0}},
        {{0, 0}, {100, 0}, {0, 0}, {100, 0}},
        {{0, 0}, {100, 0}, {100, 100}, {100, 100}, {0, 100}},
        {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}},
    };
    for (double w : {0.0, 10.0}) {
        for (bool plain : {true, false}) {
            for (int style : {0, 1, 2}) {
                for (const auto& line : lines) {
                    ContourBrushRound b;
                    b.plain = plain;
                    b.joinStyle = style;
                    draw(b, line, w);
                    b.process();
                    EXPECT_TRUE(allFinite(b.shape)) << "w " << w << " plain " << plain << " style " << style;
                    EXPECT_TRUE(std::isfinite(outline(b).area()));
                }
            }
        }
    }
}

// Each run appends to the brush's one output contour.
TEST(ContourBrushRound, RunsAccumulateInTheOutputContour) {
    ContourBrushRound b;
    b.startContour({0, 0}, 5);
    b.go({100, 0}, 5);
    ASSERT_EQ(b.process(), 1);
    const size_t first = outline(b).nodes.size();
    b.startContour({0, 50}, 5);
    b.go({100, 50}, 5);
    ASSERT_EQ(b.process(), 1);
    EXPECT_EQ(b.shape.countContours(), 1);
    EXPECT_EQ(outline(b).nodes.size(), 2 * first);
}

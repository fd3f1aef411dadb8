/*
 * Checks that turning quadratic segments into cubic ones leaves the outline where it was. Contours
 * built from short node lists go through toCurves, cubics reads the result back as four-point
 * segments, and quadAt and cubicAt sample the expected and the actual curve at the same t. Lines,
 * existing cubics, names and open ends have to survive the conversion. The last test sends
 * quadratic circles through overlap removal and layer flattening and judges them by area and by
 * the absence of Off nodes.
 */
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include <gtest/gtest.h>
#include <cmath>
#include <iterator>
#include <vector>

using ts::Contour;
using ts::Node;
using ts::Point;

namespace {

struct Quad {
    Point p0, q, p2;
};

// The weights add up to 1, so t = 0 gives p0 and t = 1 gives p2. For (0, 0), (50, 100), (100, 100)
// the middle is (50, 75).
Point quadAt(const Quad& s, double t)
{
    const double u = 1 - t;
    return s.p0 * (u * u) + s.q * (2 * u * t) + s.p2 * (t * t);
}

// A quadratic raised exactly to a cubic agrees with it at equal t, not merely along the same path.
// That lets the tests compare point by point without searching for the nearest one.
Point cubicAt(const Point& a, const Point& b, const Point& c, const Point& d, double t)
{
    const double u = 1 - t;
    return a * (u * u * u) + b * (3 * u * u * t) + c * (3 * u * t * t) + d * (t * t * t);
}

struct Cubic {
    Point a, b, c, d;
};

// The cubic segments of a contour without quadratic nodes, the closing one included.
std::vector<Cubic> cubics(const Contour& c)
{
    std::vector<Cubic> out;
    std::vector<Point> controls;
    // The contour must have at least one node, as the first one is the start of the first segment.
    Point previous = c.nodes.front().point;
    auto flush = [&](const Point& end) {
        // Two collected controls make a cubic. A line has none and adds nothing to the result, but
        // it still moves previous on, so the next cubic starts at the right place.
        if (controls.size() == 2) out.push_back({previous, controls[0], controls[1], end});
        controls.clear();
        previous = end;
    };
    for (auto it = std::next(c.nodes.begin()); it != c.nodes.end(); ++it) {
        if (it->kind == Node::Curve)
            controls.push_back(it->point);
        else
            flush(it->point);
    }
    // The closing segment has no end node of its own, so a closed contour is flushed once more
    // towards its start.
    if (!c.open) flush(c.nodes.front().point);
    return out;
}

Contour make(const std::vector<std::pair<Node::NodeType, Point>>& nodes, bool open = false)
{
    Contour c;
    c.open = open;
    for (const auto& n : nodes) c.nodes.emplace_back(n.first, n.second);
    return c;
}

void expectNear(const Point& a, const Point& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-9) << what;
    EXPECT_NEAR(a.y, b.y, 1e-9) << what;
}

} // namespace

// A TrueType-style closed contour: two off-curve points in a row (with the implied on-curve
// point between them) and a closing quadratic back to the start.
TEST(ToCurves, QuadraticRunsBecomeCubicsOnTheSameCurves)
{
    Contour c = make({{Node::Move, {0, 0}},
                      {Node::Off, {50, 100}},
                      {Node::Off, {150, 100}},
                      {Node::On, {200, 0}},
                      {Node::Off, {100, -80}}});
    c.name = "outer";
    c.spare = 42;
    // Five nodes give three quadratics. The neighbouring off-curve points (50, 100) and (150, 100)
    // imply a node halfway, at (100, 100), where the first curve ends and the second begins.
    const std::vector<Quad> quads = {
        {{0, 0}, {50, 100}, {100, 100}}, {{100, 100}, {150, 100}, {200, 0}}, {{200, 0}, {100, -80}, {0, 0}}};
    c.toCurves(5.0, false);
    EXPECT_FALSE(c.containsOffPoint());
    EXPECT_EQ(c.name, "outer");
    EXPECT_EQ(c.spare, 42u);
    EXPECT_FALSE(c.open);
    const std::vector<Cubic> cs = cubics(c);
    ASSERT_EQ(cs.size(), quads.size());
    for (size_t i = 0; i < cs.size(); ++i)
        for (int k = 0; k <= 16; ++k) {
            const double t = k / 16.0;
            expectNear(cubicAt(cs[i].a, cs[i].b, cs[i].c, cs[i].d, t), quadAt(quads[i], t), "segment");
        }
    // The implied point became a real, smooth on-curve node.
    bool found = false;
    for (const Node& n : c.nodes)
        if (n.kind == Node::On && std::fabs(n.point.x - 100) < 1e-12 && std::fabs(n.point.y - 100) < 1e-12) {
            found = true;
            // The implied point lies on the line between its two controls, so the tangent runs
            // straight through it.
            EXPECT_TRUE(n.smooth);
        }
    EXPECT_TRUE(found);
}

// Lines and cubics pass through unchanged, also when mixed with a quadratic.
TEST(ToCurves, LinesAndCubicsStayAsTheyWere)
{
    const std::vector<std::pair<Node::NodeType, Point>> plain = {{Node::Move, {0, 0}},
                                                                {Node::On, {100, 0}},
                                                                {Node::Curve, {140, 20}},
                                                                {Node::Curve, {140, 80}},
                                                                {Node::On, {100, 100}},
                                                                {Node::On, {0, 100}}};
    for (bool open : {false, true}) {
        Contour c = make(plain, open);
        c.toCurves(5.0, false);
        // The loop indexes plain by position, so an unequal count has to stop the test here.
        ASSERT_EQ(c.count(), static_cast<int>(plain.size()));
        size_t i = 0;
        for (const Node& n : c.nodes) {
            EXPECT_EQ(n.kind, plain[i].first) << i;
            expectNear(n.point, plain[i].second, "node");
            ++i;
        }
    }

    auto mixed = plain;
    // The Off node goes between (100, 100) and (0, 100) and turns that line into a quadratic.
    // Seven nodes become eight, because one quadratic control is replaced by two cubic ones.
    mixed.insert(mixed.begin() + 5, {Node::Off, {50, 140}});
    Contour c = make(mixed);
    c.toCurves(5.0, false);
    EXPECT_FALSE(c.containsOffPoint());
    ASSERT_EQ(c.count(), 8);
    const std::vector<Cubic> cs = cubics(c);
    ASSERT_EQ(cs.size(), 2u);
    expectNear(cs[0].b, Point(140, 20), "cubic kept");
    expectNear(cs[0].c, Point(140, 80), "cubic kept");
    const Quad q{{100, 100}, {50, 140}, {0, 100}};
    for (int k = 0; k <= 8; ++k)
        expectNear(cubicAt(cs[1].a, cs[1].b, cs[1].c, cs[1].d, k / 8.0), quadAt(q, k / 8.0), "converted");
    expectNear(c.nodes.back().point, Point(0, 100), "last line end");
}

TEST(ToCurves, OpenContourKeepsItsEnds)
{
    // The off-curve points imply a node at (75, 50), so this open contour holds two quadratics and
    // must yield two cubics, with no closing one.
    Contour c = make({{Node::Move, {0, 0}}, {Node::Off, {50, 50}}, {Node::Off, {100, 50}}, {Node::On, {150, 0}}},
                     true);
    c.toCurves(5.0, false);
    EXPECT_TRUE(c.open);
    EXPECT_FALSE(c.containsOffPoint());
    expectNear(c.nodes.front().point, Point(0, 0), "start");
    expectNear(c.nodes.back().point, Point(150, 0), "end");
    EXPECT_EQ(cubics(c).size(), 2u);
}

namespace {

// A quadratic "circle" of radius r at (cx, cy): eight off-curve points, every on-curve point implied.
Contour quadCircle(double cx, double cy, double r)
{
    Contour c;
    const double pi = std::acos(-1.0);
    // Tangents at circle points 45 degrees apart meet at r / cos(22.5 degrees), about 108.24 for r
    // = 100. The halfway point of two neighbouring controls then lies on the circle again.
    const double k = r / std::cos(pi / 8);
    c.nodes.emplace_back(Node::Move, Point(cx + r, cy));
    for (int i = 0; i < 8; ++i) {
        const double a = pi / 8 + i * pi / 4;
        c.nodes.emplace_back(Node::Off, Point(cx + k * std::cos(a), cy + k * std::sin(a)));
        // Writes the on-curve points at 90, 180 and 270 degrees. The ones at 45 degrees and its
        // odd multiples stay implied, and i = 7 is left out because its point would repeat the
        // start.
        if (i < 7 && i % 2 == 1) c.nodes.emplace_back(Node::On, Point(cx + r * std::cos(a + pi / 8), cy + r * std::sin(a + pi / 8)));
    }
    return c;
}

bool anyOff(const ts::Shape& s)
{
    for (const Contour& c : s.contours)
        if (c.containsOffPoint()) return true;
    return false;
}

} // namespace

// Overlap removal through the path library and flattening to cubics leave no quadratic behind,
// and the merged outline keeps the area of the two overlapping discs.
TEST(ToCurves, OverlapRemovalAndFlattenConvertQuadratics)
{
    ts::Shape s;
    s.contours.push_back(quadCircle(0, 0, 100));
    s.contours.push_back(quadCircle(150, 0, 100));
    const double one = std::fabs(s.contours.front().area());
    // The octagon through the on-curve points has an area of about 28284, so this bound fails if
    // area ignores the bulge of the curves.
    ASSERT_GT(one, 30000);
    // Works on a copy, so s keeps its quadratics for the layer below.
    ts::Shape merged = s;
    merged.removeOverlap(false, 0);
    EXPECT_FALSE(anyOff(merged));
    ASSERT_EQ(merged.countContours(), 1);
    const double area = std::fabs(merged.area());
    // Discs of radius 100 with centres 150 apart share about 4530, so the union is near 1.86 times
    // one disc. A lost disc would give about 1, and two discs merely kept side by side 2.
    EXPECT_GT(area, one * 1.5);
    EXPECT_LT(area, one * 2);

    ts::Layer layer;
    layer.shapes.push_back(s);
    EXPECT_TRUE(layer.flatten(true));
    ASSERT_EQ(layer.shapes.size(), 1u);
    EXPECT_FALSE(anyOff(layer.shapes.front()));
    // Flattening has to merge the discs as well. The allowed 1 percent is about 580, far less than
    // the overlap that would otherwise be counted twice.
    EXPECT_NEAR(std::fabs(layer.shapes.front().area()), area, area * 0.01);
}

// Offset and stroke outlines of shapes, measured against the source geometry.
#include "tessaron/geometry/CapParams.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/curves/NormalStroke.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

using ts::Brush;
using ts::CapParams;
using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;

namespace {

Contour square(double x0, double y0, double s, bool ccw) {
    Contour c;
    const Point pts[4] = {{x0, y0}, {x0 + s, y0}, {x0 + s, y0 + s}, {x0, y0 + s}};
    c.addNode(Node::Move, pts[0]);
    for (int i = 1; i < 4; ++i)
        c.addNode(Node::On, ccw ? pts[i] : pts[4 - i]);
    return c;
}

Contour openLine(double len) {
    Contour c;
    c.open = true;
    c.addNode(Node::Move, {0, 0});
    c.addNode(Node::On, {len, 0});
    return c;
}

// Points along the outline: the on-curve nodes and three inner points of every cubic.
std::vector<Point> samples(const Contour& c) {
    std::vector<Point> out;
    std::vector<Point> pending;
    Point last;
    bool have = false;
    for (const Node& n : c.nodes) {
        if (n.kind == Node::Curve) {
            pending.push_back(n.point);
            continue;
        }
        if (have && pending.size() == 2)
            for (double t : {0.25, 0.5, 0.75}) {
                const double u = 1 - t;
                out.emplace_back(u * u * u * last.x + 3 * u * u * t * pending[0].x + 3 * u * t * t * pending[1].x +
                                     t * t * t * n.point.x,
                                 u * u * u * last.y + 3 * u * u * t * pending[0].y + 3 * u * t * t * pending[1].y +
                                     t * t * t * n.point.y);
            }
        pending.clear();
        out.push_back(n.point);
        last = n.point;
        have = true;
    }
    return out;
}

double segDistance(Point p, Point a, Point b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
    t = std::min(1.0, std::max(0.0, t));
    return std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy);
}

// Distance from p to a polygon of straight nodes (closed unless `open`).
double polyDistance(Point p, const Contour& src) {
    std::vector<Point> v;
    for (const Node& n : src.nodes)
        v.push_back(n.point);
    double best = 1e300;
    const size_t m = src.open ? v.size() - 1 : v.size();
    for (size_t i = 0; i < m; ++i)
        best = std::min(best, segDistance(p, v[i], v[(i + 1) % v.size()]));
    return best;
}

double totalArea(const Shape& s) { return std::fabs(s.area()); }

} // namespace

TEST(CapParams, ComparisonAndAngle) {
    CapParams a, b;
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(a.isComplex());
    b.shaping = 0.5;
    EXPECT_TRUE(b.isComplex());
    EXPECT_FALSE(a == b);
    CapParams r(2);
    EXPECT_FALSE(r.isComplex());
    r.curvature = 0.6;
    EXPECT_TRUE(r.isComplex());
    EXPECT_EQ(CapParams(4).angle(), 0);
    CapParams f(5);
    f.rotation = 30;
    EXPECT_EQ(f.angle(), 30);
    EXPECT_EQ(CapParams(1).angle(), 90);
    CapParams s;
    s.offset = 2;
    s *= 1;
    EXPECT_EQ(s.offset, 2);
    s *= 3;
    EXPECT_EQ(s.offset, 6);
    s += CapParams(3);
    EXPECT_EQ(s.kind, 3);
}

// Closed contours, both directions, offset both ways with round joins: every point of the result
// lies at the asked distance from the source, and one way grows the area while the other shrinks it.
TEST(ShapeOffset, ClosedContourLiesAtDistance) {
    const double d = 20;
    for (bool ccw : {true, false}) {
        double areas[2];
        int k = 0;
        for (double dist : {d, -d}) {
            const Contour src = square(0, 0, 200, ccw);
            Shape s(src);
            ASSERT_TRUE(s.offset(dist, 1, 3.0, CapParams()));
            ASSERT_EQ(s.countContours(), 1);
            EXPECT_FALSE(s.contours.front().open);
            for (const Point& p : samples(s.contours.front()))
                EXPECT_NEAR(polyDistance(p, src), d, 0.5) << p.x << "," << p.y << " dist " << dist;
            areas[k++] = totalArea(s);
        }
        EXPECT_NE(areas[0] > 40000, areas[1] > 40000);
        // The square's direction does not change which way a distance goes.
        EXPECT_GT(std::max(areas[0], areas[1]), 240 * 240 - 4 * 20 * 20);
        EXPECT_LT(std::min(areas[0], areas[1]), 161 * 161);
    }
}

TEST(ShapeOffset, BothDirectionsComeOutOnTheSameSide) {
    Shape a(square(0, 0, 100, true)), b(square(0, 0, 100, false));
    ASSERT_TRUE(a.offset(10, 2, 3.0, CapParams()));
    ASSERT_TRUE(b.offset(10, 2, 3.0, CapParams()));
    EXPECT_NEAR(totalArea(a), totalArea(b), 1.0);
    const ts::Rect ra = a.boundingBox(ts::Matrix(), false), rb = b.boundingBox(ts::Matrix(), false);
    EXPECT_NEAR(ra.left, rb.left, 0.01);
    EXPECT_NEAR(ra.top, rb.top, 0.01);
}

// A contour whose offset vanishes is kept and the call reports it; its neighbours are still offset.
TEST(ShapeOffset, VanishingContourIsKeptAndReported) {
    int reported = 0;
    for (double dist : {30.0, -30.0}) {
        Shape s;
        s.addContour(square(0, 0, 200, false));
        const Contour small = square(500, 0, 10, false);
        s.addContour(small);
        const bool ok = s.offset(dist, 1, 3.0, CapParams());
        ASSERT_EQ(s.countContours(), 2) << dist;
        if (!ok) {
            ++reported;
            // The small square stands as it was (possibly reversed to the shape's direction).
            const ts::Rect r = s.contours.back().boundingBox(ts::Matrix(), false);
            EXPECT_NEAR(r.left, 500, 1e-9);
            EXPECT_NEAR(r.right, 510, 1e-9);
        }
        // The large square is offset either way.
        EXPECT_GT(std::fabs(std::fabs(s.contours.front().area()) - 40000), 1000);
    }
    EXPECT_EQ(reported, 1);
}

struct CapCase {
    int kind;
    double left, right;
};

// An open line offset by 10 is the closed outline of a stroke 20 wide with the asked caps.
TEST(ShapeOffset, OpenLineBecomesStrokeWithCaps) {
    const CapCase cases[] = {{0, 0, 100}, {1, -10, 110}, {2, -10, 110}};
    double squareArea = 0;
    for (const CapCase& cc : cases) {
        Shape s(openLine(100));
        ASSERT_TRUE(s.offset(10, 2, 3.0, CapParams(cc.kind))) << cc.kind;
        ASSERT_EQ(s.countContours(), 1);
        EXPECT_FALSE(s.contours.front().open);
        const ts::Rect r = s.boundingBox(ts::Matrix(), false);
        if (cc.kind != 2) {
            EXPECT_NEAR(r.left, cc.left, 0.1) << cc.kind;
            EXPECT_NEAR(r.right, cc.right, 0.1) << cc.kind;
        }
        EXPECT_NEAR(r.bottom, -10, 0.1) << cc.kind;
        EXPECT_NEAR(r.top, 10, 0.1) << cc.kind;
        if (cc.kind == 1) squareArea = totalArea(s);
        // Round caps are cubic arcs, within a few hundredths of the radius.
        if (cc.kind != 1) {
            for (const Point& p : samples(s.contours.front()))
                EXPECT_NEAR(polyDistance(p, openLine(100)), 10, 0.25) << cc.kind << ": " << p.x << "," << p.y;
        }
    }
    EXPECT_NEAR(squareArea, 120 * 20, 2);
}

TEST(ShapeStroke, PenThatDrawsNothingIsRefused) {
    Shape s(openLine(100));
    Shape dst;
    s.pen = Brush(Brush::Solid);
    s.pen.solid.a = 0;
    EXPECT_FALSE(s.makeStroke(dst, nullptr, nullptr));
    EXPECT_EQ(dst.countContours(), 0);
    s.pen = Brush();
    EXPECT_FALSE(s.makeStroke(dst, nullptr, nullptr));
    s.pen = Brush(Brush::Gradient);
    s.pen.solid.a = 0;
    s.pen.thickness = 20;
    EXPECT_TRUE(s.makeStroke(dst, nullptr, nullptr));
    EXPECT_EQ(dst.countContours(), 1);
    EXPECT_EQ(dst.body.kind, Brush::Gradient);
    EXPECT_EQ(dst.pen.kind, Brush::Empty);
}

// Contrast stretches the stroke vertically; contrasts 1 and 0 leave it alone.
TEST(ShapeStroke, ContrastStretchesTheOutline) {
    const double heights[][2] = {{1, 20}, {0, 20}, {2, 40}};
    for (const auto& h : heights) {
        Shape s(openLine(100));
        s.pen = Brush(Brush::Solid);
        s.pen.solid = ts::Color(0, 0, 0, 1);
        s.pen.thickness = 20;
        s.pen.contrast = h[0];
        Shape dst;
        ASSERT_TRUE(s.makeStroke(dst, nullptr, nullptr));
        ASSERT_EQ(dst.countContours(), 1);
        const ts::Rect r = dst.boundingBox(ts::Matrix(), false);
        EXPECT_NEAR(r.top - r.bottom, h[1], 0.1) << h[0];
        EXPECT_NEAR(r.right - r.left, 100, 0.1) << h[0];
    }
}

// A closed contour's stroke outlines both sides: the ring between the two offset squares.
TEST(ShapeStroke, ClosedContourStrokeIsARing) {
    Shape s(square(0, 0, 100, true));
    s.pen = Brush(Brush::Solid);
    s.pen.solid = ts::Color(0, 0, 0, 1);
    s.pen.thickness = 10;
    Shape dst;
    ASSERT_TRUE(s.makeStroke(dst, nullptr, nullptr));
    ASSERT_EQ(dst.countContours(), 2);
    const double a0 = dst.contours.front().area(), a1 = dst.contours.back().area();
    EXPECT_LT(a0 * a1, 0);
    const double outer = std::max(std::fabs(a0), std::fabs(a1)), inner = std::min(std::fabs(a0), std::fabs(a1));
    EXPECT_GT(outer, 100 * 100);
    EXPECT_LT(inner, 100 * 100);
    EXPECT_NEAR(std::fabs(dst.area()), outer - inner, 1e-6);
    EXPECT_EQ(dst.area() >= 0, s.area() >= 0);
}

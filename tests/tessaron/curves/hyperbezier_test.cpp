// Hyperbezier splines: the scalar helpers, quadrature, fitted handles, and whole contours.
#include "tessaron/curves/HyperBezier.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;

// Dense samples of a contour's segments (closing segment included when closed).
std::vector<Point> samples(const Contour& c)
{
    std::vector<Node> n(c.nodes.begin(), c.nodes.end());
    std::vector<Point> out;
    for (size_t i = 1; i <= n.size();) {
        const Point a = n[i - 1].point;
        if (i < n.size() && n[i].kind == Node::Curve) {
            const Point e = i + 2 < n.size() ? n[i + 2].point : n[0].point;
            const ts::Curve cv(a, n[i].point, n[i + 1].point, e);
            for (int k = 0; k <= 50; ++k) out.push_back(cv.point(k / 50.0));
            i += 3;
        } else {
            if (i == n.size() && c.open)
                break;
            const Point e = i < n.size() ? n[i].point : n[0].point;
            for (int k = 0; k <= 50; ++k) out.push_back(a + (e - a) * (k / 50.0));
            ++i;
        }
    }
    return out;
}

double nearest(const Point& p, const std::vector<Point>& pts)
{
    double best = 1e300;
    for (const Point& q : pts) best = std::min(best, (q - p).len());
    return best;
}

TEST(HyperBezier, ScalarHelpers)
{
    EXPECT_NEAR(hs::mod_tau(1.5 * M_PI), -0.5 * M_PI, 1e-12);
    EXPECT_NEAR(hs::mod_tau(-0.25), -0.25, 1e-15);
    EXPECT_EQ(hs::bias_for_theta(0.2), 1);
    EXPECT_NEAR(hs::bias_for_theta(M_PI / 2), 2, 1e-12);
    EXPECT_EQ(hs::compute_k_inv(1), 0.5);
    EXPECT_NEAR(hs::compute_k_inv(hs::compute_k(1.5)), 1.5, 1e-5);
    EXPECT_NEAR(hs::endpoint_tangent(M_PI / 4), 0.5, 1e-12);
    // The basis runs from 0 to 1 for every bias branch.
    for (double bias : {0.3, 1.0, 1.0001, 1.5, 1.99}) {
        EXPECT_NEAR(hs::integrate_basis(bias, 0), 0, 1e-12) << bias;
        EXPECT_NEAR(hs::integrate_basis(bias, 1), 1, 1e-9) << bias;
    }
}

TEST(HyperBezier, QuadratureMatchesAFineSimpsonRule)
{
    const hs::HyperBezier hb(0.7, 1.3, 1.1, 0.6);
    Point simpson;
    const int n = 20000;
    for (int i = 0; i <= n; ++i) {
        const double t = double(i) / n, w = (i == 0 || i == n) ? 1 : (i % 2 ? 4 : 2);
        simpson += Point(std::cos(hb.compute_theta(t)), std::sin(hb.compute_theta(t))) * (w / (3.0 * n));
    }
    const Point q = hb.integrate(0, 1, 24);
    EXPECT_NEAR(q.x, simpson.x, 1e-10);
    EXPECT_NEAR(q.y, simpson.y, 1e-10);
    const hs::HyperBezierResult r = hb.compute();
    EXPECT_NEAR(r.chord, simpson.len(), 1e-10);
}

TEST(HyperBezier, FittedHandlesFollowTheGivenCubic)
{
    // A single spline element with both handles given keeps close to that cubic.
    Contour in;
    in.open = true;
    in.addNode(Node::Move, Point(0, 0));
    in.addNode(Node::Curve, Point(100, 250));
    in.addNode(Node::Curve, Point(400, 250));
    in.addNode(Node::On, Point(500, 0));
    Contour out;
    hs::process_contour(out, in);
    ASSERT_GT(out.nodes.size(), 3u);
    EXPECT_EQ(out.nodes.front().point, Point(0, 0));
    EXPECT_NEAR(out.nodes.back().point.x, 500, 1e-9);
    EXPECT_NEAR(out.nodes.back().point.y, 0, 1e-9);
    const ts::Curve given(Point(0, 0), Point(100, 250), Point(400, 250), Point(500, 0));
    std::vector<Point> ref;
    for (int k = 0; k <= 400; ++k) ref.push_back(given.point(k / 400.0));
    // The hyperbezier family holds no exact cubics: close means within 3 % of the chord.
    for (const Point& p : samples(out)) EXPECT_LT(nearest(p, ref), 15.0);
}

TEST(HyperBezier, StraightContoursStayPolygons)
{
    Contour in;
    in.addNode(Node::Move, Point(0, 0));
    in.addNode(Node::On, Point(100, 0));
    in.addNode(Node::On, Point(100, 80));
    in.addNode(Node::On, Point(0, 80));
    Contour out;
    hs::process_contour(out, in);
    ASSERT_EQ(out.nodes.size(), 4u);
    auto it = out.nodes.begin();
    for (const Point& p : {Point(0, 0), Point(100, 0), Point(100, 80), Point(0, 80)}) {
        EXPECT_EQ(it->point, p);
        ++it;
    }
    EXPECT_FALSE(out.open);
}

TEST(HyperBezier, AutomaticHandlesMakeASmoothClosedCurve)
{
    // Four knots of a circle with automatic handles (flag 4): the solved spline runs through the
    // knots, smooth, and stays near the circle.
    const double r = 300;
    const Point k[4] = {Point(r, 0), Point(0, r), Point(-r, 0), Point(0, -r)};
    Contour in;
    for (int i = 0; i < 4; ++i) {
        in.addNode(i == 0 ? Node::Move : Node::On, k[i], true);
        Node h1(Node::Curve, k[i] * 0.5 + k[(i + 1) % 4] * 0.5);
        h1.flags = 4;
        Node h2 = h1;
        in.nodes.push_back(h1);
        in.nodes.push_back(h2);
    }
    Contour out;
    hs::process_contour(out, in);
    ASSERT_FALSE(out.nodes.empty());
    EXPECT_FALSE(out.open);
    const std::vector<Point> pts = samples(out);
    for (const Point& p : pts) EXPECT_NEAR(p.len(), r, 0.03 * r);
    for (const Point& q : k) EXPECT_LT(nearest(q, pts), 1e-6 + 1.0);
}

} // namespace

// The spline through points only: bisector start angles, curvature continuity reached by the
// iteration (points on a circle come out on the circle), straight runs stay straight.
TEST(HyperBezier, SimpleSplineThroughPoints)
{
    const double pi = std::acos(-1.0);
    {
        hs::SimpleSpline s({{0, 0}, {10, 0}, {10, 10}});
        ASSERT_EQ(s.ths.size(), 3u);
        EXPECT_NEAR(s.ths[0], 0, 1e-12);
        EXPECT_NEAR(s.ths[1], pi / 4, 1e-12);
        EXPECT_NEAR(s.ths[2], pi / 2, 1e-12);
        EXPECT_EQ(hs::SimpleSpline({{0, 0}, {5, 5}}).ths, std::vector<double>(2, 0.0));
    }
    std::vector<ts::Point> arc;
    for (int i = 0; i <= 8; ++i)
        arc.emplace_back(100 * std::cos(pi * i / 8), 100 * std::sin(pi * i / 8));
    hs::SimpleSpline s(arc);
    for (int r = 0; r < 10; ++r)
        s.iterate(r);
    // A zigzag starts far from continuous curvature and gets there.
    hs::SimpleSpline zigzag({{0, 0}, {30, 40}, {60, -10}, {100, 30}, {130, 0}});
    double first = 0, last = 0;
    for (int r = 0; r < 10; ++r)
        (r == 0 ? first : last) = zigzag.iterate(r);
    EXPECT_LT(last, first * 1e-3);
    ts::Contour c;
    s.render(c);
    EXPECT_EQ(c.nodes.front().point, arc.front());
    EXPECT_NEAR((c.nodes.back().point - arc.back()).len(), 0, 1e-9);
    // The free ends straighten out, so only the inner six segments are held to the circle.
    for (const ts::Node& n : c.nodes) {
        const double a = std::atan2(n.point.y, n.point.x);
        if (n.isOn() && a > pi / 8 && a < 7 * pi / 8)
            EXPECT_NEAR(n.point.len(), 100, 0.5) << n.point.x << "," << n.point.y;
    }
    hs::SimpleSpline line({{0, 0}, {10, 0}, {30, 0}, {35, 0}});
    for (int r = 0; r < 10; ++r)
        line.iterate(r);
    ts::Contour straight;
    line.render(straight);
    for (const ts::Node& n : straight.nodes)
        EXPECT_NEAR(n.point.y, 0, 1e-9);
    EXPECT_NEAR(straight.nodes.back().point.x, 35, 1e-9);
}

// Empty contours, NaN coordinates and degenerate matrices give defined answers, never a crash.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/MeasureTransfers.h"
#include "tessaron/geometry/RecordingTransfer.h"

using namespace ts;

namespace {

// Feeds the geometry classes values that ordinary arithmetic handles badly and checks that the
// answers stay defined and the sizes bounded. One function supplies the contours, and the contour
// test and the layer test both run through them, chaining many operations on the same object so
// that each one sees what the previous one left behind. Separate tests cover matrices that cannot
// be inverted and curves with NaN or huge control points. Calls whose result is cast to void only
// have to return.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<Contour> hostileContours()
{
    std::vector<Contour> all;
    // Each value is used in a closed and an open contour, giving eight. With the odd node kinds
    // and the empty contour that makes ten, and the first is the closed NaN one.
    for (double bad : {kNaN, kInf, -kInf, 1e308}) {
        Contour c;
        c.nodes = {{Node::Move, {0, 0}}, {Node::Curve, {bad, 0}}, {Node::Curve, {10, bad}}, {Node::On, {bad, bad}},
                   {Node::Off, {bad, 1}}, {Node::Off, {2, bad}}, {Node::On, {5, 5}}};
        all.push_back(c);
        c.open = true;
        all.push_back(c);
    }
    Contour kinds;
    // Starts with a Curve, has a kind outside the named ones, and ends with a Move, so code that
    // switches on the kind meets cases it has no branch for.
    kinds.nodes = {{Node::Curve, {0, 0}}, {static_cast<Node::NodeType>(7), {1, 1}}, {Node::Move, {2, 2}}};
    all.push_back(kinds);
    all.emplace_back();
    return all;
}

} // namespace

TEST(BadInput, ContourOperationsStayDefined)
{
    // Taken by value because the later steps change the contour. The queries come first, while n
    // still matches its node count.
    for (Contour c : hostileContours()) {
        const size_t n = c.nodes.size();
        test::RecordingTransfer r;
        c.send(r);
        EXPECT_FALSE(r.events.empty());
        // NaN coordinates are left out of the box, infinite ones stay infinite: never NaN, unless
        // the matrix itself is NaN.
        const Rect box = c.boundingBox(Matrix(), true);
        EXPECT_FALSE(std::isnan(box.left) || std::isnan(box.bottom) || std::isnan(box.right) ||
                     std::isnan(box.top));
        (void)c.boundingBox(Matrix(kNaN, 0, 0, 1, 0, 0), true);
        if (n == 0) {
            EXPECT_EQ(c.area(), 0);
            EXPECT_EQ(c.length(), 0);
        }
        std::vector<PointU> poly;
        for (int steps : {5, -3, 0, 1000}) {
            c.buildPolygon(poly, steps);
            // A step count of zero or less must not escape the bound: with 7 nodes, 5 steps allow
            // 41 points, -3 allows 25 and 0 allows 9.
            EXPECT_LE(poly.size(), (n + 1) * size_t(std::max(std::abs(steps), 1)) + 1) << steps;
            EXPECT_EQ(poly.empty(), n == 0);
        }
        EXPECT_FALSE(c.contains(Point(kNaN, 1), false));
        EXPECT_FALSE(c.contains(Point(kNaN, kNaN), true));
        (void)c.contains(Point(1, 1), true);
        (void)c.contains(c, true);
        const auto start = c.findStartPoint();
        EXPECT_EQ(start == c.nodes.end(), n == 0);
        EXPECT_EQ(c.isCompatible(c, true), 2) << "a contour matches itself";
        Contour other = c;
        // Run before blending, which is then expected to give as many nodes as c has.
        c.fixCurves(other, true, true);
        Contour blend(c, other, 0.5, 0.5, 2);
        EXPECT_EQ(blend.nodes.size(), c.nodes.size());
        c.autoSmooth();
        c.autoInterpolated();
        c.removeDuplicates();
        EXPECT_LE(c.nodes.size(), n);
        c.checkClosepath(true);
        // Counted afresh, since the steps above may have changed the number of nodes, while
        // reversing must keep it.
        const size_t beforeReverse = c.nodes.size();
        c.reverse();
        EXPECT_EQ(c.nodes.size(), beforeReverse);
        c.fixMove();
        EXPECT_LE(c.nodes.size(), n);
    }
}

TEST(BadInput, ShapesAndLayersStayDefined)
{
    Layer l;
    size_t nodes = 0;
    for (const Contour& c : hostileContours()) {
        l.addContour(c);
        nodes += c.nodes.size();
    }
    l.shapes.emplace_back(hostileContours().front());
    const size_t shapes = l.shapes.size();
    Shape& s = l.shapes.front();
    s.matrix = Matrix(0, 0, 0, 0, kNaN, 0);
    s.applyTransform();
    (void)s.setDirection(true, true);
    s.sortContours();
    s.checkContours();
    l.sortShapes();
    EXPECT_NE(l.hasFloatingPoint(), 0) << "NaN and 1e308 are no integer coordinates";
    l.transform(Matrix(kNaN, kNaN, kNaN, kNaN, kNaN, kNaN), true);
    EXPECT_EQ(l.shapes.size(), shapes);
    std::list<Node> stored;
    l.storeNodeNames(stored);
    EXPECT_TRUE(stored.empty()) << "no node has a name";
    l.restoreNodeNames(stored, 1);
    size_t after = 0;
    for (const Shape& sh : l.shapes)
        for (const Contour& c : sh.contours)
            after += c.nodes.size();
    // Closing and fixing may add a node here and there; nothing grows without bound.
    EXPECT_LE(after, 2 * (nodes + hostileContours().front().nodes.size()));
}

TEST(BadInput, DegenerateMatrices)
{
    Point scale, offset;
    double angle = 0, shear = 0;
    for (const Matrix& m : {Matrix(0, 0, 0, 0, 0, 0), Matrix(kInf, 0, 0, 1, 0, 0), Matrix(1, 1, 1, 1, 0, 0)}) {
        Matrix inv = m;
        // Covers the all-zero and the all-ones matrix. The infinite one has an infinite
        // determinant, so it skips this check. A failed invert must leave the matrix as it was.
        if (m.determinant() == 0) {
            EXPECT_FALSE(inv.invert());
            EXPECT_EQ(inv.xScale == m.xScale, true);
        }
        (void)m.interprete(scale, offset, angle, shear);
        Rect r(0, 0, 1, 1);
        r.transform(m);
    }
    EXPECT_FALSE(Matrix(0, 0, 0, 0, 0, 0).interprete(scale, offset, angle, shear));
    EXPECT_FALSE(Matrix(kInf, 0, 0, 1, 0, 0).interprete(scale, offset, angle, shear));
    // A singular matrix squashes a contour onto a line; its area is 0, not a crash.
    Contour c;
    c.nodes = {{Node::Move, {0, 0}}, {Node::On, {10, 0}}, {Node::On, {10, 10}}};
    // The corners land on (0, 0), (10, 10) and (20, 20), all on one line, so the former area of 50
    // becomes 0.
    c.transform(Matrix(1, 1, 1, 1, 0, 0));
    EXPECT_EQ(c.area(), 0);
}

TEST(BadInput, CurveRenderWithNaN)
{
    PointU out[40];
    const Curve c({0, 0}, {kNaN, 0}, {1, 1}, {2, 2});
    // The call passes the number 10 but not the array's length, so the returned count has to stay
    // within the 40 points reserved.
    EXPECT_LE(c.render(out, 10), 40u);
    const Curve huge({0, 0}, {1e300, 0}, {0, 1e300}, {1, 1});
    EXPECT_LE(huge.render(out, 10), 40u);
}

// Empty contours, NaN coordinates and degenerate matrices give defined answers, never a crash.
#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/MeasureTransfers.h"
#include "tessaron/geometry/RecordingTransfer.h"

using namespace ts;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

std::vector<Contour> hostileContours()
{
    std::vector<Contour> all;
    for (double bad : {kNaN, kInf, -kInf, 1e308}) {
        Contour c;
        c.nodes = {{Node::Move, {0, 0}}, {Node::Curve, {bad, 0}}, {Node::Curve, {10, bad}}, {Node::On, {bad, bad}},
                   {Node::Off, {bad, 1}}, {Node::Off, {2, bad}}, {Node::On, {5, 5}}};
        all.push_back(c);
        c.open = true;
        all.push_back(c);
    }
    Contour kinds;
    kinds.nodes = {{Node::Curve, {0, 0}}, {static_cast<Node::NodeType>(7), {1, 1}}, {Node::Move, {2, 2}}};
    all.push_back(kinds);
    all.emplace_back();
    return all;
}

} // namespace

TEST(BadInput, ContourOperationsStayDefined)
{
    for (Contour c : hostileContours()) {
        test::RecordingTransfer r;
        c.send(r);
        EXPECT_FALSE(r.events.empty());
        (void)c.boundingBox(Matrix(), true);
        (void)c.boundingBox(Matrix(kNaN, 0, 0, 1, 0, 0), true);
        (void)c.area();
        (void)c.length();
        std::vector<PointU> poly;
        for (int steps : {5, -3, 0, 1000})
            c.buildPolygon(poly, steps);
        (void)c.contains(Point(1, 1), true);
        (void)c.contains(Point(kNaN, 1), false);
        (void)c.contains(c, true);
        (void)c.findStartPoint();
        (void)c.isCompatible(c, true);
        Contour other = c;
        c.fixCurves(other, true, true);
        Contour blend(c, other, 0.5, 0.5, 2);
        (void)blend;
        c.autoSmooth();
        c.autoInterpolated();
        c.removeDuplicates();
        c.checkClosepath(true);
        c.reverse();
        c.fixMove();
    }
}

TEST(BadInput, ShapesAndLayersStayDefined)
{
    Layer l;
    for (const Contour& c : hostileContours())
        l.addContour(c);
    l.shapes.emplace_back(hostileContours().front());
    Shape& s = l.shapes.front();
    s.matrix = Matrix(0, 0, 0, 0, kNaN, 0);
    s.applyTransform();
    (void)s.setDirection(true, true);
    s.sortContours();
    s.checkContours();
    l.sortShapes();
    (void)l.hasFloatingPoint();
    l.transform(Matrix(kNaN, kNaN, kNaN, kNaN, kNaN, kNaN), true);
    std::list<Node> stored;
    l.storeNodeNames(stored);
    l.restoreNodeNames(stored, 1);
    SUCCEED();
}

TEST(BadInput, DegenerateMatrices)
{
    Point scale, offset;
    double angle = 0, shear = 0;
    for (const Matrix& m : {Matrix(0, 0, 0, 0, 0, 0), Matrix(kInf, 0, 0, 1, 0, 0), Matrix(1, 1, 1, 1, 0, 0)}) {
        Matrix inv = m;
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
    c.transform(Matrix(1, 1, 1, 1, 0, 0));
    EXPECT_EQ(c.area(), 0);
}

TEST(BadInput, CurveRenderWithNaN)
{
    PointU out[40];
    const Curve c({0, 0}, {kNaN, 0}, {1, 1}, {2, 2});
    EXPECT_LE(c.render(out, 10), 40u);
    const Curve huge({0, 0}, {1e300, 0}, {0, 1e300}, {1, 1});
    EXPECT_LE(huge.render(out, 10), 40u);
}

// Stroke paint and width, pen defaults, and gradient geometry fitted to a shape.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"
#include "model/preferences/ovpreferences.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// A right triangle whose bounds are w by w with the lower left corner at (x, 0). Only the first
// node gets a width of its own, and -1 stands for none.
ovShape withNodeWidth(double x, double w, float nodeThickness)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, w));
    c.nodes.front().thickness = nodeThickness;
    return ovShape(ts::Shape(c));
}

float firstNodeThickness(const ovShape& s) { return s.contours()->front().tsContour()->nodes.front().thickness; }

class ShapeAppearance : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
    // The preference is static and outlives the test, so a value set by one table row would
    // otherwise leak into the next test.
    void TearDown() override { ovPreferences::_editorProportionalThickness = false; }
};

TEST_F(ShapeAppearance, PenPaintSwitchesTheStroke)
{
    ovShape s = withNodeWidth(0, 10, -1);
    s.setPen(QPen(Qt::blue, 4));
    s.setPenBrush(QBrush(Qt::transparent));
    EXPECT_EQ(s.pen().style(), Qt::NoPen);
    // The transparent paint has just turned the stroke off. The pen is set again so that the next
    // NoPen can only come from the pattern.
    s.setPen(QPen(Qt::blue, 4));
    s.setPenBrush(QBrush(Qt::red, Qt::Dense4Pattern));
    EXPECT_EQ(s.pen().style(), Qt::NoPen) << "only solid paint strokes";

    // The index is set to 3 first to show that choosing a colour directly drops it back to -1,
    // while the stroke becomes solid with miter joins and flat caps.
    s.setPen(ShapeImpl::defaultPen());
    s.setPenIx(3);
    s.setPenColor(Qt::red);
    EXPECT_EQ(s.pen().style(), Qt::SolidLine);
    EXPECT_EQ(s.pen().joinStyle(), Qt::MiterJoin);
    EXPECT_EQ(s.pen().capStyle(), Qt::FlatCap);
    EXPECT_EQ(s.pen().color(), QColor(Qt::red));
    EXPECT_EQ(s.penIx(), -1);

    QLinearGradient g(0, 0, 1, 0);
    // The same transparent colour that switched the stroke off as solid paint is used as a stop
    // here, to show that the stops are not examined.
    g.setColorAt(0, Qt::transparent);
    s.setPen(ShapeImpl::defaultPen());
    s.setPenBrush(QBrush(g));
    EXPECT_EQ(s.pen().style(), Qt::SolidLine) << "a gradient paints whatever its colours";
}

TEST_F(ShapeAppearance, NodeWidthsFollowTheStrokeWidth)
{
    struct Case {
        const char* name;
        double old;
        bool proportional;
        double width;
        float node;
        float expected;
    };
    // Normally a node width moves by the change of the stroke: 4 + (20 - 10) = 14. With the
    // preference on and an old stroke above 10 it scales instead: 8 * 20 / 40 = 4. A shift that
    // goes negative, 8 + (20 - 40) = -12, ends at 0, and -1 is left alone so that the node keeps
    // following the stroke.
    const std::vector<Case> cases = {
        {"shifted", 10, false, 20, 4, 14},
        {"10 is not above 10", 10, true, 20, 4, 14},
        {"scaled", 40, true, 20, 8, 4},
        {"shifted below zero", 40, false, 20, 8, 0},
        {"no own width", 10, false, 20, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovPreferences::_editorProportionalThickness = c.proportional;
        ovShape s = withNodeWidth(0, 10, c.node);
        // The old width has to be in the pen before setPenThickness runs, as both the shift and
        // the scale start from it.
        s.setPen(QPen(Qt::black, c.old));
        s.setPenThickness(c.width);
        EXPECT_DOUBLE_EQ(s.pen().widthF(), c.width);
        EXPECT_DOUBLE_EQ(s.accessPenParameters()->thickness, c.width);
        EXPECT_FLOAT_EQ(firstNodeThickness(s), c.expected);
    }
}

TEST_F(ShapeAppearance, PenDefaults)
{
    QPen none(Qt::NoPen);
    // The brush has a colour but no pattern. initializePen must turn both the pen style and the
    // brush solid and keep the red.
    none.setBrush(QBrush(Qt::red, Qt::NoBrush));
    ShapeImpl::initializePen(none);
    EXPECT_EQ(none.style(), Qt::SolidLine);
    EXPECT_EQ(none.brush().style(), Qt::SolidPattern);
    EXPECT_EQ(none.color(), QColor(Qt::red));
    // An alpha of 0 would stroke invisibly, so the colour is replaced by opaque black.
    QPen clear(QColor(0, 0, 255, 0));
    ShapeImpl::initializePen(clear);
    EXPECT_EQ(clear.color(), QColor(Qt::black));

    ovShape s = withNodeWidth(0, 10, -1);
    s.setPen(QPen(Qt::black, 6));
    // Zeroing the stored thickness behind the pen's back makes getPenParameters fall back to the
    // pen width, 6. With the default pen the answer is 0.
    s.accessPenParameters()->thickness = 0;
    EXPECT_DOUBLE_EQ(s.getPenParameters().thickness, 6);
    s.setPen(ShapeImpl::defaultPen());
    EXPECT_DOUBLE_EQ(s.getPenParameters().thickness, 0);
}

TEST_F(ShapeAppearance, GradientGeometryFitsTheShape)
{
    // The bounds are x from 10 to 50 and y from 0 to 40, so the centre is (30, 20) and half the
    // size is 20. The fits below follow from these numbers.
    ovShape s = withNodeWidth(10, 40, -1);
    GradientData radial;
    radial.initByShape(s, QGradient::RadialGradient);
    EXPECT_DOUBLE_EQ(radial.radius2, 100) << "half of 40 is below the least radius";
    EXPECT_EQ(radial.point1, QPointF(30, 20));

    GradientData linear;
    linear.initByShape(s, QGradient::LinearGradient);
    EXPECT_EQ(linear.point1, QPointF(30, 40)) << "from the top edge";
    EXPECT_EQ(linear.point2, QPointF(30, 0)) << "to the bottom edge";

    GradientData conical;
    conical.initByShape(s, QGradient::ConicalGradient);
    // The least radius of 100 applies to radial gradients only; the conical one keeps the plain
    // half size.
    EXPECT_DOUBLE_EQ(conical.radius2, 20);

    // Turning radial into linear starts the line at the old centre, point2, and runs it one radius
    // to the right: (10 + 50, 20) = (60, 20). The old point1 is not used.
    GradientData r;
    r.type = QGradient::RadialGradient;
    r.point1 = QPointF(0, 0);
    r.point2 = QPointF(10, 20);
    r.radius2 = 50;
    r.initByShape(s, QGradient::LinearGradient);
    EXPECT_EQ(r.point1, QPointF(10, 20));
    EXPECT_EQ(r.point2, QPointF(60, 20));

    // Turning linear into radial takes the length of the line as radius, 5 for (0, 0) to (3, 4),
    // and its start as centre. The bounds of the shape play no part in either conversion.
    GradientData l;
    l.type = QGradient::LinearGradient;
    l.point1 = QPointF(0, 0);
    l.point2 = QPointF(3, 4);
    l.initByShape(s, QGradient::RadialGradient);
    EXPECT_DOUBLE_EQ(l.radius2, 5);
    EXPECT_EQ(l.point2, QPointF(0, 0));

    GradientData same;
    same.type = QGradient::LinearGradient;
    same.stops.append({0.0, QColor(Qt::red)});
    same.point1 = QPointF(1, 1);
    same.initByShape(s, QGradient::LinearGradient);
    EXPECT_EQ(same.point1, QPointF(1, 1)) << "the same type with stops stays";
}

TEST_F(ShapeAppearance, GradientDataInstallTheirBrush)
{
    ovShape s = withNodeWidth(0, 10, -1);
    GradientData g;
    g.type = QGradient::LinearGradient;
    g.point1 = QPointF(0, 0);
    g.point2 = QPointF(10, 0);
    g.stops = {{0.0, QColor(Qt::red)}, {1.0, QColor(Qt::blue)}};
    // A brush index is set first, so the test can see that installing a gradient resets it to -1.
    s.setBrushIx(2);
    s.setGradientData(g, true, true);
    EXPECT_EQ(s.brushIx(), -1);
    ASSERT_NE(s.brush().gradient(), nullptr);
    EXPECT_EQ(s.brush().gradient()->type(), QGradient::LinearGradient);
    EXPECT_TRUE(*s.gradientData(true) == g);
    s.setPen(ShapeImpl::defaultPen());
    // The first flag chooses the target: true fills, false strokes. For the stroke the gradient
    // ends up in the brush of the pen, whose style becomes solid.
    s.setGradientData(g, false, true);
    EXPECT_EQ(s.pen().style(), Qt::SolidLine);
    ASSERT_NE(s.pen().brush().gradient(), nullptr);
}

// Composites and groups with parts take their colours from the parts: every appearance setter
// leaves them as they were, while a group without parts is painted like any shape.
TEST_F(ShapeAppearance, VaricolouredShapesKeepTheirAppearance)
{
    // make builds a new shape on each call, because a setter that works would change the starting
    // point of the next one.
    struct Case {
        const char* name;
        std::function<ovShape()> make;
        bool varicoloured;
    };
    const Case cases[] = {
        {"plain contours", [] { return withNodeWidth(0, 10, -1); }, false},
        {"component", [] { return ovShape(ovCompositeShapesBuilder()); }, true},
        {"group with a part",
         [] {
             ovShape g{ovGroupShapesBuilder()};
             g.include(withNodeWidth(0, 10, -1), 300);
             return g;
         },
         true},
        {"empty group", [] { return ovShape(ovGroupShapesBuilder()); }, false},
    };
    const std::vector<std::pair<const char*, std::function<void(const ovShape&)>>> setters = {
        {"setPen", [](const ovShape& s) { s.setPen(QPen(Qt::red, 7)); }},
        {"setPenBrush", [](const ovShape& s) { s.setPenBrush(QBrush(Qt::green)); }},
        {"setPenColor", [](const ovShape& s) { s.setPenColor(Qt::blue); }},
        {"setBrush fill", [](const ovShape& s) { s.setBrush(QBrush(Qt::yellow), true); }},
        {"setBrush pen", [](const ovShape& s) { s.setBrush(QBrush(Qt::cyan), false); }},
        {"setPenThickness", [](const ovShape& s) { s.setPenThickness(12); }},
        {"setGradientData",
         [](const ovShape& s) {
             GradientData g;
             g.type = 0;
             g.point2 = QPointF(10, 10);
             s.setGradientData(g, true, true);
         }},
    };
    for (const Case& c : cases) {
        for (const auto& setter : setters) {
            SCOPED_TRACE(std::string(c.name) + " / " + setter.first);
            const ovShape s = c.make();
            EXPECT_EQ(s.isVaricolored(), c.varicoloured);
            const QPen pen = s.pen();
            const QBrush brush = s.brush(true);
            setter.second(s);
            // Pen and fill are compared together, so one test serves every setter, whichever of
            // the two it touches. Equality is required for varicoloured shapes and forbidden for
            // the others, which also catches a setter that does nothing.
            const bool same = s.pen() == pen && s.brush(true) == brush;
            EXPECT_EQ(same, c.varicoloured);
        }
    }
}

} // namespace

// Nodes spread between nodes anchored to guidelines: the line functions, runs between anchors
// (wrapping round the contour), both directions, snapshots, switching off and the anchor list.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovlinearinterpolation.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

ovShape polyline(std::initializer_list<QPointF> points, bool open = true)
{
    ts::Contour c;
    for (const QPointF& p : points)
        c.addNode(ts::Node::On, ts::Point(p.x(), p.y()));
    c.open = open;
    return ovShape(ts::Shape(c));
}

ovContour firstContour(const ovShape& s) { return s.shapeData().contours()->front(); }

ovGuideLine vertical(double x) { return ovGuideLine(QPointF(x, 0), QPointF(x, 10), slVertical, gsShapeGuideline); }
ovGuideLine horizontal(double y) { return ovGuideLine(QPointF(0, y), QPointF(10, y), slHorizontal, gsShapeGuideline); }

QVector<QPointF> points(const ovContour& c)
{
    QVector<QPointF> out;
    for (const ovNode& n : c.nodes())
        out.append(n.point());
    return out;
}

class LinearInterpolation : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LinearInterpolation, LineFunctions)
{
    // A slanted line through (0, 0) and (100, 200).
    const QLineF slant(0, 0, 100, 200);
    EXPECT_DOUBLE_EQ(horzIntersection(slant, QPointF(7, 100)), 50);
    EXPECT_DOUBLE_EQ(vertIntersection(slant, QPointF(25, 7)), 50);
    EXPECT_DOUBLE_EQ(horzIntersection(QLineF(0, 30, 100, 30), QPointF(7, 100)), 7) << "a horizontal line";
    EXPECT_DOUBLE_EQ(vertIntersection(QLineF(30, 0, 30, 100), QPointF(7, 9)), 9) << "a vertical line";

    struct Case {
        double oldA, newA, oldB, newB, p, expected;
    };
    const Case cases[] = {
        // Lines at 100 and 200 moved to 110 and 230.
        {100, 110, 200, 230, 50, 60},   // left of both: the offset to the nearer line
        {100, 110, 200, 230, 150, 170}, // between: proportionally
        {100, 110, 200, 230, 250, 280}, // right of both: the offset to the nearer line
        {200, 230, 100, 110, 50, 60},   // the same with the lines given the other way round
        {200, 230, 100, 110, 250, 280},
        // Both old lines at one x: off it the offset to the second line, on it to the first.
        {100, 120, 100, 150, 80, 130},
        {100, 120, 100, 150, 130, 180},
        {100, 120, 100, 150, 100, 120},
    };
    for (const Case& k : cases) {
        auto v = [](double x) { return QLineF(x, 0, x, 10); };
        auto h = [](double y) { return QLineF(0, y, 10, y); };
        const QPointF inX = interolateBetweenVertLines(v(k.oldA), v(k.newA), v(k.oldB), v(k.newB), QPointF(k.p, 33));
        EXPECT_DOUBLE_EQ(inX.x(), k.expected) << k.p;
        EXPECT_DOUBLE_EQ(inX.y(), 33);
        const QPointF inY = interolateBetweenHorzLines(h(k.oldA), h(k.newA), h(k.oldB), h(k.newB), QPointF(33, k.p));
        EXPECT_DOUBLE_EQ(inY.y(), k.expected) << k.p;
        EXPECT_DOUBLE_EQ(inY.x(), 33);
    }
    // A slanted old line is met at the point's height.
    const QPointF p = interolateBetweenVertLines(QLineF(0, 0, 100, 100), QLineF(10, 0, 110, 100), QLineF(200, 0, 200, 1),
                                                 QLineF(200, 0, 200, 1), QPointF(125, 50));
    EXPECT_DOUBLE_EQ(p.x(), 60 + (200 - 60) * 75.0 / 150);
}

TEST_F(LinearInterpolation, RunsBetweenAnchorsFollowTheirGuidelines)
{
    // A closed contour anchored at two nodes: the run from the first to the second, and the run
    // that wraps from the second back to the first.
    ovShape s = polyline({{0, 0}, {50, 10}, {100, 0}, {150, 10}, {200, 0}, {100, -50}}, false);
    const ovContour c = firstContour(s);
    ovGuideLine left = vertical(0), right = vertical(200);
    s.shapeData().appendGuideline(left);
    s.shapeData().appendGuideline(right);
    s.appendAnchor(c.at(0), left);
    s.appendAnchor(c.at(4), right);

    const ovLinearInterpolation li(s.anchors());
    ASSERT_TRUE(li.isLive());
    EXPECT_EQ(li.type(), -44);
    EXPECT_EQ(li.anchorsCount(), 2);
    right.setCenterPoint(QPointF(300, 0), true, true);
    li.interpolate();
    const QVector<QPointF> expected = {{0, 0}, {75, 10}, {150, 0}, {225, 10}, {300, 0}, {150, -50}};
    EXPECT_EQ(points(c), expected);
    // Each run starts again from the snapshot: repeating it changes nothing.
    li.interpolate();
    EXPECT_EQ(points(c), expected);
    // Back where it was prepared, the contour is the original again.
    right.setCenterPoint(QPointF(200, 0), true, true);
    li.interpolate();
    EXPECT_EQ(points(c), QVector<QPointF>({{0, 0}, {50, 10}, {100, 0}, {150, 10}, {200, 0}, {100, -50}}));
}

TEST_F(LinearInterpolation, HorizontalAnchorsMoveOnlyY)
{
    ovShape s = polyline({{0, 0}, {10, 50}, {20, 100}, {30, 150}});
    const ovContour c = firstContour(s);
    ovGuideLine bottom = horizontal(0), top = horizontal(100);
    s.shapeData().appendGuideline(bottom);
    s.shapeData().appendGuideline(top);
    s.appendAnchor(c.at(0), bottom);
    s.appendAnchor(c.at(2), top);
    const ovLinearInterpolation li(s.anchors());
    top.setCenterPoint(QPointF(0, 200), true, true);
    li.interpolate();
    // The last node is beyond the top line: it keeps its distance to it.
    EXPECT_EQ(points(c), QVector<QPointF>({{0, 0}, {10, 100}, {20, 200}, {30, 250}}));
}

TEST_F(LinearInterpolation, OneAnchorCarriesTheWholeContour)
{
    ovShape s = polyline({{100, 0}, {150, 0}, {200, 50}});
    const ovContour c = firstContour(s);
    ovGuideLine g = vertical(100);
    s.shapeData().appendGuideline(g);
    s.appendAnchor(c.at(0), g);
    const ovLinearInterpolation li(s.anchors());
    g.setCenterPoint(QPointF(130, 0), true, true);
    li.interpolate();
    EXPECT_EQ(points(c), QVector<QPointF>({{130, 0}, {180, 0}, {230, 50}}));
}

TEST_F(LinearInterpolation, ANodePinnedToAPinFollowsItInBothDirections)
{
    // The pin is given in its element's space: the element's placement maps it onto the node.
    struct Case {
        double elementShift, pinX;
    };
    for (const Case& k : {Case{0, 100}, Case{30, 70}}) {
        ovShape s = polyline({{0, 0}, {50, 10}, {100, 0}});
        const ovContour c = firstContour(s);
        ovGuideLine left = vertical(0);
        s.shapeData().appendGuideline(left);
        s.appendAnchor(c.at(0), left);
        ovShape element = polyline({{0, 0}, {1, 1}});
        element.setTransform(QTransform::fromTranslate(k.elementShift, 0));
        const ovPinPoint pin(QPointF(k.pinX, 0), FreePosition);
        pin.setOwner(element);
        const ovNodeToGuidelineCoordsAnchor pinned(c.at(2));
        pinned.setPinPoint(pin, element);
        s.appendAnchor(pinned);
        EXPECT_EQ(pinned.virtualVertLine(), QLineF(100, 0, 100, 1)) << k.elementShift;
        EXPECT_EQ(pinned.virtualHorzLine(), QLineF(100, 0, 101, 0)) << k.elementShift;

        const ovLinearInterpolation li(s.anchors());
        ASSERT_EQ(li.anchorsCount(), 2);
        pin.setPoint(QPointF(k.pinX + 100, 40));
        li.interpolate();
        // In x the middle node spreads between the guideline and the pin; in y only the pin
        // anchors, so the whole contour follows it.
        EXPECT_EQ(points(c), QVector<QPointF>({{0, 40}, {100, 50}, {200, 40}})) << k.elementShift;
    }
}

TEST_F(LinearInterpolation, APinWithoutAnOwnerGivesNoLines)
{
    ovShape s = polyline({{0, 0}, {50, 0}, {100, 0}});
    const ovContour c = firstContour(s);
    const ovPinPoint pin(QPointF(100, 0), FreePosition);
    const ovNodeToGuidelineCoordsAnchor pinned(c.at(2));
    pinned.setPinPoint(pin, ovObject());
    EXPECT_FALSE(pinned.hasLivePin());
    EXPECT_TRUE(pinned.virtualVertLine().isNull());
    s.appendAnchor(pinned);
    const ovLinearInterpolation li(s.anchors());
    pin.setPoint(QPointF(300, 0));
    li.interpolate();
    EXPECT_EQ(points(c), QVector<QPointF>({{0, 0}, {50, 0}, {100, 0}}));
}

TEST_F(LinearInterpolation, SwitchingOffAndTheAnchorList)
{
    ovShape s = polyline({{0, 0}, {50, 0}, {100, 0}});
    const ovContour c = firstContour(s);
    ovGuideLine left = vertical(0), right = vertical(100);
    s.shapeData().appendGuideline(left);
    s.shapeData().appendGuideline(right);
    s.appendAnchor(c.at(0), left);
    s.appendAnchor(c.at(2), right);
    const ovLinearInterpolation li(s.anchors());

    // Switched off, the contour is left alone.
    li.setEnabled(false);
    right.setCenterPoint(QPointF(200, 0), true, true);
    const QVector<QPointF> before = points(c);
    li.interpolate();
    EXPECT_EQ(points(c), before);

    // Switched on again it prepares anew: the guideline's place now (200) is the starting one.
    c.at(1).setX(60, false);
    li.setEnabled(true);
    right.setCenterPoint(QPointF(300, 0), true, true);
    li.interpolate();
    EXPECT_NEAR(c.at(1).x(), 60 * 300.0 / 200, 1e-9);

    // Emptying the list keeps what was prepared.
    li.clearAnchors();
    EXPECT_EQ(li.anchorsCount(), 0);
    right.setCenterPoint(QPointF(400, 0), true, true);
    li.interpolate();
    EXPECT_NEAR(c.at(1).x(), 60 * 400.0 / 200, 1e-9);

    // A new list prepares from the contour as it is, with the guideline at 400; anchors of other
    // kinds are ignored.
    QList<ovAnchor> list = s.anchors();
    list.append(ovAnchor());
    li.setAnchors(list);
    EXPECT_EQ(li.anchorsCount(), 3);
    right.setCenterPoint(QPointF(800, 0), true, true);
    li.interpolate();
    EXPECT_NEAR(c.at(1).x(), 2 * 60 * 400.0 / 200, 1e-9);

    const ovLinearInterpolation none;
    none.interpolate();
    EXPECT_EQ(none.anchorsCount(), 0);
}

} // namespace

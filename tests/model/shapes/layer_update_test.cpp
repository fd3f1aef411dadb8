// The layer's update passes: latch pins snapping shapes onto the pins of the shapes before them,
// and the active shape marked down through the composites above it.
#include "model/shapes/shapes_helpers.h"

#include "model/ovlayer.h"
#include "model/ovpinpoint.h"
#include "model/ovshape.h"
#include "model/ovshapebuilder.h"

#include <gtest/gtest.h>

namespace {

ovShape boxShape(const QTransform& t = QTransform())
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(10, 0));
    c.addNode(ts::Node::On, ts::Point(10, 10));
    ovShape s{ts::Shape(c)};
    s.setTransform(t);
    return s;
}

void pin(const ovShape& s, const char* name, double x, double y, bool cloud = true)
{
    ovPinPoint p(QPointF(x, y), FreePosition);
    p.setName(QString::fromUtf8(name));
    p.setCloudEnabled(cloud);
    s.shapeData().addPinPoint(p);
}

class LayerUpdate : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerUpdate, LatchPinsMoveAShapeByTheirMeanOffset)
{
    const ovLayer l = ovLayer::createInstance();
    const ovShape base = l.addShape(boxShape());
    pin(base, "a", 0, 0);
    pin(base, "b", 10, 0);
    const ovShape mark = l.addShape(boxShape(QTransform::fromTranslate(2, 2)));
    pin(mark, "_a", 0, 0);
    pin(mark, "_b", 10, 2);
    // Its pins are used up by the mark: this one stays where it is.
    const ovShape late = l.addShape(boxShape(QTransform::fromTranslate(50, 50)));
    pin(late, "_a", 0, 0);
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(mark.transform(), QTransform::fromTranslate(0, -1)) << "moved by (-2, -3)";
    EXPECT_EQ(late.transform(), QTransform::fromTranslate(50, 50));
    EXPECT_EQ(base.transform(), QTransform());
    EXPECT_EQ(mark.property("before_process").toRectF(), QRectF(2, 2, 10, 10));
    EXPECT_EQ(mark.property("after_process").toRectF(), QRectF(0, -1, 10, 10));
    // Latched already: a second pass leaves everything as it is.
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(mark.transform(), QTransform::fromTranslate(0, -1));
}

TEST_F(LayerUpdate, LatchesNeedAnotherShapesCloudPin)
{
    const ovLayer l = ovLayer::createInstance();
    const ovShape self = l.addShape(boxShape(QTransform::fromTranslate(5, 5)));
    pin(self, "a", 0, 0);
    pin(self, "_a", 3, 3);
    const ovShape hidden = l.addShape(boxShape());
    pin(hidden, "b", 100, 0, false);
    const ovShape seeker = l.addShape(boxShape(QTransform::fromTranslate(1, 1)));
    pin(seeker, "_b", 0, 0);
    pin(seeker, "_c", 0, 0);
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(self.transform(), QTransform::fromTranslate(5, 5)) << "not onto its own pin";
    EXPECT_EQ(seeker.transform(), QTransform::fromTranslate(1, 1)) << "pins without the cloud flag take no latch";

    // A later shape does latch onto the first shape's pin; a list with a shape that ignores the
    // processing is left alone.
    const ovShape follower = l.addShape(boxShape(QTransform::fromTranslate(20, 0)));
    pin(follower, "_a", 0, 0);
    self.setProperty("ignore_props_processor", true);
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(follower.transform(), QTransform::fromTranslate(20, 0));
    self.setProperty("ignore_props_processor", false);
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(follower.transform(), QTransform::fromTranslate(5, 5));
}

TEST_F(LayerUpdate, PartsOfACompositeLatchAmongThemselves)
{
    const ovLayer l = ovLayer::createInstance();
    const ovShape outside = l.addShape(boxShape());
    pin(outside, "a", 40, 40);
    ovShape group{ovGroupShapesBuilder()};
    const ovShape first = boxShape();
    pin(first, "a", 7, 0);
    const ovShape second = boxShape();
    pin(second, "_a", 0, 0);
    group.include(first, 1800);
    group.include(second, 1800);
    l.addShape(group);
    l.d()->latchShapes(l.shapes());
    EXPECT_EQ(second.transform(), QTransform::fromTranslate(7, 0));
}

TEST_F(LayerUpdate, ActivatingAShapeActivatesTheCompositesAboveIt)
{
    const ovLayer l = ovLayer::createInstance();
    ovShape outer{ovGroupShapesBuilder()};
    ovShape inner{ovGroupShapesBuilder()};
    const ovShape leaf = boxShape();
    const ovShape sibling = boxShape();
    inner.include(leaf, 1800);
    outer.include(inner, 1800);
    outer.include(sibling, 1800);
    l.addShape(outer);
    const ovShape other = l.addShape(boxShape());
    EXPECT_TRUE(LayerImpl::_set_active_shape(l.shapes(), leaf));
    EXPECT_TRUE(outer.isActive());
    EXPECT_TRUE(inner.isActive());
    EXPECT_TRUE(leaf.isActive());
    EXPECT_FALSE(sibling.isActive());
    EXPECT_FALSE(other.isActive());
    EXPECT_FALSE(LayerImpl::_set_active_shape(l.shapes(), boxShape()));
}

} // namespace

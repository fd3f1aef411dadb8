// The layer's update passes: latch pins snapping shapes onto the pins of the shapes before them,
// pins with expressions moving their shapes; the active shape marked and found down through the
// composites above it, the nearest node among nested shapes and guideline ends kept on nodes.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovnodeonnode.h"
#include "model/shapes/ovpinpoint.h"
#include "model/layer/ovshapeinfo.h"
#include "model/font/propertiesprocessor2.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include <gtest/gtest.h>

namespace {

// Builds small layers out of one three-node box, puts pins on them or nests them in composites,
// calls the layer's passes and lookups and compares the results. Shapes, pins and nodes act as
// handles onto shared data: a test keeps its own handle, lets the pass work on the layer's list
// and reads the outcome back through that handle. The box has its nodes at (0, 0), (10, 0) and
// (10, 10), so the expected numbers follow from the pins and translations each test gives. The
// fixture prepares the storage before each test, the parameterised cases included.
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

// The cloud flag is on by default because a pin without it is no target for latching. A name with
// a leading underscore seeks the pin of the same name without it: _a goes to a.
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

// Latching compares pins in layer coordinates. Here _a lies at (2, 2) and wants (0, 0), an offset
// of (-2, -2); _b lies at (12, 4) and wants (10, 0), an offset of (-2, -4). Their mean (-2, -3)
// takes the mark from (2, 2) to (0, -1).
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
    // The pass leaves the shape's bounds in two properties: the 10 by 10 box at (2, 2) before the
    // move and at (0, -1) after it.
    EXPECT_EQ(mark.property("before_process").toRectF(), QRectF(2, 2, 10, 10));
    EXPECT_EQ(mark.property("after_process").toRectF(), QRectF(0, -1, 10, 10));
    // Latched already: a second pass leaves everything as it is.
    l.d()->latchShapes(l.shapes());
    // From (0, -1) the offsets left are (0, 1) for _a and (0, -1) for _b. They average to zero, so
    // another pass has nothing to add.
    EXPECT_EQ(mark.transform(), QTransform::fromTranslate(0, -1));
}

TEST_F(LayerUpdate, LatchesNeedAnotherShapesCloudPin)
{
    const ovLayer l = ovLayer::createInstance();
    const ovShape self = l.addShape(boxShape(QTransform::fromTranslate(5, 5)));
    pin(self, "a", 0, 0);
    // Would move the shape by (-3, -3) if its own pins counted as targets.
    pin(self, "_a", 3, 3);
    const ovShape hidden = l.addShape(boxShape());
    pin(hidden, "b", 100, 0, false);
    const ovShape seeker = l.addShape(boxShape(QTransform::fromTranslate(1, 1)));
    pin(seeker, "_b", 0, 0);
    // No shape here has a pin named c, so this one finds no target at all, while _b meets only a
    // pin with its cloud flag off.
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
    // The follower's pin at (20, 0) goes to the first shape's pin, which that shape's translation
    // puts at (5, 5).
    EXPECT_EQ(follower.transform(), QTransform::fromTranslate(5, 5));
}

// The part's pin must find the a at (7, 0) inside the group and not the one at (40, 40), although
// the outside shape comes first in the layer. The call gets only the layer's own list, so the pass
// has to go down into the composite by itself.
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

// The search goes down from the layer's list to the leaf and marks the composites on that path.
// The sibling shares the outer group but is not on the path, so it stays inactive.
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
    // A box that was not added to the layer cannot be found, which the function reports by
    // returning false.
    EXPECT_FALSE(LayerImpl::_set_active_shape(l.shapes(), boxShape()));
}

// An empty expression asks for nothing on its axis and does not count in that axis's mean.
struct PinCase {
    const char* what;
    // Pins of the shape at (0, 0) and (10, 0), their x and y expressions.
    const char* x1;
    const char* y1;
    const char* x2;
    const char* y2;
    // Expected movement, added to the shape's starting translation of (3, 5).
    QPointF move;
};

class PinShape : public LayerUpdate, public ::testing::WithParamInterface<PinCase> {};

// The pins start at (3, 5) and (13, 5) in the layer. In the first case x expressions 7 and 21 ask
// for +4 and +8, so the shape moves by 6. The anchor's y of 700 less 5 gives 695, not halved
// because the other pin has no y expression. Half the width is 250, and less 3 gives 247.
TEST_P(PinShape, MovesByTheMeanOfWhatThePinsAskPerAxis)
{
    const PinCase& c = GetParam();
    const ovLayer l = ovLayer::createInstance();
    l.setAdvanceWidth(500);
    ovPinPoint top(QPointF(120, 700), FreePosition);
    top.setName(QStringLiteral("top"));
    l.addAnchor(top);
    const ovShape s = l.addShape(boxShape(QTransform::fromTranslate(3, 5)));
    // Only the first pin gets a name, so that the second can refer to it. The name yields that
    // pin's x of 0 without the shape's translation, and 0 - 13 gives the expected -13.
    ovPinPoint p1(QPointF(0, 0), FreePosition), p2(QPointF(10, 0), FreePosition);
    p1.setName(QStringLiteral("a"));
    p1.setExpressionX(QString::fromUtf8(c.x1));
    p1.setExpressionY(QString::fromUtf8(c.y1));
    p2.setExpressionX(QString::fromUtf8(c.x2));
    p2.setExpressionY(QString::fromUtf8(c.y2));
    s.shapeData().addPinPoint(p1);
    s.shapeData().addPinPoint(p2);
    l.d()->pinShape(s);
    EXPECT_EQ(s.transform(), QTransform::fromTranslate(3 + c.move.x(), 5 + c.move.y())) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PinShape,
    ::testing::Values(PinCase{"+4 and +8 on x: +6 on x alone", "7", "", "21", "", QPointF(6, 0)},
                      PinCase{"y only, from the layer's anchor", "", "top", "", "", QPointF(0, 695)},
                      PinCase{"arithmetic over the layer's width", "width/2", "", "", "", QPointF(247, 0)},
                      PinCase{"the element's own pin by name, unplaced", "", "", "a", "", QPointF(-13, 0)},
                      PinCase{"already where asked", "3", "5", "", "", QPointF(0, 0)},
                      PinCase{"a missing name moves nothing", "nothere+1", "", "", "", QPointF(0, 0)},
                      PinCase{"a broken text moves nothing", "3*(", "", "", "", QPointF(0, 0)}));

// An expression ending in a sign is completed with the pin's present distance from the named
// anchor: 130 - 100 makes top+30 and 90 - 100 makes top-10.
TEST_F(LayerUpdate, PinOffsetsAreCompletedAndIgnoredShapesStay)
{
    const ovLayer l = ovLayer::createInstance();
    ovPinPoint top(QPointF(100, 700), FreePosition);
    top.setName(QStringLiteral("top"));
    l.addAnchor(top);
    const ovShape s = l.addShape(boxShape());
    ovPinPoint right(QPointF(130, 0), FreePosition), left(QPointF(90, 0), FreePosition), on(QPointF(100, 0), FreePosition);
    right.setExpressionX(QStringLiteral("top+"));
    left.setExpressionX(QStringLiteral("top-"));
    on.setExpressionX(QStringLiteral("top+"));
    // The list holds copies of the handles, yet the completed texts are read back from right, left
    // and on below, because the copies share their data.
    for (const ovPinPoint& p : {right, left, on})
        s.shapeData().addPinPoint(p);
    l.d()->pinShape(s);
    EXPECT_EQ(right.expressionX(), QStringLiteral("top+30"));
    EXPECT_EQ(left.expressionX(), QStringLiteral("top-10"));
    EXPECT_EQ(on.expressionX(), QStringLiteral("top")) << "no offset: the name alone";
    EXPECT_EQ(s.transform(), QTransform()) << "each pin asks for where it is";

    // With the anchor 10 further right, the three pins ask for 140, 100 and 110, each 10 beyond
    // its present place. The property holds the shape back until it is switched off again.
    top.setPoint(QPointF(110, 700));
    s.setProperty("ignore_props_processor", true);
    l.d()->pinShape(s);
    EXPECT_EQ(s.transform(), QTransform());
    s.setProperty("ignore_props_processor", false);
    l.d()->update();
    EXPECT_EQ(s.transform(), QTransform::fromTranslate(10, 0)) << "the layer update pins its shapes";

    // The failed name is reported once per evaluation, with the text.
    PropertiesProcessor2* processor = PropertiesProcessor2::instance(ovPackage());
    // Emptied first so that the count below covers the next call alone.
    processor->errors.clear();
    right.setExpressionX(QStringLiteral("stem+2"));
    l.d()->pinShape(s);
    ASSERT_EQ(processor->errors.size(), 1);
    EXPECT_TRUE(processor->errors[0].contains(QStringLiteral("'stem'"))) << processor->errors[0].toStdString();
}

TEST_F(LayerUpdate, TheActiveShapeIsFoundWithTheCompositesAboveIt)
{
    const ovLayer l = ovLayer::createInstance();
    ovShape outer{ovGroupShapesBuilder()};
    ovShape inner{ovGroupShapesBuilder()};
    const ovShape leaf = boxShape(QTransform::fromTranslate(1, 0));
    inner.include(leaf, 1800);
    inner.setTransform(QTransform::fromTranslate(10, 0));
    outer.include(inner, 1800);
    outer.setTransform(QTransform::fromTranslate(100, 0));
    l.addShape(boxShape());
    l.addShape(outer);
    ovShapeInfo info;
    EXPECT_FALSE(l.d()->_find_active_shape(l.shapes(), info, QTransform(), true));
    ASSERT_TRUE(LayerImpl::_set_active_shape(l.shapes(), leaf));

    // The starting transform is carried into the results: (0, 7) with the outer group's (100, 0)
    // gives (100, 7), the inner group's (10, 0) makes it (110, 7) and the leaf's (1, 0) makes it
    // (111, 7). Owners are listed from the outermost inwards, each with the transform accumulated
    // so far.
    ASSERT_TRUE(l.d()->_find_active_shape(l.shapes(), info, QTransform::fromTranslate(0, 7), true));
    EXPECT_EQ(info.shape, leaf);
    EXPECT_EQ(info.layer, l);
    EXPECT_EQ(info.transform, QTransform::fromTranslate(111, 7));
    ASSERT_EQ(info.owners.size(), 2);
    EXPECT_EQ(info.owners[0].shape, outer);
    EXPECT_EQ(info.owners[0].transform, QTransform::fromTranslate(100, 7));
    EXPECT_EQ(info.owners[1].shape, inner);
    EXPECT_EQ(info.owners[1].transform, QTransform::fromTranslate(110, 7));

    ovShapeInfo flat;
    // With the last argument false the search does not enter composites. It stops at the outer
    // group, which is active because activating the leaf marked it too.
    ASSERT_TRUE(l.d()->_find_active_shape(l.shapes(), flat, QTransform(), false));
    EXPECT_EQ(flat.shape, outer);
    EXPECT_TRUE(flat.owners.isEmpty());
}

TEST_F(LayerUpdate, NearestNodesAreFoundInsideGroupsButNotInsideComponents)
{
    const ovLayer l = ovLayer::createInstance();
    ovShape component{ovCompositeShapesBuilder()};
    component.addContour(boxShape().contours()->front().clone(), false);
    // Makes sure the component has a contour to be passed over; without one the first case below
    // would hold for the wrong reason.
    ASSERT_EQ(component.contoursCount(), 1);
    ovShape group{ovGroupShapesBuilder()};
    group.include(boxShape(QTransform::fromTranslate(200, 0)), 1800);
    group.setTransform(QTransform::fromTranslate(0, 50));
    l.addShape(component);
    l.addShape(group);
    // The group's part has its nodes at (200, 50), (210, 50) and (210, 60). From (209, 51) the
    // nearest is about 1.41 away, within a reach of 5 but not of 1. From (201, 62) the first is
    // about 12.04 away and the last about 9.22, both within 15, so the last wins.
    struct Case {
        QPointF at;
        double distance;
        bool found;
        QPointF node;
    } cases[] = {
        {{0.5, 0}, 5, false, {}},           // the component's node is not offered
        {{209, 51}, 5, true, {210, 50}},    // the group's part, placed through both
        {{209, 51}, 1, false, {}},          // out of reach
        {{201, 62}, 15, true, {210, 60}},   // the nearest within reach wins
    };
    for (const Case& c : cases) {
        // The call narrows this variable, so it gets a copy and the table keeps the original reach
        // for the comparison below.
        double distance = c.distance;
        ovNode node;
        const ovShape hit =
            l.d()->findNearestNodeInShapes(l.shapes(), QTransform(), c.at, node, ovNode::On, distance);
        EXPECT_EQ(hit.isValid(), c.found) << c.at.x() << "," << c.at.y();
        if (!c.found || !hit.isValid())
            continue;
        // The hit is the box inside the group, not the group itself.
        EXPECT_EQ(hit.owner(), group.shapeData());
        EXPECT_EQ(l.nearestPoint(), c.node);
        EXPECT_LT(distance, c.distance) << "the reach narrows";
    }
}

TEST_F(LayerUpdate, GuidelineEndsStayOnANodeWithinATenthOrGoFree)
{
    const ovLayer l = ovLayer::createInstance();
    const ovShape s = l.addShape(boxShape(QTransform::fromTranslate(100, 0)));
    // A handle to the shape's own node: moving it later changes the shape, while the end keeps the
    // layer point (110, 0) it was made with.
    const ovNode corner = s.contours()->front().at(1);
    const ovNodeOnNode end(corner, s, true);
    EXPECT_EQ(end.point(), QPointF(110, 0)) << "in layer coordinates";
    EXPECT_EQ(end.node(), corner);
    EXPECT_EQ(end.shape(), s);

    // The layer keeps a node there: a new end on it.
    const ovNodeOnNode kept(l.updateGuidelineNode(end));
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(kept.node(), corner);
    EXPECT_FALSE(kept == end);

    // Moved by 0.05 it is still found; by more than 0.1 from every on-curve node it is not, and
    // the end becomes a free node where it was.
    corner.setXY(QPointF(10.05, 0), false);
    EXPECT_EQ(ovNodeOnNode(l.updateGuidelineNode(end)).node(), corner);
    // Puts the node at (110.5, 0) in the layer, 0.5 from the end; the other two nodes are 10 away.
    corner.setXY(QPointF(10.5, 0), false);
    const ovNode free = l.updateGuidelineNode(end);
    EXPECT_FALSE(ovNodeOnNode(free).isValid());
    EXPECT_EQ(free.type(), 21);
    EXPECT_EQ(free.point(), QPointF(110, 0));
    EXPECT_EQ(free.nodeType(), ovNode::On);

    // A plain node becomes a fresh free node; a null one comes back as it is.
    const ovNode plain(QPointF(3, 4), ovNode::Off);
    const ovNode copy = l.updateGuidelineNode(plain);
    // Equality tells nodes apart by identity: the copy has the same point and type and still
    // differs.
    EXPECT_FALSE(copy == plain);
    EXPECT_EQ(copy.point(), QPointF(3, 4));
    EXPECT_EQ(copy.nodeType(), ovNode::Off);
    EXPECT_TRUE(l.updateGuidelineNode(ovNode()).isNull());
}

} // namespace

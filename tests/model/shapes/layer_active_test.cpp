// The shape a layer edits and its nodes: the active path through composites, the fallback
// shape, owner composites, node lookups, name transfer, style and whole-layer transformation.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/layer/ovshapeinfo.h"

#include <gtest/gtest.h>

namespace {

// Tests how a layer finds, places and changes its shapes, using square contours whose corner
// positions are easy to follow. Shapes are handles, so a test keeps the ones it put in and sees
// changes made through the layer. Groups are made by including parts in a shape that has a group
// builder, which gives a tree with a placement at each level. Much of the checking is about which
// coordinates a result is in: those of the shape's own contours, or those of the layer after the
// placements above it are applied.
ts::Contour box(double x, double y, double w = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + w));
    c.addNode(ts::Node::On, ts::Point(x, y + w));
    return c;
}

ovShape part(double x, double y = 0) { return ovShape(ts::Shape(box(x, y))); }

// The builder is set before the parts are included, and parts keep the given order. The group
// starts without a placement of its own; tests set one on the returned handle.
ovShape group(const QList<ovShape>& parts)
{
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(parts, 0);
    return g;
}

// A builder that keeps no appearance of its parts: its composite is a plain one.
class PlainBuilder : public ShapeBuilderImpl {
public:
    int type() const override { return 76; }
    // A plain new object is a full clone because the builder has no state.
    ovObject clone() const override { return ovObject(new PlainBuilder); }
};

// Returns a handle to the first corner, at (x, y) of the box, so setting a name or type through it
// changes the shape itself.
ovNode firstNode(const ovShape& s) { return s.contours()->front().at(0); }

class LayerActive : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
    // A member initializer runs while the fixture is constructed, and so before SetUp() calls
    // initStorage().
    ovLayer layer = ovLayer::createInstance();
};

TEST_F(LayerActive, TheActivePathRunsDownThroughComposites)
{
    ovShape a = part(0), inner = part(20), other = part(40);
    ovShape g = group({other, inner});
    g.setTransform(QTransform::fromTranslate(100, 0));
    layer.addShapes({a, g});
    // Activating a part also activates the group that holds it, so the path can be followed down
    // from the layer's list. Asked with true, getActiveShape() gives the deepest shape on that
    // path; asked with false, the one in the layer's own list.
    layer.setActiveShape(inner);
    EXPECT_TRUE(g.isActive() && inner.isActive());
    EXPECT_FALSE(a.isActive() || other.isActive());
    ovShape found;
    ASSERT_TRUE(layer.getActiveShape(found, true));
    EXPECT_EQ(found, inner);
    ASSERT_TRUE(layer.getActiveShape(found, false));
    EXPECT_EQ(found, g);
    EXPECT_TRUE(layer.haveActiveComposite(false));
    EXPECT_TRUE(layer.hasComposites());
    ovShapeData owner;
    ASSERT_TRUE(layer.getOwnerComposite(inner, owner));
    EXPECT_EQ(owner, g.shapeData());

    layer.setActiveShape(a);
    EXPECT_TRUE(a.isActive());
    EXPECT_FALSE(g.isActive() || inner.isActive()) << "the old path is cleared at every depth";

    layer.setAutoLayer(true);
    // The shape is active from the step before, so the call has to clear it and not merely decline
    // to set it.
    layer.setActiveShape(a);
    EXPECT_FALSE(a.isActive()) << "an automatic layer keeps nothing active";
    EXPECT_FALSE(layer.getActiveShape(found, true));
}

TEST_F(LayerActive, InfosCarryThePlacementAndTheChainOfComposites)
{
    // Two levels: outer (moved 100) holds middle (moved 7, scaled 2) holding inner (moved 0, 3).
    ovShape a = part(0), inner = part(20), other = part(40);
    inner.setTransform(QTransform::fromTranslate(0, 3));
    ovShape middle = group({other, inner});
    // Qt applies the left factor first, so x becomes 2x + 7. In the reverse order the 7 would be
    // doubled too.
    middle.setTransform(QTransform::fromScale(2, 2) * QTransform::fromTranslate(7, 0));
    ovShape outer = group({middle});
    outer.setTransform(QTransform::fromTranslate(100, 0));
    layer.addShapes({a, outer});

    ovShapeInfo info;
    EXPECT_FALSE(layer.getActiveShapeInfo(info)) << "nothing active";
    EXPECT_TRUE(info.isEmpty());

    layer.setActiveShape(inner);
    ASSERT_TRUE(layer.getActiveShapeInfo(info));
    EXPECT_EQ(info.shape, inner);
    EXPECT_EQ(info.layer, layer);
    // Placements multiply from the inside out. The corner (20, 0) goes to (20, 3) by the inner
    // shape, to (47, 6) by the middle one and to (147, 6) by the outer one.
    const QTransform full = inner.transform() * middle.transform() * outer.transform();
    EXPECT_EQ(info.transform, full);
    EXPECT_EQ(info.transform.map(QPointF(20, 0)), QPointF(2 * 20 + 7 + 100, 2 * 3)) << "the part's corner on the layer";
    ASSERT_EQ(info.owners.size(), 2);
    EXPECT_EQ(info.owners[0].shape, outer) << "outermost first";
    EXPECT_EQ(info.owners[1].shape, middle);
    // In the info of an active shape, the entry of a composite includes that composite's own
    // placement as well as those above it.
    EXPECT_EQ(info.owners[1].transform, middle.transform() * outer.transform());
    EXPECT_TRUE(info.hasAboveComposites());
    EXPECT_EQ(info.ownerComposite(), middle);

    // A composite active without an active part is the shape itself.
    layer.deactivateAllShapes();
    outer.setActive(true);
    ASSERT_TRUE(layer.getActiveShapeInfo(info));
    EXPECT_EQ(info.shape, outer);
    EXPECT_FALSE(info.hasAboveComposites());
    EXPECT_EQ(info.ownerComposite(), ovShape());

    // The owner of a part: the composite holding it directly, placed by those above it.
    const QTransform parent = QTransform::fromTranslate(0, 50);
    ovShapeInfo owner;
    ASSERT_TRUE(layer.getOwnerComposite(inner, parent, owner));
    EXPECT_EQ(owner.shape, middle);
    // Here the placement stops above the composite found: outer and parent give a shift of (100,
    // 50), and middle's own scale and shift are not included. The outer entry likewise carries
    // only the parent.
    EXPECT_EQ(owner.transform, outer.transform() * parent);
    ASSERT_EQ(owner.owners.size(), 1);
    EXPECT_EQ(owner.owners[0].shape, outer);
    EXPECT_EQ(owner.owners[0].transform, parent);
    ASSERT_TRUE(layer.getOwnerComposite(middle, parent, owner));
    EXPECT_EQ(owner.shape, outer);
    EXPECT_EQ(owner.transform, parent);
    EXPECT_TRUE(owner.owners.isEmpty());
    EXPECT_FALSE(layer.getOwnerComposite(a, parent, owner)) << "a shape of the layer's own list has no owner";
    EXPECT_FALSE(ovLayer().getOwnerComposite(inner, parent, owner));
    EXPECT_FALSE(ovLayer().getActiveShapeInfo(owner));
}

TEST_F(LayerActive, WithoutAnActiveShapeTheFirstWorkableOneIsTaken)
{
    // Three reasons to be passed over, in the order of the layer's list: locked content, a group
    // that keeps its parts' appearance, and p1, which has no contours. p2 is the first shape that
    // none of them rules out.
    ovShape locked = part(0), p1 = ovShape::createInstance(), p2 = part(20);
    locked.setContentLocked(true);
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovShapeBuilder(new PlainBuilder));
    g.include(QList<ovShape>{p1, p2}, 0);
    ovShape varicoloured = group({part(40)});
    layer.addShapes({locked, varicoloured, g});
    ovShape found;
    ASSERT_TRUE(layer.findActiveShape(found, true));
    EXPECT_EQ(found, p2) << "a varicoloured group has no contours of its own; a plain composite gives its first part with contours";
    ovLayer empty = ovLayer::createInstance();
    EXPECT_FALSE(empty.findActiveShape(found, true));
}

TEST_F(LayerActive, NodesByNameIndexAndDistance)
{
    ovShape a = part(0), b = part(100);
    b.setTransform(QTransform::fromTranslate(0, 50));
    layer.addShapes({a, b});
    // With the curve node left out, index 0 moves on to the second corner, (10, 0).
    firstNode(a).setNodeType(ovNode::Curve);
    firstNode(b).setName(QStringLiteral("corner"));

    ovShape at;
    QPointF pos;
    ovNode n = layer.findNode(0, at, &pos, false);
    ASSERT_TRUE(n.isLive());
    EXPECT_EQ(at, a);
    EXPECT_EQ(pos, QPointF(10, 0)) << "the curve node is not counted";
    // Now every node counts: 0 to 3 belong to the first box and 4 is the first corner of the
    // second. Its point (100, 0) is reported at (100, 50), with the shape's placement applied.
    // Eight nodes in all make index 8 the first one past the end.
    n = layer.findNode(4, at, &pos, true);
    EXPECT_EQ(at, b);
    EXPECT_EQ(pos, QPointF(100, 50));
    EXPECT_FALSE(layer.findNode(8, at, nullptr, true).isLive());

    n = layer.findNode(QStringLiteral("corner"), &pos);
    EXPECT_EQ(n, firstNode(b));
    EXPECT_EQ(pos, QPointF(100, 50));
    EXPECT_FALSE(layer.findNode(QStringLiteral("none"), nullptr).isLive());

    // The corner of b nearest to (112, 58) lies at (110, 60) on the layer, about 2.8 away and well
    // within 30. The node itself still reports (110, 10), as its point is in the shape's own
    // coordinates; nearestPoint() gives the one on the layer.
    double maxd = 30;
    ovNode near;
    EXPECT_EQ(layer.findNearestNode(QPointF(112, 58), near, ovNode::On, maxd), b);
    EXPECT_EQ(near.point(), QPointF(110, 10));
    EXPECT_EQ(layer.nearestPoint(), QPointF(110, 60));
    maxd = 1;
    EXPECT_FALSE(layer.findNearestNode(QPointF(300, 300), near, ovNode::On, maxd).isValid());
    EXPECT_EQ(layer.nearestPoint(), QPointF(110, 60)) << "kept after a miss";
}

TEST_F(LayerActive, NamesGoToNearNodesOnly)
{
    // Names travel from the layer to the other one. The corner "c" at (10, 10) is 10 away from
    // (20, 10) and about 14 from (20, 0), so it goes to node 3, the closer one. The point (210, 0)
    // is 180 away from the nearest corner of dst, which is too far.
    ovShape src = part(0), dst = part(20), far = part(500);
    layer.addShape(src);
    ovLayer other = ovLayer::createInstance();
    other.addShapes({dst, far});
    src.contours()->front().at(0).setName(QStringLiteral("a"));   // (0,0): dst's (20,0) is 20 away
    src.contours()->front().at(2).setName(QStringLiteral("c"));   // (10,10): dst's (20,10) is 10 away
    ovShape lone = part(200);
    layer.addShape(lone);
    lone.contours()->front().at(1).setName(QStringLiteral("far")); // (210,0): nothing within 32
    layer.transferNames(other);
    const ovContour& c = dst.contours()->front();
    EXPECT_EQ(c.at(0).name(), QStringLiteral("a"));
    EXPECT_EQ(c.at(3).name(), QStringLiteral("c"));
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(far.contours()->front().at(i).name(), QStringLiteral("far"));
}

TEST_F(LayerActive, WholeLayerTransformation)
{
    ovShape plain = part(0), turned = part(50), shared = part(100);
    plain.setTransform(QTransform::fromTranslate(5, 0));
    QTransform rot;
    rot.rotate(90);
    turned.setTransform(rot);
    // This second shape is in no layer. It is there so that the content has two users, which keeps
    // the transformation from being written into the contours.
    ovShape second(shared.shapeData(), true);
    layer.addShapes({plain, turned, shared});
    layer.setAdvanceWidth(300);
    layer.setAdvanceHeight(800);
    layer.setMetricsLeft(QStringLiteral("=50"));
    layer.setMetricsRight(QStringLiteral("o"));

    layer.applyTransform(QTransform(), true, true, true, true);
    EXPECT_EQ(layer.advanceWidth(), 300) << "the identity changes nothing";
    EXPECT_EQ(plain.transform(), QTransform::fromTranslate(5, 0));

    const QTransform t = QTransform::fromScale(2, 0.5);
    // A placement of the layer itself is set beforehand to show that it is reset. It is not worked
    // into the shapes either: the first corner below ends at (10, 0), without the shift by (1, 1).
    layer.setTransform(QTransform::fromTranslate(1, 1));
    layer.applyTransform(t, true, true, true, true);
    EXPECT_EQ(layer.advanceWidth(), 600);
    EXPECT_EQ(layer.advanceHeight(), 400);
    // The number in the expression is scaled with the width, from 50 to 100, while "o" holds no
    // number and stays as it is.
    EXPECT_EQ(layer.metricsLeft(), QStringLiteral("=100"));
    EXPECT_EQ(layer.metricsRight(), QStringLiteral("o"));
    EXPECT_TRUE(layer.transform().isIdentity());

    EXPECT_TRUE(plain.transform().isIdentity()) << "the translation went into the contours";
    // The shape's own shift goes first and the scale second: (0, 0) becomes (5, 0) and then (10,
    // 0), and (10, 10) becomes (15, 10) and then (30, 5).
    EXPECT_EQ(firstNode(plain).point(), QPointF(10, 0));
    EXPECT_EQ(plain.contours()->front().at(2).point(), QPointF(30, 5));
    EXPECT_EQ(turned.transform(), rot * t) << "a turned shape composes";
    EXPECT_EQ(firstNode(turned).point(), QPointF(50, 0));
    EXPECT_EQ(shared.transform(), t) << "shared content keeps its geometry";
    EXPECT_EQ(firstNode(shared).point(), QPointF(100, 0));
}

TEST_F(LayerActive, StyleCopiesFlagsOpacityAndColour)
{
    // Each value set here differs from what the test expects a new layer to have, so that a
    // property left out of the copy would show. The colour index is set too, in order to prove
    // that it stays behind.
    ovLayer other = ovLayer::createInstance();
    other.setVisible(false);
    other.setService(true);
    other.setWireframe(true);
    other.setOpacity(0.25);
    other.setLocked(true);
    other.setWireframeColor(QColor(1, 2, 3));
    other.setWireframeColorIx(7);
    layer.assignStyle(other);
    EXPECT_FALSE(layer.isVisible());
    EXPECT_TRUE(layer.isService());
    EXPECT_TRUE(layer.isWireframe());
    EXPECT_EQ(layer.opacity(), 0.25);
    EXPECT_TRUE(layer.isLocked());
    EXPECT_EQ(layer.wireframeColor(), QColor(1, 2, 3));
    EXPECT_NE(layer.wireframeColorIx(), 7) << "not the colour index";
}

} // namespace

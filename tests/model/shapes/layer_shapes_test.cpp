// The placed shapes of a layer: placing with owners and links, lookups by type and identity,
// removal through composites, shared content across copies and the stacking order.
#include "model/shapes/shapes_helpers.h"

#include "model/object/ovchangescontroller.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include <QImage>

#include <gtest/gtest.h>

namespace {

// An axis-aligned square with its lower left corner at (x, y), drawn counterclockwise with
// on-curve nodes; box(20, 0) spans 20 to 30 in x and 0 to 10 in y.
ts::Contour box(double x, double y, double w = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + w));
    c.addNode(ts::Node::On, ts::Point(x, y + w));
    return c;
}

// Each call builds new content and a new shape, so two parts at the same coordinates are still
// different shapes to the layer. StackingMoves relies on that when it passes part(0) as a
// stranger.
ovShape part(double x, double y = 0) { return ovShape(ts::Shape(box(x, y))); }

// A shape holding an image instead of contours, used to show that lookups and removals by type
// pass over it.
ovShape picture()
{
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    return ovShape(img);
}

// The parts end up in the includes of the composite's own content, so the links to them hang there
// and not on the composite or the layer.
ovShape group(const QList<ovShape>& parts)
{
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(parts, 0);
    return g;
}

// The extra data may be null, which reads as no dependency at all.
bool dependsOn(const ovObject& holder, const ovObject& what)
{
    const auto* ext = holder.impl()->extData();
    return ext && ext->dependencies.contains(what.impl());
}

bool isChanged(const ovObject& o) { return o.impl()->flags() & ObjectImpl::Changed; }

class LayerShapes : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        // The changes controller is shared by the whole process, so it is emptied before and after
        // each test to keep Changed flags from leaking between them.
        ovChangesController::instance()->clearChanges();
    }
    void TearDown() override { ovChangesController::instance()->clearChanges(); }
    // Created together with the fixture object, which is before SetUp calls initStorage.
    ovLayer layer = ovLayer::createInstance();
};

TEST_F(LayerShapes, PlacingOwnsLinksAndPlacesTheSameShapeTwiceOverItsContent)
{
    ovShape a = part(0);
    ovShape placed = layer.addShape(a);
    ASSERT_EQ(placed, a);
    EXPECT_EQ(a.owner().impl(), layer.impl());
    // The owner code tells how a shape was placed: 10 after addShape, 11 after insertShape or
    // replaceShape, 111 after checkOwners has taken it back.
    EXPECT_EQ(a.d()->ownerCode, 10);
    EXPECT_TRUE(dependsOn(layer, a));

    // The shape already has an owner, so the layer can't take it again and places a new shape that
    // shares the content.
    ovShape second = layer.addShape(a);
    ASSERT_TRUE(second.isValid());
    EXPECT_NE(second, a) << "a second shape over the same content";
    EXPECT_EQ(second.shapeData(), a.shapeData());
    EXPECT_EQ(layer.shapes(), (QList<ovShape>{a, second}));

    ovShape empty = ovShape::createEmptyInstance();
    EXPECT_FALSE(layer.addShape(empty).isValid()) << "no content: refused";
    EXPECT_EQ(layer.shapesCount(), 2);
    EXPECT_EQ(layer.insertShape(0, empty), empty) << "inserting has no content test";
    EXPECT_EQ(empty.d()->ownerCode, 11);
    EXPECT_EQ(layer.shapes().front(), empty);

    // Removal has to undo both directions, the layer's dependency on the shape and the shape's
    // owner.
    EXPECT_TRUE(layer.removeShape(a));
    EXPECT_FALSE(dependsOn(layer, a));
    EXPECT_FALSE(a.owner().isLive());
    EXPECT_FALSE(layer.removeShape(a)) << "already gone";
}

TEST_F(LayerShapes, LookupsByTypeAndIndex)
{
    // The picture sits between the contour shapes, so a position in the whole list differs from a
    // position among the contours.
    ovShape c1 = part(0), c2 = part(20), img = picture(), c3 = part(40);
    ovShape empty = ovShape::createEmptyInstance();
    layer.addShapes({c1, c2, img, c3});
    // Index -1 appends, so the empty shape ends up last.
    layer.insertShape(-1, empty);
    EXPECT_EQ(layer.shapesCount(AnyShape), 5) << "a shape without content counts";
    EXPECT_EQ(layer.getShapes(AnyShape).size(), 4) << "but is not handed out";
    EXPECT_EQ(layer.shapesCount(ShapeImage), 1);
    EXPECT_EQ(layer.getShapes(ShapeContours), (QList<ovShape>{c1, c2, c3}));
    // In the whole list c3 is at 3; without the picture it is at 2, and index2shape below counts
    // the same way.
    EXPECT_EQ(layer.shape2index(c3), 2) << "counted among contour shapes only";
    EXPECT_EQ(layer.shape2index(img), -1);
    EXPECT_EQ(layer.index2shape(2), c3);
    EXPECT_FALSE(layer.index2shape(-1).isValid());
    EXPECT_FALSE(layer.index2shape(3).isValid());
    QList<ovContour> contours;
    layer.getContours(contours);
    EXPECT_EQ(contours.size(), 3);

    // Taking also removes: what is returned leaves the layer, and the remaining shapes keep their
    // order.
    const QList<ovShape> taken = layer.takeShapes(ShapeContours);
    EXPECT_EQ(taken, (QList<ovShape>{c1, c2, c3}));
    EXPECT_EQ(layer.shapes(), (QList<ovShape>{img, empty}));
}

TEST_F(LayerShapes, IdentitiesAndContentAreFoundThroughComposites)
{
    ovShape inner = part(0);
    ovShape g = group({inner});
    // Only the composite is placed. The identity lookup descends into it, while hasShape knows
    // just the layer's own list.
    layer.addShape(g);
    EXPECT_TRUE(layer.hasShapeId(inner.identity())) << "a part of a composite";
    EXPECT_FALSE(layer.hasShape(inner));
    EXPECT_TRUE(layer.hasShapeData(g.shapeData()));
    // The last argument decides whether the search enters composites, so the same identity is
    // missed with false and found with true.
    EXPECT_FALSE(layer.hasShapeDataId(inner.shapeData().identity(), false));
    EXPECT_TRUE(layer.hasShapeDataId(inner.shapeData().identity(), true));
    // Zero is never taken as a match.
    EXPECT_FALSE(layer.hasShapeId(0));
}

TEST_F(LayerShapes, RemovingThroughCompositesUnlinksThePart)
{
    ovShape a = part(0), b = part(20);
    ovShape g = group({a, b});
    layer.addShape(g);
    // The content is held by pointer because the link to a part is recorded on its includes
    // object, which the handle g does not show directly.
    ShapeDataImpl* d = g.shapeData().shapeData();
    ASSERT_TRUE(dependsOn(d->includes, a));
    EXPECT_FALSE(layer.removeShape(a)) << "not recursive: only the layer's own list";
    // The second argument lets the search enter composites. The part leaves the composite, which
    // stays on the layer with b alone.
    EXPECT_TRUE(layer.removeShape(a, true, false));
    EXPECT_EQ(g.includesList(), QList<ovShape>{b});
    EXPECT_FALSE(dependsOn(d->includes, a));
    EXPECT_TRUE(isChanged(g));
    EXPECT_TRUE(layer.hasShape(g));

    // Releasing the parts of a composite whose content is used once.
    EXPECT_TRUE(layer.removeShape(g, false, true));
    // With the third argument set, removing the composite also empties it, so b loses its owner
    // instead of staying tied to content that is off the layer.
    EXPECT_TRUE(g.includesList().isEmpty());
    EXPECT_FALSE(b.owner().isLive());
    EXPECT_TRUE(layer.shapes().isEmpty());
}

TEST_F(LayerShapes, ReplaceAndRemoveAllKeepTheOrder)
{
    ovShape a = part(0), img = picture(), c = part(40), n = part(60);
    layer.addShapes({a, img, c});
    // The new shape takes the slot of the old one, here the middle, rather than going to the end.
    layer.replaceShape(img, n);
    EXPECT_EQ(layer.shapes(), (QList<ovShape>{a, n, c}));
    EXPECT_EQ(n.d()->ownerCode, 11);
    // The picture left the layer one call earlier, so this call finds nothing to replace and must
    // not add its second argument either.
    layer.replaceShape(img, part(80));
    EXPECT_EQ(layer.shapesCount(), 3) << "an absent shape replaces nothing";
    layer.addShape(picture());
    // Of a, n, c and the new picture the three contour shapes go, which leaves one.
    layer.removeAllShapes(ShapeContours, false);
    EXPECT_EQ(layer.shapesCount(), 1);
    EXPECT_EQ(layer.shapes().front().shapeType(), int(ShapeImage));
}

TEST_F(LayerShapes, StackingMoves)
{
    ovShape a = part(0), b = part(20), c = part(40);
    layer.addShapes({a, b, c});
    // Drops the flags left by placing the shapes, so that the check after the refused moves sees
    // only what those moves did.
    ovChangesController::instance()->clearChanges();
    EXPECT_FALSE(layer.sendToBack(a));
    EXPECT_FALSE(layer.sendToFront(c));
    EXPECT_FALSE(layer.goDown(a));
    EXPECT_FALSE(layer.goUp(c));
    EXPECT_FALSE(layer.sendToBack(part(0))) << "not on the layer";
    EXPECT_FALSE(isChanged(layer)) << "no move, no change";

    // Each row starts from the order the row before it left, so rows can't be reordered or removed
    // alone. From a b c the order goes to b c a, b a c, c b a and b c a.
    struct Move {
        bool (ovLayer::*op)(const ovShape&) const;
        ovShape* shape;
        QList<ovShape*> after;
    } moves[] = {
        {&ovLayer::sendToFront, &a, {&b, &c, &a}},
        {&ovLayer::goDown, &a, {&b, &a, &c}},
        {&ovLayer::sendToBack, &c, {&c, &b, &a}},
        {&ovLayer::goUp, &c, {&b, &c, &a}},
    };
    for (const Move& m : moves) {
        // Cleared for every row, otherwise the flag from an earlier move would satisfy the check.
        ovChangesController::instance()->clearChanges();
        EXPECT_TRUE((layer.*m.op)(*m.shape));
        QList<ovShape> expected;
        for (ovShape* s : m.after)
            expected.append(*s);
        EXPECT_EQ(layer.shapes(), expected);
        EXPECT_TRUE(isChanged(layer));
    }
    EXPECT_TRUE(layer.isBack(b));
    EXPECT_TRUE(layer.isFront(a));
    EXPECT_FALSE(layer.isFront(c));

    // A part answers for its composite's list, not for the layer.
    ovShape p1 = part(0), p2 = part(20);
    // In the group p1 is first and p2 last. The group itself is added on top of b, c and a, so it
    // is not at the back of the layer.
    ovShape g = group({p1, p2});
    layer.addShape(g);
    EXPECT_TRUE(layer.isBack(p1));
    EXPECT_FALSE(layer.isFront(p1));
    EXPECT_TRUE(layer.isFront(p2));
    EXPECT_FALSE(layer.isBack(g));
}

TEST_F(LayerShapes, ReorderPutsTheListedFirst)
{
    ovShape a = part(0), b = part(20), c = part(40), e = part(60);
    layer.addShapes({a, b, c, e});
    // Listed shapes come first in the order of the list, an identity that belongs to no shape is
    // skipped, and the unlisted a and b follow in their old order.
    layer.reorderShapes({e.identity(), c.identity(), 12345});
    EXPECT_EQ(layer.shapes(), (QList<ovShape>{e, c, a, b}));
}

TEST_F(LayerShapes, SortByRowsAroundTheBaseline)
{
    // The points are the box centres in the order of placing, and swapped says that the second
    // must come to the front. In the first case heights 550 and 500 still count as one row, so x
    // decides and 100 goes before 300.
    struct Case {
        QPointF first, second;
        bool swapped;
    } cases[] = {
        {{300, 550}, {100, 500}, true},   // one row: smaller x first
        {{0, 900}, {0, 100}, true},       // above the baseline: the lower row first
        {{0, -100}, {0, -900}, false},    // below: the row nearer the baseline first
        {{0, 800}, {0, -800}, false},     // above before below
        {{0, -800}, {0, 800}, true},
    };
    for (const Case& k : cases) {
        ovLayer l = ovLayer::createInstance();
        // Boxes of 10 units: their centres sit 5 units up and right of the corner.
        ovShape s1 = part(k.first.x() - 5, k.first.y() - 5), s2 = part(k.second.x() - 5, k.second.y() - 5);
        l.addShapes({s1, s2});
        l.sortShapes();
        EXPECT_EQ(l.shapes().front(), k.swapped ? s2 : s1) << k.first.x() << "," << k.first.y();
    }
    ovLayer l = ovLayer::createInstance();
    ovShape empty = ovShape::createEmptyInstance(), s = part(0);
    // The empty shape is placed first, so the sort has to move it for the test to pass.
    l.insertShape(-1, empty);
    l.addShape(s);
    l.sortShapes();
    EXPECT_EQ(l.shapes(), (QList<ovShape>{s, empty})) << "shapes without body go last";
}

// Before a copy shared content is remembered by identity; after it the copies take it up again,
// and with lockShared their content is locked.
TEST_F(LayerShapes, SharedContentIsTakenUpAgainAfterACopy)
{
    ovShape a = part(0);
    // A second shape over the content of a raises its reference count above one, the condition for
    // the identity to be stored.
    ovShape b(a.shapeData(), true);
    ASSERT_GT(a.shapeData().referenceCount(), 1);
    ovShape lone = part(50);
    // The loop works on copies of the handles; the property is written to the object behind them
    // and is therefore seen through a, b and lone.
    for (const ovShape& s : {a, b, lone})
        ovLayer::_store_shape_id(s);
    unsigned long long id = 0;
    EXPECT_TRUE(a.impl()->getProperty("shape_data_id", id, 0ULL));
    EXPECT_EQ(id, a.shapeData().identity());
    EXPECT_FALSE(lone.impl()->hasProperty("shape_data_id")) << "content used once";

    // A full clone gets its own content but carries the stored identity along, which is how the
    // next step can find the original content.
    ovShape ca = a.cloneCustom(cloneAll), cb = b.cloneCustom(cloneAll);
    ASSERT_NE(ca.shapeData(), a.shapeData());
    // After the shape come keepData, the number of references the content must have, and
    // lockShared. The identity is consumed in both calls, whether the content is switched or kept.
    ovLayer::_process_layers_references(ca, false, 0, true);
    ovLayer::_process_layers_references(cb, true, 0, false);
    EXPECT_EQ(ca.shapeData(), a.shapeData()) << "switched back to the shared content";
    EXPECT_TRUE(ca.isContentLocked());
    EXPECT_FALSE(ca.impl()->hasProperty("shape_data_id"));
    EXPECT_NE(cb.shapeData(), a.shapeData()) << "keepData leaves the copy's own content";
    EXPECT_FALSE(cb.impl()->hasProperty("shape_data_id"));

    ovShape cc = a.cloneCustom(cloneAll);
    // The few shapes over this content stay below 100 references, so the copy keeps its own.
    ovLayer::_process_layers_references(cc, false, 100, false);
    EXPECT_NE(cc.shapeData(), a.shapeData()) << "too few references";
}

TEST_F(LayerShapes, CheckOwnersReownsStrays)
{
    ovShape a = part(0), b = part(20);
    layer.addShapes({a, b});
    EXPECT_FALSE(layer.checkOwners());
    // Strips the owner while b remains in the layer's list, the mismatch that checkOwners repairs
    // and reports by returning true.
    b.setShapeOwner(ovObject(), 0);
    EXPECT_TRUE(layer.checkOwners());
    EXPECT_EQ(b.owner().impl(), layer.impl());
    EXPECT_EQ(b.d()->ownerCode, 111);
}

} // namespace

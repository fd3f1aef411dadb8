// Shared content and placed shapes: owners by identity, emptiness, equality, reference counts,
// flags and their change marks, unselecting and release.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include <gtest/gtest.h>

namespace {

// Checks the split between content, which several shapes can share, and the shapes that place it.
// Content keeps the identities of its owners in a set and looks the shapes up when asked, while
// each shape adds and removes its own identity as it takes or leaves content. The tests follow
// that record through creation, replacement and release, and also cover emptiness, equality and
// change marks. Where a cached mark could hide a result, it is cleared by hand first.
ts::Contour triangle(double x = 0)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 100, 0));
    c.addNode(ts::Node::On, ts::Point(x + 50, 80));
    return c;
}

class ShapeObject : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// isEmpty(true) looks at the content alone, while isEmpty(false) also counts a name or two owners
// as something worth keeping. A name alone therefore answers false to the second question and true
// to the first.
TEST_F(ShapeObject, EmptinessByContentNameAndOwners)
{
    struct Case {
        const char* name;
        std::function<ovShapeData()> make;
        bool emptyAll;
        bool emptyContent;
    };
    const std::vector<Case> cases = {
        {"new data", [] { return ovShapeData(); }, true, true},
        {"named", [] { ovShapeData d; d.setName("x"); return d; }, false, true},
        {"two owners, nothing else",
         [] {
             ovShapeData d;
             d.appendOwner(ovShape::createInstance());
             d.appendOwner(ovShape::createInstance());
             return d;
         },
         false, true},
        {"one contour", [] { ovShapeData d; d.addContour(ovContour(triangle())); return d; }, false, false},
        {"an image", [] { ovShapeData d; d.setImage(QImage(2, 2, QImage::Format_ARGB32)); return d; }, false, false},
        {"includes without a builder",
         [] {
             ovShapeData d;
             // Included shapes count only together with a builder, so this data is empty by both
             // measures although its list is not.
             d.shapeData()->includesList().append(ovShape(ts::Shape(triangle())));
             return d;
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovShapeData d = c.make();
        EXPECT_EQ(d.isEmpty(false), c.emptyAll);
        EXPECT_EQ(d.isEmpty(true), c.emptyContent);
    }
    // The two null cases differ: data over a null object is not empty, while a null shape is.
    EXPECT_FALSE(ovShapeData(ovObject()).isEmpty(false));
    EXPECT_TRUE(ovShape().isEmpty(false));
    ovShape bare = ovShape::createEmptyInstance();
    EXPECT_FALSE(bare.isEmpty(false));
    EXPECT_EQ(bare.shapeType(), 0);
    // The contour list can be asked for even on a bare shape of type 0; it is there and has no
    // entries.
    EXPECT_TRUE(bare.contours()->isEmpty());
}

TEST_F(ShapeObject, OwnersAreIdentitiesResolvedThroughTheRegistry)
{
    ovShapeData data;
    // Declared outside the block so that the identity outlives the shape it belonged to.
    objId goneId = 0;
    {
        ovShape a(data, false);
        goneId = a.identity();
        ovShape b(data, true);
        EXPECT_EQ(data.owners_id_set()->size(), 2u);
        EXPECT_EQ(data.referenceCount(), 3) << "two owners plus one";
        ovShape c(data, true);
        EXPECT_EQ(data.referenceCount(), 4);
        // This list holds handles of its own, so it has to end with the block as well, or the
        // shapes would stay alive. The owners come in ascending order of identity.
        const QList<ovShape> owners = data.owners();
        ASSERT_EQ(owners.size(), 3);
        EXPECT_TRUE(owners[0].identity() < owners[1].identity() && owners[1].identity() < owners[2].identity());
        // Identities are run-unique numbers, never addresses.
        for (const ovShape& s : owners)
            EXPECT_NE(s.identity(), static_cast<objId>(reinterpret_cast<quintptr>(s.impl())));
    }
    // The shapes are gone: their identities leave the set and resolve to nothing.
    EXPECT_TRUE(data.owners_id_set()->empty());
    EXPECT_TRUE(ovObject(goneId).isNull());
    // A stale identity put back by hand resolves to no handle.
    data.shapeData()->ownersIdSet.insert(goneId);
    // owners skips an identity that resolves to nothing, so callers do not get null handles for
    // shapes that are gone.
    EXPECT_TRUE(data.owners().isEmpty());
}

TEST_F(ShapeObject, TakingAndLeavingContent)
{
    ovShapeData first, second;
    ovShape s(first, false);
    EXPECT_EQ(first.owners_id_set()->count(s.identity()), 1u);
    // Cleared by hand so that the next two calls show which of them sets it: setting the same data
    // leaves it alone, and other data raises it.
    s.d()->unbindedDependencies = false;
    s.setShapeData(first);
    EXPECT_FALSE(s.isUnbindedDependencies()) << "the same data changes nothing";
    s.setShapeData(second);
    EXPECT_TRUE(s.isUnbindedDependencies());
    // Changing content moves the identity from one owner set to the other, so the shape is not
    // left listed in both.
    EXPECT_TRUE(first.owners_id_set()->empty());
    EXPECT_EQ(second.owners_id_set()->count(s.identity()), 1u);
    // Removes only the owner record. The shape keeps its content, which is why setOwnerShapeData
    // can enter it in the same set again.
    s.removeOwnerShapeData();
    EXPECT_TRUE(second.owners_id_set()->empty());
    s.setOwnerShapeData();
    EXPECT_EQ(second.owners_id_set()->size(), 1u);
    s.release();
    EXPECT_TRUE(second.owners_id_set()->empty());
    EXPECT_FALSE(s.isLive());
}

TEST_F(ShapeObject, FlagsAndTheirChangeMarks)
{
    ovShape s = ovShape::createInstance();
    // The answer tells whether the value changed. Setting 3 again answers false, and so does -1,
    // which is refused and leaves 3 in place.
    EXPECT_TRUE(s.setBooleanOperation(3));
    EXPECT_FALSE(s.setBooleanOperation(3));
    EXPECT_FALSE(s.setBooleanOperation(-1));
    EXPECT_EQ(s.getBooleanOperation(), 3);

    // The mark may still be set from earlier steps, so it is cleared before each call whose effect
    // on it is checked.
    s.impl()->setFlag(ObjectImpl::Changed, false);
    s.setSelected(true);
    EXPECT_TRUE(s.isChanged());
    s.impl()->setFlag(ObjectImpl::Changed, false);
    s.setSelected(true);
    EXPECT_FALSE(s.isChanged()) << "the same selection marks nothing";
    s.setService(true);
    EXPECT_TRUE(s.isChanged());
    s.impl()->setFlag(ObjectImpl::Changed, false);
    s.setService(true);
    EXPECT_TRUE(s.isChanged()) << "service marks even when unchanged";

    ovShape image(QImage(4, 4, QImage::Format_ARGB32));
    EXPECT_EQ(image.shapeType(), ShapeImage);
    EXPECT_TRUE(image.haveData());
    image.setSelected(true);
    // An image has no nodes to select, so selecting the shape itself counts as selecting all of
    // its data.
    EXPECT_TRUE(image.isAllSelectedData());
}

// The answer is true only for the call that really cleared a selection: false before anything is
// selected, true once, and false again on the repeat.
TEST_F(ShapeObject, UnselectingReportsWhetherAnythingChanged)
{
    ovShape s{ts::Shape(triangle())};
    EXPECT_FALSE(s.unselectAllNodes());
    s.setSelectedAllData(true);
    EXPECT_TRUE(s.isAllSelectedData());
    EXPECT_TRUE(s.hasAnyNodeSelected());
    EXPECT_TRUE(s.unselectAllNodes());
    EXPECT_FALSE(s.hasAnyNodeSelected());
    EXPECT_FALSE(s.unselectAllNodes());
}

TEST_F(ShapeObject, EqualityComparesContentTransformAndOpacity)
{
    ovShape a{ts::Shape(triangle())};
    ovShape b{ts::Shape(triangle())};
    EXPECT_TRUE(a.impl()->isEqual(b));
    b.setPen(QPen(Qt::red, 5));
    EXPECT_TRUE(a.impl()->isEqual(b)) << "pens are not compared";
    b.setTransform(QTransform::fromTranslate(1, 0));
    EXPECT_FALSE(a.impl()->isEqual(b));
    // Puts the transformation back first, so that only the opacity can make the next comparison
    // fail.
    b.setTransform(QTransform());
    b.setOpacity(0.5);
    EXPECT_FALSE(a.impl()->isEqual(b));
    // The shift by 1 is in the points and not in the transformation, so this difference has to be
    // found in the content.
    ovShape c{ts::Shape(triangle(1))};
    EXPECT_FALSE(a.impl()->isEqual(c));

    // Images compare by pixels when the first side has no SVG code, whatever the other holds.
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::red);
    ovShapeData i1(ovObject(new ShapeDataImpl(img)));
    ovShapeData i2(ovObject(new ShapeDataImpl(img)));
    i2.shapeData()->svgCode = "<svg/>";
    EXPECT_TRUE(i1.impl()->isEqual(i2));
    // The comparison is not symmetric. With the sides swapped, the first one has SVG code and the
    // other has none, so they differ in spite of equal pixels.
    EXPECT_FALSE(i2.impl()->isEqual(i1));
}

TEST_F(ShapeObject, LayersOfContentThroughComposites)
{
    ovLayer layer = ovLayer::createInstance();
    ovShapeData inner;
    ovShape used(inner, false);
    ovShapeData composite;
    ASSERT_TRUE(composite.shapeData()->includeRead(used, 300));
    ovShape placed(composite, false);
    layer.addShape(placed);
    QSet<ovLayer> layers;
    // The search climbs from content to the shapes that place it: inner is placed by used, which
    // composite includes, and composite is placed by a shape on the layer. The layer is found
    // although it does not hold inner directly.
    inner.layers(layers);
    ASSERT_EQ(layers.size(), 1);
    EXPECT_TRUE(*layers.begin() == layer);
    // Content that includes itself, directly or through another, is refused.
    ovShape self(composite, false);
    EXPECT_FALSE(composite.shapeData()->includeRead(self, 300));
    // inner is already a part of composite, so including a shape over composite would lead back to
    // inner after one more step.
    ovShape back(composite, false);
    EXPECT_FALSE(inner.shapeData()->includeRead(back, 300));
}

TEST_F(ShapeObject, ReleaseEmptiesTheContent)
{
    ovShapeData d;
    d.addContour(ovContour(triangle()));
    ovShape s(d, false);
    // Taken before the release, since the content's list is empty afterwards and the contour could
    // no longer be reached to see that it is dead.
    ovContour c = d.contours()->first();
    d.release();
    EXPECT_EQ(d.shapeType(), 0);
    EXPECT_TRUE(d.contours()->isEmpty());
    EXPECT_FALSE(c.isLive());
    // The owner set is emptied by the release although the shape s still exists at this point.
    EXPECT_TRUE(d.owners_id_set()->empty());
}

} // namespace

// Selective copies: what each clone bit takes along, shared content through the identity map,
// and sources left as they were.
#include "model/shapes/shapes_helpers.h"

#include "model/shapes/ovshape.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

namespace {

// Despite the name this is a right triangle: box(0) gives (0,0), (10,0), (10,10). One closed-up
// corner is enough, since the tests below look at counts and identities rather than geometry.
ts::Contour box(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return c;
}

// Serializes into a fresh buffer with a fresh StorageInfo, so nothing carries over between calls
// and a before/after comparison covers whatever the writer emits for the object.
QByteArray blockBytes(const ovObject& o)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(2, o);
    return out;
}

class ShapeClone : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(ShapeClone, BitsDecideWhatIsCopied)
{
    ovShape src(ts::Shape(box(0)));
    src.shapeData().setName("content");
    src.setTransform(QTransform::fromTranslate(4, 5));
    src.setOpacity(0.25);
    struct Case {
        const char* name;
        ShapeCloneInfo flags;
        int contours;
        bool transform;
        bool named;
    };
    // cloneAll already contains cloneWithoutName, so a full clone drops the content name; the
    // second row has to clear that bit to keep it. The third row has no contour bit and still
    // expects a valid copy with its own, empty content.
    const std::vector<Case> cases = {
        {"everything", cloneAll, 1, true, false},
        {"everything with the name", cloneAll & ~ShapeCloneInfo(cloneWithoutName), 1, true, true},
        {"no contours, transform", cloneShapeTransform, 0, true, false},
        {"contours only", cloneContours | cloneWithoutName, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ovShape copy = src.cloneCustom(c.flags);
        ASSERT_TRUE(copy.isValid());
        EXPECT_NE(copy.shapeData().impl(), src.shapeData().impl());
        EXPECT_EQ(copy.contoursCount(), c.contours);
        EXPECT_EQ(copy.transform(), c.transform ? src.transform() : QTransform());
        EXPECT_EQ(copy.shapeData().name(), c.named ? QStringLiteral("content") : QString());
        EXPECT_DOUBLE_EQ(copy.opacity(), 0.25) << "the style always goes along";
        // front() needs a non-empty list, so the row that copies no contours skips this check.
        if (c.contours)
            EXPECT_NE(copy.contours()->front().impl(), src.contours()->front().impl());
    }
}

TEST_F(ShapeClone, SharedContentStaysSharedThroughTheMap)
{
    ovShapeData shared;
    shared.addContour(ovContour(box(0)));
    ovShape a(shared, false), b(shared, true);
    QMap<objId, ovObject> map;
    const ovShape ca = a.cloneCustom(cloneAll, map);
    // Counted before the second clone, so a rise can only come from cb attaching to the content ca
    // already holds.
    const int before = ca.shapeData().referenceCount();
    const ovShape cb = b.cloneCustom(cloneAll, map);
    EXPECT_EQ(ca.shapeData().impl(), cb.shapeData().impl());
    EXPECT_NE(ca.shapeData().impl(), shared.impl());
    EXPECT_GT(cb.shapeData().referenceCount(), before) << "the second is a reference";
    // The map goes from the identity of a source object to its copy, for the content and also for
    // each contour in it.
    EXPECT_EQ(map.value(shared.identity()).impl(), ca.shapeData().impl());
    EXPECT_EQ(map.value(shared.contours()->front().identity()).impl(), ca.contours()->front().impl());
}

TEST_F(ShapeClone, IncludedShapesGoAlongWhole)
{
    ovShape part(ts::Shape(box(0)));
    part.setTransform(QTransform::fromScale(2, 2));
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(part, 0);
    const QByteArray before = blockBytes(g);
    QMap<objId, ovObject> map;
    // The flags leave out cloneShapeTransform on purpose: they govern the group, while the
    // included part still keeps its scale of 2.
    const ovShape copy = g.cloneCustom(cloneContours | cloneComposite, map);
    ASSERT_EQ(copy.includesCount(), 1);
    const ovShape inner = copy.includesList().front();
    EXPECT_NE(inner.impl(), part.impl());
    EXPECT_EQ(inner.transform(), part.transform()) << "parts are copied with every bit";
    EXPECT_EQ(map.value(part.identity()).impl(), inner.impl());
    // The copied part must hang on the copied content; an owner still pointing at the source would
    // tie the two groups together.
    EXPECT_EQ(inner.owner().impl(), copy.shapeData().impl());
    EXPECT_EQ(copy.shapeBuilder().type(), 80);
    EXPECT_NE(copy.shapeBuilder().impl(), g.shapeBuilder().impl());
    EXPECT_EQ(blockBytes(g), before) << "the source is left as it was";

    const ovShape flat = g.cloneCustom(cloneContours);
    EXPECT_EQ(flat.includesCount(), 0) << "without the composite bit";
}

TEST_F(ShapeClone, UndefinedContentClonesToNothing)
{
    ovShapeData d;
    d.shapeData()->shapeType = ShapeUndefined;
    QMap<objId, ovObject> map;
    EXPECT_TRUE(d.cloneCustom(cloneAll, map).isNull());
    // A refused clone leaves no entry behind, so a later lookup cannot find a null copy.
    EXPECT_TRUE(map.isEmpty());
    EXPECT_TRUE(ovShape().cloneCustom(cloneAll).isNull());
}

} // namespace

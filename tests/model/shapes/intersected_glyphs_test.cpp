// The glyphs that show shared element content: through elements sharing the content and up
// through content included in other content.
#include "model/shapes/shapes_helpers.h"

#include "model/object/histobjectimpl.h"
#include "model/object/historyvisitors.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/object/storageinfokeeper.h"

#include <gtest/gtest.h>

namespace {

// Builds glyphs whose shapes use the same content and checks which glyph keys
// CollectIntersectedGlyphs gathers from that content. The visitor starts at a shape's data, goes
// to the shapes using it and from there to their glyphs, and where a shape is part of a group it
// carries on with the group's data. It remembers the data it has visited, so one collector used
// twice behaves differently from two fresh ones. The tests therefore make a new collector wherever
// they need a full answer.
ts::Contour box(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return c;
}

// Wraps a shape in a layer and that in a new glyph, which gives the visitor a chain of owners to
// climb. The shape is added after the layer has joined the glyph, through the handle.
ovGlyph glyphWith(const ovShape& shape)
{
    ovGlyph g = ovGlyph::createInstance();
    ovLayer l = ovLayer::createInstance();
    g.addLayer(l, false, false, false);
    l.addShape(shape);
    return g;
}

class IntersectedGlyphs : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        // The same number is used to clear the storages in TearDown(); the two have to match, or
        // state would stay behind for the next test.
        StorageInfoKeeper::instance()->setActiveHistoryStorages(4125);
    }
    void TearDown() override { StorageInfoKeeper::instance()->clearStorages(4125); }
};

TEST_F(IntersectedGlyphs, SharedAndIncludedContentReachesEveryGlyph)
{
    ovShape first(ts::Shape(box(0)));
    // Passing shapeData() with true makes another shape over the same content instead of a copy,
    // which is what links the glyphs in these tests.
    ovShape shared(first.shapeData(), true);
    ovShape loose(first.shapeData(), true); // in no layer: passed over
    const ovGlyph a = glyphWith(first);
    const ovGlyph b = glyphWith(shared);

    // Content included in a group that a third glyph shows.
    ovShape part(first.shapeData(), true);
    ovShape groupShape = ovShape::createInstance();
    groupShape.setShapeBuilder(ovGroupShapesBuilder());
    groupShape.include(QList<ovShape>{part}, 0);
    // Checks the setup before the real test: once included, the part belongs to shape data and not
    // to a layer, so glyph c can be reached only by way of the group.
    ASSERT_EQ(part.owner().type(), 60);
    const ovGlyph c = glyphWith(groupShape);
    const ovGlyph unrelated = glyphWith(ovShape(ts::Shape(box(50))));

    CollectIntersectedGlyphs collect;
    ovObject data = first.shapeData();
    collect.visit(&data);
    EXPECT_FALSE(collect.skipChildren);
    EXPECT_EQ(collect.glyphs, (QSet<unsigned long long>{a.glyphKey(), b.glyphKey(), c.glyphKey()}));
    EXPECT_TRUE(collect.visitedData.contains(groupShape.shapeData().identity()));

    // The same content again adds nothing and skips its children.
    collect.glyphs.clear();
    collect.visit(&data);
    EXPECT_TRUE(collect.skipChildren);
    EXPECT_TRUE(collect.glyphs.isEmpty());
    Q_UNUSED(loose);
    Q_UNUSED(unrelated);
}

TEST_F(IntersectedGlyphs, OnlyNewLeavesOutGlyphsWithHistoryAndSkipsReleasedOnes)
{
    ovShape first(ts::Shape(box(0)));
    ovShape second(first.shapeData(), true);
    ovShape third(first.shapeData(), true);
    const ovGlyph withHistory = glyphWith(first);
    const ovGlyph fresh = glyphWith(second);
    ovGlyph released = glyphWith(third);
    // Gives this glyph a first history state, and that alone separates it from the fresh one. The
    // assertion after it makes sure the state exists, as otherwise the later result would mean
    // nothing.
    HistObjectImpl::cast(withHistory)->checkInitHistoryState(0);
    ASSERT_FALSE(HistObjectImpl::cast(withHistory)->states().isEmpty());
    // The shape and the shared content outlive the glyph, so the visitor still comes across a
    // shape whose glyph is gone and has to leave it out in both modes.
    released.release();

    ovObject data = first.shapeData();
    CollectIntersectedGlyphs all;
    all.visit(&data);
    EXPECT_EQ(all.glyphs, (QSet<unsigned long long>{withHistory.glyphKey(), fresh.glyphKey()}));
    CollectIntersectedGlyphs onlyNew(true);
    onlyNew.visit(&data);
    EXPECT_EQ(onlyNew.glyphs, (QSet<unsigned long long>{fresh.glyphKey()}));

    // Objects other than element data are not handled.
    CollectIntersectedGlyphs other;
    // A glyph is passed where shape data is expected. Both sets stay empty, so it is not even
    // noted as visited.
    ovObject glyph = fresh;
    other.visit(&glyph);
    EXPECT_TRUE(other.glyphs.isEmpty());
    EXPECT_TRUE(other.visitedData.isEmpty());
}

} // namespace

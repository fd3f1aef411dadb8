// Layer copies by flag word: what the copy holds, new identities, the source untouched, images
// only when asked, anchors replaced by the copied ones, and flattened groups.
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include <gtest/gtest.h>

#include <QImage>

namespace {

// Three nodes, so the outline is a triangle with corners (x, 0), (x + 10, 0) and (x + 10, 10). The
// tests count and place these shapes, for which x is enough to tell them apart.
ovShape boxShape(double x)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 0));
    c.addNode(ts::Node::On, ts::Point(x + 10, 10));
    return ovShape(ts::Shape(c));
}

// The pin lies on the baseline at (x, 0), so x alone shows which layer a copied anchor came from.
ovPinPoint pin(const char* name, double x)
{
    ovPinPoint p(QPointF(x, 0), FreePosition);
    p.setName(QString::fromUtf8(name));
    return p;
}

// A layer with two contour shapes, an image, an anchor, a note and an own advance.
ovLayer source()
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QStringLiteral("Bold"));
    l.addShape(boxShape(0));
    l.addShape(boxShape(50));
    QImage image(4, 4, QImage::Format_ARGB32);
    image.fill(Qt::red);
    l.addShape(ovShape(image));
    l.addAnchor(pin("top", 5));
    l.setNote(QStringLiteral("n"));
    // The advance is written straight into the implementation object, flag and value together; the
    // copy tests ask for the flag through hasAdvanceWidth().
    l.d()->hasAdvanceWidth = true;
    l.d()->advanceWidth = 600;
    ts::Guide g;
    g.init(40, false);
    // Guides live in the font-data part of the layer, which the tests read back through tsRest().
    l.d()->rest.guides.push_back(g);
    return l;
}

class LayerCopy : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerCopy, TheFlagWordChoosesWhatTheCopyHolds)
{
    struct Row {
        unsigned flags;
        int shapes;
        int anchors;
        size_t guides;
        bool properties;
    };
    // The first word has every bit but 0x2000 and takes everything along. 0x0100 alone copies the
    // two contour shapes, and 0x8000 added to it brings the image for a total of three. 0x0400
    // stands for the anchor, 0x0200 for the guide and 0x1800 for name and advance. 0x2000 gives
    // the two contour shapes without the image.
    const Row rows[] = {{0xFFFFDFFF, 3, 1, 1, true}, {0x0100, 2, 0, 0, false}, {0x0100 | 0x8000, 3, 0, 0, false},
                        {0x1800, 0, 0, 0, true},    {0x0400, 0, 1, 0, false}, {0x0200, 0, 0, 1, false},
                        {0x2000, 2, 0, 0, false}};
    for (const Row& r : rows) {
        // A new source for every row, so the checks that it stayed untouched concern this one
        // copy.
        const ovLayer src = source();
        const ovLayer copy = src.cloneCustom(r.flags);
        ASSERT_TRUE(copy.isValid());
        EXPECT_NE(copy.identity(), src.identity());
        EXPECT_EQ(copy.shapesCount(), r.shapes) << std::hex << r.flags;
        EXPECT_EQ(copy.countAnchors(), r.anchors) << std::hex << r.flags;
        EXPECT_EQ(copy.tsRest()->guides.size(), r.guides) << std::hex << r.flags;
        // Name and advance travel together as properties; a copy made without them is not called
        // Bold and has no advance of its own.
        EXPECT_EQ(copy.name() == QStringLiteral("Bold"), r.properties) << std::hex << r.flags;
        EXPECT_EQ(copy.hasAdvanceWidth(), r.properties) << std::hex << r.flags;
        for (const ovShape& s : copy.shapes())
            for (const ovShape& o : src.shapes())
                EXPECT_NE(s.identity(), o.identity()) << "copies are new objects";
        // The anchor can be looked up just in rows that copy it; there it has to be a new object
        // under the old name.
        if (r.anchors)
            EXPECT_NE(copy.findAnchor(QStringLiteral("top")).identity(), src.findAnchor(QStringLiteral("top")).identity());
        EXPECT_EQ(src.shapesCount(), 3) << "the source keeps its shapes";
        EXPECT_EQ(src.countAnchors(), 1);
    }
}

TEST_F(LayerCopy, CopiesIntoAnExistingLayer)
{
    const ovLayer src = source();
    ovLayer dest = ovLayer::createInstance();
    dest.setName(QStringLiteral("Mine"));
    QImage image(2, 2, QImage::Format_ARGB32);
    image.fill(Qt::blue);
    dest.addShape(ovShape(image));
    dest.addShape(boxShape(200));
    dest.addAnchor(pin("top", 99));
    dest.addAnchor(pin("bottom", 1));

    // A second destination shows that copying properties into a layer renames it and keeps its one
    // shape.
    ovLayer props = ovLayer::createInstance();
    props.addShape(boxShape(300));
    src.copyCustom(props, 0x1000);
    EXPECT_EQ(props.name(), QStringLiteral("Bold"));
    EXPECT_EQ(props.shapesCount(), 1) << "properties alone leave the shapes";

    // The destination starts with an image, one contour shape and two anchors. Its shapes give way
    // to the source's two contour shapes, and its "top" at 99 and "bottom" give way to the
    // source's "top" at 5. The name stays, because no property bit is set.
    src.copyCustom(dest, 0x0100 | 0x0400);
    EXPECT_EQ(dest.name(), QStringLiteral("Mine"));
    EXPECT_EQ(dest.shapesCount(), 2) << "the destination's image goes, the source's image is not copied";
    for (const ovShape& s : dest.shapes())
        EXPECT_NE(s.shapeType(), int(ShapeImage));
    EXPECT_EQ(dest.countAnchors(), 1) << "old anchors are dropped first";
    EXPECT_EQ(dest.findAnchor(QStringLiteral("top")).point(), QPointF(5, 0));

    // Copying into a null layer creates no layer in its place: the result is invalid even with
    // nearly every bit set.
    ovLayer none;
    QMap<unsigned long long, ovObject> ids;
    EXPECT_FALSE(src.d()->copyCustom(none, 0xFFFFDFFF, ids).isValid());
}

TEST_F(LayerCopy, FlatteningAGroupPlacesEachPartOnce)
{
    ovLayer l = ovLayer::createInstance();
    ovShape group{ovGroupShapesBuilder()};
    ovShape a = boxShape(0);
    a.setTransform(QTransform::fromTranslate(5, 0));
    ovShape b = boxShape(100);
    group.include(a, 10);
    group.include(b, 10);
    group.setTransform(QTransform::fromTranslate(0, 7));
    l.addShape(group);
    const ovLayer flat = l.cloneCustom(0x2000);
    ASSERT_EQ(flat.shapesCount(), 2);
    const QList<ovShape> shapes = flat.shapes();
    EXPECT_FALSE(shapes[0].isComposite());
    // The part's own (5, 0) is followed by the group's (0, 7), which makes (5, 7). Applying the
    // group twice would give 14 in y, and the second part, which has no transform of its own, gets
    // just (0, 7).
    EXPECT_EQ(shapes[0].transform(), QTransform::fromTranslate(5, 7));
    EXPECT_EQ(shapes[1].transform(), QTransform::fromTranslate(0, 7));
    EXPECT_EQ(shapes[0].contoursCount(), 1);
}

} // namespace

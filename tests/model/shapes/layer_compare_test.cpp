// Two layers compared: equal flags, opacity, case-sensitive names and shapes drawn alike, and
// interpolation compatibility of their contour shapes.
#include "model/shapes/shapes_helpers.h"

#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"

#include <gtest/gtest.h>

#include <QImage>

#include <functional>

namespace {

// Nodes run from (x, 0) round a square of side w. The extra nodes split the bottom edge evenly and
// leave the outline as it is: box(200, 50, 1) puts one at 200 + 50 * 1 / 2 = 225, so the contour
// has five nodes instead of four.
ts::Contour box(double x, double w, int extraNodes = 0)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    for (int i = 1; i <= extraNodes; ++i)
        c.addNode(ts::Node::On, ts::Point(x + w * i / (extraNodes + 1), 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, w));
    c.addNode(ts::Node::On, ts::Point(x, w));
    return c;
}

// Every contour gets a shape of its own, so the length of the list is the number of contour
// shapes. An empty list still gives a valid, named layer.
ovLayer layerWith(std::initializer_list<ts::Contour> contours, const QString& name = QStringLiteral("Regular"))
{
    ovLayer l = ovLayer::createInstance();
    l.setName(name);
    for (const ts::Contour& c : contours)
        l.addShape(ovShape(ts::Shape(c)));
    return l;
}

class LayerCompare : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerCompare, EveryComparedPropertyTellsLayersApart)
{
    struct Row {
        const char* what;
        // The setters can be called through a const reference, so a row changes the layer it is
        // handed in place.
        std::function<void(const ovLayer&)> change;
        bool equal;
    };
    const Row rows[] = {
        {"nothing changed", [](const ovLayer&) {}, true},
        {"hidden", [](const ovLayer& l) { l.setVisible(false); }, false},
        {"wireframe", [](const ovLayer& l) { l.setWireframe(true); }, false},
        {"service", [](const ovLayer& l) { l.setService(true); }, false},
        {"locked", [](const ovLayer& l) { l.setLocked(true); }, false},
        {"opacity", [](const ovLayer& l) { l.setOpacity(0.5); }, false},
        {"name in another case", [](const ovLayer& l) { l.setName(QStringLiteral("regular")); }, false},
        {"a shape moved", [](const ovLayer& l) { l.shapes().front().setTransform(QTransform::fromTranslate(3, 0)); },
         false},
        {"a shape more", [](const ovLayer& l) { l.addShape(ovShape(ts::Shape(box(200, 10)))); }, false},
    };
    for (const Row& r : rows) {
        // Both layers are built anew for every row, so a change made by one row cannot leak into
        // the next.
        const ovLayer a = layerWith({box(0, 100)}), b = layerWith({box(0, 100)});
        r.change(b);
        EXPECT_EQ(a.compare(b, 0.0), r.equal) << r.what;
        // The comparison has to give the same answer from either side, also when just one side has
        // the extra shape.
        EXPECT_EQ(b.compare(a, 0.0), r.equal) << r.what;
    }
}

TEST_F(LayerCompare, NullLayers)
{
    EXPECT_FALSE(ovLayer().compare(layerWith({}), 0.0)) << "a null layer is never equal";
    // Hidden, fully transparent, unnamed and without shapes: these are the values a null argument
    // is compared as, so both setters are needed for the match.
    ovLayer bare = ovLayer::createInstance();
    bare.setVisible(false);
    bare.setOpacity(0);
    EXPECT_TRUE(bare.compare(ovLayer(), 0.0)) << "a null argument is a bare layer";
    // This layer is named and keeps the visibility and opacity it was created with, so it differs
    // from a null argument although it has no shapes either.
    EXPECT_FALSE(layerWith({}).compare(ovLayer(), 0.0));
    EXPECT_FALSE(ovLayer().isCompatible(layerWith({}), true));
    EXPECT_FALSE(layerWith({}).isCompatible(ovLayer(), true));
}

TEST_F(LayerCompare, CompatibilityCountsContourShapesAndTheirStructure)
{
    // Two contour shapes of four nodes each; the layers below vary the position, the number of
    // shapes and the number of nodes against it.
    const ovLayer a = layerWith({box(0, 100), box(200, 50)});
    EXPECT_TRUE(a.isCompatible(layerWith({box(10, 300), box(0, 5)}), true)) << "positions do not matter";
    EXPECT_FALSE(a.isCompatible(layerWith({box(0, 100)}), true)) << "a contour shape less";
    EXPECT_FALSE(a.isCompatible(layerWith({box(0, 100), box(200, 50, 1)}), true)) << "a node more";
    EXPECT_TRUE(layerWith({}).isCompatible(layerWith({}), true));
    // Pictures are no contour shapes: they do not count.
    ovLayer withImage = layerWith({box(0, 100), box(200, 50)});
    QImage img(2, 2, QImage::Format_ARGB32);
    img.fill(Qt::blue);
    // The layer now holds three shapes against two in a, and still two contour shapes on both
    // sides.
    withImage.addShape(ovShape(img));
    EXPECT_TRUE(a.isCompatible(withImage, true));
}

} // namespace

// References turned into components of the glyph that holds their content and back, with every
// glyph drawing the same points; a glyph added to another as a component layer by layer; and
// components moved sideways by their glyphs' amounts.
#include "model/model_test_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// One contour of four nodes, starting at (x0, y0) and going up first. Each box therefore adds
// exactly four points to drawn(), which the counts in the tests rely on.
ovShape box(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ovShape(ts::Shape(c));
}

// Tests build glyphs by name through glyph(), change them through font, and compare the points
// from drawn() before and after. The drawing is worked out here from the shapes, independently of
// the conversions being tested.
class Elements : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        package = std::make_unique<ts::Package>(new ts::Style, new ts::Font);
        package->style->remove();
        package->font->remove();
        font = ovPackage(package.get());
        // The same name as the default layer in glyph(), so the current master and the layers
        // under test match.
        packageImplOf(font)->currentMasterName = QStringLiteral("Regular");
    }
    void TearDown() override
    {
        // The preference is static and outlives the fixture, so the value from before the test is
        // put back.
        ovPreferences::_editorStrongRound = strongRound;
        // Glyph handles go first, then the font handle, and the static glyph data last, since
        // handles may not outlive what they rely on.
        glyphs.clear();
        font = ovPackage();
        ovGlyph::destroyStaticData();
    }

    // Adds a ts::Glyph to the package, wraps it in an ovGlyph with the given layers and registers
    // it by name for layer() and drawn().
    ovGlyph glyph(const char* name, const QList<ovShape>& shapes, const QStringList& layerNames = {"Regular"})
    {
        auto* tsg = new ts::Glyph(name);
        package->font->addGlyph(tsg);
        package->font->rebuildMaps();
        ovGlyph g(tsg, package.get());
        for (const QString& n : layerNames) {
            ovLayer l = ovLayer::createInstance();
            l.setName(n);
            // Only the first layer receives the shapes. The others exist with width 500 but draw
            // nothing.
            if (n == layerNames.front())
                for (const ovShape& s : shapes)
                    l.addShape(s);
            l.setAdvanceWidth(500);
            g.addLayer(l, true, false, true);
        }
        // The layers were built by hand, so the glyph is marked as having nothing left to import
        // from its ts::Glyph.
        g.d()->needImport = false;
        glyphs[QString::fromUtf8(name)] = g;
        return g;
    }
    ovLayer layer(const char* glyphName) { return glyphs.value(QString::fromUtf8(glyphName)).findLayer("Regular"); }

    // The points a layer draws, components drawn through their glyphs' layers of the same name.
    QList<QPointF> drawn(const QList<ovShape>& shapes, const QTransform& outer, int depth = 0)
    {
        QList<QPointF> out;
        // Stops a component that reaches itself through other glyphs from recursing without end.
        if (depth > 8)
            return out;
        for (const ovShape& s : shapes) {
            // Qt applies the left matrix first, so the shape's own transform comes before that of
            // its parents. Swapping the two would scale a nested shape's offset wrongly.
            const QTransform t = s.transform() * outer;
            // Components are tested before groups because their content has to be looked up by
            // glyph and layer name, while a group carries its parts with it.
            if (s.isComponent()) {
                const ovCompositeShapesBuilder b(s.shapeBuilder());
                const ovGlyph g = glyphs.value(b.glyphName());
                out += drawn(g.findLayer(b.layerName()).shapes(), t, depth + 1);
            } else if (s.isComposite()) {
                out += drawn(s.includesList(), t, depth + 1);
            } else {
                for (const ovContour& c : *s.contours())
                    for (const ovNode& n : c.nodes())
                        out << t.map(n.point());
            }
        }
        return out;
    }
    QList<QPointF> drawn(const char* glyphName) { return drawn(layer(glyphName).shapes(), QTransform()); }

    static void expectSame(const QList<QPointF>& got, const QList<QPointF>& want, const char* what)
    {
        // The loop indexes both lists by the first one's size, so a differing size must end the
        // helper here. Points are compared in order: the same outline started at another node
        // would fail.
        ASSERT_EQ(got.size(), want.size()) << what;
        for (int i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), want[i].x(), 1e-6) << what << " " << i;
            EXPECT_NEAR(got[i].y(), want[i].y(), 1e-6) << what << " " << i;
        }
    }

    std::unique_ptr<ts::Package> package;
    ovPackage font;
    QMap<QString, ovGlyph> glyphs;
    // Initialised when the fixture is constructed, before a test can change the preference.
    const bool strongRound = ovPreferences::_editorStrongRound;
};

TEST_F(Elements, ReferencesBecomeComponentsAndBackDrawingTheSame)
{
    ovShape held = box(0, 0, 100, 200);
    // The content starts at the origin while its holder shifts it by 100, so A draws it from x =
    // 100 to 200.
    held.setTransform(QTransform::fromTranslate(100, 0));
    glyph("A", {held});
    // Shares held's content but not its offset, so it draws from x = 0 to 100.
    ovShape ref(held.shapeData(), true);
    ovShape scaled(held.shapeData(), true);
    // Scale by 2, then move by (10, 20).
    scaled.setTransform(QTransform(2, 0, 0, 2, 10, 20));
    ovShape own = box(300, 0, 350, 50);
    glyph("B", {ref, scaled, own});
    const QList<QPointF> before = drawn("B");
    // Three boxes of four points each.
    ASSERT_EQ(before.size(), 12);

    ASSERT_TRUE(font.shape2component(layer("B"), layer("B").shapes()));
    // ref was made before it was added to the layer and still sees the change, because the handle
    // and the layer's shape share one object.
    EXPECT_TRUE(ref.isComponent());
    EXPECT_EQ(ovCompositeShapesBuilder(ref.shapeBuilder()).glyphName(), "A");
    EXPECT_EQ(ovCompositeShapesBuilder(ref.shapeBuilder()).layerName(), "Regular");
    // A component also brings in held's offset of 100, which has to be undone: x = 0 becomes 100
    // inside A and 100 - 100 = 0 in B. For the scaled one the same rule gives an x offset of 10 -
    // 2 * 100 = -190.
    EXPECT_EQ(ref.transform(), QTransform::fromTranslate(-100, 0));
    EXPECT_TRUE(scaled.isComponent());
    EXPECT_FALSE(own.isComponent()); // its content is nobody's alone
    expectSame(drawn("B"), before, "as components");
    // The glyph that holds the content is never made a component of itself.
    EXPECT_FALSE(font.shape2component(layer("A"), layer("A").shapes()));
    EXPECT_FALSE(held.isComponent());
    // Shapes that are components already are left.
    EXPECT_FALSE(font.shape2component(layer("B"), {ref}));

    ASSERT_TRUE(font.component2shape(layer("B"), layer("B").shapes()));
    EXPECT_FALSE(ref.isComponent());
    // Equal shape data means the content is shared again and not copied, so editing A would still
    // change B.
    EXPECT_EQ(ref.shapeData(), held.shapeData()); // a reference again
    EXPECT_EQ(scaled.shapeData(), held.shapeData());
    expectSame(drawn("B"), before, "back to references");
    // With no shapes, or with an invalid layer, there is nothing to convert and the answer is
    // false.
    EXPECT_FALSE(font.component2shape(layer("B"), {}));
    EXPECT_FALSE(font.component2shape(ovLayer(), layer("B").shapes()));
}

TEST_F(Elements, ComponentOfSeveralElementsBecomesAGroup)
{
    glyph("C", {box(0, 0, 10, 10), box(20, 0, 30, 10), box(40, 0, 50, 10)});
    ovShape image(QImage(4, 4, QImage::Format_ARGB32));
    glyph("pic", {image});
    ovGlyph user = glyph("user", {});
    QList<ovShape> added;
    // user already has a Regular layer, so each call adds one component. The list is appended to
    // and not cleared, hence two entries after two calls.
    ASSERT_TRUE(font.addComponentGlyph(user, glyphs["C"], false, &added));
    ASSERT_TRUE(font.addComponentGlyph(user, glyphs["pic"], false, &added));
    ASSERT_EQ(added.size(), 2);
    const ovShape c = added[0];
    // Set through the handle, so it reaches the shape inside user's layer. The offset must survive
    // when the component becomes a group.
    c.setTransform(QTransform::fromTranslate(5, 7));
    const QList<QPointF> before = drawn("user");
    // Three boxes of four points. The image component has no contours and adds none.
    ASSERT_EQ(before.size(), 12);
    // True although the picture stays a component: converting one shape is enough.
    ASSERT_TRUE(font.component2shape(layer("user"), layer("user").shapes()));
    EXPECT_FALSE(c.isComponent());
    // One reference can share only one content, so a glyph with three elements becomes a group of
    // three parts.
    EXPECT_TRUE(c.isComposite());
    EXPECT_EQ(c.includesCount(), 3);
    expectSame(drawn("user"), before, "group");
    // Only an image to draw: left as it is and not counted.
    EXPECT_TRUE(added[1].isComponent());
    EXPECT_FALSE(font.component2shape(layer("user"), {added[1]}));
}

TEST_F(Elements, EmptyContent)
{
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    // A group without parts counts as empty.
    EXPECT_TRUE(_empty_content(group));
    group.include(box(0, 0, 10, 10), 0);
    EXPECT_FALSE(_empty_content(group));
    group.include(ovShape::createInstance(), 0);
    EXPECT_TRUE(_empty_content(group)); // one empty part is enough
    // A shape that was never given content is empty as well, while a plain contour is not.
    EXPECT_TRUE(_empty_content(ovShape::createInstance()));
    EXPECT_FALSE(_empty_content(box(0, 0, 1, 1)));
}

TEST_F(Elements, ComponentGlyphFillsOrCreatesLayers)
{
    ovGlyph base = glyph("base", {box(0, 0, 10, 10)}, {"Regular", "Bold", "mask.Regular"});
    // Width and metric codes are set to values glyph() does not give, so finding them in the
    // target later proves they were copied from base.
    base.findLayer("Bold").setAdvanceWidth(640);
    base.findLayer("Bold").setMetricCode(9, "=40");
    base.findLayer("Bold").setMetricCode(10, "=n");
    ovGlyph target = glyph("target", {}, {"Regular"});
    QList<ovShape> added;
    // With false, missing layers are not created: Bold is passed over and only Regular gets a
    // component.
    EXPECT_TRUE(font.addComponentGlyph(target, base, false, &added));
    EXPECT_EQ(added.size(), 1); // only the layer the target has
    EXPECT_FALSE(target.findLayer("Bold").isValid());
    EXPECT_EQ(target.findLayer("Regular").shapesCount(), 1);
    // Cleared so that the next count covers the second call alone.
    added.clear();
    EXPECT_TRUE(font.addComponentGlyph(target, base, true, &added));
    // Regular gets another component and Bold is created with its first. Bold has no shapes in
    // base, so an empty layer is still taken over.
    EXPECT_EQ(added.size(), 2);
    const ovLayer bold = target.findLayer("Bold");
    ASSERT_TRUE(bold.isValid());
    EXPECT_EQ(bold.advanceWidth(), 640);
    EXPECT_EQ(bold.getMetricCode(9), "=40");
    EXPECT_EQ(bold.getMetricCode(10), "=n");
    EXPECT_FALSE(target.findLayer("mask.Regular").isValid()); // masks are skipped
    // Collected as a set because the order of layers does not matter; each component must point at
    // the base layer named like the one it was added to.
    QSet<QString> drawnLayers;
    for (const ovShape& s : added)
        drawnLayers << ovCompositeShapesBuilder(s.shapeBuilder()).layerName();
    EXPECT_EQ(drawnLayers, (QSet<QString>{"Regular", "Bold"}));
    // A glyph is not accepted as its own component, and a target without a glyph is refused too.
    EXPECT_FALSE(font.addComponentGlyph(target, target, true, nullptr));
    ovGlyph none;
    EXPECT_FALSE(font.addComponentGlyph(none, base, true, nullptr));
}

TEST_F(Elements, ComponentsMoveSidewaysByTheirGlyphsAmounts)
{
    glyph("base", {box(0, 0, 10, 10)});
    glyph("mark", {box(0, 0, 5, 5)});
    ovGlyph user = glyph("user", {});
    ovGlyph other = glyph("other", {});
    QList<ovShape> added;
    // The order matters to the checks below: added[0] is the base in user, added[1] the mark in
    // user and added[2] the mark in other.
    font.addComponentGlyph(user, glyphs["base"], false, &added);
    font.addComponentGlyph(user, glyphs["mark"], false, &added);
    font.addComponentGlyph(other, glyphs["mark"], false, &added);
    for (const ovShape& s : added)
        s.setTransform(QTransform::fromTranslate(100, 30));
    struct Case {
        bool strong;
        double shift;
        double want; // the base component's new offset
        bool moved;
    };
    // The amount is subtracted from the offset, and the strong setting rounds the result. 100 -
    // 12.4 = 87.6 becomes 88 with it and stays 87.6 without; 100 + 0.3 = 100.3 rounds back to 100,
    // which counts as not moved.
    const Case cases[] = {{true, 12.4, 88, true}, {false, 12.4, 87.6, true}, {true, -0.3, 100, false},
                          {false, -0.3, 100.3, true}};
    for (const Case& c : cases) {
        ovPreferences::_editorStrongRound = c.strong;
        // The previous case moved the base component, so the offsets are reset to give each case
        // the same start.
        for (const ovShape& s : added)
            s.setTransform(QTransform::fromTranslate(100, 30));
        // Fresh containers for each case, as the counts below must cover one call only.
        QList<ovObject> changed;
        QSet<unsigned int> ids;
        EXPECT_EQ(font.adjustComponentsPosition({{"base", c.shift}}, "Regular", changed, ids), c.moved) << c.shift;
        EXPECT_NEAR(added[0].transform().dx(), c.want, 1e-9) << c.shift;
        EXPECT_EQ(added[0].transform().dy(), 30);
        EXPECT_EQ(added[1].transform().dx(), 100); // the mark is not named
        EXPECT_EQ(changed.size(), c.moved ? 1 : 0);
        // Only user holds the named glyph, so only its id is reported. other holds just the mark
        // and stays out.
        EXPECT_EQ(ids, c.moved ? QSet<unsigned int>{user.tsGlyphId()} : QSet<unsigned int>{});
    }
    QList<ovObject> changed;
    QSet<unsigned int> ids;
    // Without amounts nothing moves and the answer is false.
    EXPECT_FALSE(font.adjustComponentsPosition({}, "Regular", changed, ids));
}

} // namespace

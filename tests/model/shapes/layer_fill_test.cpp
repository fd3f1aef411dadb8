// Layers into font data: names with locations, marks, lib keys and advances; composites written as
// components or as the outlines they refer to; reference cycles cut; directions, transformations,
// strokes, excluded and service elements.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QPen>

#include <map>
#include <memory>

namespace {

// Both directions start at the corner (x, y), so firstPoint finds the same corner whichever way a
// box runs. By default the nodes go right first, which is counterclockwise with y upwards.
ts::Contour box(double x, double y, double w, double h, bool clockwise = false)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    if (clockwise) {
        c.addNode(ts::Node::On, ts::Point(x, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x + w, y));
    } else {
        c.addNode(ts::Node::On, ts::Point(x + w, y));
        c.addNode(ts::Node::On, ts::Point(x + w, y + h));
        c.addNode(ts::Node::On, ts::Point(x, y + h));
    }
    return c;
}

ovShape boxShape(double x, double y, double w, double h, bool clockwise = false)
{
    return ovShape(ts::Shape(box(x, y, w, h, clockwise)));
}

// The first node of the first contour of a written shape, placed by its matrix.
ts::Point firstPoint(const ts::Shape& s)
{
    const ts::Point p = s.contours.front().nodes.front().point;
    const ts::Matrix& m = s.matrix;
    // A placement may sit in the shape's matrix or already in its nodes, and applying the matrix
    // covers both. A node at (0, 0) under an offset of (10, 20) comes out as (10, 20).
    return ts::Point(m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset);
}

// Global because a Qt message handler is a plain function pointer and cannot carry state. It
// gathers over a whole test, so a test that counts the warnings of several fills clears it in
// between.
QStringList g_warnings;
// Nothing is passed on to the previous handler, so messages of other kinds and categories are
// dropped while a test runs.
void collect(QtMsgType type, const QMessageLogContext& ctx, const QString& text)
{
    if (type == QtWarningMsg && QString::fromUtf8(ctx.category ? ctx.category : "") == "orvanta.model.layer.fill")
        g_warnings << text;
}

class LayerFill : public ComponentFontTest {
protected:
    void SetUp() override
    {
        // The base goes first so that its own messages still reach the previous handler.
        ComponentFontTest::SetUp();
        g_warnings.clear();
        previous = qInstallMessageHandler(collect);
    }
    void TearDown() override
    {
        // Undone in the reverse order of SetUp: messages from the base's clean-up go to the
        // restored handler, not into g_warnings.
        qInstallMessageHandler(previous);
        ComponentFontTest::TearDown();
    }
    // A glyph of the font with one layer "Regular".
    ovLayer layerOf(const QString& name)
    {
        auto* tsg = new ts::Glyph(name.toStdString());
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        glyphs[name] = g;
        // A handle on the same data the glyph holds: a shape added to it afterwards is seen when
        // another layer's composite resolves to this glyph.
        return l;
    }
    ovShape component(const QString& glyph, const QTransform& t, const QString& layer = QString())
    {
        ovShape s{ovCompositeShapesBuilder()};
        // b works on the builder inside s, so what is set through it belongs to the returned
        // shape.
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(glyph);
        b.setLayerName(layer);
        b.setPackage(handle);
        s.setTransform(t);
        return s;
    }

    QtMessageHandler previous = nullptr;
};

TEST_F(LayerFill, NamesLoseTheirLocationPartToTheLocation)
{
    struct Row {
        const char* name;
        const char* written;
        std::map<std::string, double> location;
    };
    // The text after the colon counts as a location only with axis=value pairs, so "Bold:x" stays
    // whole. With nothing before the colon the name is kept whole too, but its location is still
    // read. Pairs are split at commas and the space after one is ignored: "wt=550, wd=90" gives
    // two axes.
    const Row rows[] = {{"Bold:wght=700", "Bold", {{"wght", 700}}},
                        {":wght=700", ":wght=700", {{"wght", 700}}},
                        {"Bold:x", "Bold:x", {}},
                        {"Sketch:wt=550, wd=90", "Sketch", {{"wt", 550}, {"wd", 90}}},
                        {"Regular", "Regular", {}}};
    for (const Row& r : rows) {
        ovLayer l = ovLayer::createInstance();
        l.setName(QString::fromUtf8(r.name));
        ts::Layer out;
        // A leftover axis in the target. The whole map is compared below, so for rows with a
        // location a fill that merely added to it would fail.
        out.location["stale"] = 1;
        l.fillTsData(&out, 0);
        EXPECT_EQ(out.name, r.written) << r.name;
        if (!r.location.empty()) {
            EXPECT_EQ(out.location, r.location) << r.name;
            // Read back, the location rejoins the name.
            ovLayer back = ovLayer::createInstance();
            back.assignTsLayer(&out, true, true, true);
            ovLayer again = ovLayer::createInstance();
            // Only the name is carried over, so the second fill can find the location nowhere but
            // in that text.
            again.setName(back.name());
            ts::Layer second;
            again.fillTsData(&second, 0);
            EXPECT_EQ(second.name, out.name) << r.name;
            EXPECT_EQ(second.location, out.location) << r.name;
        }
    }
}

TEST_F(LayerFill, MarkLibAdvanceAndActiveFlag)
{
    ovLayer l = layerOf(QStringLiteral("a"));
    glyphs["a"].setGlyphMark(5);
    l.d()->recipe = QStringLiteral("a+b");
    l.d()->automatic = true;
    l.setAdvanceWidth(-10);
    // The fields are set directly as well, so the layer holds an own advance of exactly -10
    // whatever the setter makes of a negative value.
    l.d()->hasAdvanceWidth = true;
    l.d()->advanceWidth = -10;
    l.d()->lib.insert(QStringLiteral("mine"), 3);
    ts::Layer out;
    out.lib["kept"] = "<integer>1</integer>";
    l.fillTsData(&out, 0);
    EXPECT_EQ(out.mark, 5) << "the glyph's mark for a layer without its own";
    EXPECT_EQ(out.lib.count("com.orvanta.recipe"), 1u);
    // Lib values are markup text, like the target's own entry above, so the recipe is looked for
    // inside the value instead of being compared whole.
    EXPECT_NE(out.lib["com.orvanta.recipe"].find("a+b"), std::string::npos);
    EXPECT_EQ(out.lib.count("com.orvanta.autolayer"), 1u);
    EXPECT_EQ(out.lib.count("mine"), 1u);
    EXPECT_EQ(out.lib.count("kept"), 1u) << "other keys of the target stay";
    EXPECT_TRUE(out.hasAdvanceWidth);
    EXPECT_EQ(out.advanceWidth, 0) << "a negative own advance is written as 0";
    EXPECT_TRUE(out.active);

    l.d()->parentLayer = QStringLiteral("Bold");
    // A fresh target, because a key left from the earlier fill could still be found in the old
    // one. The automatic state stays true, so it is the parent layer's name alone that keeps the
    // key out.
    ts::Layer derived;
    l.fillTsData(&derived, 0);
    EXPECT_EQ(derived.lib.count("com.orvanta.autolayer"), 0u) << "a layer built from another is no automatic layer";
}

TEST_F(LayerFill, CompositesBecomeOutlinesOrComponents)
{
    ovLayer b = layerOf(QStringLiteral("b"));
    b.addShape(boxShape(0, 0, 100, 200));
    ovLayer a = layerOf(QStringLiteral("a"));
    a.addShape(boxShape(300, 0, 50, 50));
    ovShape comp = a.addShape(component(QStringLiteral("b"), QTransform::fromTranslate(10, 20)));
    ovCompositeShapesBuilder(comp.shapeBuilder()).setAuto(true);

    ts::Layer outlines;
    // Flag word 0 writes the referenced outline itself; 8, further down, writes a named reference
    // in its place.
    a.fillTsData(&outlines, 0);
    ASSERT_EQ(outlines.shapes.size(), 2u);
    EXPECT_TRUE(outlines.components.empty());
    const ts::Point p = firstPoint(outlines.shapes.back());
    EXPECT_EQ(p.x, 10);
    EXPECT_EQ(p.y, 20) << "the referenced outline under the composite's placement";
    EXPECT_EQ(outlines.shapes.back().auxIndex, 1);

    ts::Layer components;
    a.fillTsData(&components, 8);
    ASSERT_EQ(components.shapes.size(), 1u);
    ASSERT_EQ(components.components.size(), 1u);
    const ts::Component& c = components.components.front();
    EXPECT_EQ(c.name, "b");
    EXPECT_EQ(c.matrix.xOffset, 10);
    EXPECT_EQ(c.matrix.yOffset, 20);
    EXPECT_EQ(c.index, 1) << "the shape's place among the layer's shapes";
    EXPECT_TRUE(c.automatic) << "the first component keeps its builder's automatic state";

    // A reference that does not resolve writes neither outlines nor a component.
    a.addShape(component(QStringLiteral("missing"), QTransform()));
    ts::Layer unresolved;
    a.fillTsData(&unresolved, 8);
    EXPECT_EQ(unresolved.components.size(), 1u);
    EXPECT_EQ(unresolved.shapes.size(), 1u);
}

TEST_F(LayerFill, LocatedReferencesStayOutlinesWhenAsked)
{
    ovLayer b = layerOf(QStringLiteral("b"));
    b.addShape(boxShape(0, 0, 100, 200));
    ovLayer bold = ovLayer::createInstance();
    bold.setName(QStringLiteral("#wght=700"));
    // This box is 120 wide and the one in "Regular" 100, so the width checked at the end tells
    // which layer of b was written.
    bold.addShape(boxShape(0, 0, 120, 200));
    glyphs["b"].addLayer(bold, true, false, false);
    ovLayer a = layerOf(QStringLiteral("a"));
    a.addShape(component(QStringLiteral("b"), QTransform(), QStringLiteral("#wght=700")));

    ts::Layer located;
    a.fillTsData(&located, 8);
    ASSERT_EQ(located.components.size(), 1u);
    EXPECT_EQ(located.components.front().location, (std::map<std::string, double>{{"wght", 700}}));
    ts::Layer flattened;
    // 0x400 on top of 8 turns a reference with a location back into outlines, so the component
    // list stays empty.
    a.fillTsData(&flattened, 8 | 0x400);
    EXPECT_TRUE(flattened.components.empty());
    ASSERT_EQ(flattened.shapes.size(), 1u);
    EXPECT_EQ(flattened.shapes.front().boundingBox(ts::Matrix(), false).width(), 120);
}

TEST_F(LayerFill, ReferenceCyclesAreCutWhereTheyClose)
{
    // A uses B uses A: from A, B's outline is written once and the way back to A is left out.
    ovLayer a = layerOf(QStringLiteral("A"));
    ovLayer b = layerOf(QStringLiteral("B"));
    a.addShape(boxShape(0, 0, 10, 10));
    a.addShape(component(QStringLiteral("B"), QTransform::fromTranslate(100, 0)));
    b.addShape(boxShape(0, 0, 20, 20));
    b.addShape(component(QStringLiteral("A"), QTransform::fromTranslate(0, 100)));
    ts::Layer fromA;
    // The walk writes A's box, enters B and writes its box moved by 100, then meets the composite
    // leading back to A, which is still being written. It stops there with one warning that names
    // A/Regular.
    a.fillTsData(&fromA, 0);
    ASSERT_EQ(fromA.shapes.size(), 2u) << "A's own box and B's box";
    EXPECT_EQ(firstPoint(fromA.shapes.back()).x, 100);
    EXPECT_EQ(g_warnings.size(), 1) << g_warnings.join('\n').toStdString();
    EXPECT_TRUE(g_warnings.value(0).contains(QStringLiteral("A/Regular")));

    // A layer that refers to itself.
    ovLayer self = layerOf(QStringLiteral("S"));
    self.addShape(boxShape(0, 0, 5, 5));
    // The shortest cycle: the composite leads straight back to the layer being filled, so there is
    // no second box at x 50.
    self.addShape(component(QStringLiteral("S"), QTransform::fromTranslate(50, 0)));
    g_warnings.clear();
    ts::Layer out;
    self.fillTsData(&out, 0);
    EXPECT_EQ(out.shapes.size(), 1u);
    EXPECT_EQ(g_warnings.size(), 1);

    // Written as components, a cycle needs no walk and is kept as the font has it.
    g_warnings.clear();
    ts::Layer asComponents;
    a.fillTsData(&asComponents, 8);
    EXPECT_EQ(asComponents.components.size(), 1u);
    EXPECT_TRUE(g_warnings.isEmpty());
}

TEST_F(LayerFill, DirectionsFollowTheFirstShape)
{
    struct Row {
        bool firstOpen;
        unsigned flags;
        bool reversed;
    };
    // The second box runs clockwise against a counterclockwise first one. With flags 0 it is
    // turned round to match, and 0x800 leaves it as drawn. An open first shape sets no direction
    // to follow, so the box is left as drawn there too.
    const Row rows[] = {{false, 0, true}, {false, 0x800, false}, {true, 0, false}};
    for (const Row& r : rows) {
        ovLayer l = ovLayer::createInstance();
        if (r.firstOpen) {
            ts::Contour open = box(0, 0, 10, 10);
            open.open = true;
            l.addShape(ovShape(ts::Shape(open)));
        } else {
            l.addShape(boxShape(0, 0, 10, 10));
        }
        l.addShape(boxShape(20, 0, 10, 10, true));
        ts::Layer out;
        l.fillTsData(&out, r.flags);
        ASSERT_EQ(out.shapes.size(), 2u);
        const double area = out.shapes.back().area();
        // The area is signed and negative for a clockwise box, so a positive value for the box
        // drawn clockwise shows that it was reversed.
        EXPECT_EQ(area > 0, r.reversed) << r.firstOpen << " " << r.flags;
    }
}

TEST_F(LayerFill, ExcludedServiceStickersAndTransformations)
{
    // Both flags are set in the referenced layer and in the layer being filled, since they count
    // differently: a's own excluded and service boxes are dropped, while b's are written when
    // reached through the composite.
    ovLayer b = layerOf(QStringLiteral("b"));
    ovShape hidden = b.addShape(boxShape(0, 0, 10, 10));
    hidden.setExcluded(true);
    ovShape service = b.addShape(boxShape(50, 0, 10, 10));
    service.setService(true);
    ovLayer a = layerOf(QStringLiteral("a"));
    ovShape own = a.addShape(boxShape(0, 0, 10, 10));
    own.setExcluded(true);
    ovShape ownService = a.addShape(boxShape(0, 0, 10, 10));
    ownService.setService(true);
    ovShape moved = a.addShape(boxShape(0, 0, 10, 10));
    moved.setTransform(QTransform::fromTranslate(7, 0));
    a.addShape(component(QStringLiteral("b"), QTransform()));

    ts::Layer out;
    out.shapes.push_back(ts::Shape(box(0, 0, 1, 1)));
    a.fillTsData(&out, 0x2000);
    ASSERT_EQ(out.shapes.size(), 4u) << "the target's shape, the moved box, b's excluded and b's service box";
    auto it = out.shapes.begin();
    EXPECT_EQ(it->countNodes(), 4) << "shapes are appended after the target's";
    ++it;
    EXPECT_TRUE(it->matrix.isIdentity()) << "with 0x2000 the placement goes into the outline";
    // The box's first node was at x 0 and the shape was moved by 7. As the matrix is the identity,
    // the 7 must stand in the node itself.
    EXPECT_EQ(it->contours.front().nodes.front().point.x, 7);
    EXPECT_FALSE(it->nonSpacing);
    ++it;
    EXPECT_FALSE(it->nonSpacing) << "an excluded part of a referenced layer is written";
    ++it;
    EXPECT_TRUE(it->nonSpacing) << "a service part of a referenced layer is written non-spacing";
}

TEST_F(LayerFill, StrokesExpandIntoOutlines)
{
    struct Row {
        bool fill;
        unsigned flags;
        size_t shapes;
    };
    // Without a fill just the expanded stroke remains; with a fill the box and its stroke are two
    // shapes; without 0x100 the filled box stays a single shape.
    const Row rows[] = {{false, 0x100, 1}, {true, 0x100, 2}, {true, 0, 1}};
    for (const Row& r : rows) {
        ovLayer l = ovLayer::createInstance();
        ovShape s = l.addShape(boxShape(0, 0, 100, 100));
        s.setPen(QPen(Qt::black, 10));
        if (!r.fill)
            s.setBrush(QBrush(Qt::NoBrush));
        ts::Layer out;
        l.fillTsData(&out, r.flags);
        ASSERT_EQ(out.shapes.size(), r.shapes) << r.fill << " " << r.flags;
        if (r.flags & 0x100) {
            EXPECT_FALSE(out.shapes.back().hasStroke()) << "the stroke becomes an outline";
            // The 10-unit pen reaches past the sides of the box. A copy of the plain box would
            // measure exactly 100 and fail.
            EXPECT_GT(out.shapes.back().boundingBox(ts::Matrix(), false).width(), 100);
        }
    }
}

TEST_F(LayerFill, ContourFilterFromTheFlagWord)
{
    // On their own, 0x10 gives 1 and 0x80 gives 4. 0x20 adds 2 when 0x10 is set, but alone it
    // yields 0. 0xB0 is 0x80 + 0x20 + 0x10 and gives 4 + 2 + 1 = 7.
    const std::pair<int, int> rows[] = {{0, 0}, {0x10, 1}, {0x30, 3}, {0x20, 0}, {0x80, 4}, {0x90, 5}, {0xB0, 7}};
    for (const auto& [flags, filter] : rows)
        EXPECT_EQ(ovLayer::getContourFilter(flags), filter) << flags;
}

} // namespace

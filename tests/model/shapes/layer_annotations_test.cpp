// Annotations into font data: anchors taken over from components when a layer has none of its own,
// plain guidelines as guides, hint guidelines as hints tied to the nodes they sit on.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovguideline.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/geometry/Guide.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

ts::Contour box(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return c;
}

struct Pin {
    const char* name;
    double x, y;
    bool cloud;
};

struct WrittenAnchor {
    std::string name;
    double x, y;
    bool operator==(const WrittenAnchor& o) const { return name == o.name && x == o.x && y == o.y; }
};

std::ostream& operator<<(std::ostream& os, const WrittenAnchor& a)
{
    return os << a.name << "(" << a.x << "," << a.y << ")";
}

class LayerAnnotations : public ComponentFontTest {
protected:
    ovLayer layerOf(const QString& name, const std::vector<Pin>& pins = {})
    {
        auto* tsg = new ts::Glyph(name.toStdString());
        package->font->addGlyph(tsg);
        ovGlyph g(tsg, package.get());
        ovLayer l = ovLayer::createInstance();
        l.setName(QStringLiteral("Regular"));
        g.addLayer(l, true, false, true);
        g.d()->needImport = false;
        glyphs[name] = g;
        for (const Pin& p : pins) {
            ovPinPoint pin(QPointF(p.x, p.y), FreePosition);
            pin.setName(QString::fromUtf8(p.name));
            pin.setCloudEnabled(p.cloud);
            l.addAnchor(pin);
        }
        return l;
    }
    ovShape component(const QString& glyph, const QTransform& t)
    {
        ovShape s{ovCompositeShapesBuilder()};
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(glyph);
        b.setPackage(handle);
        s.setTransform(t);
        return s;
    }
    static std::vector<WrittenAnchor> written(const ovLayer& l, bool inherit)
    {
        ts::Layer out;
        l.fillTsAnchors(&out, inherit);
        std::vector<WrittenAnchor> list;
        for (const ts::Anchor& a : out.anchors)
            list.push_back({a.name, a.x.value, a.y.value});
        return list;
    }

};

TEST_F(LayerAnnotations, ComponentAnchorsAreInheritedWhereTheLayerHasNone)
{
    layerOf("a", {{"top", 250, 500, true}, {"bottom", 250, 0, true}});
    layerOf("acute", {{"_top", 250, 500, false}, {"top", 250, 700, true}});
    layerOf("acute.rev", {{"top", 250, 700, true}, {"_top", 250, 500, false}});
    layerOf("cedilla", {{"_bottom", 250, 0, false}});
    layerOf("dot", {{"_bottom", 100, 0, false}});

    struct Row {
        const char* label;
        const char* accent;
        QTransform accentPlace;
        int glyphClass;
        std::vector<WrittenAnchor> expected;
    };
    const QTransform up = QTransform::fromTranslate(0, 200);
    const Row rows[] = {
        // The base's "top" moves with the base; the accent uses it up and offers its own higher up.
        {"accent on top", "acute", up, 0, {{"bottom", 260, 0}, {"top", 250, 900}}},
        // The accent offers "top" first, then its "_top" uses the offered one up.
        {"pins in the other order", "acute.rev", up, 0, {{"bottom", 260, 0}}},
        {"cedilla uses up bottom", "cedilla", QTransform(), 0, {{"top", 260, 500}}},
    };
    for (const Row& r : rows) {
        ovLayer l = layerOf(QStringLiteral("composed.%1").arg(r.accent));
        l.addShape(component(QStringLiteral("a"), QTransform::fromTranslate(10, 0)));
        l.addShape(component(QString::fromUtf8(r.accent), r.accentPlace));
        l.glyph().setOtGlyphClass(r.glyphClass);
        EXPECT_EQ(written(l, true), r.expected) << r.label;
        EXPECT_TRUE(written(l, false).empty()) << r.label << ": nothing inherited without the flag";
    }

    // A mark anchor with nothing to attach to stays for marks and unclassed glyphs only.
    struct ClassRow {
        int glyphClass;
        bool kept;
    };
    for (const ClassRow& r : {ClassRow{0, true}, ClassRow{3, true}, ClassRow{1, false}, ClassRow{2, false}}) {
        ovLayer l = layerOf(QStringLiteral("dotted%1").arg(r.glyphClass));
        l.addShape(component(QStringLiteral("dot"), QTransform::fromTranslate(5, 0)));
        l.glyph().setOtGlyphClass(r.glyphClass);
        const std::vector<WrittenAnchor> expected =
            r.kept ? std::vector<WrittenAnchor>{{"_bottom", 105, 0}} : std::vector<WrittenAnchor>{};
        EXPECT_EQ(written(l, true), expected) << "class " << r.glyphClass;
    }
}

TEST_F(LayerAnnotations, OwnAnchorsComeFirstAndStopInheritance)
{
    layerOf("a", {{"top", 250, 500, true}});
    // Own anchors in the layer's order (not by name), base anchors without cloud left out.
    ovLayer own = layerOf("own", {{"top", 1, 2, true}, {"_bottom", 3, 4, false}, {"hidden", 5, 6, false}});
    own.addShape(component(QStringLiteral("a"), QTransform()));
    EXPECT_EQ(written(own, true), (std::vector<WrittenAnchor>{{"top", 1, 2}, {"_bottom", 3, 4}}));

    // A base anchor without cloud on the layer itself still blocks nothing: inheritance only
    // starts when the layer writes nothing of its own.
    ovLayer hiddenOnly = layerOf("hiddenOnly", {{"hidden", 5, 6, false}});
    hiddenOnly.addShape(component(QStringLiteral("a"), QTransform::fromTranslate(0, 1)));
    EXPECT_EQ(written(hiddenOnly, true), (std::vector<WrittenAnchor>{{"top", 250, 501}}));

    // A target that already holds anchors gets none.
    ts::Layer out;
    ts::Anchor existing;
    existing.name = "keep";
    out.anchors.push_back(existing);
    own.fillTsAnchors(&out, true);
    ASSERT_EQ(out.anchors.size(), 1u);
    EXPECT_EQ(out.anchors[0].name, "keep");

    // Through the layer export's flag word: 0x4 own anchors, 0x40 with the inherited ones.
    ovLayer composed = layerOf("composed", {});
    composed.addShape(component(QStringLiteral("a"), QTransform::fromTranslate(10, 0)));
    ts::Layer without, with;
    composed.fillTsData(&without, 0x4);
    composed.fillTsData(&with, 0x44);
    EXPECT_TRUE(without.anchors.empty());
    ASSERT_EQ(with.anchors.size(), 1u);
    EXPECT_EQ(with.anchors[0].x.value, 260);
}

TEST_F(LayerAnnotations, GuidelinesBecomeGuides)
{
    struct Row {
        const char* label;
        QPointF centre, vector;
        unsigned flags;
        bool locked;
        ts::Point p0, p1;
        bool meter;
    };
    const Row rows[] = {
        {"vertical", {40, 300}, {40, 400}, slVertical, false, {40, 0}, {40, 1000}, false},
        {"horizontal", {123, 700}, {200, 700}, slHorizontal, true, {0, 700}, {1000, 700}, false},
        {"angled", {10, 20}, {30, 50}, 0, false, {10, 20}, {30, 50}, false},
        {"measuring", {0, 500}, {10, 500}, slHorizontal | 0x20, false, {0, 500}, {1000, 500}, true},
        {"0x30 is no measuring line", {0, 500}, {10, 500}, slHorizontal | 0x30, false, {0, 500}, {1000, 500}, false},
    };
    QList<ovObject> list;
    for (const Row& r : rows) {
        ovGuideLine g(r.centre, r.vector, r.flags, gsGlyphGuideline);
        g.setName(QString::fromUtf8(r.label));
        g.setColor(QColor(255, 0, 51, 102));
        g.setLocked(r.locked);
        list << g;
    }
    ovGuideLine hint({0, 100}, {10, 100}, slHorizontal, gsGlyphGuideline);
    hint.setIsHint(true);
    list.insert(1, hint);

    ts::Layer out;
    ovLayer::fillTsGuides(list, &out);
    ASSERT_EQ(out.guides.size(), std::size(rows)) << "the hint guideline is no guide";
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& r = rows[i];
        const ts::Guide& g = out.guides[i];
        EXPECT_EQ(g.name, r.label);
        EXPECT_EQ(g.p0, r.p0) << r.label;
        EXPECT_EQ(g.p1, r.p1) << r.label;
        EXPECT_EQ(g.flag0, r.meter) << r.label;
        EXPECT_EQ(g.flag1, r.locked) << r.label;
        EXPECT_NEAR(g.color.r, 1.0, 1e-9);
        EXPECT_NEAR(g.color.g, 0.0, 1e-9);
        EXPECT_NEAR(g.color.b, 0.2, 1e-9);
        EXPECT_NEAR(g.color.a, 0.4, 1e-9);
    }

    // Read back, the guides are the layer's guidelines, which write the same guides again; the
    // layer's font-data part keeps none of them.
    ovLayer back = ovLayer::createInstance();
    back.assignTsLayer(&out, true, false, false);
    EXPECT_TRUE(back.tsRest()->guides.empty());
    const std::vector<ts::Guide> again = back.tsGuides();
    ASSERT_EQ(again.size(), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const ts::Guide& g = again[i];
        const ts::Guide& want = out.guides[i];
        EXPECT_EQ(g.name, want.name);
        EXPECT_EQ(g.p0, want.p0) << want.name;
        EXPECT_EQ(g.p1, want.p1) << want.name;
        EXPECT_EQ(g.flag0, want.flag0) << want.name;
        EXPECT_EQ(g.flag1, want.flag1) << want.name;
        EXPECT_NEAR(g.color.b, 0.2, 1e-4) << want.name;
        EXPECT_NEAR(g.color.a, 0.4, 1e-4) << want.name;
    }

    // A target that already holds guides is left alone; a null target is no fault.
    ovLayer::fillTsGuides(list, &out);
    EXPECT_EQ(out.guides.size(), std::size(rows));
    ovLayer::fillTsGuides(list, nullptr);
}

class LayerHints : public LayerAnnotations {
protected:
    void SetUp() override
    {
        LayerAnnotations::SetUp();
        layer = layerOf("H");
        // Stem from y 0 to 80, its nodes named; the third shape's corner is left unnamed.
        stem = layer.addShape(ovShape(ts::Shape(box(100, 0, 300, 80))));
        const ovContour c = stem.contours()->front();
        c.at(0).setName(QStringLiteral("bl"));
        c.at(3).setName(QStringLiteral("tl"));
        layer.fillTsData(&target, 0);
        ASSERT_EQ(target.findNodeIndex("bl"), 0);
        ASSERT_EQ(target.findNodeIndex("tl"), 3);
    }
    ovNode node(int i) const { return stem.contours()->front().at(i); }
    // A horizontal hint line at y, with an extension e above it.
    static ovGuideLine hintAt(double y, double e, bool ghost)
    {
        ovGuideLine g({0, y}, {1000, y}, slHorizontal, gsGlyphGuideline);
        g.setIsHint(true);
        g.setIsGhost(ghost);
        g.setExtensionPoint({0, y + e}, false);
        return g;
    }

    ovLayer layer;
    ovShape stem;
    ts::Layer target;
};

TEST_F(LayerHints, HintsKeepTheirEdgesAndTheNodesTheySitOn)
{
    struct Row {
        const char* label;
        double y, e;
        bool ghost;
        int centreNode, extensionNode; // -1 free, else the stem's node index
        double v, dv;
        const char* p0;
        const char* p1;
    };
    const Row rows[] = {
        {"stem on nodes", 0, 80, false, 0, 3, 0, 80, "0", "3"},
        {"stem drawn downwards is turned round", 80, -80, false, 3, 0, 0, 80, "0", "3"},
        {"free stem", 200, 30, false, -1, -1, 200, 30, "", ""},
        {"stem with a free extension", 0, 80, false, 0, -1, 0, 80, "", ""},
        {"top ghost", 80, 21, true, 3, -1, 101, -21, "3", "-1"},
        {"bottom ghost", 0, -20, true, 0, -1, 0, -20, "0", "-2"},
        {"free ghost", 300, 21, true, -1, -1, 321, -21, "", ""},
    };
    for (const Row& r : rows) {
        ovGuideLine g = hintAt(r.y, r.e, r.ghost);
        if (r.centreNode >= 0)
            g.setCenterNode(node(r.centreNode), false);
        if (r.extensionNode >= 0)
            g.setExtensionNode(node(r.extensionNode));
        // Rows with nodes put their line where the node stands (the stem's corners at y 0 and 80).
        ts::Layer out = target;
        layer.fillTsHints({g}, &out, true, QTransform());
        ASSERT_EQ(out.hints.size(), 1u) << r.label;
        const ts::Hint& h = out.hints[0];
        EXPECT_TRUE(h.horizontal) << r.label;
        EXPECT_DOUBLE_EQ(h.v, r.v) << r.label;
        EXPECT_DOUBLE_EQ(h.dv, r.dv) << r.label;
        EXPECT_EQ(std::string(h.point0), r.p0) << r.label;
        EXPECT_EQ(std::string(h.point1), r.p1) << r.label;

        ts::Layer loose = target;
        layer.fillTsHints({g}, &loose, false, QTransform());
        ASSERT_EQ(loose.hints.size(), 1u);
        EXPECT_TRUE(std::string(loose.hints[0].point0).empty()) << r.label << ": no node links unless asked";
    }
}

TEST_F(LayerHints, EqualHintsOnceVerticalHintsAndTransforms)
{
    ts::Layer out = target;
    ovGuideLine vertical({100, 0}, {100, 100}, slVertical, gsGlyphGuideline);
    vertical.setIsHint(true);
    // The normal of an upward line points left: the extension lies left of it.
    vertical.setExtensionPoint({60, 0}, false);
    ovGuideLine neither({0, 0}, {10, 10}, 0, gsGlyphGuideline);
    neither.setIsHint(true);
    layer.fillTsHints({hintAt(200, 30, false), hintAt(200, 30, false), vertical, neither}, &out, true, QTransform());
    ASSERT_EQ(out.hints.size(), 2u) << "equal hints once, a slanted line none";
    EXPECT_FALSE(out.hints[1].horizontal);
    EXPECT_DOUBLE_EQ(out.hints[1].v, 100);
    EXPECT_DOUBLE_EQ(out.hints[1].dv, 40);

    // Scaled and moved: the hint follows; rotated: it stays in layer coordinates.
    ts::Layer scaled = target, rotated = target;
    layer.fillTsHints({hintAt(200, 30, false)}, &scaled, false, QTransform(1, 0, 0, 2, 0, 10));
    ASSERT_EQ(scaled.hints.size(), 1u);
    EXPECT_DOUBLE_EQ(scaled.hints[0].v, 410);
    EXPECT_DOUBLE_EQ(scaled.hints[0].dv, 60);
    QTransform turn;
    turn.rotate(30);
    layer.fillTsHints({hintAt(200, 30, false)}, &rotated, false, turn);
    ASSERT_EQ(rotated.hints.size(), 1u);
    EXPECT_DOUBLE_EQ(rotated.hints[0].v, 200);
    EXPECT_DOUBLE_EQ(rotated.hints[0].dv, 30);

    layer.fillTsHints({hintAt(200, 30, false)}, nullptr, true, QTransform());
}

} // namespace

// Layer kinds by name and flags, the layers derived ones are drawn from, image layers, and the
// automatic wireframe colours.
#include "model/shapes/shapes_helpers.h"

#include "model/ovglyph.h"
#include "model/ovlayer.h"
#include "model/preferences/ovpreferences.h"

#include <gtest/gtest.h>

namespace {

class LayerKinds : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerKinds, KindsByNameInEitherCase)
{
    struct Case {
        const char* name;
        bool mask, img, body, instance;
    };
    const std::vector<Case> cases = {
        {"mask", true, false, false, false},       {"Mask.Bold", true, false, false, false},
        {"mask.", true, false, false, false},      {"img", false, true, false, false},
        {"img.Bold", false, true, false, false},   {"bw.Bold", false, false, false, false},
        {"#instance", false, false, false, true},  {"body", false, false, true, false},
        {"|temp|Bold", false, false, false, false}, {"Bold@2", false, false, false, false},
        {"Bold#copy", false, false, false, false}, {"body#1", false, false, false, false},
        {"Regular", false, false, false, false},
    };
    for (const Case& c : cases)
        for (const QString& name : {QString(c.name), QString(c.name).toUpper(), QString(c.name).toLower()}) {
            SCOPED_TRACE(name.toStdString());
            ovLayer l = ovLayer::createInstance();
            l.setName(name);
            EXPECT_EQ(l.isMaskLayer(), c.mask);
            EXPECT_EQ(l.isImgLayer(), c.img);
            EXPECT_EQ(l.isBodyLayer(), c.body);
            EXPECT_EQ(l.isInstance(), c.instance);
            EXPECT_EQ(l.isMaskService(), c.mask);
        }
    EXPECT_FALSE(ovLayer().isMaskLayer());
    EXPECT_FALSE(ovLayer().isInstance());
}

TEST_F(LayerKinds, GeneratedAutomaticAndVirtualLayers)
{
    struct Case {
        const char* name;
        bool automatic;
        const char* parent;
        const char* source;
        bool isAuto, generated, isVirtual;
    };
    const std::vector<Case> cases = {
        {"plain", false, "", "", false, false, false},
        {"from a recipe", true, "", "", true, true, false},
        {"from another layer", true, "Regular", "", false, true, false},
        {"at a location", false, "", "wght=500", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovLayer l = ovLayer::createInstance();
        l.setAutoLayer(c.automatic);
        l.d()->parentLayer = QString::fromUtf8(c.parent);
        l.setVirtualSource(QString::fromUtf8(c.source));
        EXPECT_EQ(l.isAutoLayer(), c.isAuto);
        EXPECT_EQ(l.isGenerated(), c.generated);
        EXPECT_EQ(l.isVirtualLayer(), c.isVirtual);
    }
}

class LayerRelations : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        glyph = ovGlyph::createInstance();
        for (const char* n : {"Regular", "Bold", "Body", "mask.Bold", "bw.Bold", "Bold.1", "img.Bold", "mask.Bold.2"})
            add(n);
    }
    void TearDown() override
    {
        glyph = ovGlyph();
        ovGlyph::destroyStaticData();
    }
    ovLayer add(const char* name)
    {
        ovLayer l = ovLayer::createInstance();
        l.setName(QString::fromUtf8(name));
        glyph.addLayer(l, false, false, false);
        return l;
    }
    ovLayer layer(const char* name) const { return glyph.findLayer(QString::fromUtf8(name)); }
    ovGlyph glyph;
};

TEST_F(LayerRelations, RootLayers)
{
    struct Case {
        const char* layer;
        const char* root; // empty: none
    };
    const std::vector<Case> cases = {
        {"mask.Bold", "Bold"}, {"bw.Bold", "Bold"}, {"Bold.1", "Bold"}, {"img.Bold", "Bold"},
        {"mask.Bold.2", "Bold"}, {"Bold", ""}, {"Regular", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const ovLayer l = layer(c.layer);
        ASSERT_TRUE(l.isValid());
        const ovLayer root = l.rootLayer();
        if (*c.root)
            EXPECT_EQ(root.name(), QString::fromUtf8(c.root));
        else
            EXPECT_FALSE(root.isValid());
    }
    ovLayer loose = ovLayer::createInstance();
    loose.setName("mask.Bold");
    EXPECT_FALSE(loose.rootLayer().isValid()) << "no glyph";
    EXPECT_FALSE(add(".hidden").rootLayer().isValid()) << "the only dot is the first character";
}

TEST_F(LayerRelations, ImageLayers)
{
    EXPECT_EQ(layer("img.Bold").getImgLayer(false).name(), QStringLiteral("Bold"));
    EXPECT_EQ(layer("Bold").getImgLayer(false).name(), QStringLiteral("img.Bold"));
    EXPECT_FALSE(layer("Regular").getImgLayer(false).isValid());
    const ovLayer body = layer("Body");
    const ovLayer img = body.getImgLayer(true);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.name(), QStringLiteral("img"));
    EXPECT_EQ(img.getImgLayer(false).impl(), body.impl());
    EXPECT_EQ(body.getImgLayer(true).impl(), img.impl()) << "found, not made again";
}

TEST_F(LayerKinds, AutomaticWireframeColours)
{
    EXPECT_EQ(ovLayer::auto_wireframe_color(0).name(), QStringLiteral("#bac000"));
    EXPECT_EQ(ovLayer::auto_wireframe_color(10).name(), QStringLiteral("#26d283"));
    EXPECT_EQ(ovLayer::auto_wireframe_color(263).name(), QStringLiteral("#7f73ea"));
    const QColor past = ovLayer::auto_wireframe_color(264);
    EXPECT_NEAR(past.hsvHueF(), 120.0 / 360.0, 1e-4);
    EXPECT_NEAR(past.valueF(), 0.7, 1e-4);
    EXPECT_DOUBLE_EQ(past.hsvSaturationF(), 1.0);
    // The table's colours differ from their neighbours.
    for (int i = 1; i < 264; ++i)
        EXPECT_NE(ovLayer::auto_wireframe_color(i), ovLayer::auto_wireframe_color(i - 1)) << i;
}

} // namespace

namespace {

class LayerSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

TEST_F(LayerSharing, CompositeAndComponentLayersCountOrdinaryUsersOnly)
{
    ovGlyph a = ovGlyph::createInstance();
    a.setName("a");
    ovGlyph b = ovGlyph::createInstance();
    b.setName("b");
    ovLayer la = ovLayer::createInstance();
    a.addLayer(la, false, false, false);
    ovLayer lb = ovLayer::createInstance();
    b.addLayer(lb, false, false, false);

    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(10, 0));
    c.addNode(ts::Node::On, ts::Point(0, 10));
    ovShapeData shared;
    shared.addContour(ovContour(c));
    shared.setName("a");
    la.addShape(ovShape(shared, false));
    EXPECT_FALSE(la.isComposite()) << "one user";
    EXPECT_FALSE(la.isComponent());

    ovLayer generated = ovLayer::createInstance();
    generated.setAutoLayer(true);
    b.addLayer(generated, false, false, false);
    generated.addShape(ovShape(shared, true));
    EXPECT_FALSE(la.isComposite()) << "a user on an automatic layer does not count";

    lb.addShape(ovShape(shared, true));
    EXPECT_TRUE(la.isComposite());
    EXPECT_TRUE(lb.isComposite());
    EXPECT_TRUE(la.isComponent()) << "named as its glyph and used elsewhere";
    EXPECT_FALSE(lb.isComponent()) << "named as another glyph";
    ovLayer loose = ovLayer::createInstance();
    loose.addShape(ovShape(shared, true));
    EXPECT_FALSE(loose.isComposite()) << "no glyph";
}

TEST_F(LayerKinds, ColourIndexAndFlags)
{
    ovLayer l = ovLayer::createInstance();
    l.setWireframeColorIx(5);
    EXPECT_EQ(l.wireframeColorIx(), 5);
    l.setWireframeColorAuto(3);
    EXPECT_EQ(l.wireframeColorIx(), -1) << "a colour set resets the index";
    EXPECT_EQ(l.wireframeColor(), ovLayer::auto_wireframe_color(3));
    EXPECT_TRUE(l.setWireframe(true));
    EXPECT_FALSE(l.setWireframe(true));
    EXPECT_FALSE(l.hasNote());
    l.setNote("x");
    EXPECT_TRUE(l.hasNote());
    EXPECT_FALSE(l.hasTTData());
    EXPECT_FALSE(ovLayer().setWireframe(true));
}

} // namespace

namespace {

TEST_F(LayerSharing, EditTargets)
{
    ovGlyph g = ovGlyph::createInstance();
    QList<ovLayer> made;
    for (const char* n : {"Regular", "Bold", "mask", "guides"}) {
        ovLayer l = ovLayer::createInstance();
        l.setName(QString::fromUtf8(n));
        g.addLayer(l, false, false, false);
        made.append(l);
    }
    made[2].setService(true);
    made[3].setService(true);
    const bool matchBefore = ovPreferences::_editorMatch;
    const unsigned kindsBefore = ovPreferences::_match;
    ovPreferences::_editorMatch = true;
    ovPreferences::_match = 2;
    struct Case {
        const char* name;
        int active;
        unsigned kinds;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"matching kinds", 0, 2, {0, 1}},
        {"matching kinds with the mask active", 2, 2, {0, 1, 2}},
        {"other kinds", 1, 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g.setActiveLayer(made[c.active], false);
        QList<ovLayer> list;
        ovLayer::buildLayersList(c.kinds, g, list);
        QList<ovLayer> expected;
        for (int i : c.expected)
            expected.append(made[i]);
        EXPECT_EQ(list, expected);
    }
    ovPreferences::_editorMatch = false;
    QList<ovLayer> list{made[3]};
    ovLayer::buildLayersList(2, g, list);
    EXPECT_EQ(list, QList<ovLayer>{made[1]}) << "matching off: the active layer only";
    ovLayer::buildLayersList(2, ovGlyph(), list);
    EXPECT_TRUE(list.isEmpty());
    ovPreferences::_editorMatch = matchBefore;
    ovPreferences::_match = kindsBefore;
}

} // namespace

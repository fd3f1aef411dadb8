// Layer kinds by name and flags, the layers derived ones are drawn from, image layers, and the
// automatic wireframe colours.
#include "model/shapes/shapes_helpers.h"

#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

namespace {

// Checks how a layer's name, flags and surrounding glyph decide what it counts as, which other
// layer it is paired with and how it is shown. Most tests walk a table whose rows hold an input
// beside its expected answers, with SCOPED_TRACE naming the failing row. Questions about one layer
// run on layers outside any glyph, while roots, images, masks and masters are looked up among the
// layers of a glyph. Fixtures that hold a glyph create it after the static glyph data and let go
// of it before that data is destroyed. Some tests set global preferences, so the order of steps
// inside them matters.
class LayerKinds : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

// A row passes only if its name gives the same answers as written, in upper and in lower case.
// "mask" and "img" count alone or before a dot, and "mask." shows that nothing need follow the
// dot. "body#1" is no body layer and "Bold#copy" no instance, so containing the word or the sign
// is not enough.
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
            // No service flag is set in this test, so a mask name by itself must satisfy
            // isMaskService.
            EXPECT_EQ(l.isMaskService(), c.mask);
        }
    // A handle that did not come from createInstance must answer false here rather than fail.
    EXPECT_FALSE(ovLayer().isMaskLayer());
    EXPECT_FALSE(ovLayer().isInstance());
}

// The automatic flag loses to a parent: the third row sets it together with the parent "Regular",
// and isAutoLayer turns false while isGenerated stays true. A virtual source makes a layer
// generated without the flag.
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

// Gives each test a new glyph with eight layers whose names differ by prefix and number, so that
// lookups by name have both matches and near misses to choose from.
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
        // The member's own destructor runs after TearDown, which would be too late, so the handle
        // is emptied here before the static data goes.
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

// Finding the root strips the prefix and the number in one go: "mask.Bold.2" leads to "Bold", not
// to "Bold.2" or "mask.Bold". A layer that is already a root gives an invalid layer instead of
// itself, so callers must test the result before using it.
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
    // The name alone would lead to "Bold", as in the table above; what is lacking is a glyph to
    // search.
    ovLayer loose = ovLayer::createInstance();
    loose.setName("mask.Bold");
    EXPECT_FALSE(loose.rootLayer().isValid()) << "no glyph";
    EXPECT_FALSE(add(".hidden").rootLayer().isValid()) << "the only dot is the first character";
}

// The pairing works from image to layer and from layer to image. With false the call is a lookup
// that may come back invalid, as for "Regular"; with true it creates the image layer if there is
// none.
TEST_F(LayerRelations, ImageLayers)
{
    EXPECT_EQ(layer("img.Bold").getImgLayer(false).name(), QStringLiteral("Bold"));
    EXPECT_EQ(layer("Bold").getImgLayer(false).name(), QStringLiteral("img.Bold"));
    EXPECT_FALSE(layer("Regular").getImgLayer(false).isValid());
    // The body layer gets a plain "img", not "img.Body". Comparing impl() tests that both handles
    // stand for the same layer, which equal names would not prove, and the second call with true
    // must return the first image instead of adding another.
    const ovLayer body = layer("Body");
    const ovLayer img = body.getImgLayer(true);
    ASSERT_TRUE(img.isValid());
    EXPECT_EQ(img.name(), QStringLiteral("img"));
    EXPECT_EQ(img.getImgLayer(false).impl(), body.impl());
    EXPECT_EQ(body.getImgLayer(true).impl(), img.impl()) << "found, not made again";
}

// Indexes 0 to 263 read the table and 264 is the first one past it. There the expected colour is a
// hue of 120 degrees (120 / 360 = 0.3333) at full saturation and value 0.7, a mid green. QColor
// stores its components as 16-bit integers, so hue and value are compared with a tolerance.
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

// Holds no glyph of its own: the tests make theirs as local variables, which are gone before
// TearDown destroys the static data.
class LayerSharing : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// Adds users of one shape step by step and watches the answers change. The first user is on glyph
// a, the second on an automatic layer of b, the third on an ordinary layer of b. The third is the
// one that brings the ordinary users to two and makes both layers composite.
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
    // Each shape added below is built from this one object, which makes their layers users of the
    // same data. Its name equals that of glyph a, and this later separates la, a component, from
    // lb, which is composite but no component.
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
    // By now the data has two ordinary users, so the lack of a glyph is what keeps this layer from
    // being composite.
    ovLayer loose = ovLayer::createInstance();
    loose.addShape(ovShape(shared, true));
    EXPECT_FALSE(loose.isComposite()) << "no glyph";
}

TEST_F(LayerKinds, ColourIndexAndFlags)
{
    ovLayer l = ovLayer::createInstance();
    // An index and a colour exclude each other. setWireframeColorAuto(3) stores the colour that
    // belongs to 3 and leaves -1 as the index, so the 3 cannot be read back.
    l.setWireframeColorIx(5);
    EXPECT_EQ(l.wireframeColorIx(), 5);
    l.setWireframeColorAuto(3);
    EXPECT_EQ(l.wireframeColorIx(), -1) << "a colour set resets the index";
    EXPECT_EQ(l.wireframeColor(), ovLayer::auto_wireframe_color(3));
    // The return value tells whether anything changed: true on the first call, false when the flag
    // already has that value, and false again further down for a layer without data.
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

// buildLayersList collects the layers an edit applies to. With matching on and _match at 2, asking
// for kinds 2 gives the ordinary layers plus the active one, while asking for kinds 1 gives the
// active layer alone.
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
    // The handles in made refer to the layers already in the glyph. As service layers, "mask" and
    // "guides" stay out of the list unless active, which the second row shows for the mask.
    made[2].setService(true);
    made[3].setService(true);
    // These preferences are static and outlive the test, so the old values are kept for the end.
    // The checks in between are EXPECT, not ASSERT, so a failed one still lets the function reach
    // the lines that restore them.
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
        // QList compares element by element, so order counts: an active mask comes last, in its
        // place within the glyph, and is not moved to the front.
        EXPECT_EQ(list, expected);
    }
    // The last row left "Bold" active, hence made[1]. The list starts out holding "guides" to show
    // that old contents are replaced, not added to, and the empty glyph then clears it again.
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

namespace {

// Starts from an empty glyph, because the number and order of layers are part of what these tests
// check.
class LayerMasks : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        glyph = ovGlyph::createInstance();
    }
    void TearDown() override
    {
        glyph = ovGlyph();
        ovGlyph::destroyStaticData();
    }
    // The returned handle stays tied to the layer inside the glyph, so tests can change the layer
    // through it afterwards and see the effect through the glyph.
    ovLayer add(const char* name, bool service = false, bool visible = true)
    {
        ovLayer l = ovLayer::createInstance();
        l.setName(QString::fromUtf8(name));
        l.setService(service);
        l.setVisible(visible);
        glyph.addLayer(l, false, false, false);
        return l;
    }
    int indexOf(const ovLayer& l) const { return glyph.layers(false)->indexOf(l); }
    ovGlyph glyph;
};

// The two directions are not exact inverses. "Body" and "Bold.1" find "mask" and "mask.Bold", but
// those masks lead back to "Regular" and "Bold". Code that goes to a mask and back may therefore
// end on another layer.
TEST_F(LayerMasks, MasksFoundBothWays)
{
    for (const char* n : {"Regular", "Bold", "Bold.1", "Body", "Light"})
        add(n);
    for (const char* n : {"mask.Bold", "mask", "MASK.regular"})
        add(n, true);
    struct Case {
        const char* layer;
        const char* mask; // empty: none
    };
    const std::vector<Case> cases = {
        {"Bold", "mask.Bold"},
        {"Bold.1", "mask.Bold"}, // no mask.Bold.1: the mask of the layer before the dot
        {"Regular", "MASK.regular"},
        {"Body", "mask"}, // the body layer of a font without a single master
        {"Light", ""},
        {"mask.Bold", "Bold"},
        {"MASK.regular", "Regular"},
        {"mask", "Regular"}, // two or more ordinary layers, no default master
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        const ovLayer found = glyph.findLayer(QString::fromUtf8(c.layer)).getMaskLayer(false);
        if (*c.mask)
            EXPECT_EQ(found.name(), QString::fromUtf8(c.mask));
        else
            EXPECT_FALSE(found.isValid());
    }
    // Five layers and three masks make 8, so even the failed lookup for "Light" added nothing.
    EXPECT_EQ(glyph.layers(false)->size(), 8) << "nothing made without create";
    EXPECT_FALSE(ovLayer::createInstance().getMaskLayer(true).isValid()) << "no glyph";
}

// Follows one glyph as it grows. While it has a single layer, the new mask is called plain "mask"
// and that layer is hidden; once there are more, the mask carries its layer's name and nothing is
// hidden.
TEST_F(LayerMasks, MaskOfTheOnlyLayerAndOfOneOfMany)
{
    const ovLayer regular = add("Regular");
    // The width is set before the mask exists, so finding 640 on the mask shows that it is taken
    // over on creation.
    regular.setAdvanceWidth(640);
    const ovLayer mask = regular.getMaskLayer(true);
    ASSERT_TRUE(mask.isValid());
    EXPECT_EQ(mask.name(), QStringLiteral("mask"));
    EXPECT_EQ(indexOf(mask), 0);
    EXPECT_EQ(indexOf(regular), 1);
    EXPECT_TRUE(mask.isService());
    EXPECT_TRUE(mask.isWireframe());
    EXPECT_EQ(mask.wireframeColor(), ovLayer::maskWireframeColor());
    EXPECT_EQ(mask.wireframeColorIx(), -1);
    EXPECT_TRUE(mask.hasAdvanceWidth());
    EXPECT_EQ(mask.advanceWidth(), 640);
    EXPECT_FALSE(regular.isVisible()) << "the only layer gives way to its mask";
    // Regular is shown again by hand so that a repeated request would be caught if it hid the
    // layer a second time.
    regular.setVisible(true);
    EXPECT_EQ(regular.getMaskLayer(true).impl(), mask.impl());
    EXPECT_TRUE(regular.isVisible()) << "one mask and one layer: the mask comes back unchanged";
    EXPECT_EQ(mask.getMaskLayer(false).impl(), regular.impl());

    const ovLayer bold = add("Bold");
    const ovLayer boldMask = bold.getMaskLayer(true);
    EXPECT_EQ(boldMask.name(), QStringLiteral("mask.Bold"));
    EXPECT_EQ(indexOf(boldMask) + 1, indexOf(bold)) << "placed before its layer";
    EXPECT_TRUE(bold.isVisible()) << "more than one layer: visibility stays";
    EXPECT_TRUE(boldMask.isWireframe());
    // Two layers with one mask each make 4, which confirms that the second request for Regular's
    // mask added none.
    EXPECT_EQ(glyph.layers(false)->size(), 4);
}

// isVisibleA goes beyond the layer's own flag: being active shows a hidden layer, and a mask also
// depends on the layer its name leads to. That search differs from rootLayer, which takes
// "mask.Bold.2" to "Bold"; here a visible "Bold" does not show it.
TEST_F(LayerMasks, MasksShowWithTheirLayers)
{
    const ovLayer regular = add("Regular");
    add("Bold");
    add("Light", false, false);
    add("Semi.alt");
    add("mask.Bold", true);
    add("mask.bold:wght=700", true);
    add("mask.Light", true);
    add("mask.Semi", true);
    add("mask", true);
    add("mask.Bold.2", true);
    add("mask.Regular", true, false);
    add("mask.Gone", true);
    add("#instance");
    glyph.setActiveLayer(regular, false);
    // Hidden and active at once, Regular separates isVisibleA from isVisible. The row for the
    // plain "mask" rests on this state too.
    regular.setVisible(false);
    struct Case {
        const char* layer;
        bool shown;
    };
    const std::vector<Case> cases = {
        {"Regular", true}, // active, though hidden
        {"Bold", true},
        {"Light", false},
        {"mask.Bold", true},
        {"mask.bold:wght=700", true}, // the location part is not part of the root
        {"mask.Light", false},        // its layer is hidden
        {"mask.Semi", true},          // a visible layer named Semi before its dot
        {"mask", true},               // the first ordinary layer, shown as the active one
        {"mask.Bold.2", false},       // no layer Bold.2, and none cut to it
        {"mask.Regular", false},      // hidden itself
        {"mask.Gone", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layer);
        EXPECT_EQ(glyph.findLayer(QString::fromUtf8(c.layer)).isVisibleA(), c.shown);
    }
    const ovLayer instance = glyph.findLayer("#instance");
    // Being active is enough to show the hidden Regular but not the instance layer, which stays
    // hidden as long as this preference is off.
    const bool before = ovPreferences::_editorInstanceLayer;
    ovPreferences::_editorInstanceLayer = false;
    EXPECT_FALSE(instance.isVisibleA());
    glyph.setActiveLayer(instance, false);
    EXPECT_FALSE(instance.isVisibleA()) << "hidden even when active";
    ovPreferences::_editorInstanceLayer = true;
    EXPECT_TRUE(instance.isVisibleA());
    ovPreferences::_editorInstanceLayer = before;
    EXPECT_FALSE(ovLayer().isVisibleA());
}

// The joining sign depends on the part that follows: "+" before a mark, "_" before a letter. So o,
// circumflex.cap, i becomes "o+circumflex.cap" and then "o+circumflex.cap_i". The recipe is empty
// when a mark comes first, when a part is a plain contour shape, or when there are no parts.
TEST_F(LayerMasks, RecipesFromComponents)
{
    const ovPackage package = ovPackage::createInstance();
    // The test creates no glyphs with these names, so the recipe has to come from the names the
    // shapes carry.
    auto component = [](const char* name) {
        ovShape s = ovShape::createInstance();
        s.setShapeBuilder(ovCompositeShapesBuilder());
        s.shapeData().setComponentGlyph(QString::fromUtf8(name));
        return s;
    };
    struct Case {
        std::vector<const char*> parts; // "" for a plain contour shape
        const char* recipe;
    };
    const std::vector<Case> cases = {
        {{"a", "acutecomb"}, "a+acutecomb"},
        {{"f", "i"}, "f_i"},
        {{"f", "f", "i"}, "f_f_i"},
        {{"o", "circumflex.cap", "i"}, "o+circumflex.cap_i"},
        {{"acutecomb"}, ""},
        {{"caron", "a"}, ""},
        {{"a", ""}, ""},
        {{""}, ""},
        {{}, ""},
    };
    for (const Case& c : cases) {
        ovLayer l = ovLayer::createInstance();
        std::string trace;
        for (const char* p : c.parts) {
            l.addShape(*p ? component(p) : ovShape::createInstance());
            trace += std::string(p) + " ";
        }
        SCOPED_TRACE(trace);
        EXPECT_EQ(l.autoRecipe(package), QString::fromUtf8(c.recipe));
    }
    ovLayer l = ovLayer::createInstance();
    l.addShape(component("a"));
    EXPECT_TRUE(l.autoRecipe(ovPackage()).isEmpty()) << "no font";
}

} // namespace

namespace {

// Three separate reasons lead to a wireframe: the layer's own flag, being an instance layer that
// is not active, or being an inactive master while the preference is on. The first two hold with
// the preference off, as the last two rows show.
TEST_F(LayerMasks, InactiveMastersDrawAsWireframes)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    // Both pointers are used again below, so remove() must come after the package has been built
    // around them.
    style->remove();
    font->remove();
    style->axes.masters.emplace_back("Regular", 1, ts::DesignPosition{400});
    style->axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700});
    const ovPackage fontObject(package.get());
    glyph.setTsPackage(package.get());
    const ovLayer regular = add("Regular");
    add("Bold");
    add("|temp|Bold@2");
    add("Sketch");
    add("mask.Bold", true);
    add("#instance");
    add("Outline").setWireframe(true);
    glyph.setActiveLayer(regular, false);

    const bool before = ovPreferences::_editorInactiveWireframe;
    struct Case {
        const char* layer;
        bool preference;
        bool wireframe;
    };
    const std::vector<Case> cases = {
        {"Regular", true, false}, // active
        {"Bold", true, true},
        {"|temp|Bold@2", true, true},
        {"Bold", false, false},
        {"Sketch", true, false}, // not a master
        {"mask.Bold", true, false},
        {"#instance", false, true}, // not the one being edited
        {"Outline", false, true},   // its own flag
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layer) + (c.preference ? " (on)" : " (off)"));
        ovPreferences::_editorInactiveWireframe = c.preference;
        EXPECT_EQ(glyph.findLayer(QString::fromUtf8(c.layer)).isWireframeInactive(), c.wireframe);
    }
    ovPreferences::_editorInactiveWireframe = true;
    const ovLayer instance = glyph.findLayer("#instance");
    glyph.setActiveLayer(instance, false);
    EXPECT_FALSE(instance.isWireframeInactive()) << "the instance being edited";
    EXPECT_TRUE(regular.isWireframeInactive());
    // Regular is still inactive and the preference still on, so the removals alone change the
    // answer. "|temp|Bold@2" has to go as well, since it counts as a master layer beside Regular.
    glyph.removeLayer(glyph.findLayer("Bold"));
    glyph.removeLayer(glyph.findLayer("|temp|Bold@2"));
    EXPECT_FALSE(regular.isWireframeInactive()) << "the only master layer";
    ovPreferences::_editorInactiveWireframe = before;
    // The glyph belongs to the fixture and outlives the local package, so its raw pointer must be
    // cleared before the package is destroyed on return.
    glyph.setTsPackage(nullptr);
}

// Each row is asked twice. Going from 129 to 1 drops 128, and with it both the style words and the
// location parts, so "Sketch:wt=550" stops being a master while "Bold", a master of the font,
// remains one.
TEST_F(LayerMasks, MasterLayersByFontMasterStyleWordsOrLocation)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    style->axes.masters.emplace_back("Light", 1, ts::DesignPosition{300});
    style->axes.masters.emplace_back("Bold", 2, ts::DesignPosition{700});
    const ovPackage fontObject(package.get());
    glyph.setTsPackage(package.get());
    const unsigned before = ovPreferences::_variationsInterpretLayerName;

    struct Case {
        const char* name;
        bool master;        // with the default preference (style words count)
        bool masterNoWords; // with style words turned off
    };
    const std::vector<Case> cases = {
        {"Bold", true, true},                 // a master of the font
        {"|temp|Bold", true, true},           // the temporary prefix is stripped
        {"Bold@3", true, true},
        {"Bold.1:wd=75", true, false},        // ".1" is no style word, but the location part reads
        {"Sketch:wt=550", true, false},
        {"Sketch:wt=abc", false, false},
        {"SemiBold Condensed", true, false},  // style words only
        {"Bold Italic", true, false},
        {"Sans-Regular", true, false},
        {"Sketch", false, false},
        {"My Bold", false, false},
        {"#instance", false, false},
        {"Regular 12 Mar 21, 14:30", false, false}, // a backup copy
        {"mask.Bold", false, false},          // masks never are
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ovLayer l = add(c.name);
        ovPreferences::_variationsInterpretLayerName = 129;
        EXPECT_EQ(l.isMasterLayer(true), c.master);
        ovPreferences::_variationsInterpretLayerName = 1;
        l.resetMasters(); // a preference change alone keeps the cached answer
        EXPECT_EQ(l.isMasterLayer(true), c.masterNoWords);
        // For "Bold" the last answer was true and no reset follows, so the service flag has to win
        // over what is cached.
        l.setService(true);
        EXPECT_FALSE(l.isMasterLayer(true)) << "service layer";
    }
    ovPreferences::_variationsInterpretLayerName = before;
    glyph.setTsPackage(nullptr);
}

} // namespace

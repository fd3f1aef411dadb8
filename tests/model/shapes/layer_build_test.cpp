// Building layers from glyph components: component shapes or copies of the bases (grouped or
// merged), accents set on their bases by anchor slots, anchors and guides carried over, colours,
// the advance taken from the components, metric expressions applied again; and every composite
// glyph of a real font rebuilt from its components to the outline fontTools draws.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/layer/glyphcomponent.h"
#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovpinpoint.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QTextStream>

#include <map>
#include <memory>

namespace {

// Small box-drawn base glyphs are put into a test package, a list of components is handed to
// setGlyphComponents on a target layer, and the resulting shapes, anchors, guides, hints and
// advance are compared with hand-worked numbers. The fixture switches two import preferences off
// for each test and puts them back afterwards, so a test that wants component shapes turns them on
// itself, before it builds. Bases must be registered first, because components find them by glyph
// name. The last suite rebuilds the composites of an installed font in both modes and lets a
// Python script compare the exported outlines.
ovShape boxShape(double x, double y, double w, double h)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y));
    c.addNode(ts::Node::On, ts::Point(x + w, y + h));
    c.addNode(ts::Node::On, ts::Point(x, y + h));
    return ovShape(ts::Shape(c));
}

// The default width scale of 1 passes the base's advance on unchanged; the tests use 0 and 0.5 to
// see it suppressed or halved.
GlyphComponent part(const char* name, const QTransform& t = QTransform(), double widthScale = 1)
{
    GlyphComponent c(name, false);
    c.transform = t;
    c.width_scale = widthScale;
    return c;
}

// Every contour's points placed on the layer, shape by shape and through groups.
QList<QPointF> placedPoints(const QList<ovShape>& shapes, const QTransform& parent = QTransform())
{
    QList<QPointF> out;
    for (const ovShape& s : shapes) {
        // Qt applies the left factor first, so a shape's own placement comes before that of its
        // group. A box corner at (0, 0) inside a group moved by 600 lands on (600, 0).
        const QTransform t = s.transform() * parent;
        // Only real groups are descended into. A component shape is read through its own contours
        // instead, even if it reports included shapes.
        if (s.includesCount() > 0 && !s.isComponent()) {
            out << placedPoints(s.includesList(), t);
            continue;
        }
        // The contour list is a pointer that may be null; such a shape adds no points.
        if (const QList<ovContour>* cs = s.contours())
            for (const ovContour& c : *cs)
                for (int i = 0; i < c.nodesCount(); ++i)
                    out << t.map(c.at(i).point());
    }
    return out;
}

// The preferences are static and outlive a test, so their values are saved here and restored on
// the way out; otherwise a test that turns one on would change how the following tests build.
class LayerBuild : public ComponentFontTest {
protected:
    void SetUp() override
    {
        ComponentFontTest::SetUp();
        components = ovPreferences::_importComponents;
        lock = ovPreferences::_importLockComposites;
        ovPreferences::_importComponents = false;
        ovPreferences::_importLockComposites = false;
    }
    void TearDown() override
    {
        ovPreferences::_importComponents = components;
        ovPreferences::_importLockComposites = lock;
        ComponentFontTest::TearDown();
    }
    // Adds a new layer to the named glyph and creates the glyph on the first request. A second
    // call with the same glyph and another layer name gives that glyph a further layer, which the
    // advance test relies on for "other".
    ovLayer layerOf(const QString& glyph, const QString& layer = QStringLiteral("Regular"))
    {
        ovGlyph g;
        if (glyphs.count(glyph)) {
            g = glyphs[glyph];
        } else {
            // The raw pointer goes to the package's font and is not deleted here.
            auto* tsg = new ts::Glyph(glyph.toStdString());
            package->font->addGlyph(tsg);
            g = ovGlyph(tsg, package.get());
            // The glyph is made in memory and has no outline data waiting to be read, so it is
            // marked as needing no import.
            g.d()->needImport = false;
            // The map entry is what makes a later call find this glyph rather than add a second
            // one of the same name.
            glyphs[glyph] = g;
        }
        ovLayer l = ovLayer::createInstance();
        l.setName(layer);
        g.addLayer(l, true, false, true);
        return l;
    }
    // A base glyph drawn by boxes side by side, with its advance.
    ovLayer base(const QString& glyph, int boxes, double advance)
    {
        const ovLayer l = layerOf(glyph);
        // Boxes are 50 wide and start every 100 units, so two boxes span 0 to 150 with a gap
        // between 50 and 100.
        for (int i = 0; i < boxes; ++i)
            l.addShape(boxShape(i * 100, 0, 50, 50));
        l.setAdvanceWidth(advance);
        return l;
    }
    // The returned anchor refers to the one on the layer: a test that moves it afterwards moves
    // the base's anchor as well.
    static ovPinPoint anchor(const ovLayer& l, const char* name, double x, double y, bool cloud = true)
    {
        ovPinPoint p(QPointF(x, y), FreePosition);
        p.setName(QString::fromUtf8(name));
        p.setCloudEnabled(cloud);
        l.addAnchor(p);
        return p;
    }
    // A missing anchor yields a point that no test places, so a comparison fails with visible
    // numbers instead of reading an invalid anchor.
    static QPointF anchorAt(const ovLayer& l, const char* name)
    {
        const ovPinPoint p = l.findAnchor(QString::fromUtf8(name));
        return p.isValid() ? p.point() : QPointF(-9999, -9999);
    }

    // These initial values don't matter to the tests, since SetUp overwrites both with the current
    // preferences.
    bool components = true;
    bool lock = false;
};

TEST_F(LayerBuild, AnEmptyListLeavesNoContentNoAnchorsNoGuidesAndTheRoundedWidth)
{
    const ovLayer l = base(QStringLiteral("X"), 2, 500);
    anchor(l, "top", 10, 10);
    ts::Guide g;
    g.init(300, true);
    l.tsRestEdit()->guides.push_back(g);
    // The list is empty, yet the call succeeds and clears what the layer held: two boxes, an
    // anchor and a guide. The given width of 2.5 is rounded up to 3.
    ASSERT_TRUE(l.setGlyphComponents({}, 2.5, handle, false, 0));
    EXPECT_EQ(l.shapesCount(ShapeContours), 0);
    EXPECT_EQ(l.countAnchors(), 0);
    EXPECT_TRUE(l.tsRest()->guides.empty());
    EXPECT_EQ(l.advanceWidth(), 3);
    ASSERT_TRUE(l.setGlyphComponents({}, 0, handle, false, 0));
    EXPECT_EQ(l.advanceWidth(), 0);
    // A default-constructed layer is invalid, and the build reports failure instead of touching
    // it.
    EXPECT_FALSE(ovLayer().setGlyphComponents({}, 0, handle, false, 0));
}

TEST_F(LayerBuild, AListNamingTheLayersOwnGlyphChangesNothing)
{
    base(QStringLiteral("A"), 1, 600);
    const ovLayer l = base(QStringLiteral("Y"), 2, 400);
    anchor(l, "top", 10, 10);
    // The self-reference stands second, after a usable component, so the check must happen before
    // anything is replaced. Shapes, anchor and advance all keep their earlier values.
    EXPECT_FALSE(l.setGlyphComponents({part("A"), part("Y")}, 0, handle, false, 4));
    EXPECT_EQ(l.shapesCount(ShapeContours), 2);
    EXPECT_EQ(l.countAnchors(), 1);
    EXPECT_EQ(l.advanceWidth(), 400);
}

// Copies share the base's content, named after the base glyph: one shape alone takes the bare
// name, the shapes of a base in a longer list are grouped and numbered.
TEST_F(LayerBuild, CopiesShareTheBaseContentNamedAfterTheBase)
{
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    const ovLayer b = base(QStringLiteral("B"), 3, 300);
    // The base shape gets an offset of its own, so the result shows how it combines with the
    // component's: 5 across from the base and 100 up from the component give (5, 100).
    a.shapes().front().setTransform(QTransform(1, 0, 0, 1, 5, 0));
    const ovLayer l = layerOf(QStringLiteral("Z"));
    ASSERT_TRUE(l.setGlyphComponents({part("A", QTransform(1, 0, 0, 1, 0, 100))}, 0, handle, false, 0));
    ASSERT_EQ(l.shapes().size(), 1);
    const ovShape copy = l.shapes().front();
    // The copy points at the same content object as the base; only the transform belongs to the
    // copy. Editing that content through one of them would therefore show in the other.
    EXPECT_EQ(copy.shapeData(), a.shapes().front().shapeData());
    EXPECT_EQ(copy.shapeData().name(), QStringLiteral("A"));
    EXPECT_EQ(copy.transform(), QTransform(1, 0, 0, 1, 5, 100)) << "the base's own placement, then the component's";
    EXPECT_FALSE(copy.isComponent());
    EXPECT_EQ(l.advanceWidth(), 600);

    const ovLayer m = layerOf(QStringLiteral("W"));
    ASSERT_TRUE(m.setGlyphComponents({part("A"), part("B", QTransform(1, 0, 0, 1, 600, 0))}, 0, handle, false, 0));
    ASSERT_EQ(m.shapes().size(), 2);
    const ovShape group = m.shapes()[1];
    EXPECT_EQ(group.shapeBuilder().type(), 80);
    EXPECT_EQ(group.transform(), QTransform(1, 0, 0, 1, 600, 0));
    QStringList names;
    for (const ovShape& s : group.includesList())
        names << s.shapeData().name();
    EXPECT_EQ(names, (QStringList{QStringLiteral("B1"), QStringLiteral("B2"), QStringLiteral("B3")}));
    // One box from A and three from B, with four corners each, give 16 points. Index 4 is the
    // first corner of B's first box, (0, 0) moved by the group's 600.
    EXPECT_EQ(placedPoints(m.shapes()).size(), 16);
    EXPECT_EQ(placedPoints(m.shapes())[4], QPointF(600, 0));
    EXPECT_EQ(m.advanceWidth(), 300) << "the last base decides";
}

TEST_F(LayerBuild, ComponentShapesReferToTheBaseOnTheTrimmedLayerName)
{
    ovPreferences::_importComponents = true;
    ovPreferences::_importLockComposites = true;
    base(QStringLiteral("A"), 2, 600);
    base(QStringLiteral("acutecomb"), 1, 0);
    base(QStringLiteral("grave"), 1, 0);
    // This glyph exists but has only a Bold layer, so a reference to its Regular layer can't be
    // met. It differs from "missing", for which there is no glyph at all.
    layerOf(QStringLiteral("nolayer"), QStringLiteral("Bold")).addShape(boxShape(0, 0, 5, 5));
    // The prefix in the layer's name must be dropped before bases are looked up, because they were
    // drawn on a layer named plain "Regular".
    const ovLayer l = layerOf(QStringLiteral("Aacute"), QStringLiteral("|temp|Regular"));
    QList<GlyphComponent> list{part("grave"), part("A"), part("acutecomb", QTransform(1, 0, 0, 1, 200, 500)),
                               part("nolayer"), part("missing")};
    ASSERT_TRUE(l.setGlyphComponents(list, 0, handle, false, 0));
    ASSERT_EQ(l.shapes().size(), 3) << "a base without the layer gives no component, a missing glyph nothing";
    QStringList names;
    for (const ovShape& s : l.shapes()) {
        ASSERT_TRUE(s.isComponent());
        const ovCompositeShapesBuilder b(s.shapeBuilder());
        names << b.glyphName();
        EXPECT_EQ(b.layerName(), QStringLiteral("Regular"));
        EXPECT_TRUE(s.isContentLocked());
    }
    EXPECT_EQ(names, (QStringList{QStringLiteral("grave"), QStringLiteral("A"), QStringLiteral("acutecomb")}));
    // Both grave and acutecomb have a zero advance, yet only acutecomb counts as non-spacing,
    // since grave opens the list.
    EXPECT_FALSE(l.shapes()[0].isNonSpacing()) << "the first component is never non-spacing";
    EXPECT_FALSE(l.shapes()[1].isNonSpacing());
    EXPECT_TRUE(l.shapes()[2].isNonSpacing());
    EXPECT_EQ(l.shapes()[2].transform(), QTransform(1, 0, 0, 1, 200, 500));
}

// The accent takes the base's class anchor, the base's anchor on the layer gives way to the
// accent's own, and the next accent sits on that one.
TEST_F(LayerBuild, AccentsSitOnTheClassAnchorsOfWhatCameBefore)
{
    ovPreferences::_importComponents = true;
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    anchor(a, "top", 250, 500);
    const ovLayer acc = base(QStringLiteral("acutecomb"), 1, 0);
    anchor(acc, "_top", 0, 500);
    anchor(acc, "top", 0, 700);
    const ovLayer l = layerOf(QStringLiteral("Aacutecomb"));
    // The accent's _top at (0, 500) must meet A's top at (250, 500), which gives an offset of
    // (250, 0). Its own top at (0, 700) then lies at (250, 700), so the second accent moves by
    // (250, 200) and its top ends at (250, 900).
    ASSERT_TRUE(l.setGlyphComponents({part("A"), part("acutecomb"), part("acutecomb")}, 0, handle, false, 4));
    ASSERT_EQ(l.shapes().size(), 3);
    EXPECT_EQ(l.shapes()[1].transform(), QTransform(1, 0, 0, 1, 250, 0));
    EXPECT_EQ(l.shapes()[2].transform(), QTransform(1, 0, 0, 1, 250, 200));
    EXPECT_EQ(l.countAnchors(), 1);
    EXPECT_EQ(anchorAt(l, "top"), QPointF(250, 900)) << "the last accent's top";
    EXPECT_EQ(l.advanceWidth(), 0) << "the last component with a base decides, scaled by 1";

    // A component that does not use anchors keeps its own placement.
    const ovLayer n = layerOf(QStringLiteral("Aacute2"));
    GlyphComponent fixed = part("acutecomb", QTransform(1, 0, 0, 1, 7, 0));
    // With anchors off, the given offset of 7 survives although A offers a matching top and the
    // flags ask for anchors.
    fixed.use_anchors = false;
    ASSERT_TRUE(n.setGlyphComponents({part("A"), fixed}, 0, handle, false, 4));
    EXPECT_EQ(n.shapes()[1].transform(), QTransform(1, 0, 0, 1, 7, 0));
}

TEST_F(LayerBuild, AttachedComponentsFollowTheAnchorsOfTheComponentsBeforeThem)
{
    ovPreferences::_importComponents = true;
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    const ovPinPoint top = anchor(a, "top", 250, 500);
    const ovLayer acc = base(QStringLiteral("acutecomb"), 1, 0);
    anchor(acc, "_top", 0, 500);
    anchor(acc, "top", 0, 700);
    const ovLayer dot = base(QStringLiteral("dotbelowcomb"), 1, 0);
    anchor(dot, "_bottom", 0, 0);
    const ovLayer l = layerOf(QStringLiteral("Aacutecomb"));
    ASSERT_TRUE(l.setGlyphComponents({part("A"), part("acutecomb"), part("acutecomb"), part("dotbelowcomb")}, 0,
                                     handle, false, 4));
    // The list is fetched once, but its shapes still refer to the layer's own data. Later moves
    // made by the layer are read through these same entries.
    const QList<ovShape> shapes = l.shapes();
    ASSERT_EQ(shapes.size(), 4);
    for (int i = 1; i < 4; ++i)
        ovCompositeShapesBuilder(shapes[i].shapeBuilder()).setAuto(i != 2);
    EXPECT_FALSE(shapes[0].isAttached());
    EXPECT_TRUE(shapes[1].isAttached());
    EXPECT_FALSE(shapes[2].isAttached());

    // The base anchor moves and two placements are disturbed before aligning. The first accent
    // must go to 300 across and 520 - 500 = 20 up, while the horizontal scale of 2 stays.
    top.setPoint(QPointF(300, 520));
    shapes[1].setTransform(QTransform(2, 0, 0, 1, 0, 0), false);
    shapes[3].setTransform(QTransform::fromTranslate(40, 40), false);
    l.alignAttachedComponents();
    EXPECT_EQ(shapes[1].transform(), QTransform(2, 0, 0, 1, 300, 20)) << "on the base's top, its scale kept";
    EXPECT_EQ(shapes[2].transform(), QTransform(1, 0, 0, 1, 250, 200)) << "not attached: left alone";
    EXPECT_EQ(shapes[3].transform(), QTransform::fromTranslate(40, 40)) << "no bottom before it";

    // The second accent attached too stacks on the first accent's top; the layer update places
    // attached components as well.
    ovCompositeShapesBuilder(shapes[2].shapeBuilder()).setAuto(true);
    top.setPoint(QPointF(260, 500));
    // This time the placement is triggered by the layer update rather than by a direct call. The
    // first accent goes to (260, 0), which puts its top at (260, 700), so the second needs (260,
    // 200) to bring its _top there.
    l.d()->update();
    EXPECT_EQ(shapes[1].transform(), QTransform(2, 0, 0, 1, 260, 0));
    EXPECT_EQ(shapes[2].transform(), QTransform(1, 0, 0, 1, 260, 200));
    // The return value tells whether the shape was moved, so a repeated call on an aligned layer
    // reports false.
    EXPECT_FALSE(ovCompositeShapesBuilder(shapes[1].shapeBuilder()).doAuto(l, shapes[1])) << "in place: no move";
}

TEST_F(LayerBuild, NumberedClassAnchorsFillTheirSlotsInOrder)
{
    ovPreferences::_importComponents = true;
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    anchor(a, "top", 100, 500);
    // The second slot lies 20 higher than the first, so the two dots can't be mistaken for each
    // other: 500 - 500 = 0 for the first and 520 - 500 = 20 for the second.
    anchor(a, "top_1", 300, 520);
    const ovLayer dot = base(QStringLiteral("dotcomb"), 1, 0);
    anchor(dot, "_top", 0, 500);
    const ovLayer l = layerOf(QStringLiteral("Adots"));
    // The offset of 40 is there to be discarded. Only the scale of 2 is kept from this transform.
    const QTransform scaled(2, 0, 0, 2, 40, 40);
    ASSERT_TRUE(l.setGlyphComponents({part("A"), part("dotcomb", scaled), part("dotcomb")}, 0, handle, false, 4));
    // The linear part stays, the offset sets the accent's own anchor, unscaled, on the slot.
    EXPECT_EQ(l.shapes()[1].transform(), QTransform(2, 0, 0, 2, 100, 0));
    EXPECT_EQ(l.shapes()[2].transform(), QTransform(1, 0, 0, 1, 300, 20));
    EXPECT_FALSE(l.findAnchor(QStringLiteral("top")).isValid()) << "an accent took its place";
    EXPECT_EQ(anchorAt(l, "top_1"), QPointF(300, 520));
}

// Class anchors of every component come along; others only from the first component, and only
// when the glyph is not a base or ligature; expressions naming a guide of the base stay behind.
TEST_F(LayerBuild, AnchorsOfTheBasesComeAlong)
{
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    const ovPinPoint top = anchor(a, "top", 250, 700);
    // This expression names no guide and so travels with the anchor, while the vertical one names
    // "capline", which stays on the base, and is dropped.
    top.setExpressionX(QStringLiteral("width/2"));
    top.setExpressionY(QStringLiteral("capline + 10"));
    ts::Guide g;
    g.init(690, true);
    g.name = "capline";
    a.tsRestEdit()->guides.push_back(g);
    anchor(a, "_bottom", 250, 0);
    const ovLayer acc = base(QStringLiteral("ring"), 1, 0);
    anchor(acc, "_center", 0, 0);
    anchor(acc, "ogonek", 10, 0);
    struct Row {
        int otClass;
        bool firstsNonClass;
    };
    // Each row is a glyph class and whether the first component's _bottom should arrive. Classes 0
    // and 3 let it through, 1 and 2 don't; the result for the other anchors is the same in every
    // row.
    for (const Row r : {Row{0, true}, Row{3, true}, Row{1, false}, Row{2, false}}) {
        const ovLayer l = layerOf(QStringLiteral("Aring%1").arg(r.otClass));
        l.glyph().setOtGlyphClass(r.otClass);
        ASSERT_TRUE(
            l.setGlyphComponents({part("A"), part("ring", QTransform(1, 0, 0, 1, 100, 0))}, 0, handle, false, 4));
        EXPECT_EQ(l.findAnchor(QStringLiteral("_bottom")).isValid(), r.firstsNonClass) << r.otClass;
        EXPECT_FALSE(l.findAnchor(QStringLiteral("_center")).isValid()) << "not from a later component";
        // The ring's anchor at 10 is carried through the component's shift of 100, giving 110,
        // although the ring is not the first component.
        EXPECT_EQ(anchorAt(l, "ogonek"), QPointF(110, 0));
        const ovPinPoint carried = l.findAnchor(QStringLiteral("top"));
        ASSERT_TRUE(carried.isValid());
        EXPECT_EQ(carried.expressionX(), QStringLiteral("width/2"));
        EXPECT_EQ(carried.expressionY(), QString()) << "it names the base's guide";
        EXPECT_EQ(carried.style(), FreePosition);
    }
    // Without AddAnchors the layer keeps none.
    const ovLayer none = layerOf(QStringLiteral("Aring9"));
    ASSERT_TRUE(none.setGlyphComponents({part("A")}, 0, handle, false, 0));
    EXPECT_EQ(none.countAnchors(), 0);
}

TEST_F(LayerBuild, GuidesAndHintsFollowThePlacementWhenAsked)
{
    const ovLayer a = base(QStringLiteral("A"), 1, 600);
    ts::Guide g;
    // The guide is vertical at x = 100, so only the horizontal part of the placement shows in it:
    // 100 + 30 = 130.
    g.init(100, false);
    g.name = "stem";
    a.tsRestEdit()->guides.push_back(g);
    ts::Hint h;
    h.horizontal = true;
    h.v = 10;
    h.dv = 40;
    // The hint is tied to a point of the base so that the test can show the tie being dropped on
    // the way.
    h.points0 = {0};
    a.tsRestEdit()->hints.push_back(h);
    const QTransform t(1, 0, 0, 1, 30, 5);
    struct Row {
        unsigned flags;
        size_t guides, hints;
    };
    // Flag 1 asks for guides and 2 for hints, and they can be combined. Each row expects exactly
    // what its bits request.
    for (const Row r : {Row{0, 0, 0}, Row{1, 1, 0}, Row{2, 0, 1}, Row{3, 1, 1}}) {
        const ovLayer l = layerOf(QStringLiteral("G%1").arg(r.flags));
        ASSERT_TRUE(l.setGlyphComponents({part("A", t)}, 0, handle, false, r.flags));
        ASSERT_EQ(l.tsRest()->guides.size(), r.guides) << r.flags;
        ASSERT_EQ(l.tsRest()->hints.size(), r.hints) << r.flags;
        if (r.guides) {
            EXPECT_EQ(l.tsRest()->guides[0].name, "stem");
            EXPECT_DOUBLE_EQ(l.tsRest()->guides[0].p0.x, 130);
            EXPECT_DOUBLE_EQ(l.tsRest()->guides[0].p1.x, 130);
        }
        if (r.hints) {
            // A horizontal hint follows the vertical shift, 10 + 5 = 15, while its thickness of 40
            // is unaffected by a pure move.
            EXPECT_DOUBLE_EQ(l.tsRest()->hints[0].v, 15);
            EXPECT_DOUBLE_EQ(l.tsRest()->hints[0].dv, 40);
            EXPECT_TRUE(l.tsRest()->hints[0].points0.empty()) << "no tie to the base's points";
        }
    }

    // A base whose guides came from font data holds them as guideline objects: they travel too.
    const ovLayer b = base(QStringLiteral("B"), 1, 600);
    ts::Layer source;
    g.name = "bar";
    source.guides.push_back(g);
    // The guide goes in through the import path here, instead of being pushed into the layer's
    // font data as for A, so the build has to collect guides from both places.
    b.d()->assignTsGuides(source);
    const ovLayer l = layerOf(QStringLiteral("Bguide"));
    ASSERT_TRUE(l.setGlyphComponents({part("B", t)}, 0, handle, false, 1));
    ASSERT_EQ(l.tsRest()->guides.size(), 1u);
    EXPECT_EQ(l.tsRest()->guides[0].name, "bar");
    EXPECT_DOUBLE_EQ(l.tsRest()->guides[0].p0.x, 130);
}

TEST_F(LayerBuild, ColouringStartsWithTheSecondPlacedComponent)
{
    for (const char* n : {"a", "b", "c"}) {
        const ovLayer l = base(QString::fromUtf8(n), 1, 100);
        l.shapes().front().setBrush(QBrush(QColor(10, 20, 30)), true);
    }
    const ovLayer l = layerOf(QStringLiteral("abc"));
    // The missing glyph stands between a and b to show that it uses up no colour step: b gets hue
    // 30 and c hue 60, not 60 and 90.
    ASSERT_TRUE(l.setGlyphComponents({part("a"), part("missing"), part("b"), part("c")}, 0, handle, true, 0));
    ASSERT_EQ(l.shapes().size(), 3);
    EXPECT_EQ(l.shapes()[0].brush().color(), QColor(10, 20, 30));
    EXPECT_FALSE(l.shapes()[0].hasProperty("shape_brush_color"));
    for (int i : {1, 2}) {
        const ovShape s = l.shapes()[i];
        EXPECT_EQ(s.brush().color(), QColor::fromHsl(30 * i, 100, 100, 255)) << i;
        // The colour the base had is kept in a property of the recoloured shape; the first shape
        // isn't recoloured and has no such property.
        EXPECT_EQ(s.property("shape_brush_color").value<QColor>(), QColor(10, 20, 30)) << i;
    }
}

TEST_F(LayerBuild, TheAdvanceComesFromTheLastBaseFound)
{
    base(QStringLiteral("A"), 1, 600);
    base(QStringLiteral("acute"), 1, 0);
    base(QStringLiteral("half"), 1, 2.5);
    // A glyph with two drawing layers, neither of this name: its glyph advance counts.
    const ovLayer bold = layerOf(QStringLiteral("other"), QStringLiteral("Bold"));
    layerOf(QStringLiteral("other"), QStringLiteral("Light"));
    bold.glyph().setAdvanceWidth(440);
    struct Row {
        QList<GlyphComponent> list;
        double width;
        double advance;
    };
    // A non-zero width overrides the components and is rounded: 701.4 becomes 701. With zero, the
    // last base found decides, times its width scale: A at 0.5 gives 300, "missing" is passed
    // over, and 2.5 is rounded to 3.
    const Row rows[] = {
        {{part("A"), part("acute", QTransform(), 0)}, 0, 0},
        {{part("acute", QTransform(), 0), part("A")}, 0, 600},
        {{part("A"), part("missing")}, 0, 600},
        {{part("A", QTransform(), 0.5)}, 0, 300},
        {{part("A")}, 701.4, 701},
        {{part("half")}, 0, 3},
        {{part("A"), part("other")}, 0, 440},
    };
    int i = 0;
    for (const Row& r : rows) {
        const ovLayer l = layerOf(QStringLiteral("w%1").arg(i++));
        ASSERT_TRUE(l.setGlyphComponents(r.list, r.width, handle, false, 0));
        // The counter has already advanced when the layer was named, so a failure message counts
        // the rows from one.
        EXPECT_EQ(l.advanceWidth(), r.advance) << i;
    }
}

TEST_F(LayerBuild, MergingMakesOneOutlineOfEveryComponent)
{
    base(QStringLiteral("A"), 2, 600);
    base(QStringLiteral("B"), 1, 300);
    ovPreferences::_importComponents = true;
    const ovLayer l = layerOf(QStringLiteral("AB"));
    GlyphComponent second = part("B", QTransform(1, 0, 0, 1, 600, 10));
    // One component asking for a merge is enough: the whole list becomes plain contours, although
    // the preference for component shapes is on.
    second.merge_shapes = true;
    ASSERT_TRUE(l.setGlyphComponents({part("A", QTransform(1, 0, 0, 1, 0, 10)), second}, 0, handle, false, 0));
    ASSERT_EQ(l.shapes().size(), 1);
    const ovShape merged = l.shapes().front();
    EXPECT_FALSE(merged.isComponent());
    EXPECT_TRUE(merged.transform().isIdentity());
    // Two contours come from A and one from B. The placements are worked into the points, which is
    // why the merged shape itself has an identity transform.
    EXPECT_EQ(merged.contoursCount(), 3);
    EXPECT_NE(merged.shapeData(), glyphs[QStringLiteral("A")].activeLayer().shapes().front().shapeData())
        << "the base keeps its own content";
    const QList<QPointF> points = placedPoints(l.shapes());
    EXPECT_TRUE(points.contains(QPointF(0, 10)));
    EXPECT_TRUE(points.contains(QPointF(150, 60)));
    EXPECT_TRUE(points.contains(QPointF(650, 60)));
    // A's own shape still has its single contour, so merging has not added anything to the base
    // through shared content.
    EXPECT_EQ(glyphs[QStringLiteral("A")].activeLayer().shapes().front().contoursCount(), 1);
}

TEST_F(LayerBuild, MetricExpressionsApplyAgainAfterBuilding)
{
    base(QStringLiteral("A"), 1, 600);
    const ovLayer l = layerOf(QStringLiteral("A.alt"));
    // The expressions are set before the build, which would otherwise leave A's advance of 600.
    // Applied again, they give 40 + 50 for the box + 25 = 115.
    l.setMetricsLeft(QStringLiteral("=40"));
    l.setMetricsRight(QStringLiteral("=25"));
    ASSERT_TRUE(l.setGlyphComponents({part("A")}, 0, handle, false, 0));
    EXPECT_NEAR(l.getLSB(nullptr, QTransform()), 40, 1e-9);
    EXPECT_NEAR(l.getRSB(nullptr, QTransform()), 25, 1e-9);
    EXPECT_NEAR(l.advanceWidth(), 115, 1e-9);
}

TEST(LayerBuildNames, CheckGuidesLooksForGuideNamesInTheExpression)
{
    // This test runs without the fixture, so it has to prepare the storage itself before creating
    // a layer.
    shapestest::initStorage();
    const ovLayer l = ovLayer::createInstance();
    ts::Guide g;
    g.init(10, true);
    g.name = "xheight";
    l.tsRestEdit()->guides.push_back(g);
    const QString uses = QStringLiteral("xheight+5"), other = QStringLiteral("xheight2 + width");
    // True means that there is an expression and it names no guide of the layer. A null expression
    // gives false, and an invalid layer, having no guides, gives true.
    EXPECT_FALSE(LayerImpl::check_guides(nullptr, l));
    EXPECT_TRUE(LayerImpl::check_guides(&uses, ovLayer()));
    EXPECT_FALSE(LayerImpl::check_guides(&uses, l));
    // Names are compared whole: "xheight2" begins with the guide's name but is a different word,
    // so it doesn't count as a use.
    EXPECT_TRUE(LayerImpl::check_guides(&other, l));

    // Guides read from font data are the layer's own guideline objects: their names count too.
    const ovLayer imported = ovLayer::createInstance();
    ts::Layer source;
    g.name = "capheight";
    source.guides.push_back(g);
    imported.d()->assignTsGuides(source);
    // This makes sure that the next check can't succeed through the font data and must look at the
    // guideline objects.
    ASSERT_TRUE(imported.tsRest()->guides.empty());
    const QString cap = QStringLiteral("capheight-10");
    EXPECT_FALSE(LayerImpl::check_guides(&cap, imported));
    EXPECT_TRUE(LayerImpl::check_guides(&uses, imported));
}

// Every composite glyph of a real font, rebuilt from its font-data components as component shapes
// and again as copies, exports the outline fontTools draws for it.
class LayerBuildFont : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovGlyph::initStaticData();
        components = ovPreferences::_importComponents;
        // The parameter picks the mode: true builds component shapes, false builds copies.
        ovPreferences::_importComponents = GetParam();
    }
    void TearDown() override
    {
        ovPreferences::_importComponents = components;
        ovGlyph::destroyStaticData();
    }
    bool components = true;
};

TEST_P(LayerBuildFont, CompositeGlyphsRebuiltFromTheirComponentsDrawAsFontToolsDraws)
{
    const char* path = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = shapestest::openFont(path);
    ASSERT_TRUE(package);
    const ovPackage font(package.get());
    QList<QPair<ts::Glyph*, QList<GlyphComponent>>> composed;
    // Two passes are needed. Every composite first gets its component shapes, and only then is any
    // rebuilt, because a composite may use another that comes later in the font.
    for (ts::Glyph* tsg : package->font->glyphs) {
        ovGlyph g(tsg, package.get());
        ASSERT_TRUE(g.isValid());
        g.completeImport();
        const ovLayer l = g.activeLayer();
        ASSERT_TRUE(l.isValid()) << tsg->name;
        QList<GlyphComponent> list;
        for (const ts::Component& c : l.tsRest()->components) {
            GlyphComponent gc(c.name, false);
            gc.transform = fromTsMatrix(c.matrix);
            // The matrix from the font is already the final placement, so anchors must not move
            // the component.
            gc.use_anchors = false;
            list << gc;
        }
        if (list.isEmpty())
            continue;
        // The loader keeps components as font data: they become component shapes first, so that
        // bases which are composites themselves have something to copy or refer to.
        const ts::Layer source = *l.tsRest();
        l.assignTsLayer(&source, false, false, false, false, false, true, nullptr);
        for (const ovShape& s : l.shapes())
            if (s.isComponent())
                ovCompositeShapesBuilder(s.shapeBuilder()).setPackage(font);
        composed << qMakePair(tsg, list);
    }
    // A lower bound keeps the test from passing on a font where hardly any composites were found.
    ASSERT_GT(composed.size(), 30);
    QByteArray dump;
    QTextStream out(&dump);
    out.setRealNumberPrecision(10);
    for (const auto& [tsg, list] : composed) {
        // The glyph objects of the first pass have gone out of scope, so the glyph is fetched
        // again by its id.
        const ovLayer l = ovGlyph::instance(tsg->id).activeLayer();
        ASSERT_TRUE(l.setGlyphComponents(list, 0, font, false, 0)) << tsg->name;
        ts::Layer exported;
        l.fillTsData(&exported, 0);
        // The dump is line-based: G with the glyph name, C at the start of each contour, then one
        // line per node with x, y and 1, or 0 for an off-curve node.
        out << "G " << QString::fromStdString(tsg->name) << "\n";
        for (const ts::Shape& s : exported.shapes) {
            // Exported nodes are relative to their shape, so the shape's matrix has to be applied
            // before they can be compared with a finished outline.
            const QTransform t = fromTsMatrix(s.matrix);
            for (const ts::Contour& c : s.contours) {
                out << "C\n";
                for (const ts::Node& n : c.nodes) {
                    const QPointF p = t.map(QPointF(n.point.x, n.point.y));
                    out << QString::number(p.x(), 'f', 4) << ' ' << QString::number(p.y(), 'f', 4) << ' '
                        << (n.kind == ts::Node::Off ? 0 : 1) << "\n";
                }
            }
        }
    }
    // The stream buffers its text, so it must be flushed before the byte array is written out.
    out.flush();
    // The process id and the parameter keep parallel runs and the two modes from overwriting each
    // other's dump.
    const QString file = QStringLiteral("/tmp/layer_build_%1_%2.txt").arg(QCoreApplication::applicationPid()).arg(GetParam());
    {
        // The inner scope closes the file, so all of it is on disk before Python opens it.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dump);
    }
    QByteArray report;
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), QString::fromUtf8(shapestest::kDecomposedOutlinesOracle),
                                     QString::fromUtf8(path), file},
                                    &report),
              0)
        << report.toStdString();
    // No mismatch may be reported, and the next check rules out a run that compared nothing at
    // all.
    EXPECT_TRUE(report.contains(" bad 0")) << report.toStdString();
    EXPECT_FALSE(report.contains("checked 0")) << report.toStdString();
    // The dump is removed even after a failed comparison, but it stays when the script itself
    // fails, because that assertion returns first.
    QFile::remove(file);
}

// The same test runs once per mode, and the name generator makes a failure show which one it was.
INSTANTIATE_TEST_SUITE_P(Modes, LayerBuildFont, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Components" : "Copies"; });

} // namespace

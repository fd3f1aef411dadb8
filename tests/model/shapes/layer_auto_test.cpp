// Component upkeep: components follow a base glyph's sideways shift on the dependent glyphs'
// same-named layers, and builders are pointed at a layer name and a font; automatic layers built
// from a recipe (by the glyph: those it shows) or as delta shapes over a parent layer, whose
// untouched nodes follow the linked ones as fontTools' IUP moves them.
#include "model/shapes/component_font_fixture.h"
#include "model/shapes/shapes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/shapes/ovinterpolateshapebuilder.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <memory>

namespace {

// Three nodes are enough of an outline, since the tests using this shape look at component names,
// offsets and builders and not at its form.
ovShape boxShape()
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(10, 0));
    c.addNode(ts::Node::On, ts::Point(10, 10));
    return ovShape(ts::Shape(c));
}

// Adds to the component fixture a way to make glyphs and layers by name. The package, its handle
// and the map of glyphs made so far come from the base class.
class LayerAuto : public ComponentFontTest {
protected:
    void SetUp() override
    {
        ComponentFontTest::SetUp();
        // Read after the base has been set up and put back before the base is torn down, because
        // the shift test below switches this global rounding preference from row to row.
        strong = ovPreferences::_editorStrongRound;
    }
    void TearDown() override
    {
        ovPreferences::_editorStrongRound = strong;
        ComponentFontTest::TearDown();
    }
    // Reuses the glyph if an earlier call made it, but adds a new layer on every call, so asking
    // twice for the same pair of names gives two layers. Tests therefore keep the handle they get
    // back.
    ovLayer layerOf(const QString& glyph, const QString& layer = QStringLiteral("Regular"))
    {
        ovGlyph g;
        if (glyphs.count(glyph)) {
            g = glyphs[glyph];
        } else {
            auto* tsg = new ts::Glyph(glyph.toStdString());
            package->font->addGlyph(tsg);
            g = ovGlyph(tsg, package.get());
            // The glyph is put together here and not read from a font file, so nothing is to be
            // imported over the layers added to it.
            g.d()->needImport = false;
            glyphs[glyph] = g;
        }
        ovLayer l = ovLayer::createInstance();
        l.setName(layer);
        g.addLayer(l, true, false, true);
        return l;
    }
    // The builder object taken from the shape shares its state with the shape, so the setters
    // below act on the shape itself. The horizontal scale of 2 is there to be checked: a sideways
    // shift may change dx but must leave the rest of the matrix alone.
    ovShape component(const QString& glyph, double dx, double dy)
    {
        ovShape s{ovCompositeShapesBuilder()};
        ovCompositeShapesBuilder b(s.shapeBuilder());
        b.setGlyphName(glyph);
        b.setPackage(handle);
        s.setTransform(QTransform(2, 0, 0, 1, dx, dy));
        return s;
    }

    bool strong = false;
};

TEST_F(LayerAuto, ComponentsFollowTheirBaseGlyphsShift)
{
    const ovLayer base = layerOf(QStringLiteral("a"));
    base.addShape(boxShape());
    const ovLayer other = layerOf(QStringLiteral("b"));
    other.addShape(boxShape());
    const ovLayer user = layerOf(QStringLiteral("aa"));
    const ovShape first = user.addShape(component(QStringLiteral("a"), 10, 5));
    const ovShape second = user.addShape(component(QStringLiteral("a"), 300, 0));
    const ovShape stranger = user.addShape(component(QStringLiteral("b"), 7, 0));
    // Another layer name of the same dependent glyph is not this layer's counterpart.
    const ovLayer bold = layerOf(QStringLiteral("aa"), QStringLiteral("Bold"));
    const ovShape boldComponent = bold.addShape(component(QStringLiteral("a"), 10, 0));

    struct Row {
        bool strong;
        double dx;
        bool moves;
        double moved;
    };
    // With strong rounding the shift is rounded before use: 0.4 becomes 0 and nothing moves, 2.5
    // becomes 3. Without it 2.5 is used as it is. The moved column is what gets subtracted from
    // each component's dx, so a shift of -4 adds 4.
    const Row rows[] = {{false, 0, false, 0}, {true, 0.4, false, 0}, {true, 2.5, true, 3}, {false, 2.5, true, 2.5},
                        {false, -4, true, -4}};
    for (const Row& r : rows) {
        ovPreferences::_editorStrongRound = r.strong;
        // The rows build on each other, so the offsets are read anew each time. The first
        // component goes from 10 to 7, then to 4.5, then to 8.5.
        const double before1 = first.transform().dx(), before2 = second.transform().dx();
        // The call adds to these two collections, so each row gets empty ones; otherwise a row
        // that moves nothing would still see the entries of an earlier row.
        QList<ovObject> layers;
        QSet<unsigned int> ids;
        EXPECT_EQ(base.adjustComponentsPosition(r.dx, layers, ids), r.moves) << r.dx;
        EXPECT_DOUBLE_EQ(first.transform().dx(), before1 - r.moved) << r.dx;
        EXPECT_DOUBLE_EQ(second.transform().dx(), before2 - r.moved) << r.dx;
        // The rest of the matrix stays as it was.
        EXPECT_EQ(first.transform().m11(), 2);
        EXPECT_EQ(first.transform().dy(), 5);
        if (r.moves) {
            // The layer appears twice because two of its shapes moved, while the set of glyph ids
            // holds the glyph once.
            EXPECT_EQ(layers, (QList<ovObject>{user, user})) << "once per moved shape";
            EXPECT_EQ(ids, QSet<unsigned int>{glyphs[QStringLiteral("aa")].tsGlyphPtr()->id}) << "once per glyph";
        } else {
            EXPECT_TRUE(layers.isEmpty());
            EXPECT_TRUE(ids.isEmpty());
        }
    }
    EXPECT_EQ(stranger.transform().dx(), 7) << "a component of another glyph stays";
    EXPECT_EQ(boldComponent.transform().dx(), 10) << "only the same-named layer follows";

    // With a dependents map only the listed glyphs are looked at.
    ovPreferences::_editorStrongRound = false;
    // Maps a base glyph's identity to the identities of the glyphs that use it. At first only "b"
    // is listed for "a", so "aa" is passed over although it does hold components of "a"; once "aa"
    // is listed too, its components follow.
    QMultiMap<unsigned long long, unsigned long long> dependents;
    dependents.insert(glyphs[QStringLiteral("a")].identity(), glyphs[QStringLiteral("b")].identity());
    QList<ovObject> layers;
    QSet<unsigned int> ids;
    const double before = first.transform().dx();
    EXPECT_FALSE(base.adjustComponentsPosition(5, layers, ids, &dependents));
    EXPECT_EQ(first.transform().dx(), before);
    dependents.insert(glyphs[QStringLiteral("a")].identity(), glyphs[QStringLiteral("aa")].identity());
    EXPECT_TRUE(base.adjustComponentsPosition(5, layers, ids, &dependents));
    EXPECT_EQ(first.transform().dx(), before - 5);

    // Without a glyph there is no name that components could refer to, so the call reports that
    // nothing moved.
    EXPECT_FALSE(ovLayer::createInstance().adjustComponentsPosition(5, layers, ids)) << "a layer without glyph";
}

// Composites read from font data keep their components as names and placements on the layer.
TEST_F(LayerAuto, FontDataComponentsFollowTheirBaseGlyphsShift)
{
    const ovLayer base = layerOf(QStringLiteral("a"));
    base.addShape(boxShape());
    layerOf(QStringLiteral("b")).addShape(boxShape());
    const ovLayer plain = layerOf(QStringLiteral("aacute"));
    // A reference into the layer's own data, so the offsets read after the call are those the
    // shift wrote and not a copy taken before it.
    std::list<ts::Component>& rest = plain.d()->rest.components;
    rest.push_back(ts::Component("a", ts::Matrix(2, 0, 0, 1, 10, 5)));
    rest.push_back(ts::Component("b", ts::Matrix(1, 0, 0, 1, 7, 0)));
    rest.push_back(ts::Component("a", ts::Matrix(1, 0, 0, 1, 300, 0)));
    // Both kinds on one layer: the layer is listed once per moved shape, not again for its font data.
    const ovLayer mixed = layerOf(QStringLiteral("aa"));
    const ovShape shape = mixed.addShape(component(QStringLiteral("a"), 10, 0));
    mixed.d()->rest.components.push_back(ts::Component("a", ts::Matrix(1, 0, 0, 1, 50, 0)));

    QList<ovObject> layers;
    QSet<unsigned int> ids;
    ASSERT_TRUE(base.adjustComponentsPosition(4, layers, ids));
    std::vector<double> offsets;
    for (const ts::Component& c : rest)
        offsets.push_back(c.matrix.xOffset);
    // The base shifts by 4, so 10 becomes 6 and 300 becomes 296, while the component of "b"
    // between them keeps its 7.
    EXPECT_EQ(offsets, (std::vector<double>{6, 7, 296})) << "components of another glyph stay";
    EXPECT_EQ(rest.front().matrix.xScale, 2);
    EXPECT_EQ(rest.front().matrix.yOffset, 5);
    EXPECT_EQ(shape.transform().dx(), 6);
    EXPECT_EQ(mixed.d()->rest.components.front().matrix.xOffset, 46);
    // Two font-data components of this layer moved, yet it is listed once. The mixed layer is
    // listed once as well, for its moved shape, and its font-data component adds no second entry.
    EXPECT_EQ(layers.count(plain), 1);
    EXPECT_EQ(layers.count(mixed), 1);
    EXPECT_EQ(ids, (QSet<unsigned int>{glyphs[QStringLiteral("aacute")].tsGlyphPtr()->id,
                                       glyphs[QStringLiteral("aa")].tsGlyphPtr()->id}));

    // A font-data component of another glyph alone moves nothing.
    layers.clear();
    ids.clear();
    // Glyph "c" is new and no component names it. The collections were emptied first, so that
    // anything found in them would have to come from this call.
    EXPECT_FALSE(layerOf(QStringLiteral("c")).adjustComponentsPosition(4, layers, ids));
    EXPECT_TRUE(layers.isEmpty());
}

TEST_F(LayerAuto, BuildersAreGivenTheFontAndTheLayerName)
{
    const ovShape named = component(QStringLiteral("a"), 0, 0);
    ovCompositeShapesBuilder(named.shapeBuilder()).setLayerName(QStringLiteral("Bold"));
    const ovShape unnamed = component(QStringLiteral("a"), 0, 0);
    // A group with a component inside it, to show that the update goes down into composites and
    // does not stop at the shapes of the list it is given.
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    const ovShape nested = component(QStringLiteral("b"), 0, 0);
    group.include(nested, 0);
    const QList<ovShape> shapes{named, unnamed, group, boxShape()};
    auto builderOf = [](const ovShape& s) { return ovCompositeShapesBuilder(s.shapeBuilder()); };
    // The component helper has already given each builder the font, so it is taken away again.
    // Only then does the first update have something to change.
    for (const ovShape& s : {named, unnamed, nested})
        s.shapeBuilder().setPackage(ovPackage());

    // The flag is passed by reference and reports whether a builder was touched. It is reset
    // before each call, so a true left from an earlier one cannot pass for a new result.
    bool changed = false;
    ovLayer::updateLayerComponents(QString(), shapes, changed, handle, false);
    EXPECT_TRUE(changed);
    for (const ovShape& s : {named, unnamed, nested})
        EXPECT_EQ(s.shapeBuilder().package(), handle);
    EXPECT_TRUE(builderOf(unnamed).layerName().isEmpty()) << "an empty name only sets fonts";

    changed = false;
    ovLayer::updateLayerComponents(QStringLiteral("Regular"), shapes, changed, handle, true);
    EXPECT_TRUE(changed);
    EXPECT_EQ(builderOf(named).layerName(), QStringLiteral("Bold")) << "a set name stays";
    // Only an empty layer name is filled in. The builder that already names Bold keeps it, so a
    // component set to a certain layer is not redirected.
    EXPECT_EQ(builderOf(unnamed).layerName(), QStringLiteral("Regular"));
    EXPECT_EQ(builderOf(nested).layerName(), QStringLiteral("Regular")) << "inside composites too";

    changed = false;
    ovLayer::updateLayerComponents(QStringLiteral("Regular"), {boxShape()}, changed, handle, true);
    EXPECT_FALSE(changed) << "no component, no change";

    ovLayer l = ovLayer::createInstance();
    EXPECT_TRUE(l.parentLayer().isEmpty());
    l.setParentLayer(QStringLiteral("Regular"));
    EXPECT_EQ(l.parentLayer(), QStringLiteral("Regular"));
    // On an empty layer handle the getter gives an empty name and the setter does nothing, so
    // callers need not test the handle first.
    EXPECT_TRUE(ovLayer().parentLayer().isEmpty());
    ovLayer().setParentLayer(QStringLiteral("x"));
}

} // namespace

namespace {

// Follows one layer through the build cycle: a recipe has no effect until the layer is marked
// automatic, the first buildAuto generates the components and returns true, and further calls
// return false until killAuto or a new recipe asks for another build. The font's maps are rebuilt
// before the first build, because the recipe finds its glyphs by name.
TEST_F(LayerAuto, AutomaticLayersBuildOnceFromTheirRecipe)
{
    const ovLayer a = layerOf(QStringLiteral("A"));
    a.addShape(boxShape());
    a.setAdvanceWidth(600);
    const ovLayer acute = layerOf(QStringLiteral("acute"));
    acute.addShape(boxShape());
    acute.setAdvanceWidth(300);
    const ovLayer l = layerOf(QStringLiteral("Aacute"));
    const ovLayer pair = layerOf(QStringLiteral("A_A"));
    package->font->rebuildMaps();
    // Joins the component names in shape order. A shape that is no component shows up as "?", so
    // an outline left in the layer would make the comparison fail.
    auto built = [](const ovLayer& layer) {
        QStringList names;
        for (const ovShape& s : layer.shapes())
            names << (s.isComponent() ? ovCompositeShapesBuilder(s.shapeBuilder()).glyphName() : QStringLiteral("?"));
        return names.join(QLatin1Char(' '));
    };
    l.setRecipe(QStringLiteral("A+acute"));
    EXPECT_FALSE(l.buildAuto(false)) << "not an automatic layer";
    l.setAutoLayer(true);
    ASSERT_TRUE(l.buildAuto(false));
    EXPECT_EQ(built(l), QStringLiteral("A acute"));
    EXPECT_FALSE(l.buildAuto(false)) << "built already";
    // The shift is a marker. A rebuild makes the components anew, so finding the identity
    // transform afterwards proves that the old ones were not kept.
    l.shapes().front().setTransform(QTransform::fromTranslate(5, 0));
    l.killAuto();
    ASSERT_TRUE(l.buildAuto(false));
    EXPECT_EQ(l.shapes().front().transform(), QTransform()) << "built again";
    // A new recipe is enough by itself; no killAuto is needed before the layer builds again. The
    // old components are replaced, not added to.
    l.setRecipe(QStringLiteral("acute"));
    ASSERT_TRUE(l.buildAuto(false));
    EXPECT_EQ(built(l), QStringLiteral("acute"));

    // Without a recipe the glyph's own name is the recipe.
    pair.setAutoLayer(true);
    ASSERT_TRUE(pair.buildAuto(false));
    EXPECT_EQ(built(pair), QStringLiteral("A A"));

    // A failed generation leaves the layer counted as built.
    l.setRecipe(QStringLiteral("nosuchglyph"));
    EXPECT_FALSE(l.buildAuto(false));
    l.setRecipe(QStringLiteral("nosuchglyph"));
    EXPECT_FALSE(l.buildAuto(false));
    EXPECT_FALSE(ovLayer().buildAuto(false));
}

TEST(InterLinks, TheLinkPointByMode)
{
    const QPointF base(10, 20);
    const struct {
        int mode;
        QPointF expected;
    } rows[] = {{0, QPointF(13, 16)}, {1, QPointF(3, -4)}, {2, base}, {-1, base}};
    for (const auto& r : rows) {
        InterLink link;
        link.mode = r.mode;
        link.delta = QPointF(3, -4);
        EXPECT_EQ(link.p1(base), r.expected) << r.mode;
    }
    shapestest::initStorage();
    const ovLayer l = ovLayer::createInstance();
    // The accessor hands out the layer's own map, even through a const handle, so what is inserted
    // here is found again by the next call.
    l.interLinks().insert(QStringLiteral("_l1"), InterLink{1, QPointF(5, 5)});
    EXPECT_EQ(l.interLinks().value(QStringLiteral("_l1")).delta, QPointF(5, 5));
}

// Like boxShape, but with the given on-curve points, for the tests where the outline's coordinates
// matter.
ovShape polygon(const QList<QPointF>& points)
{
    ts::Contour c;
    for (const QPointF& p : points)
        c.addNode(ts::Node::On, ts::Point(p.x(), p.y()));
    return ovShape(ts::Shape(c));
}

// Collects the node positions in contour order as the contours store them, without the shape's
// transform. contours() returns a pointer that may be null, in which case the list stays empty.
QList<QPointF> pointsOf(const ovShape& s)
{
    QList<QPointF> out;
    if (const QList<ovContour>* cs = s.contours())
        for (const ovContour& c : *cs)
            for (const ovNode& n : c.nodes())
                out << n.point();
    return out;
}

// The glyph rebuilds the automatic layers it shows, and only those; a rebuild that changed
// something drops the ink boxes kept from before and, when asked, derives the virtual tags again.
TEST_F(LayerAuto, TheGlyphBuildsItsShownAutomaticLayers)
{
    // Both masters get the base glyphs, because the Bold layer of the composite is to be built
    // from Bold components later. With Regular alone, that layer could stay empty for the wrong
    // reason.
    for (const QString master : {QStringLiteral("Regular"), QStringLiteral("Bold")}) {
        const ovLayer a = layerOf(QStringLiteral("A"), master);
        a.addShape(polygon({{0, 0}, {600, 0}, {600, 700}, {0, 700}}));
        a.setAdvanceWidth(600);
        const ovLayer acute = layerOf(QStringLiteral("acute"), master);
        acute.addShape(polygon({{0, 750}, {100, 750}, {100, 850}}));
        acute.setAdvanceWidth(300);
    }
    // The sketch layer is made last, so it is the active one; the other two are not.
    const ovLayer shown = layerOf(QStringLiteral("Aacute"));
    const ovLayer hidden = layerOf(QStringLiteral("Aacute"), QStringLiteral("Bold"));
    const ovLayer sketch = layerOf(QStringLiteral("Aacute"), QStringLiteral("sketch"));
    // The handle is kept so that the shape can be moved later without going through the glyph.
    const ovShape mark = sketch.addShape(polygon({{10, 10}, {20, 10}, {20, 20}}));
    for (const ovLayer& l : {shown, hidden}) {
        l.setRecipe(QStringLiteral("A+acute"));
        l.setAutoLayer(true);
    }
    hidden.setVisible(false);
    package->font->rebuildMaps();
    const ovGlyph g = glyphs[QStringLiteral("Aacute")];
    // The three assertions fix the starting point: neither automatic layer is active, one is shown
    // and one is not. Without that, a layer could be built for being active and the test would say
    // nothing about visibility.
    ASSERT_TRUE(g.activeLayer(true) == sketch);
    ASSERT_TRUE(shown.isVisibleA());
    ASSERT_FALSE(hidden.isVisibleA());
    const auto built = [](const ovLayer& l) {
        QStringList names;
        for (const ovShape& s : l.shapes())
            names << (s.isComponent() ? ovCompositeShapesBuilder(s.shapeBuilder()).glyphName() : QStringLiteral("?"));
        return names.join(QLatin1Char(' ')).toStdString();
    };

    // Kept boxes: moving the mark behind the glyph's back leaves the box where it was.
    ASSERT_EQ(g.inkBox(QTransform(), true), QRectF(10, 10, 10, 10));
    // The box asked for just before has been stored. Moving the mark through its own handle does
    // not tell the glyph, so the old box is still returned, and this stale value is what the
    // rebuild has to drop.
    mark.setTransform(QTransform::fromTranslate(100, 0));
    ASSERT_EQ(g.inkBox(QTransform(), true), QRectF(10, 10, 10, 10));
    QSet<QString> tags;
    ASSERT_FALSE(g.virtualTags(tags));

    ASSERT_TRUE(g.buildAuto(nullptr, false));
    EXPECT_EQ(built(shown), "A acute");
    EXPECT_EQ(built(hidden), "") << "a layer that is not shown is not built";
    // The built components show their bases: A spans 0..600 across.
    const QRectF components = shown.inkBox(QTransform(), true);
    // "A" spans 0 to 600 and the acute 0 to 100, both placed at the origin, so the union across is
    // 600 wide.
    EXPECT_EQ(components.left(), 0);
    EXPECT_EQ(components.width(), 600);
    // The mark now lies at 110, from its old left edge of 10 plus the shift of 100. The glyph's
    // box must take in both this and the built components, which shows that it was measured again.
    EXPECT_EQ(g.inkBox(QTransform(), true), components.united(QRectF(110, 10, 10, 10)))
        << "the boxes kept from before are dropped";
    EXPECT_FALSE(g.virtualTags(tags)) << "not asked: no tags derived";
    // Asking for tags does not count as work: with both shown layers built the call returns false,
    // and it leaves the tags underived as well.
    EXPECT_FALSE(g.buildAuto(nullptr, true)) << "nothing left to build";
    EXPECT_FALSE(g.virtualTags(tags)) << "nothing built: no tags derived";

    // Shown, the other layer is built on the next round, and the tags are derived when asked.
    hidden.setVisible(true);
    ASSERT_TRUE(g.buildAuto(nullptr, true));
    EXPECT_EQ(built(hidden), "A acute");
    ASSERT_TRUE(g.virtualTags(tags));
    EXPECT_TRUE(tags.contains(QStringLiteral("ALL")));
    // Killed, both are built again from their recipes, whatever was done to them.
    shown.shapes().front().setTransform(QTransform::fromTranslate(5, 0));
    // Marks the glyph's automatic layers for building in one call. The marker shift set on the
    // line before is gone afterwards, as the components were made again.
    g.killAuto();
    ASSERT_TRUE(g.buildAuto(nullptr, false));
    EXPECT_EQ(built(shown), "A acute");
    EXPECT_EQ(shown.shapes().front().transform(), QTransform());

    EXPECT_FALSE(ovGlyph().buildAuto(nullptr, true));
}

// A delta shape over the source, with links on nodes by index.
ovShape deltaOver(const ovShape& source, const QMap<int, InterLink>& links)
{
    ovInterpolateShapeBuilder b;
    const QVector<ovNode> nodes = source.contours()->front().nodes();
    for (auto it = links.cbegin(); it != links.cend(); ++it)
        b.links()[nodes[it.key()].identity()] = it.value();
    b.set_remapped(true);
    const ovShape wrapper = ovShape::createInstance();
    wrapper.setShapeBuilder(b);
    wrapper.include(source, 0);
    b.update();
    return wrapper;
}

// Checks the moved outlines against fontTools, each axis taken by itself. In the first case node 1
// at (50, 0) lies halfway in x between the linked nodes 0 and 3, so it gets half of -10 and 20,
// which is 5; its y equals that of node 0, so it takes that node's 5. It ends at (55, 5).
TEST(DeltaBuilder, UntouchedNodesFollowTheLinkedOnesAsFontToolsIupMovesThem)
{
    shapestest::initStorage();
    struct Case {
        QList<QPointF> points;
        QMap<int, InterLink> links;
    };
    const QList<Case> cases = {
        {{{0, 0}, {50, 0}, {100, 0}, {100, 100}, {50, 100}, {0, 100}}, {{0, {0, {-10, 5}}}, {3, {0, {20, 30}}}}},
        {{{0, 0}, {30, 10}, {60, -10}, {90, 5}, {90, 80}, {45, 120}, {0, 80}},
         {{0, {0, {4, 4}}}, {3, {0, {-6, 2}}}, {5, {0, {3, -9}}}}},
        // One linked node: the whole contour moves with it.
        {{{0, 0}, {40, 0}, {40, 40}, {0, 40}}, {{2, {0, {7, -3}}}}},
    };
    // All cases go into a single script that prints one line per case, so Python is started once
    // and line k of its output belongs to case k.
    QString script = QStringLiteral("from fontTools.varLib.iup import iup_contour\n");
    QList<QList<QPointF>> ours;
    for (const Case& c : cases) {
        const ovShape source = polygon(c.points);
        const ovShape delta = deltaOver(source, c.links);
        ours << pointsOf(delta);
        // The delta shape computes its own contours; the nodes of the shape it lies over must not
        // be written to.
        EXPECT_EQ(pointsOf(source), c.points) << "the source stays";
        QStringList coords, deltas;
        for (int i = 0; i < c.points.size(); ++i) {
            coords << QStringLiteral("(%1,%2)").arg(c.points[i].x()).arg(c.points[i].y());
            // None is how iup_contour is told that a point has no delta of its own and has to be
            // inferred from its neighbours. An explicit (0,0) would pin the point instead.
            deltas << (c.links.contains(i) ? QStringLiteral("(%1,%2)")
                                                 .arg(c.links[i].delta.x())
                                                 .arg(c.links[i].delta.y())
                                           : QStringLiteral("None"));
        }
        script += QStringLiteral("c=[%1]\nd=iup_contour([%2],c)\nprint(' '.join('%.12g,%.12g'%(x+dx,y+dy) for (x,y),(dx,dy) in zip(c,d)))\n")
                      .arg(coords.join(','), deltas.join(','));
    }
    QByteArray out;
    // The exit code is asserted first, with the output as message, so a Python that cannot run the
    // script is reported as such and not as a wrong number of lines.
    ASSERT_EQ(shapestest::runPython({QStringLiteral("-c"), script}, &out), 0) << out.constData();
    const QStringList lines = QString::fromUtf8(out).trimmed().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), ours.size()) << out.constData();
    for (int k = 0; k < ours.size(); ++k) {
        const QStringList expected = lines[k].split(QLatin1Char(' '));
        // The counts must agree before nodes are compared by index, or the loop could read past
        // the end of our list.
        ASSERT_EQ(expected.size(), ours[k].size()) << k;
        for (int i = 0; i < expected.size(); ++i) {
            const QStringList xy = expected[i].split(QLatin1Char(','));
            // The script prints 12 significant digits, so the comparison allows a small difference
            // instead of asking for equality.
            EXPECT_NEAR(ours[k][i].x(), xy[0].toDouble(), 1e-6) << "case " << k << " node " << i;
            EXPECT_NEAR(ours[k][i].y(), xy[1].toDouble(), 1e-6) << "case " << k << " node " << i;
        }
    }
}

// Time scales a relative link: at 0.5 the delta (10, 20) moves node 2 from (100, 100) to (105,
// 110). An absolute link goes to its point at any time, and a mode 2 link keeps the node in place
// while still counting as a link.
TEST(DeltaBuilder, LinkModesTimeAndTheHeldCoordinate)
{
    shapestest::initStorage();
    const QList<QPointF> square = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
    // Node 2's link by mode; nodes 0 and 1 held by mode 2 links.
    const struct {
        InterLink link;
        double time;
        QPointF node2;
    } rows[] = {
        {{0, {10, 20}}, 1, {110, 120}},
        {{0, {10, 20}}, 0.5, {105, 110}},
        {{1, {150, 130}}, 0.5, {150, 130}},      // absolute: the time plays no part
        {{2, {50, 50}}, 1, {100, 100}},          // held where it is
        {{0, {0.01, 20}}, 1, {100, 120}},        // 0.01 holds x and moves nothing on it
    };
    for (const auto& r : rows) {
        const ovShape source = polygon(square);
        // Nodes 0 and 1 are held so that they do not follow node 2. Without their links node 2
        // would be the only linked one and would carry the whole contour along.
        const ovShape delta = deltaOver(source, {{0, {2, {}}}, {1, {2, {}}}, {2, r.link}});
        // Time is set on the builder after the delta shape has been made, and the points read next
        // already reflect it, so the caller does not have to update the shape again.
        ovInterpolateShapeBuilder(delta.shapeBuilder()).setTime(r.time);
        const QList<QPointF> p = pointsOf(delta);
        ASSERT_EQ(p.size(), 4);
        EXPECT_EQ(p[2], r.node2) << r.link.mode << " " << r.time;
        EXPECT_EQ(p[0], QPointF(0, 0));
        EXPECT_EQ(p[1], QPointF(100, 0));
    }
}

TEST_F(LayerAuto, InterpolatedLayersAreDeltaShapesOverTheParentWhoseLinksSurviveByName)
{
    const ovLayer regular = layerOf(QStringLiteral("o"));
    const ovShape outline = regular.addShape(polygon({{0, 0}, {100, 0}, {100, 100}, {0, 100}}));
    outline.setTransform(QTransform::fromTranslate(10, 0));
    // One node already carries a name of the generated pattern, so the name given to another node
    // later on has to avoid it.
    outline.contours()->front().at(0).setName(QStringLiteral("_l1"));
    const ovLayer bold = layerOf(QStringLiteral("o"), QStringLiteral("Bold"));
    bold.setAutoLayer(true);
    // A parent that cannot be found makes the build fail, but setting a valid name afterwards is
    // enough to let it run; no killAuto is needed in between.
    bold.setParentLayer(QStringLiteral("Missing"));
    EXPECT_FALSE(bold.buildAuto(false)) << "no such parent";
    bold.setParentLayer(QStringLiteral("Regular"));
    ASSERT_TRUE(bold.buildAuto(false));
    EXPECT_FALSE(bold.buildAuto(false)) << "built already";
    ASSERT_EQ(bold.shapes().size(), 1);
    const ovShape first = bold.shapes().front();
    EXPECT_EQ(first.shapeBuilder().type(), 86);
    EXPECT_EQ(pointsOf(first), pointsOf(outline)) << "no links: the parent's outline";
    // The included shape shares its content with the parent's outline and repeats its transform,
    // here the shift by 10. That sharing is why a node of the parent can serve below as the key
    // for a link.
    EXPECT_EQ(first.includesList().front().shapeData(), outline.shapeData()) << "over the parent's own content";
    EXPECT_EQ(first.includesList().front().transform(), QTransform::fromTranslate(10, 0));

    // A link on an unnamed node: the rebuild names it after the parent's names and keeps it.
    const ovNode corner = outline.contours()->front().at(2);
    // The link is put on the built shape's builder, under the identity of the parent's node. A
    // rebuild replaces this shape, so the link would be lost unless it were carried over to the
    // layer.
    ovInterpolateShapeBuilder(first.shapeBuilder()).links()[corner.identity()] = InterLink{0, {30, 40}};
    bold.killAuto();
    ASSERT_TRUE(bold.buildAuto(false));
    EXPECT_EQ(corner.name(), QStringLiteral("_l2")) << "_l1 is a node name of the parent";
    // The layer keeps its links by node name, which outlives the shape that was replaced. The name
    // is written to the parent's node itself, so the next build can find the node again.
    ASSERT_EQ(bold.interLinks().size(), 1);
    EXPECT_EQ(bold.interLinks().value(QStringLiteral("_l2")), (InterLink{0, {30, 40}}));
    const QList<QPointF> moved = pointsOf(bold.shapes().front());
    ASSERT_EQ(moved.size(), 4);
    // The corner (100, 100) plus the delta (30, 40). As it is the only link, the same delta moves
    // the other nodes too, and (0, 0) arrives at (30, 40).
    EXPECT_EQ(moved[2], QPointF(130, 140));
    EXPECT_EQ(moved[0], QPointF(30, 40)) << "the untouched nodes follow the only link";
    EXPECT_EQ(pointsOf(outline)[2], QPointF(100, 100)) << "the parent is not moved";

    // And again: the link comes back by its name.
    bold.killAuto();
    ASSERT_TRUE(bold.buildAuto(false));
    // This time no link was set by hand, so the moved corner can only come from the map on the
    // layer. The delta is applied once to the parent's outline: a second application would give
    // (160, 180).
    EXPECT_EQ(pointsOf(bold.shapes().front())[2], QPointF(130, 140));
    EXPECT_EQ(bold.shapes().size(), 1);
}

} // namespace

// Composite layers rebuilt in dependency order, the component checks before, and layer renames
// that masters, glyph layers and component references follow.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/object/ovmodel.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshape.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/package/packageimpl.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>

namespace {

// Owner names in the order their glyphs were first rebuilt, so a name's index is its place in the
// update. The builders write here because each knows only its owner's name and nothing of the
// running test. SetUp empties the list for a new test; a test that builds several fonts has to
// empty it between them as well, or names from the earlier font stay in front.
QStringList g_rebuilt;

// A component that notes which glyph's layer it was rebuilt in.
class LoggingBuilder : public CompositeShapesBuilderImpl {
public:
    explicit LoggingBuilder(const QString& owner) : owner(owner) {}
    // Stands in for the real rebuild: it makes no shapes, notes the owner and reports success.
    bool update() override
    {
        // One entry per glyph however many components it has. D in the diamond case holds two, B
        // and C, and still appears once, so the log can be compared directly with a list of glyph
        // names. It records first rebuilds, not how often update ran.
        if (!g_rebuilt.contains(owner))
            g_rebuilt << owner;
        return true;
    }
    QString owner;
};

// The style and font are released with remove() only after the package has been built from them.
// They stay in use through package->font afterwards, so the call gives up the creator's hold on
// them, not the objects themselves. Calling it before the package has them would leave the package
// nothing to rely on.
std::unique_ptr<ts::Package> newPackage()
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    return package;
}

// owner is the glyph the component will sit in and goes only to the log; glyph and layer name what
// the component draws. These are stored as names, so the glyph need not exist yet, or at all.
ovShape component(const QString& owner, const QString& glyph, const QString& layer, const ovPackage& font)
{
    ovShape s{ovShapeBuilder(new LoggingBuilder(owner))};
    // This handle wraps the builder already inside the shape, so the setters below change the
    // shape that is returned. A new builder here would leave s without a glyph name.
    ovCompositeShapesBuilder b(s.shapeData().live()->builder);
    b.setGlyphName(glyph);
    b.setLayerName(layer);
    b.setPackage(font);
    return s;
}

// An outline with no builder behind it: a glyph that holds just this has nothing to rebuild and so
// never reaches the log.
ovShape plain()
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(0, 10));
    c.addNode(ts::Node::On, ts::Point(10, 10));
    return ovShape(ts::Shape(c));
}

// A font whose glyphs (in list order) each have a "Regular" layer with components of the glyphs
// named; a glyph without components holds an outline.
struct Fixture {
    // Declared first because the font handle below is built from it. Members are destroyed in
    // reverse order, so the glyph and font handles go before the package does.
    std::unique_ptr<ts::Package> package = newPackage();
    ovPackage font{package.get()};
    // Looked up with operator[], which adds an empty glyph for an unknown name instead of failing,
    // so tests must spell names as they stand in their graph.
    std::map<QString, ovGlyph> glyphs;

    // Glyphs enter the font in list order, which the backwards chain and the load test depend on.
    // With {"A", {"B"}} listed first, A gets its component of B before B has been added.
    explicit Fixture(const std::vector<std::pair<QString, QStringList>>& graph, const QString& layer = "Regular")
    {
        for (const auto& [name, uses] : graph) {
            auto* tsg = new ts::Glyph(name.toStdString());
            package->font->addGlyph(tsg);
            ovGlyph g(tsg, package.get());
            ovLayer l = ovLayer::createInstance();
            l.setName(layer);
            if (uses.isEmpty())
                l.addShape(plain());
            for (const QString& u : uses)
                l.addShape(component(name, u, QString(), font));
            g.addLayer(l, true, false, true);
            // The layer was made by hand above, so the glyph is marked as having nothing to import
            // from its font data.
            g.d()->needImport = false;
            glyphs[name] = g;
        }
    }
    // Turns names into the numeric ids that updateComposites takes as its watched set and hands
    // back as the changed set.
    QSet<unsigned int> ids(const QStringList& names)
    {
        QSet<unsigned int> out;
        for (const QString& n : names)
            out.insert(glyphs[n].tsGlyphId());
        return out;
    }
};

class PackageComposites : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Type registration and the object factory belong to the process-wide model and outlast a
        // single test. Without the flag a further factory would be registered for each test; the
        // steps after it are meant to run every time.
        static std::once_flag once;
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
        g_rebuilt.clear();
        errors.clear();
        // The lambda keeps a pointer to this fixture, while the model that sends the signal lives
        // on after the test. TearDown therefore has to disconnect it, or a later message would
        // write into a destroyed list.
        connection = QObject::connect(ovModel::instance(), &ovModel::signalError,
                                      [this](const QString& text) { errors << text; });
    }
    void TearDown() override
    {
        QObject::disconnect(connection);
        ovGlyph::destroyStaticData();
    }
    // One entry per signal, not per problem: a single text may report several, and the
    // missing-component test counts on that.
    QStringList errors;
    QMetaObject::Connection connection;
};

// Which glyphs were rebuilt and in what order are checked apart. The sorted log must equal the
// row's list, while order is tested only for the pairs in before, because the diamond leaves B and
// C free to come either way round.
TEST_F(PackageComposites, LayersAreRebuiltAfterTheLayersTheyDrawFrom)
{
    const struct {
        const char* label;
        std::vector<std::pair<QString, QStringList>> graph;
        // Limits the update; an empty set sets no limit. In the chain A, B, C, D, watching A
        // rebuilds A and the component it draws directly, B, but not C. Watching D rebuilds just
        // C, its direct user, as D has no components of its own.
        QStringList watched;
        // Each glyph rebuilt after every glyph listed after it in its entry.
        std::vector<QStringList> before;
        // Must be written in alphabetical order, since it is compared with the sorted log. Glyphs
        // that hold an outline don't belong here.
        QStringList rebuilt;
    } cases[] = {
        {"chain", {{"A", {"B"}}, {"B", {"C"}}, {"C", {}}}, {}, {{"A", "B"}}, {"A", "B"}},
        {"chain listed backwards", {{"C", {}}, {"B", {"C"}}, {"A", {"B"}}}, {}, {{"A", "B"}}, {"A", "B"}},
        {"diamond",
         {{"D", {"B", "C"}}, {"B", {"E"}}, {"C", {"E"}}, {"E", {}}},
         {},
         {{"D", "B"}, {"D", "C"}},
         {"B", "C", "D"}},
        {"watched top of a long chain", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"D"}}, {"D", {}}}, {"A"}, {{"A", "B"}}, {"A", "B"}},
        {"watched base", {{"A", {"B"}}, {"B", {"C"}}, {"C", {"D"}}, {"D", {}}}, {"D"}, {}, {"C"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        g_rebuilt.clear();
        Fixture f(c.graph);
        QSet<unsigned int> changed;
        EXPECT_TRUE(f.font.updateComposites(QStringLiteral("Regular"), false, f.ids(c.watched), changed, true));
        // A copy is sorted because the original order is still needed for the comparisons below.
        QStringList sorted = g_rebuilt;
        sorted.sort();
        EXPECT_EQ(sorted, c.rebuilt) << g_rebuilt.join(QLatin1Char(' ')).toStdString();
        // The first name in an entry is the dependent glyph. For {"D", "B"} and a log of B, C, D
        // the check is 2 > 0. A name absent from the log has index -1 and would pass as the second
        // one, so this relies on the comparison above to show that the names are there.
        for (const QStringList& b : c.before)
            for (int i = 1; i < b.size(); ++i)
                EXPECT_GT(g_rebuilt.indexOf(b[0]), g_rebuilt.indexOf(b[i])) << b[0].toStdString() << " after " << b[i].toStdString();
        // The ids handed back must match the log: a base that is merely drawn from, such as C in
        // the chain, is not reported as changed.
        EXPECT_EQ(changed, f.ids(c.rebuilt));
        EXPECT_TRUE(errors.isEmpty()) << errors.join(QString()).toStdString();
    }
}

// A ends up with three components: B, which resolves, "gone", whose glyph doesn't exist, and a
// second B asking for a layer that B lacks. The call still returns true and rebuilds A.
TEST_F(PackageComposites, AMissingComponentIsReportedAndTheRestRebuilt)
{
    Fixture f({{"A", {"B", "gone"}}, {"B", {}}});
    // The layer handle refers to the glyph's own layer, so this adds to A itself, after the two
    // components the fixture made.
    f.glyphs["A"].layers(false)->front().addShape(component("A", "B", "Nope", f.font));
    // A glyph with one layer draws it under any name: B needs a second one for "Nope" to miss.
    ovLayer other = ovLayer::createInstance();
    other.setName(QStringLiteral("Other"));
    f.glyphs["B"].addLayer(other, true, false, false);
    QSet<unsigned int> changed;
    EXPECT_TRUE(f.font.updateComposites(QStringLiteral("Regular"), false, {}, changed, true));
    EXPECT_EQ(g_rebuilt, QStringList{"A"});
    ASSERT_EQ(errors.size(), 1) << "sent once, together";
    const QString& text = errors.front();
    EXPECT_TRUE(text.contains(QStringLiteral("Component 'gone' referenced in glyph '<a href=\"glyph:A\">A</a>:Regular' "
                                             "does not exist in the font\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Layer 'Nope' does not exist in component 'B'"))) << text.toStdString();
    // The closing warning names both kinds of miss in one line: a missing layer as glyph and
    // layer, 'B:Nope', and a missing glyph by its bare name. 'B:Nope' comes first although its
    // component was added last.
    EXPECT_TRUE(text.contains(QStringLiteral("Warning: creating composite '<a href=\"glyph:A\">A</a>:Regular', ignoring "
                                             "missing component 'B:Nope', 'gone'\n")))
        << text.toStdString();
}

// A and B draw each other, and C only hangs on to the cycle. C isn't rebuilt either, and the
// changed set stays empty, so the search for cycles must finish before the first rebuild starts.
TEST_F(PackageComposites, ACycleStopsTheUpdateBeforeAnyRebuild)
{
    Fixture f({{"A", {"B"}}, {"B", {"A"}}, {"C", {"A"}}});
    QSet<unsigned int> changed;
    EXPECT_FALSE(f.font.updateComposites(QStringLiteral("Regular"), false, {}, changed, true));
    EXPECT_TRUE(g_rebuilt.isEmpty());
    EXPECT_TRUE(changed.isEmpty());
    // Joined because this test doesn't fix how many signals the two messages are spread over.
    const QString all = errors.join(QString());
    EXPECT_TRUE(all.contains(QStringLiteral("Circular reference is detected in component 'B' of the glyph")));
    // Matched only up to the start of the link, so the test doesn't depend on which glyph of the
    // cycle the message names.
    EXPECT_TRUE(all.contains(QStringLiteral("Circular component references with the glyph '<a href=\"glyph:"))) << all.toStdString();
    // A font handle with no package behind it is refused with false too.
    EXPECT_FALSE(ovPackage().updateComposites(QStringLiteral("Regular"), false, {}, changed, true));
}

// A load runs the composite pass itself: plain glyphs around a composite, before and after it,
// leave it rebuilt once and unreported, and every layer name takes the colour of the first glyph
// (in font order) that has it, whether that glyph is plain or composite.
TEST_F(PackageComposites, ALoadRebuildsCompositesAmongPlainGlyphsAndTakesTheFirstColourOfEachLayer)
{
    Fixture f({{"first", {}}, {"A", {"base"}}, {"base", {}}, {"last", {}}});
    // Colours a layer of a glyph, first adding it with an outline if the glyph lacks it: the
    // fixture gives A just "Regular", so asking for its "Bold" creates one. The colour can be set
    // after addLayer because l still refers to the layer that was added.
    const auto colour = [&](const QString& glyph, const QString& layer, const QColor& c) {
        ovLayer l = f.glyphs[glyph].findLayer(layer, Qt::CaseSensitive);
        if (!l.isValid()) {
            l = ovLayer::createInstance();
            l.setName(layer);
            l.addShape(plain());
            f.glyphs[glyph].addLayer(l, true, false, false);
        }
        l.setWireframeColor(c);
    };
    // In font order "Regular" is met first in the glyph first, so red wins over A's green. "Bold"
    // is met in A before last, so blue wins over yellow. "Light" occurs in last alone and gives
    // cyan.
    colour("first", "Regular", Qt::red);
    colour("A", "Regular", Qt::green);
    colour("A", "Bold", Qt::blue);
    colour("last", "Bold", Qt::yellow);
    colour("last", "Light", Qt::cyan);
    PackageImpl* p = packageImplOf(f.font);
    ASSERT_TRUE(p);
    // Called directly on the implementation, so the pass runs on the font built above without any
    // file being read.
    p->normaliseAfterLoad(false);
    EXPECT_EQ(g_rebuilt, QStringList{"A"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QString()).toStdString();
    const QMap<QString, QColor> expected = {{"Regular", QColor(Qt::red)}, {"Bold", QColor(Qt::blue)}, {"Light", QColor(Qt::cyan)}};
    // masterColors() returns a pointer, so it is checked before the comparison dereferences it.
    ASSERT_TRUE(f.font.masterColors());
    EXPECT_EQ(*f.font.masterColors(), expected);
}

// Unlike a cycle through a second glyph, a glyph that draws itself doesn't fail the call: the
// result is true, and the problem shows only in the messages.
TEST_F(PackageComposites, SelfReferenceIsReportedAndLeftAlone)
{
    Fixture f({{"A", QStringList{"A"}}});
    QSet<unsigned int> changed;
    EXPECT_TRUE(f.font.updateComposites(QStringLiteral("Regular"), false, {}, changed, true));
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.front().startsWith(
        QStringLiteral("Self-reference with the component 'A' in glyph '<a href=\"glyph:A\">A</a>:Regular'<br>")));
}

TEST_F(PackageComposites, ComponentReferencesFollowARenameKeepingTheirSuffixes)
{
    const struct {
        // The layer name a component holds: a name, then perhaps a dot suffix and a number after
        // '#'. The old name must end where one of these parts ends. "Boldest" merely begins with
        // "Bold" and stays, while renaming "Bold.alt" takes the suffix with it, turning
        // "Bold.alt#2" into "Heavy#2".
        const char* reference;
        const char* from;
        const char* to;
        // The glyph the component draws, and the one the filter below is compared with. The glyph
        // that holds the component, "A" in every row, plays no part in it.
        const char* glyph;
        const char* only; // the glyph names to touch; empty: all
        const char* expected;
    } cases[] = {
        {"Bold.alt#2", "Bold", "Heavy", "B", "", "Heavy.alt#2"},
        {"Bold#2", "Bold", "Heavy", "B", "", "Heavy#2"},
        {"Bold", "Bold", "Heavy", "B", "", "Heavy"},
        {"Boldest", "Bold", "Heavy", "B", "", "Boldest"},
        {"Bold.alt#2", "Bold.alt", "Heavy", "B", "", "Heavy#2"},
        {"Bold#2", "Bold.alt", "Heavy", "B", "", "Bold#2"},
        {"Bold", "Bold", "Heavy", "B", "C", "Bold"},
        {"Bold", "Bold", "Heavy", "C", "C", "Heavy"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.reference) + " " + c.from + "→" + c.to);
        ovShape s = component("A", QString::fromUtf8(c.glyph), QString::fromUtf8(c.reference), ovPackage());
        // Only the group is passed to the rename, so it has to go down into the group to reach s.
        // s shares its data with the shape inside and shows the result.
        ovShape group = ovShape(ovGroupShapesBuilder());
        group.shapeData().include(s, 0);
        // An empty string in the table becomes an empty set, which puts no limit on the rename.
        const QSet<QString> only = *c.only ? QSet<QString>{QString::fromUtf8(c.only)} : QSet<QString>{};
        _rename_components({group}, QString::fromUtf8(c.from), QString::fromUtf8(c.to), only);
        EXPECT_EQ(s.shapeData().componentLayer(), QString::fromUtf8(c.expected)) << "reached inside a group";

        // The map form always cuts the dot suffix before looking the name up.
        ovShape m = component("A", QString::fromUtf8(c.glyph), QString::fromUtf8(c.reference), ovPackage());
        _rename_components({m}, QMap<QString, QString>{{QString::fromUtf8(c.from), QString::fromUtf8(c.to)}}, only);
        // With ".alt" cut off, the lookup is made for "Bold", so a map key of "Bold.alt" is never
        // found and the reference stays. The fifth row shows the difference: "Heavy#2" above,
        // "Bold.alt#2" unchanged here.
        const bool dotted = QString::fromUtf8(c.from).contains(QLatin1Char('.'));
        EXPECT_EQ(m.shapeData().componentLayer(), QString::fromUtf8(dotted ? c.reference : c.expected));
    }
}

// A master renamed to a name another master bears gets a number; glyphs with application data,
// glyphs with only font-data outlines and component references all take the name it really got.
TEST_F(PackageComposites, RenamedLayersBearTheNameTheMasterGot)
{
    Fixture f({{"A", {"B"}}, {"B", {}}}, QStringLiteral("Bold"));
    f.glyphs["A"].layers(false)->front().shapes().front().shapeData().setComponentLayer(QStringLiteral("Bold.alt#1"));
    // No ovGlyph is made for this glyph here; its layer is just an entry in the font data record,
    // so the rename has to reach that record as well.
    auto* raw = new ts::Glyph("raw");
    auto* record = new ts::TessaronData(nullptr);
    record->init();
    record->layers.emplace_back();
    record->layers.back().name = "Bold";
    raw->setData(record);
    f.package->font->addGlyph(raw);
    PackageImpl* p = packageImplOf(f.font);
    p->masters = {PackageMaster(QStringLiteral("Bold")), PackageMaster(QStringLiteral("Light"))};
    // The master list was replaced directly on the line above. A pointer cached from the old list
    // could refer to a master that is gone, so it is emptied by hand.
    p->currentMasterCache = nullptr;

    EXPECT_EQ(f.font.renameLayer(QStringLiteral("Bold"), QStringLiteral("Light")), QStringLiteral("Light1"));
    // The renamed master keeps its place in the list, and the one that already bore the name is
    // untouched.
    EXPECT_EQ(f.font.masters(false), (QStringList{"Light1", "Light"}));
    EXPECT_TRUE(f.glyphs["A"].findLayer(QStringLiteral("Light1")).isValid());
    EXPECT_TRUE(f.glyphs["B"].findLayer(QStringLiteral("Light1")).isValid());
    EXPECT_EQ(raw->tsData()->layers.front().name, "Light1");
    EXPECT_EQ(f.glyphs["A"].layers(false)->front().shapes().front().shapeData().componentLayer(),
              QStringLiteral("Light1.alt#1"));

    // No master of the old name: the layers take the requested name, never an empty one.
    EXPECT_EQ(f.font.renameLayer(QStringLiteral("Light1"), QString()), QString());
    // An empty new name is turned down even though a master "Light1" exists: the result is an
    // empty string and the layers keep their name.
    EXPECT_TRUE(f.glyphs["B"].findLayer(QStringLiteral("Light1")).isValid());
    // Renamed on this glyph alone, which leaves a layer name that no master bears.
    ASSERT_TRUE(f.glyphs["B"].renameLayer(QStringLiteral("Light1"), QStringLiteral("Sketch"), true));
    // The return value is the name a master got, so it is empty here although B's layer does
    // become "Draft". An empty result therefore doesn't mean that nothing was renamed.
    EXPECT_EQ(f.font.renameLayer(QStringLiteral("Sketch"), QStringLiteral("Draft")), QString());
    EXPECT_TRUE(f.glyphs["B"].findLayer(QStringLiteral("Draft")).isValid());
    EXPECT_EQ(f.font.masters(false), (QStringList{"Light1", "Light"}));
}

TEST_F(PackageComposites, SeveralRenamesWriteBackTheNamesTheMastersGot)
{
    Fixture f({{"A", {"B"}}, {"B", {}}}, QStringLiteral("Bold"));
    f.glyphs["A"].layers(false)->front().shapes().front().shapeData().setComponentLayer(QStringLiteral("Bold.alt#1"));
    PackageImpl* p = packageImplOf(f.font);
    p->masters = {PackageMaster(QStringLiteral("Bold")), PackageMaster(QStringLiteral("Light"))};
    p->currentMasterCache = nullptr;
    // Read and written by the call: it goes in asking for "Light" and comes back with "Light1",
    // the name the master really got, so it has to be a variable the caller can read afterwards.
    QMap<QString, QString> names{{QStringLiteral("Bold"), QStringLiteral("Light")}};
    EXPECT_TRUE(f.font.renameLayers(names));
    EXPECT_EQ(names.value(QStringLiteral("Bold")), QStringLiteral("Light1"));
    EXPECT_TRUE(f.glyphs["B"].findLayer(QStringLiteral("Light1")).isValid());
    EXPECT_EQ(f.glyphs["A"].findLayer(QStringLiteral("Light1")).shapes().front().shapeData().componentLayer(),
              QStringLiteral("Light1.alt#1"));
    // A name mapped to itself leaves nothing to rename, and the call says so with false.
    QMap<QString, QString> same{{QStringLiteral("Light"), QStringLiteral("Light")}};
    EXPECT_FALSE(f.font.renameLayers(same));
}

// Content of a glyph of the font dropped near another glyph goes where that glyph has it, and into
// an empty glyph brings the glyph's side-bearings along.
TEST_F(PackageComposites, DroppedGlyphContentTakesTheComponentsPlace)
{
    Fixture f({{"acute", {}}, {"target", {}}, {"busy", {}}});
    ovGlyph source = f.glyphs["acute"];
    ovShape drawn = source.activeLayer(false).shapes().front();
    // Moves the outline, 10 units wide from x = 0, to 40..50. With the advance of 200 that leaves
    // side-bearings of 40 and 150, and a transform that can't be mistaken for the default one.
    drawn.setTransform(QTransform::fromTranslate(40, 30));
    source.setGlyphAdvanceWidth(200);
    double lsb = 0, rsb = 0;
    source.activeLayer(false).getSB(lsb, rsb, nullptr, QTransform());

    QTransform placed;
    // The glyph is found by the identity of the shape data, and placed receives the transform it
    // has there. The checks below show the limits: no match on a layer the glyph lacks, and none
    // for an equal outline with its own data.
    EXPECT_EQ(f.font.isComponent(drawn.shapeData(), placed, QStringLiteral("Regular")), source);
    EXPECT_EQ(placed, QTransform::fromTranslate(40, 30));
    EXPECT_FALSE(f.font.isComponent(drawn.shapeData(), placed, QStringLiteral("Bold")).isValid());
    EXPECT_FALSE(f.font.isComponent(ovShape(plain()).shapeData(), placed, QString()).isValid());

    ovGlyph target = f.glyphs["target"];
    // The fixture drew an outline in the glyph; it must go first, as only an empty glyph takes
    // over the side-bearings.
    target.activeLayer(false).removeShape(target.activeLayer(false).shapes().front());
    target.setGlyphAdvanceWidth(500);
    // Only the identity of the data is passed, not its position, so the (40, 30) checked below has
    // to come from looking the content up in the font.
    ASSERT_TRUE(target.placeShapes(QPen(), QBrush(), {drawn.shapeData().identity()}, nullptr, false));
    const QList<ovShape> shapes = target.activeLayer(false).shapes();
    ASSERT_EQ(shapes.size(), 1);
    EXPECT_EQ(shapes.front().transform(), QTransform::fromTranslate(40, 30));
    double l = 0, r = 0;
    target.activeLayer(false).getSB(l, r, nullptr, QTransform());
    EXPECT_DOUBLE_EQ(l, lsb);
    // With the old advance of 500 the right side-bearing would be 450, so this also shows that the
    // advance followed.
    EXPECT_DOUBLE_EQ(r, rsb);

    // A glyph that has elements keeps its metrics.
    ovGlyph busy = f.glyphs["busy"];
    busy.setGlyphAdvanceWidth(700);
    ASSERT_TRUE(busy.placeShapes(QPen(), QBrush(), {drawn.shapeData().identity()}, nullptr, false));
    EXPECT_EQ(busy.activeLayer(false).shapes().back().transform(), QTransform::fromTranslate(40, 30));
    EXPECT_EQ(busy.advanceWidth(), 700);
}

// uses leads from a glyph to the ones it draws and usedBy the other way, both by identity. Only
// direct links count: AAacute lists Aacute and A, but not acute, which it reaches through Aacute.
TEST_F(PackageComposites, ComponentDependencesInBothDirectionsWithoutRepeats)
{
    Fixture f({{"A", {}}, {"acute", {}}, {"Aacute", {"A", "acute"}}, {"AA", {"A", "A"}}, {"AAacute", {"Aacute", "A"}}});
    QMultiMap<quint64, quint64> uses, usedBy;
    f.font.collectComponentDependences(uses, usedBy);
    auto key = [&](const char* n) { return f.glyphs[QString::fromLatin1(n)].identity(); };
    // Sorted on both sides so that the order in which a multimap returns the values of one key
    // doesn't matter.
    auto sorted = [](QList<quint64> v) {
        std::sort(v.begin(), v.end());
        return v;
    };
    EXPECT_EQ(sorted(uses.values(key("Aacute"))), sorted({key("A"), key("acute")}));
    EXPECT_EQ(uses.values(key("AA")), QList<quint64>{key("A")}) << "placed twice, listed once";
    EXPECT_EQ(sorted(uses.values(key("AAacute"))), sorted({key("Aacute"), key("A")}));
    EXPECT_TRUE(uses.values(key("A")).isEmpty());
    EXPECT_EQ(sorted(usedBy.values(key("A"))), sorted({key("Aacute"), key("AA"), key("AAacute")}));
    EXPECT_EQ(usedBy.values(key("acute")), QList<quint64>{key("Aacute")});
    // Two links from Aacute, one from AA and two from AAacute; usedBy holds the same five
    // reversed.
    EXPECT_EQ(uses.size(), 5);
    EXPECT_EQ(usedBy.size(), 5);
}

} // namespace

// Resetting a glyph's shape-data names also points its components, nested ones too, at the
// glyph's font, leaving their layer names alone.
TEST_F(PackageComposites, ResetShapeDataNamesPointsComponentsAtTheFont)
{
    Fixture fx({{QStringLiteral("A"), {}}, {QStringLiteral("Aacute"), {QStringLiteral("A")}}});
    ovGlyph accented = fx.glyphs[QStringLiteral("Aacute")];
    const ovShape direct = accented.layers(false)->front().shapes().front();
    ovShape group = ovShape::createInstance();
    group.setShapeBuilder(ovGroupShapesBuilder());
    // Made with an empty font handle, so finding the font here afterwards proves that the reset
    // went into the group.
    const ovShape nested = component(QStringLiteral("Aacute"), QStringLiteral("A"), QString(), ovPackage());
    group.include(nested, 0);
    accented.layers(false)->front().addShape(group);
    // The fixture had already set the font on this component; clearing it keeps the check below
    // from passing without any work done.
    direct.shapeBuilder().setPackage(ovPackage());
    direct.shapeData().setName(QStringLiteral("named"));
    const QString layerName = ovCompositeShapesBuilder(direct.shapeBuilder()).layerName();

    accented.resetShapeDataName();
    EXPECT_TRUE(direct.shapeData().name().isEmpty());
    EXPECT_EQ(direct.shapeBuilder().package(), fx.font);
    EXPECT_EQ(nested.shapeBuilder().package(), fx.font) << "inside composites too";
    EXPECT_EQ(ovCompositeShapesBuilder(direct.shapeBuilder()).layerName(), layerName);
}

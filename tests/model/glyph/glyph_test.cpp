// The application glyph over its font-data glyph: the registry, the lazy import, the write-back,
// the layer list and the active layer, advances and side-bearings.
#include "glyph_fixture.h"

#include "model/glyph/ovglyph.h"
#include "model/preferences/ovpreferences.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// Takes two opposite corners. With y0 below y1, x0 and x1 are the left and right ink edges, from
// which the side-bearings in the tests follow.
ts::Shape square(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

// A font-data glyph with an outline record of the named layers, each holding one square.
ts::Glyph* makeTsGlyph(const char* name, const QStringList& layers, double advance = 500)
{
    auto* g = new ts::Glyph(name);
    // The advance is set on the glyph alone, so the layers start without one of their own and
    // depend on the glyph's value.
    g->advanceWidth = advance;
    ts::TessaronData* record = g->tsDataCreate();
    for (const QString& l : layers) {
        record->layers.emplace_back(l.toStdString());
        // Ink from 50 to 450 in the default advance of 500 gives a side-bearing of 50 on both
        // sides, the starting point of the side-bearing tests.
        record->layers.back().shapes.push_back(square(50, 0, 450, 700));
    }
    return g;
}

// Asking for the layers with false does not start the import, so a glyph opened from font data
// lists nothing here until something else has imported it.
QStringList names(const ovGlyph& g)
{
    QStringList out;
    for (const ovLayer& l : *g.layers(false))
        out << l.name();
    return out;
}

// The layer belongs to no glyph yet, which also makes it usable as a stranger that a glyph must
// refuse.
ovLayer layer(const char* name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QString::fromUtf8(name));
    return l;
}

// An application glyph with plain layers of those names, no font data.
ovGlyph glyphWithLayers(const QStringList& list)
{
    ovGlyph g = ovGlyph::createInstance();
    for (const QString& n : list) {
        ovLayer l = ovLayer::createInstance();
        l.setName(n);
        // This call takes names as they are, so a list may hold the same name twice; addLayer,
        // tested below, would rename or replace the older layer.
        g.addLayers({l});
    }
    return g;
}

using GlyphTest = GlyphFixture;

// --- registry and import ---------------------------------------------------------------------

TEST_F(GlyphTest, OneInstancePerFontDataGlyphAndFreshIdentifiers)
{
    ts::Glyph* tsg = keep(makeTsGlyph("a", {"Regular"}));
    // A zero identifier forces the constructor to assign one, which the registry then uses as its
    // key.
    tsg->id = 0;
    ovGlyph a(tsg, nullptr);
    ASSERT_TRUE(a.isValid());
    EXPECT_NE(tsg->id, 0u);
    EXPECT_EQ(a.tsGlyphId(), tsg->id);
    EXPECT_TRUE(ovGlyph::hasInstance(tsg));
    // Building a second handle over the same font-data glyph must find the registered instance
    // instead of making another.
    EXPECT_EQ(ovGlyph(tsg, nullptr), a);
    EXPECT_EQ(a.name(), QStringLiteral("a"));

    // A released registry entry gives the null handle, and no new instance is made.
    a.release();
    EXPECT_TRUE(ovGlyph(tsg, nullptr).isNull());
    EXPECT_TRUE(ovGlyph(nullptr, nullptr).isNull());
}

// The last argument asks to attach only to an existing instance. The return value tells whether
// the glyph was registered before the call, so the creating call returns false and yet leaves a
// valid handle.
TEST_F(GlyphTest, InitAttachesOnlyWhenAsked)
{
    ts::Glyph* tsg = keep(makeTsGlyph("b", {"Regular"}));
    ovGlyph h;
    EXPECT_FALSE(h.init(tsg, nullptr, true));
    EXPECT_TRUE(h.isNull());
    EXPECT_FALSE(h.init(tsg, nullptr, false)) << "not registered before the call";
    EXPECT_TRUE(h.isValid());
    ovGlyph again;
    EXPECT_TRUE(again.init(tsg, nullptr, true));
    EXPECT_EQ(again, h);
    // A null font-data glyph also clears a handle that was valid before.
    EXPECT_FALSE(again.init(nullptr, nullptr, false));
    EXPECT_TRUE(again.isNull());
}

// Opening the glyph copies glyph-wide values such as note, tags and expressions, while the layers
// wait for the first call that needs them. The order of the checks matters, since findLayer ends
// the lazy state.
TEST_F(GlyphTest, ImportIsLazyAndFillsTheRecordFirst)
{
    ts::Glyph* tsg = keep(makeTsGlyph("c", {"Regular", "Bold"}));
    tsg->tags["alpha"] = "";
    // The tag and the flag contradict each other on purpose, to show which one is believed.
    tsg->tags["noexport"] = "";
    tsg->flags["no_export"] = false;
    tsg->info["note"] = "a note";
    tsg->info["lsb"] = "=a";
    tsg->info["advance"] = "=600";
    tsg->mark = 120;
    // Bold is the second layer, so an active layer picked by position would give Regular and fail
    // the check below.
    tsg->findLayer("Bold")->active = true;
    ovGlyph g(tsg, nullptr);
    EXPECT_TRUE(g.needCompleteImport());
    EXPECT_TRUE(g.layers(false)->isEmpty());
    GlyphImpl* d = g.d();
    EXPECT_EQ(d->tags, (std::set<QString>{"alpha"})) << "the stored tag follows the flag, not the tag set";
    EXPECT_EQ(d->note, QStringLiteral("a note"));
    EXPECT_EQ(d->glyphMetricsLeft, QStringLiteral("=a"));
    EXPECT_EQ(d->glyphMetricsWidth, QStringLiteral("=600"));
    EXPECT_TRUE(g.hasLayerNameCs(QStringLiteral("bold"), Qt::CaseInsensitive));
    EXPECT_FALSE(g.hasLayerNameCs(QStringLiteral("bold"), Qt::CaseSensitive));
    EXPECT_TRUE(g.needCompleteImport()) << "name tests answer from the font data";
    EXPECT_EQ(ovGlyph::ensureTsData(tsg), tsg->tsData()) << "an existing record is returned as it is";

    // This lookup sets off the import, and going back through the layer's glyph also checks the
    // link from layer to owner.
    EXPECT_EQ(names(g.findLayer(QStringLiteral("Regular")).glyph()), (QStringList{"Regular", "Bold"}));
    EXPECT_FALSE(g.needCompleteImport());
    EXPECT_EQ(g.activeLayer(false).name(), QStringLiteral("Bold")) << "the font-data active mark wins";
    const ovLayer regular = g.findLayer(QStringLiteral("Regular"));
    EXPECT_EQ(regular.metricsLeft(), QStringLiteral("=a")) << "glyph expressions fill empty layer ones";
    EXPECT_EQ(regular.metricsWidth(), QStringLiteral("=600"));
    // The layer has no mark of its own and therefore shows the glyph's.
    EXPECT_EQ(regular.mark(), 120);
    EXPECT_EQ(d->virtualTags.count(QStringLiteral("ALL")), 1u);
    EXPECT_EQ(regular.glyph(), g);
}

TEST_F(GlyphTest, ImportEdgeCases)
{
    // Without an outline record the import still ends.
    ts::Glyph* bare = keep(new ts::Glyph("bare"));
    // The bare glyph must still leave the lazy state and get its virtual tags; otherwise each
    // later access would try to import it again.
    ovGlyph b(bare, nullptr);
    b.completeImport();
    EXPECT_FALSE(b.needCompleteImport());
    EXPECT_TRUE(b.layers(true)->isEmpty());
    EXPECT_EQ(b.d()->virtualTags.count(QStringLiteral("ALL")), 1u);

    // A single layer without own advance takes the glyph's.
    ts::Glyph* one = keep(makeTsGlyph("one", {"Body"}, 640));
    // The layer in the font data has no advance, so 640 can only have come from the glyph.
    ovGlyph o(one, nullptr);
    EXPECT_DOUBLE_EQ(o.bodyLayer().advanceWidth(), 640);
    EXPECT_TRUE(o.bodyLayer().hasAdvanceWidth());

    // The one-shot component request is taken off the font-data layer.
    ts::Glyph* comp = keep(makeTsGlyph("comp", {"Body", "Bold"}));
    // Two keys sit on the same layer: the request must be consumed by the import, while its
    // neighbour shows that the rest of the layer's data is not cleared with it.
    comp->findLayer("Bold")->lib["__do_components"] = "1";
    comp->findLayer("Bold")->lib["kept"] = "1";
    ovGlyph c(comp, nullptr);
    c.completeImport();
    EXPECT_EQ(comp->findLayer("Bold")->lib.count("__do_components"), 0u);
    EXPECT_EQ(comp->findLayer("Bold")->lib.count("kept"), 1u);
}

// Runs once with a caret on the glyph alone and once with one on Bold too. The first round expects
// one caret on each layer; the second leaves Regular without any, and Bold keeps its single one
// instead of gaining a copy.
TEST_F(GlyphTest, LigatureCaretsGoToEveryLayerOnlyWhenNoneHasThem)
{
    for (bool oneHasCarets : {false, true}) {
        ts::Glyph* lig = keep(makeTsGlyph(oneHasCarets ? "f_i.b" : "f_i", {"Regular", "Bold"}));
        lig->otGlyphClass = 2;
        ts::Caret caret;
        caret.value = ts::OtValue(300);
        lig->carets.push_back(caret);
        if (oneHasCarets)
            lig->findLayer("Bold")->carets.push_back(caret);
        ovGlyph g(lig, nullptr);
        // Carets are the layer's caret guidelines; the font-data part keeps none.
        auto carets = [&](const char* name) {
            const ovLayer l = g.findLayer(QString::fromLatin1(name));
            EXPECT_TRUE(l.tsRest()->carets.empty()) << name;
            int n = 0;
            for (const ovObject& o : *l.guidelines())
                n += ovLayer::isCaretGuideline(o) ? 1 : 0;
            return n;
        };
        EXPECT_EQ(carets("Regular"), oneHasCarets ? 0 : 1);
        EXPECT_EQ(carets("Bold"), 1);
    }
}

// The application glyph is changed so that it differs from its font data. What shows up in the
// font data afterwards tells whether the layers were written or left alone.
TEST_F(GlyphTest, WriteBackKeepsAnExistingRecordAndRebuildsAMissingOne)
{
    ts::Glyph* tsg = keep(makeTsGlyph("w", {"Regular", "Bold"}));
    tsg->info["note"] = "kept note";
    tsg->info["custom"] = "kept value";
    ovGlyph g(tsg, nullptr);
    // From here Bold has two shapes in the application and still one in the font data, the
    // difference checked below.
    g.findLayer(QStringLiteral("Bold")).addShape(ovShape(square(0, 0, 10, 10)));
    g.setActiveLayer(g.findLayer(QStringLiteral("Bold")), false);
    g.setName(QStringLiteral("w.alt"));
    g.d()->tags.insert(QStringLiteral("noexport"));

    // The record exists: only the name and the export flag are written, even with data asked.
    ASSERT_EQ(g.tsGlyph(true, 7), tsg);
    EXPECT_EQ(tsg->name, "w.alt");
    EXPECT_TRUE(tsg->flags["no_export"]);
    EXPECT_EQ(tsg->findLayer("Bold")->shapes.size(), 1u);

    // The record is gone: the layers are written anew, the active mark follows the active layer.
    tsg->killData(ts::dtTessaron);
    // The record is rebuilt from the registered application glyph, which is found through the
    // font-data glyph.
    ts::TessaronData* rebuilt = ovGlyph::ensureTsData(tsg);
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt, tsg->tsData());
    const ts::Layer* bold = tsg->findLayer("Bold");
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->shapes.size(), 2u);
    EXPECT_TRUE(bold->active);
    EXPECT_FALSE(tsg->findLayer("Regular")->active);
    // The same rebuild is reached a second time through tsGlyph, which recreates a missing record
    // when data is asked for.
    tsg->killData(ts::dtTessaron);
    g.tsGlyph(true, 7);
    EXPECT_EQ(tsg->tsData()->layers.size(), 2u);
    // Rebuilding the outlines must not disturb the glyph's info entries.
    EXPECT_EQ(tsg->info["note"], "kept note");
    EXPECT_EQ(tsg->info["custom"], "kept value");
}

// The record is removed before the layers were imported, so the application side has nothing to
// write; a null result is the honest answer, not an empty record. The second glyph has no
// application instance at all.
TEST_F(GlyphTest, EnsureTsDataWaitsForTheImport)
{
    ts::Glyph* tsg = keep(makeTsGlyph("e", {"Regular"}));
    ovGlyph g(tsg, nullptr);
    tsg->killData(ts::dtTessaron);
    EXPECT_EQ(ovGlyph::ensureTsData(tsg), nullptr);
    ts::Glyph* other = keep(new ts::Glyph("unregistered"));
    EXPECT_EQ(ovGlyph::ensureTsData(other), nullptr);
}

// With no font-data partner, the write-back has to create one, give it an identifier and carry
// over name, advance and tags. The "noexport" tag turns into the flag and must not also be stored
// as a tag.
TEST_F(GlyphTest, ANewApplicationGlyphGetsAFontDataGlyphOnWriteBack)
{
    ovGlyph g = ovGlyph::createInstance();
    g.setName(QStringLiteral("new"));
    g.setGlyphAdvanceWidth(321);
    g.d()->tags = {QStringLiteral("x"), QStringLiteral("noexport")};
    ts::Glyph* tsg = g.tsGlyph(false, 7);
    ASSERT_NE(tsg, nullptr);
    EXPECT_EQ(tsg->name, "new");
    EXPECT_NE(g.tsGlyphId(), 0u);
    EXPECT_DOUBLE_EQ(tsg->advanceWidth, 321);
    EXPECT_EQ(tsg->tags.count("x"), 1u);
    EXPECT_EQ(tsg->tags.count("noexport"), 0u);
    EXPECT_TRUE(tsg->flags["no_export"]);
}

TEST_F(GlyphTest, ReleaseUnlinksAndUnregisters)
{
    ts::Glyph* tsg = keep(makeTsGlyph("r", {"Regular"}));
    ovGlyph g(tsg, nullptr);
    // The count and the identifier are saved first, because after the release the handle reports
    // zero and could no longer be used to query the registry.
    const int refs = tsg->refCount();
    const unsigned id = tsg->id;
    g.releaseTsGlyph();
    EXPECT_FALSE(ovGlyph::hasInstance(id));
    EXPECT_EQ(tsg->refCount(), refs - 1);
    EXPECT_EQ(g.tsGlyphPtr(), nullptr);
    EXPECT_EQ(g.tsGlyphId(), 0u);
    EXPECT_NE(ovGlyph(tsg, nullptr), g) << "a new instance takes the identifier";
}

// --- layer list ------------------------------------------------------------------------------

TEST_F(GlyphTest, LookupByNameUnderBothCaseRules)
{
    ovGlyph g = glyphWithLayers({"Bold", "bold", "Bold"});
    // A copy of the list, whose handles refer to the glyph's own layers. Positions tell the two
    // layers named "Bold" apart, which their names cannot.
    const QList<ovLayer> list = *g.layers(false);
    // The case-blind search returns the first of the three, while the exact search returns the
    // last of equal names; getLayerByName takes the first one again. Code that relies on
    // duplicates has to know which lookup it uses.
    EXPECT_EQ(g.findLayer(QStringLiteral("bold"), Qt::CaseInsensitive), list[0]);
    EXPECT_EQ(g.findLayer(QStringLiteral("Bold"), Qt::CaseSensitive), list[2]) << "the later of equal names";
    EXPECT_EQ(g.findLayer(QStringLiteral("bold"), Qt::CaseSensitive), list[1]);
    EXPECT_TRUE(g.findLayer(QString()).isNull());
    EXPECT_EQ(g.getLayerByName(QStringLiteral("Bold"), false), list[0]);
    // A name changed behind the cache's back is found again once the cache is cleared.
    list[1].setName(QStringLiteral("Light"));
    // Renaming a layer directly does not tell the glyph, so the name cache must be dropped by
    // hand.
    g.clearLayersMap();
    EXPECT_EQ(g.findLayer(QStringLiteral("Light")), list[1]);
}

// Judging by the calls below, the three switches after the layer put it in front, replace a layer
// of the same name and make it active. Names clash without regard to case.
TEST_F(GlyphTest, AddingLayers)
{
    ovGlyph g = glyphWithLayers({"bold", "Regular"});
    ovLayer oldBold = g.findLayer(QStringLiteral("bold"));
    ovLayer bold = layer("Bold");
    // Without replacement the older layer steps aside: it becomes "bold.1" and is hidden, and the
    // new one keeps its name and goes to the end.
    g.addLayer(bold, false, false, false);
    EXPECT_EQ(names(g), (QStringList{"bold.1", "Regular", "Bold"}));
    EXPECT_FALSE(oldBold.isVisible());

    ovLayer replacement = layer("regular");
    // Replacement takes over the position of "Regular", so the order of the others is unchanged.
    g.addLayer(replacement, false, true, true);
    EXPECT_EQ(names(g), (QStringList{"bold.1", "regular", "Bold"}));
    EXPECT_EQ(g.activeLayer(false), replacement);

    // Neither the move to the front nor the activation happens for a layer the glyph already has.
    g.addLayer(bold, true, false, true);
    EXPECT_EQ(names(g), (QStringList{"bold.1", "regular", "Bold"})) << "a layer already held changes nothing";
    EXPECT_EQ(g.activeLayer(false), replacement);

    ovLayer back = layer("Back");
    g.addLayer(back, true, false, false);
    EXPECT_EQ(g.layers(false)->first(), back);
    EXPECT_EQ(back.glyph(), g);
}

// A trailing number is dropped and the lowest free one taken: for "Bold.3", 1 is in use and 2 is
// free, so the result is "Bold.2". In "Bold.x" the ending is no number and stays, giving
// "Bold.x.1". A location after the colon remains at the end of the name.
TEST_F(GlyphTest, UniqueLayerNames)
{
    struct Case {
        QStringList existing;
        QString wanted;
        QString expected;
    } cases[] = {
        {{"Bold", "Bold.1", "Bold.3"}, "Bold.3", "Bold.2"},
        {{"Bold"}, "Bold", "Bold.1"},
        {{"Bold"}, "Light", "Light"},
        {{"Bold:wght=700"}, "Bold:wght=700", "Bold.1:wght=700"},
        // Without a location the comparison ignores the others' locations.
        {{"Bold:wght=700"}, "Bold", "Bold.1"},
        {{"Bold.x"}, "Bold.x", "Bold.x.1"},
    };
    for (const Case& c : cases) {
        ovGlyph g = glyphWithLayers(c.existing);
        EXPECT_EQ(g.d()->checkLayerName(ovLayer(), c.wanted), c.expected) << c.wanted.toStdString();
    }
}

// The last argument decides a clash: with false the rename is refused and nothing changes, with
// true the layer that holds the name gives way. Here the old "B" becomes "B.2", since "B.1" is
// taken, and both keep their positions.
TEST_F(GlyphTest, RenamingLayers)
{
    ovGlyph g = glyphWithLayers({"A", "B", "B.1"});
    EXPECT_FALSE(g.renameLayer(QStringLiteral("A"), QStringLiteral("B"), false));
    EXPECT_EQ(names(g), (QStringList{"A", "B", "B.1"}));
    // A missing source layer fails even when clashes may be resolved.
    EXPECT_FALSE(g.renameLayer(QStringLiteral("Z"), QStringLiteral("Y"), true));
    EXPECT_TRUE(g.renameLayer(QStringLiteral("A"), QStringLiteral("B"), true));
    EXPECT_EQ(names(g), (QStringList{"B", "B.2", "B.1"}));
    EXPECT_EQ(g.findLayer(QStringLiteral("B")), g.layers(false)->first());

    ovGlyph same = glyphWithLayers({"A"});
    // Renaming a layer to its present name succeeds and must not count the layer as a clash with
    // itself, which would yield "A.1".
    EXPECT_TRUE(same.renameLayer(QStringLiteral("A"), QStringLiteral("A"), true));
    EXPECT_EQ(names(same), (QStringList{"A"}));
}

// Covers the choice when no active layer is set, the state after the active one is removed, and
// the repair of an active layer that cannot be edited.
TEST_F(GlyphTest, ActiveLayerChoice)
{
    ovGlyph g = glyphWithLayers({"Service", "Locked", "Regular", "Bold"});
    // Working on a copy keeps the indexes valid after a layer is removed from the glyph.
    QList<ovLayer> list = *g.layers(false);
    list[0].setService(true);
    list[1].setLocked(true);
    EXPECT_EQ(g.activeLayer(false), list[2]) << "first visible, unlocked, non-service layer";

    g.removeLayer(list[2]);
    // The field is read directly, because activeLayer would choose a new layer and hide the empty
    // state.
    EXPECT_TRUE(g.d()->activeLayer.isNull()) << "removing the active layer leaves none";
    EXPECT_EQ(g.activeLayer(false), list[3]);

    // A locked active layer is repaired; without `set` nothing changes.
    ovGlyph h = glyphWithLayers({"L", "Hidden", "Open"});
    list = *h.layers(false);
    list[0].setLocked(true);
    list[1].setVisible(false);
    // A locked layer may be made active explicitly; it is passed over only when the glyph chooses
    // or repairs.
    h.setActiveLayer(list[0], false);
    EXPECT_EQ(h.updateActiveLayer(false), list[2]);
    EXPECT_EQ(h.activeLayer(false), list[0]);
    EXPECT_EQ(h.updateActiveLayer(true), list[2]);
    EXPECT_EQ(h.activeLayer(false), list[2]);

    // A layer the glyph does not hold is refused, and so is a call on a null glyph.
    EXPECT_FALSE(h.setActiveLayer(layer("stranger"), false));
    EXPECT_FALSE(ovGlyph().setActiveLayer(list[0], false));
}

// Activating a layer copies its own advance, 620, over the glyph's 500 on both the application and
// the font-data side, and moves the active mark along.
TEST_F(GlyphTest, ActivatingALayerWithOwnAdvanceMirrorsIt)
{
    ts::Glyph* tsg = keep(makeTsGlyph("m", {"Regular", "Bold"}, 500));
    tsg->findLayer("Bold")->hasAdvanceWidth = true;
    tsg->findLayer("Bold")->advanceWidth = 620;
    ovGlyph g(tsg, nullptr);
    // Starting from Regular makes the next call a real change, whichever layer the import had made
    // active.
    g.setActiveLayer(g.findLayer(QStringLiteral("Regular")), false);
    g.setActiveLayer(g.findLayer(QStringLiteral("Bold")), false);
    EXPECT_DOUBLE_EQ(g.glyphAdvanceWidth(), 620);
    EXPECT_DOUBLE_EQ(tsg->advanceWidth, 620);
    EXPECT_TRUE(tsg->findLayer("Bold")->active);
    EXPECT_FALSE(tsg->findLayer("Regular")->active);
}

// With two ordinary layers the name must match after its ending is cut: "Bold.sketch" finds Bold
// and "Regular 5 jan" finds "Regular 5", but "Regular 5" does not fall back to Regular. A sole
// layer answers where its name does not match, and in the last row Regular does so although a
// dated layer stands next to it.
TEST_F(GlyphTest, SketchLayerLookup)
{
    struct Case {
        QStringList layers;
        QString wanted;
        QString found; // empty: none
    } cases[] = {
        {{"Regular 5", "Regular", "Bold"}, "Regular 5 jan", "Regular 5"},
        {{"Regular", "Bold"}, "Regular 5", ""},
        {{"Regular"}, "Regular 5", "Regular"},
        {{"Regular"}, "Regular 5 jan", "Regular"},
        {{"Regular", "Bold"}, "Bold.sketch", "Bold"},
        {{"Regular:wght=400", "Bold"}, "Regular", "Regular:wght=400"},
        {{"Regular", "Regular 12 Mar 21, 14"}, "Nothing", "Regular"},
    };
    for (const Case& c : cases) {
        ovGlyph g = glyphWithLayers(c.layers);
        const ovLayer l = g.findSketchLayer(c.wanted);
        // The null handle has an empty name, so rows with an empty expectation check that nothing
        // was found.
        EXPECT_EQ(l.name(), c.found) << c.wanted.toStdString() << " in " << c.layers.join(',').toStdString();
    }
}

// --- companion order -------------------------------------------------------------------------

TEST_F(GlyphTest, CompanionLayersStandInFrontOfTheirBase)
{
    struct Case {
        QStringList layers;
        // Result with the first argument false: a bare "mask" stays put when there are several
        // base layers, as nothing says which one it belongs to.
        QStringList partial;
        // Result with the first argument true: such bare companions go in front of the whole list.
        // In the last row "bw" and "img" also swap places on the way.
        QStringList full;
    } cases[] = {
        {{"Regular", "mask.Regular", "Bold", "mask.Bold"},
         {"mask.Regular", "Regular", "mask.Bold", "Bold"},
         {"mask.Regular", "Regular", "mask.Bold", "Bold"}},
        {{"Regular", "mask"}, {"mask", "Regular"}, {"mask", "Regular"}},
        {{"Regular", "Bold", "mask"}, {"Regular", "Bold", "mask"}, {"mask", "Regular", "Bold"}},
        {{"Regular", "bw.Regular"}, {"bw.Regular", "Regular"}, {"bw.Regular", "Regular"}},
        {{"bw.Italic", "Regular"}, {"bw.Italic", "Regular"}, {"bw.Italic", "Regular"}},
        {{"Regular", "Regular.1", "img.Regular"}, {"Regular.1", "img.Regular", "Regular"},
         {"Regular.1", "img.Regular", "Regular"}},
        {{".draft", "draft", "Regular"}, {".draft", "draft", "Regular"}, {".draft", "draft", "Regular"}},
        {{"Regular", "bw", "img", "Bold"}, {"Regular", "bw", "img", "Bold"}, {"img", "bw", "Regular", "Bold"}},
    };
    for (const Case& c : cases) {
        // Sorting changes the glyph, so the two modes each start from a fresh one.
        ovGlyph partial = glyphWithLayers(c.layers);
        partial.sortMaskLayers(false, false);
        EXPECT_EQ(names(partial), c.partial) << c.layers.join(',').toStdString();
        ovGlyph full = glyphWithLayers(c.layers);
        full.sortMaskLayers(true, false);
        EXPECT_EQ(names(full), c.full) << c.layers.join(',').toStdString();
    }
}

TEST_F(GlyphTest, FullOrderingHidesGlyphWideLayersAndKeepsTheActiveOne)
{
    ovGlyph g = glyphWithLayers({"Regular", "img", "Bold", "mask.Bold"});
    const ovLayer bold = g.findLayer(QStringLiteral("Bold"));
    g.setActiveLayer(bold, false);
    g.sortMaskLayers(true, true);
    // The bare "img" moves to the very front, while "mask.Bold" goes just before the layer it
    // names. Moving layers must not change which one is active.
    EXPECT_EQ(names(g), (QStringList{"img", "Regular", "mask.Bold", "Bold"}));
    EXPECT_FALSE(g.findLayer(QStringLiteral("img")).isVisible());
    EXPECT_EQ(g.activeLayer(false), bold);

    // With the first active layer gone, the last base layer is activated.
    ovGlyph h = glyphWithLayers({"Regular", "Bold"});
    // The field is written directly, because setActiveLayer refuses a layer the glyph does not
    // hold.
    h.d()->activeLayer = layer("gone");
    h.sortMaskLayers(true, true);
    EXPECT_EQ(h.activeLayer(false).name(), QStringLiteral("Bold"));
}

// --- advances and side-bearings --------------------------------------------------------------

TEST_F(GlyphTest, AdvanceWidthClampingAndSnapping)
{
    // With no layers the advance can live only on the glyph, so both the clamping and the snapping
    // are seen there.
    ts::Glyph* tsg = keep(new ts::Glyph("nolayers"));
    ovGlyph g(tsg, nullptr);
    g.setAdvanceWidth(-20);
    EXPECT_EQ(g.advanceWidth(), 0);
    EXPECT_EQ(tsg->advanceWidth, 0);
    // The application value snaps to 500 because the difference is tiny, while the font data
    // receives the number as it was passed.
    g.setAdvanceWidth(499.999995);
    EXPECT_EQ(g.glyphAdvanceWidth(), 500);
    EXPECT_EQ(tsg->advanceWidth, 499.999995);

    // With an active layer the advance goes to that layer and to its mask, and negative input is
    // clamped for both.
    ts::Glyph* layered = keep(makeTsGlyph("layered", {"Regular", "mask.Regular"}));
    ovGlyph l(layered, nullptr);
    l.setActiveLayer(l.findLayer(QStringLiteral("Regular")), false);
    l.setAdvanceWidth(-20);
    EXPECT_EQ(l.advanceWidth(), 0);
    EXPECT_EQ(l.findLayer(QStringLiteral("mask.Regular")).advanceWidth(), 0) << "the mask follows";
    l.setAdvanceWidth(730);
    EXPECT_EQ(l.findLayer(QStringLiteral("mask.Regular")).advanceWidth(), 730);
    EXPECT_EQ(layered->layerAdvanceWidth(std::string()), 730);
}

TEST_F(GlyphTest, SideBearingShifts)
{
    ts::Glyph* tsg = keep(makeTsGlyph("s", {"Regular", "Bold"}));
    // Bold gets other edges than Regular, a left bearing of 80 and a right one of 500 - 400 = 100,
    // so a value set absolutely instead of shifted would show.
    tsg->findLayer("Bold")->shapes.front() = square(80, 0, 400, 700);
    ovGlyph g(tsg, nullptr);
    const ovLayer regular = g.findLayer(QStringLiteral("Regular"));
    const ovLayer bold = g.findLayer(QStringLiteral("Bold"));
    g.setActiveLayer(regular, false);
    const QTransform id;
    EXPECT_DOUBLE_EQ(g.getLSB(nullptr, id), 50);
    EXPECT_DOUBLE_EQ(g.getRSB(nullptr, id), 50);

    EXPECT_FALSE(g.setLSB(50.0000005, false, false, nullptr, id)) << "below the change threshold";
    // The outline moves right by 10 and the advance grows from 500 to 510, which keeps the right
    // bearing at 50.
    EXPECT_TRUE(g.setLSB(60, false, false, nullptr, id));
    EXPECT_DOUBLE_EQ(regular.getLSB(nullptr, id), 60);
    EXPECT_DOUBLE_EQ(regular.getRSB(nullptr, id), 50);
    EXPECT_DOUBLE_EQ(bold.getLSB(nullptr, id), 80) << "only the edit layers move";
    EXPECT_DOUBLE_EQ(tsg->layerAdvanceWidth(std::string()), 510);

    // Both differences are measured on the first layer and applied to every layer.
    EXPECT_TRUE(g.setSB(70, 40, false, true, nullptr, id));
    EXPECT_DOUBLE_EQ(bold.getLSB(nullptr, id), 90);
    // Bold has no advance of its own: it takes the glyph's, which follows the active layer's
    // (510 since the first edit), so its right side is 10 wider than before.
    EXPECT_DOUBLE_EQ(bold.getRSB(nullptr, id), 100);
    // The left side grows by 10 and the right side shrinks by 10, so Regular's advance stays at
    // 510.
    EXPECT_DOUBLE_EQ(regular.getLSB(nullptr, id), 70);
    EXPECT_DOUBLE_EQ(regular.getRSB(nullptr, id), 40);
}

// The active layer has no outline to measure from, so the call fails as a whole; the mask has an
// outline, and its unchanged 50 shows that no companion was moved before the failure.
TEST_F(GlyphTest, SideBearingOfAnEmptyActiveLayerIsNotSet)
{
    ts::Glyph* tsg = keep(makeTsGlyph("empty", {"Regular", "mask.Regular"}));
    tsg->findLayer("Regular")->shapes.clear();
    ovGlyph g(tsg, nullptr);
    g.setActiveLayer(g.findLayer(QStringLiteral("Regular")), false);
    EXPECT_FALSE(g.setLSB(10, false, false, nullptr, QTransform()));
    EXPECT_FALSE(g.setRSB(10, false, nullptr, QTransform()));
    EXPECT_DOUBLE_EQ(g.findLayer(QStringLiteral("mask.Regular")).getLSB(nullptr, QTransform()), 50);
}

TEST_F(GlyphTest, BoxesAndTheInkBoxCache)
{
    ts::Glyph* tsg = keep(makeTsGlyph("box", {"Regular"}, 600));
    tsg->findLayer("Regular")->shapes.front() = square(100, 300, 500, 500);
    ovGlyph g(tsg, nullptr);
    // QRectF takes a corner and a size, so edges 100 to 500 and 300 to 500 read as width 400 and
    // height 200.
    EXPECT_EQ(g.bodyRect(), QRectF(100, 300, 400, 200));
    // Without a package the advance box does not widen the rectangle.
    EXPECT_EQ(g.glyphRect(), QRectF(100, 300, 400, 200));

    const QTransform shift = QTransform::fromTranslate(10, 0);
    // Asked first without a shift, so that the next call fails if a cached box were reused for
    // another transform.
    EXPECT_EQ(g.inkBox(QTransform(), true), QRectF(100, 300, 400, 200));
    EXPECT_EQ(g.inkBox(shift, true), QRectF(110, 300, 400, 200));
    // Moving the outline behind the glyph's back shows only after the cache is dropped.
    g.activeLayer().shapes().front().translate(5, 0);
    EXPECT_EQ(g.inkBox(shift, true), QRectF(110, 300, 400, 200));
    g.resetInkBox();
    // The edge is now 100 + 5 from the moved outline + 10 from the transform.
    EXPECT_EQ(g.inkBox(shift, true), QRectF(115, 300, 400, 200));
}

// --- metric expressions ----------------------------------------------------------------------

TEST_F(GlyphTest, MetricExpressionsOfTheGlyphAndOfItsActiveLayer)
{
    // Without layers the expressions are kept on the glyph itself. Setters and resets return
    // whether something changed, so repeating one gives false.
    ovGlyph bare = ovGlyph::createInstance();
    EXPECT_TRUE(bare.setMetricsLeft(QStringLiteral("=n")));
    EXPECT_FALSE(bare.setMetricsLeft(QStringLiteral("=n")));
    EXPECT_TRUE(bare.resetMetricsLeft());
    EXPECT_FALSE(bare.resetMetricsLeft()) << "already empty";
    bare.setMetricsLeft(QStringLiteral("=40"));
    EXPECT_FALSE(bare.resetMetricsLeft()) << "a fixed value stays";
    EXPECT_EQ(bare.metricsLeft(), QStringLiteral("=40"));
    // The exponent form also counts as a fixed number, so the reset leaves it alone.
    bare.setMetricsRight(QStringLiteral("=1e2"));
    EXPECT_FALSE(bare.resetMetricsRight());
    bare.setMetricsWidth(QStringLiteral("= 600"));
    EXPECT_TRUE(bare.resetMetricsWidth()) << "a space after '=' makes it no plain number";
    // 8 is not a metric code: reading gives an empty text, and setting or resetting reports no
    // change.
    EXPECT_TRUE(bare.getMetricCode(8).isEmpty());
    EXPECT_FALSE(bare.setMetricCode(8, QStringLiteral("=1")));
    EXPECT_FALSE(bare.resetMetricCode(8));

    ovGlyph g = glyphWithLayers({"Regular"});
    g.setGlyphMetricsWidth(QStringLiteral("=500"));
    // Once a layer is active, the plain accessors work on that layer, and the glyph's own
    // expression is reached only through the accessors with Glyph in their names.
    g.setActiveLayer(g.findLayer(QStringLiteral("Regular")), false);
    EXPECT_TRUE(g.metricsWidth().isEmpty()) << "the layer's expression, not the glyph's";
    EXPECT_EQ(g.glyphMetricsWidth(), QStringLiteral("=500"));
    EXPECT_TRUE(g.setMetricCode(7, QStringLiteral("=n")));
    EXPECT_EQ(g.activeLayer().metricsWidth(), QStringLiteral("=n"));
    EXPECT_EQ(g.glyphMetricsWidth(), QStringLiteral("=500"));
}

TEST_F(GlyphTest, MetricValuesIgnoreTheSlant)
{
    ts::Glyph* tsg = keep(makeTsGlyph("v", {"Regular"}, 600));
    ovGlyph g(tsg, nullptr);
    // Code 7 is the advance, 9 the left bearing and 10 the right one, here 600 - 450 = 150. The
    // unused code 8 gives zero.
    EXPECT_DOUBLE_EQ(g.getMetricValue(7), 600);
    EXPECT_DOUBLE_EQ(g.getMetricValue(9), 50);
    EXPECT_DOUBLE_EQ(g.getMetricValue(10), 150);
    EXPECT_EQ(g.getMetricValue(8), 0);
}

// --- selection and marks ---------------------------------------------------------------------

TEST_F(GlyphTest, MarksFollowTheGlyphUnlessALayerHasItsOwn)
{
    ts::Glyph* tsg = keep(makeTsGlyph("mk", {"A", "B", "C"}));
    // C gets its own mark before the import, so a change of the glyph's mark has to pass it by.
    tsg->findLayer("C")->mark = 120;
    ovGlyph g(tsg, nullptr);
    g.setActiveLayer(g.findLayer(QStringLiteral("A")), false);
    g.setMark(40, false, false);
    EXPECT_EQ(g.findLayer(QStringLiteral("A")).mark(), 40);
    EXPECT_EQ(g.findLayer(QStringLiteral("B")).mark(), 40);
    EXPECT_EQ(g.findLayer(QStringLiteral("C")).mark(), 120);
    EXPECT_EQ(g.glyphMark(), 40);
    EXPECT_EQ(tsg->mark, 40);

    // The value the active layer already shows changes nothing anywhere.
    g.findLayer(QStringLiteral("C")).setMark(7);
    // The active layer already shows 40, so the call ends early and C keeps its 7.
    g.setMark(40, true, false);
    EXPECT_EQ(g.findLayer(QStringLiteral("C")).mark(), 7);

    g.setMark(90, false, true);
    EXPECT_EQ(g.mark(), 90);
    EXPECT_EQ(g.glyphMark(), 40) << "active-only leaves the glyph's own mark";

    // This reaches the glyph and its font data but not the active layer, which has held its own
    // value since the previous step.
    g.setGlyphMark(5);
    EXPECT_EQ(tsg->mark, 5);
    EXPECT_EQ(g.findLayer(QStringLiteral("A")).mark(), 90);
}

TEST_F(GlyphTest, SelectionOfALockedActiveLayer)
{
    ts::Glyph* tsg = keep(makeTsGlyph("sel", {"A", "B"}));
    ovGlyph g(tsg, nullptr);
    const ovLayer a = g.findLayer(QStringLiteral("A"));
    const ovLayer b = g.findLayer(QStringLiteral("B"));
    g.setActiveLayer(a, false);
    // Selects the nodes and not the shape, so the later shape checks start from an unselected
    // state.
    for (const ovContour& c : *a.shapes().front().contours())
        c.setSelectedNodes(true);
    EXPECT_TRUE(g.haveSelected(1));
    EXPECT_TRUE(g.haveSelected(3));
    EXPECT_FALSE(g.haveSelected(2));

    // Across layers, one editable layer without a full selection answers for all.
    // Set in memory only: the setter would write the user's settings file.
    ovPreferences::_editorAcrossLayers = true;
    // B has now become editable and has no selected nodes, so the test for a full selection fails.
    EXPECT_FALSE(g.haveSelected(3));
    // The setting is static and would leak into later tests. The check above is an EXPECT, which
    // does not leave the test early, so this line is still reached.
    ovPreferences::_editorAcrossLayers = false;

    a.setLocked(true);
    // With the active layer locked no editable layer is left: mode 1 finds nothing selected, while
    // mode 3 finds nothing that lacks a full selection and stays true.
    EXPECT_FALSE(g.haveSelected(1));
    EXPECT_TRUE(g.haveSelected(3));
    g.setAllShapesSelected(true);
    EXPECT_FALSE(a.shapes().front().isSelected()) << "a locked layer is not editable";
    a.setLocked(false);
    g.setAllShapesSelected(true);
    EXPECT_TRUE(a.shapes().front().isSelected());
    // With editing across layers switched off again, selecting all shapes must stay within the
    // active layer.
    EXPECT_FALSE(b.shapes().front().isSelected());
    g.unselectAllNodes();
    EXPECT_FALSE(a.shapes().front().hasAnyNodeSelected());
    // Four nodes are the active layer's square alone; counting both layers would give eight.
    EXPECT_EQ(g.nodesCount(), 4);
}

} // namespace

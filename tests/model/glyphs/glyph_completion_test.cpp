// Identity data, completion, mask and active layers, copies, dependencies and dropped shapes of
// the application glyph, with the real shape model registered for the block copies.
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/preferences/ovpreferences.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

namespace {

// Four corners starting at (x0, y0). The box of the shape is the box of the arguments, so the
// placement test can compare corners directly: square(100, 0, 300, 200) has its top left at (100,
// 0).
ts::Shape square(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

// The tests build their layers through this, mostly without shapes, since names and flags decide
// the outcome in many of them.
ovLayer layerWith(const QString& name, const QList<ovShape>& shapes)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(name);
    l.addShapes(shapes);
    return l;
}

// Writes one object as a binary block with new storage info on each call, so the bytes of two
// objects can be compared without one write affecting the next.
QByteArray blockBytes(const ovObject& o)
{
    QByteArray out;
    StorageInfo s(2);
    BlockWriterYKC w(&out, &s, nullptr);
    w.appendObject(11, o);
    return out;
}

// Names in layer order, so a comparison also notices layers that changed places.
QStringList names(const ovGlyph& g)
{
    QStringList out;
    for (const ovLayer& l : *g.layers(false))
        out << l.name();
    return out;
}

// Prepares the model and removes the font-data glyphs a test hands to keep. Glyphs made with
// createInstance have no font-data glyph and need no such care.
class GlyphCompletion : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        // Registration is for the whole process and runs once; the glyph's static data is renewed
        // for each test.
        std::call_once(once, [] {
            TagTypes::init();
            ovObjectFactory::registerModelTypes();
            ovModel::instance()->registerObjectFactory(new ovObjectFactory);
        });
        ovGlyph::initStaticData();
    }
    void TearDown() override
    {
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    // Returns its argument, so a new glyph can be registered in the expression that makes it.
    // Font-data glyphs used without a wrapper go through here as well.
    ts::Glyph* keep(ts::Glyph* g)
    {
        owned.push_back(g);
        return g;
    }
    // Wraps the glyph without completing its import, so a test that depends on a finished import
    // calls completeImport itself.
    ovGlyph glyphOf(ts::Glyph* tsg) { return ovGlyph(keep(tsg), nullptr); }
    std::vector<ts::Glyph*> owned;
};

// --- identity and attached data --------------------------------------------------------------

TEST_F(GlyphCompletion, ValuesLiveInTheFontDataGlyph)
{
    auto* tsg = new ts::Glyph("A");
    tsg->unicodes = {0x41, 0x391};
    ovGlyph g = glyphOf(tsg);
    EXPECT_EQ(g.unicode(), 0x41u);
    EXPECT_EQ(g.unicodes().size(), 2u);
    EXPECT_EQ(g.glyphName(), QStringLiteral("A"));
    EXPECT_EQ(g.nameId(), tsg->nameID);
    // The setters are checked on tsg and not only through the getters, since a value kept in the
    // wrapper alone would pass a plain set-and-get test. setKerning takes true for the left side
    // and false for the right.
    g.setKerningLeft(7);
    g.setKerning(false, 9);
    EXPECT_EQ(tsg->kerningLeft, 7u);
    EXPECT_EQ(tsg->kerningRight, 9u);
    EXPECT_EQ(g.kerning(true), g.kerningLeft());
    g.setOtGlyphClass(2);
    g.setOtLigaturesCount(3);
    g.setOtMarkClass(4);
    EXPECT_EQ(tsg->otGlyphClass, 2);
    EXPECT_EQ(tsg->otMarkClass, 4);
    EXPECT_EQ(g.otLigaturesCount(), 3);
    g.setOtLigaturesCount(0);
    EXPECT_EQ(g.otLigaturesCount(), 0);
    EXPECT_TRUE(tsg->values.empty()) << "a zero count leaves no value behind";

    // A glyph with no font-data glyph has no place for these values. The getters answer with
    // defaults, 0xFFFFFFFF for the code point and 0 for kerning, and the setter does nothing.
    ovGlyph bare = ovGlyph::createInstance();
    EXPECT_EQ(bare.unicode(), 0xFFFFFFFFu);
    EXPECT_TRUE(bare.unicodes().empty());
    bare.setKerningLeft(3);
    EXPECT_EQ(bare.kerningLeft(), 0u);
    // A null handle has no glyph behind it at all. lib() still returns something that can be
    // written to, so the insert must not stay visible to the next caller.
    ovGlyph null;
    EXPECT_TRUE(null.glyphName().isEmpty());
    EXPECT_FALSE(null.lastModified().isValid());
    null.lib().insert("x", 1);
    EXPECT_TRUE(null.lib().isEmpty()) << "the shared empty lib stays empty";
}

TEST_F(GlyphCompletion, NotePrefersTheActiveLayerAndAnEmptyNoteLeavesTheFontData)
{
    auto* tsg = new ts::Glyph("n");
    // The record gets its layer before the glyph is wrapped, so that there is an active layer for
    // setNote to reach.
    tsg->tsDataCreate()->layers.emplace_back("Regular");
    ovGlyph g = glyphOf(tsg);
    g.setNote(QStringLiteral("both"));
    EXPECT_EQ(tsg->info["note"], "both");
    ASSERT_TRUE(g.activeLayer().isValid());
    EXPECT_EQ(g.activeLayer().d()->note, QStringLiteral("both"));
    g.activeLayer().setNote(QString());
    // Written to the field directly, because setNote would fill the layer's note as well and hide
    // which of the two note() returns.
    g.d()->note = QStringLiteral("own");
    EXPECT_EQ(g.note(), QStringLiteral("own")) << "an empty layer note shows the glyph's";
    g.activeLayer().setNote(QStringLiteral("layer"));
    EXPECT_EQ(g.note(), QStringLiteral("layer"));
    g.setNote(QString());
    // An empty note removes the key and does not store an empty text.
    EXPECT_EQ(tsg->info.count("note"), 0u);
}

TEST_F(GlyphCompletion, NoExportIsTheStoredTag)
{
    ovGlyph g = glyphOf(new ts::Glyph("x"));
    EXPECT_FALSE(g.isNoExport());
    g.setNoExport(true);
    EXPECT_TRUE(g.isNoExport());
    // The flag has no storage of its own: it is the tag "noexport", so setting it shows up in the
    // tag list too.
    EXPECT_EQ(g.tags()->count(QStringLiteral("noexport")), 1u);
    g.setNoExport(false);
    EXPECT_FALSE(g.isNoExport());
}

TEST_F(GlyphCompletion, GetUnicodesWithoutAnApplicationGlyph)
{
    struct Case {
        const char* name;
        std::vector<unsigned> stored;
        bool fromNames;
        bool ok;
        QVector<unsigned int> expected;
    };
    // Stored code points win. Without them the name is used if the preference allows it: "A.sc" is
    // read without its suffix and gives 0x41, "uni0416" gives 0x416, and "foo" stands for no
    // character, so the call fails.
    const Case cases[] = {
        {"A", {}, false, false, {}},
        {"A", {}, true, true, {0x41}},
        {"A.sc", {}, true, true, {0x41}},
        {"uni0416", {}, true, true, {0x416}},
        {"foo", {}, true, false, {}},
        {"A", {0x391}, false, true, {0x391}},
    };
    // The preference is shared by the whole program, so it is put back after the loop.
    const bool before = ovPreferences::fontUnicodeName();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ovPreferences::setFontUnicodeName(c.fromNames);
        auto* tsg = keep(new ts::Glyph(c.name));
        tsg->unicodes = c.stored;
        // Starts with a stale value, so the cases that fail also show that the output is emptied.
        QVector<unsigned int> out{99};
        EXPECT_EQ(ovGlyph::getUnicodes(tsg, out), c.ok);
        EXPECT_EQ(out, c.expected);
    }
    ovPreferences::setFontUnicodeName(before);
    QVector<unsigned int> out;
    EXPECT_FALSE(ovGlyph::getUnicodes(nullptr, out));
}

TEST_F(GlyphCompletion, TrueTypeDataGuidesAndRecords)
{
    auto* tsg = new ts::Glyph("t");
    ts::TessaronData* record = tsg->tsDataCreate();
    record->layers.emplace_back("Regular");
    // A guide is vertical when both points share an x, here 120. The horizontal one is stored
    // first, so the search by name has to get past it to find "stem".
    ts::Guide guide;
    guide.name = "stem";
    guide.p0 = ts::Point(120, 0);
    guide.p1 = ts::Point(120, 700);
    ts::Guide flat;
    flat.name = "flat";
    flat.p0 = ts::Point(0, 500);
    flat.p1 = ts::Point(600, 500);
    record->layers.back().guides = {flat, guide};
    // The two bytes are just content: the check needs the data to be there, not to be a valid
    // program.
    record->layers.back().tthData = {1, 2};
    ovGlyph g = glyphOf(tsg);
    EXPECT_TRUE(g.hasTsData());
    double x = 0;
    EXPECT_TRUE(g.findVerticalGuideline(QStringLiteral("stem"), x));
    EXPECT_EQ(x, 120);
    EXPECT_FALSE(g.findVerticalGuideline(QStringLiteral("flat"), x)) << "a horizontal guide is not vertical";
    EXPECT_FALSE(g.findVerticalGuideline(QStringLiteral("none"), x));
    EXPECT_TRUE(g.hasTTH());
    EXPECT_FALSE(glyphOf(new ts::Glyph("empty")).hasTsData());
}

// --- layer names, mask and active layers ------------------------------------------------------

TEST_F(GlyphCompletion, NewLayerNames)
{
    // Regular is offered as long as no layer has that exact name. After that the number follows
    // the layer count, so a glyph with one layer gets Layer2.
    ovGlyph g = ovGlyph::createInstance();
    EXPECT_EQ(g.newLayerName(), QStringLiteral("Regular"));
    g.addLayers({layerWith("Regular", {})});
    EXPECT_EQ(g.newLayerName(), QStringLiteral("Layer2"));
    ovGlyph other = ovGlyph::createInstance();
    other.addLayers({layerWith("regular", {})});
    EXPECT_EQ(other.newLayerName(), QStringLiteral("Regular")) << "the test is case-sensitive";
}

TEST_F(GlyphCompletion, EnsureMaskLayer)
{
    struct Case {
        const char* active;
        const char* mask;
        bool same;
    };
    // Body gets the plain name "mask", other layers get "mask." and their own name. An active
    // layer that is itself a mask is returned as it is, and "MASK" shows that case does not matter
    // there.
    const Case cases[] = {{"Body", "mask", false}, {"Bold", "mask.Bold", false}, {"mask.Bold", "mask.Bold", true},
                          {"MASK", "MASK", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        ovGlyph g = ovGlyph::createInstance();
        ovLayer active = layerWith(c.active, {});
        g.addLayers({active});
        g.setActiveLayer(active, false);
        ovLayer mask = g.ensureMaskLayer();
        ASSERT_TRUE(mask.isValid());
        EXPECT_EQ(mask.name(), QString::fromLatin1(c.mask));
        EXPECT_EQ(mask == active, c.same);
        if (!c.same) {
            EXPECT_TRUE(mask.isService());
            EXPECT_TRUE(mask.isWireframe());
            EXPECT_EQ(mask.wireframeColor(), ovPreferences::colorMaskLocal());
            // The call may be repeated freely: the second one returns the layer made by the first,
            // and the count stays at two.
            EXPECT_EQ(g.ensureMaskLayer(), mask) << "found, not made again";
            EXPECT_EQ(g.layers(false)->size(), 2);
        }
    }
    // With no layers there is no active layer to make a mask for, and none is invented.
    EXPECT_FALSE(ovGlyph::createInstance().ensureMaskLayer().isValid());
}

TEST_F(GlyphCompletion, EnsureActiveLayer)
{
    ovGlyph empty = ovGlyph::createInstance();
    // The layer made for an empty glyph takes the glyph's own advance, so the width of 640 is not
    // lost when the layer appears.
    empty.setGlyphAdvanceWidth(640);
    ovLayer made = empty.ensureActiveLayer();
    ASSERT_TRUE(made.isValid());
    EXPECT_EQ(made.name(), QStringLiteral("Regular"));
    EXPECT_EQ(made.advanceWidth(), 640);
    EXPECT_EQ(empty.activeLayer(false), made);
    EXPECT_EQ(empty.ensureActiveLayer(), made);

    // Every layer a service layer: the first becomes active.
    ovGlyph service = ovGlyph::createInstance();
    ovLayer a = layerWith("mask", {});
    ovLayer b = layerWith("guides", {});
    a.setService(true);
    b.setService(true);
    service.addLayers({a, b});
    // Cleared by hand, so that the choice is made by ensureActiveLayer and not left over from
    // adding the layers.
    service.d()->activeLayer = ovLayer();
    EXPECT_EQ(service.ensureActiveLayer(), a);

    ovGlyph mixed = ovGlyph::createInstance();
    ovLayer hidden = layerWith("Hidden", {});
    hidden.setVisible(false);
    ovLayer shown = layerWith("Shown", {});
    mixed.addLayers({hidden, shown});
    mixed.d()->activeLayer = ovLayer();
    // Hidden comes first in the list, yet the visible layer is chosen.
    EXPECT_EQ(mixed.ensureActiveLayer(), shown);
}

// --- dependencies -----------------------------------------------------------------------------

TEST_F(GlyphCompletion, DependenceThroughComponentsAndSharedContent)
{
    auto* base = keep(new ts::Glyph("A"));
    auto* accented = keep(new ts::Glyph("Aacute"));
    // The component names its base glyph and holds no pointer to it, so the link is found by name.
    // It works in one direction: Aacute depends on A, A does not depend on Aacute.
    accented->components.emplace_back();
    accented->components.back().name = "A";
    auto* alone = keep(new ts::Glyph("B"));
    EXPECT_TRUE(ovGlyph::is_dependent(alone, alone, nullptr));
    EXPECT_TRUE(ovGlyph::is_dependent(accented, base, nullptr));
    EXPECT_FALSE(ovGlyph::is_dependent(base, accented, nullptr));
    EXPECT_FALSE(ovGlyph::is_dependent(alone, base, nullptr)) << "no application glyphs";
    EXPECT_FALSE(ovGlyph::is_dependent(nullptr, base, nullptr));

    // Shared element content on visible ordinary layers makes them depend on each other.
    ovShape drawn(square(0, 0, 100, 100));
    ovGlyph gb(base, nullptr);
    ovGlyph gc(alone, nullptr);
    gb.addLayers({layerWith("Regular", {drawn})});
    // A second shape over the same shape data, not a copy of it. This sharing is what links the
    // two glyphs, which have no component between them.
    gc.addLayers({layerWith("Regular", {ovShape(drawn.shapeData(), true)})});
    // Marks both glyphs as imported, so that the layers added by hand are the ones compared.
    gb.d()->needImport = gc.d()->needImport = false;
    EXPECT_TRUE(ovGlyph::is_dependent(alone, base, nullptr));
    // A given set stands for the content of b. An empty one matches nothing, so the answer is no
    // even though the glyphs do share content.
    QSet<unsigned long long> none;
    EXPECT_FALSE(ovGlyph::is_dependent(alone, base, &none)) << "the caller's set of b stands";
    gc.layers(false)->front().setWireframe(true);
    EXPECT_FALSE(ovGlyph::is_dependent(alone, base, nullptr)) << "wireframe layers do not count";
}

// --- copies -----------------------------------------------------------------------------------

TEST_F(GlyphCompletion, PartialCopiesTakeWhatTheFlagsName)
{
    ovGlyph g = ovGlyph::createInstance();
    g.setName(QStringLiteral("g"));
    g.addLayers({layerWith("Regular", {ovShape(square(0, 0, 10, 10))}), layerWith("Bold", {})});
    g.setGlyphAdvanceWidth(500);
    g.setGlyphMetricsLeft(QStringLiteral("=o"));
    g.setTag(QStringLiteral("alpha"), true);
    g.d()->note = QStringLiteral("n");
    g.d()->horzReflection = true;

    QMap<unsigned long long, ovObject> map;
    // With no flags the copy still takes the name, the note and the reflection, and leaves out
    // layers, advances and tags. It has no font-data glyph either.
    ovGlyph bare = g.cloneCustom(0, map);
    ASSERT_TRUE(bare.isValid());
    EXPECT_NE(bare, g);
    EXPECT_EQ(bare.name(), QStringLiteral("g"));
    EXPECT_TRUE(bare.layers(false)->isEmpty());
    EXPECT_EQ(bare.d()->note, QStringLiteral("n"));
    EXPECT_TRUE(bare.d()->horzReflection);
    EXPECT_EQ(bare.glyphAdvanceWidth(), 0);
    EXPECT_TRUE(bare.tags()->empty());
    EXPECT_EQ(bare.tsGlyphPtr(), nullptr);
    EXPECT_TRUE(map.isEmpty());

    // The three flags together bring in the layers, the glyph-level metrics and the tags.
    ovGlyph full = g.cloneCustom(0x10000 | 0x20000 | 0x40000, map);
    EXPECT_EQ(names(full), (QStringList{"Regular", "Bold"}));
    EXPECT_EQ(full.glyphAdvanceWidth(), 500);
    EXPECT_EQ(full.glyphMetricsLeft(), QStringLiteral("=o"));
    EXPECT_EQ(full.tags()->count(QStringLiteral("alpha")), 1u);
    // The map leads from the identity of each source layer to its copy, one entry for each of the
    // two layers. Callers can use it to follow references from old objects to new ones.
    EXPECT_EQ(map.size(), 2);
    const ovLayer regular = g.layers(false)->front();
    EXPECT_EQ(map.value(regular.identity()), full.layers(false)->front());
    EXPECT_NE(full.layers(false)->front(), regular);
    EXPECT_EQ(full.layers(false)->front().shapesCount(), 1);
    // The copy goes down to the shape data, so editing a copied outline leaves the source alone.
    EXPECT_NE(full.layers(false)->front().shapes().front().shapeData(), regular.shapes().front().shapeData());
}

TEST_F(GlyphCompletion, CompleteCopyHasNewObjectsWithTheSameBytes)
{
    ovShape drawn(square(10, 0, 200, 300));
    drawn.shapeData().setName(QStringLiteral("named"));
    ovGlyph g = ovGlyph::createInstance();
    g.setName(QStringLiteral("o"));
    // Both layers draw the same shape data. The copy has to keep that link within itself, and a
    // copy made shape by shape would end up with two separate contents.
    g.addLayers({layerWith("Regular", {drawn}), layerWith("Bold", {ovShape(drawn.shapeData(), true)})});
    g.setMark(40, true, false);
    g.d()->vertReflection = true;

    QMap<unsigned long long, ovObject> map;
    // Every bit but 0x2000 is set, which asks for the complete copy. In contrast to the partial
    // copy, the map stays empty here.
    ovGlyph copy = g.cloneCustom(0xFFFFDFFF, map);
    ASSERT_TRUE(copy.isValid());
    EXPECT_TRUE(map.isEmpty());
    EXPECT_TRUE(copy.d()->vertReflection);
    const QList<ovLayer> layers = *copy.layers(false);
    ASSERT_EQ(layers.size(), 2);
    const ovShapeData first = layers[0].shapes().front().shapeData();
    EXPECT_NE(first, drawn.shapeData());
    EXPECT_EQ(first, layers[1].shapes().front().shapeData()) << "content shared in the source is shared in the copy";
    EXPECT_TRUE(first.name().isEmpty()) << "shape-data names are reset";
    // The copy has lost the shape-data name, so the source drops it too before the bytes are
    // compared; otherwise the name alone would make them differ.
    drawn.shapeData().setName(QString());
    EXPECT_EQ(blockBytes(copy).toHex().toStdString(), blockBytes(g).toHex().toStdString());
}

// --- completion, empty shapes, dropped shapes ---------------------------------------------------

TEST_F(GlyphCompletion, CompletionDropsEmptyShapesAndMakesTheRecord)
{
    auto* tsg = new ts::Glyph("c");
    ovGlyph g = glyphOf(tsg);
    g.completeImport();
    ovShape kept(square(0, 0, 10, 10));
    // The empty shapes stand on both sides of the real one, so removing them while walking the
    // list must not skip or drop a neighbour.
    g.addLayers({layerWith("Regular", {ovShape::createInstance(), kept, ovShape::createInstance()})});
    g.d()->note = QStringLiteral("noted");
    // Both flags are set by hand to put the glyph in the state of one still waiting for
    // completion.
    g.d()->needData = true;
    g.d()->unboundDependencies = true;
    ASSERT_EQ(tsg->tsData(), nullptr);
    // Clears the waiting flags, drops the empty shapes and passes the note on to the font data.
    // The record comes later, from completeData, and holds the one shape that was left.
    g.ensureComplete(true);
    EXPECT_FALSE(g.needCompleteData());
    EXPECT_FALSE(g.isUnbindedDependecies());
    EXPECT_EQ(g.layers(false)->front().shapes(), (QList<ovShape>{kept}));
    EXPECT_EQ(tsg->info["note"], "noted");
    EXPECT_EQ(tsg->tsData(), nullptr) << "only completeData(true, ...) makes the record";
    g.completeData(true, false);
    ASSERT_NE(tsg->tsData(), nullptr);
    ASSERT_EQ(tsg->tsData()->layers.size(), 1u);
    EXPECT_EQ(tsg->tsData()->layers.front().shapes.size(), 1u);
}

TEST_F(GlyphCompletion, PlacedShapes)
{
    // 'n' content near the glyph, 'f' far from it, 'd' content no longer alive. Content that only
    // the placed element uses takes its placement, so each case makes its own.
    struct Case {
        const char* name;
        const char* ids;
        bool withPoint;
        bool keepPlace;
        QList<QPointF> topLefts; // in ascending identifier order
    };
    // Near content keeps its corner at (100, 0), while content at 5000 is moved to the origin.
    // With keepPlace set, near content goes to the origin as well. A given point overrides both:
    // each shape is centred on it, and the two empty corners in that row only give the number of
    // shapes.
    const QList<Case> cases = {
        {"near keeps its place", "n", false, false, {{100, 0}}},
        {"far goes to the origin", "f", false, false, {{0, 0}}},
        {"keepPlace goes to the origin", "n", false, true, {{0, 0}}},
        {"a point centres whatever keepPlace says", "fn", true, true, {{}, {}}},
        {"a dead identifier is skipped", "dn", false, false, {{100, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<ovShapeData> alive;
        QList<unsigned long long> ids;
        for (const char* k = c.ids; *k; ++k) {
            // gone is the sole owner of its content and is destroyed at the continue, so the
            // identifier that stays in the list leads to nothing.
            if (*k == 'd') {
                ovShape gone(square(0, 0, 1, 1));
                ids << gone.shapeData().identity();
                continue;
            }
            // An identifier does not keep its content alive. The alive list does, until the shapes
            // have been placed.
            alive << (*k == 'n' ? ovShape(square(100, 0, 300, 200)) : ovShape(square(5000, 5000, 5100, 5200))).shapeData();
            ids << alive.back().identity();
        }
        ovGlyph g = ovGlyph::createInstance();
        // The glyph has no layers yet, so this advance is its one measure of size. placeShapes
        // also has to make the active layer that is read below.
        g.setGlyphAdvanceWidth(600);
        QPointF centre(1000, 500);
        ASSERT_TRUE(g.placeShapes(QPen(Qt::black), QBrush(Qt::black), ids, c.withPoint ? &centre : nullptr,
                                  c.keepPlace));
        const QList<ovShape> shapes = g.activeLayer(false).shapes();
        ASSERT_EQ(shapes.size(), c.topLefts.size());
        for (int i = 0; i < shapes.size(); ++i) {
            const QRectF box = shapes[i].inkBox(QTransform(), false);
            if (c.withPoint)
                EXPECT_EQ(box.center(), centre);
            else
                EXPECT_EQ(box.topLeft(), c.topLefts[i]);
            // The new shape refers to the content itself and not to a duplicate of it.
            EXPECT_TRUE(alive.contains(shapes[i].shapeData())) << "placed over the content";
        }
    }
    // Held in a variable so that its identifier is a live one; the second failure is then due to
    // the null glyph and not to missing content.
    ovShapeData some = ovShape(square(0, 0, 1, 1)).shapeData();
    ovGlyph g = ovGlyph::createInstance();
    EXPECT_FALSE(g.placeShapes(QPen(), QBrush(), {}, nullptr, false));
    EXPECT_FALSE(ovGlyph().placeShapes(QPen(), QBrush(), {some.identity()}, nullptr, false));
}

TEST_F(GlyphCompletion, AcceptMasterVisitsTheNamedLayersUntilStopped)
{
    struct Count : Visitor {
        Count() : Visitor(0) {}
        void visit(ovObject* o) override
        {
            // Type 61 is a layer. The count can stop the walk after one of them.
            if (o->type() == 61) {
                seen << ovLayer(*o).name();
                stop = stopAfterFirst;
            }
            // The names are all this visitor wants, so it does not go down into a layer's content.
            skipChildren = true;
        }
        QStringList seen;
        bool stopAfterFirst = false;
    };
    ovGlyph g = ovGlyph::createInstance();
    g.addLayers({layerWith("Regular", {}), layerWith("Bold", {}), layerWith("Regular#2", {})});
    // An empty name visits every layer in order, "Regular#2" included. A given name narrows the
    // walk to the layer it matches, and stop ends it before the next layer.
    Count all;
    g.acceptMaster(&all, QString());
    EXPECT_EQ(all.seen, (QStringList{"Regular", "Bold", "Regular#2"}));
    Count bold;
    g.acceptMaster(&bold, QStringLiteral("Bold"));
    EXPECT_EQ(bold.seen, (QStringList{"Bold"}));
    Count first;
    first.stopAfterFirst = true;
    g.acceptMaster(&first, QString());
    EXPECT_EQ(first.seen, (QStringList{"Regular"}));
}

// The object base's copy of a glyph is the full copy: a new glyph with layers of its own.
TEST_F(GlyphCompletion, TheObjectCopyIsANewGlyphWithItsOwnLayers)
{
    auto* tsg = new ts::Glyph("d");
    ts::TessaronData* record = tsg->tsDataCreate();
    record->layers.emplace_back("Regular");
    record->layers.back().shapes.push_back(square(0, 0, 100, 100));
    record->layers.emplace_back("Bold");
    ovGlyph g = glyphOf(tsg);
    // The layers come from the font-data record here, so the import has to be finished before
    // there is anything to copy.
    g.completeImport();
    ovGlyph copy(g.d()->clone());
    ASSERT_TRUE(copy.isValid());
    EXPECT_NE(copy.impl(), g.impl());
    ASSERT_EQ(names(copy), names(g));
    EXPECT_NE(copy.layers(false)->front().impl(), g.layers(false)->front().impl());
    // Equal bytes from separate objects show that the copy is complete. No shape data is named
    // here, so nothing has to be reset before comparing.
    EXPECT_EQ(blockBytes(copy), blockBytes(g));
}

} // namespace

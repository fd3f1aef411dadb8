// Font-data layers into application layers: real fonts opened through tessaron arrive in the model
// and come back out through fillTsData as they were read; the option groups, names, lib and
// metric expressions, components, anchors and TrueType programs follow their rules.
#include "model/glyph/ovglyph.h"
#include "model/layer/ovlayer.h"
#include "model/font/ovpackage.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/shapes/ovshapedata.h"
#include "model/preferences/ovpreferences.h"

#include "model/model_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/sfnt/Parser.h"

#include <QFile>

#include "model/opened_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

using ShapeCache = QMap<QPair<unsigned long long, bool>, ts::Shape>;

// Starts at (x0, y0), goes up to y1, across to x1 and back down, so it runs clockwise when x0 < x1
// and y0 < y1. The Move node holds the first corner, which gives four nodes per square, numbered 0
// to 3; the TrueType test relies on these numbers.
ts::Shape square(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

// The first difference between two font-data layers in what a round trip must keep: outlines
// node by node (kind, position), components, anchors, advances and metric texts.
std::string difference(const ts::Layer& a, const ts::Layer& b, double glyphAdvance)
{
    std::ostringstream out;
    // Puts the layer's name before the message and returns the text, so that a check can report
    // and leave in one statement.
    auto fail = [&](const std::string& what) {
        out << a.name << ": " << what;
        return out.str();
    };
    // Contours are collected across shapes, so a different split into shapes is no difference as
    // long as the contours keep their order.
    std::vector<const ts::Contour*> ca, cb;
    for (const ts::Shape& s : a.shapes)
        for (const ts::Contour& c : s.contours)
            ca.push_back(&c);
    for (const ts::Shape& s : b.shapes)
        for (const ts::Contour& c : s.contours)
            cb.push_back(&c);
    // The counts are compared first because the loops below take their length from one side only.
    if (ca.size() != cb.size())
        return fail("contour count " + std::to_string(ca.size()) + " vs " + std::to_string(cb.size()));
    for (size_t i = 0; i < ca.size(); ++i) {
        if (ca[i]->open != cb[i]->open)
            return fail("open flag of contour " + std::to_string(i));
        if (ca[i]->nodes.size() != cb[i]->nodes.size())
            return fail("node count of contour " + std::to_string(i));
        auto na = ca[i]->nodes.begin();
        auto nb = cb[i]->nodes.begin();
        // Only the first list is tested for its end; the node count check above keeps the second
        // iterator in range.
        for (size_t k = 0; na != ca[i]->nodes.end(); ++na, ++nb, ++k) {
            if (na->kind != nb->kind)
                return fail("kind of node " + std::to_string(k) + " of contour " + std::to_string(i));
            // Positions may differ by up to 1e-9. Matrices, anchors and advances further down are
            // compared exactly.
            if (std::abs(na->point.x - nb->point.x) > 1e-9 || std::abs(na->point.y - nb->point.y) > 1e-9)
                return fail("position of node " + std::to_string(k) + " of contour " + std::to_string(i));
        }
    }
    if (a.components.size() != b.components.size())
        return fail("component count");
    for (auto x = a.components.begin(), y = b.components.begin(); x != a.components.end(); ++x, ++y) {
        const ts::Matrix& m = x->matrix;
        const ts::Matrix& n = y->matrix;
        if (x->name != y->name || m.xScale != n.xScale || m.xyScale != n.xyScale || m.yxScale != n.yxScale ||
            m.yScale != n.yScale || m.xOffset != n.xOffset || m.yOffset != n.yOffset)
            return fail("component " + x->name);
    }
    if (a.anchors.size() != b.anchors.size())
        return fail("anchor count");
    for (size_t i = 0; i < a.anchors.size(); ++i) {
        const ts::Anchor& x = a.anchors[i];
        const ts::Anchor& y = b.anchors[i];
        if (x.name != y.name || x.x.value != y.x.value || x.y.value != y.y.value || x.mark != y.mark)
            return fail("anchor " + x.name);
    }
    // A glyph's only layer without an advance of its own takes the glyph's.
    const double advance = a.hasAdvanceWidth ? a.advanceWidth : glyphAdvance;
    // The check runs when at least one side has an own advance. If the source has none, the
    // glyph's is expected: with a glyph advance of 600, a written layer advance of 600 passes and
    // 612 fails.
    if ((b.hasAdvanceWidth || a.hasAdvanceWidth) && b.advanceWidth != advance)
        return fail("advance width " + std::to_string(b.advanceWidth) + " vs " + std::to_string(advance));
    // This check goes one way: a height that appears only in the second layer is not reported.
    if (a.hasAdvanceHeight && (!b.hasAdvanceHeight || a.advanceHeight != b.advanceHeight))
        return fail("advance height");
    if (a.metricsLeft != b.metricsLeft || a.metricsRight != b.metricsRight || a.metricsWidth != b.metricsWidth)
        return fail("metric texts");
    if (a.tthData != b.tthData)
        return fail("TrueType program");
    // An empty text means that no difference was found, which is what the caller tests for.
    return std::string();
}

// Runs once per font path. The static glyph data is built before each test and destroyed after it,
// so ovGlyph and ovLayer objects must stay local to the test body.
class LayerImportFonts : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
    }
    void TearDown() override { ovGlyph::destroyStaticData(); }
};

// Takes each glyph through the full circle: import from the font data, complete the import, write
// into an empty record, then compare layer by layer with the copy taken at the start.
TEST_P(LayerImportFonts, EveryGlyphComesBackThroughFillTsDataAsTessaronReadIt)
{
    const char* path = GetParam();
    // A font that is not installed skips the test instead of failing it, so a run without these
    // fonts says nothing about the round trip.
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    std::unique_ptr<ts::Package> package = modeltest::readFontData(path);
    ASSERT_TRUE(package);
    int glyphs = 0, layers = 0, contours = 0, components = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        const ts::TessaronData* record = tsg->tsData();
        if (!record)
            continue;
        // A copy, not a reference: the comparison must be with the layers as read, whatever the
        // import does to the record.
        const std::list<ts::Layer> before = record->layers;
        ovGlyph g(tsg, package.get());
        ASSERT_TRUE(g.isValid());
        g.completeImport();
        ts::TessaronData back(nullptr);
        back.init();
        g.fillTsData(&back, 7);
        // Stops here on a mismatch, since the paired walk below tests only one iterator for its
        // end.
        ASSERT_EQ(back.layers.size(), before.size()) << tsg->name;
        auto x = before.begin();
        auto y = back.layers.begin();
        for (; x != before.end(); ++x, ++y) {
            EXPECT_EQ(y->name, x->name) << tsg->name;
            // The glyph's advance goes along for layers that have none of their own.
            const std::string d = difference(*x, *y, tsg->advanceWidth);
            ASSERT_TRUE(d.empty()) << tsg->name << " " << d;
            ++layers;
            contours += x->countContours();
            components += int(x->components.size());
        }
        ++glyphs;
    }
    // These totals keep the test from passing without having compared anything, for example if the
    // glyphs had no records and the loop skipped them.
    EXPECT_GT(glyphs, 200) << path;
    EXPECT_GE(layers, glyphs);
    EXPECT_GT(contours + components, glyphs);
}

// Two static TrueType fonts, one OpenType font with the .otf suffix and one variable font, so that
// different outline formats and layer sets pass through the same import.
INSTANTIATE_TEST_SUITE_P(Fonts, LayerImportFonts,
                         ::testing::Values("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                           "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf",
                                           "/usr/share/texmf/fonts/opentype/public/tex-gyre/texgyreheros-regular.otf",
                                           "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"));

// Runs the tests with strong rounding off, so that fractional values such as 10.4 can be checked
// as given. A test that needs rounding switches it on itself.
class LayerImport : public ::testing::Test {
protected:
    void SetUp() override
    {
        modeltest::initStorage();
        ovGlyph::initStaticData();
        // The setting is global, so the value found here is put back in TearDown; otherwise it
        // would leak into later tests.
        strong = ovPreferences::editorStrongRound();
        ovPreferences::setEditorStrongRound(false);
    }
    void TearDown() override
    {
        ovPreferences::setEditorStrongRound(strong);
        ovGlyph::destroyStaticData();
        for (ts::Glyph* g : owned)
            g->remove();
    }
    ts::Glyph* keep(ts::Glyph* g)
    {
        owned.push_back(g);
        return g;
    }
    // Imports with all six option flags on. Tests that need a narrower import call assignTsLayer
    // themselves; the component test sets only the last flag and still receives its components.
    static void all(const ovLayer& l, const ts::Layer& src, ShapeCache* cache = nullptr)
    {
        l.assignTsLayer(&src, true, true, true, true, true, true, cache);
    }
    std::vector<ts::Glyph*> owned;
    bool strong = false;
};

// The location is added after a colon, with the axes sorted by key: wdth comes before wght
// although the case lists them the other way round. Values keep at most two decimals here, so
// 300.126 becomes 300.13, and an empty location adds nothing.
TEST_F(LayerImport, NameTakesTheLocationInKeyOrderOnce)
{
    struct Case {
        const char* name;
        std::map<std::string, double> location;
        const char* expected;
    };
    const Case cases[] = {
        {"Bold", {{"wght", 400}, {"wdth", 87.5}}, "Bold:wdth=87.5,wght=400"},
        {"Bold", {}, "Bold"},
        {"Light", {{"wght", 300.126}}, "Light:wght=300.13"},
        // A name that already carries its location part (as this model writes it) keeps one.
        {"Bold:wdth=87.5,wght=400", {{"wght", 400}, {"wdth", 87.5}}, "Bold:wdth=87.5,wght=400"},
    };
    for (const Case& c : cases) {
        ts::Layer src(c.name);
        src.location = c.location;
        // A new layer for each case, so that no name or location is left over from the case
        // before.
        ovLayer l = ovLayer::createInstance();
        all(l, src);
        EXPECT_EQ(l.name(), QString::fromUtf8(c.expected)) << c.name;
    }
}

// Imports twice into the same layer: first a source that sets these fields, then a bare one that
// shows which values survive when the source has nothing to say.
TEST_F(LayerImport, AppearanceNoteMarkAndAdvances)
{
    ts::Layer src("Mask 2");
    src.locked = true;
    src.service = true;
    src.wireframe = true;
    src.opacity = 0.5;
    // The source holds UTF-8 bytes, so the two bytes c3 b8 must arrive as one character.
    src.note = "n\xc3\xb8te";
    src.mark = 7;
    src.hasAdvanceWidth = true;
    src.advanceWidth = 612.4;
    ovLayer l = ovLayer::createInstance();
    all(l, src);
    EXPECT_TRUE(l.isLocked());
    EXPECT_TRUE(l.isService());
    EXPECT_TRUE(l.isWireframe());
    EXPECT_DOUBLE_EQ(l.opacity(), 0.5);
    EXPECT_EQ(l.d()->note, QString::fromUtf8("n\xc3\xb8te"));
    EXPECT_EQ(l.ownMark(), 7);
    // The source gives no wireframe colour of its own, and the layer is expected to answer with
    // the mask colour.
    EXPECT_EQ(l.wireframeColor(), ovLayer::maskWireframeColor());
    EXPECT_TRUE(l.hasAdvanceWidth());
    // The expected value goes through the same preference function instead of being a plain 612.4,
    // so the test does not depend on what that function does to a fraction.
    EXPECT_DOUBLE_EQ(l.advanceWidth(), ovPreferences::_vr(612.4));

    // A source mark of 0 leaves the own mark; a source without advances leaves the layer's.
    ts::Layer plain("Regular");
    all(l, plain);
    EXPECT_EQ(l.ownMark(), 7);
    EXPECT_TRUE(l.hasAdvanceWidth());
    EXPECT_DOUBLE_EQ(l.advanceWidth(), ovPreferences::_vr(612.4));
}

// The first half ranks the places a metric expression can come from; the second half sends one lib
// with many keys through the import and checks where each entry ends up.
TEST_F(LayerImport, LibAndMetricExpressions)
{
    struct Case {
        std::map<std::string, std::string> lib;
        const char* metricsLeft;
        const char* expectedLeft;
    };
    const Case cases[] = {
        // The long key, a property-list value, wins over the raw short one.
        {{{"lsb", "=a"}, {"com.orvanta.metricsLeft", "<string>=b</string>"}}, "", "=b"},
        // The source's own text wins over the lib's short key.
        {{{"lsb", "=a"}}, "=c", "=c"},
        {{{"lsb", "=a"}}, "", "=a"},
        {{}, "=d", "=d"},
    };
    for (const Case& c : cases) {
        ts::Layer src("Regular");
        src.lib = c.lib;
        src.metricsLeft = c.metricsLeft;
        ovLayer l = ovLayer::createInstance();
        all(l, src);
        EXPECT_EQ(l.metricsLeft(), QString::fromUtf8(c.expectedLeft)) << c.expectedLeft;
        // Both spellings of the key must be gone after the import, also when one of them lost, as
        // the expression now lives in the layer's own field.
        EXPECT_FALSE(l.d()->lib.contains(QStringLiteral("lsb")));
        EXPECT_FALSE(l.d()->lib.contains(QStringLiteral("com.orvanta.metricsLeft")));
    }

    ts::Layer src("Regular");
    // The entries have three fates: "kept" is parsed and stays in the lib as the number 5,
    // "__root" and the unclosed "broken" are dropped, and the others move into fields of the
    // layer.
    src.lib = {{"__root", "<string>r</string>"},
               {"kept", "<integer>5</integer>"},
               {"broken", "<string>unclosed"},
               {"com.orvanta.recipe", "<string>a+acutecomb</string>"},
               {"note", "<string>from lib</string>"},
               {"com.orvanta.autolayer", "<true/>"},
               {"rsb", "=n"},
               {"com.orvanta.metricsWidth", "<string>=o*2</string>"}};
    // Competes with the "note" key of the lib, which wins: the layer ends up with "from lib".
    src.note = "plain";
    ovLayer l = ovLayer::createInstance();
    all(l, src);
    const QVariantMap& lib = l.d()->lib;
    // Comparing the whole key list also catches an entry that was copied into a field but left
    // behind in the lib.
    EXPECT_EQ(lib.keys(), QStringList{QStringLiteral("kept")});
    EXPECT_EQ(lib.value(QStringLiteral("kept")).toInt(), 5);
    EXPECT_EQ(l.d()->recipe, QStringLiteral("a+acutecomb"));
    EXPECT_EQ(l.d()->note, QStringLiteral("from lib"));
    EXPECT_TRUE(l.d()->automatic);
    EXPECT_EQ(l.metricsRight(), QStringLiteral("=n"));
    EXPECT_EQ(l.metricsWidth(), QStringLiteral("=o*2"));
}

// Checks that an import with the shape group replaces outlines and records each new one in the
// cache, and that an import without it leaves them alone.
TEST_F(LayerImport, ShapesReplaceContentShapesAndFillTheCache)
{
    ovLayer l = ovLayer::createInstance();
    // This earlier square has to disappear: if it stayed, the layer would have three shapes
    // instead of two.
    l.addShape(ovShape(square(0, 0, 5, 5)));
    ts::Layer src("Regular");
    src.shapes.push_back(square(0, 0, 10, 10));
    src.shapes.push_back(square(20, 0, 30, 10));
    ShapeCache cache;
    all(l, src, &cache);
    ASSERT_EQ(l.shapes().size(), 2);
    // The layer has two shapes, so two entries also mean that their data have different
    // identities; equal ones would share a key.
    ASSERT_EQ(cache.size(), 2);
    for (const ovShape& s : l.shapes()) {
        // The key is the identity of the shape's data together with a flag, which is false for
        // these entries.
        auto it = cache.find(qMakePair(static_cast<unsigned long long>(s.shapeData().identity()), false));
        ASSERT_NE(it, cache.end());
        const ts::Shape back = s.toTsShape();
        ASSERT_EQ(back.contours.size(), 1u);
        // The cached outline is checked against a fresh conversion of the same shape, by node
        // count and by the x of the first node.
        EXPECT_EQ(it->contours.front().nodes.size(), back.contours.front().nodes.size());
        EXPECT_DOUBLE_EQ(it->contours.front().nodes.front().point.x, back.contours.front().nodes.front().point.x);
    }

    // With the shape group off, name, note, lib and shapes stay as they are.
    ts::Layer other("Other");
    other.note = "other";
    other.lib["k"] = "<string>v</string>";
    other.shapes.push_back(square(0, 0, 1, 1));
    // The fourth and the sixth flag are off here, the other four are on.
    l.assignTsLayer(&other, true, true, true, false, true, false, nullptr);
    EXPECT_EQ(l.name(), QStringLiteral("Regular"));
    EXPECT_TRUE(l.d()->note.isEmpty());
    // The first source had neither note nor lib, so empty values here prove that nothing came over
    // from the second one.
    EXPECT_TRUE(l.d()->lib.isEmpty());
    EXPECT_EQ(l.shapes().size(), 2);
}

// Builds a small font in memory whose glyphs differ in their layer names, then imports four
// components into one layer and checks the name, place and offset of each resulting composite.
TEST_F(LayerImport, ComponentsBecomeCompositeShapes)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto package = std::make_unique<ts::Package>(style, font);
    // The test gives up its own hold only after the package has taken both objects. The font
    // pointer is still used below, so it depends on the package staying alive.
    style->remove();
    font->remove();
    // Adds a glyph whose layers each hold one square and returns the pointer, which the font's
    // glyph list holds too.
    auto addGlyph = [&](const char* name, const std::vector<std::string>& layerNames) {
        auto* g = new ts::Glyph(name);
        ts::TessaronData* rec = g->tsDataCreate();
        for (const std::string& n : layerNames) {
            rec->layers.emplace_back(n);
            rec->layers.back().shapes.push_back(square(0, 0, 100, 100));
        }
        font->glyphs.push_back(g);
        return g;
    };
    addGlyph("withbold", {"Regular", "Bold"});
    // One layer alone stands for any name: the glyph needs two for the name to count.
    addGlyph("plain", {"Regular", "Medium"});
    ts::Glyph* owner = addGlyph("owner", {"Bold"});
    // Comes after the last glyph is added, so that the maps cover all three of them.
    font->rebuildMaps();
    const ovPackage pkg(package.get());
    ovGlyph g(owner, package.get());
    g.completeImport();
    // The owner's layer brings one outline shape of its own, which counts towards the five
    // expected after the import.
    ovLayer l = g.findLayer(QStringLiteral("Bold"));
    ASSERT_TRUE(l.isValid());
    ASSERT_EQ(l.shapes().size(), 1);

    struct Case {
        const char* base;
        std::map<std::string, double> location;
        int index;
        const char* layerName;
    };
    // A location becomes a "#" suffix on the layer name. "Bold" stays in front of it for
    // "withbold", which has such a layer, and drops out for "plain", which has only Regular and
    // Medium. Without a location the importing layer's name is kept unchecked, and a base glyph
    // that does not exist still gives a composite.
    const Case cases[] = {
        {"withbold", {{"wght", 700}}, -1, "Bold#wght=700"},
        {"plain", {{"wght", 700}}, -1, "#wght=700"},
        {"plain", {}, 0, "Bold"},
        {"missing", {}, -1, "Bold"},
    };
    ts::Layer src("Bold");
    for (const Case& c : cases) {
        ts::Component comp(c.base, ts::Matrix(1, 0, 0, 1, 10.4, -5));
        comp.location = c.location;
        comp.index = c.index;
        // Set only for the component with index 0, so the flag also shows that the right component
        // went to the front.
        comp.nonSpacing = c.index == 0;
        src.components.push_back(comp);
    }
    // Only the last flag is on. The source has components but no outlines, and the layer's own
    // outline is expected to stay: one shape plus four makes five.
    l.assignTsLayer(&src, false, false, false, false, false, true, nullptr);
    const QList<ovShape> shapes = l.shapes();
    ASSERT_EQ(shapes.size(), 5);
    // Index 0 goes first; the others append in order behind the outline shape.
    const int order[] = {2, 3, 0, 4};
    // The list reads case 2, outline, case 0, case 1, case 3. The order table turns this round:
    // case 0 is found at position 2, case 1 at 3, case 2 at 0 and case 3 at 4.
    for (int i = 0; i < 4; ++i) {
        const ovShape& s = shapes[order[i]];
        const ovCompositeShapesBuilder b(s.shapeBuilder());
        ASSERT_TRUE(b.c()) << i;
        EXPECT_EQ(b.glyphName(), QString::fromUtf8(cases[i].base)) << i;
        EXPECT_EQ(b.layerName(), QString::fromUtf8(cases[i].layerName)) << i;
        EXPECT_DOUBLE_EQ(s.transform().dx(), 10.4) << i;
        EXPECT_EQ(s.isNonSpacing(), cases[i].index == 0) << i;
    }
    // The components now exist as shapes, so they must not remain in the layer's leftover data as
    // well.
    EXPECT_TRUE(l.tsRest()->components.empty());

    // Strong rounding rounds the translation.
    ovPreferences::setEditorStrongRound(true);
    // A single component without an index is expected at the end of the list, which is why back()
    // finds it. Its dx of 10.4 must come out as 10.
    ts::Layer one("Bold");
    one.components.push_back(ts::Component("plain", ts::Matrix(1, 0, 0, 1, 10.4, -5.5)));
    l.assignTsLayer(&one, false, false, false, false, false, true, nullptr);
    const ovShape last = l.shapes().back();
    EXPECT_DOUBLE_EQ(last.transform().dx(), 10);
}

// Imports the same two anchors with rounding off and on, and twice each time, to show that anchors
// are replaced and do not pile up.
TEST_F(LayerImport, AnchorsAsPinsWithNamesMarksAndRounding)
{
    ts::Layer src("Regular");
    ts::Anchor a;
    a.x = ts::OtValue(100.5);
    a.y = ts::OtValue(-20.5);
    // A name outside ASCII, so that the lookup below works only if the bytes were read as UTF-8.
    a.name = "t\xc3\xb6p";
    a.mark = 3;
    src.anchors.push_back(a);
    // The same object is changed and pushed again, so the second anchor keeps the y and the mark
    // of the first.
    a.name = "_bottom";
    a.x = ts::OtValue(1);
    src.anchors.push_back(a);
    for (bool round : {false, true}) {
        ovPreferences::setEditorStrongRound(round);
        ovLayer l = ovLayer::createInstance();
        all(l, src);
        ASSERT_EQ(l.countAnchors(), 2);
        const ovPinPoint p = l.findAnchor(QString::fromUtf8("t\xc3\xb6p"));
        ASSERT_TRUE(p.isValid());
        EXPECT_EQ(p.appearance(), 3);
        // Halves round away from zero: 100.5 becomes 101 and -20.5 becomes -21.
        EXPECT_EQ(p.point(), round ? QPointF(101, -21) : QPointF(100.5, -20.5));
        EXPECT_TRUE(l.findAnchor(QStringLiteral("_bottom")).isValid());
        // A second read replaces them.
        all(l, src);
        EXPECT_EQ(l.countAnchors(), 2);
    }
}

// A program stored as the interpreter packs it comes in as commands whose points are named on the
// layer's nodes, and the rest of the layer reads the named copy.
TEST_F(LayerImport, TrueTypeProgramBecomesNamedCommands)
{
    ts::Layer src("Regular");
    // The commands below refer to this square's nodes by number: 0 and 3 are the bottom corners,
    // 100 apart, and 1 and 2 are the top corners at y 700.
    src.shapes.push_back(square(0, 0, 100, 700));
    ts::ttInterpreter itr;
    itr.commands.push_back(new ts::ttCommandSingleLinkH(0, 3, -1, 0));
    itr.commands.push_back(new ts::ttCommandAlignTop(1, 0));
    itr.commands.push_back(new ts::ttCommandMiddleDeltaV(2, 3, 12, 14));
    // A delta at size 0 does nothing and has no line that reads back: it is not kept.
    itr.commands.push_back(new ts::ttCommandMiddleDeltaV(2, 3, 0, 0));
    // The interpreter packs the program itself, so the test holds no bytes of the stored form and
    // follows it if it changes.
    itr.storeProgram(src.tthData, false);
    ASSERT_FALSE(src.tthData.empty());

    ovLayer l = ovLayer::createInstance();
    all(l, src);
    // Four commands went in; the one with size 0 is dropped, which leaves three.
    ASSERT_EQ(l.tthProgram()->size(), 3);
    const QStringList lines = l.getTthProgram().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3);
    const QList<ovTTHCommand>& p = *l.tthProgram();
    EXPECT_EQ(p[0].code, 3);
    EXPECT_EQ(p[0].parameters.value(0).toString(), QStringLiteral(".none"));
    // No font: the zone has no name, so the alignment becomes a plain vertical one.
    EXPECT_EQ(p[1].code, 8);
    EXPECT_EQ(p[2].code, 21);
    // The values come in a different order than the constructor took them: 3, 12, 14 after the
    // point number becomes 12, 14, 3.
    EXPECT_EQ(p[2].parameters, (QList<QVariant>{12, 14, 3}));
    // The names the commands use are on the nodes.
    QStringList nodeNames;
    // Collects the names from the layer's shapes after the import, so the check below fails for a
    // command whose point name exists only in the program.
    for (const ovShape& s : l.shapes())
        for (const ovContour& c : s.shapeData().live()->contours)
            for (const ovNode& n : c.nodes())
                nodeNames << n.name();
    for (const ovTTHCommand& c : p)
        for (const QString& n : c.point_names)
            EXPECT_TRUE(nodeNames.contains(n)) << n.toStdString();
    EXPECT_EQ(p[0].point_names.size(), 2);
    // Nodes 0 and 3 need different names, or the link would join a point to itself.
    EXPECT_NE(p[0].point_names[0], p[0].point_names[1]);
    // The program bytes still travel with the layer.
    EXPECT_EQ(l.tsRest()->tthData, src.tthData);
    // An empty program leaves the commands as they were.
    ts::Layer empty("Regular");
    // The same square comes in again without program bytes, so the outline that the commands refer
    // to has the same form as before.
    empty.shapes.push_back(square(0, 0, 100, 700));
    all(l, empty);
    EXPECT_EQ(l.tthProgram()->size(), 3);
}

} // namespace

namespace {

// fontTools' default outlines of a few glyphs, one line per contour: "cp x y on x y on ...".
const char* const kDefaultOutlines = R"(
import sys
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
cmap = f.getBestCmap()
glyf = f['glyf']
for cp in sys.argv[2:]:
    g = glyf[cmap[int(cp, 16)]]
    coords, ends, flags = g.getCoordinates(glyf)
    start = 0
    for end in ends:
        print(cp, ' '.join('%d %d %d' % (coords[i][0], coords[i][1], flags[i] & 1) for i in range(start, end + 1)))
        start = end + 1
)";

} // namespace

// Compares the active layer of a variable font with the outlines that fontTools reads from the
// same file, so the expected points come from a reader independent of this import.
TEST_F(LayerImport, AVariableFontsActiveLayerIsItsDefaultOutlinePointForPoint)
{
    const char* path = "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf";
    if (!QFile::exists(QString::fromUtf8(path)))
        GTEST_SKIP() << path << " missing";
    // G and o have curves of several off points in a row, & crossing contours, e a counter.
    const QStringList points{QStringLiteral("47"), QStringLiteral("6f"), QStringLiteral("26"), QStringLiteral("65")};
    QByteArray out;
    // The code points go to the script as hexadecimal text. A failed run stops the test and shows
    // what the script printed.
    ASSERT_EQ(modeltest::runPython(QStringList{QStringLiteral("-c"), QString::fromUtf8(kDefaultOutlines),
                                               QString::fromUtf8(path)} + points,
                                   &out),
              0)
        << out.toStdString();
    // Holds one text per contour under its code point, in the order the script printed them.
    std::map<unsigned, std::vector<std::string>> expected;
    std::istringstream lines(out.toStdString());
    for (std::string line; std::getline(lines, line);) {
        std::istringstream row(line);
        std::string cp, rest;
        row >> cp;
        std::getline(row, rest);
        // A line "6f 10 20 1 30 40 0" is filed under 0x6f as "10 20 1 30 40 0". The blank left
        // behind after the code point is cut off, since the texts are later compared character by
        // character.
        expected[unsigned(std::stoul(cp, nullptr, 16))].push_back(rest.substr(rest.find_first_not_of(' ')));
    }
    // Makes sure that the script gave outlines for all four characters before the comparison
    // starts.
    ASSERT_EQ(expected.size(), size_t(points.size())) << out.toStdString();

    std::unique_ptr<ts::Package> package = modeltest::readFontData(path);
    ASSERT_TRUE(package);
    const std::string defaultName = package->style->axes.defaultLayerName;
    ASSERT_FALSE(defaultName.empty());
    int compared = 0;
    for (ts::Glyph* tsg : package->font->glyphs) {
        // Only a glyph's first code point counts here. The count() test also keeps the [] below
        // from adding empty entries to the map.
        if (!tsg->tsData() || tsg->unicodes.empty() || !expected.count(tsg->unicodes.front()))
            continue;
        const std::vector<std::string>& want = expected[tsg->unicodes.front()];
        ovGlyph g(tsg, package.get());
        g.completeImport();
        const ovLayer active = g.activeLayer();
        ASSERT_TRUE(active.isValid()) << tsg->name;
        // The active layer must be the font's default one, as the script reads the outlines
        // without applying any variation.
        EXPECT_EQ(active.name().toStdString(), defaultName) << tsg->name;
        ts::Layer layer;
        // Written back to font data first, because the comparison needs contours and nodes in the
        // form the font stores them.
        active.fillTsData(&layer, 7);
        std::vector<std::string> got;
        for (const ts::Shape& s : layer.shapes)
            for (const ts::Contour& c : s.contours) {
                // The glyf contour starts at the point the move node holds; the move closes it.
                std::ostringstream row;
                bool first = true;
                for (const ts::Node& n : c.nodes) {
                    // Builds the row exactly as the script prints it: x, y and 1 for an on-curve
                    // point or 0 for an off-curve one, with single blanks between. Coordinates are
                    // rounded to whole numbers because the script prints integers.
                    row << (first ? "" : " ") << std::lround(n.point.x) << ' ' << std::lround(n.point.y) << ' '
                        << (n.isOn() ? 1 : 0);
                    first = false;
                }
                got.push_back(row.str());
            }
        // Comparing the whole lists covers the number and order of contours, the starting point of
        // each one and its point types.
        EXPECT_EQ(got, want) << tsg->name;
        ++compared;
    }
    // If one of the four characters were not found among the glyphs, the loop would pass over it
    // silently; this count reveals it.
    EXPECT_EQ(compared, points.size());
}

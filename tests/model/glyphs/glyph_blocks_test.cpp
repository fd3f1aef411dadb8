// The glyph's block in both forms: a table of glyphs written, read and written again, the JSON
// checked by Python's json module, named selections back on the same nodes, the reading rules
// for older and foreign entries, and the glyph record of the 2015 layout from hand-made bytes.
#include "model/block_roundtrip.h"

#include "model/contour/ovcontour.h"
#include "model/glyph/ovglyph.h"
#include "model/object/ovmodel.h"
#include "model/shapes/ovnode.h"
#include "model/shapes/ovshapebuilder.h"
#include "model/object/histobjectimpl.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/objectfactory.h"
#include "model/storage/tagtypes.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"

#include <gtest/gtest.h>

#include <QDataStream>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>
#include <mutex>
#include <vector>

namespace {

// Tag put ahead of the glyph in both forms. readBinary reads it back but does not compare it with
// this value.
constexpr int kTag = 11;

// Gives one contour of four nodes, starting at (x0, y0) and going up the x0 side first. The node
// order matters to the selection tests: position 1 is (x0, y1) and position 3 is (x1, y0), and a
// second square in the same layer starts at position 4.
ts::Shape square(double x0, double y0, double x1, double y1)
{
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(x0, y0));
    c.addNode(ts::Node::On, ts::Point(x0, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y1));
    c.addNode(ts::Node::On, ts::Point(x1, y0));
    return ts::Shape(c);
}

// An empty shape list gives a layer with a name and no content, which is enough for the tests that
// look at names, marks or metrics.
ovLayer layerWith(const QString& name, const QList<ovShape>& shapes)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(name);
    l.addShapes(shapes);
    return l;
}

// The nodes of a layer's contour shapes, in the order the stored positions count them.
QList<ovNode> nodesOf(const ovLayer& l)
{
    // Shapes of another type, and shapes without contours, add nothing here, so they take up no
    // position. The positions run on across shapes and contours and do not restart at 0.
    QList<ovNode> out;
    for (const ovShape& s : l.shapes())
        if (s.shapeType() == 1 && s.contours())
            for (const ovContour& c : *s.contours())
                for (const ovNode& n : c.nodes())
                    out << n;
    return out;
}

// extraFlags are added to the flags the writer starts with and do not replace them. The
// active-layer test passes 0x100 here.
QByteArray writeBinary(const ovGlyph& g, unsigned int extraFlags = 0)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    // The flags must be in place before appendObject, which does the writing.
    w.flags |= extraFlags;
    w.appendObject(kTag, g);
    return out;
}

// The bytes come by value because the reader works on a pointer to them; the caller's array stays
// as it was and can be compared later. If no tag can be read the result is a null glyph, so
// callers test isValid() first.
ovGlyph readBinary(QByteArray bytes, QStringList* errors = nullptr)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ovGlyph back;
    if (r.readTag(tag))
        back = ovGlyph(r.readObject(62));
    // Errors are handed over even when nothing was read, so a caller can show why the glyph is
    // null.
    if (errors)
        *errors = r.errorMessages();
    return back;
}

QByteArray writeJson(const ovGlyph& g) { return modeltest::writeJsonArray({g}, kTag); }

// The format version decides how tags are understood: 8 takes them as they stand, while the
// older-tags test passes 7 to have hex text decoded.
ovGlyph readJson(QByteArray text, int formatVersion = 8)
{
    StorageInfo s(5);
    // Set before the reader is made, so the whole read sees the chosen version.
    s.formatVersion = formatVersion;
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    const QList<ovObject> back = modeltest::readJsonArray(r, 62);
    // An array with no object or with several gives a null glyph, so the isValid() checks in the
    // tests also catch a glyph that was lost or written twice.
    return back.size() == 1 ? ovGlyph(back.first()) : ovGlyph();
}

// Keeps the order of the layers, so comparing two of these lists checks order as well as names.
QStringList layerNames(const ovGlyph& g)
{
    QStringList out;
    for (const ovLayer& l : *g.layers(false))
        out << l.name();
    return out;
}

// Lists the tags in the order the container gives them. The expected lists in the tests are sorted
// by character code, not by the order of setTags: "00ff" comes before "cafe", and "é" comes last.
QStringList tagList(const ovGlyph& g)
{
    QStringList out;
    for (const QString& t : *g.tags())
        out << t;
    return out;
}

// Selection name → (layer name, node positions in that layer).
QMap<QString, QPair<QString, QList<int>>> selectionPlaces(const ovGlyph& g)
{
    // Node identities belong to the objects of one glyph and differ in a glyph read back from it.
    // Turning them into layer name and position gives something that can be compared between the
    // two.
    QMap<QString, QPair<QString, QList<int>>> out;
    for (const auto& sel : *g.selections())
        for (const ovLayer& l : *g.layers(false)) {
            const QList<ovNode> nodes = nodesOf(l);
            QList<int> at;
            // The positions follow the order in which the selection lists its nodes, so two glyphs
            // compare equal here only if that order agrees too.
            for (unsigned long long id : sel.second)
                for (int i = 0; i < nodes.size(); ++i)
                    if (nodes[i].identity() == id)
                        at << i;
            // The first layer holding any of the nodes settles the selection, the same choice
            // _store_selections makes. A selection with no node in any layer is left out of the
            // map.
            if (!at.isEmpty()) {
                out.insert(sel.first, qMakePair(l.name(), at));
                break;
            }
        }
    return out;
}

// Has an independent parser read the text. Python prints the value again with sorted keys and its
// usual ": " and ", " separators, which is the spelling the JSON tests search for. The result is 0
// for text that parses and -1 when the process crashed.
int pythonJsonCheck(const QByteArray& text, QByteArray* out)
{
    QProcess p;
    p.start(QStringLiteral(ORVANTA_PYTHON),
            {QStringLiteral("-c"), QStringLiteral("import json,sys; d=json.load(sys.stdin); print(json.dumps(d, sort_keys=True))")});
    p.write(text);
    // json.load reads to the end of its input, so the channel has to be closed or Python would go
    // on waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// Sets up the model for the block tests and keeps the font-data glyphs made by glyphOf until the
// test ends. The ovGlyph handles in a test body are locals and are gone before TearDown runs.
class GlyphBlocks : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::once_flag once;
        // The type and factory registration is shared by the whole process, so it runs once
        // however many tests use the fixture. The glyph's static data, by contrast, is made and
        // destroyed around each test.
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
    // Wraps a new font-data glyph that the fixture removes in TearDown. The name and code points
    // are set first, so completeImport finds them there.
    ovGlyph glyphOf(const char* name, std::vector<unsigned> codes)
    {
        auto* tsg = new ts::Glyph(name);
        tsg->unicodes = std::move(codes);
        owned.push_back(tsg);
        ovGlyph g(tsg, nullptr);
        g.completeImport();
        // A fixed time keeps the written blocks repeatable. The test of the reading rules looks
        // for this same moment, 2024-05-06 07:08:09, in the JSON text.
        g.setLastModified(QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)));
        return g;
    }
    std::vector<ts::Glyph*> owned;
};

// A named builder and not a finished glyph: the glyph is made when the test asks for it, and the
// fixture is passed in so that its font-data glyph is registered for removal.
struct Case {
    const char* name;
    std::function<ovGlyph(GlyphBlocks*)> make;
};

} // namespace

// Adds the table of sample glyphs to the fixture. It is a class of its own so that several tests
// can share the same cases.
class GlyphBlocksTable : public GlyphBlocks {
public:
    std::vector<Case> cases()
    {
        return {
            {"master layer, tags, lib, note, mark, selections",
             [](GlyphBlocks* t) {
                 // glyphOf is protected in GlyphBlocks, and code in this class may reach it only
                 // through a GlyphBlocksTable, hence the cast. It holds because the tests using
                 // cases() are declared on GlyphBlocksTable.
                 ovGlyph g = static_cast<GlyphBlocksTable*>(t)->glyphOf("A", {0x41});
                 // Two squares of four nodes: positions 0 to 3 are the first, 4 to 7 the second.
                 g.addLayers({layerWith("Regular", {ovShape(square(0, 0, 100, 200)), ovShape(square(300, 0, 400, 50))})});
                 // These are tags a reader could mistake for something else: three made of hex
                 // digits, one with a space and one outside ASCII.
                 g.setTags(QStringList{"cafe", "00ff", "1234", "with space", "é"});
                 g.lib().insert("com.example.answer", 42);
                 g.lib().insert("com.example.word", QStringLiteral("wörd"));
                 g.setNote(QStringLiteral("first line\nsecond"));
                 g.setMark(120, true, false);
                 // The identities are taken after the layer is in the glyph. "corners" reaches
                 // over both squares, with node 0 at (0, 0) and node 5 at (300, 50); "one" is node
                 // 7 at (400, 0).
                 const QList<ovNode> nodes = nodesOf(g.layers(false)->first());
                 g.selections()->append(qMakePair(QStringLiteral("corners"),
                                                  QList<unsigned long long>{nodes[0].identity(), nodes[5].identity()}));
                 g.selections()->append(qMakePair(QStringLiteral("one"), QList<unsigned long long>{nodes[7].identity()}));
                 return g;
             }},
            {"mask, img. and bw. companions, several code points, ligature",
             [](GlyphBlocks* t) {
                 ovGlyph g = static_cast<GlyphBlocksTable*>(t)->glyphOf("f_i", {0xFB01, 0xE000});
                 // The companion layers stand between Regular and Bold, so a reader that moved
                 // them to the end or dropped the empty ones would change the list of names.
                 g.addLayers({layerWith("Regular", {ovShape(square(0, 0, 10, 10))}),
                              layerWith("mask.Regular", {ovShape(square(1, 1, 9, 9))}), layerWith("img.Regular", {}),
                              layerWith("bw.Regular", {}), layerWith("Bold", {ovShape(square(0, 0, 20, 20))})});
                 g.setOtGlyphClass(2);
                 g.setOtLigaturesCount(3);
                 // Two pairs on one base character, one of them marked as default, so both the
                 // index and the flag have to come through for the pairs to stay distinct.
                 ts::VariationPair p;
                 p.base = 0x845B;
                 p.setIndex(17);
                 ts::VariationPair q;
                 q.base = 0x845B;
                 q.setIndex(1);
                 q.isDefault = true;
                 g.tsGlyphPtr()->variations = {p, q};
                 return g;
             }},
            {"no layers: glyph-level advances and expressions",
             [](GlyphBlocks* t) {
                 // Without layers the advances and expressions have nowhere to live but the glyph
                 // itself. The expressions are not compared by value in the test below; if the
                 // read lost one, the second write would differ from the first.
                 ovGlyph g = static_cast<GlyphBlocksTable*>(t)->glyphOf("space", {0x20});
                 g.setAdvanceWidth(250);
                 g.setAdvanceHeight(1000);
                 g.setGlyphMetricsLeft("=n");
                 g.setGlyphMetricsWidth("=n*2");
                 return g;
             }},
        };
    }
};

// Comparing the two writes alone would miss a value that the writer leaves out, since it would be
// absent both times. That is why the values of both read glyphs are also compared with the source.
TEST_F(GlyphBlocksTable, WriteReadWriteGivesTheSameBytesAndValuesInBothForms)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const ovGlyph g = c.make(this);
        const QByteArray bytes = writeBinary(g);
        const ovGlyph b = readBinary(bytes);
        ASSERT_TRUE(b.isValid());
        // Compared as hex text so that a failure prints something readable.
        EXPECT_EQ(writeBinary(b).toHex().toStdString(), bytes.toHex().toStdString());

        const QByteArray text = writeJson(g);
        const ovGlyph j = readJson(text);
        ASSERT_TRUE(j.isValid()) << text.toStdString();
        EXPECT_EQ(writeJson(j).toStdString(), text.toStdString());

        for (const ovGlyph& back : {b, j}) {
            EXPECT_EQ(back.glyphName(), g.glyphName());
            EXPECT_EQ(back.unicodes(), g.unicodes()) << "the glyph keeps its code points";
            EXPECT_EQ(layerNames(back), layerNames(g));
            EXPECT_EQ(tagList(back), tagList(g));
            EXPECT_EQ(back.note(), g.note());
            EXPECT_EQ(back.glyphMark(), g.glyphMark());
            EXPECT_EQ(back.otGlyphClass(), g.otGlyphClass());
            EXPECT_EQ(back.otLigaturesCount(), g.otLigaturesCount());
            EXPECT_EQ(back.lastModified(), g.lastModified());
            EXPECT_EQ(back.lib().value("com.example.answer"), g.lib().value("com.example.answer"));
            EXPECT_EQ(back.lib().value("com.example.word").toString(), g.lib().value("com.example.word").toString());
            // The selections travel inside the lib, so the reader has to take the entry out again.
            // Left there, it would show up as user data.
            EXPECT_FALSE(back.lib().contains("selections")) << "the snapshot is taken out of the lib";
            EXPECT_EQ(selectionPlaces(back), selectionPlaces(g));
            EXPECT_EQ(back.glyphAdvanceWidth(), g.glyphAdvanceWidth());
            EXPECT_EQ(back.glyphAdvanceHeight(), g.glyphAdvanceHeight());
            ASSERT_TRUE(back.tsGlyphPtr());
            EXPECT_EQ(back.tsGlyphPtr()->variations.size(), g.tsGlyphPtr()->variations.size());
            for (size_t i = 0; i < back.tsGlyphPtr()->variations.size(); ++i) {
                EXPECT_EQ(back.tsGlyphPtr()->variations[i].base, g.tsGlyphPtr()->variations[i].base);
                EXPECT_EQ(back.tsGlyphPtr()->variations[i].selector, g.tsGlyphPtr()->variations[i].selector);
                EXPECT_EQ(back.tsGlyphPtr()->variations[i].isDefault, g.tsGlyphPtr()->variations[i].isDefault);
            }
        }

        QByteArray parsed;
        ASSERT_EQ(pythonJsonCheck(text, &parsed), 0) << parsed.toStdString();
    }
}

// Looks at the spelling itself, through Python's output, which a round trip by our own reader
// cannot judge.
TEST_F(GlyphBlocksTable, JsonSpellsTheSingleCodePointAndTheLayersAsPythonReadsThem)
{
    const std::vector<Case> all = cases();
    QByteArray parsed;
    ASSERT_EQ(pythonJsonCheck(writeJson(all[0].make(this)), &parsed), 0);
    const QJsonObject glyph = QJsonDocument::fromJson(parsed).object();
    const QString dump = QString::fromUtf8(parsed);
    // A single code point is written as hex text under "unicode", so 0x41 becomes "0041". Case 1
    // has two and gets a number list under "unicodes" instead: 0xFB01 is 64257 and 0xE000 is
    // 57344.
    EXPECT_TRUE(dump.contains(QStringLiteral("\"unicode\": \"0041\""))) << parsed.toStdString();
    EXPECT_TRUE(dump.contains(QStringLiteral("\"name\": \"A\""))) << "the name is text, not bytes";
    EXPECT_TRUE(dump.contains(QStringLiteral("\"selections\""))) << "the snapshot travels in the lib";
    EXPECT_FALSE(dump.contains(QStringLiteral("__virtual_tags"))) << "JSON leaves virtual tags out";
    ASSERT_EQ(pythonJsonCheck(writeJson(all[1].make(this)), &parsed), 0);
    EXPECT_TRUE(QString::fromUtf8(parsed).contains(QStringLiteral("\"unicodes\": [64257, 57344]"))) << parsed.toStdString();
}

// The font-data glyph of a read glyph has the code points, name and active layer the block held.
TEST_F(GlyphBlocksTable, TheFontDataGlyphFollowsTheRead)
{
    const ovGlyph g = cases()[1].make(this);
    g.setActiveLayer(g.findLayer("Bold"), false);
    for (const ovGlyph& back : {readBinary(writeBinary(g)), readJson(writeJson(g))}) {
        ASSERT_TRUE(back.isValid());
        ts::Glyph* tsg = back.tsGlyph(true, 7);
        ASSERT_TRUE(tsg);
        EXPECT_EQ(tsg->name, "f_i");
        EXPECT_EQ(tsg->unicodes, (std::vector<unsigned>{0xFB01, 0xE000}));
        EXPECT_EQ(tsg->otGlyphClass, 2);
        ASSERT_TRUE(tsg->tsData());
        // The mask, img. and bw. companions count as well, which makes five layers with Regular
        // and Bold.
        EXPECT_EQ(tsg->tsData()->layers.size(), 5u);
    }
}

// The same reader has to decode tags in a version 7 text and leave them alone in a version 8 text,
// because a current tag such as "cafe" is valid hex by chance.
TEST_F(GlyphBlocks, OlderJsonTagsDecodeAndCurrentHexLookingTagsStay)
{
    ovGlyph g = glyphOf("a", {0x61});
    g.setTags(QStringList{"cafe", "00ff", "1234", "plain", "1.50", "true"});
    const QByteArray text = writeJson(g);
    EXPECT_EQ(tagList(readJson(text, 8)), (QStringList{"00ff", "1.50", "1234", "cafe", "plain", "true"}));
    // An older writer stored "cafe" as 63616665 and "é" as c3a9; "plain" is no hex text and stays.
    QByteArray old = text;
    // Turns the current text into the older spelling by hand. At version 7 "63616665" reads as
    // "cafe", "c3a9" as "é" and "31" as "1", while "1.50" and "true" are no hex text and stay.
    old.replace("\"cafe\"", "\"63616665\"").replace("\"00ff\"", "\"c3a9\"").replace("\"1234\"", "\"31\"");
    // Guards the test: if the writer came to spell tags in a way the replacements do not match,
    // the older text would be no older text at all.
    ASSERT_NE(old, text);
    EXPECT_EQ(tagList(readJson(old, 7)), (QStringList{"1", "1.50", "cafe", "plain", "true", "é"}));
}

TEST_F(GlyphBlocks, LayersOfOneNameGetNumberedAndInstanceLayersStayOut)
{
    ovGlyph g = glyphOf("b", {0x62});
    g.addLayers({layerWith("Bold", {}), layerWith("x", {}), layerWith("y", {}), layerWith("#instance", {})});
    // Renamed after the add, so the glyph holds three layers called Bold when it is written. The
    // first keeps the name and the later ones are numbered in layer order.
    g.layers(false)->at(1).setName("Bold");
    g.layers(false)->at(2).setName("Bold");
    for (const ovGlyph& back : {readBinary(writeBinary(g)), readJson(writeJson(g))})
        EXPECT_EQ(layerNames(back), (QStringList{"Bold", "Bold.1", "Bold.2"}));

    const QList<ovLayer> none;
    // A free name is kept. A taken name ending in a number counts on from it, so "Bold.1" gives
    // "Bold.2", and a taken one with another ending gets ".1" added, so "Bold.x" gives "Bold.x.1".
    // "Bold." has nothing after its dot and becomes "Bold.1". An empty name becomes "Regular".
    struct {
        QStringList existing;
        const char* name;
        const char* expected;
    } table[] = {{{"Bold", "Bold.1"}, "Bold", "Bold.2"}, {{"Bold", "Bold.1"}, "Bold.1", "Bold.2"},
                 {{"Bold.x"}, "Bold.x", "Bold.x.1"},       {{"Bold"}, "Light", "Light"},
                 {{"Bold", "Bold."}, "Bold.", "Bold.1"},   {{}, "", "Regular"}};
    for (const auto& c : table) {
        QList<ovLayer> list;
        for (const QString& n : c.existing)
            list << layerWith(n, {});
        EXPECT_EQ(ovGlyph::createInstance().d()->_check_layer_name(list, c.name), QString::fromUtf8(c.expected))
            << c.name;
    }
}

TEST_F(GlyphBlocks, ActiveLayerOnlyWritesTheMaskedLayerAndItsMask)
{
    ovGlyph g = glyphOf("c", {0x63});
    g.addLayers({layerWith("Regular", {}), layerWith("Bold", {}), layerWith("mask.Bold", {}), layerWith("Light", {})});
    // The mask is made active and not the layer it belongs to, so the writer has to find Bold from
    // the name mask.Bold. Regular and Light are neither and stay out.
    g.setActiveLayer(g.findLayer("mask.Bold"), false);
    ASSERT_EQ(g.activeLayer(false).name(), QStringLiteral("mask.Bold"));
    const ovGlyph back = readBinary(writeBinary(g, 0x100));
    ASSERT_TRUE(back.isValid());
    EXPECT_EQ(layerNames(back), (QStringList{"Bold", "mask.Bold"}));
}

TEST_F(GlyphBlocks, ReadingRulesForTimesColoursExpressionsAndUnknownEntries)
{
    // Entries are patched into the JSON text of a one-layer glyph.
    ovGlyph g = glyphOf("d", {0x64});
    g.addLayers({layerWith("Regular", {})});
    const QByteArray base = writeJson(g);
    // Puts entries in front of "layers", inside the glyph's own object, and reads the result. The
    // glyph needs a layer for that key to be there, and the new entries are read before the layers
    // they may affect.
    auto with = [&](const QByteArray& entries) {
        QByteArray t = base;
        const int at = t.indexOf("\"layers\"");
        EXPECT_GE(at, 0);
        t.insert(at, entries + ",");
        return readJson(t);
    };
    struct {
        const char* entry;
        QDateTime expected;
    } times[] = {{"\"lastModified\": \"31.12.2019 23:59:00\"", QDateTime(QDate(2019, 12, 31), QTime(23, 59))},
                 {"\"lastModified\": \"2019-12-31 23:59:00\"", QDateTime(QDate(2019, 12, 31), QTime(23, 59))}};
    for (const auto& c : times) {
        // Replaces the time if the writer wrote one, so that the text does not hold the same key
        // twice. An unchanged text means there was none, and the entry is inserted instead.
        const QByteArray t = QByteArray(base).replace("\"lastModified\": \"2024-05-06 07:08:09\"", c.entry);
        if (t == base) {
            // JSON leaves the time out by default: add the entry.
            EXPECT_EQ(with(c.entry).lastModified(), c.expected) << c.entry;
        } else {
            EXPECT_EQ(readJson(t).lastModified(), c.expected) << c.entry;
        }
    }
    // Two seconds of slack, so that a time kept in whole seconds does not fall before the start of
    // the check.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    EXPECT_GE(with("\"lastModified\": \"not a time at all\"").lastModified(), before) << "unreadable: now";

    // Pure blue has hue 240 and reads as 240, red has hue 0 but reads as 1, and the grey, which
    // has no hue, reads as 1100. An explicit colorFlag wins over the lib colour, so the last row
    // gives 77. The mark also reaches the layer.
    struct {
        const char* lib;
        int mark;
    } colours[] = {{"\"lib\": {\"mark_color\": \"1,0,0,1\"}", 1},
                   {"\"lib\": {\"mark_color\": \"0.5,0.5,0.5,1\"}", 1100},
                   {"\"lib\": {\"mark_color\": \"0,0,1,1\"}", 240},
                   {"\"colorFlag\": 77, \"lib\": {\"mark_color\": \"1,0,0,1\"}", 77}};
    for (const auto& c : colours) {
        const ovGlyph r = with(c.lib);
        ASSERT_TRUE(r.isValid()) << c.lib;
        EXPECT_EQ(r.glyphMark(), c.mark) << c.lib;
        EXPECT_EQ(r.layers(false)->first().mark(), c.mark) << c.lib;
        EXPECT_FALSE(r.lib().contains("mark_color")) << c.lib;
    }

    // Glyph-level expressions move into layers whose own is empty or a plain number.
    struct {
        const char* glyphLeft;
        const char* layerLeft;
        const char* expected;
    } expressions[] = {{"=o", "40", "=o"}, {"120", "40", ""}, {"=o", "=n", "=n"}, {"120", "=n", "=n"}, {"=o", "", "=o"}};
    for (const auto& c : expressions) {
        ovGlyph h = glyphOf("e", {});
        h.addLayers({layerWith("Regular", {})});
        h.layers(false)->first().setMetricCode(9, QString::fromUtf8(c.layerLeft));
        QByteArray t = writeJson(h);
        // The glyph-level entry is added to the text because h itself sets none. After the read it
        // must be empty on the glyph, since its value now belongs to the layer.
        t.insert(t.indexOf("\"layers\""), QByteArray("\"metricsLeft\": \"") + c.glyphLeft + "\",");
        const ovGlyph r = readJson(t);
        ASSERT_TRUE(r.isValid());
        EXPECT_EQ(r.layers(false)->first().getMetricCode(9), QString::fromUtf8(c.expected))
            << c.glyphLeft << " over " << c.layerLeft;
        EXPECT_TRUE(r.glyphMetricsLeft().isEmpty());
    }

    // A foreign entry whose value reads is stepped over; the glyph reads on.
    const ovGlyph r = with("\"autoRecipe\": {\"x\": [1, 2]}, \"tags\": [\"kept\"]");
    ASSERT_TRUE(r.isValid());
    EXPECT_EQ(tagList(r), QStringList{"kept"});
}

TEST_F(GlyphBlocks, BinaryEntryThatCannotBeSteppedOverFailsTheRead)
{
    ovGlyph g = glyphOf("f", {0x66});
    g.addLayers({layerWith("Regular", {})});
    StorageInfo s(2);
    QByteArray out;
    {
        BlockWriterYKC w(&out, &s, nullptr);
        // Builds the object by hand, because the normal writer never emits an unknown entry. -9999
        // goes first, ahead of the glyph's real block, so whatever follows depends on how the
        // reader deals with it.
        w.dictCreate(kTag);
        w.appendValueNoDefault(-9999, 5);
        g.impl()->writeDataBlock(w);
        w.dictClose();
    }
    ovGlyph fresh = ovGlyph::createInstance();
    StorageInfo rs(2);
    BlockReaderYKC r(&out, &rs);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    ASSERT_TRUE(r.dictOpen());
    // readDataBlock is called directly, after the tag and dictionary have been opened here, so
    // that its own result can be checked.
    EXPECT_FALSE(fresh.d()->readDataBlock(r));
    EXPECT_TRUE(fresh.layers(false)->isEmpty()) << "nothing after the entry is read as values";
}

TEST_F(GlyphBlocks, SelectionsSnapshotRules)
{
    ovGlyph g = glyphOf("g", {0x67});
    g.addLayers({layerWith("Regular", {ovShape(square(0, 0, 10, 10))}), layerWith("Bold", {ovShape(square(0, 0, 20, 20))})});
    const QList<ovNode> a = nodesOf(g.layers(false)->at(0));
    const QList<ovNode> b = nodesOf(g.layers(false)->at(1));
    // d is borrowed from g, which outlives it in this test.
    GlyphImpl* d = g.d();
    QVariant snap;
    EXPECT_FALSE(d->_store_selections(snap)) << "no selections, no snapshot";
    EXPECT_FALSE(snap.isValid());
    // "span" has a node in both layers: Regular is looked at first, so position 2 there is stored
    // and the Bold node is dropped. "both" lists nodes 2 and 0 and is stored as 0, 2. "gone" uses
    // an identity that matches no node.
    d->selections = {qMakePair(QStringLiteral("span"), QList<unsigned long long>{b[1].identity(), a[2].identity()}),
                     qMakePair(QStringLiteral("both"), QList<unsigned long long>{a[2].identity(), a[0].identity()}),
                     qMakePair(QStringLiteral("gone"), QList<unsigned long long>{0xDEADull})};
    ASSERT_TRUE(d->_store_selections(snap));
    const QVariantList list = snap.toList();
    ASSERT_EQ(list.size(), 2) << "a selection whose nodes are gone stores nothing";
    EXPECT_EQ(list[0].toMap().value("layer").toString(), QStringLiteral("Regular")) << "first layer holding any";
    EXPECT_EQ(list[0].toMap().value("nodes").toList(), (QVariantList{2}));
    EXPECT_EQ(list[1].toMap().value("nodes").toList(), (QVariantList{0, 2})) << "ascending, node shared by both";

    // Two entries are added as another program might leave them: one for a layer this glyph does
    // not have, one with position 99 in a layer of four nodes. The first is dropped whole, the
    // second keeps position 3, so span, both and far make three.
    QVariantList foreign = list;
    QVariantMap missing;
    missing.insert("name", "elsewhere");
    missing.insert("layer", "Black");
    missing.insert("nodes", QVariantList{0});
    QVariantMap beyond;
    beyond.insert("name", "far");
    beyond.insert("layer", "Bold");
    beyond.insert("nodes", QVariantList{3, 99});
    foreign << missing << beyond;
    ASSERT_TRUE(d->_restore_selections(foreign));
    ASSERT_EQ(d->selections.size(), 3);
    EXPECT_EQ(d->selections[2].first, QStringLiteral("far"));
    EXPECT_EQ(d->selections[2].second, QList<unsigned long long>{b[3].identity()});
    // A value that is not a list reports failure and also clears what was there, so old selections
    // do not survive a bad snapshot.
    EXPECT_FALSE(d->_restore_selections(QVariant(QStringLiteral("no list"))));
    EXPECT_TRUE(d->selections.isEmpty());
}

// The 2015 record: name, code points, advance and an unnamed layer, then the same record with an
// entry the layout does not list, and cut short.
TEST_F(GlyphBlocks, Record2015FromHandMadeBytes)
{
    // The entries are kept as separate pieces so that the cases below can join them, put a strange
    // one between them or cut one short. The end piece closes the record and has to come last.
    const QByteArray name = QByteArray::fromHex("84" "00000002" "0041");
    const QByteArray codes = QByteArray::fromHex("C058" "02" "4041" "4042");
    const QByteArray width = QByteArray::fromHex("90" "41F4");
    const QByteArray layers = QByteArray::fromHex("10" "00" "08" "00" "823D" "83" "00" "00" "00");
    const QByteArray end = QByteArray::fromHex("00");
    // Reads into a new glyph on every call, so a failed case leaves nothing behind for the next.
    // ok and errors are overwritten each time.
    auto read = [](QByteArray bytes, bool* ok, QStringList* errors) {
        ovGlyph g = ovGlyph::createInstance();
        StorageInfo s(2);
        BlockReader_BinaryFormatVersion_2015 r(&bytes, &s);
        *ok = g.d()->readDataBlock_BinaryFormatVersion_2015(r);
        *errors = r.errorMessages();
        return g;
    };
    bool ok = false;
    QStringList errors;
    const ovGlyph g = read(name + codes + width + layers + end, &ok, &errors);
    ASSERT_TRUE(ok) << errors.join(";").toStdString();
    EXPECT_EQ(g.glyphName(), QStringLiteral("A"));
    ASSERT_TRUE(g.tsGlyphPtr());
    EXPECT_EQ(g.tsGlyphPtr()->unicodes, (std::vector<unsigned>{0x41, 0x42}));
    EXPECT_EQ(g.tsGlyphPtr()->name, "A");
    EXPECT_EQ(g.tsGlyphPtr()->advanceWidth, 500);
    // The unnamed layer gets the name Regular, the same answer _check_layer_name gives for an
    // empty name.
    EXPECT_EQ(layerNames(g), QStringList{"Regular"});
    EXPECT_EQ(g.layers(false)->first().advanceWidth(), 500);

    // -5 (0x85) is not part of the record: its value has no type to step over.
    read(name + QByteArray::fromHex("85" "05") + width + end, &ok, &errors);
    EXPECT_FALSE(ok);
    ASSERT_FALSE(errors.isEmpty());
    // The message has to name the entry number, which is what a maintainer needs to find the
    // unknown entry in a real record.
    EXPECT_TRUE(errors.first().contains(QStringLiteral("-5"))) << errors.first().toStdString();

    // Three of the seven bytes are left, so the data ends inside the code point entry and before
    // the record is closed.
    read(name + codes.left(3), &ok, &errors);
    EXPECT_FALSE(ok) << "a record cut short fails";
}

TEST_F(GlyphBlocks, VisibleShapesWalkIntoComponentsAndChangesNeedAThirdIndex)
{
    // outer holds leaf and inner, and inner holds innerLeaf. The walk goes depth first and lists
    // the contents in place of the components, so two top-level shapes give three results with
    // plain last.
    ovShape leaf(square(0, 0, 10, 10)), innerLeaf(square(20, 0, 30, 10)), plain(square(50, 0, 60, 10));
    ovShape inner{ovShapeBuilder(new CompositeShapesBuilderImpl)};
    inner.shapeData().include(innerLeaf, 0);
    ovShape outer{ovShapeBuilder(new CompositeShapesBuilderImpl)};
    outer.shapeData().include(leaf, 0);
    outer.shapeData().include(inner, 0);
    ASSERT_TRUE(outer.isComponent());
    ovGlyph g = glyphOf("v", {});
    QList<ovShape> out;
    g.d()->visibleShapesList({outer, plain}, out, QTransform());
    ASSERT_EQ(out.size(), 3);
    EXPECT_EQ(out[0], leaf);
    EXPECT_EQ(out[1], innerLeaf);
    EXPECT_EQ(out[2], plain);

    // History has to be active before states are recorded. The storage is cleared at the end so
    // that it does not carry over into other tests.
    StorageInfoKeeper::instance()->setActiveHistoryStorages(0x4343);
    g.addLayers({layerWith("Regular", {plain})});
    EXPECT_FALSE(g.hasChanges());
    HistObjectImpl* layer = HistObjectImpl::cast(g.layers(false)->first());
    ASSERT_TRUE(layer);
    // State 1 is not counted as an edit, and hasChanges turns true with state 2 on the layer. The
    // glyph reports it although the state was recorded on one of its layers.
    layer->createHistoryState(1, g.glyphKey(), true);
    EXPECT_FALSE(g.hasChanges()) << "indexes 0 and 1 are no edit";
    layer->createHistoryState(2, g.glyphKey(), true);
    EXPECT_TRUE(g.hasChanges());
    StorageInfoKeeper::instance()->clearStorages(0x4343);
}

// Block forms of layers, shapes and shape content over a table of fixtures: binary and JSON
// written, read and written again; shared content read back as one object; writers that change
// nothing; undo snapshots that give back exactly the recorded block.
#include "model/block_roundtrip.h"
#include "model/shapes/shapes_helpers.h"

#include "model/object/historyvisitors.h"
#include "model/layer/ovlayer.h"
#include "model/shapes/ovshape.h"
#include "model/storage/bin_types.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include <gtest/gtest.h>

#include <QJsonDocument>

#include <functional>

namespace {

// Tag written in front of each object by both the binary and the JSON writer. The value 61 that
// the readers pass is something else: it is the type code that the layers read back must report.
constexpr int kTag = 12;

// Adds the nodes in list order, so the indices used later with at() follow the braces at the call.
// The contour is closed unless the caller passes true.
ts::Contour contour(std::initializer_list<std::pair<ts::Node::NodeType, ts::Point>> nodes, bool open = false)
{
    ts::Contour c;
    for (const auto& n : nodes)
        c.addNode(n.first, n.second);
    c.open = open;
    return c;
}

// The three contours differ in what a block has to carry: curve nodes with a fractional
// coordinate, an off-curve node with a named start node, and an open contour of two nodes. In the
// first contour, index 1 is (10, 50.25) and index 3 is (100, 0); the anchor fixture relies on
// these places.
ts::Shape letterShape()
{
    ts::Shape s;
    s.name = "bowl";
    s.addContour(contour({{ts::Node::On, {0, 0}}, {ts::Node::Curve, {10, 50.25}}, {ts::Node::Curve, {90, 50}},
                          {ts::Node::On, {100, 0}}}));
    ts::Contour hole = contour({{ts::Node::On, {20, 10}}, {ts::Node::Off, {50, 40}}, {ts::Node::On, {80, 10}}});
    hole.nodes.front().name = "start";
    s.addContour(hole);
    s.addContour(contour({{ts::Node::On, {0, 100}}, {ts::Node::On, {50, 150}}}, true));
    return s;
}

// The name is more than a label for failure traces. Two tests pick their rows by comparing it with
// a literal, so renaming "component", "group of included shapes" or the guideline row without
// changing those tests makes them skip the row and pass without checking anything.
struct Fixture {
    const char* name;
    // A function instead of ready objects: every call builds a new set, so edits made in one test
    // or loop pass cannot reach another.
    std::function<QList<ovObject>()> make;
};

// Shapes are added in list order, and an empty list gives a layer without shapes, as the lib and
// TrueType rows use it. The name is taken as Latin-1.
ovLayer layerWith(const QList<ovShape>& shapes, const char* name)
{
    ovLayer l = ovLayer::createInstance();
    l.setName(QString::fromLatin1(name));
    for (const ovShape& s : shapes)
        l.addShape(s);
    return l;
}

// Each row returns a list of layers. Only the shared-content row returns two, as sharing across
// layers needs both of them in one stream.
std::vector<Fixture> fixtures()
{
    return {
        {"plain shape with appearance and flags",
         [] {
             ovShape s{letterShape()};
             // A slant plus a shift: x becomes x + 0.25y + 10 and y becomes y - 20, so (0, 100)
             // maps to (35, 80). The unequal off-diagonal terms would show up if a reader swapped
             // them.
             s.setTransform(QTransform(1, 0, 0.25, 1, 10, -20));
             QPen pen(QBrush(QColor(10, 20, 30)), 6);
             pen.setJoinStyle(Qt::RoundJoin);
             pen.setCapStyle(Qt::SquareCap);
             s.setPen(pen);
             s.setOpacity(0.5);
             s.setNonSpacing(true);
             s.setService(true);
             s.setBooleanOperation(2);
             // Stored pen parameters take join, caps and width from the pen: the fixture agrees.
             s.accessPenParameters()->fromPen(pen);
             // Set after fromPen, so that the value stays whatever that call does to the
             // parameters.
             s.accessPenParameters()->proportion = 0.25;
             s.shapeData().setNote("a note");
             return QList<ovObject>{layerWith({s}, "Regular")};
         }},
        {"content shared by shapes in two layers",
         [] {
             // One content handle goes into both shapes, while the transform below is set on b
             // alone. The pair thus has content in common and differs in what belongs to the
             // shape.
             ovShapeData data(letterShape());
             ovShape a(data, true), b(data, true);
             b.setTransform(QTransform::fromTranslate(300, 0));
             return QList<ovObject>{layerWith({a}, "one"), layerWith({b}, "two")};
         }},
        {"gradient brush",
         [] {
             ovShape s{letterShape()};
             QLinearGradient g(QPointF(0, 0), QPointF(100, 100));
             g.setColorAt(0, Qt::red);
             // The second stop is half transparent, so alpha has to be kept per stop. The brush
             // has a transform of its own, apart from the gradient's points.
             g.setColorAt(1, QColor(0, 0, 255, 128));
             QBrush b(g);
             b.setTransform(QTransform::fromScale(2, 1));
             s.setBrush(b);
             return QList<ovObject>{layerWith({s}, "g")};
         }},
        {"image",
         [] {
             // The sides differ and one pixel, in column 1 of row 1, has its own colour, so
             // swapped dimensions or a shifted row would change the picture. The format holds
             // colours not multiplied by alpha; with premultiplied storage, an alpha of 4 would
             // round the channels 1, 2 and 3 down to zero.
             QImage img(3, 2, QImage::Format_ARGB32);
             img.fill(QColor(1, 2, 3, 4));
             img.setPixel(1, 1, qRgba(200, 100, 50, 255));
             return QList<ovObject>{layerWith({ovShape(img)}, "img")};
         }},
        {"SVG drawing",
         [] {
             // The drawing is passed as raw SVG bytes to the content implementation, which is then
             // wrapped in handles from the inside out: object, content, shape.
             ovShape s{ovShapeData(ovObject(new ShapeDataImpl(QByteArray(
                 "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 20 10'><rect width='5' height='5'/></svg>"))))};
             s.setTransform(QTransform::fromTranslate(0, 5));
             return QList<ovObject>{layerWith({s}, "svg")};
         }},
        {"layer fields, lib and TrueType data",
         [] {
             ovLayer l = layerWith({ovShape(letterShape())}, "Bold");
             // Fields are set directly on the implementation. Values such as opacity 0.75 and mark
             // 5 lie away from the defaults 1 and 0, because a field at its default may be left
             // out of the block and would then prove nothing.
             LayerImpl* d = l.d();
             d->note = "layer note";
             d->recipe = "a+acute";
             d->automatic = true;
             d->opacity = 0.75;
             d->mark = 5;
             d->locked = true;
             d->wireframe = true;
             d->hasAdvanceWidth = true;
             d->advanceWidth = 612.5;
             d->advanceHeight = 1000;
             d->metricsLeft = "=o";
             d->metricsWidth = "=n*2";
             return QList<ovObject>{l};
         }},
        {"group of included shapes",
         [] {
             ovShape group{ovGroupShapesBuilder()};
             ovShape part{letterShape()};
             part.setTransform(QTransform::fromTranslate(40, 0));
             // includeRead places the part in the content's list of includes and makes the content
             // its owner. BuildersAndTheirIncludesComeBack looks for both of these after reading.
             group.shapeData().shapeData()->includeRead(part, 300);
             group.shapeData().shapeData()->includeRead(ovShape(letterShape()), 300);
             return QList<ovObject>{layerWith({group}, "group")};
         }},
        {"component",
         [] {
             ovCompositeShapesBuilder b;
             // The component is given only a glyph name and no shapes, so its list of includes is
             // expected to be empty after reading too.
             b.setGlyphName("o");
             ovShape s{b};
             s.setTransform(QTransform::fromTranslate(10, 20));
             return QList<ovObject>{layerWith({s}, "component")};
         }},
        {"guidelines anchored to nodes, and pins",
         [] {
             ovShape s{letterShape()};
             const ovShapeData data = s.shapeData();
             ovGuideLine v(QPointF(100, 0), QPointF(100, 200), slVertical, gsShapeGuideline);
             v.setName("stem");
             v.setColor(QColor(255, 0, 0));
             ovGuideLine h(QPointF(0, 50), QPointF(300, 50), slHorizontal, gsGlyphGuideline);
             h.setIsHint(true);
             // The point lies 20 units off the horizontal line, 70 - 50, and this is the
             // extPosition the anchor test expects from the line read back.
             h.setExtensionPoint(QPointF(10, 70), false);
             data.appendGuideline(v);
             data.appendGuideline(h);
             // Taken from the shape's own content and not built anew, since an anchor refers to a
             // node of a contour that this content holds.
             const ovContour first = data.contours()->front();
             s.appendAnchor(first.at(3), v);
             // Three calls make two anchors: node 3 gets the vertical line, while the two calls
             // for node 1 join into a single anchor that holds both lines.
             s.appendAnchor(first.at(1), h);
             s.appendAnchor(first.at(1), v);
             // The first pin sets name, expression, cloud flag and appearance; the second keeps
             // the defaults for these. Their order matters, as the test looks up "top" at index 0.
             ovPinPoint top(QPointF(50, 120), ShapeBound);
             top.setName("top");
             top.setExpressionX("width/2");
             top.setCloudEnabled(true);
             top.setAppearance(2);
             data.addPinPoint(top);
             data.addPinPoint(ovPinPoint(QPointF(5, -5), FreePosition));
             return QList<ovObject>{layerWith({s}, "anchored")};
         }},
        {"layer lib",
         [] {
             ovLayer l = layerWith({}, "lib");
             LayerImpl* d = l.d();
             d->lib.insert("com.example.key", QStringLiteral("value"));
             // A real with few decimals on purpose: binary libs keep three decimals and return
             // integers as reals, so 42.5 passes through both formats unchanged.
             d->lib.insert("com.example.number", 42.5);
             return QList<ovObject>{l};
         }},
        {"layer TrueType data",
         [] {
             ovLayer l = layerWith({}, "tt");
             LayerImpl* d = l.d();
             // The pointer is empty in a layer without TrueType data, so the structure has to be
             // created before its fields are set.
             d->ttData.reset(new ts::TrueTypeData);
             d->ttData->advanceWidth = 612;
             d->ttData->xMin = -3;
             d->ttData->yMax = 700;
             // End points are the index of the last point in each contour, here points 0 to 2 and
             // 3 to 5. The loop below must therefore add exactly six points.
             d->ttData->endpoint = {2, 5};
             for (int i = 0; i < 6; ++i)
                 d->ttData->points.push_back({int16_t(i * 10), int16_t(-i), uint8_t(i & 1)});
             // The cast is needed for 0xb0, which is above 127: in a braced list it would be a
             // narrowing error where char is signed. It also puts a byte with the high bit set
             // into the data.
             d->ttData->instructions = {char(0xb0), 1, char(0x2b)};
             d->ttData->hdmx = {{12, 7}, {16, 9}};
             return QList<ovObject>{l};
         }},
    };
}

// One writer and one StorageInfo serve the whole list, so layers that share content are written in
// the same context. Both are new for each call, so nothing they gather can affect a later write,
// which the byte comparisons depend on.
QByteArray writeBinary(const QList<ovObject>& objects)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    for (const ovObject& o : objects)
        w.appendObject(kTag, o);
    return out;
}

// Takes the bytes by value because the reader wants a pointer to a modifiable array. The loop ends
// when no further tag can be read. An error is recorded without stopping, and whatever was read is
// returned, so callers check the size before they use the list.
QList<ovObject> readBinary(QByteArray bytes)
{
    StorageInfo s(2);
    QList<ovObject> back;
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    while (r.readTag(tag))
        back << r.readObject(61);
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return back;
}

QByteArray writeJson(const QList<ovObject>& objects) { return modeltest::writeJsonArray(objects, kTag); }

// A template because the streaming and the document reader are different classes; both go through
// the same array reading and ask for layers, type 61.
template <class Reader> QList<ovObject> readJson(Reader& r) { return modeltest::readJsonArray(r, 61); }

// The text is copied because QDataStream needs a non-const array even for reading. A parser
// exception becomes a test failure and an empty list, and the caller's size check then stops the
// test.
QList<ovObject> readJsonStreaming(QByteArray text)
{
    StorageInfo s(5);
    QDataStream in(&text, QIODevice::ReadOnly);
    BlockReaderJSON r(&in, &s);
    try {
        return readJson(r);
    } catch (const StorageInfo::BlockParserException& e) {
        ADD_FAILURE() << "streaming reader raised " << e.code;
    }
    return {};
}

// Works like the streaming variant, but this reader is given the whole text at once and no stream,
// so a const reference is enough.
QList<ovObject> readJsonDocument(const QByteArray& text)
{
    StorageInfo s(5);
    BlockReaderQJSON r(text, &s);
    try {
        return readJson(r);
    } catch (const StorageInfo::BlockParserException& e) {
        ADD_FAILURE() << "document reader raised " << e.code;
    }
    return {};
}

// The content shared between the shapes of every layer read, as distinct implementations.
QSet<ShapeDataImpl*> contentOf(const QList<ovObject>& layers)
{
    // Keyed by pointer, so shapes with common content count once: the shared row has two shapes
    // and one entry, and a layer without shapes adds none. The pointers are not owned and hold
    // only while the layers live.
    QSet<ShapeDataImpl*> out;
    for (const ovObject& o : layers)
        for (const ovShape& s : ovLayer(o).shapes())
            out.insert(s.shapeData().shapeData());
    return out;
}

class ShapeBlocks : public ::testing::Test {
protected:
    // Runs before every test, so the storage is set up before any fixture row builds its objects.
    void SetUp() override { shapestest::initStorage(); }
};

// Compares a second write with the first instead of comparing fields, so whatever the block
// carries is covered without being listed here. Sharing and ownership do not show in the bytes
// directly and are checked on the objects.
TEST_F(ShapeBlocks, BinaryWriteReadWriteGivesTheSameBytes)
{
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const QList<ovObject> objects = f.make();
        const QByteArray bytes = writeBinary(objects);
        const QList<ovObject> back = readBinary(bytes);
        ASSERT_EQ(back.size(), objects.size());
        for (const ovObject& o : back)
            ASSERT_EQ(o.type(), 61);
        // Compared as hex text so that a failure prints something readable.
        EXPECT_EQ(writeBinary(back).toHex().toStdString(), bytes.toHex().toStdString());
        EXPECT_EQ(contentOf(back).size(), contentOf(objects).size()) << "shared content reads back as one";
        for (const ovObject& o : back)
            for (const ovShape& s : ovLayer(o).shapes()) {
                EXPECT_EQ(s.owner(), o);
                EXPECT_EQ(s.ownerType(), 61);
                // Each shape must be registered with its content exactly once. Reading must
                // neither forget the second shape of shared content nor add one twice.
                EXPECT_EQ(s.shapeData().owners_id_set()->count(s.identity()), 1u);
            }
    }
}

TEST_F(ShapeBlocks, BuildersAndTheirIncludesComeBack)
{
    for (const Fixture& f : fixtures()) {
        const std::string name = f.name;
        if (name != "group of included shapes" && name != "component")
            continue;
        SCOPED_TRACE(name);
        const QList<ovObject> objects = f.make();
        // Both lists are read before the loop body first runs, one through the binary form and one
        // through JSON, and then pass the same checks.
        for (const QList<ovObject>& back :
             {readBinary(writeBinary(objects)), readJsonStreaming(writeJson(objects))}) {
            ASSERT_EQ(back.size(), 1);
            const QList<ovShape> shapes = ovLayer(back.first()).shapes();
            ASSERT_EQ(shapes.size(), 1);
            const ShapeDataImpl* data = shapes.first().shapeData().shapeData();
            ASSERT_TRUE(data);
            // Type codes of the two builders: 85 for the component, 80 for the group.
            EXPECT_EQ(data->builderType(), name == "component" ? 85 : 80);
            EXPECT_EQ(data->includesList().size(), name == "component" ? 0 : 2);
            for (const ovObject& o : data->includesList())
                EXPECT_EQ(ovShape(o).owner().impl(), data);
        }
    }
}

// Anchors are stored by place (contour, node, guideline) and must come back bound to the very
// objects read with them.
TEST_F(ShapeBlocks, AnchorsAndPinsComeBackBoundToTheirContent)
{
    for (const Fixture& f : fixtures()) {
        if (std::string(f.name) != "guidelines anchored to nodes, and pins")
            continue;
        const QList<ovObject> objects = f.make();
        for (const QList<ovObject>& back :
             {readBinary(writeBinary(objects)), readJsonStreaming(writeJson(objects))}) {
            ASSERT_EQ(back.size(), 1);
            // value(0) returns a default shape if the layer came back empty, where first() would
            // not be allowed.
            const ovShape s = ovLayer(back.first()).shapes().value(0);
            const ovShapeData data = s.shapeData();
            const QList<ovGuideLine> lines = data.guidelines();
            ASSERT_EQ(lines.size(), 2);
            EXPECT_EQ(lines[0].name(), "stem");
            EXPECT_EQ(lines[0].style(), gsShapeGuideline);
            EXPECT_EQ(lines[0].color(), QColor(255, 0, 0));
            EXPECT_TRUE(lines[1].isHint());
            EXPECT_NEAR(lines[1].extPosition(), 20, 1e-9);
            EXPECT_EQ(lines[0].owner().impl(), data.impl());
            const QList<ovAnchor> anchors = data.anchors();
            ASSERT_EQ(anchors.size(), 2);
            const ovContour first = data.contours()->front();
            for (const ovAnchor& a : anchors) {
                const ovNodeToGuidelineCoordsAnchor na(a);
                EXPECT_EQ(na.contour(), first);
                EXPECT_EQ(na.owner().impl(), data.impl());
                // The anchor's code is the identity of the node read with it. An identity left
                // over from the original objects would not match.
                EXPECT_EQ(a.anchorCode(), na.node().identity());
            }
            ovAnchor both;
            ASSERT_TRUE(data.getAnchorFor(first.at(1), both));
            EXPECT_EQ(ovNodeToGuidelineCoordsAnchor(both).vertGuideline(), lines[0]);
            EXPECT_EQ(ovNodeToGuidelineCoordsAnchor(both).horzGuideline(), lines[1]);
            EXPECT_TRUE(both.isGlobal()) << "the horizontal line is a glyph guideline";
            const QList<ovPinPoint> pins = data.pinPoints();
            ASSERT_EQ(pins.size(), 2);
            EXPECT_EQ(pins[0].name(), "top");
            EXPECT_EQ(pins[0].point(), QPointF(50, 120));
            EXPECT_EQ(pins[0].style(), ShapeBound);
            EXPECT_EQ(pins[0].expressionX(), "width/2");
            EXPECT_TRUE(pins[0].isCloudEnabled());
            EXPECT_EQ(pins[0].appearance(), 2);
            EXPECT_EQ(pins[0].owner().impl(), data.impl());
            EXPECT_EQ(data.findPinPoint("top"), 0);
        }
    }
}

// Integers come back as reals, so 3 is read as 3.0 of type double, while text stays text. Reals
// are rounded twice, first to four decimals and then to three.
TEST_F(ShapeBlocks, BinaryLibsKeepNumbersAsRealsOfThreeDecimals)
{
    QMap<QString, QVariant> lib;
    lib.insert("int", 3);
    lib.insert("real", 0.12345);
    lib.insert("negative", -2.0006);
    lib.insert("text", QStringLiteral("three"));
    QByteArray bytes;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&bytes, &s, nullptr);
        // The empty lib is written first, while the buffer is still empty; after the real lib this
        // check could not tell whether anything had been added.
        ovLayer::writeLib(QMap<QString, QVariant>(), w);
        EXPECT_TRUE(bytes.isEmpty()) << "an empty lib writes nothing";
        ovLayer::writeLib(lib, w);
    }
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, 217);
    // Starts with an entry that is not in the block, to show that readLib replaces the map and
    // does not merge into it. The tag has to be read beforehand, as above.
    QMap<QString, QVariant> back{{"stale", 1}};
    ASSERT_TRUE(ovLayer::readLib(r, back));
    EXPECT_FALSE(back.contains("stale"));
    EXPECT_EQ(back.value("int").userType(), int(QMetaType::Double));
    EXPECT_EQ(back.value("int").toDouble(), 3.0);
    // Stored at four decimals as 0.1235, which rounds half up to 0.124.
    EXPECT_EQ(back.value("real").toDouble(), 0.124);
    EXPECT_EQ(back.value("negative").toDouble(), -2.001);
    EXPECT_EQ(back.value("text").userType(), int(QMetaType::QString));
}

// Two independent parsers, Qt's and Python's, first confirm that the text is valid JSON, so that a
// mistake shared by the model's writer and readers cannot pass. Each of the model's readers must
// then reproduce the text.
TEST_F(ShapeBlocks, JsonTextParsesAndBothReadersGiveTheSameText)
{
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const QList<ovObject> objects = f.make();
        const QByteArray text = writeJson(objects);
        QJsonParseError err;
        QJsonDocument::fromJson(text, &err);
        EXPECT_EQ(err.error, QJsonParseError::NoError) << text.toStdString();
        QByteArray out;
        // The text goes in through standard input. json.load raises on malformed input, which ends
        // Python with a non-zero exit code.
        EXPECT_EQ(shapestest::runPython({"-c", "import json,sys; json.load(sys.stdin)"}, &out, text), 0)
            << out.toStdString();
        for (const QList<ovObject>& back : {readJsonStreaming(text), readJsonDocument(text)}) {
            ASSERT_EQ(back.size(), objects.size()) << text.toStdString();
            EXPECT_EQ(writeJson(back).toStdString(), text.toStdString());
            EXPECT_EQ(contentOf(back).size(), contentOf(objects).size());
            // Ties the two formats together: objects that went through JSON must give the same
            // binary block as the originals, so JSON may not lose anything the binary form keeps.
            EXPECT_EQ(writeBinary(back).toHex().toStdString(), writeBinary(objects).toHex().toStdString());
        }
    }
}

TEST_F(ShapeBlocks, WritersChangeNothingInTheObjects)
{
    for (const Fixture& f : fixtures()) {
        SCOPED_TRACE(f.name);
        const QList<ovObject> objects = f.make();
        // Caches, marks and owner sets as they are before any writing.
        QList<bool> changed;
        QList<size_t> owners;
        QList<QRectF> boxes;
        for (const ovObject& o : objects)
            for (const ovShape& s : ovLayer(o).shapes()) {
                changed << s.isChanged() << s.shapeData().isChanged();
                owners << s.shapeData().owners_id_set()->size();
                // The field is read directly, so taking the snapshot does not itself compute a
                // box.
                boxes << s.shapeData().shapeData()->boundingBox;
            }
        const QByteArray before = writeBinary(objects);
        writeJson(objects);
        writeBinary(objects);
        EXPECT_EQ(writeBinary(objects), before);
        // Two flags were stored per shape but only one owner count and one box, so i moves twice
        // per pass and j once, in the last check. The second shape uses flags 2 and 3 and count 1.
        int i = 0, j = 0;
        for (const ovObject& o : objects)
            for (const ovShape& s : ovLayer(o).shapes()) {
                EXPECT_EQ(s.isChanged(), changed[i++]);
                EXPECT_EQ(s.shapeData().isChanged(), changed[i++]);
                EXPECT_EQ(s.shapeData().owners_id_set()->size(), owners[j]);
                EXPECT_EQ(s.shapeData().shapeData()->boundingBox, boxes[j++]);
            }
    }
}

// Reads a block into a layer that already has data. Fields at their defaults are left out of the
// block, so the reader has to reset them itself or the old values would stay.
TEST_F(ShapeBlocks, ReadingAUsedLayerResetsWhatTheBlockLeavesOut)
{
    ovLayer plain = layerWith({ovShape(letterShape())}, "plain");
    const QByteArray bytes = writeBinary({plain});
    ovLayer used = ovLayer(readBinary(bytes).first());
    LayerImpl* d = used.d();
    d->opacity = 0.3;
    d->lib.insert("late", 1);
    d->ttData.reset(new ts::TrueTypeData);
    d->note = "late";
    d->mark = 3;
    QByteArray again = bytes;
    StorageInfo s(2);
    BlockReaderYKC r(&again, &s);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    // These steps take the reader through the object's opening by hand: outer tag, dictionary,
    // inner tag, type code. readDataBlock then starts at the layer's own fields and fills the
    // existing object instead of a new one.
    ASSERT_TRUE(r.dictOpen());
    int inner = 0;
    ASSERT_TRUE(r.readTag(inner));
    int type = 0;
    r.readValue(type);
    ASSERT_TRUE(d->readDataBlock(r));
    EXPECT_EQ(d->opacity, 1.0);
    EXPECT_TRUE(d->lib.isEmpty());
    EXPECT_FALSE(d->ttData);
    EXPECT_TRUE(d->note.isEmpty());
    EXPECT_EQ(d->mark, 0);
    // Covers the shapes as well: had reading added to the old ones, the block would be longer.
    EXPECT_EQ(writeBinary({used}), bytes);
}

// Values that reading changes: "Bold@a+acute" is split at the @ into name and recipe and marks the
// layer automatic; opacity 0 becomes 0.01 with the layer hidden; a width of 200000 is dropped.
TEST_F(ShapeBlocks, LayerReadingRules)
{
    ovLayer l = layerWith({}, "Bold@a+acute");
    LayerImpl* d = l.d();
    d->opacity = 0;
    d->hasAdvanceWidth = true;
    d->advanceWidth = 200000;
    const QList<ovObject> back = readBinary(writeBinary({l}));
    ASSERT_EQ(back.size(), 1);
    LayerImpl* b = ovLayer(back.first()).d();
    EXPECT_EQ(b->name(), QStringLiteral("Bold"));
    EXPECT_EQ(b->recipe, QStringLiteral("a+acute"));
    EXPECT_TRUE(b->automatic);
    EXPECT_EQ(b->opacity, 0.01);
    EXPECT_FALSE(b->visible);
    EXPECT_EQ(b->advanceWidth, 0) << "no glyph to take a width from";
    EXPECT_FALSE(b->hasAdvanceWidth);
}

// Every history object of a tree, also those an edit dropped from it later.
void collect(const ovObject& root, QList<ovObject>& all)
{
    struct Collect : Visitor {
        QList<ovObject>* all;
        explicit Collect(QList<ovObject>* a) : Visitor(1), all(a) {}
        void visit(ovObject* o) override
        {
            // The list carries over from call to call, so the check for duplicates keeps an object
            // found at several indices from being restored more than once.
            if (isHistoryClass(o->type()) && !all->contains(*o))
                all->append(*o);
        }
    } c(&all);
    root.accept(&c);
}

TEST_F(ShapeBlocks, UndoGivesBackTheBlockRecordedAtEachIndex)
{
    StorageInfoKeeper::instance()->setActiveHistoryStorages(4301);
    ovShapeData shared(letterShape());
    ovShape a(shared, true);
    ovShape b(shared, true);
    ovLayer layer = layerWith({a, b}, "Regular");
    QList<ovObject> all;
    QMap<unsigned int, QByteArray> recorded;
    // Collecting, taking the history state and writing the block happen with no edit in between,
    // so the state and the bytes kept under an index describe the same moment.
    auto record = [&](unsigned int index) {
        collect(layer, all);
        CreateHistoryState v(index, 0);
        layer.accept(&v);
        recorded.insert(index, writeBinary({layer}));
    };
    record(1);
    // Edits of fields that blocks leave out at their defaults, of shapes and of shared content.
    LayerImpl* d = layer.d();
    d->opacity = 0.4;
    d->lib.insert("k", 2);
    d->ttData.reset(new ts::TrueTypeData);
    d->ttData->advanceWidth = 500;
    a.setTransform(QTransform::fromTranslate(5, 5));
    b.setOpacity(0.25);
    // One edit of the shared content, which has to show in both shapes.
    shared.addContour(ovContour(contour({{ts::Node::On, {1, 1}}, {ts::Node::On, {2, 9}}, {ts::Node::On, {7, 3}}})));
    layer.addShape(ovShape(letterShape()));
    record(2);
    // The shape leaves the tree but stays in the collected list, so going back to index 1 or 2 can
    // still restore its own fields.
    layer.removeShape(a);
    d->opacity = 1;
    d->lib.clear();
    d->ttData.reset();
    d->note = "third";
    record(3);
    // Starting from state 3, this order makes each possible move between the three states once: 3
    // to 1, 1 to 3, 3 to 2, 2 to 1, 1 to 2 and 2 to 3.
    for (unsigned int index : {1u, 3u, 2u, 1u, 2u, 3u}) {
        SCOPED_TRACE(index);
        for (const ovObject& o : all)
            if (HistObjectImpl* h = HistObjectImpl::cast(o))
                h->restoreHistoryState(index);
        EXPECT_EQ(writeBinary({layer}).toHex().toStdString(), recorded.value(index).toHex().toStdString());
    }
    // Clears the storages made active at the start, under the same number. The checks above do not
    // return on failure, so a mismatch does not skip this.
    StorageInfoKeeper::instance()->clearStorages(4301);
}

} // namespace

// Contour blocks: the node stream of binary storage, the node text of JSON storage, names and
// node numbers, the 2015 layout and lazily decoded contours read by another thread's writer.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/storage/binio.h"
#include "model/storage/blockreader2015.h"
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDataStream>
#include <QVariantMap>

#include <atomic>
#include <thread>

namespace {

using nodestest::contourOf;
using nodestest::textOf;

// Writes contours to binary and JSON blocks, reads them back, and checks both the bytes and the
// resulting nodes. The helpers wrap a single contour block: writeBin and readBin form the binary
// pair, writeJson and readJson the text pair, and tagsOf lists the entries of a binary block.
// StreamBuilder with nodesDataBlock makes streams that a writer would not produce, for damaged or
// unusual input. The mode given to StorageInfo matters on both sides: 2 is the default here, 3 is
// used for snapshots and 5 for JSON.
class ContourStorage : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

QByteArray writeBin(const ovContour& c, int mode = 2)
{
    StorageInfo s(mode);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    c.d()->writeDataBlock(w);
    return out;
}

// The bytes are taken by value because the reader wants a pointer to a mutable array. The result
// and the messages are handed out separately, as a read can leave nodes behind and still return
// false.
ovContour readBin(QByteArray bytes, int mode = 2, bool newer = false, bool* ok = nullptr, QStringList* errors = nullptr)
{
    StorageInfo s(mode);
    // With this set the contour keeps its node stream undecoded until something asks for the
    // nodes.
    s.newerLayout = newer;
    BlockReaderYKC r(&bytes, &s);
    ovContour c = ovContour::createInstance();
    const bool result = c.d()->readDataBlock(r);
    if (ok)
        *ok = result;
    if (errors)
        *errors = r.errorMessages();
    return c;
}

QByteArray writeJson(const ovContour& c, bool formatted = false)
{
    // Mode 5 marks JSON storage. It also decides what a missing open or closed entry means when
    // reading.
    StorageInfo s(5);
    QByteArray out;
    {
        BlockWriterJSON w(&out, {}, &s, nullptr, formatted);
        // The contour writes only its entries, so the enclosing object has to be opened and closed
        // here; readJson opens the same object first.
        w.dictCreate(0);
        c.d()->writeDataBlock(w);
        w.dictClose();
        // The text must be complete in out before it is returned, hence the flush and the inner
        // scope that ends the writer.
        w.flush();
    }
    return out;
}

ovContour readJson(const QByteArray& text, int mode = 5)
{
    StorageInfo s(mode);
    BlockReaderQJSON r(text, &s);
    ovContour c = ovContour::createInstance();
    // Failures are reported from inside the helper together with the text, so callers can use the
    // contour directly.
    EXPECT_TRUE(r.dictOpen()) << text.constData();
    EXPECT_TRUE(c.d()->readDataBlock(r)) << text.constData();
    EXPECT_FALSE(r.hasErrorMsg()) << r.errorMessages().join(";").toStdString();
    return c;
}

// The tags of a binary contour block in order, each value passed over by its known form.
QList<int> tagsOf(QByteArray bytes, QByteArray* stream = nullptr)
{
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    QList<int> tags;
    int tag = 0;
    // Each value must be consumed in its own form, or the next readTag would start in the middle
    // of it. An entry of a new form needs its own case below; anything unlisted is passed over as
    // a dictionary.
    while (r.readTag(tag)) {
        tags << tag;
        switch (tag) {
        // The node stream is the one value worth keeping: callers that look at single bytes take
        // it from here.
        case -29: {
            QByteArray raw;
            r.readRawData(raw);
            if (stream)
                *stream = raw;
            break;
        }
        case -30: case -79: { bool b = false; r.readValue(b); break; }
        case -7: { QString t; r.readValueUTF8(t); break; }
        case 160: { QVariant v; r.readVariantDict(v); break; }
        default: r.dictOpen(); r.dictClose(); break;
        }
    }
    return tags;
}

// The bytes of a node stream written by hand, in the compact forms of the block format.
struct StreamBuilder {
    QByteArray bytes;
    // The buffer holds the address of bytes, so bytes has to be declared first and the builder
    // must stay where it is.
    QBuffer buffer{&bytes};
    QDataStream stream;
    BINWriter out;
    StreamBuilder()
    {
        buffer.open(QIODevice::WriteOnly);
        stream.setDevice(&buffer);
        out.setStream(&stream);
    }
    // The node count leads the stream and is written as given, so it may disagree with the nodes
    // that follow. The damage tests rely on that.
    StreamBuilder& count(int n) { out << n; return *this; }
    // The state byte announces what follows: bit 4 a dx, bit 8 a dy, both relative to the node
    // before. A distance without its bit is not written. For example node(1).node(1 | 4,
    // 10).node(1 | 8, 0, 10) gives 0 0, 10 0 and 10 10.
    StreamBuilder& node(int a, double dx = 0, double dy = 0)
    {
        // The cast picks the one-byte form; a plain int would go out as a number, as the count
        // does.
        out << static_cast<unsigned char>(a);
        if (a & 4)
            out << dx;
        if (a & 8)
            out << dy;
        return *this;
    }
};

QByteArray nodesDataBlock(const QByteArray& stream)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    // Only the node entry, so the stream reaches the contour's ordinary reading path with nothing
    // else around it.
    w.appendRawData(-29, stream.constData(), stream.size());
    return out;
}

TEST_F(ContourStorage, BinaryBlockEntriesAndTheFirstRecord)
{
    ovContour open = contourOf("on 0 0, on 50 0, on 50 20", false);
    QByteArray stream;
    // An open contour without name, transform or node data needs no further entry: defaults are
    // left out.
    EXPECT_EQ(tagsOf(writeBin(open), &stream), QList<int>({-29}));
    // Count 3, then the first node at the origin is its state byte alone.
    QBuffer buf(&stream);
    buf.open(QIODevice::ReadOnly);
    QDataStream ds(&buf);
    BINReader in(&ds);
    EXPECT_EQ(in.readInt(), 3);
    unsigned char a = 0;
    in >> a;
    EXPECT_EQ(a, 1);
    in >> a;
    EXPECT_EQ(a, 1 | 4) << "on the previous node's horizontal: dx only";

    ovContour closed = contourOf("on 0 0, on 50 0, on 50 20", true);
    // Each of these settings adds something to the block. The check below fixes the order of the
    // entries as well as their presence.
    closed.setName("outer");
    closed.setTransform(QTransform::fromTranslate(3, 4), false);
    closed.at(1).setName("corner");
    closed.at(2).setProperty("thickness", 7.0);
    EXPECT_EQ(tagsOf(writeBin(closed)), QList<int>({-7, -30, -29, 1010, 160, 17}));

    const ovContour empty = ovContour::createInstance();
    QByteArray emptyStream;
    EXPECT_EQ(tagsOf(writeBin(empty), &emptyStream), QList<int>({-29}));
    EXPECT_EQ(emptyStream.size(), 1) << "the count 0 alone";
}

TEST_F(ContourStorage, BinaryRoundTripKeepsPositionsKindsNamesAndIsStable)
{
    // Chosen for the limits of storage: 55.2285 has no exact float, 10.0004 is near enough to a
    // whole unit to snap, and 10.002 is not.
    const ovContour c = contourOf("on 0 0, curve 0 55.2285, curve 44.7715 100, on 100 100, on 10.0004 10.002", true);
    c.at(0).setNodeState(ovNode::On, ovNode::Smooth | ovNode::G2 | ovNode::Hobby);
    c.at(3).setNodeState(ovNode::On, ovNode::InterpolatedX | ovNode::InterpolatedY);
    c.at(3).setName("top, left; x");
    c.at(4).setName("._.hidden");
    c.at(4).setSmartAngleR(12);
    c.at(4).setProperty("ink_trap", 3.5);
    c.at(4).setProperty("corner_tension", 0.35);
    c.at(1).setProperty("proportion", 0.25);
    c.setTransform(QTransform::fromScale(2, 2), false);

    const QByteArray bytes = writeBin(c);
    const ovContour back = readBin(bytes);
    ASSERT_EQ(back.nodesCount(), 5);
    EXPECT_TRUE(back.isClosed());
    EXPECT_EQ(back.transform(), QTransform::fromScale(2, 2));
    EXPECT_EQ(back.at(0).point(), QPointF(0, 0));
    // Distances are stored as floats. The node before has y 0, so the distance is the coordinate
    // itself and the comparison can be exact.
    EXPECT_EQ(back.at(1).y(), double(55.2285f));
    EXPECT_EQ(back.at(2).x(), double(44.7715f));
    EXPECT_EQ(back.at(3).point(), QPointF(100, 100));
    EXPECT_EQ(back.at(4).x(), 10.0) << "within 0.001 of a whole unit";
    // This y is rebuilt from the distance 10.002 - 100 = -89.998, whose float rounding shows up in
    // the sum; hence a tolerance.
    EXPECT_NEAR(back.at(4).y(), 10.002, 1e-5);
    EXPECT_NE(back.at(4).y(), 10.0);
    EXPECT_EQ(back.at(0).nodeState(), ovNode::On | ovNode::Smooth | ovNode::G2 | ovNode::Hobby);
    EXPECT_EQ(back.at(1).nodeType(), ovNode::Curve);
    EXPECT_EQ(back.at(3).nodeState(), ovNode::On | ovNode::InterpolatedX | ovNode::InterpolatedY);
    EXPECT_EQ(back.at(3).name(), "top, left; x");
    EXPECT_TRUE(back.at(4).name().isEmpty()) << "names beginning with ._. are dropped on reading";
    EXPECT_TRUE(back.at(4).isSmartAngle());
    EXPECT_EQ(back.at(4).smartAngleR(), 12);
    double v = 0;
    // The corner radius is also visible as a property after reading, though only setSmartAngleR
    // was called.
    EXPECT_TRUE(back.at(4).getProperty("validated_radius", v, 0));
    EXPECT_EQ(v, 12);
    EXPECT_TRUE(back.at(4).getProperty("ink_trap", v, 0));
    EXPECT_EQ(v, 3.5);
    EXPECT_TRUE(back.at(4).getProperty("corner_tension", v, 0));
    // 0.35 comes back only approximately, while 3.5 and 0.25 are exact in binary and are compared
    // with equality.
    EXPECT_NEAR(v, 0.35, 1e-6);
    EXPECT_TRUE(back.at(1).getProperty("proportion", v, 0));
    EXPECT_EQ(v, 0.25);
    // Decoded nodes must point back at the contour that now owns them, and be numbered from 0.
    EXPECT_EQ(back.at(0).contour_impl(), back.d());
    EXPECT_EQ(back.at(4).index(), 4);

    // The read snapped 10.0004 to 10: from there on every write is the same.
    const QByteArray second = writeBin(back);
    EXPECT_EQ(writeBin(readBin(second)), second) << "a second write is byte-identical";
    // 55.25 and 44.5 are exact as floats and nothing snaps, so here even the first write is
    // already stable.
    const ovContour onGrid = contourOf("on 0 0, curve 0 55.25, curve 44.5 100, on 100 100", true);
    onGrid.at(1).setName("h");
    EXPECT_EQ(writeBin(readBin(writeBin(onGrid))), writeBin(onGrid));
}

TEST_F(ContourStorage, SelectedSmartCornerRecord)
{
    const ovContour c = contourOf("on 0 0, on 40 0", false);
    c.at(0).setSmartAngleR(12);
    c.at(0).setSelected(true);
    QByteArray stream;
    // Called only for the node stream it copies out; the list of tags is not needed.
    tagsOf(writeBin(c), &stream);
    QBuffer buf(&stream);
    buf.open(QIODevice::ReadOnly);
    QDataStream ds(&buf);
    BINReader in(&ds);
    EXPECT_EQ(in.readInt(), 2);
    unsigned char a = 0, b = 0;
    in >> a >> b;
    // The type 1 with bit 0x80 set, which announces a second state byte. The radius follows as a
    // float, and no distances are written for a node at the origin.
    EXPECT_EQ(a, 0x81);
    EXPECT_EQ(b, 65);
    EXPECT_EQ(in.readFloat(), 12.0f);
    const ovContour back = readBin(writeBin(c));
    EXPECT_TRUE(back.at(0).isSelected());
    EXPECT_TRUE(back.at(0).isSmartAngle());
}

TEST_F(ContourStorage, RunsOfCubicHandlesAreNormalisedOnDecoding)
{
    struct Case {
        // State bytes without position bits: 1 is on, 2 off, 3 a cubic handle, 0 no type.
        std::vector<int> codes;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{1, 3, 1}, "on 0 0, off 1 0, on 2 0"},
        {{1, 3, 3, 3, 3, 1}, "on 0 0, curve 3 0, curve 4 0, on 5 0"},
        {{1, 3, 3, 1}, "on 0 0, curve 1 0, curve 2 0, on 3 0"},
        {{3, 3, 3}, ""},
        {{0, 2, 1}, "none 0 0, off 1 0, on 2 0"},
    };
    for (const Case& k : cases) {
        StreamBuilder b;
        b.count(int(k.codes.size()));
        // The first node stays at the origin and each later one is one unit further right, so a
        // node's x is its place in the stream. That shows which handles survive: of four in a row,
        // at 1 to 4, the last two remain. A single handle turns into an off node, and handles
        // without any on node leave nothing.
        for (size_t i = 0; i < k.codes.size(); ++i)
            b.node(i == 0 ? k.codes[i] : (k.codes[i] | 4), 1.0);
        const ovContour c = readBin(nodesDataBlock(b.bytes));
        QString text = textOf(c);
        text.replace(QStringLiteral("  "), QStringLiteral(" "));
        // The node without a type is checked by nodeType() and not by its text.
        if (!k.expected.startsWith("none"))
            EXPECT_EQ(text, k.expected) << k.codes.size();
        else
            EXPECT_EQ(c.at(0).nodeType(), ovNode::NoType);
    }
}

TEST_F(ContourStorage, DamagedStreamsFailWithAMessageAndMakeNoNodes)
{
    StreamBuilder good;
    good.count(3).node(1).node(1 | 4, 10).node(1 | 8, 0, 10);
    // Cut short at every length: a message, and never a partial node list.
    for (int len = 1; len < good.bytes.size(); ++len) {
        bool ok = false;
        QStringList errors;
        const ovContour c = readBin(nodesDataBlock(good.bytes.left(len)), 2, false, &ok, &errors);
        EXPECT_EQ(c.nodesCount(), 0) << len;
        EXPECT_FALSE(errors.isEmpty()) << len;
    }
    // A count far beyond the bytes allocates nothing.
    StreamBuilder huge;
    // Fifty million nodes announced, a single state byte present. The count has to be checked
    // against the remaining bytes before memory is reserved.
    huge.count(50000000).node(1);
    QStringList errors;
    const ovContour c = readBin(nodesDataBlock(huge.bytes), 2, false, nullptr, &errors);
    EXPECT_EQ(c.nodesCount(), 0);
    EXPECT_FALSE(errors.isEmpty());
    // A negative count changes nothing and is no error.
    StreamBuilder negative;
    negative.count(-4);
    errors.clear();
    EXPECT_EQ(readBin(nodesDataBlock(negative.bytes), 2, false, nullptr, &errors).nodesCount(), 0);
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(ContourStorage, UnknownEntryEndsTheReadWithFalse)
{
    const ovContour c0 = contourOf("on 0 0, on 5 5", false);
    QByteArray bytes;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&bytes, &s, nullptr);
        c0.d()->writeDataBlock(w);
        // Written straight after the contour's own entries, so the reader meets the unknown tag
        // once the nodes are decoded. A false result therefore does not mean an empty contour.
        w.appendValueNoDefault(-999, 3);
    }
    bool ok = true;
    const ovContour c = readBin(bytes, 2, false, &ok);
    EXPECT_FALSE(ok);
    EXPECT_EQ(c.nodesCount(), 2) << "what came before stays";
}

TEST_F(ContourStorage, NodeTextParsing)
{
    struct Case {
        const char* text;
        const char* nodes;
        // State bits of the last node without its type, which the node text already shows.
        unsigned short lastKinds;
        const char* lastName;
    };
    // A pair followed by another number becomes a cubic handle, so in "1 2 3 4 5 6" only the last
    // pair is on. A leftover single number still does this before it is dropped: "5,5;6" gives one
    // handle. Unknown letters are skipped. Inside quotes commas and semicolons belong to the name,
    // an apostrophe is lost, and a colon costs the whole name. A brace group may even stand
    // between the two numbers of a pair.
    const Case cases[] = {
        {"10 20", "on 10 20", 0, ""},
        {"10 20 o s", "off 10 20", ovNode::Smooth, ""},
        {"1 2 3 4 5 6 s {n:'top'}", "curve 1 2, curve 3 4, on 5 6", ovNode::Smooth, "top"},
        {"5,5;6", "curve 5 5", 0, ""},
        {"2 3 c", "curve 2 3", 0, ""},
        {"7", "", 0, ""},
        {"1 2 q 3 x", "curve 1 2", 0, ""},
        {"0 0 h g2 sx sy", "on 0 0", ovNode::Hobby | ovNode::G2 | ovNode::InterpolatedX | ovNode::InterpolatedY, ""},
        {"4 4 {n:'it''s, a; b'}", "on 4 4", 0, "its, a; b"},
        {"4 4 {n:'a:b'}", "on 4 4", 0, ""},
        {"4 4 {n:'cut", "on 4 4", 0, "cut"},
        {"4{r:abc}4", "on 4 4", 0, ""},
    };
    for (const Case& k : cases) {
        const ovContour c = ovContour::createInstance();
        c.d()->_parse_node_str(QString::fromUtf8(k.text));
        EXPECT_EQ(textOf(c), QString::fromUtf8(k.nodes)) << k.text;
        // Without nodes there is no last() to look at.
        if (c.nodesCount() == 0)
            continue;
        EXPECT_EQ(c.last().nodeState() & ~ovNode::AnyNodeMask, k.lastKinds) << k.text;
        EXPECT_EQ(c.last().name(), QString::fromUtf8(k.lastName)) << k.text;
        EXPECT_EQ(c.last().index(), c.nodesCount() - 1);
    }

    const ovContour corner = ovContour::createInstance();
    // The tension is written as a percentage, so t:35 is the property value 0.35; r is the corner
    // radius and i the ink trap.
    corner.d()->_parse_node_str("5 6 {r:12} {i:3.5} {t:35}");
    ASSERT_EQ(corner.nodesCount(), 1);
    EXPECT_TRUE(corner.at(0).isSmartAngle());
    EXPECT_EQ(corner.at(0).smartAngleR(), 12);
    double v = 0;
    EXPECT_TRUE(corner.at(0).getProperty("corner_tension", v, 0));
    EXPECT_DOUBLE_EQ(v, 0.35);
    EXPECT_TRUE(corner.at(0).getProperty("ink_trap", v, 0));
    EXPECT_EQ(v, 3.5);
}

TEST_F(ContourStorage, JsonEntriesAndTheClosedDefault)
{
    // A closed contour is written without any entry about it, so the reader's default for JSON
    // must stay closed or such files would open up.
    const QByteArray closed = writeJson(contourOf("on 0 0, on 5 0", true));
    EXPECT_FALSE(closed.contains("\"open\"")) << closed.constData();
    EXPECT_FALSE(closed.contains("\"closed\"")) << closed.constData();
    EXPECT_TRUE(closed.contains("\"nodes\"")) << closed.constData();
    const QByteArray open = writeJson(contourOf("on 0 0, on 5 0", false));
    EXPECT_TRUE(open.contains("\"open\"")) << open.constData();
    EXPECT_TRUE(readJson(closed).isClosed());
    EXPECT_FALSE(readJson(open).isClosed());
    // Unlike the binary form, which writes a count of 0, the JSON form leaves the nodes out
    // altogether.
    const QByteArray empty = writeJson(ovContour::createInstance());
    EXPECT_FALSE(empty.contains("\"nodes\"")) << empty.constData();

    // Neither entry: closed from a JSON file, open from any other storage.
    const QByteArray bare = "{\"nodes\":[\"0 0\",\"5 0\"]}";
    // The same text and the same reader class: only the mode in StorageInfo changes the default.
    EXPECT_TRUE(readJson(bare, 5).isClosed());
    EXPECT_FALSE(readJson(bare, 2).isClosed());
}

TEST_F(ContourStorage, JsonRoundTripThroughNodeText)
{
    const ovContour c =
        contourOf("on 0 0, curve 0 55.2285, curve 44.7715 100, on 100 100, off 150 80, on 200 0.00004, on -3.25 -0.5", true);
    // Selection is set on purpose, to show below that it does not survive.
    c.at(0).setNodeState(ovNode::On, ovNode::Smooth | ovNode::Selected);
    c.at(3).setName("top, left; it's");
    c.at(5).setSmartAngleR(8);
    c.at(5).setProperty("corner_tension", 0.35);
    c.at(5).setProperty("ink_trap", 2.0);
    c.at(6).setProperty("thickness", 4.0);
    const QByteArray text = writeJson(c);
    // Both spacings are accepted from the compact writer; the formatted one is held to the exact
    // text further down.
    EXPECT_TRUE(text.contains("0 55.2285  44.7715 100  100 100") || text.contains("0 55.2285 44.7715 100 100 100"))
        << text.constData();
    EXPECT_TRUE(text.contains("200 0 {r:8} {i:2} {t:35}")) << text.constData();
    EXPECT_FALSE(text.contains("e-05")) << "a value below 0.0001 of a whole number is that number: " << text.constData();
    const ovContour back = readJson(text);
    // The original still holds 0.00004, so its text has to be adjusted to the 0 that was written.
    EXPECT_EQ(textOf(back), textOf(c).replace("200 4e-05", "200 0"));
    EXPECT_EQ(back.at(0).nodeState(), ovNode::On | ovNode::Smooth) << "selection is never written";
    EXPECT_EQ(back.at(3).name(), "top, left; its") << "apostrophes are lost: a limit of the format";
    EXPECT_TRUE(back.at(5).isSmartAngle());
    double v = 0;
    EXPECT_TRUE(back.at(5).getProperty("corner_tension", v, 0));
    EXPECT_DOUBLE_EQ(v, 0.35);
    EXPECT_TRUE(back.at(6).getProperty("thickness", v, 0));
    EXPECT_EQ(v, 4.0);
    // The apostrophe was lost in reading, so the name is put back first; otherwise the two texts
    // would differ there and not through the writer.
    back.at(3).setName("top, left; it's");
    EXPECT_EQ(writeJson(back), text) << "a second write is byte-identical";

    // A formatted writer puts two spaces between the pairs of one element.
    const QByteArray formatted = writeJson(c, true);
    EXPECT_TRUE(formatted.contains("0 55.2285  44.7715 100  100 100")) << formatted.constData();
    EXPECT_EQ(textOf(readJson(formatted)), textOf(back));
}

TEST_F(ContourStorage, SnapshotsCarryTheStreamAndCornerNumbers)
{
    const ovContour c = contourOf("on 0 0, on 5 0, on 5 5", false);
    c.at(1).setSmartAngleR(3);
    c.at(1).setProperty("corner_tension", 0.5);
    const QByteArray bytes = writeBin(c, 3);
    QByteArray stream;
    const QList<int> tags = tagsOf(bytes, &stream);
    // The tension is not in the node stream but in the dictionary entry 160, so a snapshot needs
    // both.
    EXPECT_EQ(tags, QList<int>({-29, 160}));
    // Read back into the same object: the node objects stay the same.
    const ovNode kept = c.at(2);
    c.at(2).setXY(QPointF(9, 9), false);
    StorageInfo s(3);
    // The reader takes a pointer to a mutable array, and bytes is const.
    QByteArray copy = bytes;
    BlockReaderYKC r(&copy, &s);
    ASSERT_TRUE(c.d()->readDataBlock(r));
    EXPECT_EQ(c.at(2), kept);
    EXPECT_EQ(c.at(2).point(), QPointF(5, 5));
    double v = 0;
    EXPECT_TRUE(c.at(1).getProperty("corner_tension", v, 0));
    EXPECT_EQ(v, 0.5);
}

TEST_F(ContourStorage, NewerLayoutKeepsTheStreamUntilFirstUse)
{
    const ovContour c = contourOf("on 0 0, on 50 0, on 50 20", true);
    c.at(1).setName("corner");
    c.at(2).setProperty("thickness", 7.0);
    const QByteArray bytes = writeBin(c);

    const ovContour lazy = readBin(bytes, 2, true);
    EXPECT_TRUE(lazy.needComplete());
    // Looks at the node list directly, because nodesCount() would decode the stream and spoil the
    // checks that follow.
    EXPECT_TRUE(lazy.d()->nodes.isEmpty());
    EXPECT_TRUE(lazy.isClosed());
    EXPECT_TRUE(lazy.d()->isValid());
    // Must come before the first use of the nodes, so that it tests the undecoded bytes and not a
    // fresh encoding.
    EXPECT_EQ(writeBin(lazy), bytes) << "undecoded bytes are written as they were read";

    // This call triggers the decoding, after which needComplete() is false.
    EXPECT_EQ(lazy.nodesCount(), 3);
    EXPECT_FALSE(lazy.needComplete());
    EXPECT_EQ(lazy.at(1).name(), "corner") << "names are applied after decoding";
    double v = 0;
    EXPECT_TRUE(lazy.at(2).getProperty("thickness", v, 0));
    EXPECT_EQ(v, 7.0);
    // Now the nodes are encoded anew, and the result must still match the bytes that were read.
    EXPECT_EQ(writeBin(lazy), bytes);

    // complete() applies the pending data again, also without bytes to decode.
    lazy.at(1).setName("other");
    // A name set after decoding is overwritten by the one that was read, so complete() should not
    // be called after edits that must last.
    lazy.complete();
    EXPECT_EQ(lazy.at(1).name(), "corner");

    // The JSON writer decodes the nodes for its text.
    const ovContour lazy2 = readBin(bytes, 2, true);
    EXPECT_EQ(textOf(readJson(writeJson(lazy2))), textOf(c));
}

TEST_F(ContourStorage, AWorkerWritesUndecodedContoursWhileTheMainThreadReadsThem)
{
    // The automatic save: a worker writes contours read lazily while the main thread decodes and
    // reads them. The worker must change nothing and write what was read.
    QVector<ovContour> contours;
    QVector<QByteArray> originals;
    for (int i = 0; i < 200; ++i) {
        // Whole coordinates make the encoding stable: bytes written before, during or after
        // decoding can be compared with the original.
        const ovContour c = contourOf(QStringLiteral("on %1 0, curve 10 %1, curve 20 5, on 30 0").arg(i), true);
        c.at(0).setName(QStringLiteral("n%1").arg(i));
        originals << writeBin(c);
        contours << readBin(originals.last(), 2, true);
    }
    // Atomic because the worker counts here while the main thread holds the same variable.
    std::atomic<int> mismatches{0};
    std::thread worker([&] {
        // Several passes over all contours, so the worker can meet them undecoded as well as
        // decoded.
        for (int round = 0; round < 5; ++round)
            for (int i = 0; i < contours.size(); ++i)
                if (writeBin(contours[i]) != originals[i])
                    ++mismatches;
    });
    int counted = 0;
    // nodesCount() decodes each contour on this thread, possibly while the worker is writing the
    // same one.
    for (int i = 0; i < contours.size(); ++i)
        counted += contours[i].nodesCount();
    // The worker uses the local vectors by reference, so it has to finish before the results are
    // read and the test returns.
    worker.join();
    EXPECT_EQ(mismatches.load(), 0);
    // Each contour has two on nodes and two handles; a contour decoded only in part would change
    // the sum.
    EXPECT_EQ(counted, 4 * contours.size());
    for (int i = 0; i < contours.size(); ++i)
        EXPECT_EQ(contours[i].at(0).name(), QStringLiteral("n%1").arg(i));
}

TEST_F(ContourStorage, The2015FormReadsInlineNodes)
{
    // The older layout's own number forms: small integers and decimals are one byte, bit 7 the
    // sign; -68 is the long form C0 44.
    // closed; transform (translate 10); nodes: count 3, on; smooth on dx 10; type 0 (the type
    // before) with a smart corner of radius 12 and dy 10; end.
    QByteArray bytes = QByteArray::fromHex("9401" "C0449C0A00" "B603" "01" "150A" "88010C0A" "00");
    const ovContour c = ovContour::createInstance();
    BlockReader_BinaryFormatVersion_2015 r(&bytes, nullptr);
    EXPECT_TRUE(c.d()->readDataBlock_BinaryFormatVersion_2015(r));
    EXPECT_TRUE(c.isClosed());
    EXPECT_EQ(c.transform(), QTransform::fromTranslate(10, 0));
    ASSERT_EQ(c.nodesCount(), 3);
    // The third node has type 0 in the stream and takes over "on" from the second.
    EXPECT_EQ(textOf(c), "on 0 0, on 10 0, on 10 10");
    EXPECT_TRUE(c.at(1).isSmooth());
    EXPECT_TRUE(c.at(2).isSmartAngle());
    EXPECT_EQ(c.at(2).smartAngleR(), 12);
    EXPECT_EQ(c.at(2).index(), 2);

    // A count beyond the bytes left makes no nodes.
    QByteArray cut = QByteArray::fromHex("B63F0105");
    const ovContour d = ovContour::createInstance();
    BlockReader_BinaryFormatVersion_2015 rc(&cut, nullptr);
    // The read still returns true here; the failure is visible only through the error message, so
    // a caller has to check both.
    EXPECT_TRUE(d.d()->readDataBlock_BinaryFormatVersion_2015(rc));
    EXPECT_EQ(d.nodesCount(), 0);
    EXPECT_TRUE(rc.hasErrorMsg());
}

} // namespace

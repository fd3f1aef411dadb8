// Font-data contours taken as stored node bytes: decoded on first use they give the nodes that
// takeFontData gives, and the writer copies the bytes, which are those the nodes would be written as.
#include "model/nodes/nodes_helpers.h"

#include "model/contour/ovcontour.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The defaults describe a plain corner point, so a case spells out only what differs. A thickness
// of -1 passes as no stroke width: the cases that leave it so can still be stored, while the one
// with 12 is refused.
struct N {
    ts::Node::NodeType kind;
    double x, y;
    bool smooth = false;
    uint32_t flags = 0;
    const char* name = nullptr;
    float thickness = -1.0f;
};

ts::Contour contourFrom(const std::vector<N>& nodes, bool open)
{
    ts::Contour c;
    c.open = open;
    for (const N& n : nodes) {
        ts::Node t(n.kind, ts::Point(n.x, n.y), n.smooth);
        t.flags = n.flags;
        // Null is the default and means unnamed, so such a node keeps the name it was constructed
        // with.
        if (n.name)
            t.name = n.name;
        t.thickness = n.thickness;
        c.nodes.push_back(t);
    }
    return c;
}

// Each call starts from a fresh StorageInfo and an empty buffer, so two results compare byte for
// byte with nothing carried over from an earlier write.
QByteArray writeBin(const ovContour& c)
{
    StorageInfo s(2);
    QByteArray out;
    BlockWriterYKC w(&out, &s, nullptr);
    c.d()->writeDataBlock(w);
    return out;
}

// Everything of a node the model keeps: kind and state bits, position, name.
QString dump(const ovContour& c)
{
    // Asking for the nodes makes a contour that holds stored bytes decode them, so a test that
    // needs it undecoded must do its checks before calling this. Seventeen significant digits tell
    // any two doubles apart, so even a difference in the last bit shows in the text.
    QString out = c.isClosed() ? QStringLiteral("closed") : QStringLiteral("open");
    for (const ovNode& n : c.nodes())
        out += QStringLiteral(" | %1 %2 %3 %4 %5").arg(n.nodeType()).arg(n.nodeState()).arg(n.x(), 0, 'g', 17)
                   .arg(n.y(), 0, 'g', 17).arg(n.name());
    // Also goes back to font data, which checks that conversion on the decoded nodes. The -1
    // stands for an empty result, where front() would be undefined.
    ts::Contour back;
    c.convertToTsContour(back, QTransform(), nullptr);
    out += QStringLiteral(" | font data %1 nodes, first kind %2").arg(back.nodes.size())
               .arg(back.nodes.empty() ? -1 : int(back.nodes.front().kind));
    return out;
}

class ContourStoredFontData : public ::testing::Test {
protected:
    void SetUp() override { nodestest::initStorage(); }
};

TEST_F(ContourStoredFontData, DecodesToWhatTakeFontDataGivesAndWritesTheSameBytes)
{
    using K = ts::Node;
    const uint32_t ix = K::interpolatedX, iy = K::interpolatedY;
    // The last field is the answer expected from takeFontDataStored. In the case on edges of
    // forms, x moves by 63, 64, 1023, 1024, 32767 and 32768, then back by 1, 64, 1023, 1024, 32767
    // and 32768, while y mirrors each step with the other sign.
    struct Case {
        const char* what;
        std::vector<N> nodes;
        bool open;
        bool stored;
    } cases[] = {
        {"quadratic", {{K::On, 0, 0}, {K::Off, 100, 0}, {K::Off, 100, 100}, {K::On, 0, 100}}, false, true},
        {"cubic from a move, smooth points",
         {{K::Move, 10, 20}, {K::Curve, 40, 20}, {K::Curve, 60, 50}, {K::On, 60, 80, true}, {K::Curve, 60, 110},
          {K::Curve, 40, 140}, {K::On, 10, 140, true}},
         false, true},
        {"open", {{K::On, -5, -5}, {K::On, 300, -5}, {K::On, 300, 7}}, true, true},
        {"interpolated flags", {{K::On, 0, 0, false, ix}, {K::On, 10, 0, false, iy}, {K::On, 5, 8, false, ix | iy}},
         false, true},
        {"repeated points and zero moves", {{K::On, 0, 0}, {K::On, 0, 0}, {K::On, 0, 5}, {K::On, 0, 5}}, false, true},
        {"coordinates past the short forms",
         {{K::On, 40000, -70000}, {K::On, -2000000, 5}, {K::On, 8000000, -8000000}}, false, true},
        // Deltas at each end of the one-, two- and three-byte forms and the float beyond, both signs.
        {"deltas at the edges of their forms",
         {{K::On, 63, -63}, {K::On, 127, -127}, {K::On, 1150, -1150}, {K::On, 2174, -2174}, {K::On, 34941, -34941},
          {K::On, 67709, -67709}, {K::On, 67708, -67708}, {K::On, 67644, -67644}, {K::On, 66621, -66621},
          {K::On, 65597, -65597}, {K::On, 32830, -32830}, {K::On, 62, -62}, {K::On, 8388607, -8388607},
          {K::On, -8388607, 8388607}},
         false, true},
        {"implied start of all off-curve points",
         {{K::On, 50, 0, false, K::implied}, {K::Off, 100, 0}, {K::Off, 100, 100}, {K::Off, 0, 100}, {K::Off, 0, 0}},
         false, true},
        // What the bytes cannot carry goes the way of node objects.
        {"fractional position", {{K::On, 0, 0}, {K::On, 10.5, 0}, {K::On, 5, 8}}, false, false},
        {"named node", {{K::On, 0, 0}, {K::On, 10, 0, false, 0, "top"}, {K::On, 5, 8}}, false, false},
        {"stroke width", {{K::On, 0, 0}, {K::On, 10, 0, false, 0, nullptr, 12.0f}, {K::On, 5, 8}}, false, false},
        {"G2 node", {{K::On, 0, 0}, {K::Curve, 10, 0}, {K::Curve, 20, 5}, {K::On, 30, 10, false, K::G2}}, false, false},
        {"lone handle", {{K::On, 0, 0}, {K::Curve, 10, 10}, {K::On, 20, 0}}, false, false},
        {"three handles", {{K::On, 0, 0}, {K::Curve, 5, 10}, {K::Curve, 10, 12}, {K::Curve, 15, 10}, {K::On, 20, 0}},
         false, false},
        {"handles only", {{K::Curve, 0, 0}, {K::Curve, 10, 10}}, false, false},
        {"single point", {{K::On, 3, 4}}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ts::Contour source = contourFrom(c.nodes, c.open);
        // The reference: built directly from the font data, it holds real nodes from the start.
        const ovContour eager(source);
        ovContour lazy = ovContour::createInstance();
        const bool stored = lazy.d()->takeFontDataStored(source);
        EXPECT_EQ(stored, c.stored);
        // A refusal must leave no bytes waiting to be decoded. There is then nothing to compare,
        // so the loop goes on to the next case.
        if (!stored) {
            EXPECT_FALSE(lazy.needComplete());
            continue;
        }
        // The closed state is set apart from the stored bytes. The dump starts with it, so it has
        // to match the source before the comparisons.
        lazy.d()->closed = !source.open;
        ASSERT_TRUE(lazy.needComplete());
        // Written before anything asks for its nodes: the stored bytes as they are.
        EXPECT_EQ(writeBin(lazy).toHex().toStdString(), writeBin(eager).toHex().toStdString());
        EXPECT_TRUE(lazy.needComplete()) << "writing decoded the contour";
        // The dump is what triggers decoding here, which is why it comes after the first write and
        // why needComplete turns false below.
        EXPECT_EQ(dump(lazy).toStdString(), dump(eager).toStdString());
        EXPECT_FALSE(lazy.needComplete());
        // A second write, now that the nodes exist, must still give the same bytes.
        EXPECT_EQ(writeBin(lazy).toHex().toStdString(), writeBin(eager).toHex().toStdString());
    }
}

// Node counts at the edges of the count's one-, two- and five-byte forms.
TEST_F(ContourStoredFontData, LongContoursWriteTheCountAsNodeObjectsWould)
{
    // Neighbouring counts lie on either side of a change of form: 120 and 121, then 1911 and 1912.
    // 5000 is well inside the longest one.
    for (const int count : {120, 121, 1911, 1912, 5000}) {
        SCOPED_TRACE(count);
        std::vector<N> nodes;
        // Every third node is off-curve, so no two of them are neighbours. With 5000 nodes the
        // last one, 4999, is off-curve and its curve ends at the start node, which needs a closed
        // contour. Positions are whole numbers because fractional ones are refused.
        for (int i = 0; i < count; ++i)
            nodes.push_back({i % 3 == 1 ? ts::Node::Off : ts::Node::On, double(i * 7 % 1000), double(i * 13 % 2000)});
        const ts::Contour source = contourFrom(nodes, false);
        const ovContour eager(source);
        ovContour lazy = ovContour::createInstance();
        ASSERT_TRUE(lazy.d()->takeFontDataStored(source));
        lazy.d()->closed = true;
        EXPECT_EQ(writeBin(lazy).toHex().toStdString(), writeBin(eager).toHex().toStdString());
        EXPECT_EQ(dump(lazy).toStdString(), dump(eager).toStdString());
    }
}

} // namespace

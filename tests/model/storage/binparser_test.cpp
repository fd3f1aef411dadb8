// The tagged stream walker: its events over written trees match a walk of the writer's input;
// skipping, overruns and truncation.
#include "model/storage/binparser.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <random>

using namespace modeltest;

namespace {

struct Node {
    int tag;
    int value; // for value entries
    std::vector<Node> children;
    bool isDict() const { return tag >= 0; }
};

Node randomNode(std::mt19937& rng, int depth)
{
    Node n;
    if (depth > 0 && rng() % 3 == 0) {
        n.tag = static_cast<int>(rng() % 3000);
        int count = static_cast<int>(rng() % 5);
        for (int i = 0; i < count; ++i)
            n.children.push_back(randomNode(rng, depth - 1));
    } else {
        n.tag = -1 - static_cast<int>(rng() % 2000);
        n.value = static_cast<int>(rng()) >> (rng() % 31);
    }
    return n;
}

void writeNode(BlockWriter& w, const Node& n)
{
    if (!n.isDict()) {
        w.appendValueNoDefault(n.tag, n.value);
        return;
    }
    w.dictCreate(n.tag);
    for (const Node& c : n.children)
        writeNode(w, c);
    w.dictClose();
}

void expectedEvents(const Node& n, QStringList& out)
{
    if (!n.isDict()) {
        out << QString("V %1 %2").arg(n.tag).arg(n.value);
        return;
    }
    out << QString("B %1").arg(n.tag);
    for (const Node& c : n.children)
        expectedEvents(c, out);
    out << QString("E %1").arg(n.tag);
}

class Recorder : public IBINDefaultHandler {
public:
    QStringList events;
    int skipAtBegin = -1;
    int skipAfterValues = -1;
    int valuesSeen = 0;
    void dictBegin(int tag, qint64, BINReader*) override
    {
        events << QString("B %1").arg(tag);
        valuesSeen = 0;
        if (tag == skipAtBegin)
            skipDict = true;
    }
    bool value(int tag, BINReader* r) override
    {
        events << QString("V %1 %2").arg(tag).arg(r->readInt());
        if (++valuesSeen == skipAfterValues)
            skipDict = true;
        return tag != -999;
    }
    void dictEnd(int tag) override { events << QString("E %1").arg(tag); }
    void dictSkipped(qint64 bytes) override { events << QString("S %1").arg(bytes); }
};

bool walk(QByteArray bytes, Recorder& rec)
{
    QBuffer buf(&bytes);
    buf.open(QIODevice::ReadOnly);
    QDataStream s(&buf);
    BINReader r(&s);
    BINParser p(&r);
    return p.go(&rec);
}

TEST(BinParser, EventsMatchTheWrittenTree)
{
    std::mt19937 rng(11);
    for (int round = 0; round < 200; ++round) {
        std::vector<Node> top;
        int count = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < count; ++i)
            top.push_back(randomNode(rng, 5));
        QByteArray bytes;
        {
            StorageInfo storage(2);
            BlockWriterYKC w(&bytes, &storage, nullptr);
            for (const Node& n : top)
                writeNode(w, n);
        }
        QStringList expected;
        for (const Node& n : top)
            expectedEvents(n, expected);
        Recorder rec;
        EXPECT_TRUE(walk(bytes, rec)) << round;
        ASSERT_EQ(rec.events, expected) << round;
    }
}

TEST(BinParser, SkippingEmptyDictionariesAndFailures)
{
    // dict 1 holding three values; an empty dict 2; a top-level value
    QByteArray bytes;
    {
        StorageInfo storage(2);
        BlockWriterYKC w(&bytes, &storage, nullptr);
        w.dictCreate(1);
        for (int v : {1, 2, 3, 4})
            w.appendValueNoDefault(-5, v);
        w.dictClose();
        w.appendValueNoDefault(-6, 9);
    }
    Recorder skipAll;
    skipAll.skipAtBegin = 1;
    EXPECT_TRUE(walk(bytes, skipAll));
    EXPECT_EQ(skipAll.events, (QStringList{"B 1", "S 8", "E 1", "V -6 9"}));
    Recorder skipThird;
    skipThird.skipAfterValues = 3;
    EXPECT_TRUE(walk(bytes, skipThird));
    EXPECT_EQ(skipThird.events, (QStringList{"B 1", "V -5 1", "V -5 2", "V -5 3", "S 2", "E 1", "V -6 9"}));

    Recorder empty;
    EXPECT_TRUE(walk(QByteArray(), empty));
    EXPECT_TRUE(empty.events.isEmpty());
    Recorder emptyDict;
    EXPECT_TRUE(walk(fromHex("7A 78"), emptyDict));
    EXPECT_EQ(emptyDict.events, (QStringList{"B 2", "E 2"}));

    struct {
        const char* name;
        const char* bytes;
    } bad[] = {{"truncated inside", "79 7C 73 79"}, {"length beyond the data", "79 FF 00 00 10 00 73"},
               {"overrun of the length", "79 7A 73 FF 00 00 00 01"}, {"stop at top level", "F4 6F 78"},
               {"cut tag", "FF 00"}};
    for (const auto& c : bad) {
        Recorder r;
        EXPECT_FALSE(walk(fromHex(c.bytes), r)) << c.name;
    }
    QByteArray deep;
    {
        StorageInfo storage(2);
        BlockWriterYKC w(&deep, &storage, nullptr);
        for (int i = 0; i < 300; ++i)
            w.dictCreate(1);
        w.appendValueNoDefault(-5, 1);
        for (int i = 0; i < 300; ++i)
            w.dictClose();
    }
    Recorder r;
    EXPECT_FALSE(walk(deep, r));
}

} // namespace

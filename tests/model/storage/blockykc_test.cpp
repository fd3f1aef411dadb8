// The binary block writer and reader: byte layouts, object framing, round trips of object trees,
// and reads of truncated or mutated input.
#include "model/storage/binio.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"
#include "model/testtree.h"

#include <QLinearGradient>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <functional>

using namespace modeltest;

namespace {

class BlockYKCTest : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

template <typename F>
QByteArray write(F body, int mode = 2)
{
    QByteArray out;
    StorageInfo storage(mode);
    BlockWriterYKC w(&out, &storage, nullptr);
    body(w);
    return out;
}

TEST_F(BlockYKCTest, PenOfTheWorkedExample)
{
    QPen pen(Qt::red);
    pen.setWidthF(2.5);
    QByteArray bytes = write([&](BlockWriter& w) { w.appendPen(27, pen, false); });
    EXPECT_EQ(hex(bytes), QByteArray("93 84 F1 7B 44 19 94 7E 6F FF FF FF 00 00"));
}

TEST_F(BlockYKCTest, ValueLayoutsAndDefaults)
{
    struct {
        const char* name;
        std::function<void(BlockWriter&)> body;
        const char* bytes;
    } cases[] = {
        {"double equal to default", [](BlockWriter& w) { w.appendValue(-46, 0.0, 0.0); }, ""},
        {"double with sentinel default", [](BlockWriter& w) { w.appendValue(-46, 0.0, -1.0); }, "4A 00"},
        {"bool equal", [](BlockWriter& w) { w.appendValue(-5, true, true); }, ""},
        {"bool differs", [](BlockWriter& w) { w.appendValue(-5, true, false); }, "73 79"},
        {"int sentinel", [](BlockWriter& w) { w.appendValue(-16, -1, -1); }, "68 77"},
        {"unsigned sentinel", [](BlockWriter& w) { w.appendValue(-13, 0xFFFFFFFFu, 0xFFFFFFFFu); }, "6B 77"},
        {"u64 halves", [](BlockWriter& w) { w.appendValue(-252, 0x100000002ULL, 0ULL); }, "F1 84 7A 79"},
        {"empty string with other default", [](BlockWriter& w) { w.appendValue(-7, QString(), QString("x")); }, ""},
        {"string", [](BlockWriter& w) { w.appendValue(-7, QString("A"), QString()); }, "71 00 00 00 02 00 41"},
        {"opaque black colour", [](BlockWriter& w) { w.appendValueNoDefault(-9, QColor(0, 0, 0)); }, "6F FF FF 00 00 00"},
        {"untagged dictionary", [](BlockWriter& w) { w.dictCreate(0); w.appendValueNoDefault(-16, 5); w.dictClose(); }, "7A 68 7D"},
        {"empty array", [](BlockWriter& w) { EXPECT_FALSE(w.arrayCreate(1234, 0)); }, ""},
        {"array", [](BlockWriter& w) { EXPECT_TRUE(w.arrayCreate(1234, 2)); w.appendInt(7); w.appendInt(8); w.arrayClose(); }, "FC 5A 7B 7A 7F 80"},
        {"raw data", [](BlockWriter& w) { w.appendRawData(-323, "ab", 2); w.appendRawData(-323, "ab", 0); }, "F1 CB 7A 61 62"},
        {"identity transform", [](BlockWriter& w) { w.appendTransform(17, QTransform()); }, ""},
        {"translation at 8 decimals", [](BlockWriter& w) { w.appendTransform(17, QTransform::fromTranslate(0.125, 3)); }, "89 7F F1 72 4C 7D F1 73 03"},
        {"unknown token", [](BlockWriter& w) { w.dictCreate(QString("noSuchToken")); w.dictClose(); }, "78"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hex(write(c.body)), QByteArray(c.bytes)) << c.name;
}

TEST_F(BlockYKCTest, SecondDictionaryAtADepthCountsOnlyItsOwnBytes)
{
    QByteArray bytes = write([](BlockWriter& w) {
        w.dictCreate(1);
        w.appendValueNoDefault(-7, QString("long text"));
        w.dictClose();
        w.dictCreate(2);
        w.appendValueNoDefault(-16, 1);
        w.dictClose();
    });
    EXPECT_EQ(hex(bytes.right(4)), QByteArray("7A 7A 68 79"));
}

// Dictionaries of several megabytes, nested and side by side, small ones among them: each is its
// tag, its byte length and its content, whatever way the writer holds the bytes meanwhile.
TEST_F(BlockYKCTest, LargeNestedDictionariesKeepTheirFraming)
{
    auto piece = [](const std::function<void(BINWriter&)>& f) {
        QByteArray out;
        QDataStream s(&out, QIODevice::WriteOnly);
        BINWriter w(&s);
        f(w);
        return out;
    };
    auto dict = [&](int tag, const QByteArray& content) {
        return piece([&](BINWriter& w) {
            w.writeInt(tag);
            w.writeInt(content.size());
            w.writeBlock(content);
        });
    };
    auto ints = [&](int from, int count) {
        return piece([&](BINWriter& w) {
            for (int i = from; i < from + count; ++i) {
                w.writeInt(-16);
                w.writeInt(i);
            }
        });
    };
    const QByteArray raw(3 * 1024 * 1024 + 17, 'r');
    const QByteArray rawEntry = piece([&](BINWriter& w) {
        w.writeInt(-29);
        w.writeInt(raw.size());
        w.writeBlock(raw);
    });
    for (const int many : {10, 400000}) {
        SCOPED_TRACE(many);
        const QByteArray bytes = write([&](BlockWriter& w) {
            w.dictCreate(1);
            for (int i = 0; i < many; ++i)
                w.appendValueNoDefault(-16, i);
            w.dictCreate(2);
            w.appendRawData(-29, raw.constData(), raw.size());
            w.dictCreate(3);
            for (int i = 0; i < many; ++i)
                w.appendValueNoDefault(-16, i);
            w.dictClose();
            w.dictClose();
            w.dictCreate(4);
            w.appendValueNoDefault(-16, 7);
            w.dictClose();
            for (int i = 0; i < many; ++i)
                w.appendValueNoDefault(-16, -i);
            w.dictClose();
            w.dictCreate(5);
            w.appendValueNoDefault(-16, 9);
            w.dictClose();
        });
        QByteArray negatives;
        for (int i = 0; i < many; ++i)
            negatives += piece([&](BINWriter& w) {
                w.writeInt(-16);
                w.writeInt(-i);
            });
        const QByteArray expected =
            dict(1, ints(0, many) + dict(2, rawEntry + dict(3, ints(0, many))) + dict(4, ints(7, 1)) + negatives) +
            dict(5, ints(9, 1));
        ASSERT_EQ(bytes.size(), expected.size());
        EXPECT_TRUE(bytes == expected);
    }
}

// Objects encoded by writers of their own and appended frame exactly as the same objects written
// in place: appended to an empty level or after values written there, past a segment's size, and
// gathered at the top on their way to the device.
TEST_F(BlockYKCTest, ObjectsEncodedApartFrameAsObjectsWrittenInPlace)
{
    auto object = [](BlockWriter& w, int first, int count) {
        w.dictCreate(11);
        for (int k = 0; k < count; ++k)
            w.appendValueNoDefault(-16, first + k);
        w.dictClose();
    };
    struct {
        const char* name;
        int objects;
        int values;
        // Every n-th object is written in place also in the second file (0: none).
        int inPlaceEvery;
    } cases[] = {
        {"few small objects", 5, 3, 0},
        {"a list past a segment", 40000, 20, 0},
        {"objects written in place between", 40000, 20, 7},
        {"objects of a segment each", 6, 300000, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto body = [&](BlockWriter& w, bool apart) {
            w.dictCreate(10);
            w.appendValueNoDefault(-16, 1);
            ASSERT_TRUE(w.arrayCreate(1201, c.objects));
            for (int i = 0; i < c.objects; ++i) {
                if (!apart || (c.inPlaceEvery && i % c.inPlaceEvery == 0)) {
                    object(w, i, c.values);
                    continue;
                }
                std::string bytes;
                StorageInfo own(2);
                BlockWriterYKC encoder(&bytes, &own);
                object(encoder, i, c.values);
                static_cast<BlockWriterYKC&>(w).appendEncoded(std::move(bytes));
            }
            w.arrayClose();
            w.appendValueNoDefault(-16, 2);
            w.dictClose();
            w.dictCreate(519);
            w.appendValueNoDefault(-16, 3);
            w.dictClose();
        };
        const QByteArray inPlace = write([&](BlockWriter& w) { body(w, false); });
        const QByteArray apart = write([&](BlockWriter& w) { body(w, true); });
        ASSERT_EQ(apart.size(), inPlace.size());
        EXPECT_TRUE(apart == inPlace);
    }
}

TEST_F(BlockYKCTest, ReaderWalksDictionariesAndSkipsTheUnread)
{
    QByteArray bytes = write([](BlockWriter& w) {
        w.dictCreate(1);
        w.appendValueNoDefault(-16, 1);
        w.appendValueNoDefault(-46, 2.5);
        w.dictClose();
        w.dictCreate(2);
        w.dictClose();
        w.appendValueNoDefault(-16, 9);
    });
    BlockReaderYKC r(&bytes, nullptr);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, 1);
    ASSERT_TRUE(r.dictOpen());
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, -16);
    r.dictClose(); // the double is left unread
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, 2);
    EXPECT_FALSE(r.dictOpen()); // empty: not entered
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(tag, -16);
    int v = 0;
    r.readValue(v);
    EXPECT_EQ(v, 9);
    EXPECT_FALSE(r.readTag(tag));
    EXPECT_FALSE(r.hasErrorMsg());
}

TEST_F(BlockYKCTest, ColourProgressAndStringForms)
{
    QByteArray bytes = write([](BlockWriter& w) {
        w.appendValueNoDefault(-9, QColor(0, 0, 0));
        w.appendString(QString::fromUtf8("añb"));
    });
    BlockReaderYKC r(&bytes, nullptr);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    QColor c;
    r.readValue(c);
    EXPECT_EQ(c, QColor(0, 0, 0));
    QString s;
    r.readText(s);
    EXPECT_EQ(s, QString::fromUtf8("añb"));

    QByteArray filler(200, '\x78');
    BlockReaderYKC p(&filler, nullptr);
    for (int i = 0; i < 50; ++i)
        p.takeInt();
    EXPECT_EQ(p.progress(), 25);
}


QByteArray writeTree(const ovObject& root, int mode = 2)
{
    QByteArray out;
    StorageInfo storage(mode);
    BlockWriterYKC w(&out, &storage, nullptr);
    w.appendObject(14, root);
    return out;
}

ovObject readTree(QByteArray bytes, QStringList* errors = nullptr)
{
    StorageInfo storage(2);
    BlockReaderYKC r(&bytes, &storage);
    int tag = 0;
    ovObject o;
    try {
        if (r.readTag(tag))
            o = r.readObject();
    } catch (const StorageInfo::BlockParserException&) {
        r.errorMsg(QStringLiteral("parser exception"));
    }
    if (errors)
        *errors = r.errorMessages();
    return o;
}

TEST_F(BlockYKCTest, TreesRoundTripByteIdentical)
{
    for (int variant = 0; variant < 6; ++variant) {
        QByteArray first = writeTree(sampleTree(variant));
        QStringList errors;
        ovObject back = readTree(first, &errors);
        ASSERT_TRUE(back.isLive()) << variant;
        EXPECT_TRUE(errors.isEmpty()) << variant << errors.join(";").toStdString();
        QByteArray second = writeTree(back);
        saveSeed("binary", QString("tree%1.ykc").arg(variant), first);
        EXPECT_EQ(hex(second).toStdString(), hex(first).toStdString()) << variant;
    }
    // Defaults leave no trace: the empty tree is its framing alone.
    EXPECT_EQ(hex(writeTree(sampleTree(0))), QByteArray("86 7C 76 78 93 78"));
}

TEST_F(BlockYKCTest, SharedObjectIsStoredOnceAndReadAsOne)
{
    QByteArray bytes = writeTree(sampleTree(5));
    ovObject back = readTree(bytes);
    TreeImpl* t = tree(back);
    ASSERT_TRUE(t);
    ASSERT_EQ(t->children.size(), 4);
    ovObject s0 = tree(t->children[0])->shared;
    EXPECT_TRUE(s0.isLive());
    EXPECT_EQ(tree(s0)->label, QString("shared"));
    EXPECT_EQ(tree(t->children[1])->shared, s0);
    EXPECT_EQ(tree(t->children[2])->shared, s0);
    EXPECT_EQ(bytes.count(QByteArray::fromRawData(reinterpret_cast<const char*>(u"shared"), 12)), 0);
    EXPECT_EQ(bytes.count(QString("shared").toUtf8().isEmpty() ? QByteArray() : QByteArray::fromHex("007300680061007200650064")), 1);
}

TEST_F(BlockYKCTest, ReferenceToTheFirstObjectIsIndexZero)
{
    ovObject a = makeTree();
    QByteArray bytes = write([&](BlockWriter& w) {
        w.appendObject(14, a);
        w.appendObject(14, a);
    });
    EXPECT_EQ(hex(bytes), QByteArray("86 7C 76 78 93 78 86 7A 77 78"));
}

TEST_F(BlockYKCTest, TypeZeroTakesTheTypeOfTheDictionaryTag)
{
    // Tag 56 holds objects of type 1 unless they say otherwise; a stored 0 means "the tag's type".
    StorageInfo storage(2);
    QByteArray bytes = fromHex("B0 7A 76 78");
    BlockReaderYKC r(&bytes, &storage);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(r.getObjectType(), 1);
}

TEST_F(BlockYKCTest, SnapshotModeWritesIdentities)
{
    ovObject a = makeTree();
    tree(a)->index = 3;
    QByteArray bytes;
    {
        StorageInfo storage(3);
        BlockWriterYKC w(&bytes, &storage, nullptr);
        w.appendObject(14, a);
        w.appendObject(14, a);
    }
    tree(a)->index = 0;
    StorageInfo storage(3);
    storage.add2map(a);
    BlockReaderYKC r(&bytes, &storage);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    ovObject first = r.readObject();
    EXPECT_EQ(first, a);
    EXPECT_EQ(tree(a)->index, 3);
    ASSERT_TRUE(r.readTag(tag));
    EXPECT_EQ(r.readObject(), a);
}

TEST_F(BlockYKCTest, MalformedObjectBlocksRaise)
{
    struct {
        const char* bytes;
        int code;
    } cases[] = {{"8E 7A 68 79", 2}, {"8E 7A 76 D7", 4}, {"8E 7A 77 7F", 8}};
    for (const auto& c : cases) {
        StorageInfo storage(2);
        QByteArray bytes = fromHex(c.bytes);
        BlockReaderYKC r(&bytes, &storage);
        int tag = 0;
        ASSERT_TRUE(r.readTag(tag));
        try {
            r.readObject();
            ADD_FAILURE() << c.bytes;
        } catch (const StorageInfo::BlockParserException& e) {
            EXPECT_EQ(e.code, c.code) << c.bytes;
        }
    }
}

TEST_F(BlockYKCTest, TruncatedAndMutatedInputFailsWithAMessage)
{
    QByteArray good = writeTree(sampleTree(1) );
    for (int cut = 1; cut < good.size(); ++cut) {
        QStringList errors;
        readTree(good.left(cut), &errors);
        EXPECT_FALSE(errors.isEmpty()) << "cut at " << cut;
    }
    struct {
        const char* name;
        const char* bytes;
    } cases[] = {
        {"length beyond the stream", "8E FF 00 10 00 00 76 78"},
        {"child longer than parent", "8E 7F 76 B4 89 7F 00 00"},
        {"string length beyond the data", "8E 7F 76 B4 71 00 7F FF FF"},
        {"raw data longer than the rest", "8E 7E 76 B4 F1 CB 7F FF"},
    };
    for (const auto& c : cases) {
        QStringList errors;
        readTree(fromHex(c.bytes), &errors);
        EXPECT_FALSE(errors.isEmpty()) << c.name;
    }
}

TEST_F(BlockYKCTest, DeepNestingIsRefused)
{
    QByteArray bytes = write([](BlockWriter& w) {
        for (int i = 0; i < 400; ++i)
            w.dictCreate(1);
        w.appendValueNoDefault(-16, 1);
        for (int i = 0; i < 400; ++i)
            w.dictClose();
    });
    BlockReaderYKC r(&bytes, nullptr);
    int tag = 0;
    int depth = 0;
    while (r.readTag(tag) && r.dictOpen())
        ++depth;
    EXPECT_LE(depth, BlockReader::kMaxDepth);
    EXPECT_TRUE(r.hasErrorMsg());
}

TEST_F(BlockYKCTest, TransformPenAndBrushReadersAcceptOlderTags)
{
    // Older numbering: -7/-8 translation, -12 cap style stored as 2 (round), 600000 offset dropped.
    StorageInfo storage(2);
    QByteArray bytes = write([](BlockWriter& w) {
        w.dictCreate(17);
        w.appendValueNoDefault(-7, 600000.0);
        w.appendValueNoDefault(-8, 500000.0);
        w.dictClose();
        w.dictCreate(27);
        w.appendValueNoDefault(-12, 2);
        w.appendValueNoDefault(-14, 3.0);
        w.dictClose();
        w.dictCreate(28);
        w.appendValueNoDefault(-11, static_cast<int>(Qt::Dense4Pattern));
        w.appendValueNoDefault(-9, QColor(Qt::blue));
        w.dictClose();
    });
    BlockReaderYKC r(&bytes, &storage);
    int tag = 0;
    QTransform t;
    ASSERT_TRUE(r.readTag(tag) && r.dictOpen());
    r.readTransform(t);
    r.dictClose();
    EXPECT_EQ(t.dx(), 0.0);
    EXPECT_EQ(t.dy(), 500000.0);
    EXPECT_TRUE(t.type() <= QTransform::TxTranslate);
    QPen p;
    ASSERT_TRUE(r.readTag(tag) && r.dictOpen());
    r.readPen(p);
    r.dictClose();
    EXPECT_EQ(p.capStyle(), Qt::RoundCap);
    EXPECT_EQ(p.widthF(), 3.0);
    QBrush b;
    ASSERT_TRUE(r.readTag(tag) && r.dictOpen());
    r.readBrush(b);
    r.dictClose();
    EXPECT_EQ(b.style(), Qt::SolidPattern);
    EXPECT_EQ(b.color(), QColor(Qt::blue));
}

TEST_F(BlockYKCTest, DefaultPenWritesAnEmptyDictionaryAndNoPenNothing)
{
    EXPECT_EQ(hex(write([](BlockWriter& w) { w.appendPen(27, QPen(), false); })), QByteArray("93 78"));
    EXPECT_EQ(hex(write([](BlockWriter& w) { w.appendPen(27, QPen(Qt::NoPen), false); })), QByteArray(""));
}

} // namespace

// The storage context of one act of storing: shared pools, the objects it holds alive, and the
// resolution of references in typed, untyped and JSON reads.
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"
#include "model/testtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace modeltest;

namespace {

class StorageInfoTest : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

TEST_F(StorageInfoTest, PoolsOfNamesAndImages)
{
    StorageInfo s(0);
    EXPECT_EQ(s.getName(-1), QString());
    EXPECT_EQ(s.getName(0), QString());
    EXPECT_EQ(s.getNameIx("a"), -1);
    s.appendName("a");
    s.appendName("b");
    s.appendName("a");
    EXPECT_EQ(s.getNameIx("a"), 0);
    EXPECT_EQ(s.getNameIx("b"), 1);
    EXPECT_EQ(s.getName(1), QString("b"));
    EXPECT_EQ(s.getName(2), QString());

    EXPECT_EQ(s.storeImage(QImage()), QString());
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QString key = s.storeImage(img);
    EXPECT_FALSE(key.isEmpty());
    EXPECT_EQ(s.storeImage(img), key);
    EXPECT_EQ(s.indices->images.size(), 1);
    EXPECT_EQ(s.restoreImage(key), img);
    EXPECT_TRUE(s.restoreImage("nope").isNull());
}

// Identities as a save meets them: given out one after another, with a session in the high bits,
// far apart, and the null identity.
std::vector<objId> identityPattern(int pattern, int count)
{
    std::vector<objId> ids;
    for (int k = 0; k < count; ++k) {
        const objId n = objId(k);
        switch (pattern) {
        case 0: ids.push_back(n + 1); break;
        case 1: ids.push_back((0xABull << 40) + n); break;
        case 2: ids.push_back(n << 32); break;
        case 3: ids.push_back(n * 0x9E3779B97F4A7C15ull); break;
        default: ids.push_back(~objId(0) - n * 16); break;
        }
    }
    return ids;
}

TEST(WrittenObjectsTest, EveryObjectKeepsItsNumberThroughGrowth)
{
    for (int pattern = 0; pattern < 5; ++pattern) {
        for (int count : {1, 13, 100000}) {
            SCOPED_TRACE(testing::Message() << "pattern " << pattern << ", " << count << " objects");
            // The even ones are written, the odd ones asked for and not found.
            const std::vector<objId> ids = identityPattern(pattern, 2 * count);
            WrittenObjects t;
            EXPECT_EQ(t.find(ids[0]), -1);
            for (int k = 0; k < count; ++k) {
                ASSERT_TRUE(t.insert(ids[size_t(2 * k)], 3 * k));
                ASSERT_EQ(t.find(ids[size_t(2 * k)]), 3 * k);
            }
            EXPECT_EQ(t.size(), count);
            int wrong = 0;
            for (int k = 0; k < count; ++k) {
                wrong += t.find(ids[size_t(2 * k)]) != 3 * k;
                wrong += t.find(ids[size_t(2 * k + 1)]) != -1;
            }
            EXPECT_EQ(wrong, 0);
            // A second insert keeps the first number.
            EXPECT_FALSE(t.insert(ids[0], 77));
            EXPECT_EQ(t.find(ids[0]), 0);
            EXPECT_EQ(t.size(), count);
        }
    }
    WrittenObjects nullId;
    EXPECT_EQ(nullId.find(0), -1);
    EXPECT_TRUE(nullId.insert(0, 5));
    EXPECT_EQ(nullId.find(0), 5);
    EXPECT_EQ(nullId.find(1), -1);
}

// Emptied again and again without growing, as the table of each object encoded apart is, the
// table must forget every earlier round, also once the rounds have come around.
TEST(WrittenObjectsTest, ClearedTablesForgetEveryEarlierRound)
{
    WrittenObjects t;
    t.reserve(64);
    // Written in the first round only.
    const std::vector<objId> once = identityPattern(2, 30);
    for (size_t k = 0; k < once.size(); ++k)
        t.insert(once[k], 1000 + int(k));
    const std::vector<objId> ids = identityPattern(0, 40);
    for (int round = 0; round < 700; ++round) {
        t.clear();
        ASSERT_EQ(t.size(), 0) << round;
        ASSERT_TRUE(t.isEmpty());
        // Each round writes a different few of the same identities, with other numbers.
        std::vector<objId> now;
        for (size_t k = size_t(round % 7); k < ids.size(); k += 3 + size_t(round % 5))
            now.push_back(ids[k]);
        for (size_t k = 0; k < now.size(); ++k)
            ASSERT_TRUE(t.insert(now[k], round + int(k))) << round;
        ASSERT_EQ(t.size(), int(now.size()));
        int wrong = 0;
        for (objId id : ids) {
            const auto at = std::find(now.begin(), now.end(), id);
            const int expected = at == now.end() ? -1 : round + int(at - now.begin());
            wrong += t.find(id) != expected;
        }
        for (objId id : once)
            wrong += t.find(id) != -1;
        ASSERT_EQ(wrong, 0) << "round " << round;
    }
}

TEST(WrittenObjectsTest, CopiesHoldTheSameEntriesAndStayApart)
{
    WrittenObjects t;
    const std::vector<objId> ids = identityPattern(1, 3000);
    for (int k = 0; k < 3000; ++k)
        t.insert(ids[size_t(k)], k);
    // Emptied and filled again: the copy must take only the entries of the last round.
    t.clear();
    for (int k = 0; k < 1000; ++k)
        t.insert(ids[size_t(k) * 2], k);
    WrittenObjects copy = t;
    EXPECT_EQ(copy.size(), 1000);
    t.insert(ids[1], 5000);
    t.clear();
    int wrong = 0;
    for (int k = 0; k < 3000; ++k)
        wrong += copy.find(ids[size_t(k)]) != (k % 2 == 0 && k < 2000 ? k / 2 : -1);
    EXPECT_EQ(wrong, 0);
    WrittenObjects moved = std::move(copy);
    EXPECT_EQ(moved.size(), 1000);
    EXPECT_EQ(moved.find(ids[2]), 1);
    WrittenObjects assigned;
    assigned.insert(1, 1);
    assigned = moved;
    EXPECT_EQ(assigned.find(1), -1);
    EXPECT_EQ(assigned.find(ids[1998]), 999);
    EXPECT_EQ(moved.find(ids[1998]), 999);
}

// Names as a font lists them: a name for every glyph, group and class names, some met again.
TEST_F(StorageInfoTest, NamesKeepTheirFirstPositionsThroughGrowth)
{
    QStringList listed;
    for (int i = 0; i < 70000; ++i)
        listed << (i % 3 ? QStringLiteral("uni") + QString::number(0x4E00 + i, 16).toUpper()
                         : QStringLiteral("cid%1").arg(i));
    // Met again, with names that differ only by case or by an accent, and the empty name.
    listed << QStringLiteral("cid0") << QStringLiteral("CID0") << QStringLiteral("uni4E01")
           << QString::fromUtf8("é") << QString::fromUtf8("e\u0301") << QString() << QStringLiteral("public.kern1.a")
           << QStringLiteral("uni4E01") << QString() << QString::fromUtf8("é");
    StorageInfo s(2);
    QHash<QString, int> first;
    for (const QString& n : listed) {
        s.appendName(n);
        if (!first.contains(n))
            first.insert(n, first.size());
    }
    ASSERT_EQ(s.indices->names.size(), first.size());
    int wrong = 0;
    for (auto it = first.constBegin(); it != first.constEnd(); ++it) {
        wrong += s.getNameIx(it.key()) != it.value();
        wrong += s.getName(it.value()) != it.key();
    }
    EXPECT_EQ(wrong, 0);
    for (const char* absent : {"cid1", "uni4e01", "Cid0", "public.kern1", "e"})
        EXPECT_EQ(s.getNameIx(QString::fromUtf8(absent)), -1) << absent;

    // A read rebuilds the index from the listed names, last to first, so that a name listed
    // twice keeps its first position; a copy answers the same.
    NameIndex rebuilt;
    rebuilt.reserve(3);
    for (int i = listed.size() - 1; i >= 0; --i)
        rebuilt.insert(listed[i], i);
    const NameIndex copy = rebuilt;
    rebuilt.clear();
    EXPECT_EQ(rebuilt.find(QStringLiteral("cid0")), -1);
    EXPECT_EQ(copy.size(), first.size());
    EXPECT_EQ(copy.find(QStringLiteral("cid0")), 0);
    EXPECT_EQ(copy.find(QStringLiteral("uni4E01")), 1);
    EXPECT_EQ(copy.find(QString()), 70005);
    EXPECT_EQ(copy.find(QString::fromUtf8("é")), 70003);
}

TEST_F(StorageInfoTest, ObjectTypesByFileSuffix)
{
    struct {
        const char* file;
        int type;
    } cases[] = {{"a.sdata", 60}, {"dir/x.GUIDE", 51}, {"s.shape", 59}, {"c.Contour", 47},
                 {"readme.txt", -1}, {"noext", -1}, {"dir.guide/noext", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(StorageInfo::getObjectTypeByFileExt(c.file), c.type) << c.file;
}

TEST_F(StorageInfoTest, SessionIdsWrapPastZero)
{
    unsigned char last = StorageInfo(0).sessionId;
    for (int i = 0; i < 600; ++i) {
        StorageInfo s(0);
        EXPECT_NE(s.sessionId, 0);
        EXPECT_EQ(s.sessionId, last == 255 ? 1 : last + 1);
        last = s.sessionId;
    }
}

TEST_F(StorageInfoTest, MappedObjectsLiveUntilTheMapIsCleared)
{
    StorageInfo s(3);
    objId id;
    {
        ovObject o = makeTree();
        id = o.identity();
        s.add2map(o);
        s.add2map(o);
        EXPECT_EQ(o.refcnt(), 2);
        ovObject released = makeTree();
        released.release();
        s.add2map(released);
    }
    EXPECT_EQ(s.mappedCount(), 1);
    EXPECT_TRUE(s.isMapped(id));
    EXPECT_EQ(s.mapped(id).identity(), id);
    EXPECT_TRUE(ovObject::haveObject(id));
    s.clearMap();
    EXPECT_FALSE(s.isMapped(id));
    EXPECT_TRUE(s.mapped(id).isNull());
    EXPECT_FALSE(ovObject::haveObject(id));
}

TEST_F(StorageInfoTest, ResetStartsANewNumbering)
{
    StorageInfo s(2);
    ovObject a = makeTree(), b = makeTree();
    QByteArray first, second;
    {
        BlockWriterYKC w(&first, &s, nullptr);
        w.appendObject(14, a);
    }
    unsigned char session = s.sessionId;
    s.historyImages.insert(1, QImage(1, 1, QImage::Format_ARGB32));
    s.reset();
    EXPECT_NE(s.sessionId, session);
    EXPECT_TRUE(s.historyImages.isEmpty());
    {
        // After a reset a written object is data again, not a reference into the old numbering.
        BlockWriterYKC w(&second, &s, nullptr);
        w.appendObject(14, a);
    }
    EXPECT_EQ(hex(second), hex(first));
}

QByteArray hrefBlock(int index)
{
    QByteArray bytes;
    StorageInfo s(2);
    BlockWriterYKC w(&bytes, &s, nullptr);
    w.dictCreate(14);
    w.appendValueNoDefault(-1, index);
    w.dictClose();
    return bytes;
}

TEST_F(StorageInfoTest, DanglingIndexRaisesUntypedAndMakesANewObjectTyped)
{
    for (int index : {-1, 0, 1}) {
        QByteArray bytes = hrefBlock(index);
        {
            StorageInfo s(2);
            BlockReaderYKC r(&bytes, &s);
            int tag = 0;
            ASSERT_TRUE(r.readTag(tag));
            try {
                r.readObject();
                ADD_FAILURE() << index;
            } catch (const StorageInfo::BlockParserException& e) {
                EXPECT_EQ(e.code, 8) << index;
            }
        }
        StorageInfo s(2);
        BlockReaderYKC r(&bytes, &s);
        int tag = 0;
        ASSERT_TRUE(r.readTag(tag));
        ovObject o = r.readObject(60);
        EXPECT_TRUE(o.isLive()) << index;
        EXPECT_EQ(o.type(), 60);
    }
}

// An object whose own reading fails on the first entry it does not know.
TEST_F(StorageInfoTest, FailedDataIsNullUntypedAndRaisesTyped)
{
    QByteArray bytes;
    {
        StorageInfo s(2);
        BlockWriterYKC w(&bytes, &s, nullptr);
        w.dictCreate(14);
        w.appendValue(-2, 60, 16777215);
        w.appendValueNoDefault(-777, 1);
        w.dictClose();
        w.dictCreate(14);
        w.appendValueNoDefault(-1, 0);
        w.dictClose();
    }
    {
        StorageInfo s(2);
        BlockReaderYKC r(&bytes, &s);
        int tag = 0;
        ASSERT_TRUE(r.readTag(tag));
        EXPECT_TRUE(r.readObject().isNull());
        EXPECT_EQ(s.readObjects.size(), 1);
        // The failed object kept its place, so the reference after it still resolves.
        ASSERT_TRUE(r.readTag(tag));
        EXPECT_EQ(r.readObject(), s.readObjects.at(0));
    }
    StorageInfo s(2);
    BlockReaderYKC r(&bytes, &s);
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    try {
        r.readObject(60);
        ADD_FAILURE();
    } catch (const StorageInfo::BlockParserException& e) {
        EXPECT_EQ(e.code, 0);
    }
}

TEST_F(StorageInfoTest, JsonDigitReferencesArePositions)
{
    // An array keeps the order of reading, which the reference rules depend on.
    QByteArray text = R"({"contours":[{"id":"1","objectType":60,"index":5},)"
                      R"({"id":"x","objectType":60,"index":6},)"
                      R"({"href":"1"},{"href":"x"},{"href":"7"},{"href":"y"}]})";
    StorageInfo s(5);
    BlockReaderQJSON r(text, &s);
    QList<ovObject> got;
    ASSERT_TRUE(r.dictOpen());
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    ASSERT_TRUE(r.arrayOpen());
    while (!r.dictAtEnd() && !r.hasErrorMsg())
        got << r.readObject();
    r.arrayClose();
    r.dictClose();
    ASSERT_EQ(got.size(), 6) << r.errorMessages().join(";").toStdString();
    ASSERT_TRUE(got[0].isLive() && got[1].isLive());
    EXPECT_EQ(tree(got[0])->index, 5);
    EXPECT_EQ(got[2], got[1]);
    EXPECT_EQ(got[3], got[1]);
    EXPECT_TRUE(got[4].isNull());
    EXPECT_TRUE(got[5].isNull());
}

} // namespace

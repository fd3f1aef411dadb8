// The storage context of one act of storing: shared pools, the objects it holds alive, and the
// resolution of references in typed, untyped and JSON reads.
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storageinfo.h"

#include "model_test_helpers.h"
#include "testtree.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// SetUp runs for each test, so none depends on another having called initStorage first.
class StorageInfoTest : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

// Names are numbered from 0 in the order they first arrive. Appending "a" again adds nothing, so
// "b" keeps 1 and index 2 is still empty. An index outside the pool gives an empty string.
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

    // A null image is not stored and gets an empty key.
    EXPECT_EQ(s.storeImage(QImage()), QString());
    QImage img(4, 4, QImage::Format_ARGB32);
    img.fill(Qt::red);
    QString key = s.storeImage(img);
    EXPECT_FALSE(key.isEmpty());
    // Storing the same image again gives the key it already has, and the pool stays at one image.
    EXPECT_EQ(s.storeImage(img), key);
    EXPECT_EQ(s.indices->images.size(), 1);
    EXPECT_EQ(s.restoreImage(key), img);
    EXPECT_TRUE(s.restoreImage("nope").isNull());
}

// The suffix is matched without regard to case and taken from the file name alone: the dot in
// "dir.guide/noext" belongs to the directory, so the result is -1.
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

// Each new StorageInfo takes the next id, from 1 to 255, and after 255 comes 1, since 0 is never
// given out. The 600 rounds pass the wrap at least twice. Another StorageInfo made inside the loop
// would break the comparison with last.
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
        // One reference is o itself and one is the map's; adding the object a second time took no
        // further one.
        EXPECT_EQ(o.refcnt(), 2);
        // A released object is not taken into the map, which is why mappedCount is 1 below.
        ovObject released = makeTree();
        released.release();
        s.add2map(released);
    }
    EXPECT_EQ(s.mappedCount(), 1);
    EXPECT_TRUE(s.isMapped(id));
    EXPECT_EQ(s.mapped(id).identity(), id);
    // o has gone out of scope by now, so the map alone keeps the object alive until clearMap.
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
    // Planted so that the emptying done by reset can be seen.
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

// Builds an object block whose only entry is -1, the index of an object read earlier, in place of
// any data.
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

// Nothing has been read before the reference, so even index 0 points nowhere. An untyped read
// throws with code 8, while a read that names type 60 makes a fresh object of that type.
TEST_F(StorageInfoTest, DanglingIndexRaisesUntypedAndMakesANewObjectTyped)
{
    for (int index : {-1, 0, 1}) {
        QByteArray bytes = hrefBlock(index);
        {
            // Each read gets its own StorageInfo, so the typed read cannot find objects left by
            // the untyped one.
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
        // Entry -2 carries the type, 60, which leads to TreeImpl. Its readDataBlock has no case
        // for -777 and returns false there.
        w.appendValue(-2, 60, 16777215);
        w.appendValueNoDefault(-777, 1);
        w.dictClose();
        w.dictCreate(14);
        // A second block refers to index 0, the place of the object that failed.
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
    // The same data read with a type raises instead of giving null, and with code 0 rather than
    // the 8 of a dangling reference.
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
    // The reference "1" means position 1, the object with id "x", and not the object whose id is
    // "1". "x" is looked up as an id and finds the same object. Position 7 and the id "y" do not
    // exist and give null.
    StorageInfo s(5);
    BlockReaderQJSON r(text, &s);
    QList<ovObject> got;
    ASSERT_TRUE(r.dictOpen());
    int tag = 0;
    ASSERT_TRUE(r.readTag(tag));
    ASSERT_TRUE(r.arrayOpen());
    // The error check ends the loop if a failed read stops short of the array's end.
    while (!r.dictAtEnd() && !r.hasErrorMsg())
        got << r.readObject();
    r.arrayClose();
    r.dictClose();
    // Guards the indexing up to got[5] and shows the reader's messages if elements are missing.
    ASSERT_EQ(got.size(), 6) << r.errorMessages().join(";").toStdString();
    ASSERT_TRUE(got[0].isLive() && got[1].isLive());
    EXPECT_EQ(tree(got[0])->index, 5);
    EXPECT_EQ(got[2], got[1]);
    EXPECT_EQ(got[3], got[1]);
    EXPECT_TRUE(got[4].isNull());
    EXPECT_TRUE(got[5].isNull());
}

} // namespace

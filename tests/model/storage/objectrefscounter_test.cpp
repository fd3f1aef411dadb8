// The passes before writing: ids for objects reached more than once, and the appearance tables.
#include "model/storage/blockreaderqjson.h"
#include "model/storage/blockwriterjson.h"
#include "model/storage/objectrefscounter.h"
#include "model/storage/storageinfo.h"

#include "model/model_test_helpers.h"
#include "model/testtree.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

// Runs the counting passes that come before writing. ObjectRefsCounter is fed objects and gives an
// id to those it meets again; the JSON writer takes the resulting id map and writes references
// that the reader resolves to one object. ShapesPropsCounter gives equal pens, brushes and colours
// one index, and the collecting helper fills such tables inside a StorageInfo.
class ContourLike : public ObjectImpl {
public:
    int type() const override { return 47; }
};

TEST(ObjectRefsCounter, IdsForObjectsReachedMoreThanOnce)
{
    initStorage();
    StorageInfo storage(5);
    ObjectRefsCounter counter(&storage);
    ovObject once(new ContourLike), a(new ContourLike), b(new ContourLike), shared = makeTree();
    once.setProperty("id", "stale");
    shared.setName("N");
    counter.layerName = "Regular";
    // once is met a single time, so its stale id is removed. a and b are met twice and are both
    // unnamed, so the second gets a suffix: contour, then contour.1. shared has a name, which is
    // joined with the layer name to N:Regular. That leaves three entries in the id map.
    for (const ovObject& o : {once, a, b, a, b, shared, shared})
        counter.appendObject(15, o);
    EXPECT_FALSE(once.hasProperty("id"));
    EXPECT_EQ(a.property("id").toString(), QString("contour"));
    EXPECT_EQ(b.property("id").toString(), QString("contour.1"));
    EXPECT_EQ(shared.property("id").toString(), QString("N:Regular"));
    EXPECT_EQ(counter.idMap().size(), 3);
}

TEST(ObjectRefsCounter, JsonReferencesUseTheIds)
{
    initStorage();
    ovObject root = sampleTree(5);
    tree(root)->children[0]; // the shared object is reached three times
    ovObject shared = tree(tree(root)->children[0])->shared;
    // Without an id left from elsewhere, the check after the count shows that the counter set it.
    shared.removeProperty("id");
    QMap<unsigned long long, QString> ids;
    {
        StorageInfo storage(5);
        ObjectRefsCounter counter(&storage);
        counter.appendObject(14, root);
        ids = counter.idMap();
    }
    EXPECT_EQ(shared.property("id").toString(), QString("elementdata"));
    QByteArray out;
    {
        StorageInfo storage(5);
        BlockWriterJSON w(&out, ids, &storage, nullptr, false);
        w.dictCreate(0);
        w.appendObject(14, root);
        w.dictClose();
        w.flush();
    }
    recordJson(out);
    // Of the three places that reach the shared object, the first holds its data and the other two
    // hold the id, hence 2.
    EXPECT_EQ(out.count("\"contour\":\"elementdata\""), 2) << out.constData();
    StorageInfo storage(5);
    BlockReaderQJSON r(out, &storage);
    int tag = 0;
    ASSERT_TRUE(r.dictOpen() && r.readTag(tag));
    ovObject back = r.readObject(60);
    ASSERT_TRUE(tree(back));
    EXPECT_EQ(tree(tree(back)->children[2])->shared, tree(tree(back)->children[0])->shared);
}

TEST(ShapesPropsCounter, TablesShareEqualEntries)
{
    ShapesPropsCounter c;
    QPen rgb(QColor(255, 0, 0), 2);
    // The same red as above in another colour model. QColor's own comparison tells the two apart,
    // so sharing index 0 needs a comparison by the resulting colour.
    QPen hsv(QColor::fromHsv(0, 255, 255), 2);
    EXPECT_EQ(c.penIndex(rgb), 0);
    EXPECT_EQ(c.penIndex(hsv), 0);
    EXPECT_EQ(c.penIndex(QPen(Qt::blue)), 1);
    EXPECT_EQ(c.colorIndex(QColor(1, 2, 3, 255)), 0);
    EXPECT_EQ(c.colorIndex(QColor(1, 2, 3, 128)), 1);
    // A fully transparent guideline colour gets -1 and no table entry, so the table keeps the two
    // entries that differ by alpha.
    EXPECT_EQ(c.guidelineColorIndex(QColor(1, 2, 3, 0)), -1);
    EXPECT_EQ(c.colors.size(), 2);
    EXPECT_EQ(c.brushIndex(QBrush(QColor::fromHsv(120, 255, 255))), c.brushIndex(QBrush(QColor(0, 255, 0))));

    StorageInfo storage(2);
    ovCollectMembersHelper::collectMembersIndexes(makeTree(), &storage);
    ASSERT_TRUE(storage.indices);
    EXPECT_TRUE(storage.indices->pens.isEmpty());
    ovCollectMembersHelper::collectShapesDataIndexes(makeTree(), &storage);
    EXPECT_EQ(storage.mappedCount(), 1);
}

} // namespace

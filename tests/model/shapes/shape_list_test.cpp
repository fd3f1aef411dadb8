// The list object that holds a composite's included shapes: its dependency links as parts come
// and go, changes reaching the content through it, comparison, reading and undo states.
#include "model/shapes/shapes_helpers.h"

#include "model/object/objectlistimpl.h"
#include "model/object/ovchangescontroller.h"
#include "model/shapes/ovshape.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"

#include <QDataStream>

#include <gtest/gtest.h>

namespace {

ts::Contour box(double x, double w = 10)
{
    ts::Contour c;
    c.addNode(ts::Node::On, ts::Point(x, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, 0));
    c.addNode(ts::Node::On, ts::Point(x + w, w));
    c.addNode(ts::Node::On, ts::Point(x, w));
    return c;
}

ovShape part(double x) { return ovShape(ts::Shape(box(x))); }

ovShape group(const QList<ovShape>& parts)
{
    ovShape g = ovShape::createInstance();
    g.setShapeBuilder(ovGroupShapesBuilder());
    g.include(parts, 0);
    return g;
}

ShapeDataImpl* dataOf(const ovShape& s) { return s.shapeData().shapeData(); }

ObjectListImpl<ovShape>* listOf(const ovShape& s) { return dataOf(s)->includes.list(); }

bool dependsOn(const ObjectImpl* on, const ObjectImpl* what)
{
    const auto* ext = on->extData();
    return ext && ext->dependencies.contains(const_cast<ObjectImpl*>(what));
}

int linksTo(const ObjectImpl* on, const ObjectImpl* what)
{
    const auto* ext = on->extData();
    return ext ? ext->dependencies.count(const_cast<ObjectImpl*>(what)) : 0;
}

class ShapeList : public ::testing::Test {
protected:
    void SetUp() override
    {
        shapestest::initStorage();
        ovChangesController::instance()->clearChanges();
    }
};

// Every operation that puts a part in or takes it out keeps the list's links equal to its
// members, and the content itself links to the list, never to the parts.
TEST_F(ShapeList, LinksFollowTheMembersThroughEveryOperation)
{
    ovShape a = part(0), b = part(20), c = part(40);
    ovShape g = group({a, b});
    auto check = [&](const char* step) {
        ObjectListImpl<ovShape>* list = listOf(g);
        for (const ovShape& s : {a, b, c}) {
            const bool member = list->members.contains(s);
            EXPECT_EQ(dependsOn(list, s.impl()), member) << step;
            EXPECT_FALSE(dependsOn(dataOf(g), s.impl())) << step;
        }
        EXPECT_TRUE(dependsOn(dataOf(g), list)) << step;
    };
    check("included");
    g.includeTo(0, c, 0);
    EXPECT_EQ(g.includesList(), (QList<ovShape>{c, a, b}));
    check("inserted at the back");
    g.eject(a);
    check("ejected");
    g.shapeData().clearIncludesList();
    EXPECT_TRUE(g.includesList().isEmpty());
    check("emptied");
    EXPECT_TRUE(a.isLive() && b.isLive() && c.isLive()) << "emptying releases nothing";
}

// A change of a part reaches the content (its caches go) through the list; once the part is
// ejected it no longer does.
TEST_F(ShapeList, ChangesOfAPartReachTheContentThroughTheList)
{
    ovShape a = part(0);
    ovShape g = group({a});
    auto* controller = ovChangesController::instance();
    controller->update(true);
    ShapeDataImpl* d = dataOf(g);
    d->ensurePaths();
    ASSERT_TRUE(d->pathsValid);
    a.changed();
    controller->update(true);
    EXPECT_FALSE(d->pathsValid) << "the part's change reached the composite's content";

    g.eject(a);
    controller->update(true);
    d->ensurePaths();
    ASSERT_TRUE(d->pathsValid);
    a.changed();
    controller->update(true);
    EXPECT_TRUE(d->pathsValid) << "an ejected part no longer reaches it";
}

TEST_F(ShapeList, ComparesPartsPositionByPosition)
{
    struct Case {
        const char* name;
        QList<double> left, right;
        bool equal;
    } cases[] = {
        {"both empty", {}, {}, true},
        {"same parts in the same order", {0, 20}, {0, 20}, true},
        {"same parts, other order", {0, 20}, {20, 0}, false},
        {"one more part", {0, 20}, {0, 20, 40}, false},
        {"a part moved", {0}, {1}, false},
    };
    for (const Case& k : cases) {
        QList<ovShape> l, r;
        for (double x : k.left)
            l.append(part(x));
        for (double x : k.right)
            r.append(part(x));
        ovShape gl = group(l), gr = group(r);
        EXPECT_EQ(listOf(gl)->isEqual(dataOf(gr)->includes), k.equal) << k.name;
        EXPECT_EQ(gl.shapeData().impl()->isEqual(gr.shapeData()), k.equal) << k.name;
    }
    ovObjectsList<ovShape> withNull = ovObjectsList<ovShape>::create({ovShape()});
    ovShape released = part(0);
    released.release();
    ovObjectsList<ovShape> withReleased = ovObjectsList<ovShape>::create({released});
    EXPECT_TRUE(withNull.list()->isEqual(withReleased)) << "a released part matches only a missing one";
    EXPECT_FALSE(withReleased.list()->isEqual(ovObjectsList<ovShape>::create({part(0)})));
}

// A list made from a list holds the same parts without links; reading a block that repeats a
// part keeps one link for it and drops the links of parts no longer listed.
TEST_F(ShapeList, ListsFromListsAndFromBlocks)
{
    ovShape a = part(0), b = part(20), c = part(40);
    ovObjectsList<ovShape> list = ovObjectsList<ovShape>::create({a, b});
    EXPECT_EQ(list.list()->members, (QList<ovShape>{a, b}));
    EXPECT_FALSE(dependsOn(list.impl(), a.impl()));
    list.list()->dependent(a.impl());
    list.list()->dependent(b.impl());

    StorageInfo storage(3);
    QByteArray bytes;
    {
        BlockWriterYKC w(&bytes, &storage, nullptr);
        for (const ovShape& s : {a, c, a})
            w.appendObject(2, s);
    }
    BlockReaderYKC r(&bytes, &storage);
    ASSERT_TRUE(list.list()->readDataBlock(r));
    EXPECT_EQ(list.list()->members, (QList<ovShape>{a, c, a}));
    EXPECT_EQ(linksTo(list.impl(), a.impl()), 1);
    EXPECT_EQ(linksTo(list.impl(), c.impl()), 1);
    EXPECT_FALSE(dependsOn(list.impl(), b.impl()));
}

// The undo state of the list holds its membership; the parts it names go into the state's
// map, and taking a part out later leaves the recorded bytes as they were.
TEST_F(ShapeList, HistoryStatesRecordTheMembership)
{
    ovShape a = part(0), b = part(20);
    ovShape g = group({a, b});
    ObjectListImpl<ovShape>* list = listOf(g);
    list->checkInitHistoryState(3);
    ASSERT_EQ(list->states().size(), 1);
    EXPECT_EQ(list->currentHistoryIndex(), 3u);
    const QByteArray recorded = list->states().front().data;
    EXPECT_FALSE(recorded.isEmpty());
    list->checkInitHistoryState(4);
    EXPECT_EQ(list->states().size(), 1) << "a list with a state gets no second initial one";
    g.eject(a);
    EXPECT_EQ(list->states().front().data, recorded);
    list->createHistoryState(5, 7, false);
    ASSERT_EQ(list->states().size(), 2);
    EXPECT_NE(list->states().back().data, recorded);
}

// Copies of a composite hold copies of the parts, linked to the copy's own list; releasing
// content lets go of its parts and unlinks them.
TEST_F(ShapeList, ClonesLinkTheirOwnPartsAndReleaseUnlinks)
{
    ovShape a = part(0), b = part(20);
    ovShape g = group({a, b});
    ovShape copy(g.impl()->clone());
    ObjectListImpl<ovShape>* mine = listOf(g);
    ObjectListImpl<ovShape>* theirs = listOf(copy);
    ASSERT_NE(mine, theirs);
    ASSERT_EQ(theirs->members.size(), 2);
    for (const ovShape& s : theirs->members) {
        EXPECT_FALSE(mine->members.contains(s));
        EXPECT_TRUE(dependsOn(theirs, s.impl()));
    }
    EXPECT_TRUE(mine->isEqual(dataOf(copy)->includes));

    const QList<ovShape> parts = theirs->members;
    ovShapeData content = copy.shapeData();
    content.release();
    EXPECT_TRUE(theirs->members.isEmpty());
    for (const ovShape& s : parts) {
        EXPECT_FALSE(s.isLive());
        EXPECT_FALSE(dependsOn(theirs, s.impl()));
    }
}

} // namespace

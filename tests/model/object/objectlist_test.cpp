// Object lists and state objects: reading members back with their dependency links, equality,
// traversal and the membership state.
#include "model/object/objectlistimpl.h"
#include "model/object/ovstate.h"
#include "model/storage/blockreaderykc.h"
#include "model/storage/blockwriterykc.h"
#include "model/storage/storageinfo.h"
#include "model/object/storageinfokeeper.h"

#include "model/histtoy.h"
#include "model/model_test_helpers.h"

#include <gtest/gtest.h>

using namespace modeltest;

namespace {

class ObjectList : public ::testing::Test {
protected:
    void SetUp() override { initStorage(); }
};

// Gives null when the implementation is not a list of this type. The callers use the result
// unchecked, so they must pass real lists.
ObjectListImpl<ovObject>* listOf(const ovObject& o) { return dynamic_cast<ObjectListImpl<ovObject>*>(o.impl()); }

// A list without the extra-data record has no dependencies, so the missing record counts as no
// link. Only the direction from list to member is examined.
bool dependsOn(const ovObject& list, const ovObject& member)
{
    const auto* ext = list.impl()->extData();
    return ext && ext->dependencies.contains(member.impl());
}

// Reads the list's data from a snapshot-mode block in which the given objects are written
// by identity (an empty handle writes an empty object dictionary).
void readMembers(const ovObject& list, const QList<ovObject>& stored)
{
    // Writer and reader share this storage info, and the objects passed in stay alive through
    // their handles until the reading is done.
    StorageInfo s(3);
    QByteArray bytes;
    {
        // The inner scope ends the writer before the reader opens the same bytes.
        BlockWriterYKC w(&bytes, &s, nullptr);
        for (const ovObject& o : stored) {
            if (o.isNull()) {
                // The empty dictionary uses the same tag as a real member, so a null keeps its
                // position in the list.
                w.dictCreate(2);
                w.dictClose();
            } else {
                w.appendObject(2, o);
            }
        }
    }
    BlockReaderYKC r(&bytes, &s);
    listOf(list)->readDataBlock(r);
}

TEST_F(ObjectList, ReadingKeepsLinksOfKeptMembersAndDropsTheRest)
{
    ovObject a = makeToy("a"), b = makeToy("b"), c = makeToy("c");
    ovObjects list;
    readMembers(list, {a, b});
    EXPECT_TRUE(dependsOn(list, a));
    EXPECT_TRUE(dependsOn(list, b));
    // The second read replaces the members instead of adding to them. From {a, b} to {a, null, a,
    // c}, the link to b goes, c gains one, and a keeps its link although it now appears twice.
    readMembers(list, {a, ovObject(), a, c});
    EXPECT_EQ(list.members(), (QList<ovObject>{a, ovObject(), a, c}));
    EXPECT_TRUE(dependsOn(list, a));
    EXPECT_FALSE(dependsOn(list, b));
    EXPECT_TRUE(dependsOn(list, c));
    // With no members left there are no links either, and the list gives up its record.
    readMembers(list, {});
    EXPECT_EQ(list.size(), 0);
    EXPECT_EQ(list.impl()->extData(), nullptr);
}

TEST_F(ObjectList, EqualityTreatsReleasedAsNull)
{
    ovObject live = makeToy("x"), released = makeToy("x");
    released.release();
    ovObjects withNull, withReleased, withLive;
    withNull.append(ovObject());
    withReleased.append(released);
    withLive.append(live);
    // Both lists have one entry, and the released toy compares like the null handle even though
    // its handle still points to an object.
    EXPECT_TRUE(withNull.impl()->isEqual(withReleased));
    EXPECT_FALSE(withNull.impl()->isEqual(withLive));
    EXPECT_TRUE(ovObjects().impl()->isEqual(ovObjects()));
    EXPECT_FALSE(ovObjects().impl()->isEqual(ovObject()));
    // This other list is empty too, yet it is unequal, so matching contents alone do not make two
    // lists equal.
    EXPECT_FALSE(ovObjects().impl()->isEqual(ovObject(new ObjectListImpl<ovObject>)));
}

// Asks to stop during its first visit and records the labels it sees, so it works only on toys.
class Recorder : public Visitor {
public:
    Recorder() : Visitor(0) {}
    void visit(ovObject* o) override
    {
        seen << toy(*o)->label;
        if (seen.size() == 1)
            stop = true;
    }
    QStringList seen;
};

TEST_F(ObjectList, StopOnlyPreventsTheDescent)
{
    ovObjects list;
    ovObject released = makeToy("gone");
    released.release();
    list.append(makeToy("first"));
    list.append(released);
    list.append(makeToy("second"));
    Recorder r;
    listOf(list)->accept(&r);
    // The second label still appears: the flag set at the first member does not end the loop over
    // its siblings. The released member is passed over without a visit.
    EXPECT_EQ(r.seen, (QStringList{"first", "second"}));
}

TEST_F(ObjectList, MembershipStateCarriesIdentitiesOnly)
{
    StorageInfoKeeper::instance()->setActiveHistoryStorages(77);
    ovObject a = makeToy("member data");
    ovObjects list;
    list.append(a);
    auto* l = listOf(list);
    // Starting the list's history also starts that of its members, which is why the toy has a
    // state although it was never addressed directly.
    l->checkInitHistoryState(5);
    ASSERT_EQ(l->states().size(), 1);
    EXPECT_EQ(l->states()[0].index, 5u);
    EXPECT_EQ(l->currentHistoryIndex(), 5u);
    EXPECT_EQ(toy(a)->states().size(), 1u) << "members get their own first state";
    EXPECT_EQ(l->states()[0].data.count(QByteArray::fromHex("006d0065006d")), 0);
    // State 5 was taken with one member. Returning to it after this append succeeds but leaves
    // two, so restoring does not undo changes to the membership.
    list.append(makeToy());
    l->createHistoryState(6, 0, false);
    EXPECT_TRUE(l->restoreHistoryState(5));
    EXPECT_EQ(list.size(), 2) << "the membership state reads nothing back";
    // The fixture has no TearDown, so the test itself clears the storage it made active.
    StorageInfoKeeper::instance()->clearStorages(77);
}

TEST_F(ObjectList, ReleaseReleasesTheMembers)
{
    ovObject a = makeToy("a");
    ovObjects list;
    list.append(a);
    list.release();
    // The handle kept here still holds the object, which makes the released mark readable after
    // the list has let go.
    EXPECT_TRUE(a.impl()->isReleased());
}

TEST_F(ObjectList, StateValues)
{
    // Each entry is a tag and a value, written in order. Every state starts at 1, so an expected
    // value of 1 means that reading changed nothing. In the first case 4 is overwritten by 9. In
    // the second the leading tag -16 makes the read fail, and the 4 behind it is not taken over.
    // An empty block counts as success.
    struct {
        const char* name;
        std::vector<std::pair<int, unsigned>> entries;
        bool ok;
        unsigned value;
    } cases[] = {{"two state entries keep the second", {{-32, 4}, {-32, 9}}, true, 9},
                 {"another tag first", {{-16, 3}, {-32, 4}}, false, 1},
                 {"empty", {}, true, 1}};
    for (const auto& c : cases) {
        QByteArray bytes;
        {
            // Plain numbers refer to no objects, so writer and reader work here without storage
            // info.
            BlockWriterYKC w(&bytes, nullptr, nullptr);
            for (auto e : c.entries)
                w.appendValueNoDefault(e.first, e.second);
        }
        ovState st(1);
        BlockReaderYKC r(&bytes, nullptr);
        EXPECT_EQ(st.impl()->readDataBlock(r), c.ok) << c.name;
        EXPECT_EQ(st.value(), c.value) << c.name;
    }
}

} // namespace

// Object handles: identities unique for the run, the registry of live objects, weak handles and
// handles copied and dropped on other threads.
#include "model/object/ovobject.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>
#include <utility>
#include <vector>

namespace {

// The inner block ends the life of both handles, so the object dies while its identity and address
// stay behind for comparison.
TEST(ObjectHandle, IdentityOfADeadObjectResolvesToNothing)
{
    objId id = 0;
    // Compared as a plain value after the object is gone, so it must not be dereferenced.
    const void* address = nullptr;
    {
        ovObject o(new ObjectImpl);
        id = o.identity();
        address = o.impl();
        EXPECT_TRUE(ovObject::haveObject(id));
        ovObject back(id);
        EXPECT_EQ(back, o);
        // Resolving an identity yields a strong handle: one reference for o, one for back.
        EXPECT_EQ(o.refcnt(), 2);
    }
    EXPECT_FALSE(ovObject::haveObject(id));
    EXPECT_TRUE(ovObject(id).isNull());
    // New objects, probably on the same memory, never answer for the old identity.
    std::vector<ovObject> fresh;
    for (int i = 0; i < 64; ++i)
        fresh.emplace_back(new ObjectImpl);
    bool reused = false;
    for (const ovObject& f : fresh) {
        EXPECT_NE(f.identity(), id);
        reused = reused || f.impl() == address;
    }
    EXPECT_TRUE(ovObject(id).isNull());
    EXPECT_FALSE(ovObject::haveObject(0));
    (void)reused;
}

// Enough objects for every part of the registry to grow twice, dropped in a shuffled order while
// new ones come: each live identity keeps answering with its object, each dead one with nothing.
TEST(ObjectHandle, TheRegistryAnswersForEveryIdentityThroughGrowthAndDrops)
{
    // Objects alive before the test are counted too, so later counts are taken as a difference
    // from this one.
    const int baseline = ObjectImpl::liveCount();
    std::mt19937 random(7);
    std::vector<ovObject> live;
    // liveIds runs parallel to live: index i means the same object in both. The raw pointers hold
    // no reference.
    std::vector<std::pair<objId, const ObjectImpl*>> liveIds, deadIds;
    const auto make = [&](int n) {
        for (int i = 0; i < n; ++i) {
            live.emplace_back(new ObjectImpl);
            liveIds.emplace_back(live.back().identity(), live.back().impl());
        }
    };
    // An ASSERT that fails in here returns from the lambda, not from the test.
    const auto check = [&] {
        ASSERT_EQ(ObjectImpl::liveCount() - baseline, int(live.size()));
        for (const auto& l : liveIds) {
            ASSERT_TRUE(ObjectImpl::isAllocated(l.first, l.second)) << l.first;
            // The temporary handle gives its reference back at the end of the statement, so
            // checking leaves the counts as they were.
            ASSERT_EQ(ovObject(l.first).impl(), l.second) << l.first;
        }
        for (const auto& d : deadIds) {
            ASSERT_FALSE(ovObject::haveObject(d.first)) << d.first;
            ASSERT_TRUE(ovObject(d.first).isNull()) << d.first;
        }
    };
    // 38400 objects at first. Round 0 drops 19200 and adds 9600, leaving 28800; round 1 leaves
    // 24000.
    make(64 * 600);
    check();
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE(round);
        std::vector<size_t> order(live.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::shuffle(order.begin(), order.end(), random);
        // The first half of a shuffled index list is a random half without duplicates.
        order.resize(order.size() / 2);
        std::vector<bool> dropped(live.size(), false);
        for (size_t i : order) {
            // The slot held the sole reference, so the object dies here. The emptied slot stays,
            // which keeps the remaining indices valid.
            live[i] = ovObject();
            dropped[i] = true;
            deadIds.push_back(liveIds[i]);
        }
        size_t kept = 0;
        for (size_t i = 0; i < live.size(); ++i)
            if (!dropped[i]) {
                // kept never passes i, so no unread slot is overwritten. Until the first dropped
                // slot the two are equal, and the handle must survive assignment to itself.
                live[kept] = live[i];
                liveIds[kept++] = liveIds[i];
            }
        // Cuts off the leftover copies at the tail; without this, objects moved forward would keep
        // an extra reference.
        live.resize(kept);
        liveIds.resize(kept);
        check();
        make(64 * 150);
        check();
    }
    live.clear();
    EXPECT_EQ(ObjectImpl::liveCount(), baseline);
}

TEST(ObjectHandle, PullAndPushKeepTheObjectAliveAcrossAnIdentity)
{
    objId id = 0;
    {
        ovObject o(new ObjectImpl);
        id = o.pullId();
        // One handle but two references: pullId took one for the identity, and it outlives the
        // block.
        EXPECT_EQ(o.refcnt(), 2);
    }
    ovObject back(id);
    ASSERT_FALSE(back.isNull());
    // back made the count 2 again; pushId returns the reference pullId took, leaving that of back.
    back.pushId();
    EXPECT_EQ(back.refcnt(), 1);
}

TEST(ObjectHandle, WeakHandles)
{
    ovObject strong(new ObjectImpl);
    ovObject weak(strong);
    // Turning the handle weak gives up the reference it took as a copy, so the count falls from 2
    // to 1.
    weak.setWeakRef(true);
    EXPECT_EQ(strong.refcnt(), 1);
    ovObject copy(weak);
    EXPECT_EQ(strong.refcnt(), 2); // a copy of a weak handle is strong
    // Drops the strong copy; otherwise it would keep the object alive when strong is emptied
    // below.
    copy = ovObject();
    ovObject target(strong);
    target.setWeakRef(true);
    ovObject other(new ObjectImpl);
    target = other; // stays weak, takes no reference
    EXPECT_EQ(other.refcnt(), 1);
    EXPECT_EQ(target, other);
    strong = ovObject();
    EXPECT_TRUE(weak.isNull()); // gone: reads as empty, never as freed memory
    EXPECT_FALSE(weak.isLive());
    EXPECT_EQ(weak.identity(), 0u);
    EXPECT_TRUE(ovObject(weak).isNull());
}

TEST(ObjectHandle, HandlesCopiedAndDroppedOnOtherThreads)
{
    std::vector<ovObject> shared;
    for (int i = 0; i < 32; ++i)
        shared.emplace_back(new ObjectImpl);
    std::vector<objId> ids;
    for (const ovObject& o : shared)
        ids.push_back(o.identity());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&shared, &ids] {
            for (int round = 0; round < 2000; ++round) {
                ovObject copy = shared[round % shared.size()];
                // 7 and 32 share no factor, so the lookups reach every identity, mostly a
                // different object from the one copied: round 5 copies index 5 and looks up 35 %
                // 32 = 3.
                ovObject again(ids[(round * 7) % ids.size()]);
                ovObject fresh(new ObjectImpl);
                // shared holds a reference to each object until the threads are joined, so a
                // lookup must not come back empty.
                EXPECT_FALSE(again.isNull());
            }
        });
    }
    // The main thread creates and drops objects at the same time, so five threads work on the
    // registry.
    for (int round = 0; round < 2000; ++round) {
        ovObject made(new ObjectImpl);
        made.setName("main");
    }
    for (std::thread& t : threads)
        t.join();
    // A lost or doubled count change in any thread would leave something other than the one
    // reference of shared.
    for (const ovObject& o : shared)
        EXPECT_EQ(o.refcnt(), 1);
}

} // namespace

// Object handles: identities unique for the run, the registry of live objects, weak handles and
// handles copied and dropped on other threads.
#include "model/ovobject.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

TEST(ObjectHandle, IdentityOfADeadObjectResolvesToNothing)
{
    objId id = 0;
    const void* address = nullptr;
    {
        ovObject o(new ObjectImpl);
        id = o.identity();
        address = o.impl();
        EXPECT_TRUE(ovObject::haveObject(id));
        ovObject back(id);
        EXPECT_EQ(back, o);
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

TEST(ObjectHandle, PullAndPushKeepTheObjectAliveAcrossAnIdentity)
{
    objId id = 0;
    {
        ovObject o(new ObjectImpl);
        id = o.pullId();
        EXPECT_EQ(o.refcnt(), 2);
    }
    ovObject back(id);
    ASSERT_FALSE(back.isNull());
    back.pushId();
    EXPECT_EQ(back.refcnt(), 1);
}

TEST(ObjectHandle, WeakHandles)
{
    ovObject strong(new ObjectImpl);
    ovObject weak(strong);
    weak.setWeakRef(true);
    EXPECT_EQ(strong.refcnt(), 1);
    ovObject copy(weak);
    EXPECT_EQ(strong.refcnt(), 2); // a copy of a weak handle is strong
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
                ovObject again(ids[(round * 7) % ids.size()]);
                ovObject fresh(new ObjectImpl);
                EXPECT_FALSE(again.isNull());
            }
        });
    }
    for (int round = 0; round < 2000; ++round) {
        ovObject made(new ObjectImpl);
        made.setName("main");
    }
    for (std::thread& t : threads)
        t.join();
    for (const ovObject& o : shared)
        EXPECT_EQ(o.refcnt(), 1);
}

} // namespace

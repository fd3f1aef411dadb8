// Block pools, arrays and heaps of the overlap engine, and its small list arithmetic.
#include <algorithm>
#include <atomic>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tessaron/geometry/Overlap.h"
#include "tessaron/geometry/OverlapMemory.h"

using namespace ts;

namespace {

// Checks the engine's block pool, one-based array, smallest-first heap and scaled list addition at
// their limits. Refused operations throw OverlapFailure; failureOf() runs a call and returns the
// code of that exception, or 0 if nothing is thrown, so both outcomes compare as plain integers.
// Each test builds its own objects; the thread test also reads the process-wide block counter and
// therefore measures against its starting value.
int failureOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const OverlapFailure& e) {
        return e.code;
    }
    return 0;
}

} // namespace

TEST(OverlapMemory, PoolServesUpTo4088Bytes)
{
    MemPool pool;
    EXPECT_EQ(pool.used, pool.block_size); // a fresh pool opens a block on its first request
    EXPECT_EQ(failureOf([&] { pool.alloc(4088); }), 0);
    EXPECT_EQ(pool.blocks, 1);
    EXPECT_EQ(failureOf([&] { pool.alloc(4089); }), OVERLAP_BIG_REQUEST);
    // A full block: the next request opens another, carved from its start.
    void* p = pool.alloc(16);
    EXPECT_EQ(pool.blocks, 2);
    // used counts the bytes handed out, without the 8 bytes in front of them at the block's head;
    // so 24 more bytes start at head + 8 + 16.
    EXPECT_EQ(pool.used, 16u);
    EXPECT_EQ(static_cast<char*>(p), pool.head + 8);
    void* q = pool.alloc(24);
    EXPECT_EQ(static_cast<char*>(q), pool.head + 8 + 16);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(q) % 8, 0u);
    pool.empty();
    EXPECT_EQ(pool.blocks, 0);
    // Back in the fresh state: used equals block_size again, which makes the next request open a
    // block.
    EXPECT_EQ(pool.used, pool.block_size);
}

TEST(OverlapMemory, GlobalBlockCountIsSafeAcrossThreads)
{
    const int32_t before = MemPool::_globalBlockCounter.load();
    std::vector<std::thread> threads;
    std::atomic<int> peak{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int round = 0; round < 200; ++round) {
                MemPool pool;
                // Two requests of 2048 need 4096 bytes, more than the 4088 a block can serve, so
                // 50 requests take 50 blocks.
                for (int i = 0; i < 50; ++i)
                    pool.alloc(2048);
                // Read while this thread's pool still holds its 50 blocks, so whichever thread
                // stores peak last, the value is at least before + 50.
                int now = MemPool::_globalBlockCounter.load();
                if (now > peak.load())
                    peak = now;
            }
        });
    for (std::thread& t : threads)
        t.join();
    // Each pool is destroyed at the end of its round and must give back all it counted; a lost
    // update between threads would leave a difference.
    EXPECT_EQ(MemPool::_globalBlockCounter.load(), before);
    EXPECT_GE(peak.load(), before + 50);
}

TEST(OverlapMemory, ArrayIsOneBasedAndGrowsBy1024)
{
    oArray<int> a;
    a.append(7);
    EXPECT_EQ(a.len, 1);
    EXPECT_EQ(a.capacity, 1024);
    EXPECT_EQ(a[1], 7);
    EXPECT_EQ(a[0], 0);
    for (int i = 2; i <= 3000; ++i)
        a.append(i);
    // Three steps of 1024 hold 3000 entries, and the value at index 1 has to survive the two later
    // growths.
    EXPECT_EQ(a.capacity, 3072);
    EXPECT_EQ(a[3000], 3000);
    EXPECT_EQ(a[1], 7);
}

TEST(OverlapMemory, ArrayCapacityStopsBeforeThe32BitLimit)
{
    oArray<int> a;
    // Set by hand so that no huge array is needed: adding 1024 to INT32_MAX - 1000 passes the
    // limit by 24.
    a.len = INT32_MAX - 1000;
    a.capacity = INT32_MAX - 1000; // pretend: the next entry needs growth past the limit
    EXPECT_EQ(failureOf([&] { a.expand(); }), OVERLAP_ARRAY_LIMIT);
    // Restores the counters of an empty array before a is destroyed.
    a.capacity = 0;
    a.len = 0;
}

TEST(OverlapMemory, HeapGivesSmallestKeyFirst)
{
    oHeap<int> h;
    std::vector<int> items(100);
    // Includes a duplicate, negatives and values beyond 32 bits, which would come out in the wrong
    // order if keys were narrowed.
    const int64_t keys[] = {50, -3, 7, 7, 1000000000000LL, 0, -99999999999LL, 42};
    for (size_t i = 0; i < sizeof keys / sizeof keys[0]; ++i)
        h.put(keys[i], &items[i]);
    std::vector<int64_t> out;
    while (!h.empty()) {
        out.push_back(h.peek());
        h.get();
    }
    std::vector<int64_t> sorted(std::begin(keys), std::end(keys));
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(out, sorted);
    EXPECT_EQ(failureOf([&] { h.get(); }), OVERLAP_EMPTY_HEAP);
    EXPECT_EQ(failureOf([&] { h.peek(); }), OVERLAP_EMPTY_HEAP);
}

TEST(DoublesMath, AppendAddsScaledEntriesOfEqualLengthLists)
{
    struct Case {
        std::vector<double> a, b;
        double f;
        std::vector<double> want;
    };
    // In the first case 1 + 0.5 * 10 = 6, 2 + 0.5 * 20 = 12 and 3 + 0.5 * 30 = 18.
    const Case cases[] = {
        {{1, 2, 3}, {10, 20, 30}, 0.5, {6, 12, 18}},
        {{1, 2, 3}, {10, 20}, 0.5, {1, 2, 3}}, // lengths differ: unchanged
        {{}, {}, 2, {}},                       // empty: unchanged
        {{-1}, {4}, -0.25, {-2}},
    };
    for (const Case& c : cases) {
        DoublesMath d;
        d.assign(c.a.begin(), c.a.end());
        DoublesMath& r = d.append(c.b, c.f);
        // append() returns the list itself, so calls can be chained.
        EXPECT_EQ(&r, &d);
        EXPECT_EQ(std::vector<double>(d), c.want);
    }
}

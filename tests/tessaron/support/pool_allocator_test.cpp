#include "tessaron/support/PoolAllocator.h"

#include <gtest/gtest.h>

#include <list>
#include <numeric>
#include <thread>
#include <vector>

namespace {

struct Item {
    double x = 0, y = 0;
    int tag = 0;
};
using Items = std::list<Item, ts::PoolAllocator<Item>>;

TEST(PoolAllocator, ListsKeepTheirElementsThroughInsertEraseAndSplice)
{
    Items a, b;
    for (int i = 0; i < 5000; ++i) a.push_back({double(i), -double(i), i});
    for (auto it = a.begin(); it != a.end();) it = (it->tag % 3 == 0) ? a.erase(it) : std::next(it);
    auto mid = std::next(a.begin(), 100);
    b.splice(b.end(), a, a.begin(), mid); // pooled blocks move between lists without copying
    EXPECT_EQ(b.size(), 100u);
    EXPECT_EQ(a.size() + b.size(), 5000u - 1667u);
    int expect = 1;
    for (const Item& it : b) {
        EXPECT_EQ(it.tag, expect);
        EXPECT_EQ(it.x, double(expect));
        expect += (expect % 3 == 1) ? 1 : 2;
    }
    Items c = b; // copies allocate their own blocks
    b.clear();
    EXPECT_EQ(c.size(), 100u);
    EXPECT_EQ(c.front().tag, 1);
}

TEST(PoolAllocator, FreedBlocksAreReusedAlsoAcrossThreads)
{
#ifdef ORVANTA_POOL_OFF
    GTEST_SKIP() << "the pool is off under AddressSanitizer";
#else
    // Warm up so that the figures below measure reuse, not first use.
    {
        Items warm(20000);
    }
    std::size_t before = ts::pool::blocksMade();
    for (int round = 0; round < 20; ++round) {
        Items made;
        // Made on a worker, freed here: the blocks must come back into circulation.
        std::thread t([&] {
            for (int i = 0; i < 20000; ++i) made.push_back({});
        });
        t.join();
        made.clear();
        Items again(20000);
    }
    // Without reuse 20 rounds would need 40 x 20,000 new blocks.
    EXPECT_LT(ts::pool::blocksMade() - before, 3u * 20000u);
#endif
}

TEST(PoolAllocator, ThreadsAllocatingAndFreeingAtOnceKeepTheirData)
{
    std::vector<std::thread> threads;
    std::vector<long> sums(8, 0);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &sums] {
            long sum = 0;
            for (int round = 0; round < 50; ++round) {
                Items l;
                for (int i = 0; i < 2000; ++i) l.push_back({0, 0, t * 100000 + i});
                for (const Item& it : l) sum += it.tag - t * 100000;
            }
            sums[t] = sum;
        });
    }
    for (auto& th : threads) th.join();
    for (long s : sums) EXPECT_EQ(s, 50L * (1999L * 2000L / 2));
}

} // namespace

#include "tessaron/support/PoolAllocator.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace ts::pool {

namespace {

constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlab = 64 * 1024;
constexpr int kBatch = 256;        // blocks moved between a thread and the store at once
constexpr int kKeep = 2 * kBatch;  // a thread hands a batch back when it holds more than this

struct Block {
    Block* next;
};

struct Batch {
    Block* head;
    int count;
};

// The shared store: batches of free blocks per size class. Never destroyed, so that lists living
// in static objects can still free their elements while the program ends.
struct Store {
    std::mutex lock;
    std::vector<Batch> batches[kClasses];
    std::atomic<std::size_t> made{0};
};

Store& store()
{
    static Store* s = new Store;
    return *s;
}

// Per-thread free lists: plain data, so that it stays usable after the thread's destructors ran.
struct Cache {
    Block* head[kClasses];
    int count[kClasses];
    // The untouched rest of the thread's newest slab of each size: blocks are cut from it only when
    // asked for, so a fresh slab is written once, by the element built in it.
    char* fresh[kClasses];
    char* freshEnd[kClasses];
    bool registered;
    bool gone;
};
thread_local Cache tCache;

void flush(Cache& c, std::size_t k, int keep)
{
    Store& s = store();
    while (c.count[k] > keep) {
        int n = c.count[k] - keep < kBatch ? c.count[k] - keep : kBatch;
        Block* head = c.head[k];
        Block* tail = head;
        for (int i = 1; i < n; ++i) tail = tail->next;
        c.head[k] = tail->next;
        tail->next = nullptr;
        c.count[k] -= n;
        std::lock_guard<std::mutex> g(s.lock);
        s.batches[k].push_back({head, n});
    }
}

// Returns a thread's blocks to the store when the thread ends.
struct Flusher {
    bool armed = false;
    ~Flusher()
    {
        for (std::size_t k = 0; k < kClasses; ++k) flush(tCache, k, 0);
        tCache.gone = true;
    }
};
thread_local Flusher tFlusher;

void refill(Cache& c, std::size_t k)
{
    Store& s = store();
    {
        std::lock_guard<std::mutex> g(s.lock);
        if (!s.batches[k].empty()) {
            Batch b = s.batches[k].back();
            s.batches[k].pop_back();
            c.head[k] = b.head;
            c.count[k] = b.count;
            return;
        }
    }
    // Slabs are never freed: their blocks circulate for the rest of the process.
    auto* slab = static_cast<char*>(std::malloc(kSlab));
    if (!slab) throw std::bad_alloc();
    c.fresh[k] = slab;
    c.freshEnd[k] = slab + kSlab - kSlab % ((k + 1) * kGrain);
    s.made += kSlab / ((k + 1) * kGrain);
}

} // namespace

void* take(std::size_t size)
{
    std::size_t k = (size + kGrain - 1) / kGrain - 1;
    Cache& c = tCache;
    if (!c.registered && !c.gone) {
        c.registered = true;
        tFlusher.armed = true; // the first use registers the flusher's run at thread end
    }
    if (!c.head[k]) {
        if (c.fresh[k] == c.freshEnd[k]) refill(c, k);
        if (!c.head[k]) {
            void* b = c.fresh[k];
            c.fresh[k] += (k + 1) * kGrain;
            return b;
        }
    }
    Block* b = c.head[k];
    c.head[k] = b->next;
    --c.count[k];
    return b;
}

void give(void* block, std::size_t size) noexcept
{
    if (!block) return;
    std::size_t k = (size + kGrain - 1) / kGrain - 1;
    Cache& c = tCache;
    auto* b = static_cast<Block*>(block);
    if (c.gone) {
        // The thread is ending: straight back to the store.
        b->next = nullptr;
        Store& s = store();
        std::lock_guard<std::mutex> g(s.lock);
        s.batches[k].push_back({b, 1});
        return;
    }
    b->next = c.head[k];
    c.head[k] = b;
    ++c.count[k];
    if (c.count[k] > kKeep) flush(c, k, kBatch);
}

std::size_t blocksMade()
{
    return store().made.load();
}

} // namespace ts::pool

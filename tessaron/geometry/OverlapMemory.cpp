// Block pools of the overlap engine.
#include "tessaron/geometry/OverlapMemory.h"

namespace ts {

unsigned MemPool::_defaultSize = 4096;
std::atomic<int32_t> MemPool::_globalBlockCounter{0};

// Serves zeroed memory from the newest block only. With 4000 bytes used, a request for 96 would
// pass 4088, so a new block is opened and the last 88 bytes stay unused. Sizes are not rounded:
// callers must ask for multiples of 8 to keep records aligned.
void* MemPool::alloc(unsigned n)
{
    if (n > max_request)
        throw OverlapFailure{OVERLAP_BIG_REQUEST};
    if (head && used + n <= max_request) {
        void* p = head + 8 + used;
        used += n;
        return p;
    }
    // Each block's first 8 bytes link it to the block before it.
    char* block = static_cast<char*>(std::calloc(1, block_size));
    if (!block)
        throw OverlapFailure{OVERLAP_NO_MEMORY};
    std::memcpy(block, &head, sizeof head);
    head = block;
    ++blocks;
    // Relaxed order is enough for a plain count that guards no other data.
    _globalBlockCounter.fetch_add(1, std::memory_order_relaxed);
    used = n;
    return head + 8;
}

void MemPool::empty()
{
    int32_t freed = 0;
    while (head) {
        char* prev = nullptr;
        std::memcpy(&prev, head, sizeof prev);
        std::free(head);
        head = prev;
        ++freed;
    }
    blocks -= freed;
    if (freed)
        _globalBlockCounter.fetch_sub(freed, std::memory_order_relaxed);
    used = block_size;
}

} // namespace ts

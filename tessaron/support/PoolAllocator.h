// Small fixed-size blocks for the elements of node and hint lists. A large font holds millions of
// list elements; taking them from a block pool instead of the general heap saves the per-block
// header and most of the cost of allocating and freeing them.
//
// Each thread keeps its own free lists and trades batches of blocks with a shared store, so blocks
// freed on another thread than the one that made them are reused rather than lost. Blocks go back
// to the pool, not to the system: a closed font's memory serves the next one.
//
// Under AddressSanitizer the allocator hands every request to the general heap, so that a
// use-after-free of a node is still reported.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

#if defined(__SANITIZE_ADDRESS__)
#define ORVANTA_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVANTA_POOL_OFF 1
#endif
#endif

namespace ts {

namespace pool {
constexpr std::size_t kGrain = 8;
constexpr std::size_t kLargest = 256; // larger elements go to the general heap

void* take(std::size_t size);
void give(void* block, std::size_t size) noexcept;
// Blocks of all sizes held by the pool (in use or free), for tests and diagnostics.
std::size_t blocksMade();
} // namespace pool

template <class T>
class PoolAllocator {
public:
    using value_type = T;
    using is_always_equal = std::true_type;
    using propagate_on_container_move_assignment = std::true_type;

    PoolAllocator() noexcept = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) noexcept {}

    T* allocate(std::size_t n)
    {
#ifndef ORVANTA_POOL_OFF
        if (n == 1 && sizeof(T) <= pool::kLargest && alignof(T) <= pool::kGrain)
            return static_cast<T*>(pool::take(sizeof(T)));
#endif
        return std::allocator<T>().allocate(n);
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
#ifndef ORVANTA_POOL_OFF
        if (n == 1 && sizeof(T) <= pool::kLargest && alignof(T) <= pool::kGrain) {
            pool::give(p, sizeof(T));
            return;
        }
#endif
        std::allocator<T>().deallocate(p, n);
    }
};

template <class T, class U>
bool operator==(const PoolAllocator<T>&, const PoolAllocator<U>&) noexcept
{
    return true;
}
template <class T, class U>
bool operator!=(const PoolAllocator<T>&, const PoolAllocator<U>&) noexcept
{
    return false;
}

} // namespace ts

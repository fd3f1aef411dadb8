// Memory of the overlap engine: block pools for its many small records, 1-based growable arrays,
// a binary min-heap, and the failure codes raised inside the pipeline.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

namespace ts {

// Result codes of the overlap engine; 0 is success.
enum OverlapCode : int {
    OVERLAP_OK = 0,
    OVERLAP_NO_MEMORY = 10001,     // a block or an array could not be allocated
    OVERLAP_BIG_REQUEST = 10002,   // a pool request above the largest a block can serve
    OVERLAP_EMPTY_HEAP = 10003,    // get or peek on an empty heap
    OVERLAP_ARRAY_LIMIT = 10005,   // an array capacity would pass the largest 32-bit integer
    OVERLAP_TOO_COMPLEX = 10006,   // a coordinate out of the grid's range, or a work limit passed
};

// Raised inside the pipeline and turned into a result code by the entry points; it never leaves them.
struct OverlapFailure {
    int code;
};

// A block allocator: records are carved from 4096-byte blocks and released only all at once.
class MemPool {
public:
    int32_t blocks = 0;
    unsigned max_request = 4088;
    char* head = nullptr;
    unsigned used;
    unsigned block_size;

    static unsigned _defaultSize;
    // Live blocks of all pools of the process; pools on different threads update it together.
    static std::atomic<int32_t> _globalBlockCounter;

    MemPool() : used(_defaultSize), block_size(_defaultSize) {}
    ~MemPool() { empty(); }
    MemPool(const MemPool&) = delete;
    MemPool& operator=(const MemPool&) = delete;

    void* alloc(unsigned n);
    void empty();

    // Records live in the blocks and are never destroyed one by one: they hold no resources.
    template <class T, class... A>
    T* make(A&&... args)
    {
        static_assert(sizeof(T) % 8 == 0, "pool records keep 8-byte alignment");
        static_assert(std::is_trivially_destructible<T>::value || std::is_polymorphic<T>::value,
                      "pool records are released without their destructors");
        return new (alloc(static_cast<unsigned>(sizeof(T)))) T(std::forward<A>(args)...);
    }
};

// A growable array used from entry 1 (entry 0 is never used), growing 1024 entries at a time.
template <class T>
class oArray {
    static_assert(std::is_trivially_copyable<T>::value, "array entries are moved by reallocation");

public:
    int32_t len = 0;
    T* items = nullptr;
    int32_t capacity = 0;

    oArray() = default;
    ~oArray() { std::free(items); }
    oArray(const oArray&) = delete;
    oArray& operator=(const oArray&) = delete;

    T& operator[](int32_t i) { return items[i]; }
    const T& operator[](int32_t i) const { return items[i]; }
    T& last() { return items[len]; }

    // Adds one entry at the end and answers it.
    T& expand()
    {
        if (len + 1 >= capacity) {
            if (capacity > INT32_MAX - 1024)
                throw OverlapFailure{OVERLAP_ARRAY_LIMIT};
            int32_t grown = capacity + 1024;
            void* p = std::realloc(items, static_cast<size_t>(grown) * sizeof(T));
            if (!p)
                throw OverlapFailure{OVERLAP_NO_MEMORY};
            items = static_cast<T*>(p);
            capacity = grown;
            std::memset(static_cast<void*>(&items[0]), 0, sizeof(T));
        }
        ++len;
        return items[len];
    }
    void append(const T& v) { expand() = v; }
    void clear() { len = 0; }
    void release()
    {
        std::free(items);
        items = nullptr;
        len = 0;
        capacity = 0;
    }
};

template <class T>
struct oHeapItem {
    int64_t key;
    T* item;
};

// Binary min-heap on keys; of equal keys, the one put first is not guaranteed to come out first.
template <class T>
class oHeap {
public:
    oArray<oHeapItem<T>> a;

    bool empty() const { return a.len == 0; }
    int32_t size() const { return a.len; }
    void clear() { a.clear(); }
    void release() { a.release(); }

    void put(int64_t k, T* item)
    {
        a.expand();
        int32_t i = a.len;
        while (i > 1 && a[i / 2].key > k) {
            a[i] = a[i / 2];
            i /= 2;
        }
        a[i] = oHeapItem<T>{k, item};
    }

    int64_t peek() const
    {
        if (a.len == 0)
            throw OverlapFailure{OVERLAP_EMPTY_HEAP};
        return a[1].key;
    }

    T* get()
    {
        if (a.len == 0)
            throw OverlapFailure{OVERLAP_EMPTY_HEAP};
        T* top = a[1].item;
        oHeapItem<T> moving = a[a.len];
        int32_t n = --a.len;
        int32_t i = 1;
        for (;;) {
            int32_t c = 2 * i;
            if (c > n)
                break;
            if (c + 1 <= n && a[c + 1].key < a[c].key)
                ++c;
            if (moving.key <= a[c].key)
                break;
            a[i] = a[c];
            i = c;
        }
        if (n > 0)
            a[i] = moving;
        return top;
    }
};

// Puts keyed entries in key order; entries of equal key keep the order in which they came.
template <class T>
void sortByKey(oArray<oHeapItem<T>>& list)
{
    if (list.len > 1)
        std::stable_sort(list.items + 1, list.items + list.len + 1,
                         [](const oHeapItem<T>& a, const oHeapItem<T>& b) { return a.key < b.key; });
}

} // namespace ts

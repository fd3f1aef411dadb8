// Shared counted holders and the growable array of the signing library's composite objects.
#pragma once

#include "tessaron/signing/Error.h"

#include <cstddef>
#include <utility>
#include <vector>

struct rsa_st;

namespace dsig {

// How a holder disposes of its object; the RSA key goes back to OpenSSL.
template <class T>
inline void refDelete(T* p)
{
    delete p;
}
void refDelete(rsa_st* p);

// A shared holder: the object, its count of references and whether the holder leaves the
// object alone when the last reference goes (an object whose lifetime is managed elsewhere).
template <class T>
class RefPtr {
    struct Holder {
        T* object;
        int refs;
        bool keep;
    };

public:
    RefPtr() = default;
    explicit RefPtr(T* object, bool keep = false) : h(object ? new Holder{object, 1, keep} : nullptr) {}
    template <class U>
    RefPtr(RefPtr<U> const& o) = delete;
    RefPtr(RefPtr const& o) : h(o.h)
    {
        if (h) ++h->refs;
    }
    RefPtr(RefPtr&& o) noexcept : h(o.h) { o.h = nullptr; }
    RefPtr& operator=(RefPtr o) noexcept
    {
        std::swap(h, o.h);
        return *this;
    }
    ~RefPtr() { release(); }

    void release()
    {
        if (!h) return;
        if (--h->refs == 0) {
            if (!h->keep) refDelete(h->object);
            delete h;
        }
        h = nullptr;
    }

    T* get() const { return h ? h->object : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    int refs() const { return h ? h->refs : 0; }

private:
    Holder* h = nullptr;
};

// A growable array with the library's rules: an index outside the array throws the plain
// integer -2, and shrinking gives memory back.
template <class T>
class DCOArray {
public:
    int count() const { return static_cast<int>(items.size()); }
    bool empty() const { return items.empty(); }

    T& operator[](int i)
    {
        if (i < 0 || i >= count()) throw -2;
        return items[static_cast<size_t>(i)];
    }
    T const& operator[](int i) const
    {
        if (i < 0 || i >= count()) throw -2;
        return items[static_cast<size_t>(i)];
    }

    void resize(int n)
    {
        if (n < 0) n = 0;
        items.resize(static_cast<size_t>(n));
        if (items.capacity() > items.size() + step) items.shrink_to_fit();
    }
    void resize_exact(int n)
    {
        resize(n);
        items.shrink_to_fit();
    }
    void del(int first, int n)
    {
        if (first < 0 || n < 0 || first > count()) throw -2;
        int last = first + n > count() ? count() : first + n;
        items.erase(items.begin() + first, items.begin() + last);
        resize(count());
    }
    void clear()
    {
        items.clear();
        items.shrink_to_fit();
    }
    // Appends one element as the library's builders do: grow by one, assign the new last.
    void append(T v)
    {
        resize(count() + 1);
        items.back() = std::move(v);
    }

    T* data() { return items.data(); }
    typename std::vector<T>::iterator begin() { return items.begin(); }
    typename std::vector<T>::iterator end() { return items.end(); }
    typename std::vector<T>::const_iterator begin() const { return items.begin(); }
    typename std::vector<T>::const_iterator end() const { return items.end(); }

private:
    static constexpr size_t step = 16;
    std::vector<T> items;
};

} // namespace dsig

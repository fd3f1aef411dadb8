// A string that costs one pointer while it is empty. Node and hint names are empty almost always,
// and a large font holds millions of nodes: a full std::string in each would be most of their size.
// Reads go through the std::string it holds (or a shared empty one); writes make it on demand.
#pragma once

#include <cstddef>
#include <ostream>
#include <string>
#include <utility>

namespace ts {

// Holds a pointer that is either null or the sole owner of a heap string, and offers the usual
// string operations on top of it. Reads pass through str(), which substitutes one shared empty
// string for null, so they never allocate. Whole-value writes pass through assign(), which frees
// the storage for empty input, while appends pass through edit(), which creates it. A reference or
// iterator obtained from a read must not be kept across a write, since the write may delete or
// replace the string behind it.
class CompactString {
public:
    static constexpr std::size_t npos = std::string::npos;

    CompactString() noexcept = default;
    CompactString(const std::string& s) { assign(s); }
    CompactString(std::string&& s) { assign(std::move(s)); }
    // A null pointer counts as the empty string, as it does in the assignment from const char*.
    CompactString(const char* s) { assign(s ? std::string(s) : std::string()); }
    // Copies the characters, not the pointer: each object deletes its own string. A null source
    // stays null and costs no allocation.
    CompactString(const CompactString& o) : p_(o.p_ ? new std::string(*o.p_) : nullptr) {}
    // Takes over the string and nulls the source, so that only one destructor deletes it; the
    // source is left empty and usable.
    CompactString(CompactString&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~CompactString() { delete p_; }

    CompactString& operator=(const CompactString& o)
    {
        // Assigning an empty source frees this object's string instead of copying an empty one.
        if (this != &o) assign(o.str());
        return *this;
    }
    CompactString& operator=(CompactString&& o) noexcept
    {
        // Without this test a self-move would delete the string and then keep the dangling
        // pointer.
        if (this != &o) {
            delete p_;
            p_ = o.p_;
            o.p_ = nullptr;
        }
        return *this;
    }
    CompactString& operator=(const std::string& s)
    {
        assign(s);
        return *this;
    }
    CompactString& operator=(std::string&& s)
    {
        assign(std::move(s));
        return *this;
    }
    CompactString& operator=(const char* s) { return *this = std::string(s ? s : ""); }

    operator const std::string&() const noexcept { return str(); }
    const std::string& str() const noexcept { return p_ ? *p_ : none(); }
    // The string to change in place; made when missing.
    std::string& edit()
    {
        // A string made here stays allocated even if the caller leaves it empty, so a non-null
        // pointer does not imply text.
        if (!p_) p_ = new std::string;
        return *p_;
    }

    // Both states count as empty: no string at all, and a held string that edit() left without
    // characters.
    bool empty() const noexcept { return !p_ || p_->empty(); }
    std::size_t size() const noexcept { return p_ ? p_->size() : 0; }
    std::size_t length() const noexcept { return size(); }
    const char* c_str() const noexcept { return str().c_str(); }
    const char* data() const noexcept { return str().data(); }
    // An index equal to size() reads the terminating null character; a larger one is undefined, as
    // for std::string.
    char operator[](std::size_t i) const { return str()[i]; }
    // The string must not be empty here, nor for front().
    char back() const { return str().back(); }
    char front() const { return str().front(); }
    std::string::const_iterator begin() const noexcept { return str().begin(); }
    std::string::const_iterator end() const noexcept { return str().end(); }
    void clear() noexcept
    {
        delete p_;
        p_ = nullptr;
    }

    std::size_t find(const std::string& s, std::size_t pos = 0) const { return str().find(s, pos); }
    std::size_t find(char c, std::size_t pos = 0) const { return str().find(c, pos); }
    std::size_t rfind(char c, std::size_t pos = npos) const { return str().rfind(c, pos); }
    std::size_t rfind(const std::string& s, std::size_t pos = npos) const { return str().rfind(s, pos); }
    std::string substr(std::size_t pos = 0, std::size_t n = npos) const { return str().substr(pos, n); }
    int compare(const std::string& s) const { return str().compare(s); }
    int compare(std::size_t pos, std::size_t n, const std::string& s) const { return str().compare(pos, n, s); }

    CompactString& operator+=(const std::string& s)
    {
        edit() += s;
        return *this;
    }
    CompactString& operator+=(char c)
    {
        edit() += c;
        return *this;
    }

    friend bool operator==(const CompactString& a, const CompactString& b) { return a.str() == b.str(); }
    friend bool operator==(const CompactString& a, const std::string& b) { return a.str() == b; }
    friend bool operator==(const std::string& a, const CompactString& b) { return a == b.str(); }
    friend bool operator==(const CompactString& a, const char* b) { return a.str() == b; }
    friend bool operator!=(const CompactString& a, const CompactString& b) { return !(a == b); }
    friend bool operator!=(const CompactString& a, const std::string& b) { return !(a == b); }
    friend bool operator!=(const std::string& a, const CompactString& b) { return !(a == b); }
    friend bool operator!=(const CompactString& a, const char* b) { return !(a == b); }
    friend bool operator<(const CompactString& a, const CompactString& b) { return a.str() < b.str(); }
    friend std::string operator+(const CompactString& a, const std::string& b) { return a.str() + b; }
    friend std::string operator+(const std::string& a, const CompactString& b) { return a + b.str(); }
    friend std::string operator+(const CompactString& a, const char* b) { return a.str() + b; }
    friend std::string operator+(const char* a, const CompactString& b) { return a + b.str(); }
    friend std::ostream& operator<<(std::ostream& out, const CompactString& s) { return out << s.str(); }

private:
    static const std::string& none() noexcept
    {
        // Shared by every empty object and const, so it must never be changed through a cast.
        static const std::string empty;
        return empty;
    }
    // The parameter is taken by value, so text that comes from this object's own string is already
    // copied before that string is freed or overwritten.
    void assign(std::string s)
    {
        if (s.empty()) {
            clear();
        } else if (p_) {
            *p_ = std::move(s);
        } else {
            p_ = new std::string(std::move(s));
        }
    }

    std::string* p_ = nullptr;
};

} // namespace ts

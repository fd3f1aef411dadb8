// The reference-counted base of styles, fonts, glyphs and glyph-data records, and the shared identifier counter.
#pragma once

#include <atomic>
#include <cstdint>

namespace ts {

// Glyphs and packages take their identifiers from here; 0 means none, so it starts at 1. Glyphs
// are made on several threads at once when a project file is opened.
extern std::atomic<uint32_t> STATIC_UID;

class Object {
public:
    Object() = default;
    // A copy is a new object with a count of its own.
    Object(const Object&) : count_(1) {}
    Object& operator=(const Object&) { return *this; }
    virtual ~Object() = default;

    virtual int refCount() const { return count_; }
    // Drops one reference and deletes the object at zero.
    virtual void remove()
    {
        if (--count_ <= 0)
            delete this;
    }
    virtual Object* copy() const { return nullptr; }
    // Adds a reference and gives the same object.
    virtual Object* clone()
    {
        ++count_;
        return this;
    }

private:
    int count_ = 1; // plain, not atomic: one thread uses an object at a time
};

} // namespace ts

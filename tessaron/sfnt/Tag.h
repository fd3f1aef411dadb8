// The four-character sfnt tag, kept as its four bytes in file order.
#pragma once

#include <cstdint>
#include <string>

namespace ot {

class Stream;

class Tag {
public:
    uint32_t word = 0; // the four bytes in file order, as they lie in memory

    Tag() = default;
    Tag(char const* text) { set(text); }
    Tag(std::string const& text) { set(text); }

    // Four spaces, then the first min(length, 4) characters of the text over them.
    void set(char const* text);
    void set(std::string const& text);

    // True when the tag's bytes equal the first four characters of the text (a NUL ends both).
    bool compare(char const* text) const;

    // The four bytes and a NUL in a buffer of the calling thread, valid until its next call.
    char const* getText() const;
    std::string text() const;
    operator std::string() const { return text(); }

    // The tag as a big-endian number: orders byte by byte as unsigned characters.
    uint32_t value() const;

    bool operator<(Tag const& o) const { return value() < o.value(); }
    bool operator>(Tag const& o) const { return value() > o.value(); }
    bool operator==(Tag const& o) const { return word == o.word; }
    bool operator!=(Tag const& o) const { return word != o.word; }

    void get(Stream& s);
    void get(Stream& s, unsigned& offset);
    void put(Stream& s) const;
};

} // namespace ot

// The record layer of the legacy binary font format, writing side: tagged record heads and the
// little-endian primitives payloads are made of.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>

namespace ts {

class TagWrite {
public:
    explicit TagWrite(std::ostream* out) : out_(out) {}

    // A head: the tag word, then the length in 16 bits below 65536, else bit 15 of the tag word set
    // and the length in 32 bits. The payload written afterwards is not checked against it.
    bool putTag(uint16_t tag, uint32_t length);
    bool putTagShort(uint16_t tag, int16_t value);
    bool putTagUShort(uint16_t tag, uint16_t value);
    bool putTagUL(uint16_t tag, uint32_t value);
    bool putTagReal(uint16_t tag, double value);
    // The string's bytes as they are, no terminator.
    bool putTagString(uint16_t tag, std::string const& text);
    bool putTagData(uint16_t tag, char const* bytes, uint32_t count);
    // No head; count must not exceed the string's size.
    bool putString(std::string const& text, uint32_t count);
    bool putData(char const* bytes, uint32_t count);

    void b(uint8_t v);
    void us(uint16_t v);
    void s(int16_t v);
    void ul(uint32_t v);
    void l(int32_t v);
    void r(double v);

private:
    bool good() const { return out_ && out_->good(); }
    void raw(void const* bytes, size_t n);

    std::ostream* out_; // not owned
};

} // namespace ts

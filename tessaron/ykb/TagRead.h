// The record layer of the legacy binary font format, reading side: record heads, skipping and
// searching, little-endian primitives, and legacy CJK strings to UTF-8.
#pragma once

#include <cstdint>
#include <istream>
#include <string>

namespace ts {

class TagRead {
public:
    // The end tag of the format: record loops stop on it.
    static constexpr uint16_t kEndTag = 2;

    explicit TagRead(std::istream* in) : in_(in) {}

    // A short read shows only in the stream's state; b at the end gives 255.
    uint8_t b();
    uint16_t us();
    int16_t s();
    uint32_t ul();
    int32_t l();
    float f();
    double r();

    // On a stream already at its end or failed: true with the end tag and length 0. A head that
    // cannot be read whole: false, with the end tag and length 0 left.
    bool getTag(uint16_t& tag, uint32_t& length);
    bool skip(uint32_t count);
    bool getData(char* buffer, uint32_t count);
    // With detect, text the charset detector finds to be Chinese, Japanese or Korean becomes UTF-8;
    // anything else, and any trouble converting, leaves the bytes as read.
    bool getString(std::string& text, uint32_t count, bool detect);
    // Passes records up to and including the first with the wanted tag and gives its length.
    bool skipToTag(uint16_t wanted, uint32_t& length);

private:
    bool good() const { return in_ && in_->good(); }
    bool read(void* buffer, size_t n);

    std::istream* in_; // not owned
};

// The detector's verdict on legacy bytes: the ICU converter name of a CJK encoding, or empty.
std::string detectCjkEncoding(std::string const& bytes);

} // namespace ts

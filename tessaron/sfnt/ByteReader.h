// A bounds-checked big-endian cursor over bytes already read through ot::Stream, such as one
// glyph record: every read is checked against what remains and a short one throws code 2.
#pragma once

#include "tessaron/sfnt/Exception.h"

#include <cstddef>
#include <cstdint>

namespace ot {

class ByteReader {
public:
    ByteReader(unsigned char const* data, size_t size) : p_(data), end_(data + size) {}
    ByteReader(char const* data, size_t size)
        : p_(reinterpret_cast<unsigned char const*>(data)), end_(p_ + size) {}

    size_t remaining() const { return static_cast<size_t>(end_ - p_); }
    // Throws code 2 unless n more bytes remain.
    void need(size_t n) const
    {
        if (n > remaining()) throw Exception(2);
    }
    void skip(size_t n)
    {
        need(n);
        p_ += n;
    }
    unsigned char const* here() const { return p_; }

    uint8_t b()
    {
        need(1);
        return *p_++;
    }
    uint16_t us()
    {
        need(2);
        uint16_t v = static_cast<uint16_t>((p_[0] << 8) | p_[1]);
        p_ += 2;
        return v;
    }
    int16_t s() { return static_cast<int16_t>(us()); }
    uint32_t ul()
    {
        need(4);
        uint32_t v = (uint32_t(p_[0]) << 24) | (uint32_t(p_[1]) << 16) | (uint32_t(p_[2]) << 8) | p_[3];
        p_ += 4;
        return v;
    }

private:
    unsigned char const* p_;
    unsigned char const* end_;
};

} // namespace ot

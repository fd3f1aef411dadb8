// A compact byte buffer for glyph data: integers in the Type 1 charstring number forms, little-endian
// doubles, raw blocks and length-prefixed strings. The buffer is either owned (allocated and freed
// here) or attached to bytes of the caller; with autoExpand set, writes grow it.
//
// One writer or reader owns a buffer at a time: the record cannot be copied, only moved.
#pragma once

#include <cstdint>
#include <string>

namespace ts {

struct Packed {
    unsigned char* data = nullptr;
    unsigned char* cursor = nullptr;
    uint32_t size = 0;
    bool autoExpand = false;
    bool owned = false;

    Packed() = default;
    Packed(const Packed&) = delete;
    Packed& operator=(const Packed&) = delete;
    Packed(Packed&& o) noexcept;
    Packed& operator=(Packed&& o) noexcept;

    // A fresh owned buffer of n bytes (none for 0); an owned previous buffer is freed first.
    void init(unsigned n);
    // Frees an owned buffer and forgets it, so that a later init or attach cannot free it twice.
    void done();
    void expand(unsigned n);
    void expandTo(unsigned n);
    void attach(unsigned char* bytes, unsigned n);
    void detach();

    void addByte(const unsigned char& b);
    void addInteger(const int& v);
    void addDouble(const double& v);
    void addBlock(const unsigned char* p, int n);
    void addString(const std::string& s);

    unsigned char getByte();
    int getInteger();
    double getDouble();
    void getBlock(unsigned char* dst, int n);
    std::string getString();

    int64_t used() const { return cursor - data; }
    int64_t room() const { return int64_t(size) - used(); }

private:
    void growTo(uint64_t c);
    void advance(int64_t n);
};

} // namespace ts

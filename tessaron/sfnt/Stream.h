// Big-endian reading and writing of sfnt data over standard streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ios>
#include <istream>
#include <ostream>

namespace ot {

// Holds no position of its own: positions are those of the underlying streams. Over a read-write
// stream both pointers refer to the one object, so what was written can be read back.
class Stream {
public:
    std::istream* in = nullptr;
    std::ostream* out = nullptr;

    Stream() = default;
    Stream(std::istream* i, std::ostream* o) : in(i), out(o) {}
    explicit Stream(std::istream* i) : in(i) {}
    explicit Stream(std::ostream* o) : out(o) {}
    explicit Stream(std::iostream* io) : in(io), out(io) {}

    // Reads throw code 2 without input, with an input that is not good, and when the data ends
    // before the value does (the input is then left at end-of-file).
    uint8_t b();
    uint16_t us();
    int16_t s();
    uint32_t u24();
    uint32_t ul();
    int32_t l();
    // Reads n bytes into buf; code 2 when the input holds fewer.
    void read(char* buf, size_t n);

    // Writes throw code 6 without output or with an output that is not good.
    void b(uint8_t const& v);
    void us(uint16_t const& v);
    void s(int16_t const& v);
    void u24(uint32_t const& v);
    void ul(uint32_t const& v);
    void l(int32_t const& v);
    void write(char const* buf, size_t n);

    // Clears an end-of-file state first, so a stream that ran into its end is usable again.
    void seekg(uint32_t pos, std::ios::seekdir dir = std::ios::beg);
    void seekp(uint32_t pos);
    // Zero bytes up to the next multiple of four of the output position.
    void putTail();

    // Current positions; -1 when unknown or when the side is missing.
    std::streamoff tellg() const;
    std::streamoff tellp() const;

private:
    void needIn() const;
    void needOut() const;
    void readRaw(unsigned char* buf, size_t n);
};

} // namespace ot

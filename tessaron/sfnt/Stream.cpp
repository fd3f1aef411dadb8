// Big-endian stream over standard streams.
#include "tessaron/sfnt/Stream.h"

#include "tessaron/sfnt/Exception.h"

#include <cstring>

namespace ot {

// Moves big-endian integers and raw bytes between the sfnt code and standard streams. Reads check
// the input with needIn and go through readRaw, apart from the single byte; writes check the
// output with needOut. Values are put together and taken apart by shifts, so the machine's byte
// order plays no part. The signed forms pass through the unsigned ones with the same bits.
void Stream::needIn() const
{
    if (!in || !in->good()) throw Exception(2);
}

void Stream::needOut() const
{
    if (!out || !out->good()) throw Exception(6);
}

// Callers run needIn first, since in is used here unchecked. A negative count is set to 0 before
// the comparison, because as size_t it would look like a huge, complete read.
void Stream::readRaw(unsigned char* buf, size_t n)
{
    in->read(reinterpret_cast<char*>(buf), static_cast<std::streamsize>(n));
    std::streamsize got = in->gcount();
    if (got < 0) got = 0;
    // Bytes past the end of the data are not data: zeros there would pass for a table's content.
    if (static_cast<size_t>(got) < n) throw Exception(2);
}

uint8_t Stream::b()
{
    needIn();
    int c = in->get();
    if (c == std::char_traits<char>::eof()) throw Exception(2);
    return static_cast<uint8_t>(c);
}

uint16_t Stream::us()
{
    needIn();
    unsigned char p[2];
    readRaw(p, 2);
    return static_cast<uint16_t>((p[0] << 8) | p[1]);
}

// The bits stay as they are: 0xFFFE becomes -2.
int16_t Stream::s()
{
    return static_cast<int16_t>(us());
}

uint32_t Stream::u24()
{
    needIn();
    unsigned char p[3];
    readRaw(p, 3);
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}

uint32_t Stream::ul()
{
    needIn();
    unsigned char p[4];
    readRaw(p, 4);
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

int32_t Stream::l()
{
    return static_cast<int32_t>(ul());
}

// A read of 0 bytes still requires a usable input.
void Stream::read(char* buf, size_t n)
{
    needIn();
    if (n == 0) return;
    readRaw(reinterpret_cast<unsigned char*>(buf), n);
}

void Stream::b(uint8_t const& v)
{
    needOut();
    out->put(static_cast<char>(v));
}

void Stream::us(uint16_t const& v)
{
    needOut();
    char p[2] = {char(v >> 8), char(v)};
    out->write(p, 2);
}

void Stream::s(int16_t const& v)
{
    us(static_cast<uint16_t>(v));
}

void Stream::u24(uint32_t const& v)
{
    needOut();
    char p[3] = {char(v >> 16), char(v >> 8), char(v)};
    out->write(p, 3);
}

void Stream::ul(uint32_t const& v)
{
    needOut();
    char p[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out->write(p, 4);
}

void Stream::l(int32_t const& v)
{
    ul(static_cast<uint32_t>(v));
}

void Stream::write(char const* buf, size_t n)
{
    needOut();
    if (n) out->write(buf, static_cast<std::streamsize>(n));
}

// Only an end-of-file state is cleared. An input that failed for another reason throws code 2.
void Stream::seekg(uint32_t pos, std::ios::seekdir dir)
{
    if (!in) throw Exception(2);
    if (in->eof()) {
        in->clear();
        if (out) out->clear();
    }
    if (!in->good()) throw Exception(2);
    if (dir == std::ios::beg)
        in->seekg(static_cast<std::streamoff>(pos), dir);
    else
        in->seekg(static_cast<std::streamoff>(static_cast<int32_t>(pos)), dir);
}

void Stream::seekp(uint32_t pos)
{
    needOut();
    out->seekp(static_cast<std::streamoff>(pos), std::ios::beg);
}

// Pads by the position in the output, not by a table's length: at 10 it writes two zeros, at 12
// none. If the position is unknown, nothing is written.
void Stream::putTail()
{
    needOut();
    std::streamoff p = out->tellp();
    if (p < 0) return;
    unsigned r = static_cast<unsigned>(p % 4);
    if (r == 0) return;
    static char const zeros[4] = {0, 0, 0, 0};
    out->write(zeros, 4 - r);
}

std::streamoff Stream::tellg() const
{
    if (!in) return -1;
    return in->tellg();
}

std::streamoff Stream::tellp() const
{
    if (!out) return -1;
    return out->tellp();
}

} // namespace ot

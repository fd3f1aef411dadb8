// Writing tagged records: the short and long head forms and little-endian values.
#include "tessaron/ykb/TagWrite.h"

#include <cstring>

namespace ts {

// Writes records to a stream: a head of tag and length, then the payload in little-endian order.
// The functions that put a single value state its fixed size in the head and stop with false when
// the head fails. All bytes pass through one raw writer, which does nothing without a stream; the
// primitives return no result, so an error shows only at the next check of the stream.
void TagWrite::raw(void const* bytes, size_t n)
{
    if (out_ && n) out_->write(static_cast<char const*>(bytes), std::streamsize(n));
}

void TagWrite::b(uint8_t v)
{
    raw(&v, 1);
}

void TagWrite::us(uint16_t v)
{
    unsigned char const c[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    raw(c, 2);
}

void TagWrite::s(int16_t v)
{
    us(static_cast<uint16_t>(v));
}

void TagWrite::ul(uint32_t v)
{
    us(static_cast<uint16_t>(v));
    us(static_cast<uint16_t>(v >> 16));
}

void TagWrite::l(int32_t v)
{
    ul(static_cast<uint32_t>(v));
}

void TagWrite::r(double v)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &v, 8);
    ul(static_cast<uint32_t>(bits));
    ul(static_cast<uint32_t>(bits >> 32));
}

bool TagWrite::putTag(uint16_t tag, uint32_t length)
{
    // Tag 5 with length 65536 gives the words 0x8005, 0x0000, 0x0001. A length of 65535 still
    // takes the short form, where bit 15 is cleared so that the head cannot be taken for a long
    // one.
    if (length >= 0x10000) {
        us(static_cast<uint16_t>(tag | 0x8000));
        ul(length);
    } else {
        us(static_cast<uint16_t>(tag & 0x7FFF));
        us(static_cast<uint16_t>(length));
    }
    return good();
}

bool TagWrite::putTagShort(uint16_t tag, int16_t value)
{
    if (!putTag(tag, 2)) return false;
    s(value);
    return good();
}

bool TagWrite::putTagUShort(uint16_t tag, uint16_t value)
{
    if (!putTag(tag, 2)) return false;
    us(value);
    return good();
}

bool TagWrite::putTagUL(uint16_t tag, uint32_t value)
{
    if (!putTag(tag, 4)) return false;
    ul(value);
    return good();
}

bool TagWrite::putTagReal(uint16_t tag, double value)
{
    if (!putTag(tag, 8)) return false;
    r(value);
    return good();
}

bool TagWrite::putTagString(uint16_t tag, std::string const& text)
{
    return putTagData(tag, text.data(), static_cast<uint32_t>(text.size()));
}

bool TagWrite::putTagData(uint16_t tag, char const* bytes, uint32_t count)
{
    if (!putTag(tag, count)) return false;
    return putData(bytes, count);
}

bool TagWrite::putString(std::string const& text, uint32_t count)
{
    // A count beyond the text is cut to its size, so the payload then falls short of any head that
    // stated the larger count.
    return putData(text.data(), count <= text.size() ? count : static_cast<uint32_t>(text.size()));
}

bool TagWrite::putData(char const* bytes, uint32_t count)
{
    // Nothing to write is a success even with a null pointer, which an empty vector may give.
    if (count == 0) return true;
    if (!bytes) return false;
    raw(bytes, count);
    return good();
}

} // namespace ts

// Big-endian numbers and length-prefixed strings of Mac resources.
#include "tessaron/mac/MacStream.h"

#include <algorithm>

namespace mac {

// Converts between big-endian bytes and numbers by shifting, so the machine's own byte order does
// not matter. The typed readers and writers choose a width and signedness and leave the work to
// readBytes and writeBytes. A short read gives 0 instead of a partial value, so a caller that must
// tell it from a stored 0 has to look at the stream's state.
uint32_t MacStream::readBytes(int n)
{
    unsigned char buf[4] = {0, 0, 0, 0};
    if (!in) return 0;
    in->read(reinterpret_cast<char*>(buf), n);
    if (in->gcount() != n) return 0;
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | buf[i];
    return v;
}

void MacStream::writeBytes(uint32_t v, int n)
{
    if (!out) return;
    char buf[4];
    for (int i = 0; i < n; ++i) buf[i] = char(v >> (8 * (n - 1 - i)));
    out->write(buf, n);
}

int16_t MacStream::s() { return int16_t(readBytes(2)); }
uint16_t MacStream::us() { return uint16_t(readBytes(2)); }
uint32_t MacStream::ul() { return readBytes(4); }
uint32_t MacStream::u3() { return readBytes(3); }
uint8_t MacStream::b() { return uint8_t(readBytes(1)); }

void MacStream::pascalString(std::string& text)
{
    text.clear();
    uint8_t const n = b();
    if (!in || n == 0) return;
    text.resize(n);
    in->read(&text[0], n);
    // A string cut off by the end of the data keeps the bytes that were read.
    text.resize(size_t(std::max<std::streamsize>(in->gcount(), 0)));
}

void MacStream::bBox(ts::BBox& box)
{
    // Separate declarators are evaluated from left to right; as arguments of one call, these reads
    // would have no fixed order.
    int const left = s(), bottom = s(), right = s(), top = s();
    box = ts::BBox(left, bottom, right - left, top - bottom);
}

void MacStream::putBBox(ts::BBox const& box)
{
    s(int16_t(box.x));
    s(int16_t(box.y));
    s(int16_t(box.x + box.width));
    s(int16_t(box.y + box.height));
}

void MacStream::s(int16_t v) { writeBytes(uint16_t(v), 2); }
void MacStream::us(uint16_t v) { writeBytes(v, 2); }
void MacStream::ul(uint32_t v) { writeBytes(v, 4); }
void MacStream::u3(uint32_t v) { writeBytes(v & 0xFFFFFF, 3); }
void MacStream::b(uint8_t v) { writeBytes(v, 1); }

void MacStream::putPascalString(std::string const& text)
{
    size_t const n = std::min<size_t>(text.size(), 255);
    b(uint8_t(n));
    if (out && n) out->write(text.data(), std::streamsize(n));
}

} // namespace mac

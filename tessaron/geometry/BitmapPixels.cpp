// Pixel buffers: adoption and views, pixel access through colours, region copies, flipping,
// oversampled reduction, the debugging dump and the CRC-32 checksum.
#include "tessaron/geometry/Bitmap.h"

#include "tessaron/geometry/Color.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ts {

namespace {

unsigned char toByte(double v)
{
    if (!(v >= 0))
        return 0;
    if (v > 1)
        return 255;
    return static_cast<unsigned char>(std::floor(v * 255 + 0.5));
}

// Halves go upwards, so 127.5 becomes 128 but -2.5 becomes -2; the one caller here passes no
// negative values.
int roundHalfAway(double v)
{
    return int(std::floor(v + 0.5));
}

// Number of set bits for each byte value. Every macro level adds two more bits, whose four values
// contribute 0, 1, 1 and 2.
const unsigned char bitsInByte[256] = {
#define B2(n) n, n + 1, n + 1, n + 2
#define B4(n) B2(n), B2(n + 1), B2(n + 1), B2(n + 2)
#define B6(n) B4(n), B4(n + 1), B4(n + 1), B4(n + 2)
    B6(0), B6(1), B6(1), B6(2)
#undef B6
#undef B4
#undef B2
};
const unsigned char bitsInNibble[16] = {0, 1, 1, 2, 1, 2, 2, 3, 1, 2, 2, 3, 2, 3, 3, 4};

} // namespace

// The old buffer is freed before the new one is stored, so the buffer passed in must not be the
// one already owned.
void Bitmap::create(uint32_t w, uint32_t h, uint32_t rowBytes, uint32_t bitsPerPixel, uint32_t bufferSize,
                    unsigned char* buffer)
{
    done();
    width = w;
    height = h;
    bytes = rowBytes;
    bpp = bitsPerPixel;
    size = bufferSize;
    data = buffer;
    owned = true;
}

// The view is valid only while the source's buffer lives, and writing through it changes the
// source's pixels.
void Bitmap::clone(const Bitmap& source)
{
    if (&source == this)
        return;
    done();
    width = source.width;
    height = source.height;
    bpp = source.bpp;
    bytes = source.bytes;
    size = source.size;
    data = source.data;
    owned = false;
}

void Bitmap::attach(unsigned char* buffer, uint32_t bufferSize)
{
    // Passing the current buffer again frees nothing and just takes ownership, for instance of a
    // view's data. Width, height and row bytes are left as they were; only the buffer and its size
    // change.
    if (buffer != data)
        done();
    data = buffer;
    size = bufferSize;
    owned = true;
}

void Bitmap::copyData(const unsigned char* src, uint32_t length)
{
    if (length == 0) {
        clear();
        return;
    }
    // A length that differs from the current size frees the owned buffer before the copy, so src
    // must not point into it. The geometry stays unchanged, except that length 0 clears
    // everything.
    if (!(owned && data && size == length)) {
        done();
        data = new unsigned char[length];
        owned = true;
    }
    std::memcpy(data, src, length);
    size = length;
}

Color Bitmap::getPixel(int x, int y) const
{
    Color c;
    if (empty() || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height || bpp < 1 || bpp > 32)
        return c;
    // Byte that holds the pixel, computed in 64 bits. Pixel 10 of a row lies at byte 1 with 1 bit
    // per pixel and at byte 30 with 24.
    const uint64_t offset = uint64_t(uint32_t(y)) * bytes + (uint64_t(uint32_t(x)) * bpp) / 8;
    const uint32_t need = bpp == 24 ? 3 : bpp == 32 ? 4 : 1;
    // An adopted buffer may be shorter than its geometry says.
    if (offset + need > size)
        return c;
    const unsigned char* p = data + offset;
    switch (bpp) {
    case 1:
        // The leftmost pixel is the highest bit: x = 10 tests 0x80 >> 2 = 0x20.
        c.a = (*p & (0x80 >> (x % 8))) ? 1 : 0;
        break;
    case 8:
        // A single byte is coverage, so only alpha is set and the colour channels keep their
        // defaults.
        c.a = p[0] / 255.0;
        break;
    case 24:
        c = Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, 1);
        break;
    case 32:
        c = Color(p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0);
        break;
    default:
        break;
    }
    return c;
}

void Bitmap::setPixel(int x, int y, const Color& c)
{
    if (empty() || x < 0 || y < 0 || uint32_t(x) >= width || uint32_t(y) >= height || bpp < 1 || bpp > 32)
        return;
    const uint64_t offset = uint64_t(uint32_t(y)) * bytes + (uint64_t(uint32_t(x)) * bpp) / 8;
    const uint32_t need = bpp == 24 ? 3 : bpp == 32 ? 4 : 1;
    if (offset + need > size)
        return;
    unsigned char* p = data + offset;
    switch (bpp) {
    case 1:
        // Half coverage or more sets the bit; the other seven pixels in the byte are preserved.
        if (c.a >= 0.5)
            *p |= static_cast<unsigned char>(0x80 >> (x % 8));
        else
            *p &= static_cast<unsigned char>(~(0x80 >> (x % 8)));
        break;
    case 8:
        p[0] = toByte(c.a);
        break;
    case 24:
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        break;
    case 32:
        p[0] = toByte(c.r);
        p[1] = toByte(c.g);
        p[2] = toByte(c.b);
        p[3] = toByte(c.a);
        break;
    default:
        break;
    }
}

// Covers x0 up to but not including x1. Positions outside the bitmap read as transparent and count
// as empty, whereas a 24-bit pixel inside reads with alpha 1 and never does.
bool Bitmap::emptyRow(int y, int x0, int x1) const
{
    for (int x = x0; x < x1; ++x)
        if (getPixel(x, y).a > 0)
            return false;
    return true;
}

void Bitmap::fill(const Color& c)
{
    if (empty())
        return;
    const uint32_t n = std::min(bytes, size);
    switch (bpp) {
    case 1:
        // Any non-zero alpha, NaN included, sets the whole row, with no threshold at one half as
        // in setPixel. Unused bits at the row's end are set as well.
        std::memset(data, (c.a != 0 || std::isnan(c.a)) ? 0xFF : 0, n);
        break;
    case 8:
        std::memset(data, toByte(c.a), n);
        break;
    case 24:
    case 32: {
        const uint32_t step = bpp / 8;
        const unsigned char px[4] = {toByte(c.r), toByte(c.g), toByte(c.b), toByte(c.a)};
        // Only whole pixels are written; leftover bytes too few for one keep their value.
        for (uint32_t i = 0; i + step <= n; i += step)
            std::memcpy(data + i, px, step);
        break;
    }
    default:
        break;
    }
}

void Bitmap::flipV()
{
    if (empty() || height < 2)
        return;
    // Rows are swapped in pairs from the outside in, so the middle row of an odd height stays put.
    for (uint32_t i = 0; i < height / 2; ++i) {
        const uint64_t a = uint64_t(i) * bytes, b = uint64_t(height - 1 - i) * bytes;
        // The lower row of the pair has the larger offset, so checking it covers both. A pair that
        // does not fit the buffer is left unswapped.
        if (b + bytes > size)
            continue;
        swapRows(data + a, data + b, int(bytes));
    }
}

void Bitmap::copy(const Bitmap& source, int x, int y, int w, int h)
{
    // The edges are clamped in 64 bits because x + w may exceed int. With x = -2 and w = 5 on a
    // source 10 wide, columns 0 to 2 remain: the result is 3 wide, not 5 with a blank margin.
    const int64_t x0 = std::max(x, 0), y0 = std::max(y, 0);
    const int64_t x1 = std::min<int64_t>(source.width, int64_t(x) + w);
    const int64_t y1 = std::min<int64_t>(source.height, int64_t(y) + h);
    // clear() below would free the very pixels to be read, so a self-copy works from a temporary;
    // downsample() does the same.
    if (&source == this) {
        Bitmap copyOfSelf(source);
        copy(copyOfSelf, x, y, w, h);
        return;
    }
    clear();
    if (x1 <= x0 || y1 <= y0 || source.empty())
        return;
    create(int(x1 - x0), int(y1 - y0), source.bpp);
    if (empty())
        return;
    // A region may start in the middle of a byte, so one-bit pixels are moved singly instead of by
    // memcpy.
    if (source.bpp == 1) {
        for (int64_t c = x0; c < x1; ++c)
            for (int64_t r = y0; r < y1; ++r)
                setPixel(int(c - x0), int(r - y0), source.getPixel(int(c), int(r)));
        return;
    }
    const uint64_t shift = uint64_t(x0) * (source.bpp / 8);
    for (uint32_t i = 0; i < height; ++i) {
        const uint64_t from = uint64_t(y0 + i) * source.bytes + shift;
        // Limits the row to the bytes the source buffer still holds; what is missing stays zero
        // from create().
        const uint64_t n = std::min<uint64_t>(bytes, from < source.size ? source.size - from : 0);
        if (n)
            std::memcpy(row(i), source.data + from, size_t(n));
    }
}

void Bitmap::downsample(const Bitmap& source, int factor)
{
    if (&source == this) {
        Bitmap copyOfSelf(source);
        downsample(copyOfSelf, factor);
        return;
    }
    clear();
    if (factor == 0 || source.empty())
        return;
    if (factor == 1) {
        copy(source);
        return;
    }
    const unsigned f = unsigned(factor);
    // Integer division drops source columns and rows that do not fill a whole cell: a width of 35
    // reduced by 8 gives 4.
    create(int(source.width / f), int(source.height / f), 8);
    if (empty())
        return;
    // Bytes beyond the row or the buffer count as 0, so a short source lowers the coverage instead
    // of being read past its end.
    auto sourceByte = [&](uint32_t r, uint32_t b) -> unsigned {
        const uint64_t at = uint64_t(r) * source.bytes + b;
        return at < source.size && b < source.bytes ? source.data[at] : 0;
    };
    if (factor == 8 || factor == 4) {
        for (uint32_t i = 0; i < height; ++i)
            for (uint32_t c = 0; c < width; ++c) {
                // Adds up the set bits of one f by f cell. With factor 8 the output column is
                // exactly one source byte per row; with factor 4 it is half a byte, the high half
                // for even columns. Column 5 thus reads the low half of byte 2.
                unsigned v = 0;
                for (uint32_t k = 0; k < f; ++k) {
                    const uint32_t r = i * f + k;
                    if (factor == 8) {
                        v += bitsInByte[sourceByte(r, c)];
                    } else {
                        const unsigned b = sourceByte(r, c / 2);
                        v += bitsInNibble[(c % 2) ? (b & 0x0F) : (b >> 4)];
                    }
                }
                // Scales the count by the cell's 64 or 16 bits: 32 of 64 gives 127.5 and so 128,
                // and a full cell gives 255.
                row(i)[c] = static_cast<unsigned char>(roundHalfAway(v * 255.0 / (factor == 8 ? 64 : 16)));
            }
    }
}

void Bitmap::dump(std::ostream& out) const
{
    out << "Picture: " << width << " x " << height << ", BPP = " << bpp << "\n";
    // Shows at most the top left 20 by 20 pixels, each two characters wide, marked when alpha
    // reaches 128 of 255.
    const uint32_t rows = std::min<uint32_t>(height, 20), cols = std::min<uint32_t>(width, 20);
    for (uint32_t y = 0; y < rows; ++y) {
        for (uint32_t x = 0; x < cols; ++x)
            out << (getPixel(int(x), int(y)).a * 255 >= 128 ? "[]" : "  ");
        out << "\n";
    }
}

void swapRows(unsigned char* a, unsigned char* b, int n)
{
    if (!a || !b || n <= 0)
        return;
    for (int i = 0; i < n; ++i)
        std::swap(a[i], b[i]);
}

uint32_t crc32(const void* data, size_t length)
{
    static uint32_t table[256];
    static bool ready = false;
    // The table of remainders for all byte values is built on the first call and kept for later
    // ones.
    if (!ready) {
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[n] = c;
        }
        ready = true;
    }
    // Starting from 0 means leading zero bytes leave no trace: data made only of zeros gives 0
    // whatever its length, as does empty data.
    uint32_t crc = 0;
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < length; ++i)
        crc = (crc >> 8) ^ table[(crc ^ p[i]) & 0xFF];
    return crc;
}

} // namespace ts

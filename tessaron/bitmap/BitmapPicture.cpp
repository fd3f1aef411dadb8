// One glyph image of an embedded bitmap strike and the loaders of its image formats.
#include "tessaron/bitmap/BitmapPicture.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/geometry/PngReader.h"
#include "tessaron/geometry/PngWriter.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

namespace ot {

namespace {

// Reads in pieces, so a hostile length costs no more memory than the data that is really there.
std::string readBytes(Stream& in, uint64_t n)
{
    std::string s;
    size_t const piece = 65536;
    while (n > 0) {
        size_t const k = size_t(std::min<uint64_t>(n, piece));
        size_t const at = s.size();
        // A length of 150000 is read as 65536, 65536 and 18928 bytes, the string growing only once
        // the piece before has been read.
        s.resize(at + k);
        in.read(&s[at], k);
        n -= k;
    }
    return s;
}

void readSmall(BitmapPicture& p, Stream& in)
{
    // The small record has no vertical fields, so the reset keeps values of an earlier image from
    // surviving in them.
    p.metrics = BigGlyphMetrics();
    p.metrics.height = in.b();
    p.metrics.width = in.b();
    p.metrics.horiBearingX = int8_t(in.b());
    p.metrics.horiBearingY = int8_t(in.b());
    p.metrics.horiAdvance = in.b();
}

} // namespace

unsigned short pixelShift(int bitDepth)
{
    switch (bitDepth) {
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    case 32: return 5;
    // One bit per pixel needs no shift, and unlisted depths are treated the same way.
    default: return 0;
    }
}

// The metrics must be filled first, since the image's size comes from them. Width and height are
// single bytes there, so the 32-bit products cannot overflow for the shifts pixelShift returns.
void loadBitmapByte(BitmapPicture& p, unsigned short shift, Stream& in)
{
    uint32_t const w = p.metrics.width, h = p.metrics.height;
    // Each row takes whole bytes: 10 pixels at shift 0 need (10 + 7) / 8 = 2.
    uint32_t const rowBytes = ((w << shift) + 7) / 8;
    uint32_t const n = rowBytes * h;
    if (n == 0) return;
    auto* buf = new unsigned char[n];
    try {
        in.read(reinterpret_cast<char*>(buf), n);
    } catch (...) {
        // The buffer is a raw allocation that nothing else owns yet, so a failed read must free it
        // before passing the exception on.
        delete[] buf;
        throw;
    }
    p.bitmap.create(w, h, rowBytes, 1u << shift, n, buf);
}

void loadPictureBitAligned(ts::Bitmap& b, int width, int height, unsigned char* data, unsigned short shift)
{
    if (width <= 0 || height <= 0) return;
    // Width 10, height 3 and shift 0 give 10 bits per row, 4 packed input bytes, 2 output bytes
    // per row and 6 in all.
    uint64_t const rowBits = uint64_t(width) << shift;
    uint64_t const inBytes = (rowBits * uint64_t(height) + 7) / 8;
    uint32_t const rowBytes = uint32_t((rowBits + 7) / 8);
    uint32_t const n = rowBytes * uint32_t(height);
    auto* out = new unsigned char[n];
    // A shifted row also reads the byte after the one it is filling, which for the last row can
    // lie beyond the input. In the 10 by 3 example row 2 starts at bit 20 and asks for byte 4 of
    // 4; it gets 0.
    auto at = [&](uint64_t i) -> unsigned { return i < inBytes ? data[i] : 0u; };
    for (int r = 0; r < height; ++r) {
        uint64_t const bit = uint64_t(r) * rowBits;
        uint64_t const base = bit / 8;
        // Row 1 of that example starts at bit 10, so base is 1 and k is 2: its first byte joins
        // the low 6 bits of data[1] to the top 2 bits of data[2].
        unsigned const k = unsigned(bit % 8);
        unsigned char* dst = out + size_t(r) * rowBytes;
        for (uint32_t j = 0; j < rowBytes; ++j) {
            if (k == 0)
                dst[j] = static_cast<unsigned char>(at(base + j));
            else
                dst[j] = static_cast<unsigned char>(((at(base + j) << k) | (at(base + j + 1) >> (8 - k))) & 0xFF);
        }
    }
    b.create(uint32_t(width), uint32_t(height), rowBytes, 1u << shift, n, out);
}

void loadBitmapBit(BitmapPicture& p, unsigned short shift, Stream& in)
{
    uint32_t const w = p.metrics.width, h = p.metrics.height;
    uint64_t const bits = (uint64_t(w) << shift) * h;
    // An empty image consumes nothing from the stream. Past this test the string has at least one
    // byte, so taking the address of its first element is valid.
    if (bits == 0) return;
    std::string bytes = readBytes(in, (bits + 7) / 8);
    loadPictureBitAligned(p.bitmap, int(w), int(h), reinterpret_cast<unsigned char*>(&bytes[0]), shift);
}

void loadBitmapPNG(BitmapPicture& p, Stream& in)
{
    // The PNG is preceded by its length. Reading exactly that many bytes into a separate stream
    // confines the PNG reader to this image.
    uint32_t const n = in.ul();
    std::istringstream png(readBytes(in, n));
    xml::PngReader reader;
    reader.readPngPicture(0, &png, &p.bitmap);
}

void loadBitmapSmallByte(BitmapPicture& p, unsigned short shift, Stream& in)
{
    // The metrics come before the pixels in the stream, and loadBitmapByte takes width and height
    // from them, so the order is fixed.
    readSmall(p, in);
    loadBitmapByte(p, shift, in);
}

void loadBitmapSmallBit(BitmapPicture& p, unsigned short shift, Stream& in)
{
    readSmall(p, in);
    loadBitmapBit(p, shift, in);
}

void loadBitmapSmallPNG(BitmapPicture& p, Stream& in)
{
    readSmall(p, in);
    loadBitmapPNG(p, in);
}

void loadBitmapBigByte(BitmapPicture& p, unsigned short shift, Stream& in)
{
    p.metrics.get(in);
    loadBitmapByte(p, shift, in);
}

void loadBitmapBigBit(BitmapPicture& p, unsigned short shift, Stream& in)
{
    p.metrics.get(in);
    loadBitmapBit(p, shift, in);
}

void loadBitmapBigPNG(BitmapPicture& p, Stream& in)
{
    p.metrics.get(in);
    loadBitmapPNG(p, in);
}

void BitmapPicture::prepareData(int imageFormat)
{
    if (imageFormat < 17 || imageFormat > 19) return;
    // If encoding fails, data is left empty instead of holding an older image. This must run
    // before size and put for the PNG formats, as both work from data.
    data.clear();
    std::ostringstream os;
    xml::PngWriter writer;
    if (writer.writePngPicture(0, &bitmap, os)) data = os.str();
}

uint32_t BitmapPicture::size(int imageFormat) const
{
    // The sums must equal what put writes, because image offsets are built from them. Format 17
    // has 5 metrics bytes and a 4-byte length, so 100 bytes of PNG give 109; format 18 has 8 and
    // 4, format 19 just the length.
    uint32_t const n = uint32_t(data.size());
    switch (imageFormat) {
    case 1:
    case 2: return n + 5;
    case 6:
    case 7: return n + 8;
    case 17: return n + 9;
    case 18: return n + 12;
    case 19: return n + 4;
    case 5: return n;
    default: return 0;
    }
}

void BitmapPicture::put(Stream* out, int imageFormat) const
{
    switch (imageFormat) {
    case 1:
    case 2:
    case 17: SmallGlyphMetrics(metrics).put(out); break;
    case 6:
    case 7:
    case 18: metrics.put(out); break;
    case 5:
    case 19: break;
    // An unlisted format writes nothing at all, in line with its size of 0.
    default: return;
    }
    if (imageFormat >= 17) out->ul(uint32_t(data.size()));
    if (!data.empty()) out->write(data.data(), data.size());
}

} // namespace ot

// PNG pictures into the library's bitmaps: raw PNG bytes, MIME Base64 text or a data URI.
#include "tessaron/geometry/PngReader.h"

#include "tessaron/geometry/Bitmap.h"

#include <png.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <istream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace xml {

// libpng's callbacks: the reader's error function does nothing, so that libpng reports the error
// itself and jumps back to the reader.
void png_error_func(png_structp png, png_const_charp message);
void read_stream(png_structp png, png_bytep buffer, png_size_t count);

namespace {

const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The largest chunk length the PNG format allows, 2^31 - 1.
const uint32_t kMaxChunk = 0x7FFFFFFFu;

// What the read callback delivers: first the bytes in `memory`, then those of `in`.
struct Source {
    // Either the 16 bytes that go() read ahead, or the whole PNG rebuilt from a CgBI file.
    std::string memory;
    size_t position = 0;
    // Null for a rebuilt PNG, so that a read past the end of `memory` fails instead of going on in
    // the original file.
    std::istream* in = nullptr;
};

// Lives in the caller of decodePng, so its vectors are still destroyed normally when libpng leaves
// by longjmp. rowPointers point into rows, which must not be resized while libpng uses them.
struct Decoded {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<std::vector<unsigned char>> rows;
    std::vector<png_bytep> rowPointers;
};

uint32_t be32(const unsigned char* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }

void putBe32(std::string& s, uint32_t v)
{
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

// Reads exactly n bytes, in pieces, so that a length field larger than the data never sizes an
// allocation by itself.
bool readExactly(std::istream& in, size_t n, std::string& out)
{
    char buffer[65536];
    while (n > 0) {
        size_t piece = n < sizeof buffer ? n : sizeof buffer;
        in.read(buffer, std::streamsize(piece));
        // A short read fails, though the pieces read before it stay in `out`.
        if (size_t(in.gcount()) != piece)
            return false;
        out.append(buffer, piece);
        n -= piece;
    }
    return true;
}

void appendChunk(std::string& png, const char* type, const std::string& data)
{
    // The length field counts the data alone, while the checksum below covers the type and the
    // data.
    putBe32(png, uint32_t(data.size()));
    std::string body(type, 4);
    body += data;
    png += body;
    putBe32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// Apple's CgBI files put a CgBI chunk before the header and store their image data as raw
// deflate without the zlib wrapper, which stock libpng rejects. Rebuilds a standard PNG from the
// remaining chunks of `in` (the signature and the CgBI chunk header have been read already).
bool rebuildCgbi(std::istream& in, uint32_t cgbiLength, std::string& png)
{
    std::string ignored;
    // The 4 extra bytes are the CgBI chunk's checksum, skipped together with its content.
    if (cgbiLength > kMaxChunk || !readExactly(in, size_t(cgbiLength) + 4, ignored))
        return false;
    std::vector<std::pair<std::string, std::string>> chunks; // type, data; IDAT once, empty
    std::string idat;
    bool sawIdat = false, sawEnd = false;
    uint32_t width = 0, height = 0, depth = 0, colour = 0;
    // Only an IEND chunk ends the loop normally; data that stops earlier makes readExactly fail.
    while (!sawEnd) {
        std::string head;
        if (!readExactly(in, 8, head))
            return false;
        uint32_t length = be32(reinterpret_cast<const unsigned char*>(head.data()));
        std::string type = head.substr(4, 4);
        std::string data, crc;
        if (length > kMaxChunk || !readExactly(in, length, data) || !readExactly(in, 4, crc))
            return false;
        // The checksum runs over the type and then the data, carried from one call to the next, as
        // the format defines it.
        uLong sum = crc32(0, reinterpret_cast<const Bytef*>(type.data()), 4);
        sum = crc32(sum, reinterpret_cast<const Bytef*>(data.data()), uInt(data.size()));
        if (uint32_t(sum) != be32(reinterpret_cast<const unsigned char*>(crc.data())))
            return false;
        // The header chunk is also kept unchanged for the output; these values serve only to bound
        // the inflated size.
        if (type == "IHDR" && data.size() == 13) {
            const unsigned char* d = reinterpret_cast<const unsigned char*>(data.data());
            width = be32(d);
            height = be32(d + 4);
            depth = d[8];
            colour = d[9];
        }
        // One deflate stream may be split over several IDAT chunks, so their data is joined. The
        // first leaves an empty entry that marks where the repacked data goes; the others add no
        // entry.
        if (type == "IDAT") {
            idat += data;
            if (sawIdat)
                continue;
            sawIdat = true;
            data.clear();
        }
        if (type == "IEND")
            sawEnd = true;
        chunks.emplace_back(type, data);
    }
    // Samples per pixel by PNG colour type; 0 marks the numbers 1 and 5, which are not colour
    // types.
    static const unsigned channels[7] = {1, 0, 3, 1, 2, 0, 4};
    if (!sawIdat || width == 0 || height == 0 || colour > 6 || channels[colour] == 0 || depth == 0 || depth > 16)
        return false;
    // What the image data inflates to, with room for interlacing; anything beyond is not an image.
    uint64_t rowBytes = (uint64_t(width) * channels[colour] * depth + 7) / 8 + 1;
    // Example: 100 × 50 pixels of 8-bit RGBA have rows of 401 bytes with the filter byte, so the
    // limit is 2 × 401 × 50 + 1024 = 41124.
    uint64_t limit = 2 * rowBytes * height + 1024;
    if (limit > (uint64_t(1) << 31))
        return false;

    std::vector<unsigned char> raw(static_cast<size_t>(limit));
    z_stream z;
    std::memset(&z, 0, sizeof z);
    // Negative window bits tell zlib to expect raw deflate, without its header and trailing
    // checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return false;
    z.next_in = reinterpret_cast<Bytef*>(&idat[0]);
    z.avail_in = uInt(idat.size());
    z.next_out = raw.data();
    z.avail_out = uInt(raw.size());
    // All input and output space is given at once, so one call must reach the end of the stream.
    // Data that is cut short or inflates beyond the limit gives another result and is refused
    // below.
    int result = inflate(&z, Z_FINISH);
    size_t rawSize = z.total_out;
    inflateEnd(&z);
    if (result != Z_STREAM_END)
        return false;

    uLongf packedSize = compressBound(uLong(rawSize));
    std::string packed(size_t(packedSize), '\0');
    // compress2 adds the zlib wrapper that libpng expects, and replaces packedSize, until now an
    // upper bound, with the real length.
    if (compress2(reinterpret_cast<Bytef*>(&packed[0]), &packedSize, raw.data(), uLong(rawSize), 6) != Z_OK)
        return false;
    packed.resize(size_t(packedSize));

    png.assign(reinterpret_cast<const char*>(kSignature), 8);
    // The chunks keep their order; appendChunk works out lengths and checksums anew, which the
    // replaced IDAT needs.
    for (const auto& chunk : chunks)
        appendChunk(png, chunk.first.c_str(), chunk.first == "IDAT" ? packed : chunk.second);
    return true;
}

bool decodePng(Source* source, Decoded* out)
{
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, png_error_func, nullptr);
    if (!png)
        return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    // Any libpng error from here on, including the png_error calls below, resumes at this point
    // with a nonzero value. Both structs are freed, and the rows stay with the caller.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, source, read_stream);
    // The source delivers the signature again, so libpng is told that none of it has been
    // consumed.
    png_set_sig_bytes(png, 0);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, nullptr, nullptr, nullptr);
    // The RGBA size must fit in 32 bits: 32768 × 32768 × 4 is 2^32 and is refused, 32768 × 32767
    // passes. The casts to int and the 32-bit products in go() and readPngPicture rely on this.
    if (width == 0 || height == 0 || uint64_t(width) * height * 4 > 0xFFFFFFFFu)
        png_error(png, "image too large for a bitmap");
    // From here to the row size check, each kind of PNG is mapped to 8-bit RGBA: 16-bit samples
    // are cut to 8, palettes and grey become RGB, and transparency data becomes alpha.
    bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (depth == 16)
        png_set_strip_16(png);
    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY && depth < 8)
        png_set_expand_gray_1_2_4_to_8(png);
    if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA)
        png_set_gray_to_rgb(png);
    if (trns)
        png_set_tRNS_to_alpha(png);
    // Pictures with neither an alpha channel nor transparency data get an opaque fourth byte.
    if (!(colour & PNG_COLOR_MASK_ALPHA) && !trns)
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    if (trns)
        png_set_expand(png);
    // Lets png_read_image run all passes of an interlaced picture by itself.
    png_set_interlace_handling(png);
    // Must follow the transformations, since only then does png_get_rowbytes report the converted
    // row size.
    png_read_update_info(png, info);
    // The rows below are allocated with four bytes per pixel, so any other size would make libpng
    // write outside them.
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        png_error(png, "unexpected row size");
    // Caught here because the libpng structs have no destructor and would leak if the exception
    // passed through.
    try {
        out->rows.assign(height, std::vector<unsigned char>(size_t(width) * 4));
        out->rowPointers.resize(height);
    } catch (const std::bad_alloc&) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    for (png_uint_32 y = 0; y < height; ++y)
        out->rowPointers[y] = out->rows[y].data();
    png_read_image(png, out->rowPointers.data());
    // Reads on to the end chunk, so a file cut off after its pixels fails as well.
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    out->width = width;
    out->height = height;
    return true;
}

} // namespace

void png_error_func(png_structp, png_const_charp) {}

void read_stream(png_structp png, png_bytep buffer, png_size_t count)
{
    Source* source = static_cast<Source*>(png_get_io_ptr(png));
    size_t done = 0;
    // A single request may straddle both parts: the rest of `memory` comes first, and the stream
    // supplies what is still missing.
    if (source->position < source->memory.size()) {
        done = source->memory.size() - source->position;
        if (done > count)
            done = count;
        std::memcpy(buffer, source->memory.data() + source->position, done);
        source->position += done;
    }
    if (done < count && source->in) {
        source->in->read(reinterpret_cast<char*>(buffer + done), std::streamsize(count - done));
        done += size_t(source->in->gcount());
    }
    // libpng counts on a full buffer; png_error does not return but jumps back into decodePng.
    if (done != count)
        png_error(png, "Read Error: truncated data");
}

unsigned char _unmultiply(unsigned char value, int alpha)
{
    if (alpha == 0)
        return value;
    // Example: 64 with alpha 128 gives 16320 / 128 = 127. A value above its alpha, such as 200
    // with 100, would give 510 and is cut to 255.
    int v = int(value) * 255 / alpha;
    return static_cast<unsigned char>(v > 255 ? 255 : v);
}

bool PngReaderImpl::go(std::istream* in, int& w, int& h, unsigned char** result)
{
    if (!in || !result)
        return false;
    Source source;
    unsigned char head[16];
    // Sixteen bytes cover the signature plus the length and type of the first chunk, enough to
    // recognise a CgBI file.
    in->read(reinterpret_cast<char*>(head), 16);
    if (in->gcount() != 16 || std::memcmp(head, kSignature, 8) != 0)
        return false;
    bool cgbi = std::memcmp(head + 12, "CgBI", 4) == 0;
    if (cgbi) {
        if (!rebuildCgbi(*in, be32(head + 8), source.memory))
            return false;
    } else {
        // An ordinary PNG is not rebuilt: the bytes already taken are replayed and the rest comes
        // straight from the stream.
        source.memory.assign(reinterpret_cast<const char*>(head), 16);
        source.in = in;
    }
    Decoded decoded;
    if (!decodePng(&source, &decoded))
        return false;

    size_t rowSize = size_t(decoded.width) * 4;
    unsigned char* buffer = new (std::nothrow) unsigned char[rowSize * decoded.height]();
    if (!buffer)
        return false;
    for (uint32_t y = 0; y < decoded.height; ++y) {
        unsigned char* dst = buffer + y * rowSize;
        std::memcpy(dst, decoded.rows[y].data(), rowSize);
        // Swapping with an empty vector really releases the row's memory, which clear() would not.
        std::vector<unsigned char>().swap(decoded.rows[y]);
        if (!cgbi)
            continue;
        // CgBI holds blue, green, red, alpha with premultiplied alpha.
        for (size_t x = 0; x < rowSize; x += 4) {
            // All four bytes are read before any is written, because red and blue change places.
            unsigned char b = dst[x], g = dst[x + 1], r = dst[x + 2], a = dst[x + 3];
            dst[x] = _unmultiply(r, a);
            dst[x + 1] = _unmultiply(g, a);
            dst[x + 2] = _unmultiply(b, a);
        }
    }
    // The fields point at the same buffer that the caller receives and has to free; this class
    // never frees it.
    width = decoded.width;
    height = decoded.height;
    pixels = buffer;
    w = int(decoded.width);
    h = int(decoded.height);
    *result = buffer;
    return true;
}

bool PngReader::go(std::istream* in, int& width, int& height, unsigned char** pixels)
{
    return impl_.go(in, width, height, pixels);
}

bool PngReader::readPngPicture(PngPlaceMode mode, std::istream* in, ts::Bitmap* bitmap)
{
    if (!in || !bitmap || !in->good())
        return false;
    std::stringstream decoded;
    std::istream* png = in;
    // Text forms are first decoded completely into memory; every other mode value is read as raw
    // PNG bytes.
    if (mode == 1 || mode == 2) {
        if (!decoder_.go(mode == 1 ? 0 : 1, in, &decoded))
            return false;
        png = &decoded;
    }
    int width = 0, height = 0;
    unsigned char* pixels = nullptr;
    if (!impl_.go(png, width, height, &pixels))
        return false;
    if (width <= 0 || height <= 0) {
        delete[] pixels;
        return false;
    }
    uint32_t rowBytes = uint32_t(width) * 4;
    // The bitmap is first touched here, after all decoding has succeeded.
    bitmap->create(uint32_t(width), uint32_t(height), rowBytes, 32, rowBytes * uint32_t(height), pixels);
    return true;
}

} // namespace xml

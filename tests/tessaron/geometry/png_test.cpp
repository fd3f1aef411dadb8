/*
 * Checks that PNG data decodes to 32-bit RGBA bitmaps and that such bitmaps encode to PNG an
 * outside decoder accepts. For the reader, samples go through pack to scanlines and through
 * makePng to compressed chunks with CRCs; read then decodes them and returns the verdict together
 * with the bitmap. Damaged input has to fail without touching the target bitmap. The writer is
 * checked by a round trip and by a Python script. The replacement encoder in the last test is
 * state shared by all writers, so it has to be cleared again after use.
 */
#include "tessaron/geometry/Bitmap.h"
#include <unistd.h>
#include "tessaron/geometry/PngReader.h"
#include "tessaron/geometry/PngWriter.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::string;

// Most significant byte first, as PNG stores its integers; each cast keeps only the low eight
// bits.
void be32(Bytes& s, uint32_t v)
{
    s += char(v >> 24);
    s += char(v >> 16);
    s += char(v >> 8);
    s += char(v);
}

// Appends length, type, data and CRC. The length counts the data alone while the CRC covers type
// and data, so the two are taken from different strings. type must have four characters.
void chunk(Bytes& png, const char* type, const Bytes& data)
{
    be32(png, uint32_t(data.size()));
    Bytes body = Bytes(type, 4) + data;
    png += body;
    be32(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(body.data()), uInt(body.size()))));
}

// A windowBits of 15 wraps the data in a zlib header and checksum; -15 gives raw deflate, which
// the CgBI variant uses.
Bytes deflateData(const Bytes& raw, int windowBits)
{
    z_stream z;
    // Zeroed allocator fields make zlib use its own, so this has to come before deflateInit2.
    std::memset(&z, 0, sizeof z);
    deflateInit2(&z, 9, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound leaves room for the whole output, so a single deflate call with Z_FINISH
    // completes; total_out then gives the true length.
    Bytes out(deflateBound(&z, uLong(raw.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
    z.avail_in = uInt(raw.size());
    z.next_out = reinterpret_cast<Bytef*>(&out[0]);
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A PNG written by hand from filter-0 scanlines, so that the reader is checked against the
// format itself rather than against our own writer.
Bytes makePng(uint32_t w, uint32_t h, int depth, int colour, const Bytes& scanlines, const Bytes& plte = "",
              const Bytes& trns = "", bool cgbi = false)
{
    Bytes png("\x89PNG\r\n\x1a\n", 8);
    // CgBI comes before IHDR. The length 4 is explicit because the zero byte in the data would
    // otherwise end the string.
    if (cgbi)
        chunk(png, "CgBI", Bytes("\x50\x00\x20\x02", 4));
    Bytes ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    ihdr += char(depth);
    ihdr += char(colour);
    ihdr += Bytes(3, '\0');
    chunk(png, "IHDR", ihdr);
    if (!plte.empty())
        chunk(png, "PLTE", plte);
    if (!trns.empty())
        chunk(png, "tRNS", trns);
    Bytes data = deflateData(scanlines, cgbi ? -15 : 15);
    // split the image data over two chunks, as encoders do for large images
    chunk(png, "IDAT", data.substr(0, data.size() / 2));
    chunk(png, "IDAT", data.substr(data.size() / 2));
    chunk(png, "IEND", "");
    return png;
}

// Packs samples of `depth` bits into filter-0 scanlines.
Bytes pack(const std::vector<std::vector<unsigned>>& rows, int depth)
{
    Bytes out;
    for (const auto& row : rows) {
        // Filter type byte: 0 means the row is stored as it is.
        out += '\0';
        if (depth == 16) {
            for (unsigned v : row) {
                out += char(v >> 8);
                out += char(v & 0xFF);
            }
            continue;
        }
        // Samples fill a byte from the high bit down: at depth 2 the row 2, 3 gives acc = 11 after
        // 4 bits and is padded to 0xB0. Depths 1, 2, 4 and 8 divide 8, so bits reaches 8 exactly.
        // A sample must fit its depth or it would spill into its neighbour.
        unsigned acc = 0;
        int bits = 0;
        for (unsigned v : row) {
            acc = (acc << depth) | v;
            bits += depth;
            if (bits == 8) {
                out += char(acc);
                acc = 0;
                bits = 0;
            }
        }
        if (bits)
            out += char(acc << (8 - bits));
    }
    return out;
}

// Outcome of one read. rgba() widens the bytes to unsigned so that they compare with the expected
// lists and print as numbers.
struct Pixels {
    bool ok = false;
    ts::Bitmap bitmap;
    std::vector<unsigned> rgba() const
    {
        std::vector<unsigned> v;
        for (uint32_t i = 0; i < bitmap.size; ++i)
            v.push_back(bitmap.data[i]);
        return v;
    }
};

// Mode 0 reads PNG bytes, mode 2 the data URI text. The bitmap starts empty, which lets callers
// see whether a failed read touched it.
Pixels read(const Bytes& png, int mode = 0)
{
    Pixels p;
    std::istringstream in(png);
    xml::PngReader reader;
    p.ok = reader.readPngPicture(mode, &in, &p.bitmap);
    return p;
}

// pixels has to hold exactly w * h * 4 bytes, since its own size decides how much memcpy writes.
ts::Bitmap rgbaBitmap(uint32_t w, uint32_t h, const std::vector<unsigned char>& pixels)
{
    ts::Bitmap b;
    b.create(int(w), int(h), 32);
    std::memcpy(b.data, pixels.data(), pixels.size());
    return b;
}

} // namespace

TEST(PngReader, EveryColourTypeAndDepthArrivesAsRgba)
{
    struct Case {
        const char* name;
        int depth, colour;
        std::vector<std::vector<unsigned>> samples; // 2 pixels x 2 rows
        Bytes plte, trns;
        std::vector<unsigned> expect;                // RGBA of the 4 pixels
    };
    // Low depths are stretched to 0..255: 2 bits by 85, so 2 becomes 170, and 4 bits by 17, so 8
    // becomes 136. Of 16 bits the high byte is kept, 0x80FF giving 0x80. For grey and RGB, tRNS
    // names one colour that turns transparent, with 16 bits per sample; for palettes it lists
    // alphas, and entries beyond its end stay 255.
    const Case cases[] = {
        {"grey 1", 1, 0, {{0, 1}, {1, 0}}, "", "", {0, 0, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255}},
        {"grey 2", 2, 0, {{0, 1}, {2, 3}}, "", "", {0, 0, 0, 255, 85, 85, 85, 255, 170, 170, 170, 255, 255, 255, 255, 255}},
        {"grey 4", 4, 0, {{0, 1}, {8, 15}}, "", "", {0, 0, 0, 255, 17, 17, 17, 255, 136, 136, 136, 255, 255, 255, 255, 255}},
        {"grey 8", 8, 0, {{0, 7}, {128, 255}}, "", "", {0, 0, 0, 255, 7, 7, 7, 255, 128, 128, 128, 255, 255, 255, 255, 255}},
        {"grey 16", 16, 0, {{0x1234, 0xFFFF}, {0x80FF, 0}}, "", "",
         {0x12, 0x12, 0x12, 255, 255, 255, 255, 255, 0x80, 0x80, 0x80, 255, 0, 0, 0, 255}},
        {"grey 8 with tRNS", 8, 0, {{0, 7}, {7, 255}}, "", Bytes("\x00\x07", 2),
         {0, 0, 0, 255, 7, 7, 7, 0, 7, 7, 7, 0, 255, 255, 255, 255}},
        {"rgb 8", 8, 2, {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 250, 251, 252}}, "", "",
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 250, 251, 252, 255}},
        {"rgb 16", 16, 2, {{0x0100, 0x0200, 0x03FF, 0xFFFF, 0, 0x8000}, {0, 0, 0, 0x1111, 0x2222, 0x3333}}, "", "",
         {1, 2, 3, 255, 255, 0, 0x80, 255, 0, 0, 0, 255, 0x11, 0x22, 0x33, 255}},
        {"rgb 8 with tRNS", 8, 2, {{1, 2, 3, 4, 5, 6}, {1, 2, 3, 9, 9, 9}}, "", Bytes("\x00\x01\x00\x02\x00\x03", 6),
         {1, 2, 3, 0, 4, 5, 6, 255, 1, 2, 3, 0, 9, 9, 9, 255}},
        {"palette 1", 1, 3, {{0, 1}, {1, 1}}, Bytes("\x0A\x0B\x0C\xF0\xF1\xF2", 6), "",
         {10, 11, 12, 255, 240, 241, 242, 255, 240, 241, 242, 255, 240, 241, 242, 255}},
        {"palette 2 with tRNS", 2, 3, {{0, 1}, {2, 3}}, Bytes("\x01\x01\x01\x02\x02\x02\x03\x03\x03\x04\x04\x04", 12),
         Bytes("\x00\x80", 2), {1, 1, 1, 0, 2, 2, 2, 0x80, 3, 3, 3, 255, 4, 4, 4, 255}},
        {"palette 4", 4, 3, {{0, 2}, {1, 0}}, Bytes("\x01\x02\x03\x04\x05\x06\x07\x08\x09", 9), "",
         {1, 2, 3, 255, 7, 8, 9, 255, 4, 5, 6, 255, 1, 2, 3, 255}},
        {"palette 8 with tRNS", 8, 3, {{0, 1}, {1, 0}}, Bytes("\x10\x20\x30\x40\x50\x60", 6), Bytes("\x11", 1),
         {16, 32, 48, 17, 64, 80, 96, 255, 64, 80, 96, 255, 16, 32, 48, 17}},
        {"grey alpha 8", 8, 4, {{10, 20, 30, 40}, {50, 0, 255, 255}}, "", "",
         {10, 10, 10, 20, 30, 30, 30, 40, 50, 50, 50, 0, 255, 255, 255, 255}},
        {"grey alpha 16", 16, 4, {{0x0A00, 0x1400, 0x1EFF, 0x28FF}, {0, 0, 0xFFFF, 0xFFFF}}, "", "",
         {10, 10, 10, 20, 30, 30, 30, 40, 0, 0, 0, 0, 255, 255, 255, 255}},
        {"rgba 8", 8, 6, {{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, "", "",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
        {"rgba 16", 16, 6, {{0x0100, 0x0200, 0x0300, 0x0400, 0xFF00, 0xFE00, 0xFD00, 0xFC00}, {0, 0, 0, 0, 1, 2, 3, 4}},
         "", "", {1, 2, 3, 4, 255, 254, 253, 252, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        Pixels p = read(makePng(2, 2, c.depth, c.colour, pack(c.samples, c.depth), c.plte, c.trns));
        ASSERT_TRUE(p.ok) << c.name;
        EXPECT_EQ(p.bitmap.width, 2u) << c.name;
        EXPECT_EQ(p.bitmap.height, 2u) << c.name;
        EXPECT_EQ(p.bitmap.bpp, 32u) << c.name;
        EXPECT_EQ(p.bitmap.bytes, 8u) << c.name;
        EXPECT_EQ(p.rgba(), c.expect) << c.name;
    }
}

TEST(PngReader, CgbiIsUnpremultipliedAndReordered)
{
    // stored as blue, green, red, alpha with premultiplied alpha, image data without zlib header
    std::vector<std::vector<unsigned>> rows = {{0x40, 0x20, 0x10, 0x80, 0x01, 0x02, 0x03, 0x00, 0xFF, 0x80, 0x00, 0xFF}};
    Pixels p = read(makePng(3, 1, 8, 6, pack(rows, 8), "", "", true));
    ASSERT_TRUE(p.ok);
    // Red of the first pixel is 0x10 * 255 / 0x80 = 31.875, cut to 0x1F. The second pixel has
    // alpha 0 and is only reordered, as there is nothing to divide by.
    EXPECT_EQ(p.rgba(), (std::vector<unsigned>{0x1F, 0x3F, 0x7F, 0x80, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0xFF, 0xFF}));
    // 200 * 255 / 100 = 510 is limited to 255, so a colour larger than its alpha does not wrap
    // around.
    EXPECT_EQ(xml::_unmultiply(200, 100), 255);
    EXPECT_EQ(xml::_unmultiply(7, 0), 7);
}

TEST(PngReader, TruncatedOrCorruptDataFailsAndLeavesTheBitmap)
{
    std::vector<std::vector<unsigned>> rows(16, std::vector<unsigned>(48));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            rows[y][x] = unsigned((x * 7 + y * 13) & 0xFF);
    const Bytes good = makePng(16, 16, 8, 2, pack(rows, 8));
    const Bytes cgbi = makePng(12, 16, 8, 6, pack(rows, 8), "", "", true);
    // Both must decode when whole, or the failures below would prove nothing.
    ASSERT_TRUE(read(good).ok);
    ASSERT_TRUE(read(cgbi).ok);

    for (const Bytes* png : {&good, &cgbi}) {
        // Stopping short of the IEND chunk means that at least the end of the last IDAT's CRC is
        // missing each time.
        for (size_t n = 0; n + 12 < png->size(); n += 3) { // the last 12 bytes are the IEND chunk
            Pixels p;
            // A 1 x 1 bitmap holding 42 serves as a marker: the reader may change its target only
            // once the whole picture has decoded.
            p.bitmap.create(1, 1, 8);
            p.bitmap.data[0] = 42;
            std::istringstream in(png->substr(0, n));
            xml::PngReader reader;
            EXPECT_FALSE(reader.readPngPicture(0, &in, &p.bitmap)) << "truncated at " << n;
            EXPECT_EQ(p.bitmap.bpp, 8u);
            EXPECT_EQ(p.bitmap.data[0], 42);
        }
    }
    // every byte flipped in turn: the CRCs and the checks of libpng and zlib catch it, or the
    // picture still decodes; either way nothing crashes and a failure leaves the bitmap alone
    for (const Bytes* png : {&good, &cgbi}) {
        // Starts after the signature. XOR with a nonzero value changes the byte every time.
        for (size_t i = 8; i < png->size(); ++i) {
            Bytes bad = *png;
            bad[i] = char(bad[i] ^ 0x5A);
            Pixels p = read(bad);
            if (!p.ok) {
                EXPECT_TRUE(p.bitmap.empty());
            }
        }
    }
    // a length field that claims far more than the file holds
    Bytes huge = cgbi;
    // Before it come 8 bytes of signature, 16 of CgBI (12 + 4) and 25 of IHDR (12 + 13). 0x7F in
    // the top byte claims more than two billion bytes.
    huge[8 + 16 + 25] = char(0x7F); // the first IDAT's length
    EXPECT_FALSE(read(huge).ok);
    EXPECT_FALSE(read("").ok);
    EXPECT_FALSE(read("GIF89a").ok);
    xml::PngReader reader;
    ts::Bitmap b;
    EXPECT_FALSE(reader.readPngPicture(0, nullptr, &b));
    std::istringstream in(good);
    EXPECT_FALSE(reader.readPngPicture(0, &in, nullptr));
}

TEST(PngWriter, RoundTripsInEveryPlacement)
{
    std::vector<unsigned char> pixels;
    // The first pixel is (0, 255, 0) with alpha 0; its colour has to come back too, so hidden
    // colour may be neither dropped nor premultiplied.
    for (int i = 0; i < 5 * 3; ++i) {
        pixels.push_back((unsigned char)(i * 17));
        pixels.push_back((unsigned char)(255 - i));
        pixels.push_back((unsigned char)(i * i));
        pixels.push_back((unsigned char)(i * 40 % 256));
    }
    ts::Bitmap bitmap = rgbaBitmap(5, 3, pixels);
    xml::PngWriter writer;

    std::ostringstream raw;
    ASSERT_TRUE(writer.writePngPicture(0, &bitmap, raw));
    Pixels back = read(raw.str(), 0);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.bitmap.width, 5u);
    EXPECT_EQ(back.bitmap.height, 3u);
    EXPECT_EQ(std::vector<unsigned char>(back.bitmap.data, back.bitmap.data + back.bitmap.size), pixels);

    std::ostringstream uri, mime;
    ASSERT_TRUE(writer.writePngPicture(2, &bitmap, uri));
    ASSERT_TRUE(writer.writePngPicture(1, &bitmap, mime));
    EXPECT_EQ(uri.str(), mime.str());
    EXPECT_EQ(uri.str().rfind("data:image/png;base64,", 0), 0u);
    EXPECT_EQ(uri.str().substr(uri.str().size() - 2), "\r\n");
    Pixels fromUri = read(uri.str(), 2);
    ASSERT_TRUE(fromUri.ok);
    EXPECT_EQ(std::vector<unsigned char>(fromUri.bitmap.data, fromUri.bitmap.data + fromUri.bitmap.size), pixels);

    // one opaque colour all over
    std::vector<unsigned char> flat;
    for (int i = 0; i < 64 * 64; ++i)
        flat.insert(flat.end(), {0x33, 0x66, 0x99, 0xFF});
    ts::Bitmap plain = rgbaBitmap(64, 64, flat);
    std::ostringstream flatOut;
    ASSERT_TRUE(writer.writePngPicture(0, &plain, flatOut));
    Pixels flatBack = read(flatOut.str());
    ASSERT_TRUE(flatBack.ok);
    EXPECT_EQ(std::vector<unsigned char>(flatBack.bitmap.data, flatBack.bitmap.data + flatBack.bitmap.size), flat);
}

// The PNG we write is read by an independent decoder: Python's zlib and the format's own rules.
TEST(PngWriter, IndependentReaderAgrees)
{
    std::vector<unsigned char> pixels;
    for (int i = 0; i < 7 * 4; ++i)
        pixels.insert(pixels.end(), {(unsigned char)(i * 9), (unsigned char)(i * 3), (unsigned char)(200 - i),
                                     (unsigned char)(i % 2 ? 255 : i * 8)});
    ts::Bitmap bitmap = rgbaBitmap(7, 4, pixels);
    // The process id keeps parallel runs from sharing a file.
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_png_writer_oracle.png";
    {
        // The block closes the stream, so all bytes are in the file before Python opens it.
        std::ofstream out(path, std::ios::binary);
        ASSERT_TRUE(xml::PngWriter().writePngPicture(0, &bitmap, out));
    }
    // Checks the signature and every CRC, joins the IDAT data and undoes filters 1 to 4 from bytes
    // already restored: a is left, b above, c above left, with 0 outside the picture. Filter 0
    // matches no branch and leaves the line unchanged. A failed assert ends the script with a
    // nonzero status.
    const char* script =
        "import sys, struct, zlib\n"
        "d = open(sys.argv[1], 'rb').read()\n"
        "assert d[:8] == b'\\x89PNG\\r\\n\\x1a\\n'\n"
        "p, idat, ihdr = 8, b'', None\n"
        "while p < len(d):\n"
        "    n, t = struct.unpack('>I4s', d[p:p+8]); body = d[p+8:p+8+n]\n"
        "    assert zlib.crc32(t + body) == struct.unpack('>I', d[p+8+n:p+12+n])[0]\n"
        "    if t == b'IHDR': ihdr = struct.unpack('>IIBBBBB', body)\n"
        "    if t == b'IDAT': idat += body\n"
        "    p += 12 + n\n"
        "w, h, depth, colour = ihdr[:4]\n"
        "assert depth == 8 and colour == 6\n"
        "raw = zlib.decompress(idat); bpp = 4; stride = w * bpp; out = []; prev = bytearray(stride)\n"
        "for y in range(h):\n"
        "    f = raw[y*(stride+1)]; line = bytearray(raw[y*(stride+1)+1:(y+1)*(stride+1)])\n"
        "    for x in range(stride):\n"
        "        a = line[x-bpp] if x >= bpp else 0; b = prev[x]; c = prev[x-bpp] if x >= bpp else 0\n"
        "        if f == 1: line[x] = (line[x] + a) & 255\n"
        "        elif f == 2: line[x] = (line[x] + b) & 255\n"
        "        elif f == 3: line[x] = (line[x] + (a + b) // 2) & 255\n"
        "        elif f == 4:\n"
        "            q = a + b - c; pa, pb, pc = abs(q - a), abs(q - b), abs(q - c)\n"
        "            line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255\n"
        "    out += line; prev = line\n"
        "print(w, h, ' '.join(map(str, out)))\n";
    std::string scriptPath = testing::TempDir() + std::to_string(::getpid()) + "_png_writer_oracle.py";
    {
        std::ofstream s(scriptPath);
        s << script;
    }
    FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + scriptPath + " " + path).c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, so the script cannot block on a full pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        text.append(buffer, n);
    ASSERT_EQ(pclose(p), 0) << text;
    std::istringstream values(text);
    unsigned w = 0, h = 0;
    values >> w >> h;
    EXPECT_EQ(w, 7u);
    EXPECT_EQ(h, 4u);
    std::vector<unsigned char> decoded;
    // Read as unsigned because >> into an unsigned char would take one character, not a number.
    unsigned v;
    while (values >> v)
        decoded.push_back((unsigned char)v);
    EXPECT_EQ(decoded, pixels);
}

namespace {
int replacementCalls = 0;
// Takes the encoder's place and writes no PNG at all, so an output of X proves that it was used.
bool replacement(unsigned char*, int, int, int, std::ostream* out)
{
    ++replacementCalls;
    *out << "X";
    return true;
}
} // namespace

TEST(PngWriter, RefusalsAndTheReplacementEncoder)
{
    xml::PngWriter writer;
    std::ostringstream out;
    EXPECT_FALSE(writer.writePngPicture(0, nullptr, out));
    ts::Bitmap empty;
    EXPECT_FALSE(writer.writePngPicture(0, &empty, out));
    ts::Bitmap grey;
    grey.create(4, 4, 8); // not RGBA: its rows do not hold the pixels the encoder reads
    EXPECT_FALSE(writer.writePngPicture(0, &grey, out));
    ts::Bitmap ok = rgbaBitmap(1, 1, {1, 2, 3, 4});
    std::ostringstream bad;
    // An encoder that ignored the stream's state would report success with nothing written.
    bad.setstate(std::ios::badbit);
    EXPECT_FALSE(writer.writePngPicture(0, &ok, bad));
    unsigned char four[4] = {1, 2, 3, 4};
    EXPECT_FALSE(writer.go(four, 0, 1, 1, &out));
    EXPECT_FALSE(writer.go(nullptr, 4, 1, 1, &out));
    EXPECT_FALSE(writer.go(four, 4, 2, 2, &out)); // smaller than the picture it claims
    // None of the refusals on this stream may leave a byte behind.
    EXPECT_EQ(out.str(), "");
    EXPECT_TRUE(writer.go(four, 4, 1, 1, &out));

    // The setter is static, so it also affects the writer made earlier. It stays in force until
    // cleared with nullptr; left in place, later tests in this process would get X instead of a
    // PNG.
    xml::PngWriter::setPngWriteFunc(replacement);
    std::ostringstream replaced;
    EXPECT_TRUE(writer.writePngPicture(0, &ok, replaced));
    xml::PngWriter::setPngWriteFunc(nullptr);
    EXPECT_EQ(replacementCalls, 1);
    EXPECT_EQ(replaced.str(), "X");
}

// Helpers of the legacy binary format tests.
#include "ykb_test_support.h"

#include "tessaron/core/Options.h"
#include "tessaron/io/Parser.h"
#include "tessaron/ykb/Parser.h"
#include "tessaron/ykb/Writer.h"

#include <cstring>
#include <sstream>

namespace ykbtest {

// Assigns the contents of the imported style and font to fresh objects, so the result does not
// refer to the package of the local parser.
std::unique_ptr<Owned> loadFont(std::string const& path)
{
    io::Parser parser(path);
    ts::Options options;
    if (!parser.go(&options, true) || parser.packages.empty()) return nullptr;
    std::unique_ptr<Owned> out(new Owned);
    ts::Package* p = parser.packages.front();
    *out->style = *p->style;
    *out->font = *p->font;
    return out;
}

std::string writeYkb(ts::Package const& package, bool saveEncoding)
{
    std::ostringstream os;
    ts::Options::YkbExport options;
    options.saveEncoding = saveEncoding;
    ykb::Writer writer;
    // An empty string is a clear sign of failure, as a written file has at least its header.
    if (!writer.go(package, options, &os, nullptr)) return std::string();
    return os.str();
}

// The package is returned even when reading fails, so the result is never null and only ok tells
// success from failure. Passing no ok ignores the outcome.
std::unique_ptr<Owned> readYkb(std::string const& bytes, int index, bool* ok)
{
    std::unique_ptr<Owned> out(new Owned);
    std::istringstream is(bytes);
    ykb::Parser reader(out->package, &is);
    ts::Options::YkbImport options;
    bool const r = reader.go(index, &options);
    if (ok) *ok = r;
    return out;
}

ts::Glyph* glyphNamed(ts::Font& font, std::string const& name)
{
    // A font may hold null entries for empty glyph slots, so each pointer is tested before its
    // name.
    for (ts::Glyph* g : font.glyphs)
        if (g && g->name == name) return g;
    return nullptr;
}

// Keeps only the low byte, which the wider forms rely on when they pass a shifted value. 2001 is
// 0x07D1 and comes out as D1 07.
Bytes& Bytes::u8(unsigned v)
{
    data += char(v & 255);
    return *this;
}

Bytes& Bytes::u16(unsigned v) { return u8(v).u8(v >> 8); }
Bytes& Bytes::u32(uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }

Bytes& Bytes::f64(double v)
{
    uint64_t bits;
    // Copies the bit pattern of the double without converting its value; the low half is then
    // written first.
    std::memcpy(&bits, &v, 8);
    return u32(uint32_t(bits)).u32(uint32_t(bits >> 32));
}

Bytes& Bytes::raw(std::string const& s)
{
    data += s;
    return *this;
}

// The first byte tells the length: 32 to 246 is the value plus 139, 247 to 250 and 251 to 254
// start two-byte positive and negative values, and 255 announces four bytes. 500 gives 392 after
// subtracting 108, so the bytes are 248 and 136. The four-byte form has its high byte first,
// unlike u32().
Bytes& Bytes::num(int v)
{
    if (v >= -107 && v <= 107) return u8(unsigned(v + 139));
    if (v >= 108 && v <= 1131) return u8(247 + unsigned((v - 108) >> 8)).u8(unsigned(v - 108) & 255);
    if (v <= -108 && v >= -1131) return u8(251 + unsigned((-v - 108) >> 8)).u8(unsigned(-v - 108) & 255);
    uint32_t const u = uint32_t(v);
    return u8(255).u8(u >> 24).u8(u >> 16).u8(u >> 8).u8(u);
}

Bytes& Bytes::str(std::string const& s) { return num(int(s.size())).raw(s); }

Bytes& Bytes::record(unsigned tag, std::string const& payload)
{
    // The short form has a 16-bit length. A longer payload sets the top bit of the tag and uses 32
    // bits, so 2001 becomes 0x87D1; tags themselves must stay below 0x8000.
    if (payload.size() < 65536) return u16(tag).u16(unsigned(payload.size())).raw(payload);
    return u16(tag | 0x8000).u32(uint32_t(payload.size())).raw(payload);
}

Bytes fileStart()
{
    Bytes b;
    // Signature in bytes 0 to 5, version in 6, reserved byte in 7, then the offset of the first
    // record: 12 bytes so far plus eight zero words make 44.
    b.u8(0x1A).raw("QXJ10").u8(3).u8(0).u32(44);
    for (int i = 0; i < 8; ++i) b.u32(0);
    b.empty(1).empty(4);
    return b;
}

std::string file(Bytes const& body)
{
    Bytes b = fileStart();
    b.raw(body.data).empty(5).empty(2);
    return b.data;
}

Bytes triangleGlyph(std::string const& name, int w)
{
    Bytes g;
    g.u8(1).u8(9).u8(7).u8(1);
    g.u8(1).str(name);
    g.u8(8).num(1).num(18).num(3);
    // The points are steps from the previous one, so -50,100 after (100,0) ends at (50,100).
    g.u8(0).num(0).num(0).u8(1).num(100).num(0).u8(1).num(-50).num(100);
    g.u8(2).num(w).num(0);
    g.u8(15);
    return g;
}

} // namespace ykbtest

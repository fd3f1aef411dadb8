// Shared helpers of the legacy binary format tests: fonts read from Debian's packages, packages
// written to bytes and read back, and a byte builder that writes records from the published
// layouts without the library's own encoders.
#pragma once

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ykbtest {

struct Owned {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package* package = new ts::Package(style, font);

    Owned() = default;
    Owned(Owned const&) = delete;
    Owned& operator=(Owned const&) = delete;
    ~Owned()
    {
        delete package;
        style->remove();
        font->remove();
    }
};

// The first package the import dispatcher makes of a font file; null when it cannot be read.
std::unique_ptr<Owned> loadFont(std::string const& path);
std::string writeYkb(ts::Package const& package, bool saveEncoding = true);
// Reads master `index` (or all with -1) of the bytes into a fresh package; `ok` gets the result.
std::unique_ptr<Owned> readYkb(std::string const& bytes, int index, bool* ok = nullptr);

ts::Glyph* glyphNamed(ts::Font& font, std::string const& name);

// Little-endian records and packed items, each form written out by hand.
class Bytes {
public:
    std::string data;

    Bytes& u8(unsigned v);
    Bytes& u16(unsigned v);
    Bytes& u32(uint32_t v);
    Bytes& f64(double v);
    Bytes& raw(std::string const& s);
    // Packed integer: 1, 2 or 5 bytes.
    Bytes& num(int v);
    Bytes& str(std::string const& s);
    Bytes& record(unsigned tag, std::string const& payload);
    Bytes& record(unsigned tag, Bytes const& payload) { return record(tag, payload.data); }
    Bytes& empty(unsigned tag) { return record(tag, std::string()); }
};

// Header, FileBegin and FontBegin.
Bytes fileStart();
// A file: the start, then `body`, then FontEnd and FileEnd.
std::string file(Bytes const& body);
// A packed glyph payload with a name, one on-curve triangle for one master and advance width w.
Bytes triangleGlyph(std::string const& name, int w);

} // namespace ykbtest

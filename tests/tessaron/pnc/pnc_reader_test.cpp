// Pennacrafter databases made by the test from the record layouts: the object stream (plain and
// block-compressed), the name-only pass, the outline font with its characters, and the images.
#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Options.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/pnc/Parser.h"
#include "tessaron/pnc/ReaderImpl.h"

#include "tessaron/geometry/Brush.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

namespace {

// Writes an object stream: classes and tags are named on first use and referred to by number after.
struct Stream {
    std::string b = std::string("HEADER01");
    uint32_t nextId = 1;
    std::map<std::string, uint16_t> classes;
    std::map<std::string, int16_t> tags;

    Stream& u8(unsigned v)
    {
        b.push_back(char(v & 0xFF));
        return *this;
    }
    Stream& u16(unsigned v) { return u8(v >> 8).u8(v); }
    Stream& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
    Stream& i32(int32_t v) { return u32(uint32_t(v)); }
    Stream& fixed(double v) { return i32(int32_t(v * 65536)); }

    void klass(const std::string& name)
    {
        auto it = classes.find(name);
        if (it != classes.end()) {
            u16(it->second);
            return;
        }
        const uint16_t r = uint16_t(classes.size() + 1);
        classes[name] = r;
        u16(r).u8(unsigned(name.size()));
        b += name;
    }
    uint32_t begin(const std::string& name)
    {
        const uint32_t id = nextId++;
        u32(id);
        klass(name);
        return id;
    }
    void text(const std::string& t, const std::string& cls = "PSString")
    {
        begin(cls);
        const size_t words = (t.size() + 1 + 3) / 4;
        u32(uint32_t(words)).u32(0);
        std::string padded = t;
        padded.resize(words * 4, '\0');
        b += padded;
    }
    void tag(const std::string& name)
    {
        auto it = tags.find(name);
        if (it != tags.end()) {
            u16(uint16_t(it->second));
            return;
        }
        const int16_t r = int16_t(tags.size() + 1);
        tags[name] = r;
        u16(uint16_t(r));
        text(name, "MName");
    }
    void dict(const std::string& cls, uint32_t entries)
    {
        begin(cls);
        u32(entries).u16(0);
    }
    void number(const std::string& t, int32_t v, unsigned type = 1)
    {
        tag(t);
        u16(type).i32(v);
    }
    void object(const std::string& t)
    {
        tag(t);
        u16(4);
    }
    void list(const std::string& cls, uint32_t count)
    {
        begin(cls);
        u32(count);
        if (cls == "MListExt")
            b += std::string(12, '\0');
        else if (cls == "Kerning")
            u32(0);
        else
            u16(0);
    }
    // A closed square of side `s` at the origin: on-curve points with retracted handles.
    void square(double s)
    {
        begin("CubicPath");
        const double pts[4][2] = {{0, 0}, {0, s}, {s, s}, {s, 0}};
        u32(12).i32(0x20000000).i32(0).i32(0);
        for (int k = 0; k < 4; ++k) {
            for (int r = 0; r < 3; ++r) {
                // The on-curve point, then its outgoing handle, then the next point's incoming handle.
                const double* p = r == 2 ? pts[(k + 1) % 4] : pts[k];
                fixed(p[0]).fixed(p[1]).u16(0).u8(r == 0 ? 1 : 2).u8(0);
            }
        }
    }
};

// Zero-suppressed blocks of at most `block` bytes after a compressed header; the expanded bytes
// start with the 8 bytes the reader skips, as in a plain file.
std::string compress(const std::string& plain, int version, size_t block = 100)
{
    std::string out = version == 1 ? std::string("Cff1\xBC\x99\x99\xCE", 8) : std::string("Cff2\xBC\x99\x99\xCD", 8);
    for (size_t at = 0; at < plain.size(); at += block) {
        const std::string part = plain.substr(at, block);
        std::string flags((part.size() + 7) / 8, '\0'), literals;
        for (size_t j = 0; j < part.size(); ++j)
            if (part[j]) {
                flags[j / 8] = char(flags[j / 8] | (0x80 >> (j % 8)));
                literals.push_back(part[j]);
            }
        out.push_back(char(part.size() >> 8));
        out.push_back(char(part.size()));
        out.push_back(char(literals.size() >> 8));
        out.push_back(char(literals.size()));
        out += flags + literals;
    }
    return out;
}

// A document: an outline font of two characters, A (a square) and B (A moved right), named by the
// Encoding, with a kerning pair.
std::string fontDocument(bool withNameEntry = false)
{
    Stream s;
    s.dict("PncDoc", 1);
    s.object("font");
    s.dict("OutlineFont", 13 + (withNameEntry ? 1 : 0));
    s.object("UserStemSnapH");
    s.begin("MRealArray");
    s.u32(2).fixed(20).fixed(0);
    s.object("yZones");
    s.begin("BlueZone");
    s.u32(1).u16(0).i32(0).i32(1).fixed(-10).fixed(0);
    s.number("UserEm", 1000 * 65536, 2);
    s.number("em", 125);
    s.number("ascent", 100);
    s.number("descent", 25);
    s.object("FamilyName");
    s.text("Times");
    s.object("StyleName");
    s.text("Bold");
    if (withNameEntry) {
        s.object("name");
        s.text("Times-Bold");
    }
    s.object("Encoding");
    s.list("PSArray", 67);
    for (int i = 0; i < 65; ++i) s.u32(0);
    s.text("A", "MName");
    s.text("B", "MName");
    s.object("chars");
    s.list("LODict", 2);
    s.u32(65);
    s.dict("OutlineCharacter", 4);
    s.number("charNum", 65);
    s.number("width", 60);
    s.number("Unicode", 0x41);
    s.object("path");
    s.begin("CompPath");
    s.i32(0).i32(0);
    s.list("MListExt", 1);
    s.square(10);
    s.u32(66);
    s.dict("OutlineCharacter", 2);
    s.number("width", 60);
    s.object("path");
    s.begin("CompPath");
    s.i32(0).i32(0);
    s.list("MListExt", 2);
    // Two components sharing one transform: both get the same offset.
    s.begin("CharCompPath");
    s.i32(0).i32(0);
    const uint32_t xform = s.begin("Xform");
    s.u16(0).fixed(1).fixed(0).fixed(0).fixed(1).fixed(10).fixed(0);
    s.u16(0x0400);
    s.u32(0).i32(65);
    s.begin("CharCompPath");
    s.i32(0).i32(0);
    s.u32(xform);
    s.u32(0).i32(65);
    s.object("kernPairs");
    s.list("Kerning", 1);
    s.u32(0);
    s.begin("LLDict");
    s.u32(1).u16(0).i32((65 << 16) | 66).fixed(-10);
    // A link back to the document is skipped, not followed.
    s.tag("document");
    s.u16(4).u32(1);
    s.number("UnderlinePosition", -10);
    return s.b;
}

struct Opened {
    std::unique_ptr<ts::Package> package;
    bool ok = false;
};

Opened read(const std::string& bytes)
{
    Opened o;
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    o.package = std::make_unique<ts::Package>(style, font);
    style->remove();
    font->remove();
    std::istringstream in(bytes);
    pnc::Parser parser(*o.package, &in);
    o.ok = parser.go();
    return o;
}

TEST(Pennacrafter, OutlineFontOpensWithItsCharacters)
{
    const std::string plain = fontDocument();
    // The stream starts after 8 bytes whatever they hold.
    for (const std::string& bytes : {plain, compress(plain, 1), compress(plain, 2, 7)}) {
        SCOPED_TRACE(bytes.substr(0, 4));
        Opened o = read(bytes);
        ASSERT_TRUE(o.ok);
        ts::Style& style = *o.package->style;
        EXPECT_EQ(style.metrics.upm, 1000);
        EXPECT_EQ(style.metrics.ascender, 800);
        EXPECT_EQ(style.metrics.descender, -200);
        EXPECT_EQ(style.metrics.underlinePosition, -80);
        EXPECT_EQ(style.names.tfn, "Times");
        EXPECT_EQ(style.names.sln, "Bold");
        // A stem of width 0 is left out; stems and zones take the scale.
        ASSERT_EQ(o.package->font->hinting.stemsH.size(), 1u);
        EXPECT_EQ(o.package->font->hinting.stemsH[0].value, 160);
        ASSERT_EQ(o.package->font->hinting.zones.size(), 1u);
        EXPECT_EQ(o.package->font->hinting.zones[0].position, -80);
        EXPECT_EQ(o.package->font->hinting.zones[0].width, 80);
        EXPECT_TRUE(o.package->font->hinting.zones[0].top);
        ts::Font& font = *o.package->font;
        ASSERT_EQ(font.glyphs.size(), 2u);
        ts::Glyph* a = font.glyphs.front();
        ts::Glyph* b = font.glyphs.back();
        EXPECT_EQ(a->name, "A");
        EXPECT_EQ(b->name, "B");
        EXPECT_EQ(a->advanceWidth, 480);
        EXPECT_EQ(a->unicodes, std::vector<unsigned>{0x41});
        const ts::Layer* body = a->tsData()->bodyLayer();
        ASSERT_TRUE(body);
        ASSERT_EQ(body->shapes.size(), 1u);
        const ts::Contour& c = body->shapes.front().contours.front();
        EXPECT_FALSE(c.open);
        // A move and three lines; the closing line is implicit.
        ASSERT_EQ(c.nodes.size(), 4u);
        const double expected[4][2] = {{0, 0}, {0, 80}, {80, 80}, {80, 0}};
        size_t k = 0;
        for (const ts::Node& node : c.nodes) {
            EXPECT_EQ(node.kind, k == 0 ? ts::Node::Move : ts::Node::On);
            EXPECT_EQ(node.point.x, expected[k][0]);
            EXPECT_EQ(node.point.y, expected[k][1]);
            ++k;
        }
        const ts::Layer* bBody = b->tsData()->bodyLayer();
        ASSERT_EQ(bBody->components.size(), 2u);
        for (const ts::Component& comp : bBody->components) {
            EXPECT_EQ(comp.name, "A");
            EXPECT_EQ(comp.matrix, ts::Matrix(1, 0, 0, 1, 80, 0));
        }
        double kern = 0;
        EXPECT_TRUE(font.kerning.getKerningValue(otl::_names.id("A"), otl::_names.id("B"), kern));
        EXPECT_EQ(kern, -80);
    }
}

TEST(Pennacrafter, NameOnlyPass)
{
    struct Case {
        std::string bytes;
        std::string name;
    };
    // A "name" entry whose value is not a PSString ends the pass with nothing.
    Stream notPs;
    notPs.dict("PncDoc", 1);
    notPs.object("font");
    notPs.dict("OutlineFont", 2);
    notPs.object("name");
    notPs.text("Wrong", "MString");
    notPs.object("FamilyName");
    notPs.text("Times");
    const Case cases[] = {{fontDocument(), "TimesBold"}, {fontDocument(true), "Times-Bold"},
                          {compress(fontDocument(true), 2), "Times-Bold"}, {notPs.b, ""},
                          {"PNC" + std::string(20, '\0'), ""}, {"short", ""}};
    for (const Case& k : cases) {
        ts::Package package(nullptr, nullptr);
        std::istringstream in(k.bytes);
        pnc::Parser parser(package, &in);
        std::string name = "stale";
        EXPECT_EQ(parser.getFontName(name), !k.name.empty());
        EXPECT_EQ(name, k.name);
    }
}

TEST(Pennacrafter, ObjectStreamDetails)
{
    Stream s;
    s.dict("PncDoc", 5);
    s.object("temp");
    const uint32_t first = s.begin("MesaPoint");
    s.i32(3).i32(4);
    s.object("pos");
    s.u32(first); // the same identity: the same atom, and only its 4 bytes
    s.object("document");
    s.u32(1);
    s.object("NoSuchTag");
    s.begin("MesaPoint"); // a class named before: its reference number alone
    s.i32(5).i32(6);
    // Kind 3 with a reference number never resolved: the raw value stays, nothing more is read.
    s.tag("class");
    s.u16(3).u32(0x00070099);
    ts::Package package(nullptr, nullptr);
    std::istringstream in(s.b);
    pnc::Parser parser(package, &in);
    pnc_ReaderImpl& r = *parser.reader();
    ASSERT_EQ(r.prepareFileBuffer(), 0);
    ASSERT_TRUE(r.readDocument());
    const pnc_TagDict& d = *r.document;
    ASSERT_EQ(d.items.size(), 5u);
    EXPECT_EQ(d.items[0], d.items[1]);
    EXPECT_EQ(d.items[2], nullptr);
    EXPECT_EQ(d.keys[2], pnc::tagIndex("document"));
    EXPECT_EQ(d.keys[3], pnc::lastTag);
    EXPECT_EQ(static_cast<const pnc_MesaPoint*>(d.items[3])->x, 5);
    EXPECT_EQ(d.numbers[4], 0x00070099);
    EXPECT_EQ(r.position, r.buffer.size());
}

TEST(Pennacrafter, CompressedBlocks)
{
    // L = 10, flags 0xA0 0x00, N = 2: the literals land at output positions 0 and 2.
    const std::string header("Cff1\xBC\x99\x99\xCE", 8);
    const std::string block = std::string("\x00\x0A\x00\x02\xA0\x00", 6) + "pq";
    {
        ts::Package package(nullptr, nullptr);
        std::istringstream in(header + block);
        pnc::Parser parser(package, &in);
        ASSERT_EQ(parser.reader()->prepareFileBuffer(), 0);
        EXPECT_EQ(std::string(parser.reader()->buffer.begin(), parser.reader()->buffer.end()),
                  std::string("p\0q\0\0\0\0\0\0\0", 10));
    }
    const std::string damaged[] = {
        header + std::string("\x00\x00\x00\x00", 4) + block,      // a block of length 0
        header + std::string("\x00\x0A\x00\x01\xA0\x00", 6) + "p", // more set flags than literals
        header + block.substr(0, 7),                               // literals cut off
        std::string("PNC\0", 4) + std::string(20, 'x'),            // the older format
        std::string("12345678"),                                   // shorter than 9 bytes
    };
    for (const std::string& bytes : damaged) {
        ts::Package package(nullptr, nullptr);
        std::istringstream in(bytes);
        EXPECT_NE(pnc::Parser(package, &in).reader()->prepareFileBuffer(), 0);
        EXPECT_FALSE(read(bytes).ok);
    }
    // A stream that ends inside the document fails the reading.
    const std::string plain = fontDocument();
    for (size_t cut : {size_t(9), plain.size() / 2}) EXPECT_FALSE(read(plain.substr(0, cut)).ok) << cut;
}

std::vector<uint8_t> pixels(const ts::Bitmap& b)
{
    std::vector<uint8_t> out;
    for (uint32_t r = 0; r < b.height; ++r) out.insert(out.end(), b.row(r), b.row(r) + b.bytes);
    return out;
}

TEST(Pennacrafter, BitmapImages)
{
    struct Case {
        int32_t width, height; // pixels
        uint16_t rowBytes;
        bool compressed;
        std::vector<uint8_t> code; // after the length word
        std::vector<uint8_t> expected;
    };
    const Case cases[] = {
        {8, 1, 1, false, {0xA5}, {0xA5}},
        {8, 1, 1, true, {0x01, 0x02, 0x05}, {0x38}},
        {8, 4, 1, true, {0x01, 0x00, 0x08, 0xFD, 0x03}, {0xFF, 0xFF, 0xFF, 0xFF}},
        {8, 4, 1, true, {0x00, 0xFD, 0x03}, {0, 0, 0, 0}},
        // A literal row takes exactly row-bytes bytes; the next opcode follows.
        {16, 2, 2, true, {0xFF, 0x12, 0x34, 0xFE}, {0x12, 0x34, 0x12, 0x34}},
        // Runs past the row end and rows beyond the image are dropped.
        {8, 1, 1, true, {0x01, 0x06, 0xFF, 0x01, 0x00, 0x08}, {0x03}},
    };
    for (const Case& k : cases) {
        pnc_Bitmap b;
        b.bounds[2] = (k.width - 1) << 16;
        b.bounds[3] = (k.height - 1) << 16;
        b.bounds[4] = k.compressed ? 0x10000 : 0;
        b.rowBytes = k.rowBytes;
        if (k.compressed) {
            const uint32_t t = uint32_t(4 + k.code.size());
            b.data = {uint8_t(t >> 24), uint8_t(t >> 16), uint8_t(t >> 8), uint8_t(t)};
        }
        b.data.insert(b.data.end(), k.code.begin(), k.code.end());
        pnc_ReaderImpl r(nullptr);
        ts::Bitmap out;
        ts::Matrix m;
        ASSERT_EQ(r.interpreteBitmap(b, out, m, true), 0);
        EXPECT_EQ(out.width, uint32_t(k.width));
        EXPECT_EQ(out.height, uint32_t(k.height));
        EXPECT_EQ(pixels(out), k.expected);
    }

    // Word code (row bytes 32 or more): skip 3 run 2, skip 1 run 4 set bits 3-4 and 6-9.
    pnc_Bitmap w;
    w.bounds[2] = 255 << 16;
    w.bounds[4] = 0x10000;
    w.rowBytes = 32;
    w.data = {0, 0, 0, 12, 0xFF, 0xF0, 0x00, 0x02, 3, 2, 1, 4};
    w.matrix.flags = 0;
    w.matrix.e = 5 << 16;
    w.matrix.f = 7 << 16;
    pnc_ReaderImpl r(nullptr);
    r.scale = 2;
    ts::Bitmap out;
    ts::Matrix m;
    ASSERT_EQ(r.interpreteBitmap(w, out, m, false), 0);
    EXPECT_EQ(out.row(0)[0], 0x1B);
    EXPECT_EQ(out.row(0)[1], 0xC0);
    // Bottom-up rows are flipped by the matrix: y offset h × d + f × scale, d negated.
    EXPECT_EQ(m, ts::Matrix(1, 0, 0, -1, 10, 1 + 14));
    // A second use of the same object finds the matrix already converted.
    ASSERT_EQ(r.interpreteBitmap(w, out, m, true), 0);
    EXPECT_EQ(m, ts::Matrix(1, 0, 0, 1, 10, 14));

    pnc_Bitmap bad;
    bad.bounds[2] = -1;
    bad.rowBytes = 1;
    EXPECT_EQ(r.interpreteBitmap(bad, out, m, true), -1);
    bad.bounds[2] = 0;
    bad.rowBytes = 0;
    EXPECT_EQ(r.interpreteBitmap(bad, out, m, true), -1);
}

TEST(Pennacrafter, TheDispatcherOpensPncFiles)
{
    const std::string file = testing::TempDir() + std::to_string(::getpid()) + "_font.pnc";
    std::ofstream(file, std::ios::binary) << compress(fontDocument(), 1);
    ts::Options o;
    io::Parser parser;
    parser.setFileName(file);
    ASSERT_TRUE(parser.go(&o, true));
    ASSERT_EQ(parser.packages.size(), 1u);
    EXPECT_EQ(parser.packages[0]->font->glyphs.size(), 2u);
    parser.done();
    std::remove(file.c_str());
}

} // namespace

namespace {

TEST(Pennacrafter, FarApartCharacterNumbersNeedNoTableOfThatSize)
{
    // Found by fuzzing: a character number near 2^30 once sized a table by it.
    std::ifstream in(std::string(ORVANTA_TEST_DATA_DIR) + "/pnc/regressions/far_character_number.pnc", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_FALSE(bytes.empty());
    Opened o = read(bytes);
    EXPECT_TRUE(o.ok);
}

} // namespace

namespace {

// One square character (side `side`) with `more` entries still to be written by the caller.
void squareCharacter(Stream& s, const std::string& cls, int number, double side, uint32_t more = 0)
{
    s.dict(cls, 2 + more);
    s.number("charNum", number);
    s.object("path");
    s.begin("CompPath");
    s.i32(0).i32(0);
    s.list("MListExt", 1);
    s.square(side);
}

// The "font" entry: UserEm 1000 over `em`, characters A, B and C (65 to 67) named by the Encoding,
// each a square of side 10; `moreA` entries of A's dictionary are written by `extraA`.
template <class Extra> void outlineFontEntry(Stream& s, int em, uint32_t moreA, Extra extraA)
{
    s.object("font");
    s.dict("OutlineFont", 4);
    s.number("UserEm", 1000);
    s.number("em", em);
    s.object("Encoding");
    s.list("PSArray", 68);
    for (int i = 0; i < 65; ++i) s.u32(0);
    for (const char* n : {"A", "B", "C"}) s.text(n, "MName");
    s.object("chars");
    s.list("LODict", 3);
    for (int c : {65, 66, 67}) {
        s.u32(uint32_t(c));
        squareCharacter(s, "OutlineCharacter", c, 10, c == 65 ? moreA : 0);
        if (c == 65)
            extraA(s);
    }
}
void outlineFontEntry(Stream& s, int em) { outlineFontEntry(s, em, 0, [](Stream&) {}); }

// A metric-equation or class item: source character, flags, amount and the list of codes.
void meItem(Stream& s, int32_t first, int32_t flags, int32_t amount, const std::vector<int32_t>& values)
{
    s.begin("MEItem");
    s.u32(uint32_t(values.size())).u16(0).i32(first).i32(flags).i32(amount);
    for (int32_t v : values) s.i32(v);
}

ts::Glyph* glyphNamed(ts::Package& p, const std::string& name)
{
    for (ts::Glyph* g : p.font->glyphs)
        if (g->name == name)
            return g;
    return nullptr;
}

const ts::Layer* layerNamed(const ts::Glyph* g, const std::string& name)
{
    for (const ts::Layer& l : g->tsData()->layers)
        if (l.name == name)
            return &l;
    return nullptr;
}

TEST(Pennacrafter, MetricEquations)
{
    struct Case {
        int em; // scale = 1000 / em
        int32_t flags, amount;
        std::map<std::string, std::string> expected; // on B and C
    };
    const Case cases[] = {
        {125, 0x0402, 0, {{"lsb", "A"}}},
        {500, 0x1800, -5 * 65536, {{"rsb", "A-10.000000"}, {"width", "A-10.000000"}}},
        {500, 0x0400, 5 * 65536, {{"lsb", "A+10.000000"}}},
        // A factor is not scaled.
        {500, 0x1002, 3 * 32768, {{"width", "A*1.500000"}}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.flags);
        Stream s;
        s.dict("PncDoc", 2);
        outlineFontEntry(s, k.em);
        s.object("MetEqu");
        s.list("MListExt", 3);
        // Targets by Mac OS Roman code: B, C, a code without a glyph, and one with no name.
        meItem(s, 65, k.flags, k.amount, {66, 0x10043, 0x61, 0});
        meItem(s, 90, 0x400, 0, {66}); // no glyph for the source: skipped
        s.text("stray", "MName");
        Opened o = read(s.b);
        ASSERT_TRUE(o.ok);
        for (const char* target : {"B", "C"}) {
            std::map<std::string, std::string> got;
            for (const char* key : {"lsb", "rsb", "width"}) {
                auto it = glyphNamed(*o.package, target)->info.find(key);
                if (it != glyphNamed(*o.package, target)->info.end())
                    got[key] = it->second;
            }
            EXPECT_EQ(got, k.expected) << target;
        }
        EXPECT_TRUE(glyphNamed(*o.package, "A")->info.empty());
    }

    // Before the font there is no character table: nothing is stored.
    Stream early;
    early.dict("PncDoc", 2);
    early.object("MetEqu");
    early.list("MListExt", 1);
    meItem(early, 65, 0x400, 0, {66});
    outlineFontEntry(early, 125);
    Opened o = read(early.b);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(glyphNamed(*o.package, "B")->info.count("lsb"), 0u);
}

TEST(Pennacrafter, KerningClasses)
{
    Stream s;
    s.dict("PncDoc", 3);
    outlineFontEntry(s, 125);
    s.object("KernEqu1");
    s.list("MListExt", 5);
    meItem(s, 0, 0, 0, {65, 66, 67});
    meItem(s, 0, 0, 0, {65, 0x10042}); // the same key: the next free name
    meItem(s, 0, 0, 0, {65});          // a key alone
    meItem(s, 0, 0, 0, {200, 66});     // a key above the highest character
    meItem(s, 0, 0, 0, {66, 0});       // no member with a name
    s.object("KernEqu2");
    s.list("MListExt", 1);
    meItem(s, 0, 0, 0, {65, 67});
    Opened o = read(s.b);
    ASSERT_TRUE(o.ok);
    ts::Font& font = *o.package->font;
    struct Expected {
        std::string name;
        std::set<std::string> members;
        ts::KerningGroupMode side;
    };
    const Expected expected[] = {{"_A", {"B", "C"}, ts::KerningLeft},
                                 {"_A1", {"B"}, ts::KerningLeft},
                                 {"_A2", {"C"}, ts::KerningRight}};
    ASSERT_EQ(font.kerning.groups.size(), 3u);
    auto group = font.kerning.groups.begin();
    for (const Expected& e : expected) {
        EXPECT_EQ(group->name(), e.name);
        std::set<std::string> members;
        for (unsigned id : group->glyphSet) members.insert(otl::_names.name(id));
        EXPECT_EQ(members, e.members);
        EXPECT_EQ(group->mode, e.side);
        ++group;
    }
    EXPECT_EQ(glyphNamed(*o.package, "B")->kerningLeft, otl::_names.id("_A1"));
    EXPECT_EQ(glyphNamed(*o.package, "C")->kerningRight, otl::_names.id("_A2"));
}

TEST(Pennacrafter, BackgroundBecomesMaskLayers)
{
    Stream s;
    s.dict("PncDoc", 2);
    // Before the outline font the scale is 1; the masks are brought to the font's scale of 8.
    s.object("background");
    s.list("BackgroundFont", 3);
    for (int c : {65, 0, 300}) {
        s.u32(uint32_t(c));
        squareCharacter(s, "BackgroundCharacter", c, 5);
    }
    outlineFontEntry(s, 125);
    Opened o = read(s.b);
    ASSERT_TRUE(o.ok);
    const ts::Glyph* a = glyphNamed(*o.package, "A");
    ASSERT_EQ(a->tsData()->layers.size(), 2u);
    const ts::Layer* mask = layerNamed(a, "mask");
    ASSERT_TRUE(mask);
    EXPECT_TRUE(mask->service);
    EXPECT_TRUE(mask->wireframe);
    ASSERT_EQ(mask->shapes.size(), 1u);
    const ts::Shape& square = mask->shapes.front();
    EXPECT_EQ(square.matrix, ts::Matrix());
    double right = 0;
    for (const ts::Node& n : square.contours.front().nodes) right = std::max(right, n.point.x);
    EXPECT_EQ(right, 40);
    for (const char* other : {"B", "C"}) EXPECT_EQ(glyphNamed(*o.package, other)->tsData()->layers.size(), 1u);
}

// A bitmap character of one 8 x 1 image at the origin.
void bitmapCharacter(Stream& s, uint8_t bits)
{
    s.dict("BitmapCharacter", 1);
    s.object("bits");
    s.begin("CCBitmap");
    s.u32(1).i32(0).i32(0).i32(7 << 16).i32(0).i32(0);
    s.u16(0x0400).u16(1);
    s.i32(0).i32(0).i32(0).i32(0);
    s.u8(bits).u8(0).u8(0).u8(0);
}

TEST(Pennacrafter, BitmapFontsBecomePictureLayers)
{
    Stream s;
    s.dict("PncDoc", 3);
    outlineFontEntry(s, 125);
    s.object("bitmapFonts");
    s.list("MListExt", 3);
    for (int ppm : {20, 10, 20}) {
        s.dict("BitmapFont", 3);
        s.number("em", ppm);
        s.number("UserEm", 1000);
        s.object("chars");
        // Glyph indices 0 (A) and 2 (C); the entry at 1 has no image, 3 has no outline glyph.
        s.list("LODict", 4);
        s.u32(65);
        bitmapCharacter(s, uint8_t(ppm));
        s.u32(66);
        s.dict("BitmapCharacter", 0);
        s.u32(67);
        bitmapCharacter(s, 0xFF);
        s.u32(68);
        bitmapCharacter(s, 0xFF);
    }
    // A guides character becomes the font's global layer.
    s.object("guides");
    s.dict("GuidesCharacter", 1);
    s.object("guidelines");
    s.begin("Guidelines");
    s.u32(2).u16(1).u16(1).fixed(50).fixed(25);
    Opened o = read(s.b);
    ASSERT_TRUE(o.ok);
    const ts::Glyph* a = glyphNamed(*o.package, "A");
    // In ascending size; the later font of 20 pixels replaced the earlier.
    std::vector<std::string> names;
    for (const ts::Layer& l : a->tsData()->layers) names.push_back(l.name);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "ppm.10");
    EXPECT_EQ(names[2], "ppm.20");
    for (int ppm : {10, 20}) {
        const ts::Layer* l = layerNamed(a, "ppm." + std::to_string(ppm));
        EXPECT_FALSE(l->visible);
        ASSERT_EQ(l->shapes.size(), 1u);
        const ts::Shape& picture = l->shapes.front();
        EXPECT_EQ(picture.picture.row(0)[0], ppm);
        // One pixel becomes the font's units per pixel, kept on the shape.
        const double f = 1000.0 / ppm;
        EXPECT_EQ(picture.matrix, ts::Matrix(f, 0, 0, f, 0, 0));
    }
    EXPECT_EQ(glyphNamed(*o.package, "B")->tsData()->layers.size(), 1u);
    EXPECT_EQ(glyphNamed(*o.package, "C")->tsData()->layers.size(), 3u);

    const ts::Layer& global = o.package->font->master;
    ASSERT_EQ(global.guides.size(), 2u);
    // Interpreted after the last bitmap font, whose scale of 50 is in force.
    EXPECT_EQ(global.guides[0].p0.y, 2500);
    EXPECT_EQ(global.guides[1].p0.x, 1250);
}

TEST(Pennacrafter, StrokeStyleAndMacStyle)
{
    struct Case {
        int32_t flags;
        int penKind, join;
    };
    const Case cases[] = {{0x00, 0, 2}, {0x04 | 0x10, 2, 1}, {0x08 | 0x20, 1, 0}};
    for (const Case& k : cases) {
        Stream s;
        s.dict("PncDoc", 1);
        outlineFontEntry(s, 125, 1, [&](Stream& t) {
            t.object("style");
            t.dict("PncStyle", 2);
            t.number("flags", k.flags);
            t.number("strokeWidth", 3 * 32768, 2);
        });
        Opened o = read(s.b);
        ASSERT_TRUE(o.ok);
        const ts::Shape& a = glyphNamed(*o.package, "A")->tsData()->bodyLayer()->shapes.front();
        EXPECT_EQ(a.pen.thickness, 12);
        EXPECT_EQ(a.pen.join, k.join);
        for (const ts::CapParams& cap : {a.pen.cap0, a.pen.cap1}) {
            EXPECT_EQ(cap.kind, k.penKind);
            EXPECT_EQ(cap.curvature, 0.554);
        }
        // Without a style the pen is left as it was.
        const ts::Shape& b = glyphNamed(*o.package, "B")->tsData()->bodyLayer()->shapes.front();
        EXPECT_EQ(b.pen, ts::Brush());
    }

    for (int32_t word : {0x0000, 0x0001, 0x0002, 0x10003}) {
        Stream s;
        s.dict("PncDoc", 1);
        s.object("font");
        s.dict("OutlineFont", 1);
        s.object("Finfo");
        s.dict("TagDict", 1);
        s.number("FinfoMacStyle", word);
        Opened o = read(s.b);
        ASSERT_TRUE(o.ok);
        EXPECT_EQ(o.package->style->flags.bold, (word & 1) != 0) << word;
        EXPECT_EQ(o.package->style->flags.italic, (word & 2) != 0) << word;
    }
}

} // namespace

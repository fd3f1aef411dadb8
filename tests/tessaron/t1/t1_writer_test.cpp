// The Type 1 writer on small made-up fonts: dictionary entries, text filtering, PFB and PFA
// forms, glyph names, encodings, subroutines and failing streams.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <sstream>
#include <streambuf>

#include "t1_test_util.h"
#include "tessaron/core/Font.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/geometry/HintCommand.h"
#include "tessaron/t1/Writer.h"

namespace {

using namespace t1test;

// A package with an empty 1000-unit font. `style` and `font` are plain pointers into what
// `package` holds, so they are usable just as long as this object lives.
struct Made {
    std::unique_ptr<ts::Package> package;
    ts::Style* style;
    ts::Font* font;

    Made()
    {
        style = new ts::Style;
        font = new ts::Font;
        package = std::make_unique<ts::Package>(style, font);
        // The package has to be built before these calls, which give up the constructor's own
        // claim on the two objects; the tests keep reaching them through the package.
        style->remove();
        font->remove();
        style->metrics.upm = 1000;
        style->names.psn = "Test-Regular";
    }

    // With `outline` false the glyph starts empty and the caller adds its own shapes. The default
    // square spans 10 to 110 by 0 to 100, which is where the left side bearing of 10 and the
    // bounding box expected below come from.
    ts::Glyph* add(std::string const& name, double width, bool outline = true)
    {
        auto* g = new ts::Glyph();
        g->setName(name);
        g->advanceWidth = width;
        if (outline) Glyphs::addShape(g, {square(10, 0, 100)});
        font->addGlyph(g);
        return g;
    }
};

// `downloadable` selects the PFA form, without PFB segment headers; the encrypted part stays
// binary unless a test also sets `ASCII`.
ts::Options::T1Export pfaOptions()
{
    ts::Options::T1Export o;
    o.downloadable = true;
    return o;
}

struct Written {
    bool ok = false;
    std::string bytes;
    std::string clear;   // up to and including "currentfile eexec\n"
    std::string private_; // the decrypted eexec section, without its four leading bytes
};

// The key for the next byte is computed from the encrypted byte, not the decrypted one, so
// decryption has to start exactly at the first byte of the section; starting one byte off garbles
// the text.
std::string decryptEexec(std::string const& bytes)
{
    uint16_t r = 55665;
    std::string out;
    for (char ch : bytes) {
        uint8_t c = static_cast<uint8_t>(ch);
        out += static_cast<char>(c ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845 + 22719);
    }
    // Encryption puts four filler bytes in front of the text. Input shorter than that is returned
    // whole, because there is nothing meaningful to cut.
    return out.size() >= 4 ? out.substr(4) : out;
}

// Same cipher as eexec with the starting key for charstrings. `skip` is the number of leading
// filler bytes; 0 keeps them visible, which the `cid` checks use.
std::string decryptCharstring(std::string const& bytes, size_t skip = 4)
{
    uint16_t r = 4330;
    std::string out;
    for (char ch : bytes) {
        uint8_t c = static_cast<uint8_t>(ch);
        out += static_cast<char>(c ^ (r >> 8));
        r = static_cast<uint16_t>((c + r) * 52845 + 22719);
    }
    // The clamp keeps `substr` from throwing when the charstring is shorter than `skip`.
    return out.substr(std::min(skip, out.size()));
}

// Each call runs a new writer over the same package, so a test can change the font and write it
// again. Success is only recorded in `ok`; if the eexec marker is missing, `clear` and `private_`
// stay empty.
Written write(Made& m, ts::Options::T1Export o = pfaOptions())
{
    std::stringstream out;
    t1::Writer w(*m.package, &out);
    Written r;
    r.ok = w.go(o);
    r.bytes = out.str();
    size_t e = r.bytes.find("currentfile eexec\n");
    if (e == std::string::npos) return r;
    // 18 is the length of "currentfile eexec\n", so `e` now points at the first encrypted byte.
    e += 18;
    r.clear = r.bytes.substr(0, e);
    // Just the binary PFA form can be decrypted in place. PFB has a segment header after the
    // marker and the hexadecimal form needs decoding first, so the tests for those two do it
    // themselves and find `private_` empty.
    if (o.downloadable && !o.ASCII) {
        // The encrypted section ends where the line of zeros of the trailer begins.
        size_t zeros = r.bytes.find("\n0000000000000000", e);
        r.private_ = decryptEexec(r.bytes.substr(e, zeros - e));
    }
    return r;
}

bool has(std::string const& text, std::string const& part) { return text.find(part) != std::string::npos; }

// The decrypted body of the charstring written after `key`.
std::string charstringAfter(std::string const& priv, std::string const& key, size_t skip = 4)
{
    size_t k = priv.find(key);
    // An absent key gives an empty string, so the comparison in the test fails instead of `substr`
    // throwing.
    if (k == std::string::npos) return {};
    size_t rd = priv.find(" RD ", k);
    // The length stands between the key and " RD ", as in "/a 25 RD ", so the key must end right
    // before the number. Its trailing space also keeps "/a " from matching "/aB ".
    int length = std::stoi(priv.substr(k + key.size(), rd - k - key.size()));
    // The data starts right after the four characters of " RD "; the length counts the filler
    // bytes too, which `decryptCharstring` then drops.
    return decryptCharstring(priv.substr(rd + 4, length), skip);
}

TEST(T1Writer, FontNameAndHeader)
{
    struct Case {
        std::string psn, header, fontName;
    };
    // The header comment keeps the space of "My Font" but `/FontName` drops it, since a PostScript
    // name can't contain one. Control characters are dropped from both, so a name made up of them
    // ends as "Untitled", like an empty one.
    std::vector<Case> cases = {
        {"My Font", "%!PS-AdobeFont-1.0: My Font\n", "/FontName /MyFont def\n"},
        {"", "%!PS-AdobeFont-1.0: \n", "/FontName /Untitled def\n"},
        {"\x01\x02", "%!PS-AdobeFont-1.0: \n", "/FontName /Untitled def\n"},
    };
    for (auto const& c : cases) {
        Made m;
        m.style->names.psn = c.psn;
        m.add("a", 500);
        Written w = write(m);
        ASSERT_TRUE(w.ok);
        EXPECT_EQ(w.clear.substr(0, c.header.size()), c.header);
        EXPECT_TRUE(has(w.clear, c.fontName)) << w.clear;
        EXPECT_TRUE(has(w.clear, "%%CreationDate: ")) << w.clear;
    }
}

TEST(T1Writer, TextFilter)
{
    Made m;
    m.style->names.dict["copyright"] = "\xC2\xA9 2020 (Me) a\\nb caf\xC3\xA9";
    m.style->names.dict["trademark"] = "Mark\xE2\x84\xA2";
    m.add("a", 500);
    Written w = write(m);
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(has(w.clear, "/Notice (\\(c\\) 2020 \\(Me\\) a\\nb caf) readonly def\n")) << w.clear;
    EXPECT_TRUE(has(w.clear, "/Copyright (Mark\\(TM\\)) readonly def\n")) << w.clear;
    ts::Options::T1Export o = pfaOptions();
    o.swapNotice = false;
    Written plain = write(m, o);
    EXPECT_TRUE(has(plain.clear, "/Copyright (\\(c\\) 2020")) << plain.clear;
    EXPECT_TRUE(has(plain.clear, "/Notice (Mark\\(TM\\))")) << plain.clear;
    // A lone backslash is doubled; invalid UTF-8 is taken byte by byte and the bytes dropped.
    m.style->names.dict["copyright"] = "a\\b \xFF\xFE ok";
    Written w2 = write(m);
    // Dropping the two invalid bytes leaves the spaces on both sides of them, hence the double
    // space before "ok".
    EXPECT_TRUE(has(w2.clear, "/Notice (a\\\\b  ok) readonly def")) << w2.clear;
}

TEST(T1Writer, FontInfoValues)
{
    Made m;
    m.add("a", 500);
    m.style->metrics.italicAngle = 0;
    // Out-of-range values are limited, not rejected: -3000 is written as -2000, and the BlueShift
    // of 250 below as 100.
    m.style->metrics.underlinePosition = -3000;
    m.style->metrics.underlineThickness = 50;
    // A BlueScale of 1 is expected to leave the entry out altogether, unlike BlueShift, which is
    // limited and still written.
    m.font->hinting.blueScale = 1;
    m.font->hinting.blueShift = 250;
    m.font->hinting.blueFuzz = 1;
    Written w = write(m);
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(has(w.clear, "/ItalicAngle 0 def\n")) << w.clear;
    EXPECT_TRUE(has(w.clear, "/UnderlinePosition -2000 def\n")) << w.clear;
    EXPECT_TRUE(has(w.clear, "/UnderlineThickness 50 def\n")) << w.clear;
    // The matrix scale is 1 / upm with ten decimals, here 1 / 1000.
    EXPECT_TRUE(has(w.clear, "/FontMatrix [ 0.0010000000 0 0 0.0010000000 0 0 ] readonly def\n")) << w.clear;
    EXPECT_TRUE(has(w.clear, "/FontBBox {10 0 110 100} readonly def\n")) << w.clear;
    EXPECT_FALSE(has(w.private_, "/BlueScale")) << w.private_;
    EXPECT_TRUE(has(w.private_, "/BlueShift 100 def\n")) << w.private_;
    EXPECT_TRUE(has(w.private_, "/BlueFuzz 1 def\n")) << w.private_;
    EXPECT_TRUE(has(w.private_, "/password 5839 def\n")) << w.private_;

    // Zero was written as a plain "0" above; a fractional angle gets two decimals.
    m.style->metrics.italicAngle = -12.5;
    m.font->hinting.blueScale = 0.039625;
    Written w2 = write(m);
    EXPECT_TRUE(has(w2.clear, "/ItalicAngle -12.50 def\n")) << w2.clear;
    EXPECT_TRUE(has(w2.private_, "/BlueScale 0.039625 def\n")) << w2.private_;
}

TEST(T1Writer, PfbSegments)
{
    Made m;
    m.add("a", 500);
    // Default options give PFB, so `write()` leaves `private_` empty and the binary segment is
    // decrypted at the end of this test.
    ts::Options::T1Export o;
    Written w = write(m, o);
    ASSERT_TRUE(w.ok);
    std::string const& b = w.bytes;
    ASSERT_GT(b.size(), 20u);
    // Segment lengths are four bytes, least significant first: 10 02 00 00 is 528.
    auto le = [&](size_t at) {
        return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
               uint32_t(uint8_t(b[at + 3])) << 24;
    };
    // A segment is the byte 0x80, a type, a four-byte length and the data, so the data starts 6
    // bytes in. Type 1 is text, 2 is binary and 3 ends the file.
    EXPECT_EQ(uint8_t(b[0]), 0x80);
    EXPECT_EQ(uint8_t(b[1]), 1);
    uint32_t first = le(2);
    // The first segment has to end exactly with the 18-byte marker, so that the encrypted bytes
    // start the second one.
    EXPECT_EQ(b.substr(6 + first - 18, 18), "currentfile eexec\n");
    size_t s2 = 6 + first;
    EXPECT_EQ(uint8_t(b[s2]), 0x80);
    EXPECT_EQ(uint8_t(b[s2 + 1]), 2);
    size_t s3 = s2 + 6 + le(s2 + 2);
    EXPECT_EQ(uint8_t(b[s3]), 0x80);
    EXPECT_EQ(uint8_t(b[s3 + 1]), 1);
    size_t end = s3 + 6 + le(s3 + 2);
    // The end marker is two bytes without a length, so nothing may follow it. Asserting the size
    // first keeps the two reads below inside the string.
    ASSERT_EQ(end + 2, b.size());
    EXPECT_EQ(uint8_t(b[end]), 0x80);
    EXPECT_EQ(uint8_t(b[end + 1]), 3);
    EXPECT_EQ(b.substr(end - 12, 12), "cleartomark\n");
    std::string priv = decryptEexec(b.substr(s2 + 6, le(s2 + 2)));
    EXPECT_TRUE(has(priv, "mark currentfile closefile\n")) << priv;
}

TEST(T1Writer, HexadecimalSection)
{
    Made m;
    m.add("a", 500);
    ts::Options::T1Export o = pfaOptions();
    o.ASCII = true;
    Written w = write(m, o);
    ASSERT_TRUE(w.ok);
    // `clear` ends with the eexec marker, so its size is the offset of the first hexadecimal
    // digit.
    size_t start = w.clear.size();
    size_t zeros = w.bytes.find("\n0000000000000000", start);
    ASSERT_NE(zeros, std::string::npos);
    std::string hex = w.bytes.substr(start, zeros - start);
    size_t lines = 0;
    // Lines end in a carriage return and must be exactly 72 digits long; the last one has no
    // return before the trailer and may be shorter.
    for (size_t pos = 0; pos < hex.size();) {
        size_t cr = hex.find('\r', pos);
        std::string line = hex.substr(pos, cr == std::string::npos ? std::string::npos : cr - pos);
        for (char c : line) ASSERT_TRUE((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')) << int(c);
        if (cr == std::string::npos) {
            EXPECT_LE(line.size(), 72u);
            break;
        }
        EXPECT_EQ(line.size(), 72u);
        ++lines;
        pos = cr + 1;
    }
    // More than ten full lines, at least 792 digits, prove that the wrapping really took place.
    EXPECT_GT(lines, 10u);
    // The hexadecimal text decrypts to the same section as the binary form.
    std::string binary;
    // A line of 72 digits holds 36 whole bytes, so a return never splits a pair and can be skipped
    // as a single character.
    for (size_t i = 0; i + 1 < hex.size();) {
        if (hex[i] == '\r') {
            ++i;
            continue;
        }
        binary += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        i += 2;
    }
    EXPECT_TRUE(has(decryptEexec(binary), "/CharStrings ")) << decryptEexec(binary).substr(0, 200);
}

TEST(T1Writer, NotdefNamesAndSubrs)
{
    Made m;
    // "a-b" turns into "aB" and collides with the next glyph, so the two come out as `aB` and
    // `aB.1`; a leading digit gets an underscore in front.
    m.add("a-b", 500);
    m.add("aB", 500);
    m.add("1st", 500);
    Written w = write(m);
    ASSERT_TRUE(w.ok);
    // Three glyphs plus the added `.notdef` make 4 entries, with `.notdef` first.
    EXPECT_TRUE(has(w.private_, "2 index /CharStrings 4 dict dup begin\n/.notdef ")) << w.private_;
    EXPECT_TRUE(has(w.private_, "\n/aB ")) << w.private_;
    EXPECT_TRUE(has(w.private_, "\n/aB.1 ")) << w.private_;
    EXPECT_TRUE(has(w.private_, "\n/_1st ")) << w.private_;
    // hsbw 0 500 endchar for the made-up .notdef.
    EXPECT_EQ(charstringAfter(w.private_, "/.notdef "), std::string("\x8b\xf8\x88\x0d\x0e", 5));
    EXPECT_TRUE(has(w.private_, "/Subrs 5 array\n")) << w.private_;
    // Reads "1 3 callothersubr pop callsubr return", the last of the five standard subroutines.
    EXPECT_EQ(charstringAfter(w.private_, "dup 4 "), std::string("\x8c\x8e\x0c\x10\x0c\x11\x0a\x0b", 8));

    ts::Options::T1Export o = pfaOptions();
    o.cid = true;
    Written c = write(m, o);
    // With `skip` 0 the filler shows: `cid` output has the single byte "1" in place of four. The
    // body also starts with an extra operand, 8e, which is 3.
    EXPECT_EQ(charstringAfter(c.private_, "dup 4 ", 0), std::string("1\x8e\x8c\x8e\x0c\x10\x0c\x11\x0a\x0b", 10));
    EXPECT_EQ(charstringAfter(c.private_, "/.notdef ", 0).substr(0, 2), "1\x8b");
}

TEST(T1Writer, UnicodeNames)
{
    std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
    // The name table is a static shared by the whole process, so it is loaded just when it is
    // still empty.
    ASSERT_TRUE(ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true);
    Made m;
    ts::Glyph* g = m.add("foo", 500);
    // The code 0x41 gives this glyph the name `A`; "bar" has no code and keeps its own name.
    g->unicodes = {0x41};
    m.add("bar", 500);
    ts::Options::T1Export o = pfaOptions();
    o.unicodeNames = true;
    Written w = write(m, o);
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(has(w.private_, "\n/A ")) << w.private_;
    EXPECT_TRUE(has(w.private_, "\n/bar ")) << w.private_;
}

TEST(T1Writer, CustomEncoding)
{
    Made m;
    m.add("a", 500);
    m.add("b", 500);
    m.style->coding.encodingType = 2;
    // Just 65 and 67 may appear in the output. Code 0 is left out, "missing" isn't in the font,
    // and `.notdef` is already what the fill loop puts in each slot.
    m.style->coding.encoding = {{0, "a"}, {65, "a"}, {66, "missing"}, {67, "b"}, {68, ".notdef"}};
    Written w = write(m);
    ASSERT_TRUE(w.ok);
    EXPECT_TRUE(has(w.clear, "/Encoding 256 array\n0 1 255 {1 index exch /.notdef put } for\ndup 65 /a put\n"
                             "dup 67 /b put\nreadonly def\n"))
        << w.clear;
    m.style->coding.encodingType = 1;
    EXPECT_TRUE(has(write(m).clear, "/Encoding StandardEncoding def\n"));
}

TEST(T1Writer, SharedReplacementSubroutines)
{
    Made m;
    // Both glyphs get identical hints and programs, so their replacement subroutines are byte for
    // byte the same and can be shared.
    for (char const* name : {"a", "b"}) {
        ts::Glyph* g = m.add(name, 500);
        ts::Layer* l = Glyphs::layer(g);
        ts::Hint h0, h1;
        h0.v = 0, h0.dv = 20, h0.horizontal = true;
        h1.v = 50, h1.dv = 20, h1.horizontal = true;
        l->hints = {h0, h1};
        // The program starts with the first stem, then replaces it by the second; the numbers
        // given to `hintH` are indexes into `hints`.
        l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 0));
        l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::replace, 2));
        l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 1));
    }
    Written w = write(m);
    ASSERT_TRUE(w.ok);
    // Five standard subroutines plus one for both glyphs; without sharing there would be 7.
    EXPECT_TRUE(has(w.private_, "/Subrs 6 array\n")) << w.private_;
    // hstem 50 20 return
    EXPECT_EQ(charstringAfter(w.private_, "dup 5 "), std::string("\xbd\x9f\x01\x0b", 4));
    std::string a = charstringAfter(w.private_, "\n/a ");
    // The glyph passes its subroutine number first: 90 is 144 - 139 = 5.
    EXPECT_TRUE(has(a, std::string("\x90\x8c\x8e\x0c\x10\x0c\x11\x0a", 8))) << "5 1 3 callothersubr pop callsubr";

    ts::Options::T1Export o = pfaOptions();
    o.vHints = false;
    o.hintReplacement = false;
    // With replacement switched off, no subroutine is added to the standard five.
    EXPECT_TRUE(has(write(m, o).private_, "/Subrs 5 array\n"));
}

TEST(T1Writer, VerticalHintsRemoved)
{
    Made m;
    ts::Glyph* g = m.add("a", 500);
    ts::Layer* l = Glyphs::layer(g);
    ts::Hint h, v1, v2;
    h.v = 0, h.dv = 20, h.horizontal = true;
    v1.v = 10, v1.dv = 30;
    v2.v = 80, v2.dv = 30;
    // The horizontal stem sits between the two vertical ones, so removal has to work at both ends
    // of the list and leave the middle.
    l->hints = {v1, h, v2};
    ts::Options::T1Export o = pfaOptions();
    o.vHints = false;
    Written w = write(m, o);
    ASSERT_TRUE(w.ok);
    // hsbw 10 500, hstem 0 20, then the path: no vstem.
    std::string a = charstringAfter(w.private_, "\n/a ");
    // 95 is 10 and f8 88 is 500 for hsbw; 8b is 0 and 9f is 20 for hstem.
    EXPECT_EQ(a.substr(0, 7), std::string("\x95\xf8\x88\x0d\x8b\x9f\x01", 7));
    // Searching for the bare vstem byte works because none of this square's numbers has 03 in its
    // encoding.
    EXPECT_EQ(a.find('\x03'), std::string::npos);
}

// A buffer that takes a fixed number of bytes, then fails.
class ShortBuffer : public std::streambuf {
public:
    explicit ShortBuffer(size_t room) : room_(room) {}

protected:
    // No put area is set, so single characters arrive here one by one; returning end-of-file makes
    // the stream set its bad bit.
    int_type overflow(int_type c) override
    {
        if (room_ == 0 || c == traits_type::eof()) return traits_type::eof();
        --room_;
        return c;
    }
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        // Takes as much as still fits and reports that count. A count below `n` is how
        // `ostream::write` learns that the write failed.
        std::streamsize k = std::min<std::streamsize>(n, static_cast<std::streamsize>(room_));
        room_ -= static_cast<size_t>(k);
        (void)s;
        return k;
    }

private:
    size_t room_;
};

TEST(T1Writer, FailingStreamsFail)
{
    Made m;
    // Twenty glyphs make the output long enough for the three sizes below to fail at clearly
    // different stages.
    for (int i = 0; i < 20; ++i) m.add("g" + std::to_string(i), 500);
    // Measured with the same options as the failing runs; `full - 10` therefore runs out within
    // the last ten bytes, and an error that late must still be reported.
    size_t const full = write(m).bytes.size();
    // Nothing, the cleartext part only, all but the trailer.
    for (size_t room : {size_t(0), size_t(100), full - 10}) {
        ShortBuffer buf(room);
        std::ostream out(&buf);
        t1::Writer w(*m.package, &out);
        ts::Options::T1Export o = pfaOptions();
        EXPECT_FALSE(w.go(o)) << room;
    }
    // A null stream must give a plain failure from `go()`.
    t1::Writer none(*m.package, nullptr);
    ts::Options::T1Export o = pfaOptions();
    EXPECT_FALSE(none.go(o));
}

TEST(T1Writer, ProgressStops)
{
    Made m;
    m.add("a", 500);
    std::stringstream out;
    t1::Writer w(*m.package, &out);
    // Returning true from the callback asks the writer to stop, and a stopped export counts as
    // failed.
    w.setCallback([](int, int) { return true; });
    ts::Options::T1Export o = pfaOptions();
    EXPECT_FALSE(w.go(o));
}

}  // namespace

// Glyphs without hints are hinted by the font autohinter when the export asks for autohinting;
// their own hints are kept as they are, and without autohinting nothing is added.
TEST(T1Writer, GlyphsWithoutHintsAreAutohinted)
{
    for (bool autohint : {true, false}) {
        Made m;
        m.add("a", 500);
        // "b" brings its own stem, so one export covers both a glyph to be hinted and one to be
        // left alone.
        ts::Glyph* hinted = m.add("b", 500);
        ts::Hint own;
        own.v = 0, own.dv = 33, own.horizontal = true;
        Glyphs::layer(hinted)->hints = {own};
        ts::Options::T1Export o = pfaOptions();
        o.autohint = autohint;
        Written w = write(m, o);
        ASSERT_TRUE(w.ok);
        const std::string a = charstringAfter(w.private_, "\n/a ");
        ASSERT_FALSE(a.empty());
        // hsbw first; the stems follow it, before the path's first rmoveto.
        const size_t moveto = a.find('\x15');
        // Cutting at the first rmoveto, byte 21, limits the search to hsbw and the stems, so path
        // data can't be mistaken for stem operators.
        const std::string head = a.substr(0, moveto);
        EXPECT_EQ(head.find('\x01') != std::string::npos, autohint) << "hstem";
        EXPECT_EQ(head.find('\x03') != std::string::npos, autohint) << "vstem";
        // "b" keeps its one own stem, 0 33: hstem with the operands 0 and 33.
        const std::string b = charstringAfter(w.private_, "\n/b ");
        // 8b is 0, ac is 172 - 139 = 33, and 01 is hstem.
        EXPECT_NE(b.find(std::string("\x8b\xac\x01", 3)), std::string::npos);
        // Holds for autohinting too: one horizontal stem of its own is enough to keep vertical
        // ones from being added.
        EXPECT_EQ(b.find('\x03'), std::string::npos);
        // The caller's glyph is not touched by the export.
        EXPECT_TRUE(Glyphs::layer(m.font->findName("a"))->hints.empty());
    }
}

// A font without stems gets its standard stems from its glyphs' stems; without autohinting none
// is made up.
TEST(T1Writer, StemsFoundFromTheGlyphs)
{
    for (bool autohint : {true, false}) {
        Made m;
        for (const char* name : {"H", "I", "x", "o"}) m.add(name, 500);
        // Four glyphs are 100-unit squares, "a" an 80-unit one: the most frequent width wins.
        Glyphs::addShape(m.add("a", 500, false), {square(10, 300, 80)});
        ts::Options::T1Export o = pfaOptions();
        o.autohint = autohint;
        Written w = write(m, o);
        ASSERT_TRUE(w.ok);
        // A square's height counts as its horizontal stem, so 100 occurs four times against a
        // single 80. Without autohinting this entry must be absent.
        EXPECT_EQ(has(w.private_, "/StdHW [ 100 ]"), autohint) << w.private_.substr(0, 600);
    }
}

namespace {

std::string runCommand(std::string const& command)
{
    FILE* p = popen((command + " 2>&1").c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // The added text makes a failed command differ from the empty string that the test expects
    // from a silent, successful `t1lint`.
    if (pclose(p) != 0) out += "\n[failed]";
    return out;
}

// The text of the Private entry `key` up to its "ND"/"def".
std::string entry(std::string const& priv, std::string const& key)
{
    // Takes the first match up to, but without, the line end, so results compare directly with
    // text such as "/BlueScale 0.033 def". A missing entry gives an empty string, which is how a
    // test checks that nothing was written.
    size_t k = priv.find(key);
    if (k == std::string::npos) return {};
    size_t end = priv.find('\n', k);
    return priv.substr(k, end - k);
}

// Takes two opposite corners, unlike `square`, so a shape can start below the baseline and have
// any height.
ts::Contour rect(double x0, double y0, double x1, double y1)
{
    return contour({{ts::Node::Move, {x0, y0}},
                    {ts::Node::On, {x1, y0}},
                    {ts::Node::On, {x1, y1}},
                    {ts::Node::On, {x0, y1}}});
}

}  // namespace

// A font without alignment zones gets the ones its glyphs show when it is autohinted; the
// caller's font keeps none, and without autohinting only the default baseline zone is written.
TEST(T1Writer, ZonesMeasuredWhenTheFontHasNone)
{
    for (bool autohint : {true, false}) {
        Made m;
        // Flat tops at the cap height 700 and x-height 500, round ones overshooting by 12, flat
        // bottoms on the baseline, round ones 12 below it.
        for (const char* name : {"H", "E", "Z"}) Glyphs::addShape(m.add(name, 600, false), {rect(50, 0, 550, 700)});
        for (const char* name : {"O", "C"}) Glyphs::addShape(m.add(name, 600, false), {rect(50, -12, 550, 712)});
        for (const char* name : {"x", "z"}) Glyphs::addShape(m.add(name, 500, false), {rect(40, 0, 460, 500)});
        for (const char* name : {"o", "e"}) Glyphs::addShape(m.add(name, 500, false), {rect(40, -12, 460, 512)});
        ts::Options::T1Export o = pfaOptions();
        o.autohint = autohint;
        Written w = write(m, o);
        ASSERT_TRUE(w.ok);
        std::string const blues = entry(w.private_, "/BlueValues");
        if (autohint) {
            EXPECT_TRUE(has(blues, " 700 712 ")) << blues;
            EXPECT_TRUE(has(blues, " 500 512 ")) << blues;
            // The baseline zone opens the array: round bottoms at -12 and flat ones at 0 give the
            // pair -12 0.
            EXPECT_TRUE(has(blues, "[ -12 0 ")) << blues;
        } else {
            EXPECT_EQ(blues, "/BlueValues [ -20 0 ] ND") << blues;
        }
        // The measured zones may go into the output but not back into the caller's font.
        EXPECT_TRUE(m.font->hinting.t1zones.empty());
    }
}

// BlueScale times the tallest zone must stay below 1, or the program is invalid: a taller zone
// lowers the written BlueScale, and t1lint accepts the font.
TEST(T1Writer, BlueScaleFitsTallZones)
{
    struct Case {
        double width;        // of the cap-height zone
        double blueScale;    // the font's
        const char* written; // the /BlueScale entry, empty when none is written
    } const cases[] = {
        {20, 0.039625, "/BlueScale 0.039625 def"}, // fits: written as it is
        {40, 0.039625, "/BlueScale 0.02475 def"},  // 0.039625 * 40 > 1: 0.99 / 40
        {30, 0, "/BlueScale 0.033 def"},           // none given, but the default does not fit
        {20, 0, ""},                               // none given, and the default fits
    };
    for (Case const& c : cases) {
        Made m;
        m.add("H", 600);
        // The baseline zone is 15 wide, below the cap-height widths of 20 to 40, so the cap-height
        // zone decides the limit in each case.
        ts::Zone base;
        base.name = "baseline", base.position = 0, base.width = 15, base.top = false;
        ts::Zone caps;
        caps.name = "caps", caps.position = 700, caps.width = c.width, caps.top = true;
        m.font->hinting.t1zones = {base, caps};
        // Zero stands for no value given. The default of 0.039625 times 30 is about 1.19, too
        // much, so 0.99 / 30 = 0.033 is written; times 20 it is about 0.79, and the entry is left
        // out.
        m.font->hinting.blueScale = c.blueScale;
        ts::Options::T1Export o = pfaOptions();
        o.ASCII = false;
        o.downloadable = false; // PFB, as t1lint reads it
        std::string const path = testing::TempDir() + std::to_string(::getpid()) + "_bluescale.pfb";
        {
            // The stream has to be closed before `t1disasm` and `t1lint` read the file, hence the
            // inner scope.
            std::ofstream out(path, std::ios::binary);
            t1::Writer w(*m.package, &out);
            ASSERT_TRUE(w.go(o));
        }
        // The disassembler decrypts the private part, so `entry()` can search its output as plain
        // text.
        std::string const disasm = runCommand("t1disasm " + path);
        EXPECT_EQ(entry(disasm, "/BlueScale"), c.written) << c.width;
        EXPECT_EQ(runCommand("t1lint " + path), "") << c.width;
        std::remove(path.c_str());
    }
}

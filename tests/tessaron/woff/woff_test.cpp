// WOFF 1.0 writing and reading, checked against OTS and fontTools, and the reader on broken files.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/Opentype2Woff.h"
#include "tessaron/woff/Parser.h"
#include "tessaron/woff/WoffMetaData.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

// Converts sfnt fonts to WOFF in memory and reads them back, comparing glyph names and advances
// with those of the source font. toWoff() produces the bytes that most tests start from, and
// readWoff() and readSfnt() load either format into a new package and reduce it to a comparable
// string. Other tests look at the bytes directly: a 44-byte header, then 20 bytes per table
// holding tag, offset, stored length, original length and checksum. The tests on broken files
// patch those big-endian fields and expect a refusal, an exception code or a log message.
void put16(std::string& s, size_t at, uint16_t v)
{
    s[at] = char(v >> 8);
    s[at + 1] = char(v);
}

// An empty package for a parser to fill. It is built from a bare style and font before remove() is
// called on either, and both are reached through the package from then on.
struct Fresh {
    std::unique_ptr<ts::Package> package;
    Fresh()
    {
        auto* s = new ts::Style;
        auto* f = new ts::Font;
        package = std::make_unique<ts::Package>(s, f);
        s->remove();
        f->remove();
    }
};

// Empty private data is passed as a null pointer with size zero, which asks for no private block.
std::string toWoff(std::string const& sfnt, woff::WoffMetaData const* meta = nullptr, std::string const& priv = "")
{
    std::istringstream in(sfnt);
    std::stringstream out;
    woff::Opentype2Woff w(&in);
    EXPECT_TRUE(w.go(&out, meta, priv.empty() ? nullptr : priv.data(), uint32_t(priv.size())));
    return out.str();
}

// Collects what reaches the library's error log while f runs. The results of f itself have to
// leave through its captures.
template <class F>
std::string logOf(F f)
{
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    f();
    ts::eLog.rdbuf(old);
    return log.str();
}

// Glyph names and advances of a package, in font order.
std::string glyphSummary(ts::Package& p)
{
    std::ostringstream s;
    for (ts::Glyph* g : p.font->glyphs) s << g->name << ':' << g->advanceWidth << ' ';
    return s.str();
}

// Reads the source font directly with the sfnt parser, giving the reference summary that a WOFF
// round trip must match.
std::string readSfnt(std::string const& path)
{
    Fresh f;
    std::ifstream is(path, std::ios::binary);
    ot::Parser p(*f.package, &is, 0, 0);
    EXPECT_TRUE(p.go({})) << path;
    return glyphSummary(*f.package);
}

// Reads WOFF bytes into a package of its own. The outline kind is asked for only after go(), when
// the tables have been read.
std::string readWoff(std::string const& data, bool* cff = nullptr)
{
    Fresh f;
    std::istringstream is(data);
    woff::Parser p(*f.package, &is);
    EXPECT_TRUE(p.validate());
    EXPECT_TRUE(p.go({}));
    if (cff) *cff = p.cff();
    return glyphSummary(*f.package);
}

std::string const kTiny = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf";

std::string smallFont()
{
    return readFile(kTiny);
}

// A file of this process: the suites run in parallel, one process per test.
std::string tempPath(std::string const& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

} // namespace

TEST(Woff, RealFontsPassOtsAndMatchTheirSource)
{
    char const* fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                           "/usr/share/fonts/opentype/inter/Inter-Regular.otf"};
    for (char const* path : fonts) {
        std::string const src = readFile(path);
        // A font that cannot be read stops the test here, before an empty source is compared with
        // itself.
        ASSERT_FALSE(src.empty()) << path;
        std::string const woff = toWoff(src);
        std::string const file = tempPath("real.woff");
        writeFile(file, woff);
        std::string const ots = "ots-sanitize " + file + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0) << path;
        // fontTools compares the tables as it reads them from both files. The tag sets must agree,
        // and the printed list names the tables whose bytes differ, so it must be empty.
        std::string const verdict = python(
            "from fontTools.ttLib import TTFont\n"
            "a = TTFont('" + std::string(path) + "'); b = TTFont('" + file + "')\n"
            "print(b.flavor, sorted(a.reader.keys()) == sorted(b.reader.keys()),\n"
            "      [t for t in a.reader.keys() if a.reader[t] != b.reader[t]])\n");
        EXPECT_EQ(verdict, "woff True []\n") << path;
        bool cff = false;
        EXPECT_EQ(readWoff(woff, &cff), readSfnt(path)) << path;
        // Of the three fonts, the one with the .otf extension is expected to report CFF outlines.
        EXPECT_EQ(cff, std::string(path).find(".otf") != std::string::npos) << path;
    }
}

TEST(Woff, ReadsWhatFontToolsWrites)
{
    std::string const path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string const file = tempPath("ft.woff");
    // The opposite direction: the file comes from an independent writer, so the reader is not
    // tested only against this library's own output.
    python("from fontTools.ttLib import TTFont\n"
           "f = TTFont('" + path + "'); f.flavor = 'woff'; f.save('" + file + "')\n");
    EXPECT_EQ(readWoff(readFile(file)), readSfnt(path));
}

TEST(Woff, LayoutOfTheWrittenFile)
{
    std::string const src = smallFont();
    // Six extra zero bytes after the last table show which size the header records.
    std::string const w = toWoff(src + std::string(6, '\0'));
    uint16_t const n = get16(src, 4);
    ASSERT_EQ(get16(w, 12), n);
    EXPECT_EQ(get32(w, 0), 0x774F4646u);
    EXPECT_EQ(get32(w, 4), get32(src, 0));
    EXPECT_EQ(get32(w, 8), w.size());
    EXPECT_EQ(get32(w, 16), src.size() + 6); // the measured input, trailing bytes included
    EXPECT_EQ(get16(w, 20), 1);
    // Five 32-bit fields, from 24 to 40, describe the metadata and private blocks; with neither
    // block present they are all zero.
    for (size_t at = 24; at < 44; at += 4) EXPECT_EQ(get32(w, at), 0u) << at;
    for (uint16_t i = 0; i < n; ++i) {
        // Matching entries in the two directories: for i = 2 the WOFF entry is at 44 + 40 = 84 and
        // the sfnt record at 12 + 32 = 44.
        size_t const e = 44 + 20u * i, r = 12 + 16u * i;
        EXPECT_EQ(get32(w, e), get32(src, r)) << "directory keeps the input order";
        // Table data starts on a four-byte boundary.
        EXPECT_EQ(get32(w, e + 4) % 4, 0u);
        EXPECT_EQ(get32(w, e + 12), get32(src, r + 12));
        EXPECT_EQ(get32(w, e + 16), get32(src, r + 4));
        // A table is never stored larger than its original; equal lengths mean it was not
        // compressed.
        EXPECT_LE(get32(w, e + 8), get32(w, e + 12));
    }
}

TEST(Woff, MetadataAndPrivateDataRoundTrip)
{
    woff::WoffMetaData meta;
    meta.uniqueid = "org.example.small";
    meta.vendorName = "Example & Sons";
    woff::Text t;
    t.content = "Bold <span class=\"x\">text</span> & more";
    meta.descriptionTexts.push_back(t);
    for (int i = 0; i < 10; ++i) meta.credits.emplace_back("Person " + std::to_string(i), "", "", "", woff::Dir::ltr);
    std::string const priv = "private\x01\x02\x03";
    std::string const w = toWoff(smallFont(), &meta, priv);
    uint32_t const metaOffset = get32(w, 24), privOffset = get32(w, 36);
    EXPECT_GT(metaOffset, 0u);
    EXPECT_EQ(privOffset % 4, 0u);
    EXPECT_EQ(get32(w, 40), priv.size());
    // The private block is the last thing in the file, so its end is the file's end.
    EXPECT_EQ(privOffset + priv.size(), w.size()) << "no padding after the private block";

    std::string const file = tempPath("meta.woff");
    writeFile(file, w);
    std::string const verdict = python(
        "from fontTools.ttLib import TTFont\n"
        "import xml.dom.minidom\n"
        "f = TTFont('" + file + "')\n"
        "d = xml.dom.minidom.parseString(f.flavorData.metaData)\n"
        "print(d.getElementsByTagName('vendor')[0].getAttribute('name'))\n"
        "print(len(d.getElementsByTagName('credit')), d.getElementsByTagName('span')[0].firstChild.data)\n"
        "print(f.flavorData.privData == b'private\\x01\\x02\\x03')\n");
    // The ampersand comes back plain because the XML parser decodes it, and the span is a real
    // element rather than escaped text.
    EXPECT_EQ(verdict, "Example & Sons\n10 text\nTrue\n");

    Fresh f;
    std::istringstream is(w);
    woff::Parser p(*f.package, &is);
    woff::WoffMetaData back;
    // Metadata can be fetched without calling go() first.
    ASSERT_TRUE(p.getMetaData(back));
    EXPECT_EQ(back.vendorName, meta.vendorName);
    ASSERT_EQ(back.descriptionTexts.size(), 1u);
    EXPECT_EQ(back.descriptionTexts[0].content, t.content);
    EXPECT_EQ(back.credits.size(), 10u);
    uint32_t length = 0;
    // A null buffer asks for the size only; the caller then allocates and calls again.
    ASSERT_TRUE(p.getPrivateData(nullptr, length));
    EXPECT_EQ(length, priv.size());
    std::string buf(length, '\0');
    // One byte short, 9 instead of 10: a length that does not match is refused.
    uint32_t wrong = length - 1;
    EXPECT_FALSE(p.getPrivateData(&buf[0], wrong));
    ASSERT_TRUE(p.getPrivateData(&buf[0], length));
    EXPECT_EQ(buf, priv);
    EXPECT_TRUE(p.go({})) << "the package still reads after the extractions";
}

TEST(Woff, NoBlocksMeansNoMetadataOrPrivateData)
{
    std::string const w = toWoff(smallFont());
    Fresh f;
    std::istringstream is(w);
    woff::Parser p(*f.package, &is);
    woff::WoffMetaData m;
    m.uniqueid = "untouched";
    EXPECT_FALSE(p.getMetaData(m));
    EXPECT_EQ(m.uniqueid, "untouched");
    // A nonzero start value shows that the length is reset on failure, whereas the metadata record
    // above is left alone.
    uint32_t length = 5;
    EXPECT_FALSE(p.getPrivateData(nullptr, length));
    EXPECT_EQ(length, 0u);
}

TEST(Woff, WriterRefusesWhatIsNotASingleSfnt)
{
    // Three inputs are refused: a collection, a font whose table count is patched to 257, and an
    // empty stream. Nothing may reach the output before the refusal.
    std::string collection = "ttcf" + std::string(40, '\0');
    std::string tooMany = smallFont();
    put16(tooMany, 4, 257);
    for (std::string const& in : {collection, tooMany, std::string()}) {
        std::istringstream is(in);
        std::stringstream out;
        woff::Opentype2Woff w(&is);
        EXPECT_FALSE(w.go(&out, nullptr, nullptr, 0));
        EXPECT_TRUE(out.str().empty());
    }
    std::istringstream is(smallFont());
    // A valid font with no output stream is refused as well.
    EXPECT_FALSE(woff::Opentype2Woff(&is).go(nullptr, nullptr, nullptr, 0));
}

TEST(Woff, ReaderRefusesBrokenFiles)
{
    std::string const good = toWoff(smallFont());
    uint16_t const n = get16(good, 12);
    // Finds a table's directory entry by its tag, so a patch does not depend on table order. Zero
    // means not found, since real entries start at 44.
    auto entryOf = [&](char const* tag) {
        for (uint16_t i = 0; i < n; ++i)
            if (good.compare(44 + 20u * i, 4, tag) == 0) return size_t(44 + 20u * i);
        return size_t(0);
    };
    // Gives each case its own patched copy and leaves the good file as it was.
    auto mutate = [&](std::function<void(std::string&)> m) {
        std::string s = good;
        m(s);
        return s;
    };
    // Not WOFF at all: the validity check says no.
    for (std::string const& s : {good.substr(0, 44), mutate([](std::string& s) { put16(s, 14, 1); }),
                                 mutate([](std::string& s) { s[0] = 'x'; })}) {
        Fresh f;
        std::istringstream is(s);
        // The three inputs are the file cut to its bare header, a nonzero word at 14 and a changed
        // first byte.
        EXPECT_FALSE(woff::Parser(*f.package, &is).validate());
    }
    // These cases get past the validity check and fail in go(). Within an entry, +4 is the offset,
    // +8 the stored length and +12 the original length. The stored length is chosen to overrun by
    // one byte: in a 1000-byte file with the table at 900 it becomes 101, ending at 1001.
    struct Case {
        char const* what;
        std::string data;
        int code;
    } const cases[] = {
        {"no tables", mutate([](std::string& s) { put16(s, 12, 0); }), 1},
        {"offset past the end", mutate([&](std::string& s) { put32(s, entryOf("name") + 4, uint32_t(s.size() + 1)); }), 1},
        {"stored bytes past the end",
         mutate([&](std::string& s) { put32(s, entryOf("name") + 8, uint32_t(s.size() - get32(s, entryOf("name") + 4) + 1)); }), 1},
        {"inflated size beyond the cap", mutate([&](std::string& s) { put32(s, entryOf("glyf") + 12, 0x7FFFFFFFu); }), 1},
        {"no head", mutate([&](std::string& s) { s.replace(entryOf("head"), 4, "hexd"); }), 4},
    };
    for (auto const& c : cases) {
        Fresh f;
        std::istringstream is(c.data);
        woff::Parser p(*f.package, &is);
        ASSERT_TRUE(p.validate()) << c.what;
        // Stays -1 if nothing is thrown, which matches no expected code.
        int code = -1;
        try {
            p.go({});
        } catch (woff::Exception const& e) {
            code = e.code;
        }
        EXPECT_EQ(code, c.code) << c.what;
    }
}

TEST(Woff, TableThatDoesNotInflateIsReported)
{
    std::string w = toWoff(smallFont());
    uint16_t const n = get16(w, 12);
    size_t e = 0;
    for (uint16_t i = 0; i < n; ++i)
        if (w.compare(44 + 20u * i, 4, "name") == 0) e = 44 + 20u * i;
    // Only a compressed table goes through inflate, so damaging one that is stored as is would not
    // reach the failure under test.
    ASSERT_LT(get32(w, e + 8), get32(w, e + 12)) << "the name table is stored compressed";
    // In a zlib stream the low four bits of the first byte are 8, for deflate; the flip turns them
    // into 13, an unknown method.
    w[get32(w, e + 4)] ^= 0x55; // the zlib header no longer checks
    Fresh f;
    std::istringstream is(w);
    woff::Parser p(*f.package, &is);
    bool ok = true;
    // A damaged table makes go() return false and log the tag, unlike the directory errors above,
    // which throw.
    std::string const said = logOf([&] { ok = p.go({}); });
    EXPECT_FALSE(ok);
    EXPECT_NE(said.find("table 'name' does not inflate"), std::string::npos) << said;
}

TEST(Woff, ReadsTheGlyphsOfASmallFont)
{
    std::string src = smallFont();
    std::string const w = toWoff(src);
    Fresh f;
    std::istringstream is(w);
    woff::Parser p(*f.package, &is);
    ASSERT_TRUE(p.go({}));
    EXPECT_EQ(glyphSummary(*f.package), readSfnt(kTiny));
    // A fixed count guards against both readers agreeing on an empty font.
    EXPECT_EQ(f.package->font->glyphs.size(), 6u);
}

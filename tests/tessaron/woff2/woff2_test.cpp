// The WOFF2 front end: written files checked by OTS, fontTools and woff2_decompress; read back here.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/woff/WoffMetaData.h"
#include "tessaron/woff2/Opentype2Woff2.h"
#include "tessaron/woff2/Parser.h"
#include "tessaron/woff2/Writer.h"

#include "tessaron/fresh_package.h"

#include <gtest/gtest.h>
#include <woff2/encode.h>

#include <fstream>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

using Fresh = testpkg::FreshPackage;

// Flattens the glyphs into one string such as "A:600 B:620 ", in font order, so a single
// comparison catches a changed name, advance, order or count.
std::string glyphSummary(ts::Package& p)
{
    std::ostringstream s;
    for (ts::Glyph* g : p.font->glyphs) s << g->name << ':' << g->advanceWidth << ' ';
    return s.str();
}

// The caller supplies the package, so it can still be inspected or written out after the font has
// been read.
std::string readSfnt(std::string const& path, Fresh& f)
{
    std::ifstream is(path, std::ios::binary);
    ot::Parser p(*f.package, &is, 0, 0);
    EXPECT_TRUE(p.go({})) << path;
    return glyphSummary(*f.package);
}

// Converts sfnt bytes to WOFF2 and expects success. Empty private data becomes a null pointer with
// size zero, so no private block is asked for.
std::string toWoff2(std::string const& sfnt, woff::WoffMetaData const* meta = nullptr, std::string const& priv = "")
{
    std::ostringstream out;
    EXPECT_TRUE(woff2::Opentype2Woff2().go(sfnt, &out, meta, priv.empty() ? nullptr : priv.data(),
                                           uint32_t(priv.size())));
    return out.str();
}

// Small enough that Brotli at its top quality costs nothing.
std::string const kTiny = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/tiny.ttf";

// A file of this process: the suites run in parallel, one process per test.
std::string tempPath(std::string const& name)
{
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

// Two TrueType fonts and one with CFF outlines; the round-trip test tells them apart by the file
// extension.
char const* const kFonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                              "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                              "/usr/share/fonts/opentype/inter/Inter-Regular.otf"};

} // namespace

TEST(Woff2, RealFontsDecodeToTheirSource)
{
    for (char const* path : kFonts) {
        std::string const w = toWoff2(readFile(path));
        std::string const file = tempPath("real.woff2");
        writeFile(file, w);
        std::string const ots = "ots-sanitize " + file + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(ots.c_str()), 0) << path;
        // Debian's decoder gives back a font whose tables fontTools finds equal to the source's
        // (glyf and loca are rebuilt by the transform, so they are compared as glyphs).
        std::string const ttf = tempPath("real.ttf");
        // The tool takes only the input path and writes its result beside it with the extension
        // changed, so real.woff2 becomes the real.ttf opened below.
        std::string const cmd = "woff2_decompress " + file + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << path;
        // The skipped tables may legitimately differ in their bytes after the transform. Glyphs
        // and horizontal metrics are therefore compared as decoded values, and the glyph
        // comparison passes trivially for a font that has no glyf table.
        std::string const verdict = python(
            "from fontTools.ttLib import TTFont\n"
            "a = TTFont('" + std::string(path) + "'); b = TTFont('" + ttf + "')\n"
            "skip = {'glyf', 'loca', 'head', 'hmtx', 'DSIG', 'GlyphOrder'}\n"
            "print(sorted(set(a.keys()) - skip) == sorted(set(b.keys()) - skip),\n"
            "      [t for t in a.reader.keys() if t not in skip and a.reader[t] != b.reader[t]])\n"
            "g = 'glyf' in a\n"
            "print(not g or all(a['glyf'][n] == b['glyf'][n] for n in a.getGlyphOrder()), a['hmtx'].metrics == b['hmtx'].metrics)\n");
        // The first line covers the table sets and the bytes of the unskipped tables, the second
        // the glyphs and metrics.
        EXPECT_EQ(verdict, "True []\nTrue True\n") << path;

        // Source and result need a package each, since both are read in the same comparison.
        Fresh src, back;
        std::istringstream is(w);
        woff2::Parser p(*back.package, &is);
        ASSERT_TRUE(p.validate());
        ASSERT_TRUE(p.go({})) << path;
        EXPECT_EQ(glyphSummary(*back.package), readSfnt(path, src)) << path;
        EXPECT_EQ(p.cff(), std::string(path).find(".otf") != std::string::npos);
    }
}

TEST(Woff2, WithoutBlocksTheOutputIsTheLibrarys)
{
    std::string const src = readFile(kTiny);
    auto const* data = reinterpret_cast<uint8_t const*>(src.data());
    // The library gives an upper bound for the output size, and the buffer is allocated to that
    // before encoding.
    std::vector<uint8_t> buf(woff2::MaxWOFF2CompressedSize(data, src.size()));
    // Goes in as the buffer's capacity and comes back as the number of bytes written.
    size_t len = buf.size();
    // Default parameters; byte equality below holds only while the converter encodes with
    // equivalent settings.
    woff2::WOFF2Params params;
    ASSERT_TRUE(woff2::ConvertTTFToWOFF2(data, src.size(), buf.data(), &len, params));
    EXPECT_EQ(toWoff2(src), std::string(reinterpret_cast<char const*>(buf.data()), len));
}

TEST(Woff2, MetadataAndPrivateDataRoundTrip)
{
    woff::WoffMetaData meta;
    meta.vendorName = "Vendor <&>";
    meta.licenseeName = "Someone";
    std::string const priv = "abcde";
    // The same font and metadata without private data shows where the file would otherwise end,
    // which gives the expected position of the private block.
    std::string const plain = toWoff2(readFile(kTiny), &meta);
    std::string const w = toWoff2(readFile(kTiny), &meta, priv);
    uint32_t const privOffset = get32(w, 40);
    // Rounds up to a multiple of four: a plain size of 1001 puts the block at 1004, while 1004
    // stays as it is.
    EXPECT_EQ(privOffset, (plain.size() + 3) & ~size_t(3));
    EXPECT_EQ(get32(w, 44), priv.size());
    // The total length in the header has to count the appended block and its padding, not just
    // what the encoder produced.
    EXPECT_EQ(get32(w, 8), w.size());
    // No padding follows the private data, even though its five bytes end off a four-byte
    // boundary.
    EXPECT_EQ(w.size(), privOffset + priv.size());
    EXPECT_EQ(w.compare(privOffset, priv.size(), priv), 0);

    std::string const file = tempPath("meta.woff2");
    writeFile(file, w);
    std::string const verdict = python(
        "from fontTools.ttLib import TTFont\n"
        "import xml.dom.minidom\n"
        "f = TTFont('" + file + "')\n"
        "d = xml.dom.minidom.parseString(f.flavorData.metaData)\n"
        "print(d.getElementsByTagName('vendor')[0].getAttribute('name'), f.flavorData.privData)\n");
    // The escaped vendor name reads back as plain characters through an outside XML parser.
    EXPECT_EQ(verdict, "Vendor <&> b'abcde'\n");

    Fresh f;
    std::istringstream is(w);
    woff2::Parser p(*f.package, &is);
    woff::WoffMetaData back;
    ASSERT_TRUE(p.getMetaData(back));
    EXPECT_EQ(back.vendorName, meta.vendorName);
    EXPECT_EQ(back.licenseeName, meta.licenseeName);
    uint32_t length = 0;
    // The first call only asks for the length, and the second fills a buffer of exactly that size.
    ASSERT_TRUE(p.getPrivateData(nullptr, length));
    std::string buf(length, '\0');
    ASSERT_TRUE(p.getPrivateData(&buf[0], length));
    EXPECT_EQ(buf, priv);

    Fresh g;
    std::istringstream bare(plain);
    woff2::Parser q(*g.package, &bare);
    // Starts at 3 to show that a file without private data sets the length to zero as well as
    // returning false.
    uint32_t none = 3;
    EXPECT_FALSE(q.getPrivateData(nullptr, none));
    EXPECT_EQ(none, 0u);
}

TEST(Woff2, WriterWritesAPackage)
{
    Fresh src;
    std::string const names = readSfnt(kTiny, src);
    std::stringstream out;
    // Here the font starts from a loaded package rather than sfnt bytes, so the package must stay
    // alive until go() has finished.
    woff2::Writer w(src.package.get(), &out);
    ASSERT_TRUE(w.validate());
    ot::Writer::Settings s;
    s.glyphNames = 1;
    ASSERT_TRUE(w.go(s, nullptr, nullptr, 0));
    Fresh back;
    std::istringstream is(out.str());
    woff2::Parser p(*back.package, &is);
    ASSERT_TRUE(p.go({}));
    EXPECT_EQ(back.package->font->glyphs.size(), src.package->font->glyphs.size());
    // A writer without a package is caught by validate(), before anything is written.
    EXPECT_FALSE(woff2::Writer(nullptr, &out).validate());
}

TEST(Woff2, BrokenInputFailsInTheDecoder)
{
    std::string w = toWoff2(readFile(kTiny));
    // A four-byte start, a file cut in half and a hundred bytes that are no font at all: each must
    // be refused in the same way.
    for (std::string const& bad : {std::string("wOF2"), w.substr(0, w.size() / 2), std::string(100, 'x')}) {
        Fresh f;
        std::istringstream is(bad);
        woff2::Parser p(*f.package, &is);
        EXPECT_TRUE(p.validate()) << "the content is left to the decoder";
        // Capture begins just before go(), so the text compared below comes from decoding alone.
        testing::internal::CaptureStderr();
        EXPECT_FALSE(p.go({}));
        // The message goes to standard error, not to a log the test could redirect, and must match
        // exactly.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "Decompression failed\n");
    }
}

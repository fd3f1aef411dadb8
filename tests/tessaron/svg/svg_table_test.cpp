// The SVG table against fontTools: documents of a font fontTools made are read whole (gzip and
// shared ones included), become the glyphs' layers through the reader, and are written back equal.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/svg/SvgTable.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

// Follows SVG documents from font bytes into the table object and the glyph model, and back again.
// fixture() keeps one font on disk, and fontToolsDocuments() reads a font's documents with Python,
// both to get the expected texts and to look into the font written here. One test loads the table
// alone through a font file, another runs the whole parser and writer, and the others look at the
// written bytes, gzip data and the conversion to outlines. The tests pass nothing to each other
// but the font on disk, so their order does not matter.
std::string fixture()
{
    std::string const dir = std::string(ORVANTA_BINARY_DIR) + "/svg_table_fixture";
    std::string const font = dir + "/svg.ttf";
    // Parallel test processes: one makes the font under the lock, the others wait and find it.
    std::string const cmd = "mkdir -p " + dir + " && flock " + dir + "/.lock sh -c 'test -s " + font + " || { " +
                            ORVANTA_PYTHON + " " + ORVANTA_TEST_DATA_DIR + "/svg/make_svg_table.py " + font +
                            ".part && mv " + font + ".part " + font + "; }'";
    // The script writes to a .part name that is renamed only when it succeeds, so a run that
    // breaks off leaves no font that test -s would take for finished. Once the font exists the
    // command does nothing and ends with 0.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return font;
}

// fontTools' documents by glyph ID, decompressed, one line per glyph: "gid hex".
std::map<int, std::string> fontToolsDocuments(std::string const& path)
{
    // Hex keeps each document one word without spaces or line breaks, which the extraction with >>
    // below depends on. A document for a range of glyphs is printed once for each glyph in it.
    std::istringstream is(python("from fontTools.ttLib import TTFont\nf = TTFont('" + path +
                                 "')\nfor d in f['SVG '].docList:\n"
                                 "    for g in range(d.startGlyphID, d.endGlyphID + 1):\n"
                                 "        print(g, d.data.encode('utf-8').hex())\n"));
    std::map<int, std::string> m;
    int g;
    std::string hexText;
    while (is >> g >> hexText) {
        std::string bytes;
        // Two hex digits make one byte: 3c becomes 60, the character that opens a tag.
        for (size_t i = 0; i + 1 < hexText.size(); i += 2) bytes.push_back(char(std::stoi(hexText.substr(i, 2), nullptr, 16)));
        m[g] = bytes;
    }
    return m;
}

// Runs the whole font parser over bytes in memory. A failed parse is reported, but the package is
// returned all the same, because the ASSERT macros cannot be used in a function that returns a
// value.
std::unique_ptr<ts::Package> parse(std::string const& bytes)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    // The package has been given both objects before remove() is called on them, and the test goes
    // on using the font through it; keep this order.
    s->remove();
    f->remove();
    std::istringstream is(bytes);
    ot::Parser parser(*p, &is, 0, 0);
    EXPECT_TRUE(parser.go({}));
    return p;
}

std::string text(std::vector<char> const& v)
{
    return std::string(v.begin(), v.end());
}

} // namespace

TEST(SvgTable, DocumentsAreReadWholeWithTheirViewBoxScale)
{
    std::string const path = fixture();
    auto const expected = fontToolsDocuments(path);
    // Seven glyphs here against six index entries below: at least one entry must cover more than
    // one glyph, which is the case the loop skips.
    ASSERT_EQ(expected.size(), 7u);
    std::istringstream in(readFile(path));
    ot::FontFile file(&in);
    file.loadTableDirectory();
    auto* svg = dynamic_cast<ot::tSvg*>(file.getTable(ot::Tag("SVG "), true));
    ASSERT_TRUE(svg);
    ASSERT_EQ(svg->documentIndex.size(), 6u);
    for (ot::DocumentIndexEntry const& e : svg->documentIndex) {
        if (e.startGlyphID != e.endGlyphID) {
            // Without per-glyph elements a document for a range of glyphs gives no layer.
            EXPECT_TRUE(e.layers.empty());
            continue;
        }
        ASSERT_EQ(e.layers.size(), 1u) << e.startGlyphID;
        ts::Layer const& layer = e.layers.at(e.startGlyphID);
        ASSERT_EQ(layer.shapes.size(), 1u);
        ts::Shape const& s = layer.shapes.front();
        EXPECT_EQ(text(s.svg), expected.at(e.startGlyphID)) << e.startGlyphID;
        // SVG's y axis points down and the font's points up, hence the negative y scale. For glyph
        // 5 a point is also enlarged by 2.048 and then moved: y = -1000 becomes 2048 - 1638.4 =
        // 409.6. The other documents are only flipped.
        ts::Matrix const want = e.startGlyphID == 5 ? ts::Matrix(2.048, 0, 0, -2.048, 0, -1638.4) : ts::Matrix(1, 0, 0, -1, 0, 0);
        // The values are compared with a tolerance because 2.048 and 1638.4 have no exact binary
        // form.
        EXPECT_NEAR(s.matrix.xScale, want.xScale, 1e-9) << e.startGlyphID;
        EXPECT_NEAR(s.matrix.yScale, want.yScale, 1e-9);
        EXPECT_NEAR(s.matrix.xOffset, want.xOffset, 1e-9);
        EXPECT_NEAR(s.matrix.yOffset, want.yOffset, 1e-9);
    }
    // Glyphs 3 and 4 share one document: each entry has its own layer all the same.
    EXPECT_EQ(svg->documentIndex[2].svgDocOffset, svg->documentIndex[3].svgDocOffset);
}

TEST(SvgTable, ReaderMakesTheDocumentTheGlyphsBodyAndWriterGivesItBack)
{
    std::string const path = fixture();
    auto const expected = fontToolsDocuments(path);
    auto p = parse(readFile(path));
    // The glyphs are copied into a vector so that they can be picked by position; position 1 is
    // the glyph whose outline the last check below names.
    std::vector<ts::Glyph*> const glyphs(p->font->glyphs.begin(), p->font->glyphs.end());
    ts::TessaronData* d = glyphs[1]->tsData();
    ts::Layer* body = d->findLayer("Body", true);
    ts::Layer* bw = d->findLayer("bw", true);
    ASSERT_TRUE(body && bw);
    // The document takes the active layer, while the outline stays in a second layer that is
    // neither visible nor active, so neither replaces the other.
    EXPECT_TRUE(body->active);
    EXPECT_TRUE(body->shapes.front().hasSvg());
    EXPECT_FALSE(bw->visible);
    EXPECT_FALSE(bw->active);
    EXPECT_FALSE(bw->shapes.empty()); // the outline of "A"

    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings settings;
    settings.glyphNames = 1;
    settings.colorFormats[3] = true;
    ASSERT_TRUE(w.go(settings, false));
    // fixture() runs its command again here but finds the font made, so the new file simply lands
    // beside it with a longer name.
    std::string const written = fixture() + ".written.ttf";
    writeFile(written, out.str());
    // The sanitizer's output is thrown away and only its exit status counts. A machine without
    // ots-sanitize on its path fails here too, since the shell then returns a status other than 0.
    EXPECT_EQ(std::system(("ots-sanitize " + written + " " + written + ".ots >/dev/null 2>&1").c_str()), 0);
    auto const back = fontToolsDocuments(written);
    // Documents in font units come back as they were, each glyph with a document of its own.
    for (int g : {1, 2, 3, 4}) EXPECT_EQ(back.at(g), expected.at(g)) << g;
    // A document with another scale is wrapped in a group that carries it.
    std::string const five = back.at(5);
    // Comparing the position with 0 demands that the document begins with this text, not merely
    // that it contains it.
    EXPECT_EQ(five.find("<svg id=\"glyph5\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" "
                        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><g transform=\""),
              0u)
        << five;
    EXPECT_NE(five.find("</g></svg>"), std::string::npos);
    EXPECT_NE(five.find("<path id=\"glyph5\""), std::string::npos);
    // count() is used because at() would throw for a glyph that has no document.
    EXPECT_EQ(back.count(6), 0u);
}

// Checks the table's bytes at fixed offsets, then reading with and without a head table, all
// without a font on disk.
TEST(SvgTable, WrittenLayoutAndVersionOne)
{
    ot::tSvg svg;
    svg.documents[3] = std::string(100, 'a');
    svg.documents[7] = std::string(50, 'b');
    std::stringstream out;
    ot::Stream s(&out);
    svg.put(&s);
    std::string const t = out.str();
    EXPECT_EQ(get16(t, 0), 0);
    // The header takes 10 bytes, so the document list starts at 10: a 16-bit count, then records
    // of 12 bytes at 12 and 24, each with first glyph, last glyph, offset and length.
    EXPECT_EQ(get32(t, 2), 10u);
    EXPECT_EQ(get32(t, 6), 0u);
    EXPECT_EQ(get16(t, 10), 2);
    EXPECT_EQ(get16(t, 12), 3);
    EXPECT_EQ(get16(t, 14), 3);
    // Document offsets count from the start of the list, not of the table. The count and two
    // records take 2 + 24 = 26 bytes, so the first document is at 26 and the second at 26 + 100 =
    // 126.
    EXPECT_EQ(get32(t, 16), 26u);
    EXPECT_EQ(get32(t, 20), 100u);
    EXPECT_EQ(get16(t, 24), 7);
    EXPECT_EQ(get32(t, 28), 126u);
    EXPECT_EQ(t.size(), 10u + 26 + 150);
    EXPECT_EQ(svg.state, ot::Table::StateWritten);

    // Version 1 reads nothing; without head the table cannot be read.
    std::string v1;
    be16(v1, 1);
    for (int i = 0; i < 9; ++i) be16(v1, 0);
    std::istringstream none;
    ot::FontFile file(&none);
    auto* head = dynamic_cast<ot::tHead*>(file.addTable(ot::Tag("head")));
    // The file's own stream is empty, so head is marked as loaded by hand instead of being read.
    head->state = ot::Table::StateLoaded;
    auto* table = dynamic_cast<ot::tSvg*>(file.addTable(ot::Tag("SVG ")));
    // No table directory supplies the length here, so it is set to the 20 bytes of v1.
    table->length = uint32_t(v1.size());
    std::istringstream in(v1);
    ot::Stream is(&in);
    EXPECT_EQ(codeOf([&] { table->get(&is); }), -1);
    EXPECT_TRUE(table->documentIndex.empty());
    file.killTable(ot::Tag("head"));
    // A second stream over the same bytes makes this read start at the first byte again; only the
    // missing head differs.
    std::istringstream again(v1);
    ot::Stream is2(&again);
    EXPECT_EQ(codeOf([&] { table->get(&is2); }), 10);
}

TEST(SvgTable, GzipInflationNeedsTheWholeStream)
{
    std::string const plain(5000, 'x');
    // Zero initialisation matters: deflateInit2 looks at the allocator fields, and null there
    // selects zlib's own.
    z_stream z{};
    // The window bits of 31 are 15 plus 16, which makes zlib write a gzip header and trailer
    // instead of its own format.
    ASSERT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // With deflateBound() bytes of room one deflate() call with Z_FINISH can complete the stream.
    // The unused tail is cut off afterwards by total_out.
    std::string packed(deflateBound(&z, uLong(plain.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(&packed[0]);
    z.avail_out = uInt(packed.size());
    ASSERT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    packed.resize(z.total_out);
    deflateEnd(&z);
    std::string out;
    EXPECT_TRUE(ot::string_decompress(packed, out));
    EXPECT_EQ(out, plain);
    // A gzip trailer is 8 bytes long, so dropping 5 leaves the compressed data whole and damages
    // only the trailer. That must be enough to fail.
    EXPECT_FALSE(ot::string_decompress(packed.substr(0, packed.size() - 5), out));
    EXPECT_FALSE(ot::string_decompress("not gzip at all", out));
    // Empty input is a success with empty output, unlike input that lacks the gzip header.
    EXPECT_TRUE(ot::string_decompress("", out));
    EXPECT_TRUE(out.empty());
}

TEST(SvgTable, ConvertedDocumentsBecomeOutlines)
{
    std::istringstream in(readFile(fixture()));
    ot::FontFile file(&in);
    file.loadTableDirectory();
    // findTable() is used rather than the loading getTable() call of the first test, because
    // convertToOutlines has to be set before the table is read.
    auto* svg = dynamic_cast<ot::tSvg*>(*file.findTable(ot::Tag("SVG ")));
    ASSERT_TRUE(svg);
    svg->convertToOutlines = true;
    file.loadTheTable(svg, true);
    ts::Layer const& layer = svg->documentIndex[0].layers.at(1);
    ASSERT_EQ(layer.shapes.size(), 1u);
    ts::Shape const& s = layer.shapes.front();
    // The same entry holds the document's text when the flag is left alone; here it holds contours
    // instead.
    EXPECT_FALSE(s.hasSvg());
    ASSERT_FALSE(s.contours.empty());
    // The path's y values of -100 to -900 are turned upwards.
    ts::Rect const box = s.boundingBox(ts::Matrix(), false);
    EXPECT_NEAR(box.bottom, 100, 1e-6);
    EXPECT_NEAR(box.top, 900, 1e-6);
}

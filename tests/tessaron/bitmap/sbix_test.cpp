// The sbix table: fonts with PNG strikes made by fontTools read into picture layers and written
// back as fontTools reads them; emjc and JPEG records, refusals and the choice of the written size
// on tables made here.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/bitmap/Emjc.h"
#include "tessaron/bitmap/Sbix.h"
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
#include "tessaron/geometry/PngReader.h"
#include "lzfse_test_encoder.h"

#include <QBuffer>
#include <QImage>

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

// The folder is made only when expect.txt is missing or empty, so later calls, in this test or
// another process, cost just the wait for the lock. The script fills the .part folder, and the &&
// chain stops before the move if it fails, so a half-made folder never takes the final name.
std::string fixture()
{
    std::string const dir = std::string(ORVANTA_BINARY_DIR) + "/sbix_fixture";
    // Parallel test processes: one makes the folder aside under the lock and moves it in whole,
    // the others wait and find it.
    std::string const cmd = "flock " + dir + ".lock sh -c 'test -s " + dir + "/expect.txt || { rm -rf " + dir +
                            ".part && mkdir -p " + dir + ".part && " + ORVANTA_PYTHON + " " + ORVANTA_TEST_DATA_DIR +
                            "/bitmap/make_sbix.py " + dir + ".part && rm -rf " + dir + " && mv " + dir + ".part " + dir +
                            "; }'";
    // A failed command is recorded but the path is still returned, since the ASSERT macros of
    // gtest cannot be used in a function that returns a value.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return dir;
}

// One row of expect.txt, with the columns in the order the stream operators in expectations() take
// them. The offsets ox and oy and the size w by h are in pixels of the strike, not in font units;
// seed selects the pattern that hasFixturePixels() computes.
struct Expect {
    std::string font;
    int ppem, gid, ox, oy, w, h, seed;
};

// Reading ends at the first row that does not parse, without an error. The tests therefore also
// check how many rows they used, or a short list would pass unnoticed.
std::vector<Expect> expectations()
{
    std::vector<Expect> v;
    std::istringstream is(readFile(fixture() + "/expect.txt"));
    Expect e;
    while (is >> e.font >> e.ppem >> e.gid >> e.ox >> e.oy >> e.w >> e.h >> e.seed) v.push_back(e);
    return v;
}

// The fixture script's pixel rule.
bool hasFixturePixels(ts::Bitmap const& b, int w, int h, int seed)
{
    // The size is settled before any pixel is read, so the loops below stay inside the bitmap's
    // rows.
    if (int(b.width) != w || int(b.height) != h || b.bpp != 32) return false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            unsigned char const* p = b.row(uint32_t(y)) + 4 * x;
            // For x = 2, y = 1 and seed 5 the pixel is 79, 58, 7 with alpha 128, because x + y is
            // divisible by 3. The comparison is exact and the colours are not scaled by alpha, so
            // a premultiplied picture would fail at the half-transparent pixels.
            int const want[4] = {(x * 37 + seed) % 256, (y * 53 + seed) % 256, (x * y + seed) % 256,
                                 (x + y) % 3 ? 255 : 128};
            for (int c = 0; c < 4; ++c)
                if (p[c] != want[c]) return false;
        }
    return true;
}

// Reads a font file into a fresh package. The two remove() calls come after the package has been
// given the style and the font, and callers go on using p->font, so the package must hold them by
// itself from then on.
std::unique_ptr<ts::Package> parse(std::string const& path)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::istringstream is(readFile(path));
    ot::Parser parser(*p, &is, 0, 0);
    EXPECT_TRUE(parser.go({})) << path;
    return p;
}

// Asks fontTools for the lower left corner of each outline's box, keyed by glyph index, as a
// reference independent of the parser under test. A glyph without a box counts as (0, 0) through
// the getattr defaults.
std::map<int, std::pair<int, int>> boxMinima(std::string const& path)
{
    std::istringstream is(python("from fontTools.ttLib import TTFont\nf = TTFont('" + path +
                                 "')\nfor i, n in enumerate(f.getGlyphOrder()):\n"
                                 "    g = f['glyf'][n]\n    print(i, getattr(g, 'xMin', 0), getattr(g, 'yMin', 0))\n"));
    std::map<int, std::pair<int, int>> m;
    int i, x, y;
    while (is >> i >> x >> y) m[i] = {x, y};
    return m;
}

// Returns the first shape that carries a picture, or null for a null layer or one with outlines
// only. It is needed where picture and outline share a layer; the pointer refers into the layer
// and lives no longer than it.
ts::Shape const* imageShape(ts::Layer const* layer)
{
    if (!layer) return nullptr;
    for (ts::Shape const& s : layer->shapes)
        if (!s.picture.empty()) return &s;
    return nullptr;
}

} // namespace

// With several strikes each size gets its own layer named after its ppem, for example "ppm.40".
// All are hidden and only the one of 160, the largest, is active. The matrices are checked against
// values worked out from expect.txt and the boxes from fontTools.
TEST(Sbix, StrikesBecomeHiddenPictureLayersOnlyTheLargestActive)
{
    std::string const path = fixture() + "/multi.ttf";
    auto p = parse(path);
    auto const minima = boxMinima(path);
    // Copied into a vector so that a glyph id can serve directly as an index.
    std::vector<ts::Glyph*> const glyphs(p->font->glyphs.begin(), p->font->glyphs.end());
    int checked = 0;
    for (Expect const& e : expectations()) {
        if (e.font != "multi") continue;
        ts::Layer const* layer = glyphs[size_t(e.gid)]->tsData()->findLayer("ppm." + std::to_string(e.ppem), true);
        ASSERT_TRUE(layer) << e.gid << " " << e.ppem;
        EXPECT_FALSE(layer->visible);
        EXPECT_EQ(layer->active, e.ppem == 160);
        ASSERT_EQ(layer->shapes.size(), 1u);
        ts::Shape const& s = layer->shapes.front();
        EXPECT_TRUE(hasFixturePixels(s.picture, e.w, e.h, e.seed)) << e.gid << " " << e.ppem;
        // Font units per strike pixel, with 2048 units to the em: 12.8 at 160 ppem and 102.4 at 20
        // ppem.
        double const d = 2048.0 / e.ppem;
        EXPECT_DOUBLE_EQ(s.matrix.xScale, d);
        // Negative because picture rows run downwards while the font's y axis points up.
        EXPECT_DOUBLE_EQ(s.matrix.yScale, -d);
        EXPECT_DOUBLE_EQ(s.matrix.xOffset, e.ox * d + minima.at(e.gid).first);
        // The matrix places the top edge of the picture, so its height is added to the origin
        // offset. With oy = 2, h = 10 and 160 ppem the top lies 12 * 12.8 = 153.6 units above
        // yMin.
        EXPECT_DOUBLE_EQ(s.matrix.yOffset, (e.oy + e.h) * d + minima.at(e.gid).second);
        ++checked;
    }
    // Shows that the loop met all the rows of this font; without it an empty expect.txt would
    // pass.
    EXPECT_EQ(checked, 12);
    // The PDF record adds a shape without a picture; the record of 12 bytes adds nothing.
    for (int ppem : {20, 40, 160}) {
        ts::Layer const* pdf = glyphs[5]->tsData()->findLayer("ppm." + std::to_string(ppem), true);
        ASSERT_TRUE(pdf);
        ASSERT_EQ(pdf->shapes.size(), 1u);
        EXPECT_TRUE(pdf->shapes.front().picture.empty());
        EXPECT_FALSE(glyphs[6]->tsData()->findLayer("ppm." + std::to_string(ppem), true));
    }
}

// A font with a single strike gets no separate size layer: the picture joins the active "Body"
// layer beside the outline. The package is then written out and read by fontTools, which must find
// the same pixels again.
TEST(Sbix, OneStrikeGoesIntoTheBodyAndWritesBackForFontTools)
{
    std::string const path = fixture() + "/single.ttf";
    auto p = parse(path);
    std::vector<ts::Glyph*> const glyphs(p->font->glyphs.begin(), p->font->glyphs.end());
    std::vector<Expect> single;
    for (Expect const& e : expectations())
        if (e.font == "single") single.push_back(e);
    ASSERT_EQ(single.size(), 4u);
    for (Expect const& e : single) {
        ts::Layer const* body = glyphs[size_t(e.gid)]->tsData()->findLayer("Body", true);
        ASSERT_TRUE(body);
        EXPECT_TRUE(body->active);
        EXPECT_GT(body->shapes.size(), 1u); // the outline stays beside the picture
        ts::Shape const* s = imageShape(body);
        ASSERT_TRUE(s);
        EXPECT_TRUE(hasFixturePixels(s->picture, e.w, e.h, e.seed));
        // One strike pixel covers 2048 / 160 = 12.8 units.
        EXPECT_DOUBLE_EQ(s->matrix.xScale, 12.8);
        EXPECT_DOUBLE_EQ(s->matrix.yScale, -12.8);
    }

    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings settings;
    settings.glyphNames = 1;
    // The only colour format switched on here; the dump below expects an sbix table from it.
    settings.colorFormats[0] = true;
    ASSERT_TRUE(w.go(settings, false));
    std::string const written = fixture() + "/single_written.ttf";
    writeFile(written, out.str());
    // An outside check that the written font is accepted: ots-sanitize must exit with 0. Its
    // messages are dropped and its own output file is not used further.
    EXPECT_EQ(std::system(("ots-sanitize " + written + " " + written + ".ots >/dev/null 2>&1").c_str()), 0);
    // The script prints the list of strike sizes first, then one line per glyph that has a graphic
    // type. Image data goes through as hex so that binary bytes survive a text stream split at
    // white space.
    std::istringstream dump(python("from fontTools.ttLib import TTFont\nf = TTFont('" + written +
                                   "')\nt = f['sbix']\nprint(sorted(t.strikes))\norder = f.getGlyphOrder()\n"
                                   "for n, g in sorted(t.strikes[160].glyphs.items(), key=lambda i: order.index(i[0])):\n"
                                   "    if g.graphicType: print(order.index(n), g.graphicType, g.originOffsetX, "
                                   "g.originOffsetY, g.imageData.hex())\n"));
    std::string line;
    // The list of sizes has to be taken off first, because the loop below expects every line to
    // start with a number.
    std::getline(dump, line);
    EXPECT_EQ(line, "[160]");
    std::map<int, Expect> byGid;
    for (Expect const& e : single) byGid[e.gid] = e;
    int gid, ox, oy;
    std::string type, hexText;
    int seen = 0;
    while (dump >> gid >> type >> ox >> oy >> hexText) {
        ASSERT_TRUE(byGid.count(gid)) << gid;
        EXPECT_EQ(type, "png");
        // The written records carry zero origin offsets, whatever ox and oy the source font had.
        EXPECT_EQ(ox, 0);
        EXPECT_EQ(oy, 0);
        std::string bytes;
        // Each pair of hex digits becomes one byte, so "89" gives 0x89; the bound i + 1 keeps a
        // stray last digit from being read as a pair.
        for (size_t i = 0; i + 1 < hexText.size(); i += 2) bytes.push_back(char(std::stoi(hexText.substr(i, 2), nullptr, 16)));
        std::istringstream is(bytes);
        ts::Bitmap b;
        ASSERT_TRUE(xml::PngReader().readPngPicture(0, &is, &b));
        Expect const& e = byGid[gid];
        EXPECT_TRUE(hasFixturePixels(b, e.w, e.h, e.seed)) << gid;
        ++seen;
    }
    // The stream loop also ends quietly on a line it cannot parse, so the number of pictures is
    // checked as well.
    EXPECT_EQ(seen, 4);
}

namespace {

// A file with head and glyf loaded and `count` empty glyphs, for tables made by the tests.
struct Bare {
    // Declared before file, which is given its address: members are built in this order and
    // destroyed in reverse, so the stream outlasts the font file.
    std::istringstream none;
    ot::FontFile file{&none};
    ot::tGlyf* glyf = nullptr;
    ot::tHead* head = nullptr;

    // Nothing is read from a stream here, so both tables are marked as loaded by hand. The 1000
    // units per em make the expected sizes easy to compute, as in a scale of 20 at 50 ppem.
    explicit Bare(size_t count)
    {
        glyf = dynamic_cast<ot::tGlyf*>(file.addTable(ot::Tag("glyf")));
        head = dynamic_cast<ot::tHead*>(file.addTable(ot::Tag("head")));
        head->unitsPerEm = 1000;
        head->state = glyf->state = ot::Table::StateLoaded;
        for (size_t i = 0; i < count; ++i) glyf->glyphs.push_back(new ts::Glyph);
    }
    // The glyphs are cleared through glyf, so that pointer must name a live table when a Bare goes
    // out of scope. A test that kills the table has to set it again first.
    ~Bare() { glyf->clearGlyphs(); }

    // Feeds the bytes to a new sbix table and returns the refusal code, or -1 if reading went
    // through. The length is set by hand because there is no table directory to supply it.
    int read(std::string const& table)
    {
        auto* sbix = dynamic_cast<ot::tSbix*>(file.addTable(ot::Tag("sbix")));
        sbix->length = uint32_t(table.size());
        std::istringstream in(table);
        ot::Stream s(&in);
        return codeOf([&] { sbix->get(&s); });
    }
};

// One strike of the given records (type and data), glyph k holding record k.
std::string strike(int ppem, std::vector<std::pair<std::string, std::string>> const& records)
{
    std::string t;
    // The header: version 1, flags 0, one strike, and its offset of 12, which is the size of the
    // header itself (2 + 2 + 4 + 4).
    be16(t, 1);
    be16(t, 0);
    be32(t, 1);
    be32(t, 12);
    std::string st;
    be16(st, uint16_t(ppem));
    be16(st, 72);
    // Record offsets count from the start of the strike. The data follows the ppem and ppi fields
    // and one offset per record plus a closing one, so with three records it starts at 4 + 4 * 4 =
    // 20.
    uint32_t at = 4 + 4 * uint32_t(records.size() + 1);
    std::string body;
    for (auto const& r : records) {
        be32(st, at);
        // An empty type leaves the position unchanged, so this glyph's offset equals the next one
        // and its record has no length.
        if (r.first.empty()) continue;
        std::string rec;
        // The two origin offsets of the record, both zero, come before the type tag.
        be16(rec, 0);
        be16(rec, 0);
        rec += r.first + r.second;
        body += rec;
        at += uint32_t(rec.size());
    }
    // The closing offset gives the last record its length.
    be32(st, at);
    return t + st + body;
}

} // namespace

// The emjc picture is compared with what emjc_decode_buffer makes of the same bytes, so this
// checks the way through the table, not the decoder's arithmetic. The JPEG is lossy and is checked
// with a tolerance.
TEST(Sbix, EmjcAndJpegRecordsAreDecoded)
{
    std::vector<uint8_t> payload;
    int const w = 3, h = 2;
    for (int i = 0; i < w * h; ++i) payload.push_back(uint8_t(200 + i)); // alpha
    payload.insert(payload.end(), {2, 3});                              // row filters
    for (int i = 0; i < 3 * w * h; ++i) payload.push_back(uint8_t(i * 7 % 40));
    // A header of 16 bytes, with width and height as little-endian 16-bit values at bytes 8 and
    // 10, followed by the compressed payload.
    std::vector<uint8_t> emjc = {'e', 'm', 'j', '1', 0, 0, 0, 0, w, 0, h, 0, 0, 0, 0, 0};
    lzfsetest::appendFse(emjc, payload);
    lzfsetest::appendEnd(emjc);
    std::vector<uint8_t> expected(4 * w * h);
    ASSERT_EQ(emjc_decode_buffer(expected.data(), emjc.data(), emjc.size(), nullptr), 0);

    QImage image(8, 6, QImage::Format_ARGB32);
    // A single colour keeps the loss from JPEG compression small enough for the tolerance of 8
    // below.
    image.fill(QColor(200, 40, 90));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(image.save(&buffer, "JPG", 95));

    Bare b(3);
    std::string const table = strike(50, {{"", ""},
                                          {"emjc", std::string(emjc.begin(), emjc.end())},
                                          {"jpg ", std::string(jpeg.constData(), size_t(jpeg.size()))}});
    ASSERT_EQ(b.read(table), -1);
    ts::Layer const* l1 = b.glyf->glyphs[1]->tsData()->findLayer("Body", true);
    ASSERT_TRUE(l1 && l1->active);
    ts::Bitmap const& e = l1->shapes.back().picture;
    ASSERT_EQ(e.width, 3u);
    ASSERT_EQ(e.height, 2u);
    EXPECT_EQ(std::vector<uint8_t>(e.data, e.data + 24), expected);
    ts::Bitmap const& j = b.glyf->glyphs[2]->tsData()->findLayer("Body", true)->shapes.back().picture;
    ASSERT_EQ(j.width, 8u);
    ASSERT_EQ(j.height, 6u);
    // Pixel 4 of row 3, at four bytes per pixel with red first. JPEG stores no alpha, so the
    // fourth byte must come out opaque.
    unsigned char const* px = j.row(3) + 4 * 4;
    EXPECT_NEAR(px[0], 200, 8);
    EXPECT_NEAR(px[1], 40, 8);
    EXPECT_NEAR(px[2], 90, 8);
    EXPECT_EQ(px[3], 255);
    // A broken emjc image keeps its shape with a zero-filled bitmap of the header's size.
    std::vector<uint8_t> broken(emjc.begin(), emjc.begin() + 30);
    Bare c(2);
    ASSERT_EQ(c.read(strike(50, {{"", ""}, {"emjc", std::string(broken.begin(), broken.end())}})), -1);
    ts::Bitmap const& z = c.glyf->glyphs[1]->tsData()->findLayer("Body", true)->shapes.back().picture;
    ASSERT_EQ(z.width, 3u);
    EXPECT_EQ(z.data[0], 0);
}

TEST(Sbix, RefusalsWithTheirCodes)
{
    {
        Bare b(2);
        std::string t = strike(20, {{"", ""}, {"", ""}});
        // The low byte of the big-endian version, which turns version 1 into 2.
        t[1] = 2;
        EXPECT_EQ(b.read(t), 8);
    }
    {
        // A strike count far beyond the table, and a strike offset past its end.
        Bare b(2);
        std::string t;
        be16(t, 1);
        be16(t, 0);
        // Multiplied by the four bytes of an offset this count is 2 to the power 32, which wraps
        // to 0 in 32 bits, so a size check done in that width would let it pass.
        be32(t, 0x40000000);
        EXPECT_EQ(b.read(t), 2);
        std::string u;
        be16(u, 1);
        be16(u, 0);
        be32(u, 1);
        be32(u, 1000);
        EXPECT_EQ(b.read(u), 2);
    }
    {
        Bare b(2);
        b.file.killTable(ot::Tag("glyf"));
        b.glyf = dynamic_cast<ot::tGlyf*>(b.file.addTable(ot::Tag("glyf")));
        b.file.killTable(ot::Tag("glyf"));
        // A table that does not belong to the file keeps b.glyf valid while the file itself has no
        // glyf, which is refused with 17.
        b.glyf = new ot::tGlyf;
        EXPECT_EQ(b.read(strike(20, {})), 17);
        delete b.glyf;
        // The file gets a glyf table again and b.glyf points to it, as the destructor needs.
        // Marked as loaded, it leaves head as the only table missing, which gives 10.
        b.glyf = dynamic_cast<ot::tGlyf*>(b.file.addTable(ot::Tag("glyf")));
        b.glyf->state = ot::Table::StateLoaded;
        b.file.killTable(ot::Tag("head"));
        EXPECT_EQ(b.read(strike(20, {})), 10);
    }
    // Tags are four characters long, so the shorter names need their trailing space. A "dupe"
    // record is not a picture type and gives 0, like an unknown tag.
    EXPECT_EQ(ot::detect_sbix_data_type("png "), 1);
    EXPECT_EQ(ot::detect_sbix_data_type("emjc"), 2);
    EXPECT_EQ(ot::detect_sbix_data_type("tiff"), 3);
    EXPECT_EQ(ot::detect_sbix_data_type("jpg "), 4);
    EXPECT_EQ(ot::detect_sbix_data_type("pdf "), 5);
    EXPECT_EQ(ot::detect_sbix_data_type("dupe"), 0);
    EXPECT_EQ(ot::detect_sbix_data_type("gif "), 0);
}

TEST(Sbix, TheMostFrequentSizeIsWrittenRowsUpright)
{
    // Gives glyph g an active body with a 2 by 2 picture whose first bytes differ between the
    // rows, so a test can tell which row ended up on top. The sign of d decides whether the rows
    // count as top down or bottom up.
    auto setUp = [](Bare& b, size_t g, double scale, double d, uint8_t mark) {
        ts::TessaronData* data = b.glyf->glyphs[g]->tsDataCreate();
        data->layers.emplace_back("Body");
        data->layers.back().active = true;
        data->layers.back().shapes.emplace_back();
        ts::Shape& s = data->layers.back().shapes.back();
        s.picture.create(2, 2, 32);
        s.picture.data[0] = mark;            // top row
        s.picture.data[s.picture.bytes] = 1; // bottom row
        s.matrix = ts::Matrix(scale, 0, 0, d, 0, 0);
    };
    {
        // Ten glyphs at 64 ppem and three at 32: the strike is 64 and the three stay empty.
        Bare b(14);
        for (size_t g = 1; g <= 10; ++g) setUp(b, g, 1000.0 / 64, -1000.0 / 64, 9);
        for (size_t g = 11; g <= 13; ++g) setUp(b, g, 1000.0 / 32, 1000.0 / 32, 9);
        ot::tSbix sbix;
        // This table is not added to the file, so the pointer is set by hand for recalc() to reach
        // the glyphs and the units per em.
        sbix.file = &b.file;
        sbix.recalc();
        EXPECT_EQ(sbix.ppem, 64);
        // A record keeps its own size even if another one is chosen for the strike.
        EXPECT_EQ(sbix.records[12].ppem, 32);
        // A positive d means rows bottom up: they are turned over.
        EXPECT_EQ(sbix.records[12].bitmap.data[0], 1);
        EXPECT_EQ(sbix.records[3].bitmap.data[0], 9);
        std::stringstream out;
        ot::Stream s(&out);
        sbix.put(&s);
        std::string const t = out.str();
        uint32_t const strikeAt = get32(t, 8);
        EXPECT_EQ(strikeAt, 12u);
        EXPECT_EQ(get16(t, 12), 64);
        // The offsets begin after the ppem and ppi fields of the strike at 12, so the one of glyph
        // 1 is at byte 20.
        auto offset = [&](size_t g) { return get32(t, 12 + 4 + 4 * g); };
        EXPECT_EQ(offset(0), offset(1));                    // glyph 0 has no picture
        EXPECT_GT(offset(2), offset(1));
        // Two equal neighbouring offsets mean a record without data.
        for (size_t g = 11; g <= 13; ++g) EXPECT_EQ(offset(g), offset(g + 1)) << g;
        // The type tag comes after the record's two 16-bit origin offsets, hence the 4.
        EXPECT_EQ(t.substr(12 + offset(1) + 4, 4), "png ");
        EXPECT_EQ(sbix.state, ot::Table::StateWritten);
    }
    {
        // A tie between two sizes keeps the smaller; no picture at all writes only the header.
        Bare b(5);
        // The larger size comes first in glyph order, so simply keeping the first size met would
        // give 40 and fail.
        setUp(b, 1, 1000.0 / 40, -1000.0 / 40, 1);
        setUp(b, 2, 1000.0 / 20, -1000.0 / 20, 1);
        ot::tSbix sbix;
        sbix.file = &b.file;
        sbix.recalc();
        EXPECT_EQ(sbix.ppem, 20);
        Bare none(3);
        ot::tSbix empty;
        empty.file = &none.file;
        empty.recalc();
        EXPECT_EQ(empty.ppem, 0);
        std::stringstream out;
        ot::Stream s(&out);
        empty.put(&s);
        // Version 1, flags 1 and a strike count of 0. The length is passed because the literal
        // contains zero bytes.
        EXPECT_EQ(out.str(), std::string("\0\1\0\1\0\0\0\0", 8));
    }
}

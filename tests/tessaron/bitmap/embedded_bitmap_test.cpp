// The embedded bitmap tables against fontTools on Debian's fonts (GNU Unifont's sample strike for
// the monochrome formats, a subset of Noto Color Emoji for the PNG formats), and their layout rules.
#include "../sfnt/sfnt_test_util.h"

#include "tessaron/bitmap/BitmapSizeTable.h"
#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/bitmap/Eblc.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/geometry/PngReader.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

char const* const kUnifont = "/usr/share/fonts/truetype/unifont/unifont_sample.ttf";
char const* const kEmoji = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

std::string fixtureDir()
{
    return std::string(ORVANTA_BINARY_DIR) + "/bitmap_fixture";
}

// Runs the oracle script once per build; its output is reused by every test.
std::string oracle(std::string const& mode, std::string const& font, std::string const& name)
{
    std::string const out = fixtureDir() + "/" + name;
    // This first look is taken without the lock. It can be trusted to see a finished file because
    // the script writes to a .part file that is moved into place only after success. Whoever
    // waited for the lock tests again before running the script.
    if (!readFile(out).empty()) return out;
    // ctest runs the tests of this file in parallel processes: one makes the file, the others wait
    // for it under the lock and find it made.
    std::string const cmd = "mkdir -p " + fixtureDir() + " && flock " + fixtureDir() + "/.lock sh -c 'test -s " + out +
                            " || { " + ORVANTA_PYTHON + " " + ORVANTA_TEST_DATA_DIR + "/bitmap/bitmap_oracle.py " +
                            mode + " " + font + " " + out + ".part && mv " + out + ".part " + out + "; }'";
    // The command fails when the script fails, and then no output file is made, so the next call
    // tries again.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

std::string emojiSubset()
{
    return oracle("subset", kEmoji, "emoji_subset.ttf");
}

// A font held in memory with only its table directory read; the tables themselves are loaded when
// a test asks for them. The stream is declared before the file, because members are built in that
// order and the file is given the stream's address.
struct Loaded {
    std::istringstream in;
    ot::FontFile file;
    explicit Loaded(std::string const& bytes) : in(bytes), file(&in) { file.loadTableDirectory(); }
};

// Two lower-case digits for each byte, high half first, to match the text that the oracle prints.
std::string hex(unsigned char const* p, size_t n)
{
    static char const digits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < n; ++i) {
        s.push_back(digits[p[i] >> 4]);
        s.push_back(digits[p[i] & 15]);
    }
    return s;
}

// Height, width, both bearings and advance, in the order of the oracle's lines. The values are
// byte-sized, so the casts make them print as numbers and not as characters.
std::string metricsText(ot::BitmapPicture const& p)
{
    std::ostringstream os;
    os << int(p.metrics.height) << ' ' << int(p.metrics.width) << ' ' << int(p.metrics.horiBearingX) << ' '
       << int(p.metrics.horiBearingY) << ' ' << int(p.metrics.horiAdvance);
    return os.str();
}

// One line per picture in the oracle's form, the rows byte-aligned with their unused bits cleared.
std::string rowsText(ot::tEbdt const& ebdt)
{
    std::ostringstream os;
    for (ot::BitmapTable const& s : ebdt.strikes) {
        for (ot::BitmapPicture const& p : s.pictures) {
            os << s.ppem << ' ' << s.bitDepth << ' ' << p.glyphIndex << ' ' << metricsText(p);
            ts::Bitmap const& b = p.bitmap;
            uint32_t const rowBits = b.width * b.bpp;
            for (uint32_t r = 0; r < b.height; ++r) {
                std::string row(reinterpret_cast<char const*>(b.row(r)), (rowBits + 7) / 8);
                // The file may hold anything in the unused bits, so they are cleared before
                // comparing. A row of 10 bits ends in a byte with two used bits, for which the
                // mask is 0xC0.
                if (rowBits % 8) row.back() = char(uint8_t(row.back()) & uint8_t(0xFF << (8 - rowBits % 8)));
                os << ' ' << hex(reinterpret_cast<unsigned char const*>(row.data()), row.size());
            }
            os << '\n';
        }
    }
    return os.str();
}

// Turns the oracle's hex text back into PNG bytes and decodes them with the project's own reader.
// The tests then compare pixels, so two PNG files compressed differently still count as equal.
ts::Bitmap decodePng(std::string const& hexText)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hexText.size(); i += 2) bytes.push_back(char(std::stoi(hexText.substr(i, 2), nullptr, 16)));
    std::istringstream is(bytes);
    ts::Bitmap b;
    xml::PngReader().readPngPicture(0, &is, &b);
    return b;
}

// Sizes and depth are checked first, since the rows can only be compared when they agree. Then
// just the pixel bytes of each row are looked at: 3 pixels at 32 bits are 12 bytes, and whatever
// follows them does not count.
bool samePixels(ts::Bitmap const& a, ts::Bitmap const& b)
{
    if (a.width != b.width || a.height != b.height || a.bpp != b.bpp) return false;
    for (uint32_t r = 0; r < a.height; ++r)
        if (std::memcmp(a.row(r), b.row(r), size_t(a.width) * a.bpp / 8) != 0) return false;
    return true;
}

// One picture as the oracle describes it. The metrics are kept as text in the form that
// metricsText makes, so the two can be compared as strings.
struct PngLine {
    int ppem = 0, depth = 0, gid = 0;
    std::string metrics, png;
};

std::vector<PngLine> pngLines(std::string const& path)
{
    std::vector<PngLine> v;
    std::istringstream is(readFile(path));
    std::string line;
    while (std::getline(is, line)) {
        std::istringstream ls(line);
        PngLine p;
        int h, w, bx, by, adv;
        // The order is fixed by the oracle script: size, depth, glyph, the five metrics and then
        // the PNG as hex. The hex has no blanks in it, so it is read as a single word.
        ls >> p.ppem >> p.depth >> p.gid >> h >> w >> bx >> by >> adv >> p.png;
        p.metrics = std::to_string(h) + ' ' + std::to_string(w) + ' ' + std::to_string(bx) + ' ' + std::to_string(by) +
                    ' ' + std::to_string(adv);
        v.push_back(p);
    }
    return v;
}

// Reads a whole font into a package, which is returned to the caller. The package is built on the
// style and the font before remove is called on them, and the tests go on reading the font through
// it.
std::unique_ptr<ts::Package> parse(std::string const& bytes)
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    std::istringstream is(bytes);
    ot::Parser parser(*p, &is, 0, 0);
    EXPECT_TRUE(parser.go({}));
    return p;
}

} // namespace

TEST(EmbeddedBitmaps, MonochromeStrikeReadsLikeFontTools)
{
    // Index formats 1 and 2 with image formats 2 and 5, over 63489 glyphs.
    std::string const expected = readFile(oracle("rows", kUnifont, "unifont_rows.txt"));
    ASSERT_FALSE(expected.empty());
    Loaded f(readFile(kUnifont));
    auto* ebdt = dynamic_cast<ot::tEbdt*>(f.file.getTable(ot::Tag("EBDT"), true));
    ASSERT_TRUE(ebdt);
    ASSERT_EQ(ebdt->strikes.size(), 1u);
    EXPECT_EQ(ebdt->strikes.front().pictures.size(), 63489u);
    // The text form of the complete strike is compared line by line, so a difference points to one
    // glyph.
    expectSameLines(rowsText(*ebdt), expected, "EBDT rows");
}

TEST(EmbeddedBitmaps, ColourStrikeReadsLikeFontTools)
{
    std::string const font = emojiSubset();
    auto const lines = pngLines(oracle("png", font, "emoji_png.txt"));
    ASSERT_GT(lines.size(), 10u);
    Loaded f(readFile(font));
    auto* cbdt = dynamic_cast<ot::tEbdt*>(f.file.getTable(ot::Tag("CBDT"), true));
    ASSERT_TRUE(cbdt);
    ASSERT_EQ(cbdt->strikes.size(), 1u);
    ot::BitmapTable const& strike = cbdt->strikes.front();
    EXPECT_EQ(strike.ppem, 109);
    EXPECT_EQ(strike.bitDepth, 32);
    // The pictures are found by glyph number, so the comparison does not depend on the strike and
    // the oracle listing them in the same order.
    std::map<int, ot::BitmapPicture const*> byGlyph;
    for (auto const& p : strike.pictures) byGlyph[p.glyphIndex] = &p;
    ASSERT_EQ(byGlyph.size(), lines.size());
    for (PngLine const& l : lines) {
        // A glyph missing from the map gives a null pointer here, which the next line reports.
        ot::BitmapPicture const* p = byGlyph[l.gid];
        ASSERT_TRUE(p) << l.gid;
        EXPECT_EQ(metricsText(*p), l.metrics) << l.gid;
        // The advance is kept twice, once as its own value and once in the metrics. On reading the
        // two agree.
        EXPECT_EQ(p->advance, p->metrics.horiAdvance);
        ts::Bitmap const png = decodePng(l.png);
        ASSERT_FALSE(png.empty());
        EXPECT_TRUE(samePixels(p->bitmap, png)) << l.gid;
        // The width in the metrics must be that of the decoded PNG, as the two are stored
        // separately in the font.
        EXPECT_EQ(p->bitmap.width, p->metrics.width);
    }
}

TEST(EmbeddedBitmaps, ReaderGivesBitmapOnlyFontsPictureLayers)
{
    std::string const font = emojiSubset();
    auto const lines = pngLines(oracle("png", font, "emoji_png.txt"));
    auto p = parse(readFile(font));
    std::string const order = python("from fontTools.ttLib import TTFont\nf = TTFont('" + font +
                                     "')\nprint(f['maxp'].numGlyphs, f['head'].unitsPerEm)\n");
    int count = 0, upm = 0;
    std::istringstream(order) >> count >> upm;
    // Every glyph of "maxp" has to be in the model, including those without a picture, because the
    // lines below index by glyph number.
    ASSERT_EQ(int(p->font->glyphs.size()), count);
    ASSERT_EQ(upm, 2048);
    // Units for one pixel: 2048 units for 109 pixels, or about 18.79.
    double const s = 2048.0 / 109;
    std::vector<ts::Glyph*> const glyphs(p->font->glyphs.begin(), p->font->glyphs.end());
    EXPECT_EQ(glyphs[0]->name, ".notdef");
    for (PngLine const& l : lines) {
        ts::Glyph* g = glyphs[size_t(l.gid)];
        ASSERT_TRUE(g && g->tsData()) << l.gid;
        ts::Layer const* layer = g->tsData()->findLayer("ppm.109", true);
        ASSERT_TRUE(layer) << l.gid;
        // The picture layer is kept hidden, so it is found by its name, which carries the pixel
        // size.
        EXPECT_FALSE(layer->visible);
        ASSERT_EQ(layer->shapes.size(), 1u);
        ts::Shape const& shape = layer->shapes.front();
        EXPECT_TRUE(samePixels(shape.picture, decodePng(l.png))) << l.gid;
        int h, w, bx, by, adv;
        std::istringstream(l.metrics) >> h >> w >> bx >> by >> adv;
        EXPECT_DOUBLE_EQ(shape.matrix.xScale, s);
        // Rows run downwards from the top while font units run upwards, so the vertical scale is
        // negative. The offset is then the top left corner, which is what the two bearings
        // describe.
        EXPECT_DOUBLE_EQ(shape.matrix.yScale, -s);
        EXPECT_DOUBLE_EQ(shape.matrix.xOffset, bx * s);
        EXPECT_DOUBLE_EQ(shape.matrix.yOffset, by * s);
        // Glyphs of this font have their advance from the strike, scaled up to font units.
        EXPECT_DOUBLE_EQ(g->advanceWidth, adv * s);
    }
}

TEST(EmbeddedBitmaps, WrittenColourStrikesReadBackInFontToolsAndPassOts)
{
    std::string const font = emojiSubset();
    auto const before = pngLines(oracle("png", font, "emoji_png.txt"));
    auto p = parse(readFile(font));
    std::stringstream out;
    ot::Writer w(*p, &out);
    ot::Writer::Settings settings;
    settings.glyphNames = 1;
    settings.colorFormats[2] = true;
    ASSERT_TRUE(w.go(settings, false));
    std::string const written = fixtureDir() + "/emoji_written.ttf";
    // The font goes to disk because both outside checkers, ots-sanitize and the oracle script,
    // take a path.
    writeFile(written, out.str());
    std::string const ots = "ots-sanitize " + written + " " + written + ".ots >/dev/null 2>&1";
    EXPECT_EQ(std::system(ots.c_str()), 0);
    std::string const dump = fixtureDir() + "/emoji_written_png.txt";
    // The oracle keeps a result that already exists, so the dump of an earlier run has to be
    // removed or the new font would not be examined at all.
    std::remove(dump.c_str());
    auto const after = pngLines(oracle("png", written, "emoji_written_png.txt"));
    // The sizes must agree before the loop, which walks both lists by the same index.
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].ppem, 109);
        EXPECT_EQ(after[i].depth, 32);
        EXPECT_EQ(after[i].gid, before[i].gid);
        EXPECT_EQ(after[i].metrics, before[i].metrics) << before[i].gid;
        // Compared as pixels, because the writer encodes the pictures anew and its PNG bytes may
        // differ.
        EXPECT_TRUE(samePixels(decodePng(after[i].png), decodePng(before[i].png))) << before[i].gid;
    }
    std::string const version = python("from fontTools.ttLib import TTFont\nf = TTFont('" + written +
                                       "')\nprint(f['CBDT'].version, f['CBLC'].version)\n");
    EXPECT_EQ(version, "3.0 3.0\n");
}

namespace {

// A file with an outline table of `count` glyphs for the writing side of the tables.
struct Building {
    std::stringstream io;
    ot::FontFile file{&io};
    ot::tGlyf* glyf = nullptr;
    ts::Style style;

    explicit Building(size_t count)
    {
        glyf = dynamic_cast<ot::tGlyf*>(file.addTable(ot::Tag("glyf")));
        for (size_t i = 0; i < count; ++i) {
            auto* g = new ts::Glyph;
            g->advanceWidth = 1000;
            glyf->glyphs.push_back(g);
        }
        style.metrics.init(1000);
    }
    // The members are destroyed only after this body has run, so the outline table can still be
    // used to clear the glyphs made with new in the constructor.
    ~Building() { glyf->clearGlyphs(); }

    // Adds a new layer on each call, even if the glyph already has one of that name, and returns
    // its only shape so that a test can set pixels or the matrix.
    ts::Shape& picture(size_t glyph, std::string const& layer, int w, int h)
    {
        ts::TessaronData* d = glyf->glyphs[glyph]->tsDataCreate();
        d->layers.emplace_back(layer);
        d->layers.back().shapes.emplace_back();
        ts::Shape& s = d->layers.back().shapes.back();
        s.picture.create(w, h, 32);
        return s;
    }

    // The two tables laid out and written, then read again by the tables themselves.
    std::pair<ot::tEbdt*, ot::tEblc*> layOut(char const* data, char const* loc)
    {
        auto* ebdt = dynamic_cast<ot::tEbdt*>(file.addTable(ot::Tag(data)));
        auto* eblc = dynamic_cast<ot::tEblc*>(file.addTable(ot::Tag(loc)));
        // The order matters: the strikes are collected from the layers first. The location table
        // is then built from them, and the data table follows last because its records are laid
        // out in the order of the location table.
        ebdt->prepareBitmaps(&style);
        eblc->recalc();
        ebdt->recalc();
        return {ebdt, eblc};
    }
};

} // namespace

TEST(EmbeddedBitmaps, StrikesFromLayersFollowTheLayerNames)
{
    Building b(8);
    // The four layers of glyph 1 must give no strike: a size of 0, no size, letters in place of a
    // size, and a name without the prefix.
    b.picture(1, "ppm.0", 2, 2);
    b.picture(1, "ppm.", 2, 2);
    b.picture(1, "ppm.ab", 2, 2);
    b.picture(1, "bw", 2, 2);
    // The digits are read up to the first other character, so this counts as size 12.
    b.picture(2, "ppm.12a", 3, 4);
    b.picture(3, "ppm.20", 2, 2);
    b.picture(3, "ppm.020", 2, 2); // the same size again: one picture per glyph and strike
    b.glyf->glyphs[4]->tsDataCreate()->layers.emplace_back("ppm.20"); // no shape
    auto tables = b.layOut("CBDT", "CBLC");
    ASSERT_EQ(tables.first->strikes.size(), 2u);
    EXPECT_TRUE(tables.first->hasPPM(12));
    EXPECT_TRUE(tables.first->hasPPM(20));
    EXPECT_FALSE(tables.first->hasPPM(0));
    // "ppm.20" and "ppm.020" are the same number, so glyph 3 would come twice without the rule of
    // one picture for each glyph and strike. Glyph 4 has a layer for this size but nothing in it,
    // and is left out.
    EXPECT_EQ(tables.first->findPPM(20)->pictures.size(), 1u);
    ot::BitmapPicture const& p = tables.first->findPPM(12)->pictures.front();
    EXPECT_EQ(p.glyphIndex, 2);
    EXPECT_EQ(p.metrics.width, 3);
    EXPECT_EQ(p.metrics.height, 4);
    EXPECT_EQ(p.advance, 12); // 1000 units at 12 ppem in a 1000-unit font
    ASSERT_EQ(tables.second->sizeTables.size(), 2u);
    for (auto const& t : tables.second->sizeTables) EXPECT_EQ(t.countGlyphs(), 1u);
}

TEST(EmbeddedBitmaps, RunsOfGlyphsBecomeIndexSubtables)
{
    Building b(12);
    // Glyphs 3 to 5 follow each other and 9 stands alone, so two index subtables are expected,
    // each covering one unbroken run.
    for (size_t g : {3, 4, 5, 9}) b.picture(g, "ppm.16", 2, 2);
    auto tables = b.layOut("CBDT", "CBLC");
    ASSERT_EQ(tables.second->sizeTables.size(), 1u);
    ot::BitmapSizeTable const& t = tables.second->sizeTables.front();
    ASSERT_EQ(t.subTables.size(), 2u);
    EXPECT_EQ(t.subTables[0].firstGlyphIndex, 3);
    EXPECT_EQ(t.subTables[0].lastGlyphIndex, 5);
    EXPECT_EQ(t.subTables[1].firstGlyphIndex, 9);
    EXPECT_EQ(t.subTables[1].lastGlyphIndex, 9);
    // The offsets count from the start of the subtable array. Its two entries take 8 bytes each,
    // so the first subtable is at 16. That one has 8 header bytes and 4 offsets of 4 bytes, one
    // more than its glyphs, which puts the second at 16 + 24 = 40.
    EXPECT_EQ(t.subTables[0].additionalOffsetToIndexSubtable, 16u);
    EXPECT_EQ(t.subTables[1].additionalOffsetToIndexSubtable, 40u);
    EXPECT_EQ(t.startGlyphIndex, 3);
    EXPECT_EQ(t.endGlyphIndex, 9);
    // The table header takes 8 bytes and the single size record 48, and the array follows
    // directly.
    EXPECT_EQ(t.indexSubTableArrayOffset, 8u + 48u);
    // The first picture follows the 4 version bytes of the data table.
    EXPECT_EQ(t.subTables[0].imageDataOffset, 4u);
    // The last offset of a run marks the end of its pictures, which is where the data of the next
    // run begins.
    EXPECT_EQ(t.subTables[1].imageDataOffset, 4u + t.subTables[0].offsets.back());
    EXPECT_EQ(t.flags, 1);
    EXPECT_EQ(t.ppemX, 16);
}

TEST(EmbeddedBitmaps, OneSizeTablePerPpemTheLowestDepthFirst)
{
    Building b(4);
    b.picture(1, "ppm.20", 2, 2);
    auto* ebdt = dynamic_cast<ot::tEbdt*>(b.file.addTable(ot::Tag("CBDT")));
    auto* eblc = dynamic_cast<ot::tEblc*>(b.file.addTable(ot::Tag("CBLC")));
    ebdt->prepareBitmaps(&b.style);
    // The copy has the same pixel size but a lower depth, and it is put behind the original. It is
    // chosen all the same, so depth decides and not position.
    ot::BitmapTable copy = ebdt->strikes.front();
    copy.bitDepth = 8;
    ebdt->strikes.push_back(copy);
    eblc->recalc();
    ASSERT_EQ(eblc->sizeTables.size(), 1u);
    EXPECT_EQ(eblc->sizeTables.front().bitDepth, 8);
}

TEST(EmbeddedBitmaps, ValuesTooLargeForTheFileAreCut)
{
    Building b(2);
    ts::Shape& s = b.picture(1, "ppm.1000", 300, 300);
    // At 1000 pixels in a 1000-unit font one unit is one pixel, so these offsets ask for bearings
    // of 200 and -300. A signed byte ends at 127 and -128.
    s.matrix = ts::Matrix(1, 0, 0, -1, 200, -300);
    b.style.metrics.italicAngle = 12;
    auto tables = b.layOut("CBDT", "CBLC");
    ot::BitmapPicture const& p = tables.first->strikes.front().pictures.front();
    EXPECT_EQ(p.metrics.width, 255);
    EXPECT_EQ(p.metrics.height, 255);
    EXPECT_EQ(p.metrics.horiBearingX, 127);
    EXPECT_EQ(p.metrics.horiBearingY, -128);
    // The separate advance keeps the full value; only the copy in the metrics is cut to fit a
    // byte.
    EXPECT_EQ(p.advance, 1000);
    EXPECT_EQ(p.metrics.horiAdvance, 255);
    ot::LineMetrics const& m = tables.first->strikes.front().hori;
    // The slant is stored as a fraction of small whole numbers: 26 / 125 is 0.208, while the
    // tangent of 12 degrees is about 0.213.
    EXPECT_EQ(m.caretSlopeNumerator, 26);
    EXPECT_EQ(m.caretSlopeDenominator, 125);
    EXPECT_EQ(m.ascender, 127);   // 750 pixels cut to a byte
    EXPECT_EQ(m.descender, 127);  // 250 pixels below the baseline
    b.style.metrics.italicAngle = 0;
    // Built directly for 10 pixels to show the rounding without any cut. An upright style gives 0
    // for both parts of the slope.
    ot::LineMetrics none(&b.style, 10);
    EXPECT_EQ(none.caretSlopeNumerator, 0);
    EXPECT_EQ(none.caretSlopeDenominator, 0);
    EXPECT_EQ(none.ascender, 8);   // 7.5 rounds away from zero
    EXPECT_EQ(none.descender, 3);  // 2.5 likewise
}

TEST(EmbeddedBitmaps, WrittenTablesReadBackAndCarryTheirVersion)
{
    // Both pairs of tags run through the same classes. What differs is the version they write: 3.0
    // for the colour pair and 2.0 for the other.
    for (auto const& pair : {std::make_pair("CBDT", "CBLC"), std::make_pair("EBDT", "EBLC")}) {
        Building b(6);
        for (size_t g : {1, 2, 4}) {
            ts::Shape& s = b.picture(g, "ppm.24", int(g) + 1, 3);
            // The first byte of each picture carries its glyph number, so a mix-up of pictures
            // would show after reading back.
            s.picture.data[0] = uint8_t(g);
            s.picture.data[3] = 255;
            // One pixel is 1000 / 24 units here, so the offsets of -2 and 5 pixels must come back
            // as the bearings -2 and 5.
            s.matrix = ts::Matrix(1000.0 / 24, 0, 0, -1000.0 / 24, 1000.0 / 24 * -2, 1000.0 / 24 * 5);
        }
        auto tables = b.layOut(pair.first, pair.second);
        // The location table first: the data table's records are written in its order.
        std::stringstream loc, data;
        ot::Stream ls(&loc), ds(&data);
        tables.second->put(&ls);
        tables.first->put(&ds);
        EXPECT_EQ(get32(loc.str(), 0), pair.first[0] == 'C' ? 0x00030000u : 0x00020000u);
        EXPECT_EQ(get32(data.str(), 0), pair.first[0] == 'C' ? 0x00030000u : 0x00020000u);
        EXPECT_EQ(tables.first->state, ot::Table::StateWritten);

        // Read back through a file holding both tables.
        std::string const l = loc.str(), d = data.str();
        // The two tables lie one after the other, so the data table starts where the location
        // table ends.
        std::istringstream all(l + d);
        ot::FontFile reader(static_cast<std::istream*>(&all));
        auto* eblc = dynamic_cast<ot::tEblc*>(reader.addTable(ot::Tag(pair.second)));
        auto* ebdt = dynamic_cast<ot::tEbdt*>(reader.addTable(ot::Tag(pair.first)));
        eblc->offset = 0;
        eblc->length = uint32_t(l.size());
        // There is no table directory to read, so place, length and state are set by hand. This
        // state tells the file that the table is there but not yet loaded.
        eblc->state = ot::Table::StateInFile;
        ebdt->offset = uint32_t(l.size());
        ebdt->length = uint32_t(d.size());
        ebdt->state = ot::Table::StateInFile;
        // Only the data table is asked for. It cannot be read without the location table, so
        // loading it has to bring in the other one as well.
        reader.loadTheTable(ebdt, true);
        ASSERT_EQ(ebdt->strikes.size(), 1u);
        auto const& strike = ebdt->strikes.front();
        EXPECT_EQ(strike.ppem, 24);
        ASSERT_EQ(strike.pictures.size(), 3u);
        auto it = strike.pictures.begin();
        // The glyphs must come back in ascending order, with the gap at 3 kept, although the runs
        // 1 to 2 and 4 are stored in separate subtables.
        for (size_t g : {1, 2, 4}) {
            EXPECT_EQ(it->glyphIndex, g);
            EXPECT_EQ(it->metrics.width, g + 1);
            EXPECT_EQ(it->metrics.horiBearingX, -2);
            EXPECT_EQ(it->metrics.horiBearingY, 5);
            EXPECT_EQ(it->metrics.horiAdvance, 24);
            EXPECT_EQ(it->bitmap.data[0], g);
            ++it;
        }
    }
}

TEST(EmbeddedBitmaps, BitAlignedRowsAreRepacked)
{
    // 3 × 3 pixels of one bit: 9 bits in 2 bytes, rows 101, 010, 111.
    unsigned char in[2] = {0xAB, 0x80};
    ts::Bitmap b;
    ot::loadPictureBitAligned(b, 3, 3, in, 0);
    ASSERT_EQ(b.height, 3u);
    EXPECT_EQ(b.bytes, 1u);
    // Only the top three bits of each byte are pixels, so the mask leaves the rest out: 0xA0 is
    // 101, 0x40 is 010 and 0xE0 is 111.
    EXPECT_EQ(b.data[0] & 0xE0, 0xA0);
    EXPECT_EQ(b.data[1] & 0xE0, 0x40);
    EXPECT_EQ(b.data[2] & 0xE0, 0xE0);
    ts::Bitmap empty;
    // A width of 0 leaves the bitmap empty even though a height is given.
    ot::loadPictureBitAligned(empty, 0, 3, in, 0);
    EXPECT_TRUE(empty.empty());
    // Depths other than 2, 4, 8 and 32 read one bit per pixel.
    EXPECT_EQ(ot::pixelShift(16), 0);
    EXPECT_EQ(ot::pixelShift(1), 0);
    // The shift is the power of two that turns pixels into bits: 1 << 3 is 8 and 1 << 5 is 32.
    EXPECT_EQ(ot::pixelShift(8), 3);
    EXPECT_EQ(ot::pixelShift(32), 5);
}

TEST(EmbeddedBitmaps, BrokenTablesFailWithTheirCodes)
{
    std::string const font = readFile(emojiSubset());
    {
        // Without its location table the data table cannot be read.
        Loaded f(font);
        f.file.killTable(ot::Tag("CBLC"));
        ot::Table* t = *f.file.findTable(ot::Tag("CBDT"));
        // With no stream passed in, the table reads from its own file and looks there for the
        // location table, which has just been taken out.
        EXPECT_EQ(codeOf([&] { t->get(nullptr); }), 32);
    }
    {
        // A count of sizes beyond the table, and a stream given to a table of no file.
        std::string loc;
        be32(loc, 0x00030000);
        // At 48 bytes a record this count needs 0x300000000 bytes, whose low 32 bits are all 0. A
        // product held in 32 bits would seem to fit, so the test needs a check that does not wrap.
        be32(loc, 0x10000000);
        std::istringstream is(loc);
        ot::Stream s(&is);
        ot::tEblc orphan;
        // This table belongs to no file and is refused with 3. The same bytes read through a file
        // get past that point and fail with 2, for the data that is not there.
        EXPECT_EQ(codeOf([&] { orphan.get(&s); }), 3);
        std::istringstream fs(loc);
        ot::FontFile file(&fs);
        auto* eblc = dynamic_cast<ot::tEblc*>(file.addTable(ot::Tag("CBLC")));
        eblc->length = uint32_t(loc.size());
        EXPECT_EQ(codeOf([&] { eblc->get(nullptr); }), 2);
    }
    {
        // Every cut of the location table fails with code 2 or reads what is there.
        Loaded f(font);
        ot::Table* t = *f.file.findTable(ot::Tag("CBLC"));
        std::string const whole = font.substr(t->offset, t->length);
        // Steps of 7 bytes let the cuts fall at every position within a 4-byte field, so fields
        // are also broken in the middle.
        for (size_t n = 0; n < whole.size(); n += 7) {
            std::istringstream is(whole.substr(0, n));
            ot::FontFile file(&is);
            auto* eblc = dynamic_cast<ot::tEblc*>(file.addTable(ot::Tag("CBLC")));
            eblc->length = uint32_t(n);
            int const code = codeOf([&] { eblc->get(nullptr); });
            // The value -1 stands for a read that threw nothing. A cut may fall where all that is
            // still referred to is present, so both results are accepted, but no other code is.
            EXPECT_TRUE(code == 2 || code == -1) << n;
        }
    }
}

TEST(EmbeddedBitmaps, FontWithoutPicturesGetsNoBitmapTables)
{
    // The three glyphs have no layers, so the calls in layOut have to cope with having no strikes.
    Building b(3);
    auto tables = b.layOut("CBDT", "CBLC");
    EXPECT_TRUE(tables.first->strikes.empty());
    EXPECT_TRUE(tables.second->sizeTables.empty());
    // An outline table without any glyphs must pass through the same steps as well.
    Building none(0);
    auto t2 = none.layOut("CBDT", "CBLC");
    EXPECT_TRUE(t2.second->sizeTables.empty());
}

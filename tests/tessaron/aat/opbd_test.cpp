// The optical bounds table read over each lookup format, refused on a bad version or without "maxp".
#include "tessaron/aat/Opbd.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

// Builds binary tables by hand. Values go out high byte first, as sfnt files store them, and each
// call returns the object itself, so a whole table can be written as one chain ending in .b.
struct Bytes {
    std::string b;
    Bytes& u16(unsigned v) {
        // Only the low 16 bits of v are written: the cast to char drops everything above the low
        // byte of each half.
        b.push_back(char(v >> 8));
        b.push_back(char(v));
        return *this;
    }
    // The high half goes first, so 0x00010000 becomes the bytes 00 01 00 00.
    Bytes& u32(uint32_t v) { return u16(v >> 16).u16(v & 0xFFFF); }
};

// What one read left behind. The code stays 0 unless an ot::Exception was caught, so 0 stands for
// a read that ran to its end.
struct Read {
    std::vector<ot::tOpbd::Record> records;
    int code = 0;
};

// Reads the bytes as a table without any font directory around them, so what a directory would
// supply is set by hand. A negative glyph count leaves "maxp" out of the file altogether.
Read readOpbd(const std::string& table, int glyphs = 10) {
    std::istringstream none;
    ot::FontFile file(&none);
    if (glyphs >= 0) {
        auto* maxp = dynamic_cast<ot::tMaxp*>(file.addTable(ot::Tag("maxp")));
        EXPECT_TRUE(maxp);
        maxp->numGlyphs = uint16_t(glyphs);
        // The file's own stream is empty, so "maxp" has no bytes to be read from. Its state is set
        // to loaded to go with the glyph count filled in above.
        maxp->state = ot::Table::StateLoaded;
    }
    ot::tOpbd opbd;
    // The table finds "maxp" through its file, and its length is the limit that record offsets are
    // held against, so both must be set before get.
    opbd.file = &file;
    opbd.length = uint32_t(table.size());
    std::istringstream in(table);
    ot::Stream s(&in);
    Read r;
    try {
        opbd.get(&s);
        EXPECT_EQ(opbd.state, ot::Table::StateLoaded);
    } catch (const ot::Exception& e) {
        r.code = e.code;
    }
    // Copied after the try block, so records gathered before a failure would show up next to the
    // error code.
    r.records = opbd.records;
    return r;
}

// Packs one record in the order left, top, right, bottom. The masks turn negative numbers into
// 16-bit two's complement, so -10 is stored as 0xFFF6.
std::string record(int l, int t, int r, int b) {
    return Bytes().u16(unsigned(l) & 0xFFFF).u16(unsigned(t) & 0xFFFF).u16(unsigned(r) & 0xFFFF).u16(unsigned(b) & 0xFFFF).b;
}

// A lookup value of 0 means that the glyph has no record. Of the three glyphs in the array only 6
// has a value, 20, and so only it gives a record.
TEST(Opbd, Format8LookupSkipsZeroValues) {
    // Header 6 and lookup 12 bytes, two bytes of padding, then the one record at offset 20.
    Bytes t;
    t.u32(0x00010000).u16(0);
    // The values are offsets from the start of the whole table, not of the lookup: the header and
    // lookup end at 18, and the padding moves the record to 20.
    t.u16(8).u16(5).u16(3).u16(0).u16(20).u16(0); // glyphs 5, 6, 7
    t.u16(0);                                      // padding to 20
    const std::string table = t.b + record(-10, 700, 35, -200);
    Read r = readOpbd(table);
    EXPECT_EQ(r.code, 0);
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0].glyph, 6u);
    EXPECT_EQ(r.records[0].left, -10);
    EXPECT_EQ(r.records[0].top, 700);
    EXPECT_EQ(r.records[0].right, 35);
    EXPECT_EQ(r.records[0].bottom, -200);
}

TEST(Opbd, EveryLookupFormat) {
    const std::string rec = record(1, 2, 3, 4);
    // The search fields of formats 2, 4 and 6 are left at 0, so the reader has to find the entries
    // without them. Segments are stored last glyph first: 4, 3, 30 gives glyphs 3 and 4 the record
    // at 30.
    const struct {
        const char* what;
        std::string lookup; // from offset 6; records are appended after it
        // The glyphs expected, in the order the reader stores them. An empty list means that the
        // entry is passed over while the read still ends with code 0. The reversed segment points
        // at a good record, at 24, so only its glyph order rules it out.
        std::vector<uint32_t> glyphs;
    } cases[] = {
        // 6 + 2 + 10 * 2 = 28: the record at 28.
        {"format 0", Bytes().u16(0).u16(0).u16(28).u16(0).u16(28).u16(0).u16(0).u16(0).u16(0).u16(0).u16(0).b, {1, 3}},
        // 6 + 12 + 6 + 6 = 30.
        {"format 2", Bytes().u16(2).u16(6).u16(2).u16(0).u16(0).u16(0).u16(4).u16(3).u16(30).u16(9).u16(9).u16(30).b,
         {3, 4, 9}},
        {"format 2 reversed segment", Bytes().u16(2).u16(6).u16(1).u16(0).u16(0).u16(0).u16(3).u16(4).u16(24).b, {}},
        // 6 + 12 + 6 + 4 (array of 2, at 18 in the lookup) = 28.
        {"format 4", Bytes().u16(4).u16(6).u16(1).u16(0).u16(0).u16(0).u16(8).u16(7).u16(18).u16(0).u16(28).b, {8}},
        // 6 + 12 + 2 * 4 = 26; glyph 12 lies beyond the 10 glyphs of "maxp".
        {"format 6", Bytes().u16(6).u16(4).u16(2).u16(0).u16(0).u16(0).u16(2).u16(26).u16(12).u16(26).b, {2}},
        {"unknown format", Bytes().u16(10).u16(0).u16(26).b, {}},
        {"record past the end", Bytes().u16(6).u16(4).u16(1).u16(0).u16(0).u16(0).u16(2).u16(0xFFF0).b, {}},
        {"record inside the header", Bytes().u16(6).u16(4).u16(1).u16(0).u16(0).u16(0).u16(2).u16(2).b, {}},
    };
    for (const auto& c : cases) {
        const std::string table = Bytes().u32(0x00010000).u16(0).b + c.lookup + rec;
        Read r = readOpbd(table);
        EXPECT_EQ(r.code, 0) << c.what;
        std::vector<uint32_t> got;
        for (const auto& x : r.records) {
            got.push_back(x.glyph);
            // The value 3 stands only in the third place of the record, so an offset wrong by one
            // field would read 2 or 4 here.
            EXPECT_EQ(x.right, 3) << c.what;
        }
        EXPECT_EQ(got, c.glyphs) << c.what;
    }
}

TEST(Opbd, RefusalsAndTheWrittenHeader) {
    // Format 10 is passed over without an error, as the unknown format above shows, so the codes
    // below come from the header or from "maxp".
    const std::string lookup = Bytes().u16(10).b;
    EXPECT_EQ(readOpbd(Bytes().u32(0x00010001).u16(0).b + lookup).code, 8);
    EXPECT_EQ(readOpbd(Bytes().u32(0x00010000).u16(0).b + lookup, -1).code, 12);
    // The table ends after its four version bytes, before the format field, and the read fails for
    // want of data.
    EXPECT_EQ(readOpbd(Bytes().u32(0x00010000).b).code, 2);

    ot::tOpbd opbd;
    EXPECT_EQ(opbd.state, ot::Table::StateInitialised);
    opbd.format = 1;
    opbd.records.push_back({});
    std::ostringstream out;
    ot::Stream s(&out);
    opbd.put(&s);
    // The six header bytes are all that put writes: version and format, with nothing for the
    // record pushed above.
    EXPECT_EQ(out.str(), Bytes().u32(0x00010000).u16(1).b);
    EXPECT_EQ(opbd.state, ot::Table::StateWritten);
}

} // namespace

namespace {

// A path that cannot be opened gives an empty string rather than an error, so callers notice a
// missing file only by comparing the contents.
std::string readWhole(const std::string& path) {
    std::ifstream is(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(is), {});
}

} // namespace

TEST(Opbd, ReaderSetsTheBodyLayersOpticalBounds) {
    // fontTools puts a format-6 lookup table, as raw bytes, into a small font made from DejaVu Sans: glyph 1 gets
    // left 40 and right 0, glyph 2 left 0 and right -25.
    const std::string dir = std::string(ORVANTA_BINARY_DIR) + "/aat_opbd_fixture";
    const std::string font = dir + "/opbd.ttf";
    const std::string script =
        "import struct\n"
        "from fontTools.ttLib import TTFont, newTable\n"
        "from fontTools import subset\n"
        "f = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
        "s = subset.Subsetter(); s.populate(text='AV'); s.subset(f)\n"
        "recs = [(1, (40, 0, 0, 0)), (2, (0, 0, -25, 0))]\n"
        "head = struct.pack('>IH', 0x10000, 0)\n"
        "lookup = struct.pack('>HHHHHH', 6, 4, len(recs) + 1, 8, 1, 0)\n"
        "base = 6 + len(lookup) + 4 * (len(recs) + 1)\n"
        "body = b''.join(struct.pack('>HH', g, base + 8 * i) for i, (g, _) in enumerate(recs))\n"
        "body += struct.pack('>HH', 0xFFFF, 0xFFFF)\n"
        "data = b''.join(struct.pack('>hhhh', *v) for _, v in recs)\n"
        "from fontTools.ttLib.tables.DefaultTable import DefaultTable\n"
        "t = DefaultTable('opbd'); t.data = head + lookup + body + data; f['opbd'] = t\n"
        "f.save('" + font + "')\n"
        "print(f.getGlyphOrder())\n";
    {
        // The block ends the life of the stream, which flushes and closes the script before Python
        // is started on it. The script lies beside the directory because the directory is made
        // only by the command below.
        std::ofstream os(dir + ".py");
        os << script;
    }
    const std::string cmd = "mkdir -p " + dir + " && " + ORVANTA_PYTHON + " " + dir + ".py > " + dir + "/order.txt";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The records name glyphs by number, so this pins 1 to A and 2 to V before the layers are
    // looked at.
    EXPECT_EQ(readWhole(dir + "/order.txt"), "['.notdef', 'A', 'V']\n");

    ts::Style* style = new ts::Style;
    ts::Font* f = new ts::Font;
    ts::Package package(style, f);
    style->remove();
    f->remove();
    std::istringstream in(readWhole(font));
    ot::Parser parser(package, &in, 0, 0);
    ASSERT_TRUE(parser.go({}));
    std::vector<ts::Glyph*> glyphs(f->glyphs.begin(), f->glyphs.end());
    ASSERT_EQ(glyphs.size(), 3u);
    const ts::Layer* a = glyphs[1]->tsData()->bodyLayer();
    const ts::Layer* v = glyphs[2]->tsData()->bodyLayer();
    ASSERT_TRUE(a && v);
    EXPECT_TRUE(a->hasLeftGuideOffset);
    EXPECT_EQ(a->leftGuideOffset, 40);
    // A bound of 0 in the record leaves the flag unset, so 0 is not told apart from having no
    // bound on that side.
    EXPECT_FALSE(a->hasRightGuideOffset);
    EXPECT_FALSE(v->hasLeftGuideOffset);
    EXPECT_TRUE(v->hasRightGuideOffset);
    EXPECT_EQ(v->rightGuideOffset, -25);
    // Glyph 0 has no entry in the lookup. Its body layer may be null, so that is tested before the
    // flag is read.
    EXPECT_FALSE(glyphs[0]->tsData()->bodyLayer() && glyphs[0]->tsData()->bodyLayer()->hasLeftGuideOffset);
}

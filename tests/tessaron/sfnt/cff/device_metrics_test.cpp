// hdmx and LTSH read from a TrueType font that fontTools gave both tables, and written back.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Hdmx.h"
#include "tessaron/sfnt/Ltsh.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/sfnt_test_util.h"

namespace {

// Builds a copy of this font with hdmx and LTSH tables whose values follow from the glyph index,
// then checks that the table classes hand those values to the glyphs and write the same bytes
// again. The tables are put in place of plain ones before they are loaded, and the results are
// then read from the glyphs of the glyf table. A second test needs no font: it fills hdmx records
// by hand to check their size, order, padding and scaling.
std::string const kSource = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// Widths (gid * 7 + ppem) % 256 at 12 and 9 pixels, thresholds gid % 50 + 1.
std::string makeFont()
{
    // The values differ from glyph to glyph, so a shift by one index shows up. Glyph 37 gets (259
    // + 12) % 256 = 15 at 12 pixels and a threshold of 38.
    std::string out = std::string(testing::TempDir()) + "device_metrics_" + std::to_string(::getpid()) + ".ttf";
    std::string r = sfnttest::python("from fontTools.ttLib import TTFont, newTable\n"
                                     "f = TTFont('" + kSource + "')\n"
                                     "order = f.getGlyphOrder()\n"
                                     "h = newTable('hdmx')\n"
                                     "h.hdmx = {p: {g: (i * 7 + p) % 256 for i, g in enumerate(order)} for p in (12, 9)}\n"
                                     "f['hdmx'] = h\n"
                                     "l = newTable('LTSH')\n"
                                     "l.yPels = {g: i % 50 + 1 for i, g in enumerate(order)}\n"
                                     "f['LTSH'] = l\n"
                                     "f.save('" + out + "')\n"
                                     "print(len(order))\n");
    // The glyph count is printed after the font is saved, so an empty answer means the script
    // failed, and the caller gets an empty path.
    return r.empty() ? std::string() : out;
}

// Makes sure the file holds a table of class T under this tag. An object that already has that
// class is returned as it is; otherwise a new one takes over the position and length of the plain
// table and waits unread in StateInFile. The result is null when the font lacks the table.
template <class T>
T* replaceTable(ot::FontFile& file, char const* tag)
{
    ot::Table* t = file.getTable(ot::Tag(tag), false);
    if (!t) return nullptr;
    if (auto* own = dynamic_cast<T*>(t)) return own;
    auto* n = new T();
    n->tag = t->tag;
    n->offset = t->offset;
    n->length = t->length;
    n->state = ot::Table::StateInFile;
    n->file = &file;
    file.addTable(n);
    return n;
}

TEST(DeviceMetrics, HdmxAndLtshReadIntoGlyphsAndWriteBack)
{
    std::string path = makeFont();
    ASSERT_FALSE(path.empty());
    std::ifstream in(path, std::ios::binary);
    ot::FontFile file(static_cast<std::istream*>(&in));
    file.loadTableDirectory();
    auto* hdmx = replaceTable<ot::tHdmx>(file, "hdmx");
    auto* ltsh = replaceTable<ot::tLtsh>(file, "LTSH");
    ASSERT_NE(hdmx, nullptr);
    ASSERT_NE(ltsh, nullptr);
    file.loadTheTable(hdmx, true);
    file.loadTheTable(ltsh, true);
    auto* glyf = static_cast<ot::tGlyf*>(file.getTable(ot::Tag("glyf"), true));
    ASSERT_NE(glyf, nullptr);
    auto& glyphs = glyf->glyphs;
    ASSERT_GT(glyphs.size(), 100u);
    // The last glyph is among the samples because a wrong glyph count or record length shows there
    // first.
    for (size_t g : {size_t(0), size_t(1), size_t(37), glyphs.size() - 1}) {
        ts::TrueTypeData* tt = glyphs[g]->ttData();
        ASSERT_NE(tt, nullptr);
        EXPECT_EQ(tt->hdmx[12], static_cast<int>((g * 7 + 12) % 256)) << g;
        EXPECT_EQ(tt->hdmx[9], static_cast<int>((g * 7 + 9) % 256)) << g;
        EXPECT_EQ(tt->yPels, g % 50 + 1) << g;
    }
    ASSERT_EQ(hdmx->records.size(), 2u);
    // The order of the records is left open: glyph 37 has 12 in the 9 pixel record and 15 in the
    // 12 pixel one.
    EXPECT_EQ(hdmx->width(0, 37), static_cast<int>((37 * 7 + hdmx->pixelSize(0)) % 256));
    // A record or glyph index out of range gives 0 and not an error.
    EXPECT_EQ(hdmx->pixelSize(5), 0);
    EXPECT_EQ(hdmx->width(0, 100000), 0);

    // The bytes written back are those fontTools wrote.
    std::string original = sfnttest::readFile(path).substr(hdmx->offset, hdmx->length);
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    hdmx->put(&s);
    EXPECT_EQ(os.str(), original);
    std::string ltshOriginal = sfnttest::readFile(path).substr(ltsh->offset, ltsh->length);
    std::ostringstream ls;
    ot::Stream lo(static_cast<std::ostream*>(&ls));
    ltsh->put(&lo);
    EXPECT_EQ(ls.str(), ltshOriginal);
    std::remove(path.c_str());
}

TEST(DeviceMetrics, RecordSizeAndPadding)
{
    struct Case {
        size_t glyphs;
        uint32_t size;
        size_t padding;
    };
    // A record is two bytes plus one per glyph, rounded up to a multiple of four. Three glyphs
    // need 5 bytes and 3 of padding, six fill 8 exactly, and seven need 9 and grow to 12.
    for (Case c : {Case{3, 8, 3}, Case{4, 8, 2}, Case{6, 8, 0}, Case{7, 12, 3}}) {
        ot::tHdmx h;
        // The larger size goes in first, so finding 9 at byte 8 proves that put() sorts.
        for (int ppm : {12, 9}) {
            ot::HdmxDeviceRecord r;
            r.pixelSize = static_cast<uint8_t>(ppm);
            r.widths.assign(c.glyphs, 1);
            h.records.push_back(r);
        }
        std::ostringstream os;
        ot::Stream s(static_cast<std::ostream*>(&os));
        h.put(&s);
        std::string b = os.str();
        ASSERT_EQ(b.size(), 8 + 2 * c.size) << c.glyphs;
        EXPECT_EQ(sfnttest::get32(b, 4), c.size);
        EXPECT_EQ(static_cast<unsigned char>(b[8]), 9u) << "records sorted by pixel size";
        // The first record starts after the 8-byte header; its padding follows the size byte, the
        // maximum width byte and the widths.
        EXPECT_EQ(b.substr(8 + 2 + c.glyphs, c.padding), std::string(c.padding, '\0'));
    }
    ot::tHdmx empty;
    std::ostringstream os;
    ot::Stream s(static_cast<std::ostream*>(&os));
    empty.put(&s);
    EXPECT_TRUE(os.str().empty());

    ot::HdmxDeviceRecord r;
    r.pixelSize = 16;
    r.widths.assign(2, 0);
    r.addWidth(1, 600, 1000);
    // 600 units at 16 pixels and 1000 units per em are 9.6 pixels, which is cut to 9.
    EXPECT_EQ(r.widths[1], 9);
    EXPECT_GE(r.maxWidth, 9);
    // A width given by addValue stays: the later addWidth would work out 9 but leaves the 5 alone.
    r.addValue(0, 5);
    r.addWidth(0, 600, 1000);
    EXPECT_EQ(r.widths[0], 5);
    // There are two widths, so glyph index 2 is just past the end and raises code 23.
    EXPECT_EQ(sfnttest::codeOf([&] { r.addValue(2, 1); }), 23);
}

}  // namespace

// gasp, VDMX and HVAR tables.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Gasp.h"
#include "tessaron/sfnt/Hvar.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Vdmx.h"

namespace {

// Builds small gasp, VDMX and HVAR tables byte by byte, reads them through the table classes and
// compares what put() writes with the expected bytes. Bytes appends big-endian values in a chain,
// and helpers lay out whole tables with their offsets worked out by hand. Broken input is expected
// to throw an exception with a certain code. The HVAR tests also look up width deltas, before and
// after a table is written and read back.
struct Bytes {
    std::string s;
    Bytes& u8(int v) { s.push_back(static_cast<char>(v)); return *this; }
    Bytes& u16(int v) { return u8((v >> 8) & 0xFF).u8(v & 0xFF); }
};

using Ranges = std::vector<std::pair<int, int>>;

Ranges rangesOf(ot::tGasp const& g)
{
    Ranges r;
    for (auto const& x : g.ranges) r.push_back({x.rangeMaxPPEM, x.rangeGaspBehavior()});
    return r;
}

TEST(Gasp, DefaultRanges)
{
    ot::tGasp g;
    // Sizes up to 8 and sizes above the given limit have fixed behaviour, and a middle range up to
    // the limit lies between them. With a limit of 8 or less nothing is left for the middle, so
    // two ranges remain. The last one ends at 65535 to cover all larger sizes.
    g.setPPM(20);
    EXPECT_EQ(rangesOf(g), (Ranges{{8, 0xA}, {20, 0x5}, {65535, 0xF}}));
    g.setPPM(8);
    EXPECT_EQ(rangesOf(g), (Ranges{{8, 0xA}, {65535, 0xF}}));
    g.setPPM(0);
    EXPECT_EQ(rangesOf(g), (Ranges{{0, 0xA}, {65535, 0xF}}));
    g.ranges.resize(1);
    // addSymmetry() adds the symmetric counterpart of a flag: smoothing alone, 0x2, becomes 0xA.
    g.ranges[0].set(0x2);
    g.addSymmetry();
    EXPECT_EQ(g.ranges[0].rangeGaspBehavior(), 0xA);
}

TEST(Gasp, ReadsVersionZeroAndWritesVersionOne)
{
    Bytes b;
    // The stray first byte checks that reading starts at `offset`. The second range carries
    // undefined flag bits, which are dropped: 0x00F3 is read as 3.
    b.u8(0xEE).u16(0).u16(2).u16(8).u16(0x0002).u16(0xFFFF).u16(0x00F3);
    std::stringstream in(b.s);
    ot::Stream s(&in);
    ot::tGasp g;
    g.offset = 1;
    g.get(&s);
    EXPECT_EQ(g.state, ot::Table::StateLoaded);
    EXPECT_EQ(rangesOf(g), (Ranges{{8, 0x2}, {65535, 0x3}}));
    std::stringstream out;
    ot::Stream o(&out);
    g.put(&o);
    Bytes want;
    want.u16(1).u16(2).u16(8).u16(2).u16(0xFFFF).u16(3);
    EXPECT_EQ(out.str(), want.s);

    // An unknown version has to fail with code 8 even though the table holds no ranges.
    Bytes v65;
    v65.u16(65).u16(0);
    std::stringstream bad(v65.s);
    ot::Stream bs(&bad);
    ot::tGasp n;
    int code = 0;
    try {
        n.get(&bs);
    } catch (ot::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 8);
}

std::string vdmx(std::vector<std::vector<int>> const& ratios)
{
    // Each ratio gets its own group: one record at height 10 + ratio index.
    Bytes b;
    int n = static_cast<int>(ratios.size());
    b.u16(1).u16(n).u16(n);
    for (auto const& r : ratios) b.u8(1).u8(r[0]).u8(r[1]).u8(r[2]);
    // The groups follow a 6-byte header, 4 bytes per ratio and 2 per offset. With two ratios they
    // start at 18 and 28, as a group takes 10 bytes: 4 for its head and 6 for its single record.
    int groupStart = 6 + 4 * n + 2 * n;
    for (int i = 0; i < n; ++i) b.u16(groupStart + i * 10);
    for (int i = 0; i < n; ++i) b.u16(1).u8(10 + i).u8(10 + i).u16(10 + i).u16(100).u16(0xFFF0);
    return b.s;
}

std::vector<int> heightsRead(std::string const& bytes)
{
    std::stringstream in(bytes);
    ot::Stream s(&in);
    ot::tVdmx v;
    v.get(&s);
    std::vector<int> h;
    for (auto const& r : v.records) h.push_back(r.yPelHeight);
    return h;
}

TEST(Vdmx, PicksTheLastOneToOneRatio)
{
    // The heights tell which group was read, since group i holds height 10 + i. The 0:0 ratio is
    // not accepted, even when it is the only one, and of two 1:1 ratios the later wins.
    EXPECT_EQ(heightsRead(vdmx({{0, 0, 0}, {1, 1, 1}})), (std::vector<int>{11}));
    EXPECT_EQ(heightsRead(vdmx({{0, 0, 0}})), (std::vector<int>{}));
    EXPECT_EQ(heightsRead(vdmx({{1, 1, 1}, {1, 1, 1}})), (std::vector<int>{11}));
}

TEST(Vdmx, WritesSortedDistinctHeights)
{
    ot::tVdmx v;
    // Heights 0 and 300 have to be left out, as the group head stores its first and last height in
    // one byte each.
    for (int h : {12, 0, 300, 12, 11}) v.records.push_back({static_cast<uint16_t>(h), static_cast<int16_t>(h), -1});
    // This marks the second record of height 12. The expected bytes hold 12 as yMax, so the first
    // of two equal heights is kept.
    v.records[3].yMax = 99;
    std::stringstream out;
    ot::Stream o(&out);
    v.put(&o);
    Bytes want;
    // The group starts at byte 12, after the header (6), one ratio (4) and one offset (2).
    want.u16(1).u16(1).u16(1).u8(1).u8(1).u8(1).u8(1).u16(12);
    want.u16(2).u8(11).u8(12).u16(11).u16(11).u16(0xFFFF).u16(12).u16(12).u16(0xFFFF);
    EXPECT_EQ(out.str(), want.s);

    ot::tVdmx zero;
    zero.records.push_back({0, 5, 5});
    std::stringstream zout;
    ot::Stream zo(&zout);
    zero.put(&zo);
    // With no usable height the group is still written, with a count and bounds of zero. The
    // explicit length is needed because a plain literal would end at its first zero byte.
    EXPECT_EQ(zout.str().substr(12), std::string("\0\0\0\0", 4));

    ot::tVdmx empty;
    std::stringstream eout;
    ot::Stream eo(&eout);
    empty.put(&eo);
    EXPECT_TRUE(eout.str().empty());
    EXPECT_EQ(empty.state, ot::Table::StateInitialised);
}

TEST(Hvar, WidthDeltaUsesTheLastMapRecordBeyondTheMap)
{
    ot::tHvar h;
    h.store.axisCount = 1;
    ot::VariationRegion region;
    region.axes.push_back({0, 1, 1});
    h.store.regions.push_back(region);
    ot::ItemVariationData d;
    d.regionIndexes = {0};
    d.deltas = {10, 20, 30};
    d.itemCount = 3;
    h.store.data.push_back(d);
    // Without a map the glyph index itself picks the row in the first data block, so glyph 1 gets
    // 20.
    EXPECT_EQ(h.getWidthDelta(1, {1.0}), 20);
    // Only the last of the ten records points to row 2. Glyph 500 lies beyond the map and uses it,
    // while glyph 3 gets row 0, whose 10 is halved at coordinate 0.5.
    for (int i = 0; i < 10; ++i) h.advanceMap.push_back({0, static_cast<uint16_t>(i == 9 ? 2 : 0)});
    EXPECT_EQ(h.getWidthDelta(500, {1.0}), 30);
    EXPECT_EQ(h.getWidthDelta(3, {0.5}), 5);
}

}  // namespace

namespace {

std::string hvarWithMap(int format, std::vector<int> const& entryBytes, int count)
{
    Bytes b;
    // The header is 20 bytes. Each 32-bit offset is written as two halves with the upper one zero,
    // and the empty store takes 8 bytes, which puts the map at 28.
    b.u16(1).u16(0);
    b.u16(0).u16(20);  // store at 20
    b.u16(0).u16(28);  // advance map at 28
    b.u16(0).u16(0).u16(0).u16(0);
    // Store with no data.
    b.u16(1).u16(0).u16(0).u16(0);
    b.u16(format).u16(count);
    for (int x : entryBytes) b.u8(x);
    return b.s;
}

TEST(Hvar, AdvanceMapEntryFormats)
{
    struct Case {
        int format;
        std::vector<int> bytes;
        int outer, inner;
    };
    // The low four bits of the format plus one give the number of inner bits, and the next two
    // bits plus one the entry size in bytes. Format 0x0011 means two bytes with two inner bits, so
    // 0x0006 splits into outer 1 and inner 2; with 0x0020, 0x000103 splits into 129 and 1.
    std::vector<Case> cases = {{0x0011, {0x00, 0x06}, 1, 2}, {0x0020, {0x00, 0x01, 0x03}, 129, 1},
                               {0x0000, {0x05}, 2, 1}, {0x003F, {0x00, 0x01, 0x00, 0x02}, 1, 2}};
    for (auto const& c : cases) {
        // The eight bytes in front check that offsets are counted from the start of the table and
        // not of the file.
        std::stringstream ss(std::string(8, 'x') + hvarWithMap(c.format, c.bytes, 1));
        ot::FontFile file(static_cast<std::istream*>(&ss));
        ot::tHvar h;
        h.file = &file;
        h.offset = 8;
        h.get(nullptr);
        EXPECT_EQ(h.state, ot::Table::StateLoaded);
        ASSERT_EQ(h.advanceMap.size(), 1u);
        EXPECT_EQ(h.advanceMap[0].outer, c.outer) << c.format;
        EXPECT_EQ(h.advanceMap[0].inner, c.inner) << c.format;
    }
    std::stringstream ss(hvarWithMap(0, {1}, 1));
    ot::Stream s(&ss);
    ot::tHvar orphan;
    int code = 0;
    try {
        // This table has a stream but no file, and HVAR reads through its file, so get() has to
        // fail with code 3.
        orphan.get(&s);
    } catch (ot::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 3);
}

}  // namespace

namespace {

TEST(Hvar, WrittenTableReadsBackWithItsStoreAndMap)
{
    ot::tHvar h;
    h.store.axisCount = 2;
    ot::VariationRegion region;
    region.axes.push_back({0, 1, 1});
    region.axes.push_back({-1, -0.5, 0});
    h.store.regions.push_back(region);
    ot::ItemVariationData small, wide;
    small.regionIndexes = {0};
    small.deltas = {10, -20, 30};
    small.itemCount = 3;
    wide.regionIndexes = {0};
    // 70000 does not fit 16 bits, so this block has to be written with wider deltas than the other
    // one.
    wide.deltas = {70000};
    wide.itemCount = 1;
    h.store.data = {small, wide};
    // Row 300 does not exist in the store; it is there to force nine inner bits. With one outer
    // bit that makes ten, so the entries cannot be single bytes.
    h.advanceMap = {{0, 2}, {1, 0}, {0, 1}, {0, 300}};
    std::stringstream out;
    ot::Stream o(&out);
    h.put(&o);
    EXPECT_EQ(h.state, ot::Table::StateWritten);
    std::string const bytes = out.str();
    ASSERT_GT(bytes.size(), 20u);

    std::stringstream in(bytes);
    ot::FontFile file(static_cast<std::istream*>(&in));
    ot::tHvar r;
    r.file = &file;
    r.length = static_cast<uint32_t>(bytes.size());
    r.get(nullptr);
    ASSERT_EQ(r.advanceMap.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(r.advanceMap[i].outer, h.advanceMap[i].outer) << i;
        EXPECT_EQ(r.advanceMap[i].inner, h.advanceMap[i].inner) << i;
    }
    ASSERT_EQ(r.store.regions.size(), 1u);
    EXPECT_EQ(r.store.axisCount, 2);
    // -0.5 has an exact form in the 2.14 fixed-point format of region coordinates, so no tolerance
    // is needed.
    EXPECT_DOUBLE_EQ(r.store.regions[0].axes[1].peakCoord, -0.5);
    // Both axes sit at their peaks, so deltas come back unscaled. Glyph 0 maps to row 2 of the
    // first block, glyph 1 to the second block.
    EXPECT_EQ(r.getWidthDelta(0, {1.0, -0.5}), 30);
    EXPECT_EQ(r.getWidthDelta(1, {1.0, -0.5}), 70000);
    EXPECT_EQ(r.getWidthDelta(2, {1.0, -0.5}), -20);
}

TEST(Hvar, TruncatedAdvanceMapFails)
{
    // Two 2-byte entries announced, one and a half there.
    std::string const full = hvarWithMap(0x0011, {0x00, 0x06, 0x00}, 2);
    // The map would need 36 bytes and the data has 35. The short read must be noticed both when
    // the table length is known and when only the end of the stream can show it.
    for (bool withLength : {false, true}) {
        std::stringstream ss(full);
        ot::FontFile file(static_cast<std::istream*>(&ss));
        ot::tHvar h;
        h.file = &file;
        if (withLength) h.length = static_cast<uint32_t>(full.size());
        int code = 0;
        try {
            h.get(nullptr);
        } catch (ot::Exception const& e) {
            code = e.code;
        }
        EXPECT_EQ(code, 2) << withLength;
        // A failed read must not leave the table marked as loaded.
        EXPECT_NE(h.state, ot::Table::StateLoaded) << withLength;
    }
}

}  // namespace

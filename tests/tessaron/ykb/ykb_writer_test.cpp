// The writer's records, walked with the record reader: the file order, the bytes of a packed
// glyph, empty slots, the glyph appendix and a failing stream.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/ykb/TagRead.h"
#include "tessaron/ykb/Writer.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ykbtest;

namespace {

// One record as stored, with the payload undecoded so that tests can compare its bytes.
struct Record {
    unsigned tag;
    std::string payload;
};

// Splits a written file into its records. The checks are EXPECT because ASSERT can only be used in
// functions returning void.
std::vector<Record> records(std::string const& bytes)
{
    std::vector<Record> out;
    EXPECT_GE(bytes.size(), 44u);
    EXPECT_EQ(bytes.substr(0, 12), std::string("\x1AQXJ10\x03\x00\x2C\x00\x00\x00", 12));
    // Records start right after the 44-byte header, so the reader gets a stream that begins with
    // the first tag.
    std::istringstream is(bytes.substr(44));
    ts::TagRead r(&is);
    for (;;) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!r.getTag(tag, length) || is.eof()) break;
        std::string payload;
        EXPECT_TRUE(r.getString(payload, length, false));
        out.push_back({tag, payload});
        // Tag 2 ends the file, so nothing after it is read.
        if (tag == 2) break;
    }
    return out;
}

std::vector<unsigned> tags(std::vector<Record> const& rs)
{
    std::vector<unsigned> out;
    for (Record const& r : rs) out.push_back(r.tag);
    return out;
}

// Keeps file order, so the last match belongs to the last glyph that has such a record.
std::vector<Record> tagged(std::vector<Record> const& rs, unsigned tag)
{
    std::vector<Record> out;
    for (Record const& r : rs)
        if (r.tag == tag) out.push_back(r);
    return out;
}

// Builds in memory the same triangle that triangleGlyph() builds as bytes, with absolute points
// instead of steps. The two must stay in step, including the width of 500, because
// TriangleGlyphBytes compares them byte for byte.
ts::Glyph* triangleGlyphIn(ts::Font& font, std::string const& name)
{
    auto* g = new ts::Glyph(name);
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    c.addNode(ts::Node::On, ts::Point(50, 100));
    g->tsDataCreate()->bodyLayerStrict()->shapes.emplace_back(c);
    g->advanceWidth = 500;
    font.addGlyph(g);
    return g;
}

} // namespace

TEST(YkbWriter, AnEmptyFontHasEverySectionInOrder)
{
    Owned p;
    std::vector<unsigned> const t = tags(records(writeYkb(*p.package, false)));
    // Position of the first record with this tag, so that section order can be compared as
    // numbers.
    auto at = [&](unsigned tag) { return std::find(t.begin(), t.end(), tag) - t.begin(); };
    // Guards the iterator arithmetic below, which takes four records from each end.
    ASSERT_GE(t.size(), 8u);
    EXPECT_EQ((std::vector<unsigned>(t.begin(), t.begin() + 4)), (std::vector<unsigned>{1, 4, 10, 257}));
    EXPECT_LT(at(513), at(271));
    EXPECT_LT(at(271), at(527));
    // The last two tags close the font and the file, in that order.
    EXPECT_EQ((std::vector<unsigned>(t.end() - 4, t.end())), (std::vector<unsigned>{1743, 1744, 5, 2}));
    EXPECT_EQ(std::count(t.begin(), t.end(), 2001u), 0);
    EXPECT_EQ(std::count(t.begin(), t.end(), 262u), 0) << "no encoding section unless asked";
}

TEST(YkbWriter, TriangleGlyphBytes)
{
    Owned p;
    triangleGlyphIn(*p.font, "A");
    std::vector<Record> const glyphs = tagged(records(writeYkb(*p.package)), 2001);
    ASSERT_EQ(glyphs.size(), 1u);
    // The expected bytes come from the hand-written builder, not from the library's encoder, so a
    // mistake in the encoder cannot cancel itself out.
    EXPECT_EQ(glyphs[0].payload, triangleGlyph("A", 500).data);
}

TEST(YkbWriter, EmptySlotsKeepTheGlyphNumbersOfTheGlyphsAfterThem)
{
    Owned p;
    triangleGlyphIn(*p.font, "a");
    // A null entry takes number 1, so "b" is number 2. The writer must emit a 2006 record for it;
    // if the slot were left out, everything after it would move down and number 2 would mean "c"
    // itself.
    p.font->glyphs.push_back(nullptr);
    triangleGlyphIn(*p.font, "b");
    auto* c = new ts::Glyph("c");
    c->components.emplace_back("b", ts::Matrix(1, 0, 0, 1, 10, 0));
    p.font->addGlyph(c);
    std::string const bytes = writeYkb(*p.package);
    std::vector<unsigned> const t = tags(records(bytes));
    EXPECT_EQ(std::count(t.begin(), t.end(), 2006u), 1);
    bool ok = false;
    std::unique_ptr<Owned> back = readYkb(bytes, 0, &ok);
    ASSERT_TRUE(ok);
    // The empty slot yields no glyph when read, yet the component still has to resolve to "b", so
    // numbers count slots and not the glyphs read.
    ASSERT_EQ(back->font->glyphs.size(), 3u);
    ts::Glyph* rc = glyphNamed(*back->font, "c");
    ASSERT_TRUE(rc);
    ASSERT_EQ(rc->components.size(), 1u);
    EXPECT_EQ(rc->components.front().name, "b");
}

TEST(YkbWriter, GlyphAppendixRecords)
{
    Owned p;
    ts::Glyph* g = triangleGlyphIn(*p.font, "smile");
    // One code point that fits 16 bits and one that does not. They must be split between 1250 and
    // 1253, stored in two and four bytes with the low byte first.
    g->unicodes = {0x41, 0x1F600};
    ts::Glyph* bare = new ts::Glyph("bare");
    p.font->addGlyph(bare);
    std::vector<Record> const rs = records(writeYkb(*p.package));
    std::vector<Record> const u16 = tagged(rs, 1250);
    std::vector<Record> const u32 = tagged(rs, 1253);
    ASSERT_EQ(u16.size(), 1u);
    ASSERT_EQ(u32.size(), 1u);
    EXPECT_EQ(u16[0].payload, std::string("\x41\x00", 2));
    EXPECT_EQ(u32[0].payload, std::string("\x00\xF6\x01\x00", 4));
    // A glyph without outline data has no layer: no reference point, anchors or guide names.
    std::vector<unsigned> t = tags(rs);
    // The second 2001 record belongs to "bare"; what lies between it and 1743 is that glyph's
    // appendix.
    auto second = std::find(t.begin(), t.end(), 2001u);
    second = std::find(second + 1, t.end(), 2001u);
    ASSERT_NE(second, t.end());
    std::vector<unsigned> const after(second + 1, std::find(second + 1, t.end(), 1743u));
    EXPECT_EQ(after, (std::vector<unsigned>{2023, 2018}));
    std::string const empty = Bytes().u8(1).str("bare").u8(8).num(1).num(0).num(0).data;
    // Skips the four bytes that open a glyph payload before its name item. The contours item must
    // be present even without outlines, with one master and two zero counts.
    EXPECT_EQ(tagged(rs, 2001).back().payload.substr(4, empty.size()), empty) << "the empty contours payload";
}

// The reverse of the reader's scaling: 120 * 255 / 360 = 85, and 360 gives 255. Hues outside the
// range, 400 and -5, are both stored as 1.
TEST(YkbWriter, MarkHues)
{
    struct Case {
        int hue;
        unsigned value;
    } const cases[] = {{120, 85}, {1, 1}, {360, 255}, {400, 1}, {-5, 1}};
    for (Case const& c : cases) {
        Owned p;
        ts::Glyph* g = triangleGlyphIn(*p.font, "m");
        // The hue is set on the body layer, the place the writer takes it from, whereas the reader
        // test finds it on the glyph.
        g->tsData()->bodyLayerStrict()->mark = c.hue;
        std::vector<Record> const marks = tagged(records(writeYkb(*p.package)), 2012);
        ASSERT_EQ(marks.size(), 1u) << c.hue;
        EXPECT_EQ(marks[0].payload, Bytes().u16(c.value).data) << c.hue;
    }
}

TEST(YkbWriter, AStreamThatFailsMakesTheWriteFail)
{
    Owned p;
    triangleGlyphIn(*p.font, "a");
    std::ostringstream os;
    // A stream already marked bad refuses all output, so the writer has to notice the stream's
    // state and return false. A null stream must give the same result.
    os.setstate(std::ios::badbit);
    ykb::Writer w;
    EXPECT_FALSE(w.go(*p.package, ts::Options::YkbExport(), &os, nullptr));
    EXPECT_FALSE(w.go(*p.package, ts::Options::YkbExport(), nullptr, nullptr));
}

// The reader against files built byte by byte from the record layouts: header checks, master
// count scans, glyph records, glyph-level records and the repairs made after reading.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

using namespace ykbtest;

namespace {

// Takes the file by value, so the caller's copy stays intact and one good file can serve several
// edits.
std::string withHeaderByte(std::string bytes, size_t at, char v)
{
    bytes[at] = v;
    return bytes;
}

// Counts masters straight from the bytes with no package to fill. The scan yields 1 when no count
// record is present and -1 when the header or the count is not acceptable.
int layersOf(std::string const& bytes)
{
    std::istringstream is(bytes);
    ykb::Parser p(nullptr, &is);
    return p.layersNum();
}

// Flattens the "Body" layer into its points in shape, contour and node order. A glyph without
// outline data or without that layer gives an empty list, so a comparison fails instead of
// dereferencing null.
std::vector<ts::Point> bodyPoints(ts::Glyph& g)
{
    std::vector<ts::Point> out;
    ts::Layer* body = g.tsData() ? g.tsData()->findLayer("Body", true) : nullptr;
    if (!body) return out;
    for (ts::Shape const& s : body->shapes)
        for (ts::Contour const& c : s.contours)
            for (ts::Node const& n : c.nodes) out.push_back(n.point);
    return out;
}

// The smallest font body that still makes a glyph: one 2001 record with an advance width of 500.
// It returns Bytes, so further glyph-level records can be chained on and attach to this glyph.
Bytes oneGlyph(std::string const& name) { return Bytes().record(2001, triangleGlyph(name, 500)); }

} // namespace

TEST(YkbReader, HeaderVersionIsCheckedAndTheFirstRecordOffsetHonoured)
{
    std::string const good = file(oneGlyph("a"));
    bool ok = false;
    readYkb(good, 0, &ok);
    EXPECT_TRUE(ok);
    // The good file carries version 3 in byte 6, so the values on both sides of it are tried.
    for (char version : {2, 4}) {
        readYkb(withHeaderByte(good, 6, version), 0, &ok);
        EXPECT_FALSE(ok) << int(version);
    }
    // Byte 1 lies inside the signature that opens the file.
    readYkb(withHeaderByte(good, 1, 'R'), 0, &ok);
    EXPECT_FALSE(ok);
    readYkb(withHeaderByte(good, 7, 9), 0, &ok);
    EXPECT_TRUE(ok) << "the reserved byte is not checked";

    // Sixteen bytes of padding after the header, with the offset pointing past them.
    std::string moved = good.substr(0, 44) + std::string(16, '\x7f') + good.substr(44);
    // Byte 8 is the low byte of the little-endian offset of the first record: 44 + 16 = 60. The
    // other three bytes are already zero. A reader that assumed 44 would take the 0x7F padding for
    // records.
    moved[8] = 60;
    std::unique_ptr<Owned> back = readYkb(moved, 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back->font->glyphs.size(), 1u);
}

// Each case puts its count record between 257 and 513, the bounds of the font-information section.
// Counts 1 to 16 are valid, so 16 and 17 test the upper edge, and a four-byte payload is refused
// although its value would be 2.
TEST(YkbReader, MasterCountScan)
{
    struct Case {
        char const* what;
        std::string body;
        int expected;
    } const cases[] = {
        {"none", Bytes().empty(257).empty(513).data, 1},
        {"two", Bytes().empty(257).record(1503, Bytes().u16(2)).empty(513).data, 2},
        {"sixteen", Bytes().empty(257).record(1503, Bytes().u16(16)).empty(513).data, 16},
        {"seventeen", Bytes().empty(257).record(1503, Bytes().u16(17)).empty(513).data, -1},
        {"zero", Bytes().empty(257).record(1503, Bytes().u16(0)).empty(513).data, -1},
        {"wrong length", Bytes().empty(257).record(1503, Bytes().u32(2)).empty(513).data, -1},
    };
    for (Case const& c : cases) EXPECT_EQ(layersOf(file(Bytes().raw(c.body))), c.expected) << c.what;
    EXPECT_EQ(layersOf("not a font at all, long enough for a header........"), -1);
}

TEST(YkbReader, TriangleGlyphRecord)
{
    bool ok = false;
    std::unique_ptr<Owned> back = readYkb(file(oneGlyph("A")), 0, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(back->font->glyphs.size(), 1u);
    ts::Glyph& g = *back->font->glyphs.front();
    EXPECT_EQ(g.name, "A");
    EXPECT_EQ(g.advanceWidth, 500);
    // The payload stores steps, not positions: (0,0), then +100,0, then -50,+100. Added up they
    // give the three points expected here.
    EXPECT_EQ(bodyPoints(g), (std::vector<ts::Point>{{0, 0}, {100, 0}, {50, 100}}));
}

// The first glyph keeps its name and the second gets a number. A purely numeric suffix is dropped
// first, so the second "a.1" becomes "a2", while ".sc" stays and gives "a.sc2".
TEST(YkbReader, DuplicateGlyphNamesAreNumbered)
{
    struct Case {
        char const* name;
        char const* second;
    } const cases[] = {{"a", "a2"}, {"a.1", "a2"}, {"a.sc", "a.sc2"}};
    for (Case const& c : cases) {
        bool ok = false;
        Bytes body;
        body.raw(oneGlyph(c.name).data).raw(oneGlyph(c.name).data);
        std::unique_ptr<Owned> back = readYkb(file(body), 0, &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(back->font->glyphs.size(), 2u);
        EXPECT_EQ(back->font->glyphs.front()->name, c.name);
        EXPECT_EQ(back->font->glyphs.back()->name, c.second);
    }
}

// The stored mark runs to 255 and the hue to 360, scaled and rounded to the nearest whole: 128 *
// 360 / 255 = 180.7 gives 181, and 1 gives 1.4, so 1.
TEST(YkbReader, GlyphMarkHue)
{
    for (auto const& c : std::vector<std::pair<unsigned, int>>{{255, 360}, {1, 1}, {128, 181}}) {
        bool ok = false;
        std::unique_ptr<Owned> back = readYkb(file(oneGlyph("a").record(2012, Bytes().u16(c.first))), 0, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(back->font->glyphs.front()->mark, c.second) << c.first;
    }
}

// A glyph-level record applies to the glyph read last. Tag 2006 is an empty slot and leaves no
// current glyph, so a note after it fails just like a note at the start, even though "a" was read
// earlier.
TEST(YkbReader, GlyphLevelRecordsNeedAGlyph)
{
    bool ok = true;
    readYkb(file(Bytes().record(2017, "note")), 0, &ok);
    EXPECT_FALSE(ok) << "a note before any glyph";
    readYkb(file(oneGlyph("a").empty(2006).record(2017, "note")), 0, &ok);
    EXPECT_FALSE(ok) << "a note after an empty slot";
    std::unique_ptr<Owned> back = readYkb(file(oneGlyph("a").record(2017, "note")), 0, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(back->font->glyphs.front()->info["note"], "note");
}

// Each payload has a length its tag does not accept; the mark record 2012, for one, holds two
// bytes and gets three here. The glyph before them is valid, so the length is what makes the read
// fail.
TEST(YkbReader, FixedLengthRecordsOfAnotherLengthFail)
{
    for (auto const& r : std::vector<std::pair<unsigned, std::string>>{
             {2012, std::string(3, '\0')}, {2027, std::string(2, '\0')}, {1744, std::string(4, '\0')}}) {
        bool ok = true;
        readYkb(file(oneGlyph("a").record(r.first, r.second)), 0, &ok);
        EXPECT_FALSE(ok) << r.first;
    }
}

TEST(YkbReader, AGlyphThatCannotBeDecodedIsLoggedAndSkipped)
{
    // A contours payload cut after its command count: the short payload fails the record.
    Bytes broken;
    // The name item comes before the contours item, so the name is already known when decoding
    // fails and can appear in the log message.
    broken.u8(1).u8(9).u8(7).u8(1).u8(1).str("broken").u8(8).num(1).num(18).num(3);
    Bytes body;
    // The note follows a glyph that was dropped. It must be passed over without failing the file
    // and must not end up on another glyph.
    body.record(2001, broken).record(2017, "belongs to the dropped glyph").raw(oneGlyph("after").data);
    std::ostringstream log;
    // Diverts the global log into a local buffer for the duration of the read.
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    bool ok = false;
    std::unique_ptr<Owned> back = readYkb(file(body), 0, &ok);
    // The old buffer goes back before the assertions, because a failing ASSERT returns at once and
    // would leave the global log pointing at a destroyed local stream.
    ts::eLog.rdbuf(old);
    EXPECT_TRUE(ok);
    ASSERT_EQ(back->font->glyphs.size(), 1u);
    EXPECT_EQ(back->font->glyphs.front()->name, "after");
    EXPECT_NE(log.str().find("YKB Error: Cannot import glyph broken"), std::string::npos) << log.str();
}

TEST(YkbReader, PayloadsRunningPastTheFileFail)
{
    std::string const whole = file(oneGlyph("a"));
    // Every cut inside the glyph record leaves a record whose stated length runs past the end.
    for (size_t cut = 48; cut < whole.size() - 8; ++cut) {
        bool ok = true;
        readYkb(whole.substr(0, cut), 0, &ok);
        EXPECT_FALSE(ok) << cut;
    }
}

TEST(YkbReader, RegressionFilesReadWithoutFault)
{
    // Inputs the fuzz target found; under the sanitizers they show faults the plain build hides.
    for (char const* name : {"instances_packed_leak.ykb"}) {
        std::string const path = std::string(ORVANTA_TEST_DATA_DIR) + "/ykb/regressions/" + name;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::string const bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Covers all masters together, the first and the second. The result is ignored, since
        // these inputs may be refused; what counts is that reading them ends without a fault.
        for (int index : {-1, 0, 1}) readYkb(bytes, index);
    }
}

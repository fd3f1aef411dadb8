// hhea, vhea, maxp, hmtx, loca and post: real fonts against fontTools, and the edge cases.
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Hhea.h"
#include "tessaron/sfnt/Hmtx.h"
#include "tessaron/sfnt/Loca.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Post.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Vhea.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace sfnttest;

namespace {

char const* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf",
    "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
};

// Prints one font as text, in the same line order as ourDump, so that the two can be compared line
// by line. Some glyph names are adjusted to the spelling our post reader uses: .null becomes NULL,
// nonmarkingreturn becomes CR, and a name is cut at the first '#'.
std::string oracleDump(std::string const& path)
{
    return python("from fontTools.ttLib import TTFont\n"
                  "f = TTFont('" + path + "')\n"
                  "h = f['hhea']; m = f['maxp']; hd = f['head']; p = f['post']\n"
                  "print('head', hd.unitsPerEm, hd.xMin, hd.yMin, hd.xMax, hd.yMax, hd.indexToLocFormat, int(hd.created), int(hd.modified))\n"
                  "print('hhea', h.ascent, h.descent, h.lineGap, h.advanceWidthMax, h.minLeftSideBearing, h.minRightSideBearing, h.xMaxExtent, h.numberOfHMetrics)\n"
                  "print('maxp', m.numGlyphs, m.maxPoints, m.maxContours, m.maxComponentDepth)\n"
                  "print('post', '%g' % p.formatType, p.underlinePosition, p.underlineThickness, p.isFixedPitch)\n"
                  "order = f.getGlyphOrder()\n"
                  "mt = f['hmtx'].metrics\n"
                  "std = {'.null': 'NULL', 'nonmarkingreturn': 'CR'}\n"
                  "for n in order: print(std.get(n, n).split('#')[0], mt[n][0], mt[n][1])\n"
                  "loca = f['loca']\n"
                  "print('loca', ' '.join(str(loca[i]) for i in range(len(loca))))\n");
}

// Prints the same lines as oracleDump from our own tables. The stream is declared before the
// FontFile because the file reads through it for as long as tables are being loaded.
std::string ourDump(std::string const& path)
{
    std::ifstream is(path, std::ios::binary);
    ot::FontFile f(&is);
    f.loadTableDirectory();
    std::ostringstream o;
    auto* hd = dynamic_cast<ot::tHead*>(f.getTable(ot::Tag("head"), true));
    auto* h = dynamic_cast<ot::tHhea*>(f.getTable(ot::Tag("hhea"), true));
    auto* m = dynamic_cast<ot::tMaxp*>(f.getTable(ot::Tag("maxp"), true));
    auto* p = dynamic_cast<ot::tPost*>(f.getTable(ot::Tag("post"), true));
    auto* mt = dynamic_cast<ot::tHmtx*>(f.getTable(ot::Tag("hmtx"), true));
    auto* loca = dynamic_cast<ot::tLoca*>(f.getTable(ot::Tag("loca"), true));
    // Returned as text, so a table that is absent or of another type shows up as a mismatch with
    // the oracle and not as a crash.
    if (!hd || !h || !m || !p || !mt || !loca) return "missing table";
    // Dates are converted back to the count stored in the file, which is what the oracle prints.
    o << "head " << hd->unitsPerEm << ' ' << hd->xMin << ' ' << hd->yMin << ' ' << hd->xMax << ' ' << hd->yMax
      << ' ' << hd->indexToLocFormat << ' ' << ot::tHead::toMacTime(hd->created) << ' '
      << ot::tHead::toMacTime(hd->modified) << '\n';
    o << "hhea " << h->ascender << ' ' << h->descender << ' ' << h->lineGap << ' ' << h->advanceWidthMax << ' '
      << h->minLeftSideBearing << ' ' << h->minRightSideBearing << ' ' << h->xMaxExtent << ' '
      << h->numberOfHMetrics << '\n';
    o << "maxp " << m->numGlyphs << ' ' << m->maxPoints << ' ' << m->maxContours << ' ' << m->maxComponentDepth << '\n';
    o << "post " << ot::TTFixed::toDouble(p->version) << ' ' << p->underlinePosition << ' '
      << p->underlineThickness << ' ' << (p->isFixedPitch ? 1 : 0) << '\n';
    for (unsigned i = 0; i < m->numGlyphs; ++i)
        o << p->getName(uint16_t(i)) << ' ' << mt->metrics[i].advanceWidth << ' ' << mt->metrics[i].lsb << '\n';
    o << "loca";
    for (auto const& l : loca->locations) o << ' ' << l.offset;
    // `locations` has an offset and a length per glyph, while the table has one offset more than
    // there are glyphs. The closing one is rebuilt as the end of the last glyph.
    o << ' ' << (loca->locations.empty() ? 0 : loca->locations.back().offset + loca->locations.back().length) << '\n';
    return o.str();
}

} // namespace

TEST(MetricsTables, RealFontsMatchFontTools)
{
    for (char const* path : kFonts) {
        std::string expected = oracleDump(path);
        // An empty answer means the script produced nothing to compare with, so the test stops
        // here.
        ASSERT_FALSE(expected.empty()) << path;
        // fontTools prints floats for the post version.
        std::string got = ourDump(path);
        expectSameLines(got, expected, path);
    }
}

namespace {

// Builds the 36 bytes of an hhea table. The first run of zeros covers the advance maximum, the two
// side bearing minimums and the extent; the caret slope is 1 over 0, which is upright.
// `longMetrics` tells the hmtx reader how many full records to expect.
std::string hheaBytes(int16_t asc, int16_t desc, int16_t gap, int16_t caret, uint16_t longMetrics)
{
    std::string h;
    be32(h, 0x00010000);
    be16(h, uint16_t(asc));
    be16(h, uint16_t(desc));
    be16(h, uint16_t(gap));
    for (int i = 0; i < 4; ++i) be16(h, 0);
    be16(h, 1);
    be16(h, 0);
    be16(h, uint16_t(caret));
    for (int i = 0; i < 5; ++i) be16(h, 0);
    be16(h, longMetrics);
    return h;
}

// Version 0x00005000 ends after the glyph count, at six bytes. Other versions get thirteen more
// fields numbered 1 to 13, so a field read from the wrong place shows a wrong number.
std::string maxpBytes(uint32_t version, uint16_t glyphs)
{
    std::string m;
    be32(m, version);
    be16(m, glyphs);
    if (version != 0x00005000)
        for (int i = 0; i < 13; ++i) be16(m, uint16_t(i + 1));
    return m;
}

// An sfnt in memory together with its reader. `is` has to stay declared before `file`: members are
// initialised in that order, and `file` takes the address of the stream.
struct Font {
    std::istringstream is;
    ot::FontFile file;
    explicit Font(std::vector<Entry> const& e) : is(makeSfnt(e)), file(&is) { file.loadTableDirectory(); }
    template <class T>
    T* get(char const* tag)
    {
        // The cast gives null when the table has another type, so the tests check the pointer
        // before using it. Errors raised while loading pass through to the caller.
        return dynamic_cast<T*>(file.getTable(ot::Tag(tag), true));
    }
};

// Serialises a table by put alone, so the result shows what the table object holds at that moment.
std::string written(ot::Table& t)
{
    std::ostringstream os;
    ot::Stream s(&os);
    t.put(&s);
    return os.str();
}

} // namespace

// With an ascender of 800, an offset of 500 is kept and 501 is replaced by 0, while a small
// negative offset passes. The single long metric in the header is also what sets singleAdvance.
TEST(Hhea, CaretOffsetIsDroppedWhenImplausible)
{
    struct Case {
        int16_t caret;
        int16_t expected;
    } cases[] = {{500, 500}, {501, 0}, {-50, -50}};
    for (auto const& c : cases) {
        Font f({{"head", headTable()}, {"hhea", hheaBytes(800, -200, 0, c.caret, 1)}});
        auto* h = f.get<ot::tHhea>("hhea");
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->caretOffset, c.expected) << c.caret;
        EXPECT_TRUE(h->singleAdvance);
    }
}

// The tables are added empty and filled by hand, so the results can only come from `metrics`.
TEST(Hhea, RecalculationFromHmtx)
{
    Font f({{"head", headTable()}});
    auto* maxp = dynamic_cast<ot::tMaxp*>(f.file.addTable(ot::Tag("maxp")));
    auto* hmtx = dynamic_cast<ot::tHmtx*>(f.file.addTable(ot::Tag("hmtx")));
    auto* hhea = dynamic_cast<ot::tHhea*>(f.file.addTable(ot::Tag("hhea")));
    maxp->numGlyphs = 4;
    // The fields are advance, left and right side bearing. The extent is the largest advance minus
    // right side bearing: 480, 570, 607 and 600 give 607, from the glyph with the negative
    // bearing. The last three advances are equal, so two long metrics are enough.
    hmtx->metrics = {{500, 10, 20}, {600, -5, 30}, {600, 40, -7}, {600, 0, 0}};
    // No file bytes stand behind this table; the state marks the metrics set above as current
    // before hhea uses them.
    hmtx->state = ot::Table::StateRecalculated;
    hhea->recalc();
    EXPECT_EQ(hhea->state, ot::Table::StateRecalculated);
    EXPECT_EQ(hhea->advanceWidthMax, 600);
    EXPECT_EQ(hhea->minLeftSideBearing, -5);
    EXPECT_EQ(hhea->minRightSideBearing, -7);
    EXPECT_EQ(hhea->xMaxExtent, 607);
    EXPECT_EQ(hhea->numberOfHMetrics, 2);
    // Three glyphs against four metrics: recalc refuses a glyph count that does not match, and
    // does so with code 24.
    maxp->numGlyphs = 3;
    EXPECT_EQ(codeOf([&] { hhea->recalc(); }), 24);
    // With hmtx gone there is nothing to calculate from, which is reported with a different code
    // from the mismatch.
    f.file.killTable(ot::Tag("hmtx"));
    EXPECT_EQ(codeOf([&] { hhea->recalc(); }), 14);
}

TEST(Hhea, LongMetricCount)
{
    // Glyphs at the end that repeat the last advance need no record of their own, except the first
    // of the run. So 500, 600, 600, 600 needs 2, three equal values need 1, and no glyphs need 0.
    auto adv = [](int v) { return v; };
    EXPECT_EQ(ot::countLongMetrics(std::vector<int>{500, 600, 600, 600}, adv), 2u);
    EXPECT_EQ(ot::countLongMetrics(std::vector<int>{7, 7, 7}, adv), 1u);
    EXPECT_EQ(ot::countLongMetrics(std::vector<int>{}, adv), 0u);
    EXPECT_EQ(ot::countLongMetrics(std::vector<int>{1, 2, 3}, adv), 3u);
}

TEST(Maxp, VersionsAndSizes)
{
    Font half({{"head", headTable()}, {"maxp", maxpBytes(0x00005000, 7)}});
    auto* m = half.get<ot::tMaxp>("maxp");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->numGlyphs, 7);
    // The short version has no such field, so it stays at zero.
    EXPECT_EQ(m->maxPoints, 0);
    EXPECT_EQ(written(*m).size(), 6u);

    Font full({{"head", headTable()}, {"maxp", maxpBytes(0x00010000, 7)}});
    m = full.get<ot::tMaxp>("maxp");
    ASSERT_NE(m, nullptr);
    // maxComponentDepth is the last of the thirteen numbered fields, so 13 shows that the fields
    // before it were read at their proper sizes.
    EXPECT_EQ(m->maxComponentDepth, 13);
    EXPECT_EQ(written(*m), maxpBytes(0x00010000, 7));

    std::istringstream is(maxpBytes(0x00011000, 7));
    ot::Stream s(&is);
    ot::tMaxp bad;
    // An unknown version is refused with code 8, although the bytes after it have the full length.
    EXPECT_EQ(codeOf([&] { bad.get(&s); }), 8);
}

TEST(Vhea, AcceptedVersions)
{
    // A code of -1 stands for a call that raised no error. Both 0x00010000 and 0x00011000 are
    // accepted, and 0x00001000 is refused.
    struct Case {
        uint32_t version;
        int code;
    } cases[] = {{0x00010000, -1}, {0x00011000, -1}, {0x00001000, 8}};
    for (auto const& c : cases) {
        std::string v;
        be32(v, c.version);
        // Pads the version to the full 36 bytes, so the version is the only thing that can be
        // refused.
        v.append(32, '\0');
        std::istringstream is(v);
        ot::Stream s(&is);
        ot::tVhea t;
        EXPECT_EQ(codeOf([&] { t.get(&s); }), c.code) << std::hex << c.version;
    }
    // A table nobody filled still writes a full record, and its caret slope rise comes back as 1,
    // an upright caret.
    ot::tVhea fresh;
    std::string out = written(fresh);
    ASSERT_EQ(out.size(), 36u);
    std::istringstream is(out);
    ot::Stream s(&is);
    ot::tVhea back;
    back.get(&s);
    EXPECT_EQ(back.caretSlopeRise, 1);
}

TEST(Hmtx, ShortMetricsShareTheLastAdvance)
{
    std::string mt;
    // Two full records of advance and bearing, followed by bearings alone for the other three
    // glyphs. These take the advance of the last full record, 600.
    for (int v : {500, 11, 600, 12}) be16(mt, uint16_t(v));
    for (int v : {13, 14, 15}) be16(mt, uint16_t(v));
    Font f({{"head", headTable()}, {"hhea", hheaBytes(800, -200, 0, 0, 2)}, {"maxp", maxpBytes(0x00005000, 5)},
            {"hmtx", mt}});
    auto* h = f.get<ot::tHmtx>("hmtx");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->metrics.size(), 5u);
    int const adv[] = {500, 600, 600, 600, 600};
    int const lsb[] = {11, 12, 13, 14, 15};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(h->metrics[i].advanceWidth, adv[i]);
        EXPECT_EQ(h->metrics[i].lsb, lsb[i]);
    }
    // Leaves advances of 500, 600, 600 and 600: two full records of four bytes and two bearings of
    // two bytes make 12.
    h->metrics.pop_back();
    EXPECT_EQ(written(*h).size(), 12u);
}

TEST(Hmtx, NoLongMetricsAndRecordsPastTheTable)
{
    std::string mt;
    for (int v : {1, 2, 3}) be16(mt, uint16_t(v));
    // With zero long metrics the whole table is bearings, and there is no earlier advance to
    // repeat, so the advances read as 0.
    Font f({{"head", headTable()}, {"hhea", hheaBytes(800, -200, 0, 0, 0)}, {"maxp", maxpBytes(0x00005000, 3)},
            {"hmtx", mt}});
    auto* h = f.get<ot::tHmtx>("hmtx");
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(h->metrics[i].advanceWidth, 0);
        EXPECT_EQ(h->metrics[i].lsb, i + 1);
    }
    // maxp claims more glyphs than the table holds: the reader stays inside the table.
    Font g({{"head", headTable()}, {"hhea", hheaBytes(800, -200, 0, 0, 1)}, {"maxp", maxpBytes(0x00005000, 4000)},
            {"hmtx", std::string("\x01\x00\x00\x05", 4)}, {"zzzz", std::string(64, '\x7F')}});
    h = g.get<ot::tHmtx>("hmtx");
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(h->metrics.size(), 4000u);
    // The four bytes hold one record: advance 0x0100 = 256 and bearing 5. Later glyphs repeat the
    // advance, but their bearings are not there and read as 0; 0x7F7F would mean they came from
    // the table behind.
    EXPECT_EQ(h->metrics[3999].advanceWidth, 256);
    EXPECT_EQ(h->metrics[3999].lsb, 0);
}

// A loca table needs one offset more than there are glyphs, and a glyph's length is the distance
// to the next offset.
TEST(Loca, ShortAndLongFormats)
{
    std::string shortLoca;
    // The short format stores half the offset, so 0, 10 and 30 mean 0, 20 and 60 and give lengths
    // of 20 and 40.
    for (int v : {0, 10, 30}) be16(shortLoca, uint16_t(v));
    Font f({{"head", headTable()}, {"maxp", maxpBytes(0x00005000, 2)}, {"loca", shortLoca}});
    auto* l = f.get<ot::tLoca>("loca");
    ASSERT_NE(l, nullptr);
    ASSERT_EQ(l->locations.size(), 2u);
    EXPECT_EQ(l->locations[0].offset, 0u);
    EXPECT_EQ(l->locations[0].length, 20u);
    EXPECT_EQ(l->locations[1].offset, 20u);
    EXPECT_EQ(l->locations[1].length, 40u);

    // Long format, with a record of 70000 bytes and offsets out of order.
    std::string longLoca;
    for (uint32_t v : {0u, 70000u, 100u, 200u}) be32(longLoca, v);
    Font g({{"head", headTable(0x00010000, 1000, 1)}, {"maxp", maxpBytes(0x00005000, 3)}, {"loca", longLoca}});
    l = g.get<ot::tLoca>("loca");
    ASSERT_NE(l, nullptr);
    EXPECT_EQ(l->locations[0].length, 70000u);
    // The next offset, 100, lies before this glyph's 70000. The length becomes 0 instead of
    // wrapping to a huge unsigned number, and the glyph after it is read normally.
    EXPECT_EQ(l->locations[1].length, 0u);
    EXPECT_EQ(l->locations[2].length, 100u);

    // Three offsets serve only two glyphs. With three in maxp the closing offset is absent, and
    // loading fails with code 20.
    Font bad({{"head", headTable()}, {"maxp", maxpBytes(0x00005000, 3)}, {"loca", shortLoca}});
    EXPECT_EQ(codeOf([&] { bad.get<ot::tLoca>("loca"); }), 20);
}

TEST(Loca, WritingSetsTheHeadFormat)
{
    Font f({{"head", headTable(0x00010000, 1000, 1)}});
    auto* l = dynamic_cast<ot::tLoca*>(f.file.addTable(ot::Tag("loca")));
    // Writing puts out one offset per entry and adds no closing one, so the last entry, with
    // length 0, has to mark the end of the glyph data.
    l->locations = {{0, 20}, {20, 20}, {40, 0}};
    l->shortOffsets = true;
    std::string out = written(*l);
    std::string expected;
    for (int v : {0, 10, 20}) be16(expected, uint16_t(v));
    EXPECT_EQ(out, expected);
    // The put of loca changed head, which started with format 1. The right format is therefore
    // only known in head once loca has been written.
    EXPECT_EQ(f.get<ot::tHead>("head")->indexToLocFormat, 0);
    l->shortOffsets = false;
    EXPECT_EQ(written(*l).size(), 12u);
    EXPECT_EQ(f.get<ot::tHead>("head")->indexToLocFormat, 1);
}

namespace {

// Builds the 32 bytes shared by the post versions: version, angle, underline position and
// thickness, the fixed pitch flag set to 1, and four zero memory fields. Names, where a version
// has them, are appended by the test.
std::string postHeader(uint32_t version)
{
    std::string p;
    be32(p, version);
    // A 16.16 number: the high half 0xFFF4 is -12 and the low half 0x8000 adds 0.5.
    be32(p, 0xFFF48000u); // -11.5 degrees
    be16(p, uint16_t(-100));
    be16(p, 50);
    be32(p, 1);
    for (int i = 0; i < 4; ++i) be32(p, 0);
    return p;
}

// Reads a bare post table without an sfnt around it. `file` and `length` have to be set before
// get: the length marks where the table ends, and version 4 needs the file. The stream is gone
// when the table is returned, so names are looked up in data taken during get.
ot::tPost readPost(std::string const& data, ot::FontFile* file = nullptr)
{
    std::istringstream is(data);
    ot::Stream s(&is);
    ot::tPost p;
    p.file = file;
    p.length = uint32_t(data.size());
    p.get(&s);
    return p;
}

} // namespace

TEST(Post, Version2Names)
{
    std::string d = postHeader(0x00020000);
    be16(d, 9);
    // Indices below 258 select standard names, and from 258 on they count through the strings
    // below. Glyph 7 uses index 0 again although it is not glyph 0, and is called "_" to keep it
    // apart from the real .notdef.
    for (int v : {0, 1, 2, 36, 258, 259, 260, 0, 261}) be16(d, uint16_t(v));
    // Each string follows its length byte. "bar#dup" loses everything from the '#', and the last
    // length claims 16 bytes where three are left.
    d += std::string("\x03" "foo" "\x07" "bar#dup" "\x00" "\x10" "cut", 17);
    ot::tPost p = readPost(d);
    EXPECT_TRUE(p.isFixedPitch);
    EXPECT_EQ(p.underlinePosition, -100);
    char const* expected[] = {".notdef", "NULL", "CR", "A", "foo", "bar", "", "_"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(p.getName(uint16_t(i)), expected[i]) << i;
    EXPECT_EQ(p.getName(8), "cut"); // the last string is cut at the table's end
    EXPECT_EQ(codeOf([&] { p.getName(9); }), 21);
}

TEST(Post, IndexArrayPastTheTableIsCut)
{
    std::string d = postHeader(0x00020000);
    // States 60000 indices, but only one follows. The array keeps that one, so glyph 1 is already
    // out of range.
    be16(d, 60000);
    be16(d, 36);
    ot::tPost p = readPost(d);
    EXPECT_EQ(p.glyphNameIndex.size(), 1u);
    // Glyph 0 is named .notdef here even though its stored index, 36, belongs to A.
    EXPECT_EQ(p.getName(0), ".notdef");
    EXPECT_EQ(codeOf([&] { p.getName(1); }), 21);
}

TEST(Post, OtherVersions)
{
    ot::tPost v3 = readPost(postHeader(0x00030000));
    EXPECT_EQ(v3.getName(5), "");
    EXPECT_EQ(v3.getName(0), ".notdef");

    ot::tPost v1 = readPost(postHeader(0x00010000));
    // Version 1 has no names of its own and uses the 258 standard ones in order, so 257 is the
    // last valid glyph.
    EXPECT_EQ(v1.getName(257), "dcroat");
    EXPECT_EQ(codeOf([&] { v1.getName(258); }), 21);

    std::string d25 = postHeader(0x00025000);
    be16(d25, 4);
    // Version 2.5 stores a signed distance from the glyph's own index. For glyph 3, 0xFF is -1,
    // which leads to standard name 2, CR.
    d25 += std::string("\x00\x00\x00\xFF", 4);
    ot::tPost v25 = readPost(d25);
    EXPECT_EQ(v25.getName(3), "CR");

    std::string d4 = postHeader(0x00040000);
    // Version 4 has a 16-bit character code per glyph: 0x0041 becomes the name a0041, and 0xFFFF
    // marks a glyph without a code.
    for (int v : {0xFFFF, 0x0041, 0xFFFF}) be16(d4, uint16_t(v));
    Font f({{"head", headTable()}, {"maxp", maxpBytes(0x00005000, 3)}});
    ot::tPost v4 = readPost(d4, &f.file);
    EXPECT_EQ(v4.getName(1), "a0041");
    EXPECT_EQ(v4.getName(2), "");
    // Without a file there is no maxp to give the number of codes, so reading stops with code 12.
    EXPECT_EQ(codeOf([&] { readPost(d4); }), 12);
}

TEST(Post, SetNamesBuildsIndicesAndStrings)
{
    ot::tPost p;
    // Standard names become their fixed index: space is 3, A is 36 and .null is 1. The second A
    // may not repeat the first, so it is stored as the string A.1 with index 258, and uni0410
    // follows with 259.
    p.setNames({"space", "A", "A", "", "uni0410", ".null"});
    std::vector<uint16_t> idx{3, 36, 258, 0, 259, 1};
    EXPECT_EQ(p.glyphNameIndex, idx);
    EXPECT_EQ(std::string(p.stringData.begin(), p.stringData.end()), "\x03" "A.1" "\x07" "uni0410");
    EXPECT_EQ(p.state, ot::Table::StateRecalculated);

    // The suffix .1 is already taken by the first glyph, so the second A has to move on to .2.
    // This call also replaces the names set before.
    p.setNames({"A.1", "A", "A"});
    std::istringstream is;
    std::string out = written(p);
    ot::tPost back = readPost(out);
    EXPECT_EQ(back.getName(1), "A");
    EXPECT_EQ(back.getName(2), "A.2");
    // Only A.1 and A.2 are stored as strings, since the plain A is a standard name.
    EXPECT_EQ(back.names.size(), 2u);
}

TEST(Post, WrittenTableReadsBackInFontTools)
{
    ot::tPost p;
    p.italicAngle = 0xFFF48000u;
    p.setNames({".notdef", "A", "uni0410", "A"});
    // The process number in the file name keeps test runs at the same time from overwriting each
    // other's file.
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_post_table.bin";
    writeFile(path, written(p));
    // fontTools takes the glyph count from maxp, and the small class M stands in for it, so its 4
    // has to match the number of names set above.
    std::string out = python("from fontTools.ttLib import newTable\n"
                             "t = newTable('post')\n"
                             "class M: numGlyphs = 4\n"
                             "t.decompile(open('" + path + "','rb').read(), {'maxp': M()})\n"
                             "print(' '.join(t.glyphOrder))\n"
                             "print(t.italicAngle)\n");
    EXPECT_EQ(out, ".notdef A uni0410 A.1\n-11.5\n");
}

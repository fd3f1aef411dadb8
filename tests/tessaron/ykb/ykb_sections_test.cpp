// Font-information, multiple-master and old-form glyph records built byte by byte from their
// layouts and read into the style, the font and the glyphs.
#include "ykb_test_support.h"

#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ykbtest;

namespace {

// A file whose font-information section holds `records`.
std::string info(Bytes const& records) { return file(Bytes().empty(257).raw(records.data).empty(513)); }

// Goes through a whole file instead of calling the section reader alone, so a failure in the
// section shows in ok as the result of the complete read.
std::unique_ptr<Owned> readInfo(Bytes const& records, bool* ok)
{
    return readYkb(info(records), 0, ok);
}

Bytes contours2(int x0, int x1)
{
    // Two masters, one triangle each, the second moved by x1 - x0.
    Bytes c;
    // Two masters and three commands. Each command lists the x and y of the first master, then
    // those of the second, as steps from the previous point. Only the first command differs
    // between the masters, which is enough to shift the whole second triangle: with 0 and 10 it
    // starts at x = 10.
    c.num(2).num(18).num(3);
    c.u8(0).num(x0).num(0).num(x1).num(0);
    c.u8(1).num(100).num(0).num(100).num(0);
    c.u8(1).num(-50).num(100).num(-50).num(100);
    return c;
}

} // namespace

// The family name comes from record 1027 when there is one; otherwise it is the part of 1026
// before the hyphen, or all of it when there is no hyphen. With neither record it is "Untitled".
TEST(YkbSections, FamilyNameFallsBackToTheFontName)
{
    struct Case {
        Bytes records;
        char const* family;
    } const cases[] = {
        {Bytes().record(1026, "Serif-BoldItalic"), "Serif"},
        {Bytes().record(1026, "Plain"), "Plain"},
        {Bytes().record(1027, "Menu").record(1026, "Serif-Bold"), "Menu"},
        {Bytes(), "Untitled"},
    };
    for (Case const& c : cases) {
        bool ok = false;
        std::unique_ptr<Owned> r = readInfo(c.records, &ok);
        ASSERT_TRUE(ok);
        EXPECT_EQ(r->style->names.tfn, c.family);
    }
}

// Negative values are passed as uint16_t, so -100 is stored as 65436 and must be read as signed.
// The underline moves from -100 by half its thickness of 50, giving -75. The style value 33 has
// bits 0 and 5 set and must give both bold and italic.
TEST(YkbSections, StyleFlagsAndMetrics)
{
    bool ok = false;
    std::unique_ptr<Owned> r =
        readInfo(Bytes().record(1267, Bytes().u16(33)).record(1030, Bytes().u16(uint16_t(-100))).record(1031, Bytes().u16(50))
                     .record(1530, Bytes().u16(14)).record(1135, Bytes().u16(2048)).record(1040, Bytes().u16(0))
                     .record(1278, Bytes().u16(1900)).record(1041, Bytes().u16(uint16_t(-1))),
                 &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(r->style->flags.bold);
    EXPECT_TRUE(r->style->flags.italic);
    EXPECT_EQ(r->style->names.sln, "Bold Italic");
    EXPECT_EQ(r->style->metrics.underlinePosition, -75);
    EXPECT_EQ(r->font->hinting.dict["bvn"], 7);
    EXPECT_EQ(r->style->metrics.ascender, 1900) << "an ascender of 0 takes the hhea value";
    EXPECT_EQ(r->style->metrics.descender, -1);

    // Bit 9 alone (512) gives italic without bold. An ascender of 8 and a descender of 0, with no
    // other height records to fall back on, are replaced by 750 and -250, whereas the descender of
    // -1 above was kept.
    r = readInfo(Bytes().record(1267, Bytes().u16(512)).record(1040, Bytes().u16(8)).record(1041, Bytes().u16(0)), &ok);
    ASSERT_TRUE(ok);
    EXPECT_TRUE(r->style->flags.italic);
    EXPECT_FALSE(r->style->flags.bold);
    EXPECT_EQ(r->style->metrics.ascender, 750);
    EXPECT_EQ(r->style->metrics.descender, -250);
}

// The strings with zero bytes are built with an explicit length, since a plain literal would end
// at the first zero. The trailing blank of "AB " is dropped, and the ten bytes of 1118 become
// decimal numbers separated by spaces.
TEST(YkbSections, TextRecordsAndTheirChecks)
{
    bool ok = false;
    std::unique_ptr<Owned> r =
        readInfo(Bytes().record(1121, "AB ").record(1118, std::string("\x02\x00\x05\x03\x00\x00\x00\x02\x00\x04", 10))
                     .record(1128, "2.5").record(1046, "1.000").record(2014, "hdmx1234").record(2014, std::string("ab\0\0xy", 6))
                     .record(1261, ""),
                 &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(r->style->names.dict["vendor_code"], "AB");
    EXPECT_EQ(r->style->names.dict["panose"], "2 0 5 3 0 0 0 2 0 4");
    EXPECT_EQ(r->style->names.version, "2.5") << "the version string wins whatever the order";
    // The first four bytes of a 2014 payload name the table and the rest is its content:
    // "hdmx1234" stores "1234" under "hdmx". Zero padding in the name is removed, so the second
    // record is stored as "ab".
    EXPECT_EQ(r->font->tables["hdmx"], "1234");
    EXPECT_EQ(r->font->tables["ab"], "xy");
    // Record 1261 was given without content, and an empty payload must not create a table.
    EXPECT_EQ(r->font->tables.count("cvt"), 0u);

    // Each of these must fail the whole read, among them a 1118 payload of three bytes instead of
    // ten, master counts on both sides of 1 to 16, and a 2014 payload too short to hold its
    // four-byte table name.
    for (Bytes const& bad : {Bytes().record(1121, "ABCDEF"), Bytes().record(1118, "123"), Bytes().record(1503, Bytes().u16(0)),
                             Bytes().record(1503, Bytes().u16(17)), Bytes().record(1133, "abc"),
                             Bytes().record(2014, "abc")}) {
        readInfo(bad, &ok);
        EXPECT_FALSE(ok) << bad.data;
    }
}

TEST(YkbSections, ABrokenZonesRecordIsLoggedAndTheSectionGoesOn)
{
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    bool ok = false;
    // The zones payload announces one top zone and ends after its position, with the width and
    // name missing. The family record after it proves that reading goes on.
    std::unique_ptr<Owned> r = readInfo(Bytes().record(1255, Bytes().num(1).num(700)).record(1024, "Family"), &ok);
    // Put back before the checks, so that the global log no longer refers to the local stream.
    ts::eLog.rdbuf(old);
    EXPECT_TRUE(ok);
    EXPECT_EQ(r->style->names.tfn, "Family");
    EXPECT_NE(log.str().find("Zones parsing error in YKB"), std::string::npos);

    // The first record lists a count of top zones with position, width and name, then the same for
    // bottom zones. The second holds two triples of zone number, key and value: (0, 12, 1) and (1,
    // 14, 2). Bottom zones are numbered first there, although the font stores the top zones first.
    r = readInfo(Bytes().record(1255, Bytes().num(1).num(700).num(20).str("top").num(1).num(0).num(-20).str("base"))
                     .record(1273, Bytes().num(2).num(0).num(12).num(1).num(1).num(14).num(2)),
                 &ok);
    ASSERT_TRUE(ok);
    std::vector<ts::Zone> const& zones = r->font->hinting.zones;
    ASSERT_EQ(zones.size(), 2u);
    EXPECT_TRUE(zones[0].top);
    EXPECT_EQ(zones[0].position, 700);
    EXPECT_EQ(zones[1].width, -20);
    EXPECT_EQ(zones[1].program.at(12), 1) << "zone number 0 is the first bottom zone";
    EXPECT_EQ(zones[0].program.at(14), 2);
}

// One file with two masters is read three ways: master 0 alone, both together, and master 1 alone.
// Width, outline and kerning must come from the chosen master each time.
TEST(YkbSections, TwoMastersReadTogetherOrOneByOne)
{
    Bytes body;
    body.empty(257).record(1503, Bytes().u16(2)).empty(513);
    body.empty(271).record(1513, Bytes().u16(1)).record(1514, "Weight");
    // One record per master with its number, counted from 1, and four coordinates. With a single
    // axis only the first coordinate matters, -1 and 1 here.
    body.record(1505, Bytes().u32(1).f64(-1).f64(0).f64(0).f64(0));
    body.record(1505, Bytes().u32(2).f64(1).f64(0).f64(0).f64(0));
    body.empty(527);
    Bytes glyph;
    // The metrics item holds a width and a second value for each master in turn: 500 and 0, then
    // 520 and 0.
    glyph.u8(1).u8(9).u8(7).u8(1).u8(1).str("a").u8(8).raw(contours2(0, 10).data).u8(2).num(500).num(0).num(520).num(0);
    glyph.u8(15);
    body.record(2001, glyph);
    // The kerning record names its glyphs by number, here glyph 0 against itself, and then gives
    // one value per master: 10 and 20.
    body.empty(272).record(1410, Bytes().u32(0).u32(0).u16(10).u16(20)).empty(528);
    std::string const bytes = file(body);

    std::istringstream is(bytes);
    EXPECT_EQ(readYkb(bytes, 0)->font->glyphs.size(), 1u);

    bool ok = false;
    std::unique_ptr<Owned> all = readYkb(bytes, -1, &ok);
    ASSERT_TRUE(ok);
    ts::Glyph& g = *all->font->glyphs.front();
    // Master layers are named after the masters of the style's axes.
    ASSERT_EQ(all->style->axes.masters.size(), 2u);
    std::vector<ts::Layer*> masters;
    for (ts::Master const& m : all->style->axes.masters) masters.push_back(g.tsData()->findLayer(m.name, true));
    // Both layers must exist before they are dereferenced below.
    ASSERT_TRUE(masters[0] && masters[1]);
    // When all masters are read, the first one must not stay under the default name "Body", and
    // the two must have names of their own.
    EXPECT_NE(masters[0]->name, "Body");
    EXPECT_NE(masters[0]->name, masters[1]->name);
    EXPECT_EQ(masters[0]->advanceWidth, 500);
    EXPECT_EQ(masters[1]->advanceWidth, 520);
    EXPECT_EQ(masters[1]->shapes.front().contours.front().nodes.front().point.x, 10);
    // With all masters read, kerning is kept in one set per master.
    ASSERT_EQ(all->font->masterKernings.size(), 2u);
    double v = 0;
    unsigned const a = otl::_names.id("a");
    EXPECT_TRUE(all->font->masterKernings[1].findKerningValue(ts::KerningObject(ts::glyphMode, a),
                                                              ts::KerningObject(ts::glyphMode, a), v));
    EXPECT_EQ(v, 20);

    // A single master lands in the ordinary places instead: the glyph's own width, the "Body"
    // layer and the font's main kerning.
    std::unique_ptr<Owned> second = readYkb(bytes, 1, &ok);
    ASSERT_TRUE(ok);
    ts::Glyph& s = *second->font->glyphs.front();
    EXPECT_EQ(s.advanceWidth, 520);
    ts::Layer* b = s.tsData()->findLayer("Body", true);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->shapes.front().contours.front().nodes.front().point.x, 10);
    EXPECT_TRUE(second->font->kerning.findKerningValue(ts::KerningObject(ts::glyphMode, a),
                                                       ts::KerningObject(ts::glyphMode, a), v));
    EXPECT_EQ(v, 20);
}

TEST(YkbSections, OldFormGlyphs)
{
    Bytes contours;
    contours.num(2).num(18).num(3).u8(0).num(0).num(0).num(5).num(0).u8(1).num(100).num(0).num(100).num(0).u8(1)
        .num(-50).num(100).num(-50).num(100);
    // The old form stores a glyph as separate records between 1236 and 1231 instead of one packed
    // 2001 payload.
    auto glyph = [&](Bytes const& records) { return file(Bytes().empty(1236).raw(records.data).empty(1231)); };
    Bytes good;
    // Record 1235 opens the glyph and sets its master count, which the widths record 1237 depends
    // on: two masters, two 16-bit widths. Reading master 1 must therefore give 520.
    good.record(1235, Bytes().u16(2)).record(1232, "old").record(1237, Bytes().u16(500).u16(520));
    good.record(2007, std::string(10, 'x')).record(2002, contours);
    bool ok = false;
    std::unique_ptr<Owned> r = readYkb(glyph(good), 1, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(r->font->glyphs.size(), 1u);
    EXPECT_EQ(r->font->glyphs.front()->name, "old");
    EXPECT_EQ(r->font->glyphs.front()->advanceWidth, 520);

    // Each case breaks one rule: 1235 has to come before the name, a name holds at most 40 bytes,
    // and 1237 needs as many widths as 1235 announced, where three are given for two.
    struct Bad {
        char const* what;
        Bytes records;
    } const bad[] = {
        {"starts with its name", Bytes().record(1232, "old").record(1235, Bytes().u16(1))},
        {"name of 41 bytes", Bytes().record(1235, Bytes().u16(1)).record(1232, std::string(41, 'n'))},
        {"widths not one per master", Bytes().record(1235, Bytes().u16(2)).record(1237, Bytes().u16(1).u16(2).u16(3))},
    };
    for (Bad const& b : bad) {
        readYkb(glyph(b.records), -1, &ok);
        EXPECT_FALSE(ok) << b.what;
    }
    // The longest accepted name, the other side of the 41-byte case.
    readYkb(glyph(Bytes().record(1235, Bytes().u16(1)).record(1232, std::string(40, 'n'))), 0, &ok);
    EXPECT_TRUE(ok) << "a name of 40 bytes";
    // Keeps the 44-byte header, three empty records of 4 bytes and the 6-byte record 1235, 62
    // bytes in all. The input then ends inside the glyph section, which must count as a failure.
    readYkb(file(Bytes().empty(1236).record(1235, Bytes().u16(1))).substr(0, 44 + 4 + 4 + 4 + 6), 0, &ok);
    EXPECT_FALSE(ok) << "no end record";
}

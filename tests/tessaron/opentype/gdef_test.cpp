// Glyph definition data: the fixture GDEF and the GDEF of Debian fonts read as fontTools reads them,
// written back equal and accepted by OTS; header versions, caret formats, feature text, font
// transfer, lookup flags naming GDEF classes, and hostile tables.
#include "layout_test_support.h"

#include "tessaron/core/Font.h"
#include "tessaron/opentype/Lookup.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Checks reading, editing and writing of glyph definition data, partly against dumps made by
// fontTools and partly against word lists worked out by hand. Tables pass through in-memory
// streams, and a glyph order translates between the glyph indices in the bytes and the global name
// IDs used in memory. The tests on real and fixture fonts also write files to the fixture
// directory, where outside tools and later steps pick them up.
unsigned id(const std::string& name) { return otl::_names.id(name); }

std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

void load(otl::GDefTableData& d, const std::string& bytes, const otl::GlyphOrder& order)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    d.loadBinaryTable(&s, order);
}

std::string written(const otl::GDefTableData& d, const otl::GlyphOrder& order)
{
    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    d.writeBinaryTable(&s, order);
    return buf.str();
}

// A glyph's index equals the number in its name, so gd2 and gd3 appear as 2 and 3 in the expected
// words.
const otl::GlyphOrder& order()
{
    static const otl::GlyphOrder o = numberedOrder("gd", 20);
    return o;
}

} // namespace

TEST(GDefOracle, FixtureReadsWritesBackAndPassesOts)
{
    const std::string base = fixtureDir() + "/gdef_all";
    const otl::GlyphOrder fixtureOrder = orderFromFile(base + ".glyphs");
    otl::GDefTableData d(nullptr);
    load(d, readFile(base + ".GDEF.bin"), fixtureOrder);
    EXPECT_EQ(dumpGdef(d, fixtureOrder), readFile(base + ".gdef.expected"));
    EXPECT_EQ(d.minorVersion, 2);
    writeFile(base + ".ours.GDEF.bin", written(d, fixtureOrder));
    int status = -1;
    // The script puts our table into the fixture font and dumps the GDEF of the result, so our
    // written bytes are held to the same expected text as our reader.
    const std::string back =
        python("replace-gdef " + base + ".ttf " + base + ".ours.GDEF.bin " + base + ".ours.gdef.ttf", &status);
    ASSERT_EQ(status, 0) << back;
    EXPECT_EQ(back, readFile(base + ".gdef.expected"));
    const std::string ots = run("ots-sanitize " + base + ".ours.gdef.ttf", &status);
    EXPECT_EQ(status, 0) << ots;

    // The lookup flags of the fixture name the mark attachment class and the mark filtering set.
    otl::LookupFlag attach, filter;
    // The high byte of the flags is the mark attachment class, so 0x0100 selects class 1, glyphs K
    // and L. Bit 0x0010 instead turns on mark filtering, with the set's index kept apart in
    // markFilteringSet. Without a GDEF the class can't be spelled out as glyphs, which the third
    // dump shows.
    attach.flags = 0x0100;
    filter.flags = 0x0010;
    filter.markFilteringSet = 0;
    std::ostringstream text;
    attach.dumpFea(text, 0, &d);
    filter.dumpFea(text, 2, &d);
    attach.dumpFea(text, 0, nullptr);
    EXPECT_EQ(text.str(), "lookupflag MarkAttachmentType [K L];\n  lookupflag UseMarkFilteringSet [M N];\nlookupflag;\n");
}

TEST(GDefOracle, DebianFontsReadAsFontToolsReadsThem)
{
    const char* fonts[] = {"/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf",
                           "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"};
    int index = 0;
    for (const char* font : fonts) {
        SCOPED_TRACE(font);
        if (!exists(font)) {
            // Records the failure without leaving the test, so the remaining fonts are still
            // compared.
            ADD_FAILURE() << "font package missing";
            continue;
        }
        const std::string base = fixtureDir() + "/gdef_real" + std::to_string(index++);
        // The dump is made once and reused by later runs. The same script run has to leave the
        // .bin and .bin.glyphs files read below; deleting the dump renews them.
        if (!exists(base + ".dump"))
            writeFile(base + ".dump", python(std::string("gdef ") + font + " " + base + ".bin"));
        const otl::GlyphOrder fontOrder = orderFromFile(base + ".bin.glyphs");
        otl::GDefTableData d(nullptr);
        load(d, readFile(base + ".bin"), fontOrder);
        EXPECT_EQ(dumpGdef(d, fontOrder), readFile(base + ".dump"));
        // What we write reads back the same.
        otl::GDefTableData again(nullptr);
        load(again, written(d, fontOrder), fontOrder);
        EXPECT_EQ(dumpGdef(again, fontOrder), readFile(base + ".dump"));
    }
}

TEST(GDefTableData, VersionFollowsTheMarkGlyphSets)
{
    otl::GDefTableData d(nullptr);
    EXPECT_TRUE(d.empty());
    EXPECT_EQ(words(written(d, order())), (std::vector<uint16_t>{1, 0, 0, 0, 0, 0}));
    std::ostringstream none;
    d.dumpFea(ts::Options::OTExportFeaFile(), none);
    EXPECT_EQ(none.str(), "");
    // The fifth offset makes the header 14 bytes long, so the sets start at 14. Their table is
    // format 1, count 1 and a 32-bit offset, written as the words 0 and 8, to a coverage listing
    // glyphs 2 and 3.
    d.markGlyphSetsDef.addCoverage(new otl::Coverage(ids({"gd3", "gd2"}), nullptr));
    // Version 1.2, five offsets, the sets' coverage sorted.
    EXPECT_EQ(words(written(d, order())),
              (std::vector<uint16_t>{1, 2, 0, 0, 0, 0, 14, 1, 1, 0, 8, 1, 2, 2, 3}));
    // A failed lookup must leave the output argument alone; 9 is there to be recognised
    // afterwards.
    uint16_t set = 9;
    EXPECT_FALSE(d.markGlyphSetsDef.getIndxByGroupName("nothing", set));
    EXPECT_EQ(set, 9);
}

TEST(GDefTableData, CaretFormatsAndFeatureText)
{
    otl::GDefTableData d(nullptr);
    // Only classes 1 and 3 get glyphs, so the slots for classes 2 and 4 stay blank between the
    // commas of GlyphClassDef and no glyph class is declared for them.
    d.glyphClassDef.addGlyphToClass(id("gd1"), 1);
    d.glyphClassDef.addGlyphToClass(id("gd5"), 3);
    d.ligCaretList.coverageGlyphs = ids({"gd4"});
    otl::CaretValue byIndex, byPos, withDevice;
    // A caret with a point index is written by index alone: its coordinate 300 appears neither in
    // the text nor in the bytes. The single 300 in each comes from byPos.
    byIndex.pointIndex = 7;
    byIndex.coordinate = 300;
    byPos.coordinate = 300;
    withDevice.coordinate = -20;
    withDevice.device.records.push_back({12, 1});
    withDevice.device.records.push_back({13, -1});
    d.ligCaretList.carets.push_back({byIndex, byPos, withDevice});
    std::ostringstream text;
    ts::Options::OTExportFeaFile options;
    options.verbose = false;
    d.dumpFea(options, text);
    EXPECT_EQ(text.str(), "\n\n@BASE = [gd1];\n\n@MARKS = [gd5];\n\ntable GDEF {\n"
                          "    GlyphClassDef @BASE, , @MARKS, ;\n\n"
                          "    LigatureCaretByIndex gd4 7;\n    LigatureCaretByPos gd4 300 -20;\n\n} GDEF;\n");

    std::stringstream buf(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&buf);
    // Offsets inside LigGlyph count from its own start at byte 6: 8, 12 and 16 lead to the three
    // carets. The device table packs +1 and -1 as two-bit values 01 and 11, which gives 0x7000,
    // and ends at byte 36, where the coverage begins.
    d.ligCaretList.dumpBin(&s, order());
    // LigCaretList: coverage last; LigGlyph of three carets: format 2, format 1, format 3 + device.
    EXPECT_EQ(words(buf.str()), (std::vector<uint16_t>{36, 1, 6, 3, 8, 12, 16, 2, 7, 1, 300, 3, uint16_t(-20), 6,
                                                       12, 13, 1, 0x7000, 1, 1, 4}));
    otl::GDefCaretListTable back;
    back.getBin(&s, 0, order());
    ASSERT_EQ(back.carets.size(), 1u);
    EXPECT_EQ(back.carets[0][0].pointIndex, 7);
    EXPECT_EQ(back.carets[0][2].device.records.size(), 2u);
}

TEST(GDefTableData, FontTransferBothWays)
{
    ts::Font font;
    for (const char* n : {"gd1", "gd2", "gd3", "gd4"})
        font.addGlyph(new ts::Glyph(n));
    ts::Glyph* lig = font.findName("gd2");
    ts::Glyph* mark = font.findName("gd3");
    lig->otGlyphClass = 2;
    ts::Caret c;
    // The fraction is cut off, not rounded: 250.7 arrives as 250.
    c.value = ts::OtValue(250.7);
    lig->carets.push_back(c);
    mark->otGlyphClass = 3;
    mark->otMarkClass = 0x10002; // the low 16 bits name the class
    // GDEF glyph classes run from 1 to 4, so 7 must not be carried over. The other font's gd4
    // starts with class 1 and ends with 0, which also shows that writeToFont clears classes the
    // table doesn't give.
    font.findName("gd4")->otGlyphClass = 7;
    otl::GDefTableData d(nullptr);
    d.loadFromFont(font);
    EXPECT_EQ(d.glyphClassDef.getClassGlyphs(2), ids({"gd2"}));
    EXPECT_EQ(d.markAttachClassDef.getClassGlyphs(2), ids({"gd3"}));
    ASSERT_EQ(d.ligCaretList.carets.size(), 1u);
    EXPECT_EQ(d.ligCaretList.carets[0][0].coordinate, 250);

    ts::Font other;
    for (const char* n : {"gd1", "gd2", "gd3", "gd4"})
        other.addGlyph(new ts::Glyph(n));
    other.findName("gd4")->otGlyphClass = 1;
    d.writeToFont(other);
    EXPECT_EQ(other.findName("gd2")->otGlyphClass, 2);
    EXPECT_EQ(other.findName("gd3")->otGlyphClass, 3);
    EXPECT_EQ(other.findName("gd3")->otMarkClass, 2);
    EXPECT_EQ(other.findName("gd4")->otGlyphClass, 0);
    ASSERT_EQ(other.findName("gd2")->carets.size(), 1u);
    EXPECT_EQ(other.findName("gd2")->carets[0].value.value, 250);
}

TEST(GDefTableData, EditsAndCountsOfZero)
{
    // AttachList with glyphCount 0 but a coverage: empty; LigCaretList with ligGlyphCount 0 keeps
    // its coverage glyphs, which are then written nowhere.
    const std::vector<uint16_t> t = {1, 0, 0, 12, 22, 0, // header
                                     4, 0, 1, 1, 1,      // AttachList, coverage of gd1
                                     4, 0, 1, 1, 2};     // LigCaretList, coverage of gd2
    otl::GDefTableData d(nullptr);
    load(d, bytesOf(t), order());
    EXPECT_TRUE(d.attachList.coverageGlyphs.empty());
    EXPECT_EQ(d.ligCaretList.coverageGlyphs, ids({"gd2"}));
    EXPECT_TRUE(d.ligCaretList.carets.empty());
    std::ostringstream text;
    d.dumpFea(ts::Options::OTExportFeaFile(), text);
    EXPECT_EQ(text.str().find("LigatureCaret"), std::string::npos);
    // The attachment list is gone and the caret list moves up to byte 12. Its coverage is written
    // as format 2 with no ranges, so gd2 is not in it.
    EXPECT_EQ(words(written(d, order())), (std::vector<uint16_t>{1, 0, 0, 0, 12, 0, 4, 0, 2, 0}));

    d.attachList.coverageGlyphs = ids({"gd1", "gd2", "gd3"});
    d.attachList.pointIndices = {{1}, {2}, {3}};
    // Glyphs and point lists correspond by position, so removing gd2 must take {2} out as well, or
    // gd3 would inherit its points. The caret list loses gd2 too, although it has no carets.
    d.deleteGlyphs(otl::GlyphIDsSet{id("gd2")});
    EXPECT_EQ(d.attachList.coverageGlyphs, ids({"gd1", "gd3"}));
    EXPECT_EQ(d.attachList.pointIndices, (std::vector<std::vector<uint16_t>>{{1}, {3}}));
    EXPECT_TRUE(d.ligCaretList.coverageGlyphs.empty());
    EXPECT_TRUE(d.replaceGlyph(id("gd1"), id("gd9")));
    EXPECT_EQ(d.attachList.coverageGlyphs, ids({"gd9", "gd3"}));
    otl::GDefTableData copy(nullptr);
    copy = d;
    otl::GlyphIDsSet absent;
    copy.getAbsentGlyphs(absent, numberedOrder("gd", 5));
    EXPECT_EQ(absent, otl::GlyphIDsSet{id("gd9")});
    // Run on the copy, so that the size check on d shows the two share no glyph list.
    copy.deleteAbsentGlyphs(numberedOrder("gd", 5));
    EXPECT_EQ(copy.attachList.coverageGlyphs, ids({"gd3"}));
    EXPECT_EQ(d.attachList.coverageGlyphs.size(), 2u);
}

TEST(GDefTableData, SharedAttachPointsDoNotExpandWithoutBound)
{
    // 4000 glyphs share one AttachPoint of 60000 points.
    std::vector<uint16_t> w = {1, 0, 0, 12, 0, 0, 0, 4000};
    // Counted from the start of the attachment list: 4 bytes of header and 4000 two-byte offsets
    // put the shared point list at 8004.
    const uint16_t point = uint16_t(4 + 2 * 4000);
    for (int i = 0; i < 4000; ++i)
        w.push_back(point);
    w.push_back(60000);
    otl::GDefTableData d(nullptr);
    std::string bytes = bytesOf(w);
    // Supplies all 60000 two-byte points, so the point list itself is not short. About 128 KB of
    // input would otherwise grow to 240 million point indices in memory.
    bytes.resize(bytes.size() + 120000, '\0');
    try {
        load(d, bytes, order());
        ADD_FAILURE() << "no exception";
    } catch (const ot::Exception& e) {
        EXPECT_EQ(e.code, 26);
    }
}

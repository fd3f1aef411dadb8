// SFD font headers and bodies: keywords into the record, the record into the font model.
#include "sfd_test_support.h"
#include <unistd.h>

#include "tessaron/core/Glyph.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using fontforge_sfd::SfdParserImpl;
using fontforge_sfd::SplineFont;

namespace {

// Reads the header and body of a file into a record, without converting it.
struct Read {
    // The reader outlives the read so that a test can still ask it for its messages afterwards.
    SfdParserImpl reader;
    SplineFont font;
    // Starts at -1 because SFDRead is compared with 0 and 1 below, so a value left unset cannot
    // pass for either.
    int result = -1;

    // The read runs during construction, so font, result and the reader's messages are ready as
    // soon as the object exists. A failed read does not throw here; the tests look at result
    // instead.
    explicit Read(const std::string& text)
    {
        reader.setInput(text);
        result = reader.SFDRead(font);
    }
};

const char* const kHead = "SplineFontDB: 3.2\nFontName: Test\nAscent: 800\nDescent: 200\n";

} // namespace

// One header carries many keywords, several in a form that needs care: a lower-case keyword, two
// keywords for one field, a zero time, a Latin-1 byte and a private value split over two lines.
TEST(SfdFont, HeaderKeywordsFillTheRecord)
{
    Read r(std::string(kHead) +
           "fullname: Test Regular\n"
           "StyleMapFamilyName: \"First\"\n"
           "OS2FamilyName: \"Second\"\n"
           "ModificationTime: 0\n"
           "CreationTime: 1678437335\n"
           "LayerCount: 2\n"
           "OS2StyleName: \"regular\"\n"
           "VerticalOrigin: 0\n"
           "Comments: caf\xe9\n"
           "OS2Vendor: 'ABCD'\n"
           "Panose: 2 11 200 3\n"
           "BeginPrivate: 2\n"
           "BlueValues 15 [-15 0\\\n 500 515]\n"
           "StdVW 4 [80]\n"
           "EndPrivate\n"
           "TeXData: 1 10485760 0 0 0\n"
           "BeginChars: 0 0\nEndChars\nEndSplineFont\n");
    EXPECT_EQ(r.result, 1);
    const SplineFont& f = r.font;
    EXPECT_EQ(f.full_name, "Test Regular");
    // StyleMapFamilyName and OS2FamilyName fill the same field, and the second does not overwrite
    // a name that is already there.
    EXPECT_EQ(f.style_map_family_name, "First");
    EXPECT_EQ(f.creation_time, 1678437335);
    // The file gives a modification time of 0, which must be replaced by a time later than the
    // creation time rather than kept.
    EXPECT_GT(f.modification_time, 1678437335);
    EXPECT_EQ(f.layer_count, 2);
    // The style name "regular" becomes 0x40, the REGULAR bit of the OS/2 selection flags.
    EXPECT_EQ(f.style_map, 0x40);
    // The presence of VerticalOrigin turns vertical metrics on, even with the value 0.
    EXPECT_TRUE(f.has_vmetrics);
    // The single byte E9 is not valid UTF-8 by itself, so it is read as Latin-1 and stored as the
    // two bytes C3 A9.
    EXPECT_EQ(f.comments, "caf\xc3\xa9");
    EXPECT_EQ(std::string(f.os2_vendor, 4), "ABCD");
    EXPECT_TRUE(f.panose_set);
    // Four numbers are enough for the panose to count as set.
    EXPECT_EQ(f.panose[2], 200);
    ASSERT_TRUE(f.private_dict);
    ASSERT_EQ(f.private_dict->count, 2);
    EXPECT_EQ(f.private_dict->keys[0], "BlueValues");
    // The backslash and line break join the two lines and are not part of the value. The declared
    // length of 15 is that of the joined text, brackets included.
    EXPECT_EQ(f.private_dict->values[0], "[-15 0 500 515]");
    EXPECT_EQ(f.private_dict->values[1], "[80]");
    // The second TeXData number is fixed point with 20 fraction bits: 10485760 / 1048576 = 10
    // points, held in tenths as 100.
    EXPECT_EQ(f.design_size, 100);
}

TEST(SfdFont, LayersOfTheHeader)
{
    Read r(std::string(kHead) + "LayerCount: 2\nLayer: 4 1 \"Extra\" 0\nLayer: -3 1 \"Bad\"\nLayer: 9999 0 \"Huge\"\n");
    // Layer 4 lies beyond the two announced layers, so the list grows to five entries and
    // layer_count follows it. Indices -3 and 9999 are refused and add nothing.
    ASSERT_EQ(r.font.layer_infos.size(), 5u);
    EXPECT_EQ(r.font.layer_count, 5);
    EXPECT_TRUE(r.font.layer_infos[4].quadratic);
    EXPECT_FALSE(r.font.layer_infos[4].background);
    EXPECT_EQ(r.font.layer_infos[4].name, "Extra");
    EXPECT_EQ(r.font.layer_infos[0].name, "Back");
    EXPECT_EQ(r.reader.messages().size(), 2u);
    EXPECT_NE(r.reader.messages()[0].find("line 7"), std::string::npos) << r.reader.messages()[0];
}

// The version decides: in a 3.2 file ScriptLang ends the read with 0 and the later FullName is not
// taken, while a version 1 file reads on. There the announced list is absent, and the keyword
// found in its place must still be read as a keyword.
TEST(SfdFont, ScriptLangInANewFileAbandonsTheRecord)
{
    Read r(std::string(kHead) + "ScriptLang: 1\n 1 latn 1 dflt\nFullName: Later\n");
    EXPECT_EQ(r.result, 0);
    EXPECT_TRUE(r.font.full_name.empty());
    Read old("SplineFontDB: 1\nScriptLang: 1\nFullName: Later\n");
    EXPECT_EQ(old.result, 1);
    EXPECT_EQ(old.font.full_name, "Later");
}

// Both keywords append to one list in file order, so the iterator walks Top, Bottom, Mk, Cu, Ab.
// The checks advance it as they go and cannot be reordered.
TEST(SfdFont, AnchorClassesInBothFormats)
{
    Read r(std::string(kHead) + "AnchorClass2: \"Top\" \"\" \"Bottom\" \"sub\" 2\n"
                                "AnchorClass: \"Mk\" mkmk \"Cu\" curs 0 5 \"Ab\" ab\n");
    const auto& list = r.font.anchor_classes;
    ASSERT_EQ(list.size(), 5u);
    auto it = list.begin();
    EXPECT_EQ(it->class_name, "Top");
    EXPECT_EQ(it->class_type, 0);
    // Bottom is followed by the number 2 and gets type 2, while Top has no number and stays at 0.
    // In the older format the words mkmk and curs give types 1 and 2.
    EXPECT_EQ((++it)->class_type, 2);
    EXPECT_EQ((++it)->class_type, 1);
    EXPECT_EQ((++it)->class_type, 2);
    // Of the two numbers after curs, the second is the script and language index.
    EXPECT_EQ(it->script_lang_index, 5);
    // A tag shorter than four letters is padded with spaces, so "ab" ends in 0x2020.
    EXPECT_EQ((++it)->feature_tag, uint32_t('a') << 24 | uint32_t('b') << 16 | 0x2020u);
}

// An encoding may be given by number or by name. An unknown name or a negative number falls back
// to Custom, and so does a file with no Encoding line, which means encoding_map is set in all of
// these cases.
TEST(SfdFont, EncodingsByNumberAndName)
{
    struct Case {
        const char* line;
        const char* name;
    } cases[] = {{"Encoding: 30", "UnicodeBmp"}, {"Encoding: 40", "Custom"}, {"Encoding: UnicodeFull", "UnicodeFull"},
                 {"Encoding: nonsense", "Custom"}, {"Encoding: -2", "Custom"}};
    for (const Case& c : cases) {
        Read r(std::string(kHead) + c.line + "\nBeginChars: 3 0\nEndChars\n");
        ASSERT_TRUE(r.font.encoding_map) << c.line;
        EXPECT_EQ(r.font.encoding_map->encoding->enc_name, c.name) << c.line;
    }
    Read none(kHead);
    ASSERT_TRUE(none.font.encoding_map);
    EXPECT_EQ(none.font.encoding_map->encoding->enc_name, "Custom");
    EXPECT_EQ(none.font.uni_interp, 0);
}

// An empty text, an unknown version, no signature and a header with nothing after it all yield a
// package with no glyphs and no PostScript name. The FontName after version 9 is therefore not
// carried over.
TEST(SfdFont, EmptyAndBrokenFilesStillGiveAFont)
{
    for (const char* text : {"", "SplineFontDB: 9\nFontName: X\n", "garbage", "SplineFontDB: 3.0\n"}) {
        auto p = sfdtest::readText(text);
        EXPECT_TRUE(p->font->glyphs.empty()) << text;
        EXPECT_TRUE(p->style->names.psn.empty()) << text;
    }
    SfdParserImpl r;
    std::istringstream in("SplineFontDB: 3.0\n");
    // With no package to fill, go reports failure by its result.
    EXPECT_FALSE(r.go(&in, nullptr));
}

TEST(SfdFont, FontInfoIntoTheStyle)
{
    auto p = sfdtest::readText(std::string(kHead) +
                               "FamilyName: Fam\nFullName: Fam Bold\nWeight: Bold\nVersion: 001.000\n"
                               "Copyright: Mine\nItalicAngle: -12\nTTFWeight: 700\nTTFWidth: 5\nStyleMap: -1\n"
                               "FSType: 12\nHheadAscent: 900\nHheadAOffset: 1\nHheadDescent: -250\nHheadDOffset: 0\n"
                               "LineGap: 7\nOS2CapHeight: 0\nOS2XHeight: 480\nOS2UnicodeRanges: 0.0.0.0\n"
                               "OS2CodePages: 00000001.80000000\n"
                               "LangName: 1036 \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"Fr\"\n"
                               "LangName: 1031 \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"\" \"De\" \"\" \"\" \"\" \"\" \"\" \"\" \"Typo\"\n"
                               "BeginPrivate: 6\nBlueValues 27 [-15 0 500 515 700 712 800]\nOtherBlues 11 [-250 -240]\n"
                               "StemSnapH 2 []\nBlueScale 5 .0375\nBlueFuzz 3 1.5\nForceBold 5 false\nEndPrivate\n"
                               "Grid\n0 100 m 1\n 1000 100 l 1025\n0 0 m 1\n 0 -50 l 1025\n5 5 m 1\nEndSplineSet\n");
    const ts::Style& s = *p->style;
    // LangName strings are numbered from 0, so "Typo" after sixteen others is name 16, the
    // typographic family. It goes into tfn, while FamilyName still supplies sgn.
    EXPECT_EQ(s.names.tfn, "Typo");
    EXPECT_EQ(s.names.sgn, "Fam");
    EXPECT_EQ(s.names.sln, "Bold Italic");
    EXPECT_TRUE(s.flags.bold);
    EXPECT_TRUE(s.flags.italic);
    EXPECT_EQ(s.names.versionMajor, 1);
    EXPECT_EQ(s.names.versionMinor, 0);
    EXPECT_EQ(s.names.getName("copyright"), "Mine");
    // Both languages give string 9, the designer, and the one from 1031 is the one that ends up in
    // the style.
    EXPECT_EQ(s.names.getName("designer"), "De");
    // 12 is 4 + 8, so bits 2 and 3 are set, and the level is the higher of them.
    EXPECT_EQ(s.flags.embedding.level, 3);
    // HheadAOffset 1 marks the 900 as an offset, so it is not stored as an absolute ascender.
    // HheadDOffset 0 lets the -250 through.
    EXPECT_EQ(s.metrics.dict.count("hhea_ascender"), 0u);
    EXPECT_EQ(s.metrics.dict.at("hhea_descender"), -250);
    EXPECT_EQ(s.metrics.dict.at("hhea_line_gap"), 7);
    EXPECT_EQ(s.metrics.xHeight, 480);
    EXPECT_EQ(s.metrics.ascender, 800);
    // Descent is positive in the file and negative in the style.
    EXPECT_EQ(s.metrics.descender, -200);
    // Two 32-bit words make 64 flags, lowest bit first: bit 0 of the first word is flag 0, and bit
    // 31 of the second is 32 + 31 = 63.
    ASSERT_EQ(s.coding.codepageRanges.size(), 64u);
    EXPECT_TRUE(s.coding.codepageRanges[0]);
    EXPECT_TRUE(s.coding.codepageRanges[63]);
    EXPECT_FALSE(s.coding.codepageRanges[1]);

    const ts::Font::Hinting& h = p->font->hinting;
    // Seven BlueValues make three pairs, with the unpaired 800 dropped, and OtherBlues adds a
    // fourth zone.
    ASSERT_EQ(h.t1zones.size(), 4u);
    // A bottom zone is placed at its upper edge, so -15 to 0 gives position 0 and width 15. A top
    // zone is placed at its lower edge, so 700 to 712 gives position 700 and width 12.
    EXPECT_EQ(h.t1zones[0].position, 0);
    EXPECT_EQ(h.t1zones[0].width, 15);
    EXPECT_FALSE(h.t1zones[0].top);
    EXPECT_EQ(h.t1zones[2].position, 700);
    EXPECT_EQ(h.t1zones[2].width, 12);
    EXPECT_TRUE(h.t1zones[2].top);
    EXPECT_EQ(h.t1zones[3].position, -240);
    EXPECT_EQ(h.t1zones[3].width, 10);
    // An empty array still yields one stem, of value 0.
    ASSERT_EQ(h.t1stemsH.size(), 1u);
    EXPECT_EQ(h.t1stemsH[0].value, 0);
    EXPECT_DOUBLE_EQ(h.blueScale, 0.0375);
    // The fuzz is a whole number, so 1.5 loses its fraction.
    EXPECT_EQ(h.blueFuzz, 1u);
    EXPECT_FALSE(h.forceBold);

    const auto& guides = p->font->master.guides;
    // The third contour is a single point, which has no direction and gives no guide.
    ASSERT_EQ(guides.size(), 2u);
    // A guide starts at the middle of its line and its second point lies 100 units further along:
    // 0 to 1000 gives 500 and 600. The vertical line from 0 to -50 gives -25 and, going down,
    // -125.
    EXPECT_NEAR(guides[0].p0.x, 500, 1e-9);
    EXPECT_NEAR(guides[0].p1.x, 600, 1e-9);
    EXPECT_NEAR(guides[0].p1.y, 100, 1e-9);
    EXPECT_NEAR(guides[1].p0.y, -25, 1e-9);
    EXPECT_NEAR(guides[1].p1.y, -125, 1e-9);
    EXPECT_NEAR(guides[1].p1.x, 0, 1e-9);
    EXPECT_EQ(guides[0].color, ts::Color(1, 0, 0, 1));
}

// The cases show that an explicit StyleMap bit wins over the weight, and that 500 still counts as
// Regular. A version number is taken only as far as it parses: "2.5beta" gives the major part
// alone, and "Version 1.0" gives neither.
TEST(SfdFont, StyleLinkAndVersionRules)
{
    struct Case {
        const char* lines;
        const char* sln;
        int major;
        int minor;
    } cases[] = {
        {"StyleMap: 0x0020\nTTFWeight: 300\nVersion: 2.5beta\n", "Bold", 2, -7},
        {"TTFWeight: 500\nVersion: Version 1.0\n", "Regular", -7, -7},
        {"TTFWeight: 400\nVersion: 3\n", "Regular", 3, -7},
        {"ItalicAngle: -5\nTTFWeight: 400\n", "Italic", -7, -7},
    };
    for (const Case& c : cases) {
        sfdtest::OwnedPackage pre;
        auto p = std::make_unique<sfdtest::OwnedPackage>();
        // -7 is a marker no case can produce, so finding it afterwards proves that the field was
        // left untouched. It has to be set before go runs, which is why this test drives the
        // reader itself.
        p->style->names.versionMajor = p->style->names.versionMinor = -7;
        SfdParserImpl r;
        std::istringstream in(std::string(kHead) + c.lines);
        ASSERT_TRUE(r.go(&in, p->package));
        EXPECT_EQ(p->style->names.sln, c.sln) << c.lines;
        EXPECT_EQ(p->style->names.versionMajor, c.major) << c.lines;
        EXPECT_EQ(p->style->names.versionMinor, c.minor) << c.lines;
    }
}

TEST(SfdFont, GaspAndTrueTypeTables)
{
    auto p = sfdtest::readText(std::string(kHead) +
                               "ShortTable: cvt  2\n  100 \"first\"\n  -2\nEndShort\n"
                               "ShortTable: cvt  1\n  7\nEndShort\n"
                               "ShortTable: maxp 16\n 1 0 12 20 3 0 0 2 4 16 5 6 64 0 0 0\nEndShort\n"
                               "TtTable: prep\nPUSHB_2\n 1\n 2\nSVTCA[y-axis]\nEndTTInstrs\n"
                               "GaspTable: 3 8 2 16 15 65535 256 1\n");
    const ts::Font::Hinting& h = p->font->hinting;
    // Each cvt value becomes two bytes, high byte first, so -2 is FF FE. The quoted remark is
    // skipped, and the second cvt table is appended to the first.
    EXPECT_EQ(h.cvt, (std::vector<char>{0, 100, char(0xff), char(0xfe), 0, 7}));
    // PUSHB_2 assembles to B1, followed by its two operands, and SVTCA[y-axis] to 0.
    EXPECT_EQ(h.prep, (std::vector<char>{char(0xb1), 1, 2, 0}));
    // Counting the maxp words from 0, with the version in words 0 and 1, the zones are word 7,
    // then twilight points 8, storage 9 and stack elements 12.
    EXPECT_EQ(h.maxp.maxZones, 2);
    EXPECT_EQ(h.maxp.maxTwilightPoints, 4);
    EXPECT_EQ(h.maxp.maxStorage, 16);
    EXPECT_EQ(h.maxp.maxStackElements, 64);
    ASSERT_EQ(h.gasp.size(), 3u);
    // The entries are pairs of size limit and flags: 2 is grey only, 15 is all four flags, and 256
    // sets none of the four. The last number on the line belongs to no pair.
    EXPECT_EQ(h.gasp[0].rangeMaxPPEM, 8);
    EXPECT_TRUE(h.gasp[0].DOGRAY);
    EXPECT_FALSE(h.gasp[0].GRIDFIT);
    EXPECT_TRUE(h.gasp[1].GRIDFIT && h.gasp[1].DOGRAY && h.gasp[1].SYMMETRIC_GRIDFIT && h.gasp[1].SYMMETRIC_SMOOTHING);
    EXPECT_FALSE(h.gasp[2].GRIDFIT || h.gasp[2].DOGRAY || h.gasp[2].SYMMETRIC_GRIDFIT || h.gasp[2].SYMMETRIC_SMOOTHING);
}

// The maxp starts with version 2 instead of 1, which stops the conversion there, so the cvt after
// it never reaches the hinting.
TEST(SfdFont, AMaxpOfAnotherVersionEndsTheConversionQuietly)
{
    auto p = sfdtest::readText(std::string(kHead) + "ShortTable: maxp 3\n 2 0 12\nEndShort\nShortTable: cvt  1\n 5\nEndShort\n"
                               "BeginChars: 1 1\nStartChar: a\nEncoding: 0 97 0\nWidth: 10\nEndChar\nEndChars\n");
    // The glyphs were handed over before the tables, so they stay.
    EXPECT_EQ(p->font->glyphs.size(), 1u);
    EXPECT_TRUE(p->font->hinting.cvt.empty());
}

TEST(SfdFont, CountsFromTheFileAreBoundedBeforeAnythingIsAllocated)
{
    // Each count asks for far more than the text holds; the reader takes what is there and stops.
    Read r(std::string(kHead) +
           "BeginPrivate: 2000000000\nBlueValues 2000000000 [1 2]\n"
           "ShortTable: cvt  2000000000\n 5\nEndShort\n"
           "TtfTable: prep 2000000000\n!!!!!\nEndTtf\n"
           "GaspTable: 30000 8 2\n"
           "RemapN: 2000000000\n"
           "BeginChars: 2000000000 2000000000\n"
           "StartChar: a\nEncoding: 0 97 0\nCounterMasks: 30000 ff\nTtfInstrs: 2000000000\n!!!!!\nEndChar\n");
    ASSERT_TRUE(r.font.private_dict);
    EXPECT_EQ(r.font.private_dict->count, 1);
    // A private value takes its declared length whatever the text says, so an oversized length
    // swallows the rest of the file. Only one entry is counted, although two billion were
    // announced.
    EXPECT_EQ(r.font.private_dict->values[0], "[1 2]\nShortTable: cvt  2000000000\n 5\nEndShort\nTtfTable: prep "
                                              "2000000000\n!!!!!\nEndTtf\nGaspTable: 30000 8 2\nRemapN: 2000000000\nBeginChars: "
                                              "2000000000 2000000000\nStartChar: a\nEncoding: 0 97 0\nCounterMasks: 30000 ff\nTtfInstrs: "
                                              "2000000000\n!!!!!\nEndChar\n");
    EXPECT_LE(r.font.glyphs.size(), size_t(fontforge_sfd::kMaxGlyphs));
    EXPECT_FALSE(r.reader.messages().empty());

    // Without the private dictionary in front, the remaining keywords are reached and each count
    // is tested by itself.
    Read t(std::string(kHead) + "ShortTable: cvt  2000000000\n 5\nEndShort\n"
                                "GaspTable: 30000 8 2\nRemapN: 2000000000\n"
                                "BeginChars: 2000000000 2000000000\n"
                                "StartChar: a\nEncoding: 0 97 0\nCounterMasks: 30000 ff\nTtfInstrs: 70000\n!!!!!\nEndChar\n");
    ASSERT_EQ(t.font.tt_tables.size(), 1u);
    // One value was present, and it takes two bytes. The gasp table likewise keeps its single
    // pair.
    EXPECT_EQ(t.font.tt_tables.front().data.size(), 2u);
    EXPECT_EQ(t.font.gasp.size(), 1u);
    EXPECT_LE(t.font.glyphs.size(), size_t(fontforge_sfd::kMaxGlyphs));
    ASSERT_NE(t.font.glyphs[0], nullptr);
    // The 30000 announced masks are cut to 96.
    EXPECT_EQ(t.font.glyphs[0]->counter_masks.size(), 96u);
    EXPECT_TRUE(t.font.glyphs[0]->tt_instructions.empty());
    bool named = false;
    for (const std::string& m : t.reader.messages())
        named = named || m.find("line 10: BeginChars:") == 0;
    EXPECT_TRUE(named) << ::testing::PrintToString(t.reader.messages());
}

TEST(SfdFont, TheDispatcherReportsWhatTheReaderRefusedWithItsLine)
{
    // The process id keeps test processes that run at the same time from writing to the same file.
    const std::string path = testing::TempDir() + std::to_string(::getpid()) + "_sfd_refused.SFD";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the parser opens it.
    std::ofstream(path) << "SplineFontDB: 3.2\nFontName: R\nLayer: 300 0 \"x\"\nBeginChars: 1 1\n"
                           "StartChar: a\nEncoding: 0 97 -4\nWidth: 1\nEndChar\nEndChars\n";
    std::ostringstream captured;
    std::streambuf* old = ts::eLog.rdbuf(captured.rdbuf());
    io::Parser parser(path);
    ts::Options options;
    const bool ok = parser.go(&options, true);
    // The log gets its own buffer back before the first ASSERT, which could leave the function
    // early. Otherwise the log would keep pointing into captured after its destruction.
    ts::eLog.rdbuf(old);
    EXPECT_TRUE(ok);
    ASSERT_EQ(parser.packages.size(), 1u);
    // Refusing the index -4 does not cost the glyph itself, which still arrives.
    EXPECT_EQ(parser.packages[0]->font->glyphs.size(), 1u);
    const std::string log = captured.str();
    EXPECT_NE(log.find("sfd_refused.SFD: line 3: Layer: 300"), std::string::npos) << log;
    EXPECT_NE(log.find("line 6: glyph index -4 is out of range"), std::string::npos) << log;
}

// Old script lists are stored with terminators: an entry with script 0 closes each list, and a 0
// closes each set of languages. One script therefore gives two entries, and two give three.
TEST(SfdFont, OldScriptListsAndTableOrders)
{
    Read r("SplineFontDB: 1\nScriptLang: 2\n 1 latn 2 dflt TRK \n 2 cyrl 1 dflt grek 0\n"
           "TableOrder: GSUB 3\n 'liga' <1,2> 'smcp'\nFullName: After\n");
    EXPECT_EQ(r.result, 1);
    ASSERT_EQ(r.font.script_lang_count, 2);
    const auto& first = r.font.script_lang_table[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].script, 0x6c61746eu);
    // The space after TRK in the text pads the tag to four characters, hence the final 20.
    EXPECT_EQ(first[0].langs, (std::vector<uint32_t>{0x64666c74u, 0x54524b20u, 0}));
    EXPECT_EQ(first[1].script, 0u);
    const auto& second = r.font.script_lang_table[1];
    ASSERT_EQ(second.size(), 3u);
    EXPECT_EQ(second[1].script, 0x6772656bu);
    // A script with no languages holds just the terminator.
    EXPECT_EQ(second[1].langs, (std::vector<uint32_t>{0}));
    ASSERT_EQ(r.font.table_order.size(), 1u);
    EXPECT_EQ(r.font.table_order.front().table_tag, 0x47535542u);
    // A pair in angle brackets is packed into one number, high half first: 1 * 65536 + 2 = 65538.
    // This list ends in 0 too.
    EXPECT_EQ(r.font.table_order.front().feature_tags,
              (std::vector<uint32_t>{0x6c696761u, 65538u, 0x736d6370u, 0}));
    EXPECT_EQ(r.font.full_name, "After");
}

// The OS/2 table: every version read as fontTools reads it, written tables read back by fontTools,
// fsType, fsSelection, PANOSE and truncated tables.
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/OS2.h"
#include "tessaron/sfnt/Stream.h"

#include "tessaron/sfnt/sfnt_test_util.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <unistd.h>

namespace {

using sfnttest::bytes;
using sfnttest::codeOf;
using sfnttest::runPython;
using sfnttest::tempFile;

// The fields in table order as "name value" lines; the vendor is quoted because it may hold blanks.
std::string const kFields = R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont, newTable
src = sys.argv[1]
if src.endswith('.ttf') or src.endswith('.otf') or src.endswith('.ttc'):
    t = TTFont(src, fontNumber=0)['OS/2']
else:
    t = newTable('OS/2'); t.decompile(open(src, 'rb').read(), TTFont())
names = ['version', 'xAvgCharWidth', 'usWeightClass', 'usWidthClass', 'fsType', 'ySubscriptXSize',
         'ySubscriptYSize', 'ySubscriptXOffset', 'ySubscriptYOffset', 'ySuperscriptXSize', 'ySuperscriptYSize',
         'ySuperscriptXOffset', 'ySuperscriptYOffset', 'yStrikeoutSize', 'yStrikeoutPosition', 'sFamilyClass']
for n in names:
    v = getattr(t, n)
    print(n, v & 0xFFFF if n.startswith('y') or n == 'sFamilyClass' else v)
p = t.panose
print('panose', p.bFamilyType, p.bSerifStyle, p.bWeight, p.bProportion, p.bContrast, p.bStrokeVariation,
      p.bArmStyle, p.bLetterForm, p.bMidline, p.bXHeight)
print('unicode', t.ulUnicodeRange1, t.ulUnicodeRange2, t.ulUnicodeRange3, t.ulUnicodeRange4)
print('vendor', repr(t.achVendID.rstrip('\0')))
for n in ['fsSelection', 'usFirstCharIndex', 'usLastCharIndex', 'sTypoAscender', 'sTypoDescender',
          'sTypoLineGap', 'usWinAscent', 'usWinDescent']:
    print(n, getattr(t, n))
if t.version >= 1:
    print('codepages', t.ulCodePageRange1, t.ulCodePageRange2)
if t.version >= 2:
    for n in ['sxHeight', 'sCapHeight', 'usDefaultChar', 'usBreakChar', 'usMaxContext']:
        print(n, getattr(t, n))
)";

// Turns 32 bits of the set into one number, with bit 32 * w as its lowest bit, so that words 0 to
// 3 line up with ulUnicodeRange1 to ulUnicodeRange4 in the script. Bit 33 alone gives word(b, 1)
// == 2 and 0 for the other words. w must stay within 0 to 3, because operator[] on a bitset does
// not check its index.
uint32_t word(std::bitset<128> const& b, int w) {
    uint32_t v = 0;
    for (int i = 0; i < 32; ++i)
        if (b[32 * w + i])
            v |= 1u << i;
    return v;
}

// Builds the text that kFields prints, line for line and in the same order, because the tests
// compare the two as whole strings; a field added to one side must be added to the other. The
// script masks the y fields and sFamilyClass to 16 unsigned bits, so an offset of -75 appears
// there as 65461 and has to be held as that value here. An empty vendorAsWritten selects the
// table's own achVendID.
std::string ourFields(ot::tOS2 const& t, std::string const& vendorAsWritten = {}) {
    std::ostringstream o;
    o << "version " << t.version << "\nxAvgCharWidth " << t.xAvgCharWidth << "\nusWeightClass " << t.usWeightClass
      << "\nusWidthClass " << t.usWidthClass << "\nfsType " << ot::tOS2::packEmbedding(t.fsType)
      << "\nySubscriptXSize " << t.ySubscriptXSize << "\nySubscriptYSize " << t.ySubscriptYSize
      << "\nySubscriptXOffset " << t.ySubscriptXOffset << "\nySubscriptYOffset " << t.ySubscriptYOffset
      << "\nySuperscriptXSize " << t.ySuperscriptXSize << "\nySuperscriptYSize " << t.ySuperscriptYSize
      << "\nySuperscriptXOffset " << t.ySuperscriptXOffset << "\nySuperscriptYOffset " << t.ySuperscriptYOffset
      << "\nyStrikeoutSize " << t.yStrikeoutSize << "\nyStrikeoutPosition " << t.yStrikeoutPosition
      << "\nsFamilyClass " << t.sFamilyClass << "\npanose " << std::string(t.panose) << "\nunicode "
      << word(t.ulUnicodeRange, 0) << " " << word(t.ulUnicodeRange, 1) << " " << word(t.ulUnicodeRange, 2) << " "
      << word(t.ulUnicodeRange, 3) << "\nvendor '" << (vendorAsWritten.empty() ? t.achVendID : vendorAsWritten)
      << "'\nfsSelection " << static_cast<unsigned short>(t.fsSelection) << "\nusFirstCharIndex "
      << t.usFirstCharIndex << "\nusLastCharIndex " << t.usLastCharIndex << "\nsTypoAscender " << t.sTypoAscender
      << "\nsTypoDescender " << t.sTypoDescender << "\nsTypoLineGap " << t.sTypoLineGap << "\nusWinAscent "
      << t.usWinAscent << "\nusWinDescent " << t.usWinDescent << "\n";
    if (t.version >= 1) {
        // Bits 0 to 31 go to the first number and 32 to 63 to the second: bit 33 sets c[1] to 2.
        // Version 0 prints no such line, on either side.
        uint32_t c[2] = {0, 0};
        for (int i = 0; i < 64; ++i)
            if (t.ulCodePageRange[i])
                c[i / 32] |= 1u << (i % 32);
        o << "codepages " << c[0] << " " << c[1] << "\n";
    }
    if (t.version >= 2)
        o << "sxHeight " << t.sxHeight << "\nsCapHeight " << t.sCapHeight << "\nusDefaultChar " << t.usDefaultChar
          << "\nusBreakChar " << t.usBreakChar << "\nusMaxContext " << t.usMaxContext << "\n";
    return o.str();
}

// There is no table directory around the bytes, so offset and length are set by hand. The length
// follows the data, which means that a shortened string also gives a shortened table. Exceptions
// from get pass through to the caller, where codeOf turns them into a code.
ot::tOS2 readOS2(std::string const& data) {
    std::istringstream is(data);
    ot::Stream s(&is);
    ot::tOS2 t;
    t.offset = 0;
    t.length = static_cast<uint32_t>(data.size());
    t.get(&s);
    return t;
}

// The table starts at position 0 of an empty stream, so offsets into the returned string are
// offsets into the table. The parameter is not const because put changes the table's state.
std::string writeOS2(ot::tOS2& t) {
    std::stringstream io(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream s(&io);
    t.put(&s);
    return io.str();
}

// A table made by fontTools from a real font's OS/2 at the given version.
std::string fontToolsTable(char const* font, int version) {
    // Only the version is changed before compiling, so the tables of different versions carry the
    // same values in their common fields. The bytes travel as hex because the output of the script
    // is taken as text.
    std::string script = R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1])
t = f['OS/2']; t.version = int(sys.argv[2])
sys.stdout.write(t.compile(f).hex())
)";
    std::string h = runPython(script, std::string(font) + " " + std::to_string(version));
    std::string out;
    // Each pair of digits becomes one byte, \"4f\" giving 0x4F. A single character left at the end
    // is ignored, and empty output gives an empty table, which callers have to check for.
    for (size_t i = 0; i + 1 < h.size(); i += 2)
        out.push_back(static_cast<char>(std::stoi(h.substr(i, 2), nullptr, 16)));
    return out;
}

} // namespace

TEST(OS2Table, RealFontsReadAsFontToolsReadsThem) {
    char const* fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",          // version 1
        "/usr/share/fonts/truetype/liberation2/LiberationMono-Bold.ttf", // version 3
        "/usr/share/fonts/truetype/noto/NotoSans-Italic.ttf",            // version 4
        "/usr/share/fonts/opentype/unifont/unifont_csur.otf",            // version 5
        "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
    };
    // Takes the position and length from the font's directory. In a collection fontNumber=0
    // selects the first member, and its table offsets count from the start of the file, so they
    // fit a stream over the whole file.
    std::string const where = R"(
import sys, logging; logging.disable(logging.CRITICAL)
from fontTools.ttLib import TTFont
f = TTFont(sys.argv[1], fontNumber=0, lazy=True)
print(f.reader.tables['OS/2'].offset, f.reader.tables['OS/2'].length)
)";
    for (char const* path : fonts) {
        std::ifstream file(path, std::ios::binary);
        ASSERT_TRUE(file) << path;
        std::istringstream pos(runPython(where, path));
        ot::tOS2 t;
        pos >> t.offset >> t.length;
        ot::Stream s(&file);
        t.get(&s);
        EXPECT_EQ(t.state, ot::Table::StateLoaded);
        std::string expected = runPython(kFields, path);
        ASSERT_FALSE(expected.empty()) << path;
        EXPECT_EQ(ourFields(t), expected) << path;

        // written back, fontTools reads the same fields (a version 5 table goes out as version 4)
        std::string written = writeOS2(t);
        std::string tmp = tempFile(written);
        std::string back = runPython(kFields, tmp);
        std::remove(tmp.c_str());
        // The expected text is rebuilt with version 4 after the write. ourFields prints nothing
        // that only version 5 has, so the version line is the only one that changes.
        if (t.version > 4) {
            t.version = 4;
            expected = ourFields(t);
        }
        EXPECT_EQ(back, expected) << path;
    }
}

TEST(OS2Table, EveryVersionReadsItsFieldsAndWritesThemBack) {
    // fontTools compiles the same values at each version; what we read and write again is byte-equal
    for (int version = 0; version <= 4; ++version) {
        std::string table = fontToolsTable("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", version);
        ASSERT_FALSE(table.empty());
        auto t = readOS2(table);
        EXPECT_EQ(t.version, version);
        EXPECT_EQ(writeOS2(t), table) << "version " << version;
        if (version == 1) {
            // sxHeight enters the table at version 2, so reading version 1 must leave the value
            // the constructor gave it.
            EXPECT_EQ(t.sxHeight, 1024) << "version 1 keeps the default x height";
        }
        if (version == 0) {
            EXPECT_TRUE(t.ulCodePageRange.none());
        }
    }
    // 78 bytes is the size up to and including usWinDescent. It proves that the script really
    // compiled a version 0 table and did not keep the font's own version.
    EXPECT_EQ(fontToolsTable("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 0).size(), 78u);
}

TEST(OS2Table, TruncatedTablesFailWithTheStreamCode) {
    for (int version = 0; version <= 4; ++version) {
        std::string table = fontToolsTable("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", version);
        ASSERT_GT(table.size(), 10u);
        // a cut inside the last field fails; so does a cut just after the version
        EXPECT_EQ(codeOf([&] { readOS2(table.substr(0, table.size() - 1)); }), 2) << "version " << version;
        // Two bytes hold the version and nothing else, so the very next field has to fail. The cut
        // one byte before the end leaves half of the last 16-bit field, which must not be taken as
        // a value.
        EXPECT_EQ(codeOf([&] { readOS2(table.substr(0, 2)); }), 2) << "version " << version;
    }
}

TEST(OS2Table, RegressionFixtures) {
    char const* files[] = {"os2_v0_truncated.bin", "os2_v1_truncated.bin", "os2_v2_truncated.bin",
                           "os2_v4_truncated.bin"};
    for (char const* file : files) {
        std::string path = std::string(ORVANTA_TEST_DATA_DIR) + "/sfnt/regressions/" + file;
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in) << path;
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(codeOf([&] { readOS2(data); }), 2) << file;
    }
}

TEST(OS2Table, WeightClassInHundreds) {
    std::string table = fontToolsTable("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 4);
    struct Case {
        int stored, read;
    };
    // 1, 7 and 10 are read as 100, 700 and 1000, while 0 and 11 stay as stored. The scaling
    // therefore ends between 10 and 11.
    for (Case c : {Case{7, 700}, Case{0, 0}, Case{11, 11}, Case{10, 1000}, Case{1, 100}}) {
        // usWeightClass lies at byte 4, after version and xAvgCharWidth, high byte first.
        table[4] = char(c.stored >> 8);
        table[5] = char(c.stored);
        EXPECT_EQ(readOS2(table).usWeightClass, c.read) << c.stored;
    }
}

TEST(OS2Table, EmbeddingPermissions) {
    struct Case {
        uint16_t fsType;
        int startLevel, level;
        bool noSubsetting, bitmapOnly;
    };
    // The start level shows whether unpacking writes the level at all. 0x0001 leaves 3 at 3 and
    // 0x0010 leaves 1 at 1, while 0x0300 has no low bits set and resets 2 to 0. In 0x000C both
    // 0x0004 and 0x0008 are set and 0x0004 decides, giving level 2.
    Case const cases[] = {
        {0x0004, 0, 2, false, false}, {0x000C, 0, 2, false, false}, {0x0001, 0, 0, false, false},
        {0x0001, 3, 3, false, false}, {0x0300, 2, 0, true, true},   {0x0102, 0, 1, true, false},
        {0x0010, 1, 1, false, false},
    };
    for (auto const& c : cases) {
        ot::tOS2::Embedding e;
        e.level = c.startLevel;
        ot::tOS2::unpackEmbedding(e, c.fsType);
        EXPECT_EQ(e.level, c.level) << std::hex << c.fsType;
        EXPECT_EQ(e.noSubsetting, c.noSubsetting) << std::hex << c.fsType;
        EXPECT_EQ(e.bitmapOnly, c.bitmapOnly) << std::hex << c.fsType;
    }
    ot::tOS2::Embedding e;
    e.level = 3;
    e.noSubsetting = e.bitmapOnly = true;
    // Level 3 gives 0x0008, and the two flags add 0x0100 and 0x0200. Level 7 has no bit of its
    // own, so only the flags remain.
    EXPECT_EQ(ot::tOS2::packEmbedding(e), 0x0308);
    e.level = 7;
    EXPECT_EQ(ot::tOS2::packEmbedding(e), 0x0300);
}

TEST(OS2Table, VendorIdentifier) {
    ot::tOS2 t;
    t.version = 0;
    t.achVendID = "AB";
    std::string out = writeOS2(t);
    // The vendor occupies bytes 58 to 61. Short names are padded with blanks and longer ones cut
    // to four characters.
    EXPECT_EQ(out.substr(58, 4), bytes({0x41, 0x42, 0x20, 0x20}));
    t.achVendID = "ABCDEF";
    out = writeOS2(t);
    EXPECT_EQ(out.substr(58, 4), "ABCD");
    // Reading ends at the zero byte, so the 0x43 behind it is lost.
    out.replace(58, 4, bytes({0x41, 0x42, 0x00, 0x43}));
    EXPECT_EQ(readOS2(out).achVendID, "AB");
}

TEST(OS2Table, SelectionFlags) {
    // 0x0461 is 0x0001 italic, 0x0020 bold and 0x0040 regular, plus 0x0400, for which the flags
    // have no place: converting back gives 0x0061.
    ts::OS2FsSelectionFlags f(0x0461);
    EXPECT_TRUE(f.italic);
    EXPECT_TRUE(f.bold);
    EXPECT_TRUE(f.regular);
    EXPECT_FALSE(f.oblique);
    EXPECT_EQ(static_cast<unsigned short>(f), 0x0061);
    EXPECT_EQ(static_cast<unsigned short>(ts::OS2FsSelectionFlags()), 0x0080);
    // init replaces the earlier flags and does not add to them, so italic is gone afterwards.
    f.init(0x0200);
    EXPECT_TRUE(f.oblique);
    EXPECT_FALSE(f.italic);

    // A new table starts with 0 here, although default-constructed flags convert to 0x0080.
    ot::tOS2 t;
    EXPECT_EQ(static_cast<unsigned short>(t.fsSelection), 0);
    std::string out = writeOS2(t);
    EXPECT_EQ(out.substr(62, 2), bytes({0, 0}));
    out[62] = 0x04;
    out[63] = 0x61;
    auto back = readOS2(out);
    EXPECT_EQ(writeOS2(back).substr(62, 2), bytes({0x00, 0x61}));
}

TEST(OS2Table, PanoseText) {
    ot::tOS2::Panose p;
    uint16_t const v[10] = {2, 11, 6, 3, 2, 2, 2, 2, 2, 4};
    std::copy(v, v + 10, p.digits);
    EXPECT_EQ(std::string(p), "2 11 6 3 2 2 2 2 2 4");
    ot::tOS2::Panose q;
    // Nines mark the digits that load leaves alone. Blanks and the line break separate 2 and 11,
    // the x ends the reading, and so the 5 after it is never taken.
    std::fill(q.digits, q.digits + 10, 9);
    q.load("  2\n11 x 5");
    uint16_t const want[10] = {2, 11, 9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_TRUE(std::equal(want, want + 10, q.digits));
    q.init();
    EXPECT_EQ(std::string(q), "0 0 0 0 0 0 0 0 0 0");
}

TEST(OS2Table, DefaultsOfANewTable) {
    ot::tOS2 t;
    EXPECT_EQ(t.state, ot::Table::StateInitialised);
    EXPECT_EQ(t.version, 4);
    EXPECT_EQ(t.usWeightClass, 400);
    EXPECT_EQ(t.achVendID, "SWAP");
    EXPECT_EQ(t.sCapHeight, 1434);
    EXPECT_EQ(t.usBreakChar, 32);
    EXPECT_EQ(t.fsType.level, 0);
    std::string out = writeOS2(t);
    // 78 bytes of version 0, 8 for the code pages and 10 for the five fields added in version 2.
    EXPECT_EQ(out.size(), 96u);
    EXPECT_EQ(t.state, ot::Table::StateWritten);
    // fontTools reads the defaults as we hold them
    std::string tmp = tempFile(out);
    std::string back = runPython(kFields, tmp);
    std::remove(tmp.c_str());
    EXPECT_EQ(back, ourFields(t));
}

TEST(OS2Table, RecalculationFromGlyphs) {
    struct Made {
        double advance;
        std::vector<unsigned> codes;
    };
    // The null entry at the end checks that recalcFrom skips missing glyphs. The glyphs are
    // released only after the call, since the list holds plain pointers.
    auto run = [](std::vector<Made> const& made, ot::tOS2& t) {
        std::vector<ts::Glyph*> glyphs;
        for (auto const& s : made) {
            glyphs.push_back(new ts::Glyph("g"));
            glyphs.back()->advanceWidth = s.advance;
            for (unsigned u : s.codes)
                glyphs.back()->addUnicode(u);
        }
        glyphs.push_back(nullptr);
        t.recalcFrom(&glyphs);
        for (ts::Glyph* g : glyphs)
            if (g)
                g->remove();
    };
    ot::tOS2 t;
    // Only positive advances count towards the average: (500 + 601.5) / 2 = 550.75, cut to 550.
    // The glyph with advance 0 still supplies the first index 0x20, and 0x1F600 does not fit in 16
    // bits, so the last index is held at 0xFFFF.
    run({{500, {0x41}}, {0, {0x20}}, {601.5, {0x1F600, 0x7A}}}, t);
    EXPECT_EQ(t.xAvgCharWidth, 550);
    EXPECT_EQ(t.usFirstCharIndex, 0x20);
    EXPECT_EQ(t.usLastCharIndex, 0xFFFF);
    EXPECT_EQ(t.state, ot::Table::StateRecalculated);

    ot::tOS2 none;
    none.xAvgCharWidth = 77;
    run({{0, {}}, {-5, {}}}, none);
    EXPECT_EQ(none.usFirstCharIndex, 0);
    EXPECT_EQ(none.usLastCharIndex, 0);
    EXPECT_EQ(none.xAvgCharWidth, 77); // no positive advance: kept

    ot::tOS2 single;
    run({{300, {0x41}}}, single);
    EXPECT_EQ(single.usFirstCharIndex, 0x41);
    EXPECT_EQ(single.usLastCharIndex, 0x41);
    // A missing glyph list acts like a font without codes, so the earlier 0x41 is replaced by 0.
    single.recalcFrom(nullptr);
    EXPECT_EQ(single.usFirstCharIndex, 0);
}

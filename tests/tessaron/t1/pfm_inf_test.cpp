// PFM and INF files: layout of what the writer makes, what the readers take back, damaged input.
#include <gtest/gtest.h>

#include <sstream>

#include "tessaron/t1/AFMData.h"

namespace {

// Bytes are stored lowest first. Each goes through uint8_t before the shift, since a negative char
// would fill the upper bits with ones. The index is not checked, so callers must know that the
// file is long enough.
uint32_t u32(std::string const& b, size_t at)
{
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}
int u16(std::string const& b, size_t at) { return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8; }
// The signed form is needed for kerning values: 0xFFB0 reads as 65456 unsigned and as -80 here.
int i16(std::string const& b, size_t at) { return static_cast<int16_t>(u16(b, at)); }

// The lengths of the two names fix the offsets in the layout test, so changing either one moves
// every table behind it. The glyph uni0414 has no code and takes part in one pair, which the PFM
// cannot hold.
t1::AFMData sample()
{
    t1::AFMData d;
    d.menuName = "Sample";      // 6 bytes
    d.fontName = "Sample-Bold"; // 11 bytes
    d.copyright = "Copyright Someone";
    d.italicAngle = -12;
    d.weightClass = 0;
    d.bold = true;
    d.defaultChar = -1;
    d.ascender = 720;
    d.descender = -210;
    d.capsHeight = 690;
    for (auto [name, code] : std::vector<std::pair<char const*, int>>{{"A", 65}, {"V", 86}, {"ydieresis", 255},
                                                                       {"exclam", 33}, {"uni0414", -1}}) {
        t1::MetricsRecord r;
        r.name = name;
        r.code = code;
        r.width = 600;
        d.records.push_back(r);
    }
    d.pairs = {ts::Pair("V", "A", -80), ts::Pair("A", "V", -70), ts::Pair("A", "uni0414", -5)};
    return d;
}

TEST(PFMFile, Layout)
{
    t1::AFMData d = sample();
    std::ostringstream afm, pfm;
    // A null stream skips that format, so each test asks for just the files it needs.
    d.write(&afm, &pfm, nullptr);
    std::string b = pfm.str();
    ASSERT_GT(b.size(), 680u);
    EXPECT_EQ(u16(b, 0), 256);
    EXPECT_EQ(u32(b, 2), b.size());
    EXPECT_EQ(b.substr(6, 17), "Copyright Someone");
    // The weight class is 0, so the bold flag supplies 700.
    EXPECT_EQ(u16(b, 83), 700);
    EXPECT_EQ(uint8_t(b[95]), 32);  // first
    EXPECT_EQ(uint8_t(b[96]), 255); // last
    EXPECT_EQ(uint8_t(b[97]), 32);  // no space, bullet or middot: 32
    // The strings start at 199: "PostScript" takes 11 bytes with its zero, "Sample" 7 and
    // "Sample-Bold" 12, which puts the font name at 217 and the widths at 229. Codes 32 to 255
    // need 224 widths of 2 bytes, so kerning starts at 229 + 448 = 677.
    EXPECT_EQ(u32(b, 139), 217u);
    EXPECT_EQ(u32(b, 123), 229u);
    EXPECT_EQ(u32(b, 131), 677u);
    // The italic angle is stored in tenths of a degree with its sign turned: -12 becomes 120.
    EXPECT_EQ(i16(b, 169), 120);
    EXPECT_EQ(b.substr(199, 11), std::string("PostScript\0", 11));
    EXPECT_EQ(b.substr(210, 7), std::string("Sample\0", 7));
    EXPECT_EQ(b.substr(217, 12), std::string("Sample-Bold\0", 12));
    // The width table starts at code 32, so A is entry 33.
    EXPECT_EQ(u16(b, 229 + 2 * (65 - 32)), 600);
    // The pair with a glyph outside Windows 1252 is left out of the PFM, not of the AFM.
    EXPECT_EQ(u16(b, 677), 2);
    EXPECT_EQ(u16(b, 195), 2);
    EXPECT_NE(afm.str().find("KPX A uni0414 -5"), std::string::npos);
    // Ordered by right code: A V (right 86) after V A (right 65).
    EXPECT_EQ(uint8_t(b[679]), 86);
    EXPECT_EQ(uint8_t(b[680]), 65);
    EXPECT_EQ(i16(b, 681), -80);
    // A count of 2 bytes, then 4 bytes for each pair: two codes and a value.
    EXPECT_EQ(b.size(), 677u + 2 + 8);
}

TEST(PFMFile, ReadsBackWhatItWrote)
{
    t1::AFMData d = sample();
    std::stringstream pfm;
    d.write(nullptr, &pfm, nullptr);
    // The map belongs to the caller, and the reader fills it through the pointer, so it has to
    // outlive the load.
    std::map<int, std::string> encoding;
    t1::AFMData r;
    r.encoding = &encoding;
    pfm.seekg(0);
    ASSERT_TRUE(t1::Parser::loadPFM(&pfm, r));
    EXPECT_EQ(r.menuName, "Sample");
    EXPECT_EQ(r.fontName, "Sample-Bold");
    EXPECT_EQ(r.copyright, "Copyright Someone");
    EXPECT_EQ(r.ascender, 720);
    EXPECT_EQ(r.descender, -210);
    EXPECT_EQ(r.capsHeight, 690);
    EXPECT_EQ(r.weightClass, 700);
    EXPECT_FALSE(r.monospaced);
    ASSERT_EQ(r.pairs.size(), 2u);
    EXPECT_EQ(r.pairs.front().first, "V");
    EXPECT_EQ(r.pairs.front().second, "A");
    EXPECT_EQ(r.pairs.front().value, -80);
    EXPECT_FALSE(encoding.empty());
}

TEST(PFMFile, ShortOrDamagedFilesFail)
{
    t1::AFMData d = sample();
    std::ostringstream pfm;
    d.write(nullptr, &pfm, nullptr);
    std::string full = pfm.str();
    for (size_t cut : {size_t(0), size_t(10), size_t(100), size_t(150), size_t(215), full.size() - 3}) {
        std::istringstream in(full.substr(0, cut));
        t1::AFMData r;
        r.menuName = "before";
        r.ascender = 1;
        std::map<int, std::string> encoding;
        r.encoding = &encoding;
        EXPECT_FALSE(t1::Parser::loadPFM(&in, r)) << cut;
        EXPECT_EQ(r.menuName, "before") << cut;
        EXPECT_EQ(r.ascender, 1) << cut;
        EXPECT_TRUE(r.pairs.empty()) << cut;
    }
    // Last below first: only copyright, italic and weight are taken.
    std::string odd = full;
    // Offsets 95 and 96 hold the first and last character code.
    odd[95] = 100;
    odd[96] = 50;
    std::istringstream in(odd);
    t1::AFMData r;
    ASSERT_TRUE(t1::Parser::loadPFM(&in, r));
    EXPECT_EQ(r.copyright, "Copyright Someone");
    EXPECT_EQ(r.weightClass, 700);
    EXPECT_EQ(r.menuName, "");
    // 700 is the default of a new AFMData; the file itself says 720.
    EXPECT_EQ(r.ascender, 700);
}

TEST(INFFile, WriterLines)
{
    t1::AFMData d;
    d.fontName = "Sample-Italic";
    d.menuName = "Sample";
    d.encodingType = 2;
    d.windowsCharSet = 204;
    d.italic = true;
    d.italicAngle = -9.5;
    d.stdVW = 88;
    std::ostringstream inf;
    d.write(nullptr, nullptr, &inf);
    // The angle keeps its sign and fraction here, unlike in the PFM. Fields that were never set,
    // such as the cap height of 700, appear with their defaults.
    EXPECT_EQ(inf.str(),
              "FontName (Sample-Italic)\nCharacterSet (cyrillicit.cs)\nEncoding (cyrillic.enc)\nPi true\n"
              "ItalicAngle -9.5\nCapHeight 700\nUnderlinePosition -100\nUnderlineThickness 50\nStemWidth 88\n"
              "Serif false\nMSMenuName (Sample)\nVPMenuName (Sample)\nWORDMenuName (Sample)\nVPStyle (I)\n"
              "WindowsCharSet 204\nWindowsFirstChar 32\nWindowsLastChar 255\n");
    t1::AFMData plain;
    std::ostringstream p;
    plain.write(nullptr, nullptr, &p);
    EXPECT_NE(p.str().find("CharacterSet (isoadobe)\nEncoding (StandardEncoding)\nPi false\nItalicAngle 0\n"),
              std::string::npos)
        << p.str();
}

TEST(INFFile, ReaderCases)
{
    struct Case {
        std::string text;
        std::string menu;
        bool bold, italic, mono;
        int charSet;
    };
    // Style words are cut from the menu name, and T means bold and italic together. Keys may share
    // a line and be in lower case. A later VPStyle replaces an earlier one, so N clears the bold
    // set by B. Where a number is expected and abc follows, reading stops: the menu name behind it
    // is not taken, yet the load still succeeds.
    std::vector<Case> cases = {
        {"MSMenuName (Old Style Roman)\nVPStyle (T)\n", "Old", true, true, false, 0},
        {"VPStyle (BI) isfixedpitch true WindowsCharSet 238", "", true, true, true, 238},
        {"VPStyle (B) VPStyle (N) FontName (X) MSMenuName (Menu)", "Menu", false, false, false, 0},
        {"WindowsCharSet abc MSMenuName (Late)", "", false, false, false, 0},
    };
    for (auto const& c : cases) {
        std::istringstream in(c.text);
        t1::AFMData d;
        EXPECT_TRUE(t1::Parser::loadINF(&in, d)) << c.text;
        EXPECT_EQ(d.menuName, c.menu) << c.text;
        EXPECT_EQ(d.bold, c.bold) << c.text;
        EXPECT_EQ(d.italic, c.italic) << c.text;
        EXPECT_EQ(d.monospaced, c.mono) << c.text;
        EXPECT_EQ(d.windowsCharSet, c.charSet) << c.text;
    }
    // Bold has to survive the round trip through the style letter without bringing italic along.
    t1::AFMData d;
    d.bold = true;
    std::ostringstream out;
    d.write(nullptr, nullptr, &out);
    std::istringstream back(out.str());
    t1::AFMData r;
    ASSERT_TRUE(t1::Parser::loadINF(&back, r));
    EXPECT_TRUE(r.bold);
    EXPECT_FALSE(r.italic);
}

}  // namespace

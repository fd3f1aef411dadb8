// Code-point glyph names and the text operations of the suffix parser, on the cases the names of
// real fonts take.
#include "tessaron/opentype/NameTraits.h"
#include "tessaron/opentype/StringParser.h"

#include <gtest/gtest.h>

using OTFeatures::NameTraits;
using OTFeatures::StringParser;

namespace {

// The separator depends on the index, so an empty first piece stays visible: {"", "liga"} gives
// ",liga". No piece and one empty piece both give "", so the splitting test checks the count as
// well.
std::string joined(const std::vector<std::string>& v)
{
    std::string out;
    for (size_t i = 0; i < v.size(); ++i)
        out += (i ? "," : "") + v[i];
    return out;
}

} // namespace

TEST(GlyphNameStrings, CodePointNames)
{
    // Uni4X4Y puts the prefix back on every group of four, so uni00410042 gives uni0041 and
    // uni0042; the bare prefix passes with no parts. The u forms return digits only, and U4X takes
    // the first four of eight. Lowercase hex digits are refused.
    struct Case {
        NameTraits::NameConvention convention;
        const char* name;
        bool ok;
        const char* parts;
    } cases[] = {
        {NameTraits::Uni4X4Y, "uni00410042", true, "uni0041,uni0042"},
        {NameTraits::Uni4X4Y, "uni0041", true, "uni0041"},
        {NameTraits::Uni4X4Y, "uni", true, ""},
        {NameTraits::Uni4X4Y, "uni004a", false, ""},
        {NameTraits::Uni4X4Y, "uni00410", false, ""},
        {NameTraits::Uni4X4Y, "uni0041x042", false, ""},
        {NameTraits::Uni4X4Y, "uni0041.sc", false, ""},
        {NameTraits::U5X, "u1F600", true, "1F600"},
        {NameTraits::U4X, "u0041", true, "0041"},
        {NameTraits::U4X, "u00410042", true, "0041"},
        {NameTraits::U6X, "u10FFFF", true, "10FFFF"},
        {NameTraits::U6X, "u", false, ""},
        {NameTraits::U4X, "u00G1", false, ""},
        {NameTraits::U4X, "a0041", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The entry already present shows that accepted parts are appended, not written over the
        // list.
        std::vector<std::string> parts{"before"};
        EXPECT_EQ(NameTraits::CheckName(c.convention, c.name, &parts), c.ok);
        // A refused name empties the list, entries from before included.
        EXPECT_EQ(joined(parts), c.ok ? std::string("before") + (*c.parts ? "," : "") + c.parts : "");
        EXPECT_EQ(NameTraits::CheckName(c.convention, c.name, nullptr), c.ok);
    }
    // An unsupported convention leaves the list alone, unlike a refused name, which empties it.
    std::vector<std::string> kept{"x"};
    EXPECT_FALSE(NameTraits::CheckName(NameTraits::NameConvention(2), "uni0041", &kept));
    EXPECT_EQ(joined(kept), "x");
}

TEST(GlyphNameStrings, Splitting)
{
    // With size 4 the text is cut into tags only when its length fits: "abcde" stays whole. After
    // splitting at a dot, latncyrl becomes two tags while TRK is kept. ".liga" keeps its empty
    // first piece with size 0 and loses it with size 4.
    struct Case {
        const char* text;
        char separator; // 0: by size alone
        int size;
        int count;
        const char* pieces;
    } cases[] = {
        {"DFLTlatncyrl", 0, 4, 3, "DFLT,latn,cyrl"},
        {"abcde", 0, 4, 1, "abcde"},
        {"", 0, 4, 0, ""},
        {"", 0, 0, 1, ""},
        {"a_b_c", '_', 0, 3, "a,b,c"},
        {"latncyrl.TRK", '.', 4, 3, "latn,cyrl,TRK"},
        {".liga", '.', 0, 2, ",liga"},
        {".liga", '.', 4, 1, "liga"},
        {"", '.', 0, 0, ""},
        {"smcp", '.', 0, 1, "smcp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The old entry must survive, and the returned count covers the new pieces only.
        std::vector<std::string> out{"old"};
        const int n = c.separator ? StringParser::SplitBy(c.text, c.separator, out, c.size)
                                  : StringParser::SplitBySize(c.text, c.size, out);
        EXPECT_EQ(n, c.count);
        ASSERT_EQ(int(out.size()), 1 + c.count);
        out.erase(out.begin());
        EXPECT_EQ(joined(out), c.pieces);
    }
}

TEST(GlyphNameStrings, DigitRunsAndHex)
{
    // The limit is an exclusive end and 0 means none: in uni00410042, from 3 to 7 gives 0041.
    // Without a digit the output is cleared and the position stays. Positions count bytes, so the
    // two bytes of the accented letter put 7 at index 4 and the end at 5; its literal is split
    // because \xa9 would otherwise take in the 7.
    struct Case {
        bool hex;
        const char* text;
        unsigned long from, limit;
        bool ok;
        const char* digits;
        unsigned long after;
    } cases[] = {
        {false, "ss01", 2, 6, true, "01", 4},       {false, "salt2", 4, 8, true, "2", 5},
        {false, "x.sc", 0, 0, false, "", 0},        {true, "uni00410042", 3, 7, true, "0041", 7},
        {false, "cv12.alt3", 0, 0, true, "12", 4},  {false, "a1b2", 0, 2, true, "1", 2},
        {true, "uni004a", 3, 0, true, "004", 6},    {false, "ab\xc3\xa9" "7", 0, 0, true, "7", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        unsigned long position = c.from;
        std::string digits = "old";
        const bool ok = c.hex ? StringParser::ExtractHexDigit(c.text, position, digits, c.limit)
                              : StringParser::ExtractDigit(c.text, position, digits, c.limit);
        EXPECT_EQ(ok, c.ok);
        EXPECT_EQ(digits, c.digits);
        EXPECT_EQ(position, c.ok ? c.after : c.from);
    }
    // Reading accepts a 0x prefix and lowercase, unlike the digit run above. Unreadable text gives
    // 0, the same as a real zero. Writing pads to four digits and lets longer values grow.
    EXPECT_EQ(StringParser::String2Hex("0041"), 0x41u);
    EXPECT_EQ(StringParser::String2Hex("0x1f600"), 0x1F600u);
    EXPECT_EQ(StringParser::String2Hex("zz"), 0u);
    EXPECT_EQ(StringParser::HexToString(0x41), "0041");
    EXPECT_EQ(StringParser::HexToString(0x1F600), "1F600");
    EXPECT_TRUE(StringParser::IsCapitalHexDigit('F'));
    EXPECT_FALSE(StringParser::IsCapitalHexDigit('f'));
}

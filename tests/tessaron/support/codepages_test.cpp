/*
 * Compares the fixed 256-code tables with what Python's codecs decode, then checks the lookups and
 * the bit table that sit on them. One Python run prints a line of 256 values per codec, in the
 * order of the array of tables, and the test reads the lines back in that same order. Listed
 * exceptions replace the published value before each comparison. The build has to define
 * ORVANTA_PYTHON as the interpreter to run.
 */
#include "tessaron/support/Codepages.h"
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using ts::Codepages;

namespace {

// Runs a Python snippet with Debian's Python (which has fontTools) and gives its standard output.
std::string runPython(const std::string& script)
{
    // The process id in the name keeps test processes running at the same time from overwriting
    // each other's script.
    std::string path = testing::TempDir() + std::to_string(::getpid()) + "_codepages_oracle.py";
    FILE* f = std::fopen(path.c_str(), "w");
    // EXPECT with an explicit return, since gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_NE(f, nullptr);
    if (!f)
        return "";
    std::fputs(script.c_str(), f);
    // The file has to be closed before Python starts, or part of the script could still sit in the
    // stdio buffer.
    std::fclose(f);
    std::string out;
    FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + path).c_str(), "r");
    EXPECT_NE(p, nullptr);
    if (!p)
        return "";
    char buffer[4096];
    size_t n;
    // Reads until end of output before pclose(), and appends by count because fread() adds no
    // terminating zero.
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    // A Python exception gives a nonzero exit status and fails the test here, while the output so
    // far is still returned.
    EXPECT_EQ(pclose(p), 0);
    return out;
}

} // namespace

// Every fixed table is the published mapping (as Python's codecs carry it) with the program's
// own differences, which are spelled out again here.
TEST(Codepages, FixedTablesAreThePublishedMappingsWithTheKnownDifferences)
{
    // bit is the value expected in element 0 of the table; the 256 mapped codes follow it, so code
    // c is stored at c + 1.
    struct Fixed {
        Codepages::CodepageIndex index;
        const char* codec;
        unsigned bit;
    };
    const Fixed fixed[] = {
        {Codepages::cp1252, "cp1252", 0},   {Codepages::cp1250, "cp1250", 1},   {Codepages::cp1251, "cp1251", 2},
        {Codepages::cp1253, "cp1253", 3},   {Codepages::cp1254, "cp1254", 4},   {Codepages::cp1255, "cp1255", 5},
        {Codepages::cp1256, "cp1256", 6},   {Codepages::cp1257, "cp1257", 7},   {Codepages::cp1258, "cp1258", 8},
        {Codepages::cp10000, "mac_roman", 29}, {Codepages::cp20866, "koi8_r", 65535},
        {Codepages::cp28592, "iso8859_2", 65535}, {Codepages::cp437, "cp437", 63}, {Codepages::cp500, "cp500", 65535},
        {Codepages::cp737, "cp737", 60},    {Codepages::cp775, "cp775", 59},    {Codepages::cp850, "cp850", 62},
        {Codepages::cp852, "cp852", 58},    {Codepages::cp855, "cp855", 57},    {Codepages::cp857, "cp857", 56},
        {Codepages::cp860, "cp860", 55},    {Codepages::cp861, "cp861", 54},    {Codepages::cp863, "cp863", 52},
        {Codepages::cp865, "cp865", 50},    {Codepages::cp866, "cp866", 49},    {Codepages::cp869, "cp869", 48},
        {Codepages::cp875, "cp875", 65535},
    };
    std::string script = "codecs = [";
    for (const Fixed& f : fixed)
        script += std::string("'") + f.codec + "',";
    // A byte the codec cannot decode prints -1 instead of being skipped, so each line keeps 256
    // values and the position of a value is its code.
    script += "]\nfor c in codecs:\n"
              "    row = []\n"
              "    for b in range(256):\n"
              "        try: row.append(str(ord(bytes([b]).decode(c))))\n"
              "        except UnicodeDecodeError: row.append('-1')\n"
              "    print(' '.join(row))\n";
    std::istringstream lines(runPython(script));

    // The marker differs from every literal stored in diffs, so it cannot be mistaken for a real
    // expected value.
    const unsigned self = 0x100000; // marker: the code maps to itself
    std::map<int, std::map<int, unsigned>> diffs;
    // Covers bytes the codec leaves undefined and bytes it maps elsewhere. In cp1252, 0x81 is
    // undefined in Python and 0x8E is U+017D there, yet the tables are expected to give 0x81 and
    // 0x8E.
    auto selfs = [&](int table, std::vector<int> codes) {
        for (int c : codes)
            diffs[table][c] = self;
    };
    // 0xFFFFFFFF is also what an undefined byte is expected to give, so these two codes count as
    // unmapped.
    diffs[Codepages::cp1252][0x02] = diffs[Codepages::cp1252][0x03] = 0xFFFFFFFF;
    selfs(Codepages::cp1252, {0x8E, 0x9E, 0x81, 0x8D, 0x8F, 0x90, 0x9D});
    selfs(Codepages::cp1250, {0x81, 0x83, 0x88, 0x90, 0x98});
    selfs(Codepages::cp1251, {0x98});
    selfs(Codepages::cp1253, {0x81, 0x88, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x98, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F});
    diffs[Codepages::cp1253][0xAA] = 0xF8F9;
    diffs[Codepages::cp1253][0xD2] = 0xF8FA;
    diffs[Codepages::cp1253][0xFF] = 0xF8FB;
    selfs(Codepages::cp1254, {0x81, 0x8D, 0x8E, 0x8F, 0x90, 0x9D, 0x9E});
    selfs(Codepages::cp1255, {0x80, 0xA4, 0x81, 0x8A, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9C, 0x9D, 0x9E, 0x9F});
    diffs[Codepages::cp1255][0xCA] = 0x05BA;
    // Twelve codes in a row: 0xD4 gives 0xF888 and 0xDF gives 0xF893, and the 0xFB entry below
    // carries on with 0xF894.
    for (int c = 0xD4; c <= 0xDF; ++c)
        diffs[Codepages::cp1255][c] = 0xF888 + unsigned(c - 0xD4);
    diffs[Codepages::cp1255][0xFB] = 0xF894;
    diffs[Codepages::cp1255][0xFC] = 0xF895;
    diffs[Codepages::cp1255][0xFF] = 0xF896;
    selfs(Codepages::cp1256, {0x8A, 0x8F, 0x98, 0x9A, 0x9F});
    diffs[Codepages::cp1256][0xAA] = 0xF897;
    diffs[Codepages::cp1256][0xC0] = 0xF898;
    diffs[Codepages::cp1256][0xFF] = 0xF899;
    selfs(Codepages::cp1257, {0x81, 0x83, 0x88, 0x8A, 0x8C, 0x90, 0x98, 0x9A, 0x9C, 0x9F});
    diffs[Codepages::cp1257][0xA1] = 0xF8FC;
    diffs[Codepages::cp1257][0xA5] = 0xF8FD;
    selfs(Codepages::cp1258, {0x81, 0x8A, 0x8D, 0x8E, 0x8F, 0x90, 0x9A, 0x9D, 0x9E});
    // U+2126 is the ohm sign; Python's mac_roman gives the Greek capital omega, U+03A9, for this
    // byte.
    diffs[Codepages::cp10000][0xBD] = 0x2126;
    diffs[Codepages::cp857][0xD5] = 0xF8BB;
    diffs[Codepages::cp857][0xE7] = 0xF8BC;
    diffs[Codepages::cp857][0xF2] = 0xF8BD;
    selfs(Codepages::cp869, {0x80, 0x81, 0x82, 0x83, 0x84, 0x85, 0x87, 0x93, 0x94});

    for (const Fixed& f : fixed) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line)) << f.codec;
        std::istringstream values(line);
        const unsigned* table = Codepages::getFixedCodepage(f.index);
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table[0], f.bit) << f.codec;
        for (int c = 0; c < 256; ++c) {
            long published;
            values >> published;
            unsigned expect = published < 0 ? 0xFFFFFFFFu : unsigned(published);
            // For a table without listed differences, operator[] makes an empty map, so the
            // published value stands.
            auto d = diffs[f.index].find(c);
            if (d != diffs[f.index].end())
                expect = d->second == self ? unsigned(c) : d->second;
            EXPECT_EQ(Codepages::getUnc(table, static_cast<unsigned short>(c)), expect) << f.codec << " code " << c;
        }
    }
    const unsigned* symbol = Codepages::getFixedCodepage(Codepages::cpSymbol);
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol[0], 65535u);
    // The codes move into the private use area: 0x41 becomes 0xF041, stored in element 0x42.
    for (unsigned c = 0; c < 256; ++c)
        EXPECT_EQ(symbol[c + 1], 0xF000 + c);
}

TEST(Codepages, Lookups)
{
    const unsigned* t = Codepages::getFixedCodepage(Codepages::cp1252);
    EXPECT_EQ(Codepages::getCode(t, 0x20AC), 0x80);
    EXPECT_EQ(Codepages::getCode(t, 0x41), 0x41);
    // U+0416 is a Cyrillic letter that cp1252 lacks; 0xFFFF reports the miss, which keeps it apart
    // from code 0, a valid result on the next line.
    EXPECT_EQ(Codepages::getCode(t, 0x0416), 0xFFFF);
    EXPECT_EQ(Codepages::getCode(t, 0), 0);
    EXPECT_EQ(Codepages::getCode(nullptr, 0x41), 0xFFFF);
    EXPECT_EQ(Codepages::getUnc(nullptr, 0x41), 0xFFFFFFFFu);
    EXPECT_EQ(Codepages::getFixedCodepage(Codepages::CodepageIndex(28)), nullptr);

    // A table may exist and still have no name: cp20866 is among the tables compared above.
    EXPECT_EQ(Codepages::getFixedCodepageName(Codepages::cp20866), nullptr);
    EXPECT_EQ(Codepages::getFixedCodepageName(Codepages::CodepageIndex(28)), nullptr);
    EXPECT_STREQ(Codepages::getFixedCodepageName(Codepages::cp10000), " Macintosh Character Set (US Roman)");
    EXPECT_STREQ(Codepages::getFixedCodepageName(Codepages::cp1252), "1252 Latin 1");
    EXPECT_STREQ(Codepages::getFixedCodepageNameByBit(57), "855 IBM Cyrillic; primarily Russian");
    EXPECT_EQ(Codepages::getFixedCodepageNameByBit(9), nullptr);
    EXPECT_EQ(Codepages::getFixedCodepageDescriptionByBit(64), nullptr);
}

TEST(Codepages, BitTable)
{
    // Starting at -1 lets the first row have bit 0. Strictly rising bits also rule out duplicates,
    // so the lookup by bit at the end of the loop has one row to find.
    int previous = -1;
    for (const Codepages::Bit& row : Codepages::codepages) {
        EXPECT_GT(row.bit, previous);
        previous = row.bit;
        std::string d = row.description;
        EXPECT_GE(d.size(), 65u) << row.bit;
        EXPECT_LE(d.size(), 319u) << row.bit;
        // rfind() with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(d.rfind("**", 0), 0u) << row.bit;
        EXPECT_EQ(d.find('\n'), std::string::npos) << row.bit;
        EXPECT_STREQ(Codepages::getFixedCodepageDescriptionByBit(row.bit), row.description);
    }
    EXPECT_EQ(previous, 63);
}

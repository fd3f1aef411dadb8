// Writing an sfnt file: header fields, table order, alignment, checksums and the adjustment.
#include "sfnt_test_util.h"
#include <unistd.h>

#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

using namespace sfnttest;

namespace {

// A file of a head table and raw tables of the given tags and sizes, written in the fixed order.
std::string writeTables(std::vector<std::pair<std::string, size_t>> const& tables, std::stringstream& io,
                        ot::FontFile& f)
{
    f.setStreams(&io);
    f.addTable(ot::Tag("head"));
    for (auto const& t : tables) {
        std::string data(t.second, '\0');
        // The pattern repeats only after 256 bytes and holds no zero in the first 59, so at the
        // sizes used here a data byte can't be mistaken for zero padding.
        for (size_t i = 0; i < data.size(); ++i) data[i] = char(i * 13 + 1);
        f.addTable(new ot::tBinary(ot::Tag(t.first), data));
    }
    // Runs after the last addTable, so that it reaches the head table created from its tag as well
    // as the tBinary objects.
    for (ot::Table* t : f.tables) t->file = &f;
    f.writeTableDirectory(true);
    return io.str();
}

// Adds big-endian 32-bit words with wrap-around, as sfnt checksums do. One to three bytes left
// over at the end are ignored, so callers must pass data padded to a multiple of four.
uint32_t sumAll(std::string const& s)
{
    uint32_t sum = 0;
    for (size_t i = 0; i + 3 < s.size(); i += 4) sum += get32(s, i);
    return sum;
}

} // namespace

// searchRange is 16 times the largest power of two not above the table count, entrySelector is the
// exponent of that power, and rangeShift is 16 times the count minus searchRange. Five tables give
// 4 * 16 = 64, exponent 2 and 80 - 64 = 16.
TEST(FontFileWriter, HeaderFieldsFollowTheTableCount)
{
    struct Case {
        unsigned tables;
        uint16_t searchRange, entrySelector, rangeShift;
    } cases[] = {{1, 16, 0, 0}, {5, 64, 2, 16}, {16, 256, 4, 0}};
    for (auto const& c : cases) {
        std::vector<std::pair<std::string, size_t>> t;
        // Counting starts at 1 because writeTables adds head itself. Adding 100 keeps each tag at
        // four characters, such as "t101".
        for (unsigned i = 1; i < c.tables; ++i) t.push_back({"t" + std::to_string(100 + i), 8});
        std::stringstream io;
        std::istringstream none;
        ot::FontFile f(&none);
        std::string out = writeTables(t, io, f);
        EXPECT_EQ(get32(out, 0), 0x00010000u);
        EXPECT_EQ(get16(out, 4), c.tables);
        EXPECT_EQ(get16(out, 6), c.searchRange) << c.tables;
        EXPECT_EQ(get16(out, 8), c.entrySelector) << c.tables;
        EXPECT_EQ(get16(out, 10), c.rangeShift) << c.tables;
    }
}

TEST(FontFileWriter, Cff2MakesAnOttoFile)
{
    std::stringstream io;
    std::istringstream none;
    ot::FontFile f(&none);
    std::string out = writeTables({{"CFF2", 10}}, io, f);
    EXPECT_EQ(out.substr(0, 4), "OTTO");
}

TEST(FontFileWriter, FixedOrderAlignmentAndChecksums)
{
    std::stringstream io;
    std::istringstream none;
    ot::FontFile f(&none);
    // The list is deliberately not in the expected layout order, and most sizes are not multiples
    // of four, so both sorting and padding have work to do.
    std::string out = writeTables({{"STAT", 5}, {"DSIG", 8}, {"name", 37}, {"kern", 3}, {"CFF ", 11},
                                   {"loca", 6}, {"glyf", 40}},
                                  io, f);
    // Records are in tag order; tables are laid out in the fixed order.
    std::vector<std::string> tags;
    // Keyed by offset, so iterating gives the physical order of the tables whatever the order of
    // their records.
    std::map<uint32_t, std::string> byOffset;
    unsigned n = get16(out, 4);
    for (unsigned i = 0; i < n; ++i) {
        // The header takes 12 bytes and each record 16: tag, checksum at 4, offset at 8, length at
        // 12.
        size_t r = 12 + 16 * i;
        std::string tag = out.substr(r, 4);
        tags.push_back(tag);
        uint32_t off = get32(out, r + 8), len = get32(out, r + 12), sum = get32(out, r + 4);
        EXPECT_EQ(off % 4, 0u) << tag;
        // The directory holds the unpadded length, while the checksum covers the padding too; a
        // length of 37 rounds up to 40.
        std::string padded = out.substr(off, (len + 3) / 4 * 4);
        // The checksum of head is defined with its adjustment field taken as zero, but the file
        // already holds the final adjustment, so a plain sum would differ.
        if (tag != "head") {
            EXPECT_EQ(sum, sumAll(padded)) << tag;
        }
        byOffset[off] = tag;
    }
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
    std::string order;
    for (auto const& e : byOffset) order += e.second + ",";
    EXPECT_EQ(order, "head,glyf,loca,CFF ,kern,name,DSIG,STAT,");
    // The whole file with the adjustment sums to the magic number.
    EXPECT_EQ(sumAll(out), 0xB1B0AFBAu);
    // A 37-byte table is padded to 40 and the next table starts after the padding.
    ot::Table* name = f.getTable(ot::Tag("name"), false);
    EXPECT_EQ(name->length, 37u);
    EXPECT_EQ(out.substr(name->offset + 37, 3), std::string(3, '\0'));
    EXPECT_EQ(f.getTable(ot::Tag("DSIG"), false)->offset, name->offset + 40);
}

TEST(FontFileWriter, InputOrderPutsNewTablesFirst)
{
    // "zzzz" before "aaaa" tells the input order apart from a sort by tag. The two bytes of "aaaa"
    // make the writer pad the end of the file, which the final sum relies on.
    std::string src = makeSfnt({{"head", headTable()}, {"zzzz", "old!"}, {"aaaa", "xy"}});
    std::istringstream is(src);
    ot::FontFile f(&is);
    f.loadTableDirectory();
    f.addTable(new ot::tBinary(ot::Tag("STAT"), "stat"));
    std::stringstream io;
    f.setOutStream(&io);
    f.writeTableDirectory(false);
    std::string out = io.str();
    std::map<uint32_t, std::string> byOffset;
    for (unsigned i = 0; i < 4; ++i) byOffset[get32(out, 12 + 16 * i + 8)] = out.substr(12 + 16 * i, 4);
    std::string order;
    for (auto const& e : byOffset) order += e.second + ",";
    EXPECT_EQ(order, "STAT,head,zzzz,aaaa,");
    EXPECT_EQ(sumAll(out), 0xB1B0AFBAu);
}

TEST(FontFileWriter, RealFontCopiedThroughKeepsItsTablesForFontTools)
{
    std::string path = "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf";
    std::ifstream is(path, std::ios::binary);
    ot::FontFile f(&is);
    f.loadTableDirectory();
    std::stringstream io;
    f.setOutStream(&io);
    f.writeTableDirectory(false);
    // The process id keeps test processes running at the same time from overwriting each other's
    // file.
    std::string out = testing::TempDir() + std::to_string(::getpid()) + "_copied_through.ttf";
    writeFile(out, io.str());
    // With checkChecksums=2 fontTools raises an error on a wrong checksum instead of logging it.
    // head is left out of the byte comparison because its adjustment may change. In Python & binds
    // tighter than ==, so the sum is masked before it is compared.
    std::string verdict = python("from fontTools.ttLib import TTFont\n"
                                 "a = TTFont('" + path + "'); b = TTFont('" + out + "', checkChecksums=2)\n"
                                 "same = all(a.reader[t] == b.reader[t] for t in a.reader.keys() if t != 'head')\n"
                                 "print(sorted(a.reader.keys()) == sorted(b.reader.keys()), same)\n"
                                 "data = open('" + out + "', 'rb').read()\n"
                                 "import struct\n"
                                 "data += b'\\0' * (-len(data) % 4)\n"
                                 "print(sum(struct.unpack('>%dI' % (len(data) // 4), data)) & 0xFFFFFFFF == 0xB1B0AFBA)\n");
    EXPECT_EQ(verdict, "True True\nTrue\n");
    std::string ots = "ots-sanitize " + out + " " + out + ".ots >/dev/null 2>&1";
    EXPECT_EQ(std::system(ots.c_str()), 0);
}

namespace {

// A table whose writing fails half-way, after some bytes are out.
class FailingTable : public ot::Table {
public:
    // A negative value makes put throw std::runtime_error; other values are thrown as the code of
    // an ot::Exception.
    int code;
    FailingTable(char const* t, int c) : code(c)
    {
        tag = ot::Tag(t);
        state = StateRecalculated;
    }
    bool prepare() override { return true; }
    void put(ot::Stream* s) override
    {
        output(s)->ul(0x12345678u);
        if (code < 0) throw std::runtime_error("broken");
        throw ot::Exception(code);
    }
};

} // namespace

TEST(FontFileWriter, ATableThatCannotBeWrittenFailsTheFileWithItsCode)
{
    std::stringstream io;
    std::istringstream none;
    ot::FontFile f(&none);
    f.setStreams(&io);
    f.addTable(ot::Tag("head"));
    f.addTable(new ot::tBinary(ot::Tag("name"), "name data"));
    f.addTable(new FailingTable("OS/2", 41));
    for (ot::Table* t : f.tables) t->file = &f;
    try {
        f.writeTableDirectory(true);
        // Reached only if nothing was thrown; FAIL also returns from the test, so the second half
        // is then skipped.
        FAIL() << "a file without its OS/2 table was written as a success";
    } catch (ot::Exception const& e) {
        EXPECT_EQ(e.code, 41);
    }

    std::stringstream io2;
    ot::FontFile g(&none);
    g.setStreams(&io2);
    g.addTable(ot::Tag("head"));
    // The code -1 selects the std::runtime_error branch: an exception of a foreign type must also
    // leave writeTableDirectory instead of being swallowed.
    g.addTable(new FailingTable("post", -1));
    for (ot::Table* t : g.tables) t->file = &g;
    EXPECT_THROW(g.writeTableDirectory(true), std::runtime_error);
}

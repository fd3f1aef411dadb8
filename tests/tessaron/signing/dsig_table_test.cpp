// The DSIG table's layout, read back by our reader and by fontTools.
#include "tessaron/signing/Dsig.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Serialises into a string stream through ot::Stream, so the result may hold zero bytes. The table
// is taken by non-const reference because put() changes its state, and that change is checked on
// each call.
std::string written(ot::tDsig& t)
{
    std::ostringstream os;
    ot::Stream s(&os);
    t.put(&s);
    EXPECT_EQ(t.state, ot::Table::StateWritten);
    return os.str();
}

ot::tDsig readBack(std::string const& bytes)
{
    std::istringstream is(bytes);
    ot::Stream s(&is);
    ot::tDsig t;
    // A table inside a font gets this length from the table directory; here the whole string is
    // the table.
    t.length = static_cast<uint32_t>(bytes.size());
    t.get(&s);
    return t;
}

ot::SignatureRecord record(std::string const& bytes, uint32_t format = 1)
{
    ot::SignatureRecord r;
    r.format = format;
    r.signature.assign(bytes.begin(), bytes.end());
    return r;
}

} // namespace

TEST(DsigTable, EmptyTableIsTheHeaderAlone)
{
    ot::tDsig t;
    EXPECT_EQ(t.state, ot::Table::StateInitialised);
    // The explicit count of 8 keeps the embedded zeros: version 1 in four bytes, no signatures in
    // two, flag 1 in two.
    EXPECT_EQ(written(t), std::string("\0\0\0\1\0\0\0\1", 8));
}

TEST(DsigTable, LayoutOfOneAndTwoRecords)
{
    ot::tDsig one;
    one.records.push_back(record("abc"));
    std::string b = written(one);
    ASSERT_EQ(b.size(), 32u); // 20 + 8 + 3, padded
    // Format 1, block length 0x0b = 11 (8 + 3, without the padding byte), offset 0x14 = 20, just
    // after the 8-byte header and one 12-byte record.
    EXPECT_EQ(b.substr(8, 12), std::string("\0\0\0\1\0\0\0\x0b\0\0\0\x14", 12));
    // Four zero bytes, the signature length, then the signature. \3 is octal because \x03 would
    // take the letters abc as further hex digits.
    EXPECT_EQ(b.substr(20, 11), std::string("\0\0\0\0\0\0\0\3abc", 11));
    EXPECT_EQ(b[31], 0);

    ot::tDsig two;
    two.records.push_back(record("12345", 2));
    two.records.push_back(record("1234567"));
    b = written(two);
    ASSERT_EQ(b.size(), 60u);
    // Blocks follow one another without padding: the first starts at 8 + 2 * 12 = 32 and takes 13
    // bytes, so the second starts at 45 (0x2d), takes 15 and ends at 60.
    EXPECT_EQ(b.substr(8, 24), std::string("\0\0\0\1\0\0\0\x0d\0\0\0\x20\0\0\0\1\0\0\0\x0f\0\0\0\x2d", 24));

    ot::tDsig back = readBack(b);
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.records[0].format, 1u); // written as format 1 whatever was held
    EXPECT_EQ(back.records[0].offset, 32u);
    EXPECT_EQ(std::string(back.records[1].signature.begin(), back.records[1].signature.end()), "1234567");
    EXPECT_EQ(back.state, ot::Table::StateLoaded);
}

TEST(DsigTable, ReadingRefusesWhatItCannotUse)
{
    // Gives the exception's code, or 0 when the bytes were accepted, so a table read without
    // complaint fails the comparisons below.
    auto code = [](std::string const& bytes) {
        try {
            readBack(bytes);
        } catch (ot::Exception const& e) {
            return e.code;
        }
        return 0;
    };
    EXPECT_EQ(code(std::string("\0\0\0\0\0\0\0\0", 8)), 8);
    EXPECT_EQ(code(std::string("\0\0\0\2\0\0\0\0", 8)), 8);
    // A block claiming a signature far longer than the table is refused before any allocation.
    std::string huge("\0\0\0\1\0\1\0\1\0\0\0\1\0\0\0\x08\0\0\0\x14\0\0\0\0\x7f\xff\xff\xff", 28);
    // The record itself fits, since offset 20 plus length 8 is the 28 bytes given; only the length
    // inside the block is too large.
    EXPECT_EQ(code(huge), 2);
    // More records than the table can hold.
    EXPECT_EQ(code(std::string("\0\0\0\1\xff\xff\0\1", 8)), 2);
    // A zero-length signature reads nothing.
    std::string empty("\0\0\0\1\0\1\0\1\0\0\0\1\0\0\0\x08\0\0\0\x14\0\0\0\0\0\0\0\0", 28);
    ot::tDsig t = readBack(empty);
    ASSERT_EQ(t.records.size(), 1u);
    EXPECT_TRUE(t.records[0].signature.empty());
}

TEST(DsigTable, ReadingFewerRecordsDropsTheRest)
{
    ot::tDsig one;
    one.records.push_back(record("xy"));
    std::string b = written(one);
    std::istringstream is(b);
    ot::Stream s(&is);
    ot::tDsig t;
    // Two stale entries must go: reading replaces the list instead of adding to it or overwriting
    // its start.
    t.records.resize(3);
    t.get(&s);
    EXPECT_EQ(t.records.size(), 1u);
}

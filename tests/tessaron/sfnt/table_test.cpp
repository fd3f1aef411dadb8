// The table base: load states, preparation, the plain copy, and raw-byte tables.
#include "sfnt_test_util.h"

#include "tessaron/sfnt/BinaryTable.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Table.h"

#include <gtest/gtest.h>

#include <sstream>

using sfnttest::codeOf;

namespace {

// Counts the pieces the plain copy writes.
class CountingBuf : public std::stringbuf {
public:
    std::vector<std::streamsize> pieces;

protected:
    // std::ostream::write hands its block to the buffer in one xsputn call, so the recorded sizes
    // show how the copy was split. The base class still stores the bytes, which lets str() check
    // the content too.
    std::streamsize xsputn(char const* s, std::streamsize n) override
    {
        pieces.push_back(n);
        return std::stringbuf::xsputn(s, n);
    }
};

} // namespace

TEST(Table, PrepareFollowsTheLoadState)
{
    // A table already written counts as prepared, and its state does not move.
    ot::Table written;
    written.state = ot::Table::StateWritten;
    EXPECT_TRUE(written.prepare());
    EXPECT_EQ(written.state, ot::Table::StateWritten);

    // This table has neither data nor a font file behind it, so preparing it fails and leaves it
    // new.
    ot::Table fresh;
    fresh.tag = ot::Tag("zzzz");
    EXPECT_FALSE(fresh.prepare());
    EXPECT_EQ(fresh.state, ot::Table::StateNew);

    // The base class cannot interpret raw data, so it refuses and stays in memory. tBinary,
    // started from the same state, succeeds by taking rawData over into bytes.
    ot::Table inMemory;
    inMemory.rawData = "abcd";
    inMemory.state = ot::Table::StateInMemory;
    EXPECT_FALSE(inMemory.prepare());
    EXPECT_EQ(inMemory.state, ot::Table::StateInMemory);

    ot::tBinary bin;
    bin.rawData = "abcdef";
    bin.length = 6;
    bin.state = ot::Table::StateInMemory;
    EXPECT_TRUE(bin.prepare());
    EXPECT_EQ(std::string(bin.bytes.begin(), bin.bytes.end()), "abcdef");
}

TEST(Table, PlainCopyMovesPiecesOfAtMost4096Bytes)
{
    struct Case {
        uint32_t length;
        std::vector<std::streamsize> pieces;
    } cases[] = {{10000, {4096, 4096, 1808}}, {100, {100}}, {0, {}}};
    // A length of 10000 splits into 4096 + 4096 + 1808; a length of 0 must produce no write at
    // all, not an empty one.
    for (auto const& c : cases) {
        // The source is longer than offset 16 plus the largest length, so no case runs out of
        // input. The pattern changes from byte to byte, so a copy started at the wrong offset
        // would not match.
        std::string src(12000, '\0');
        for (size_t i = 0; i < src.size(); ++i) src[i] = char(i * 7);
        std::istringstream is(src);
        ot::FontFile f(&is);
        ot::Table* t = f.addTable(ot::Tag("zzzz"));
        t->offset = 16;
        t->length = c.length;
        t->state = ot::Table::StateInFile;
        CountingBuf buf;
        std::ostream os(&buf);
        ot::Stream out(&os);
        t->put(&out);
        EXPECT_EQ(buf.pieces, c.pieces) << c.length;
        EXPECT_EQ(buf.str(), src.substr(16, c.length));
        // The plain copy leaves the table in the file state and does not mark it as written.
        EXPECT_EQ(t->state, ot::Table::StateInFile);
    }
}

TEST(Table, PlainCopyErrors)
{
    ot::Table orphan;
    // The orphan belongs to no font file and also gets a null stream. Code 3 shows that the
    // missing source is reported first; a table with a source and a null stream gives 6 below.
    orphan.state = ot::Table::StateInFile;
    EXPECT_EQ(codeOf([&] { orphan.put(nullptr); }), 3);

    std::istringstream is("x");
    ot::FontFile f(&is);
    ot::Table* t = f.addTable(ot::Tag("zzzz"));
    // An initialised table has nothing in the file to copy, so the state alone brings code 5, even
    // with a working stream.
    t->state = ot::Table::StateInitialised;
    std::ostringstream os;
    ot::Stream out(&os);
    EXPECT_EQ(codeOf([&] { t->put(&out); }), 5);
    t->state = ot::Table::StateInFile;
    EXPECT_EQ(codeOf([&] { t->put(nullptr); }), 6);
}

TEST(BinaryTable, WritesItsBytesAndAligns)
{
    ot::tBinary t(ot::Tag("prep"), "123456");
    EXPECT_EQ(t.state, ot::Table::StateLoaded);
    std::ostringstream os;
    ot::Stream out(&os);
    t.put(&out);
    t.putTail(&out);
    // Six bytes are padded with two zeros to the next multiple of four. The explicit length 8 is
    // needed because the literal would otherwise end at its first zero.
    EXPECT_EQ(os.str(), std::string("123456\0\0", 8));
    EXPECT_EQ(t.state, ot::Table::StateWritten);

    ot::tBinary empty;
    std::ostringstream bad;
    // The table has no bytes, so the error must come from looking at the stream and not from a
    // write that fails.
    bad.setstate(std::ios::failbit);
    ot::Stream badOut(&bad);
    EXPECT_EQ(codeOf([&] { empty.put(&badOut); }), 6);
}

TEST(BinaryTable, GetFailsOnAShortInput)
{
    std::istringstream is("..abc");
    ot::Stream in(&is);
    ot::tBinary t;
    // Offset 2 skips the two dots and leaves three bytes, so asking for five fails.
    t.offset = 2;
    t.length = 5;
    int code = 0;
    try {
        t.get(&in);
    } catch (ot::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 2);
    EXPECT_NE(t.state, ot::Table::StateLoaded);
    // The same stream is used again after running into its end. A length that fits must then load
    // normally, so the failed read may not leave the stream stuck.
    t.length = 3;
    t.get(&in);
    EXPECT_EQ(std::string(t.bytes.begin(), t.bytes.end()), "abc");
}

TEST(BinaryTable, SetDataKeepsTheState)
{
    ot::tBinary t;
    // Setting data never changes the state, whether the table is new or still in the file; a
    // caller that wants another state has to set it.
    t.setData({'a', 'b'});
    EXPECT_EQ(t.state, ot::Table::StateNew);
    t.state = ot::Table::StateInFile;
    t.setData({'c'});
    EXPECT_EQ(t.state, ot::Table::StateInFile);
}

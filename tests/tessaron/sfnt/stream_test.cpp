// The big-endian stream, tags and fixed-point numbers.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Fixed.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/sfnt/Tag.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <thread>

namespace {

// Checks ot::Stream, ot::Tag, the fixed-point types and the text of ot::Exception on small
// in-memory streams, without any font file. Input is spelled out byte by byte with bytes, and
// output is compared in the same form, so the byte order is visible in each test. Failures are
// compared by code through codeOf, where -1 stands for no exception: 2 is expected for reading and
// 6 for writing.
int codeOf(std::function<void()> f)
{
    try {
        f();
    } catch (ot::Exception const& e) {
        return e.code;
    }
    return -1;
}

std::string bytes(std::initializer_list<int> v)
{
    std::string s;
    for (int c : v) s.push_back(static_cast<char>(c));
    return s;
}

} // namespace

TEST(Stream, ReadsBigEndianValues)
{
    // The sixteen bytes split into 2 + 2 + 3 + 4 + 4 + 1, one group for each call below. Values
    // with the top bit set show which calls are signed: FF FE reads as -2 through s, while 81 02
    // stays positive through us.
    std::istringstream is(bytes({0x81, 0x02, 0xFF, 0xFE, 0x01, 0x02, 0x03, 0x80, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFE, 0x7F}));
    ot::Stream s(&is);
    EXPECT_EQ(s.us(), 0x8102);
    EXPECT_EQ(s.s(), -2);
    EXPECT_EQ(s.u24(), 0x010203u);
    EXPECT_EQ(s.ul(), 0x80000001u);
    EXPECT_EQ(s.l(), -2);
    EXPECT_EQ(s.b(), 0x7F);
}

TEST(Stream, ReadsPastTheEndFailUntilSeek)
{
    // Every width, and a read that starts right at the end: missing bytes never pass for zeros.
    struct Case {
        char const* what;
        std::function<void(ot::Stream&)> read;
    } cases[] = {
        {"b", [](ot::Stream& s) { s.b(); }},
        {"us", [](ot::Stream& s) { s.us(); }},
        {"u24", [](ot::Stream& s) { s.u24(); }},
        {"ul", [](ot::Stream& s) { s.ul(); }},
        {"read", [](ot::Stream& s) { char buf[3]; s.read(buf, 3); }},
    };
    for (auto const& c : cases) {
        std::istringstream is(bytes({0x12, 0x34}));
        ot::Stream s(&is);
        // Reads of one or two bytes would succeed at the start, so for them the stream is first
        // moved to its end. The wider reads start at 0 and run out part way.
        if (std::string(c.what) == "b" || std::string(c.what) == "us") s.us();
        EXPECT_EQ(codeOf([&] { c.read(s); }), 2) << c.what;
        // The failure sticks: a one-byte read after it must fail as well, until seekg clears the
        // state.
        EXPECT_EQ(codeOf([&] { s.b(); }), 2) << c.what;
        s.seekg(0);
        EXPECT_EQ(s.us(), 0x1234) << c.what;
    }
}

TEST(Stream, MissingSidesThrowTheirCodes)
{
    // A stream with neither an input nor an output side: reading and seekg give 2, writing, seekp
    // and putTail give 6.
    ot::Stream s;
    EXPECT_EQ(codeOf([&] { s.b(); }), 2);
    EXPECT_EQ(codeOf([&] { s.ul(); }), 2);
    EXPECT_EQ(codeOf([&] { s.seekg(0); }), 2);
    char buf[1];
    EXPECT_EQ(codeOf([&] { s.read(buf, 1); }), 2);
    EXPECT_EQ(codeOf([&] { s.us(uint16_t(1)); }), 6);
    EXPECT_EQ(codeOf([&] { s.seekp(0); }), 6);
    EXPECT_EQ(codeOf([&] { s.putTail(); }), 6);
    std::ostringstream bad;
    // Here the output side exists but refuses the write, and the code is the same as for a missing
    // one.
    bad.setstate(std::ios::badbit);
    ot::Stream o(&bad);
    EXPECT_EQ(codeOf([&] { o.ul(uint32_t(1)); }), 6);
}

TEST(Stream, WritesBigEndianAndAligns)
{
    std::ostringstream os;
    ot::Stream s(&os);
    s.us(uint16_t(0x0102));
    s.s(int16_t(-1));
    // Only the low 24 bits are written, so AA is dropped and BB CC DD remains.
    s.u24(uint32_t(0xAABBCCDD));
    s.l(int32_t(-2));
    s.b(uint8_t(9));
    s.b(uint8_t(8));
    s.b(uint8_t(7));
    s.b(uint8_t(6));
    EXPECT_EQ(os.str(), bytes({1, 2, 0xFF, 0xFF, 0xBB, 0xCC, 0xDD, 0xFF, 0xFF, 0xFF, 0xFE, 9, 8, 7, 6}));
    // Fifteen bytes have been written so far, so one zero brings the size to 16.
    s.putTail();
    EXPECT_EQ(os.str().size(), 16u);
    s.putTail(); // at a multiple of four: nothing
    EXPECT_EQ(os.str().size(), 16u);
    s.b(uint8_t(1));
    s.putTail(); // at 17: three zero bytes
    EXPECT_EQ(os.str().substr(16), bytes({1, 0, 0, 0}));
}

TEST(Stream, ReadWriteStreamReadsBackWhatWasWritten)
{
    std::stringstream io;
    ot::Stream s(&io);
    s.ul(uint32_t(0xDEADBEEF));
    s.seekg(0);
    EXPECT_EQ(s.ul(), 0xDEADBEEFu);
}

TEST(Tag, SetCompareAndText)
{
    // Short tags are filled up with blanks and long ones cut to four characters, so "cvt" becomes
    // "cvt " and "glyphs" becomes "glyp".
    struct Case {
        char const* in;
        char const* text;
    } cases[] = {{"", "    "}, {"cvt", "cvt "}, {"head", "head"}, {"glyphs", "glyp"}};
    for (auto const& c : cases) {
        ot::Tag t(c.in);
        EXPECT_EQ(std::string(t), c.text) << c.in;
        EXPECT_EQ(std::string(t).size(), 4u);
    }
    std::istringstream is("OTTO");
    ot::Stream s(&is);
    ot::Tag t;
    t.get(s);
    EXPECT_TRUE(t.compare("OTTO"));
    EXPECT_FALSE(t.compare("OTT "));
    EXPECT_STREQ(t.getText(), "OTTO");
}

TEST(Tag, OrdersByteByByte)
{
    // The order is that of the character codes, where capitals come before small letters: "OS/2"
    // sorts before "cmap", unlike in a dictionary.
    EXPECT_LT(ot::Tag("GDEF"), ot::Tag("GPOS"));
    EXPECT_LT(ot::Tag("GPOS"), ot::Tag("OS/2"));
    EXPECT_LT(ot::Tag("OS/2"), ot::Tag("cmap"));
    EXPECT_GT(ot::Tag("cmap"), ot::Tag("OS/2"));
}

TEST(Tag, GetTextIsPerThread)
{
    ot::Tag a("head");
    // The pointer is kept while another thread asks for the text of a different tag. With one
    // buffer shared by all threads it would now read "glyf"; the join makes sure that the other
    // call has finished before the comparison.
    char const* mine = a.getText();
    std::thread([] { ot::Tag("glyf").getText(); }).join();
    EXPECT_STREQ(mine, "head");
}

TEST(Tag, PutWritesTheFourBytesAndGetAtOffsetAdvances)
{
    std::stringstream io;
    ot::Stream s(&io);
    ot::Tag("name").put(s);
    ot::Tag("OS/2").put(s);
    EXPECT_EQ(io.str(), "nameOS/2");
    // The offset points at the second tag, and get moves it on by the four bytes read, from 4 to
    // 8.
    unsigned off = 4;
    ot::Tag t;
    t.get(s, off);
    EXPECT_EQ(off, 8u);
    EXPECT_EQ(std::string(t), "OS/2");
}

TEST(Fixed, Conversions)
{
    EXPECT_EQ(ot::TTFixed(1.0).value, 0x00010000u);
    EXPECT_EQ(ot::TTFixed(0.5).value, 0x00008000u);
    // Negative values are in two's complement: -1.5 * 65536 = -98304, which is 0xFFFE8000 in 32
    // bits.
    EXPECT_EQ(ot::TTFixed(-1.5).value, 0xFFFE8000u);
    EXPECT_DOUBLE_EQ(ot::TTFixed::toDouble(0xFFFE8000u), -1.5);
    EXPECT_DOUBLE_EQ(ot::TTFixed::toDouble(0x00010000u), 1.0);
    // One is 1 << 14 here, so 1.0 gives 0x4000. The casts compare bit patterns, which keeps the
    // sign of the stored type out of the comparison.
    EXPECT_EQ(uint16_t(ot::F2_14(1.0).value), 0x4000);
    EXPECT_EQ(uint16_t(ot::F2_14(-1.0).value), 0xC000);
    EXPECT_EQ(uint16_t(ot::F2_14(-0.5).value), 0xE000);
    EXPECT_EQ(uint16_t(ot::F2_14(0.5).value), 0x2000);
    EXPECT_EQ(uint16_t(ot::F2_14(2.0).value), 0x8000); // wraps in 16 bits
}

TEST(Exception, SayWritesTheCode)
{
    testing::internal::CaptureStderr();
    ot::Exception(20).say();
    // The regression tests compare whole captured logs with this same line, so its wording and
    // final newline must not change.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error (OT exception): 20\n");
}

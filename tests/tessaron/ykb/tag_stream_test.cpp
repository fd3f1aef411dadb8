// The tagged record stream: head forms, primitives, searching, end-of-stream rules, CJK strings.
#include "tessaron/ykb/TagRead.h"
#include "tessaron/ykb/TagWrite.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>

#include <sstream>

namespace {

// Bytes go through unsigned char, so one above 0x7F indexes the digit table with 0 to 15 instead
// of a negative number. A space goes in only once some text exists, so the result has no leading
// or trailing blank: the two bytes 2 and 4 give "02 04".
std::string hexOf(std::string const& s)
{
    static char const* d = "0123456789ABCDEF";
    std::string h;
    for (unsigned char c : s) {
        if (!h.empty()) h += ' ';
        h += d[c >> 4];
        h += d[c & 15];
    }
    return h;
}

// Makes the legacy byte strings for the detection test by letting ICU convert UTF-8 into the named
// charset.
std::string encode(std::string const& utf8, char const* charset)
{
    // ICU calls return at once when the status already holds a failure, so it has to start at
    // zero.
    UErrorCode st = U_ZERO_ERROR;
    std::string out(utf8.size() * 4 + 8, '\0');
    int32_t n = ucnv_convert(charset, "UTF-8", &out[0], int32_t(out.size()), utf8.data(), int32_t(utf8.size()), &st);
    // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
    // function that returns a string.
    EXPECT_FALSE(U_FAILURE(st)) << charset;
    out.resize(size_t(n));
    return out;
}

} // namespace

// Both words of a head are little-endian. A length up to 65535 takes four bytes. From 65536 on,
// the top bit of the tag is set and the length takes four bytes of its own: 1236 is 0x04D4,
// written as D4 84, and 70000 is 0x11170, written as 70 11 01 00. The reader must strip that bit
// again, which the comparison with c.tag proves.
TEST(TagStream, HeadForms)
{
    struct Case {
        uint16_t tag;
        uint32_t length;
        char const* bytes;
    } const cases[] = {
        {1026, 5, "02 04 05 00"},
        {7, 65535, "07 00 FF FF"},
        {7, 65536, "07 80 00 00 01 00"},
        {1236, 70000, "D4 84 70 11 01 00"},
    };
    for (auto const& c : cases) {
        std::ostringstream os;
        ts::TagWrite w(&os);
        EXPECT_TRUE(w.putTag(c.tag, c.length));
        EXPECT_EQ(hexOf(os.str()), c.bytes) << c.tag << " " << c.length;
        std::istringstream is(os.str());
        ts::TagRead r(&is);
        uint16_t tag = 0;
        uint32_t length = 0;
        EXPECT_TRUE(r.getTag(tag, length));
        EXPECT_EQ(tag, c.tag);
        EXPECT_EQ(length, c.length);
    }
}

// The stream carries no type for a payload, so the reads below must follow the writes in the same
// order and with matching widths; one wrong width would shift every later head.
TEST(TagStream, RecordsAndPrimitivesRoundTrip)
{
    std::ostringstream os;
    ts::TagWrite w(&os);
    ASSERT_TRUE(w.putTagString(1026, "Hello"));
    // Four bytes of head and five of text: the string is stored without a terminator.
    EXPECT_EQ(hexOf(os.str()), "02 04 05 00 48 65 6C 6C 6F");
    ASSERT_TRUE(w.putTagString(9, ""));
    ASSERT_TRUE(w.putTagShort(10, -2));
    // A value above 32767 shows that us() does not extend the sign, as s() must for the -2 before
    // it.
    ASSERT_TRUE(w.putTagUShort(11, 0xBEEF));
    ASSERT_TRUE(w.putTagUL(12, 0xDEADBEEF));
    ASSERT_TRUE(w.putTagReal(13, -1.25));
    // putTag writes only the head, so the stated length has to equal what the next three calls
    // add: two four-byte values and one byte.
    ASSERT_TRUE(w.putTag(14, 4 + 4 + 1));
    w.l(-70000);
    w.ul(0x3FC00000); // 1.5 as a float
    w.b(0xAB);
    // The data begins with a zero byte, so its length is passed and not found by a terminator.
    ASSERT_TRUE(w.putTagData(15, "\0\1\2", 3));

    std::istringstream is(os.str());
    ts::TagRead r(&is);
    uint16_t tag = 0;
    uint32_t length = 0;
    std::string text;
    ASSERT_TRUE(r.getTag(tag, length));
    ASSERT_TRUE(r.getString(text, length, false));
    EXPECT_EQ(text, "Hello");
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(tag, 9);
    EXPECT_EQ(length, 0u);
    // A zero length succeeds and still replaces the text, which held "Hello" until here.
    EXPECT_TRUE(r.getString(text, 0, true));
    EXPECT_EQ(text, "");
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(r.s(), -2);
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(r.us(), 0xBEEF);
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(r.ul(), 0xDEADBEEFu);
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(r.r(), -1.25);
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(r.l(), -70000);
    EXPECT_EQ(r.f(), 1.5f);
    EXPECT_EQ(r.b(), 0xAB);
    ASSERT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(tag, 15);
    char buf[3] = {9, 9, 9};
    // A request for no bytes succeeds and leaves the buffer alone, so the 9 put there stays.
    EXPECT_TRUE(r.getData(buf, 0));
    EXPECT_EQ(buf[0], 9);
    ASSERT_TRUE(r.getData(buf, 3));
    EXPECT_EQ(std::string(buf, 3), std::string("\0\1\2", 3));
    // The end of the stream is the end tag.
    EXPECT_TRUE(r.getTag(tag, length));
    EXPECT_EQ(tag, ts::TagRead::kEndTag);
    EXPECT_EQ(length, 0u);
    // Reading a byte past the end gives 255 and not an error, so callers have to notice the end
    // through getTag.
    EXPECT_EQ(r.b(), 255);
}

TEST(TagStream, TruncatedHeadFailsWithTheEndTag)
{
    // The tag word 0x0402 (1026) is whole, but only half of the length word is there. The call
    // fails and reports tag 2 with length 0 in place of what it had read; the 77s show that both
    // outputs are written on failure.
    std::istringstream is(std::string("\x02\x04\x05", 3));
    ts::TagRead r(&is);
    uint16_t tag = 77;
    uint32_t length = 77;
    EXPECT_FALSE(r.getTag(tag, length));
    EXPECT_EQ(tag, 2);
    EXPECT_EQ(length, 0u);
    // A long head cut before its high length word fails too.
    std::istringstream cut(std::string("\x07\x80\x00\x00", 4));
    ts::TagRead c(&cut);
    EXPECT_FALSE(c.getTag(tag, length));
    EXPECT_EQ(tag, 2);
    // A reader on a null stream can be built, and its calls fail by returning false.
    ts::TagRead none(nullptr);
    EXPECT_FALSE(none.getTag(tag, length));
    std::string s = "x";
    EXPECT_FALSE(none.getString(s, 3, false));
    EXPECT_FALSE(none.getData(&s[0], 1));
}

// After a match the reader stands where the next getTag finds the following record. The marker 300
// has no payload, so the record after its head is 102.
TEST(TagStream, SkipToTagPassesTheMatchingRecord)
{
    std::ostringstream os;
    ts::TagWrite w(&os);
    w.putTagString(100, "aaaa");
    w.putTagUL(101, 5);
    w.putTag(300, 0); // a marker record
    w.putTagUShort(102, 42);
    std::string const data = os.str();
    {
        std::istringstream is(data);
        ts::TagRead r(&is);
        // Starts at 99 so that the 0 checked below must have been written by skipToTag.
        uint32_t length = 99;
        ASSERT_TRUE(r.skipToTag(300, length));
        EXPECT_EQ(length, 0u);
        uint16_t tag = 0;
        ASSERT_TRUE(r.getTag(tag, length));
        EXPECT_EQ(tag, 102);
        EXPECT_EQ(r.us(), 42);
    }
    {
        std::istringstream is(data);
        ts::TagRead r(&is);
        uint32_t length = 0;
        // No record has tag 555, so the search walks over all four and returns false at the end of
        // the stream.
        EXPECT_FALSE(r.skipToTag(555, length));
    }
    {
        // A length that runs past the stream stops the search.
        std::istringstream is(std::string("\x05\x00\xFF\x00", 4));
        ts::TagRead r(&is);
        uint32_t length = 0;
        // The tag does match, but the head states 255 bytes and none follow, so a match alone is
        // not enough for success.
        EXPECT_FALSE(r.skipToTag(5, length));
    }
}

// The stated length is close to 4 GiB while three bytes exist. The call returns false yet leaves
// those three in the text, so a caller that ignores the result works with a cut string.
TEST(TagStream, StringOfAStatedLengthLongerThanTheStream)
{
    std::istringstream is(std::string("abc"));
    ts::TagRead r(&is);
    std::string text;
    EXPECT_FALSE(r.getString(text, 0xFFFFFFF0u, false));
    EXPECT_EQ(text, "abc");
}

// With detection on, text in four East Asian charsets must come back as UTF-8. Pure ASCII and the
// single-byte accented text must come back byte for byte, which means the result is not always
// valid UTF-8: 0xE9 stays a lone 0xE9.
TEST(TagStream, LegacyCjkStringsBecomeUtf8)
{
    std::string const japanese = "これは日本語の文章です。フォントの名前を書きます。";
    std::string const korean = "이것은 한국어 문장입니다. 글꼴 이름을 적습니다.";
    std::string const chinese = "这是一个中文句子。我们在这里写字体的名称。";
    struct Case {
        std::string bytes;
        std::string expected;
    } const cases[] = {
        {encode(japanese, "Shift_JIS"), japanese},
        {encode(japanese, "EUC-JP"), japanese},
        {encode(korean, "EUC-KR"), korean},
        {encode(chinese, "GB18030"), chinese},
        {"Plain ASCII name", "Plain ASCII name"},
        {"Caf\xE9 cr\xE8me br\xFBl\xE9e", "Caf\xE9 cr\xE8me br\xFBl\xE9e"},
    };
    for (auto const& c : cases) {
        std::ostringstream os;
        // The writer is a temporary that ends with this statement; the record lives on in os, from
        // which both readers below take their own copy.
        ts::TagWrite(&os).putTagString(1, c.bytes);
        std::istringstream is(os.str());
        ts::TagRead r(&is);
        uint16_t tag = 0;
        uint32_t length = 0;
        ASSERT_TRUE(r.getTag(tag, length));
        std::string text;
        ASSERT_TRUE(r.getString(text, length, true));
        EXPECT_EQ(text, c.expected) << hexOf(c.bytes);
        // Without detection the bytes come as they are.
        std::istringstream again(os.str());
        ts::TagRead plain(&again);
        plain.getTag(tag, length);
        plain.getString(text, length, false);
        EXPECT_EQ(text, c.bytes);
    }
}

// BER reading: levels, values, indefinite lengths and malformed input.
#include "tessaron/signing/ber.h"

#include <gtest/gtest.h>

#include <functional>

using namespace dsig;

namespace {

using Bytes = std::vector<unsigned char>;

// Returns the dsig error code, or 0 if nothing was thrown. A thrown int is not caught here, which
// is why the last test has its own try block.
int errorOf(std::function<void()> f)
{
    try {
        f();
    } catch (error const& e) {
        return e.code;
    }
    return 0;
}

// Puts a decoder over its own copy of the input. The order of the members matters: they are
// initialised as declared, ms points into bytes, and d reads from ms. The constructor also calls
// init, so a test can start with get_object at once.
struct Reader {
    Bytes bytes;
    MemoryStream ms;
    BER_decoder d;
    explicit Reader(Bytes b) : bytes(std::move(b)), ms(bytes.data(), static_cast<int>(bytes.size())), d(&ms) { d.init(); }
};

} // namespace

TEST(BerDecoder, DefiniteAndIndefiniteSequences)
{
    // The same sequence with the integer 5 inside, once with length 3 and once with an indefinite
    // length closed by two zero octets. Every call must give the same result for both.
    for (Bytes input : {Bytes{0x30, 0x03, 0x02, 0x01, 0x05}, Bytes{0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00}}) {
        Reader r(input);
        int tag, form;
        ASSERT_TRUE(r.d.get_object(tag, form));
        EXPECT_EQ(tag, 16);
        EXPECT_EQ(form, 1);
        // Moves down into the sequence, so the next get_object returns its first child.
        r.d.enter_object();
        ASSERT_TRUE(r.d.get_object(tag, form));
        EXPECT_EQ(tag, 2);
        EXPECT_EQ(form, 0);
        EXPECT_EQ(r.d.get_int(), 5);
        // False means that the level has no more objects; for the indefinite form this comes from
        // the two closing zeros.
        EXPECT_FALSE(r.d.get_object(tag, form));
        r.d.end_object();
        // After end_object the outer level has counted the whole object with its header and
        // closing zeros, 5 or 7 octets.
        EXPECT_EQ(r.d.level(0).consumed, static_cast<int>(input.size()));
        EXPECT_FALSE(r.d.get_object(tag, form));
    }
}

TEST(BerDecoder, EncodedCopyOfAnIndefiniteObject)
{
    Bytes input{0x30, 0x80, 0x02, 0x01, 0x05, 0x00, 0x00};
    Reader r(input);
    int tag, form;
    ASSERT_TRUE(r.d.get_object(tag, form));
    MemoryStream out;
    // The copy is taken octet for octet: the indefinite header and the closing zeros stay and are
    // not turned into a definite length.
    EXPECT_EQ(r.d.get_encoded_object(out), 7);
    EXPECT_EQ(Bytes(out.data, out.data + out.position), input);
    EXPECT_EQ(r.d.level(0).consumed, 7);
}

TEST(BerDecoder, Integers)
{
    // Values are signed, so FF is -1 and 128 needs a leading 00. Five octets do not fit an int, an
    // empty integer has no value, and an octet string is refused by its tag.
    struct Case {
        Bytes in;
        int want;
        int code;
    } const cases[] = {
        {{0x02, 0x01, 0xFF}, -1, 0},
        {{0x02, 0x02, 0x00, 0x80}, 128, 0},
        {{0x02, 0x04, 0x7F, 0xFF, 0xFF, 0xFF}, 0x7FFFFFFF, 0},
        {{0x02, 0x05, 1, 2, 3, 4, 5}, 0, errIntegerSize},
        {{0x02, 0x00}, 0, errIntegerSize},
        {{0x04, 0x01, 0x01}, 0, errWrongObject},
    };
    for (auto const& c : cases) {
        Reader r(c.in);
        int got = 0;
        EXPECT_EQ(errorOf([&] { got = r.d.get_int(); }), c.code);
        if (!c.code) EXPECT_EQ(got, c.want);
    }
}

TEST(BerDecoder, BigIntegersLeastSignificantFirst)
{
    {
        Reader r({0x02, 0x02, 0x00, 0x80});
        // A null buffer returns the number of octets and leaves the object in place, so the next
        // call can read it.
        EXPECT_EQ(r.d.get_big_int(nullptr, 0), 2);
        unsigned char buf[4];
        EXPECT_EQ(r.d.get_big_int(buf, 4), 2);
        // The octets come out reversed, and the rest of the buffer is filled with the sign: zeros
        // here, FF for the negative 0x80 below.
        EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0x80, 0x00, 0x00, 0x00}));
    }
    {
        Reader r({0x02, 0x01, 0x80});
        unsigned char buf[3];
        r.d.get_big_int(buf, 3);
        EXPECT_EQ(Bytes(buf, buf + 3), (Bytes{0x80, 0xFF, 0xFF}));
    }
    {
        Reader r({0x02, 0x02, 0x00, 0x80});
        // The leading 00 counts as well, so the value 128 does not fit a one-byte buffer.
        unsigned char buf[1];
        EXPECT_EQ(errorOf([&] { r.d.get_big_int(buf, 1); }), errBufferTooSmall);
    }
}

TEST(BerDecoder, ChildRunningPastItsParent)
{
    // The sequence holds 3 octets, but its child needs a header of 2 and 5 of content. The buffer
    // does contain them all, so it is the parent's length that sets the limit.
    Reader r({0x30, 0x03, 0x04, 0x05, 0x01, 0x02, 0x03, 0x04, 0x05});
    int tag, form;
    r.d.get_object(tag, form);
    r.d.enter_object();
    EXPECT_EQ(errorOf([&] { r.d.get_object(tag, form); }), errObjectTooLong);
    // The outermost level is the buffer itself.
    Reader top({0x04, 0x05, 0x01});
    EXPECT_EQ(errorOf([&] { top.d.get_object(tag, form); }), errObjectTooLong);
}

TEST(BerDecoder, BitStrings)
{
    {
        Reader r({0x03, 0x03, 0x00, 0xAB, 0xCD});
        // The first content octet gives the number of unused bits at the end and is not part of
        // the data. With 0 unused, two octets give 16 bits; with 4 unused, the single octet below
        // gives 4.
        EXPECT_EQ(r.d.get_bit_string(nullptr, 0), 16);
        unsigned char buf[2];
        EXPECT_EQ(r.d.get_bit_string(buf, 2), 16);
        EXPECT_EQ(Bytes(buf, buf + 2), (Bytes{0xAB, 0xCD}));
        EXPECT_EQ(r.d.level(0).consumed, 5);
    }
    {
        Reader r({0x03, 0x02, 0x04, 0xF0});
        unsigned char buf[1];
        EXPECT_EQ(r.d.get_bit_string(buf, 1), 4);
    }
    // Empty content lacks the octet for the unused bits, and 8 unused bits are more than the 7 an
    // octet can leave over.
    for (Bytes bad : {Bytes{0x03, 0x00}, Bytes{0x03, 0x02, 0x08, 0xFF}}) {
        Reader r(bad);
        unsigned char buf[2];
        EXPECT_EQ(errorOf([&] { r.d.get_bit_string(buf, 2); }), errBitString);
    }
}

TEST(BerDecoder, UtcTimes)
{
    // Wraps the text in a UTCTime header and returns the error code. The cases share one t, so a
    // value left from an earlier case would show.
    auto read = [](std::string text, ASN1_UTCTime& t) {
        Bytes in{0x17, static_cast<unsigned char>(text.size())};
        in.insert(in.end(), text.begin(), text.end());
        Reader r(in);
        return errorOf([&] { r.d.get_utc_time(t); });
    };
    ASN1_UTCTime t;
    ASSERT_EQ(read("991231235959Z", t), 0);
    EXPECT_EQ(t.year, 1999);
    EXPECT_EQ(t.month, 12);
    EXPECT_EQ(t.day, 31);
    EXPECT_EQ(t.hour, 23);
    EXPECT_EQ(t.minute, 59);
    EXPECT_EQ(t.second, 59);
    EXPECT_TRUE(t.has_seconds);
    ASSERT_EQ(read("3912312359Z", t), 0);
    EXPECT_EQ(t.year, 2039);
    EXPECT_FALSE(t.has_seconds);
    // The case before stored 59 here, so a time without seconds must reset the field to 0.
    EXPECT_EQ(t.second, 0);
    // Two-digit years up to 39 belong to 2000 and those from 40 to 1900, so 39 gives 2039 and 40
    // gives 1940.
    ASSERT_EQ(read("4001010000Z", t), 0);
    EXPECT_EQ(t.year, 1940);
    ASSERT_EQ(read("0001010000+0130", t), 0);
    EXPECT_EQ(t.tz_hour, 1);
    EXPECT_EQ(t.tz_minute, 30);
    ASSERT_EQ(read("0001010000-0500", t), 0);
    // A negative offset carries its sign in the hours.
    EXPECT_EQ(t.tz_hour, -5);
    EXPECT_EQ(t.tz_minute, 0);
    // Refused are a time without a zone, an offset without minutes, and a letter among the digits.
    EXPECT_EQ(read("00010100", t), errUtcTime);
    EXPECT_EQ(read("0001010000+01", t), errUtcTime);
    EXPECT_EQ(read("00a1010000Z", t), errUtcTime);
}

TEST(BerDecoder, NestingIsBounded)
{
    Bytes deep;
    // Builds 10000 nested indefinite sequences that are never closed. The end of such an object is
    // found only by going through its children, so both copying and skipping need a depth limit
    // and must end in an error before the stack runs out.
    for (int i = 0; i < 10000; ++i) {
        deep.push_back(0x30);
        deep.push_back(0x80);
    }
    Reader r(deep);
    int tag, form;
    ASSERT_TRUE(r.d.get_object(tag, form));
    MemoryStream out;
    EXPECT_EQ(errorOf([&] { r.d.get_encoded_object(out); }), errWrongObject);
    // A fresh reader is used because the failed copy stopped somewhere inside the first one.
    Reader s(deep);
    s.d.get_object(tag, form);
    EXPECT_EQ(errorOf([&] { s.d.next_object(); }), errWrongObject);
}

TEST(BerDecoder, NoLevelThrowsMinusTwo)
{
    Reader r({0x05, 0x00});
    int tag, form;
    r.d.get_object(tag, form);
    r.d.next_object();
    // This leaves the outermost level, so the decoder has no level to read from. The next
    // get_object throws the int -2, the same value as a bad DCOArray index.
    r.d.end_object();
    bool threw = false;
    try {
        r.d.get_object(tag, form);
    } catch (int code) {
        threw = code == -2;
    }
    EXPECT_TRUE(threw);
}

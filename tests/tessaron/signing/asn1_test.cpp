// DER headers, object identifiers, the ASN.1 objects and the byte streams of the signing library.
#include "tessaron/signing/asn1.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>

using namespace dsig;

namespace {

using Bytes = std::vector<unsigned char>;

// Encodes a header and also asks for its size with a null stream. Both calls must return the same
// number, because a size worked out in advance has to match what is later written.
Bytes header(int tag, int form, int length)
{
    MemoryStream ms;
    // MemoryStream serves as input and as output, so the cast is needed to pick the writing
    // overload of ASN1_object.
    int n = ASN1_object(static_cast<OutputStream*>(&ms), tag, form, length);
    EXPECT_EQ(n, ASN1_object(nullptr, tag, form, length));
    return Bytes(ms.data, ms.data + ms.position);
}

Bytes encoded(ASN1_Object& o)
{
    return encodeToBytes(o);
}

// Returns the code of a thrown dsig error, or 0 if nothing was thrown. Other exception types pass
// through and fail the test.
int errorOf(std::function<void()> f)
{
    try {
        f();
    } catch (error const& e) {
        return e.code;
    }
    return 0;
}

} // namespace

TEST(Asn1Header, LengthsAndTags)
{
    // Lengths up to 127 take one octet; longer ones get a count octet first, so 256 becomes 82 01
    // 00. Tags from 31 up follow 0x1F in base 128: 200 is 1 * 128 + 72, written 81 48. The form
    // fills the top three bits of the first octet, so form 1 with tag 16 gives 0x30 and form 5
    // with tag 0 gives 0xA0. The two form flags force the longer notation where the short one
    // would do.
    struct Case {
        int tag, form, length;
        Bytes want;
    } const cases[] = {
        {4, 0, 127, {0x04, 0x7F}},
        {4, 0, 128, {0x04, 0x81, 0x80}},
        {4, 0, 256, {0x04, 0x82, 0x01, 0x00}},
        {4, formLongLength, 5, {0x04, 0x81, 0x05}},
        {30, 0, 0, {0x1E, 0x00}},
        {31, 0, 0, {0x1F, 0x1F, 0x00}},
        {200, 0, 0, {0x1F, 0x81, 0x48, 0x00}},
        {16, 1, 3, {0x30, 0x03}},
        {0, 5, 2, {0xA0, 0x02}},
        {5, formHighTag, 0, {0x1F, 0x05, 0x00}},
        {4, 0, 0x1000000, {0x04, 0x84, 0x01, 0x00, 0x00, 0x00}},
    };
    for (auto const& c : cases) {
        EXPECT_EQ(header(c.tag, c.form, c.length), c.want) << c.tag << " " << c.length;
        // And it reads back.
        MemoryStream in(c.want.data(), static_cast<int>(c.want.size()));
        int tag, form, length;
        EXPECT_EQ(ASN1_object(static_cast<InputStream*>(&in), tag, form, length), static_cast<int>(c.want.size()));
        EXPECT_EQ(tag, c.tag);
        // The mask drops the flags that force a long notation: they steer only the writing and
        // cannot be read back.
        EXPECT_EQ(form, c.form & 7);
        EXPECT_EQ(length, c.length);
    }
}

TEST(Asn1Header, BadLengthsAreRefused)
{
    // Refused are five length octets, a four-octet length with its top bit set, which an int
    // cannot hold, and tag numbers that overflow: 90 80 80 80 00 would be 16 * 128^4, or 2^32.
    // Input that stops inside a header counts as reading past the end.
    struct Case {
        Bytes in;
        int code;
    } const cases[] = {
        {{0x04, 0x85, 1, 2, 3, 4, 5}, errLength},
        {{0x04, 0x84, 0x80, 0, 0, 0}, errLength},
        {{0x1F, 0x81, 0x81, 0x81, 0x81, 0x81, 0x00}, errBase128},
        {{0x1F, 0x90, 0x80, 0x80, 0x80, 0x00}, errBase128},
        {{0x04}, errReadPastEnd},
        {{0x04, 0x82, 0x01}, errReadPastEnd},
    };
    for (auto const& c : cases) {
        MemoryStream in(c.in.data(), static_cast<int>(c.in.size()));
        int tag, form, length;
        EXPECT_EQ(errorOf([&] { ASN1_object(static_cast<InputStream*>(&in), tag, form, length); }), c.code);
    }
    // A length octet of 0x80 alone means indefinite length. It is no error and is reported as -1.
    Bytes indefinite = {0x30, 0x80};
    MemoryStream in(indefinite.data(), 2);
    int tag, form, length;
    ASN1_object(static_cast<InputStream*>(&in), tag, form, length);
    EXPECT_EQ(length, -1);
}

TEST(Asn1Oid, EncodesDecodesAndPrints)
{
    ASN1_Oid oid("1.2.840.113549.1.7.2");
    // The first two components share an octet: 1 * 40 + 2 is 42, or 0x2A. The others are in base
    // 128 with the top bit set on all but the last octet, so 840 = 6 * 128 + 72 becomes 86 48.
    Bytes want = {0x06, 0x09, 0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x02};
    EXPECT_EQ(encoded(oid), want);
    ASN1_Oid back;
    MemoryStream in(want.data(), static_cast<int>(want.size()));
    EXPECT_EQ(back.decode(&in), 11);
    EXPECT_EQ(back.values, (std::vector<int32_t>{1, 2, 840, 113549, 1, 7, 2}));
    EXPECT_TRUE(back == "1.2.840.113549.1.7.2");
    EXPECT_FALSE(back == "1.2.840.113549.1.7.1");
    // A null buffer asks for the space needed, which is 20 characters and the final zero. A
    // 20-byte buffer is therefore refused with -1, and with 21 bytes the return value is the text
    // length without the zero.
    EXPECT_EQ(back.to_string(nullptr, 0), 21);
    char small[20];
    EXPECT_EQ(back.to_string(small, 20), -1);
    char text[21];
    EXPECT_EQ(back.to_string(text, 21), 20);
    EXPECT_STREQ(text, "1.2.840.113549.1.7.2");

    ASN1_Oid big("2.39.4294967295");
    // Puts the largest int32_t in the last component, to show that it survives encoding and
    // decoding unchanged.
    big.values[2] = 0x7FFFFFFF;
    Bytes round = encoded(big);
    MemoryStream in2(round.data(), static_cast<int>(round.size()));
    ASN1_Oid big2;
    big2.decode(&in2);
    EXPECT_EQ(big2.values, big.values);
}

TEST(Asn1Oid, UnencodableAndUnparsable)
{
    // The text is accepted by the constructor and refused only on encoding: "1.2" has too few
    // components, 3 is no valid first component, and 40 after a 1 would collide with the 40 *
    // first + second packing.
    for (char const* text : {"1.2", "3.1.1", "1.40.1"}) {
        ASN1_Oid oid(text);
        EXPECT_EQ(errorOf([&] { oid.encode(nullptr); }), errOidEncode) << text;
    }
    ASN1_Oid spaced;
    EXPECT_TRUE(spaced.from_string(" 1. 3.6"));
    EXPECT_EQ(spaced.values, (std::vector<int32_t>{1, 3, 6}));
    ASN1_Oid longComponent;
    // The 16-digit component makes the whole parse fail, and the values stay empty with no leading
    // part kept.
    EXPECT_FALSE(longComponent.from_string("1.1234567890123456.3"));
    EXPECT_TRUE(longComponent.values.empty());
    EXPECT_FALSE(longComponent.from_string(nullptr));
    ASN1_Oid empty;
    // Comparing with null gives false even for an empty identifier.
    EXPECT_FALSE(empty == nullptr);

    Bytes noContent = {0x06, 0x00};
    MemoryStream in(noContent.data(), 2);
    ASN1_Oid oid;
    EXPECT_EQ(errorOf([&] { oid.decode(&in); }), errWrongObject);
    // Components are counted by their last octets: an unfinished one at the end is not read.
    Bytes cut = {0x06, 0x02, 0x2A, 0x86};
    MemoryStream in2(cut.data(), 4);
    // All four octets are consumed although the last component is dropped, so whatever follows
    // would be read from the right place.
    EXPECT_EQ(oid.decode(&in2), 4);
    EXPECT_EQ(oid.values, (std::vector<int32_t>{1, 2}));
}

TEST(Asn1Objects, NullOctetRawSequence)
{
    ASN1_Null null;
    EXPECT_EQ(encoded(null), (Bytes{0x05, 0x00}));
    // A NULL must have length 0; one content octet is enough to refuse it.
    Bytes bad = {0x05, 0x01, 0x00};
    MemoryStream in(bad.data(), 3);
    EXPECT_EQ(errorOf([&] { null.decode(&in); }), errWrongObject);

    unsigned char three[] = {1, 2, 3};
    ASN1_Octet octet(three, 3);
    octet.tag = 9; // an octet string is always written as one
    EXPECT_EQ(encoded(octet), (Bytes{0x04, 0x03, 1, 2, 3}));

    ASN1_Sequence seq;
    seq.add(new ASN1_Null);
    seq.add(new ASN1_Oid("1.2.3"));
    // The pointer is kept because the raw object is changed after it joins the sequence. As
    // created it writes its three bytes with no header, so the content length is 2 + 4 + 3 = 9.
    auto* raw = new ASN1_RawObject(three, 3);
    seq.add(raw);
    EXPECT_EQ(encoded(seq), (Bytes{0x30, 0x09, 0x05, 0x00, 0x06, 0x02, 0x2A, 0x03, 1, 2, 3}));
    // With a tag and form set, the raw object gets a header of its own, 02 03. A tag of -1 on the
    // sequence does the opposite: its header is left out and only the children are written.
    raw->tag = 2;
    raw->form = 0;
    seq.tag = -1;
    EXPECT_EQ(encoded(seq), (Bytes{0x05, 0x00, 0x06, 0x02, 0x2A, 0x03, 0x02, 0x03, 1, 2, 3}));
}

TEST(Streams, MemoryStreamGrowsAndBorrowedOnesDoNot)
{
    MemoryStream ms;
    unsigned char ten[10] = {};
    ms.Write(ten, 10);
    // The first write allocates 16384 bytes at once, so size is the capacity and position the
    // number of bytes used. GetBuffer returns only the used ten and leaves the stream without a
    // buffer.
    EXPECT_EQ(ms.size, 16384);
    EXPECT_EQ(ms.position, 10);
    EXPECT_EQ(ms.GetBuffer().size(), 10u);
    EXPECT_EQ(ms.size, 0);

    unsigned char two[2];
    // A stream over the caller's memory may be filled to the last byte but never grows, so one
    // byte more is an error.
    MemoryStream fixed(two, 2);
    fixed.Write(ten, 2);
    EXPECT_EQ(errorOf([&] { fixed.Write(ten, 1); }), errMemoryFull);
    MemoryStream reader(ten, 10);
    reader.Read(two, 2);
    EXPECT_EQ(reader.Left(), 8);
    unsigned char nine[9];
    // Eight bytes are left, so a request for nine fails.
    EXPECT_EQ(errorOf([&] { reader.Read(nine, 9); }), errReadPastEnd);
}

TEST(Streams, FileStreamReadsToItsEnd)
{
    char path[] = "/tmp/signing-file-XXXXXX";
    int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "abcd", 4), 4);
    close(fd);
    FileStream f;
    f.Open(path);
    EXPECT_EQ(f.Left(), 4);
    char buf[4];
    f.Read(buf, 3);
    EXPECT_EQ(f.Left(), 1);
    EXPECT_FALSE(f.Eos());
    f.Read(buf, 1);
    EXPECT_TRUE(f.Eos());
    // Reading past the end of a file gives errFileIo, where a memory stream gives errReadPastEnd.
    // Writing to a file opened this way fails with the same code.
    EXPECT_EQ(errorOf([&] { f.Read(buf, 1); }), errFileIo);
    EXPECT_EQ(errorOf([&] { f.Write(buf, 1); }), errFileIo);
    std::remove(path);
    // The path has just been removed, so opening it again has to fail.
    EXPECT_EQ(errorOf([&] { f.Open(path); }), errFileOpen);
}

TEST(Streams, Base64TextDecodes)
{
    // Blanks and line breaks between characters are skipped, and the dash of a closing "-----END"
    // line ends the data like padding does. One "=" leaves two bytes of the last block and "=="
    // leaves one.
    struct Case {
        std::string text;
        std::string want;
    } const cases[] = {
        {"YWJj", "abc"},
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {" Y W\tJ\r\nj ", "abc"},
        {"YWJjZGVm\n-----END", "abcdef"},
        {"YQ==YWJj", "a"}, // nothing after a padded block
    };
    for (auto const& c : cases) {
        MemoryStream src(c.text.data(), static_cast<int>(c.text.size()));
        Base64InStream b64(&src);
        std::string got;
        // Reading one byte at a time checks that Eos is right in the middle of a three-byte block
        // too, not just between blocks.
        while (!b64.Eos()) {
            char ch;
            b64.Read(&ch, 1);
            got += ch;
        }
        EXPECT_EQ(got, c.want) << c.text;
        char ch;
        EXPECT_EQ(errorOf([&] { b64.Read(&ch, 1); }), errReadPastEnd);
    }
    // UTF-16 big-endian, with an odd trailing byte that is never read.
    std::string wide = std::string("\0Y\0W\0J\0j", 8) + "\x01";
    MemoryStream src(wide.data(), static_cast<int>(wide.size()));
    UniBase64InStream u(&src);
    char abc[3];
    u.Read(abc, 3);
    EXPECT_EQ(std::string(abc, 3), "abc");
    EXPECT_TRUE(u.Eos());
    // Only whole two-byte characters are taken, so the odd byte stays unread in the source stream.
    EXPECT_EQ(src.Left(), 1);
}

TEST(Containers, ArrayIndexAndKeptHolder)
{
    DCOArray<int> a;
    a.resize(3);
    bool threw = false;
    try {
        // A bad index throws a plain int, not a dsig error, so errorOf could not catch it.
        a[5];
    } catch (int code) {
        threw = code == -2;
    }
    EXPECT_TRUE(threw);
    a[0] = 1;
    a[1] = 2;
    a[2] = 3;
    // Removes the first two elements, and the third moves down to index 0.
    a.del(0, 2);
    EXPECT_EQ(a.count(), 1);
    EXPECT_EQ(a[0], 3);

    // Counts destructor calls through a pointer, so the count can still be read once the object is
    // gone.
    struct Probe {
        int* deleted;
        ~Probe() { ++*deleted; }
    };
    int deleted = 0;
    Probe* kept = new Probe{&deleted};
    {
        // The second argument makes this a kept object: the holders count references, but the last
        // one leaves it alone and the test deletes it. Without the argument, as with owned below,
        // the last holder deletes it.
        RefPtr<Probe> p(kept, true);
        RefPtr<Probe> q = p;
        EXPECT_EQ(q.refs(), 2);
    }
    EXPECT_EQ(deleted, 0);
    delete kept;
    EXPECT_EQ(deleted, 1);
    {
        RefPtr<Probe> owned(new Probe{&deleted});
    }
    EXPECT_EQ(deleted, 2);
}

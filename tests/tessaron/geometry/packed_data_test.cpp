// Packed glyph data: number forms, doubles, strings, growth and buffer ownership.
#include "tessaron/geometry/Packed.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using ts::Packed;

namespace {

// Copies what lies between the start of the buffer and the cursor, so the result stays valid after
// done().
std::vector<unsigned char> bytesOf(const Packed& p) { return std::vector<unsigned char>(p.data, p.cursor); }

} // namespace

// The first byte picks the form: 32 to 246 is v + 139 alone; 247 to 250 (positive) and 251 to 254
// (negative) take one more byte for magnitudes 108 to 1131; 255 is followed by four big-endian
// bytes. 1131 is stored as 250, 255, since (250 - 247) * 256 + 255 + 108 = 1131.
TEST(Packed, IntegerFormsAndTheirReadBack) {
    const struct {
        int v;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {0, {139}},          {107, {246}},       {-107, {32}},        {108, {247, 0}},
        {1131, {250, 255}},  {-108, {251, 0}},   {-1131, {254, 255}}, {1132, {255, 0, 0, 4, 108}},
        {-1, {138}},         {-1132, {255, 255, 255, 251, 148}},
        {std::numeric_limits<int>::min(), {255, 128, 0, 0, 0}},
        {std::numeric_limits<int>::max(), {255, 127, 255, 255, 255}},
    };
    for (const auto& c : cases) {
        Packed p;
        p.init(16);
        p.addInteger(c.v);
        EXPECT_EQ(bytesOf(p), c.bytes) << c.v;
        Packed r;
        std::vector<unsigned char> copy = bytesOf(p);
        r.attach(copy.data(), unsigned(copy.size()));
        EXPECT_EQ(r.getInteger(), c.v);
        EXPECT_EQ(r.room(), 0);
        EXPECT_EQ(r.getInteger(), 0) << "at the end";
        p.done();
    }
}

TEST(Packed, TruncatedNumberFormsReadMissingBytesAsZero) {
    unsigned char lone[] = {248};
    Packed r;
    r.attach(lone, 1);
    // The missing byte counts as 0: (248 - 247) * 256 + 0 + 108 = 364. In the same way 255, 0, 1
    // below becomes 0x00010000.
    EXPECT_EQ(r.getInteger(), 364);
    EXPECT_EQ(r.used(), 1);
    unsigned char cut[] = {255, 0, 1};
    r.attach(cut, 3);
    EXPECT_EQ(r.getInteger(), 1 << 16);
    EXPECT_EQ(r.used(), 3) << "never past the data";
    unsigned char low[] = {12};
    r.attach(low, 1);
    EXPECT_EQ(r.getInteger(), 12);
}

TEST(Packed, MixedContentRoundTripsByteForByte) {
    Packed p;
    // Starting at one byte forces growth in the middle of the writing.
    p.init(1);
    p.autoExpand = true;
    const unsigned char block[5] = {1, 2, 3, 254, 255};
    const std::vector<int> ints = {0, 5, -5, 200, -2000, 123456789, -123456789};
    for (int v : ints)
        p.addInteger(v);
    p.addDouble(3.14159);
    p.addDouble(-0.0);
    p.addString("abc");
    p.addString("");
    p.addBlock(block, 5);
    p.addByte(7);
    const std::vector<unsigned char> first = bytesOf(p);

    Packed r;
    std::vector<unsigned char> copy = first;
    // The data holds no type marks, so the reads must follow the order of the writes.
    r.attach(copy.data(), unsigned(copy.size()));
    for (int v : ints)
        EXPECT_EQ(r.getInteger(), v);
    EXPECT_EQ(r.getDouble(), 3.14159);
    // -0.0 == 0.0 is true, so a plain comparison would not notice a lost sign.
    EXPECT_TRUE(std::signbit(r.getDouble()));
    EXPECT_EQ(r.getString(), "abc");
    EXPECT_EQ(r.getString(), "");
    unsigned char got[5] = {};
    r.getBlock(got, 5);
    EXPECT_EQ(std::vector<unsigned char>(got, got + 5), std::vector<unsigned char>(block, block + 5));
    EXPECT_EQ(r.getByte(), 7);
    EXPECT_EQ(r.room(), 0);

    // Writing the read values again gives the same bytes.
    Packed again;
    again.init(0);
    again.autoExpand = true;
    for (int v : ints)
        again.addInteger(v);
    again.addDouble(3.14159);
    again.addDouble(-0.0);
    again.addString("abc");
    again.addString("");
    again.addBlock(block, 5);
    again.addByte(7);
    EXPECT_EQ(bytesOf(again), first);
    p.done();
    again.done();
}

TEST(Packed, StringBytesAndTheirLimits) {
    Packed p;
    p.init(4);
    p.addString("abc");
    // The length goes first in integer form, 3 + 139 = 142, and no terminator follows the
    // characters.
    EXPECT_EQ(bytesOf(p), (std::vector<unsigned char>{142, 97, 98, 99}));
    Packed r;
    std::vector<unsigned char> copy = bytesOf(p);
    r.attach(copy.data(), 4);
    EXPECT_EQ(r.getString(), "abc") << "ends exactly at the end of the data";
    // A length that runs past the data: empty, the length consumed.
    unsigned char bad[] = {150, 'x'};
    // 150 announces 11 characters but one is left. Only the length byte is consumed, so the cursor
    // then stands at 'x'.
    r.attach(bad, 2);
    EXPECT_EQ(r.getString(), "");
    EXPECT_EQ(r.used(), 1);
    p.done();
}

TEST(Packed, FixedBufferIgnoresWhatDoesNotFitAndGrowsWhenAllowed) {
    Packed p;
    p.init(4);
    for (unsigned char b = 1; b <= 5; ++b)
        p.addByte(b);
    EXPECT_EQ(bytesOf(p), (std::vector<unsigned char>{1, 2, 3, 4}));
    EXPECT_EQ(p.size, 4u);
    p.addInteger(2000); // does not fit: not written, the cursor stays
    EXPECT_EQ(p.used(), 4);
    // Eight bytes move the cursor from 4 to 12, beyond the four-byte buffer, so bytesOf must not
    // be used on p from here on.
    p.addDouble(1.0); // counts its bytes even unwritten
    EXPECT_EQ(p.used(), 12);
    EXPECT_EQ(p.getByte(), 0) << "nothing to read past the end";

    Packed g;
    g.init(4);
    g.autoExpand = true;
    for (int i = 0; i < 3; ++i)
        g.addByte(1);
    EXPECT_EQ(g.size, 4u);
    // Growth comes when a write would fill the buffer, not only when it would overrun it: the
    // fourth byte raises the size by 512 to 516.
    g.addByte(1);
    EXPECT_EQ(g.size, 516u);
    EXPECT_EQ(g.used(), 4);
    p.done();
    g.done();
}

TEST(Packed, OwnershipAcrossInitAttachDetachAndMove) {
    unsigned char mine[3] = {139, 140, 141};
    Packed p;
    p.init(8);
    p.init(16); // the first buffer is released, not leaked
    EXPECT_TRUE(p.owned);
    EXPECT_EQ(p.size, 16u);
    p.attach(mine, 3);
    EXPECT_FALSE(p.owned);
    p.done(); // the caller's bytes stay
    EXPECT_EQ(mine[1], 140);
    EXPECT_EQ(p.getInteger(), 0);

    Packed q;
    q.init(10);
    // detach clears data, so the pointer has to be saved first.
    unsigned char* kept = q.data;
    q.detach();
    EXPECT_EQ(q.data, nullptr);
    delete[] kept; // the caller now owns the ten bytes

    Packed a;
    a.init(4);
    a.addByte(9);
    // The move takes the buffer and leaves a with null, so it is released once, by b.done().
    Packed b(std::move(a));
    EXPECT_EQ(a.data, nullptr);
    EXPECT_TRUE(b.owned);
    b.done();
    b.done(); // twice is harmless
    b.init(2);
    b.done();
}

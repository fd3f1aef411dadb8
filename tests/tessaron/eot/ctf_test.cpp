// The value codings of the compact glyph table: 255UShort, 255Short, triplets, push sequences and
// the push lifting of glyph programs, each written and read back.
#include "tessaron/core/TrueTypeData.h"
#include "tessaron/eot/CtfCoding.h"
#include "tessaron/eot/GlyfDecoder.h"
#include "tessaron/eot/GlyfEncoder.h"
#include "tessaron/sfnt/Exception.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Takes int values, so that the tables can name bytes above 0x7F; in a braced list of signed char
// those would be narrowing errors.
std::vector<char> bytes(std::initializer_list<int> v)
{
    std::vector<char> out;
    for (int b : v) out.push_back(char(b));
    return out;
}

} // namespace

TEST(Ctf, UShortAndShortCodings)
{
    struct Case {
        int value;
        std::vector<char> coded;
    };
    // One byte holds values up to 252. 0xFF adds 253 to the byte behind it, so 505 is FF FC (253 +
    // 252); 0xFE adds 506, so 761 is FE FF. From 762 on, 0xFD leads the value as a big-endian
    // word.
    Case const ushorts[] = {{252, bytes({0xFC})},       {253, bytes({0xFF, 0x00})}, {505, bytes({0xFF, 0xFC})},
                            {506, bytes({0xFE, 0x00})}, {761, bytes({0xFE, 0xFF})}, {762, bytes({0xFD, 0x02, 0xFA})}};
    for (auto const& c : ushorts) {
        std::vector<char> out;
        eot::write255UShort(out, c.value);
        EXPECT_EQ(out, c.coded) << c.value;
        size_t pos = 0;
        EXPECT_EQ(eot::read255UShort(out, pos), c.value);
        EXPECT_EQ(pos, out.size());
    }
    // The signed form spends the lead byte 0xFA on the minus sign, so one byte reaches only 249
    // and the offsets fall to 250 and 500: -755 is FA, then FE FF for 755. A word carries its own
    // sign, so -756 is FD FD 0C without the 0xFA.
    Case const shorts[] = {{249, bytes({0xF9})},       {250, bytes({0xFF, 0x00})},       {499, bytes({0xFF, 0xF9})},
                           {500, bytes({0xFE, 0x00})}, {755, bytes({0xFE, 0xFF})},       {756, bytes({0xFD, 0x02, 0xF4})},
                           {-1, bytes({0xFA, 0x01})},  {-500, bytes({0xFA, 0xFE, 0x00})}, {-755, bytes({0xFA, 0xFE, 0xFF})},
                           {-756, bytes({0xFD, 0xFD, 0x0C})}};
    for (auto const& c : shorts) {
        std::vector<char> out;
        eot::write255Short(out, c.value);
        EXPECT_EQ(out, c.coded) << c.value;
        size_t pos = 0;
        EXPECT_EQ(eot::read255Short(out, pos), c.value);
    }
    size_t pos = 0;
    EXPECT_THROW(eot::read255UShort(bytes({0xFD, 0x02}), pos), ot::Exception);
}

TEST(Ctf, Triplets)
{
    struct Case {
        int dx, dy;
        bool on;
        int flag;
        std::vector<char> data;
    };
    // The flag picks axes, signs, ranges and data size; its top bit marks a point off the curve,
    // so 139 is 11 + 128. Small deltas share a byte as nibbles less one: (-3, 7) is 0x26. For
    // (100, -700) the bytes are 100 - 1 = 0x63 and 700 - 1 - 512 = 0xBB. (1000, 2000) packs two
    // 12-bit numbers, 0x3E8 and 0x7D0.
    Case const cases[] = {
        {0, 0, true, 1, bytes({0x00})},
        {0, -300, true, 2, bytes({0x2C})},
        {5, 0, false, 139, bytes({0x05})},
        {-3, 7, true, 22, bytes({0x26})},
        {100, -700, true, 93, bytes({0x63, 0xBB})},
        {1000, 2000, true, 123, bytes({0x3E, 0x87, 0xD0})},
        {5000, 0, true, 127, bytes({0x13, 0x88, 0x00, 0x00})},
    };
    for (auto const& c : cases) {
        std::vector<char> flags, data;
        eot::writeTriplet(flags, data, c.on, c.dx, c.dy);
        ASSERT_EQ(flags.size(), 1u);
        EXPECT_EQ(uint8_t(flags[0]), c.flag) << c.dx << "," << c.dy;
        EXPECT_EQ(data, c.data) << c.dx << "," << c.dy;
        size_t pos = 0;
        bool on;
        int dx, dy;
        eot::readTriplet(data, pos, uint8_t(flags[0]), on, dx, dy);
        EXPECT_EQ(dx, c.dx);
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(on, c.on);
    }
}

TEST(Ctf, PushSequencesWithHops)
{
    struct Case {
        std::vector<int16_t> values;
        std::vector<char> coded;
    };
    // A hop byte stands for a value that returns at every second place. After 7, 9 the byte 252
    // takes the value two places back and weaves it round the next two: 7, 3, 7, 4, 7. 251 does
    // the same round one value and gives three.
    Case const cases[] = {
        {{7, 9, 7, 3, 7, 4, 7}, bytes({7, 9, 252, 3, 4})},
        {{7, 9, 7, 3, 7}, bytes({7, 9, 251, 3})},
        {{7, 7, 7, 7, 7, 7, 7}, bytes({7, 7, 252, 7, 7})},
        {{7, 7, 7, 7, 7}, bytes({7, 7, 251, 7})},
    };
    for (auto const& c : cases) {
        std::vector<char> out;
        eot::encodePushSequence(c.values, out);
        EXPECT_EQ(out, c.coded);
        std::vector<int16_t> back;
        size_t pos = 0;
        eot::decodePushSequence(out, pos, unsigned(c.values.size()), back);
        EXPECT_EQ(back, c.values);
    }
    // A hop before two values exist, or one that makes more values than asked for, is damage.
    std::vector<int16_t> v;
    size_t pos = 0;
    EXPECT_THROW(eot::decodePushSequence(bytes({251, 3}), pos, 3, v), ot::Exception);
    pos = 0;
    EXPECT_THROW(eot::decodePushSequence(bytes({1, 2, 252, 3, 4}), pos, 4, v), ot::Exception);
}

TEST(Ctf, ProgramsKeepTheirPushesAndCode)
{
    struct Case {
        std::vector<char> program;
        int pushCount;
        int codeSize;
        std::vector<char> rebuilt;
    };
    // Leading pushes are lifted out as values and the decoder chooses the push instruction anew:
    // 0x40 with a count of 3 comes back as 0xB2. 0xFF38 is -200 and needs a word push. A push
    // behind other code stays code, and so does the last case, whose count of 5 exceeds the three
    // bytes present.
    Case const cases[] = {
        {bytes({0x40, 3, 10, 11, 12, 0x2B}), 3, 1, bytes({0xB2, 10, 11, 12, 0x2B})},
        {bytes({0xB0, 200, 0x2B}), 1, 1, bytes({0xB0, 200, 0x2B})},
        {bytes({0xB8, 0xFF, 0x38}), 1, 0, bytes({0xB8, 0xFF, 0x38})},
        {bytes({0x2B, 0xB0, 0x01}), 0, 3, bytes({0x2B, 0xB0, 0x01})},
        {bytes({0x40, 5, 10, 11, 12}), 0, 5, bytes({0x40, 5, 10, 11, 12})},
    };
    for (auto const& c : cases) {
        eot::GlyfEncoder enc(nullptr, true);
        enc.splitPush(c.program);
        std::vector<char> const& head = enc.getGlyfBytes();
        size_t pos = 0;
        // The glyph bytes start with the number of pushed values, then the code size; the values
        // and the code themselves lie in two separate streams.
        EXPECT_EQ(eot::read255UShort(head, pos), c.pushCount);
        EXPECT_EQ(eot::read255UShort(head, pos), c.codeSize);
        eot::GlyfDecoder dec(enc.getPushBytes(), enc.getCodeBytes());
        std::vector<char> rebuilt;
        dec.readInstructions(rebuilt, unsigned(c.pushCount), unsigned(c.codeSize));
        EXPECT_EQ(rebuilt, c.rebuilt);
    }
    // A code size beyond the code stream fails instead of reading past it.
    std::vector<char> none, tiny = bytes({1});
    eot::GlyfDecoder dec(none, tiny);
    std::vector<char> out;
    EXPECT_THROW(dec.readInstructions(out, 0, 2), ot::Exception);
}

TEST(Ctf, SimpleGlyphEndPoints)
{
    ts::TrueTypeData tt;
    tt.state = ts::TrueTypeData::sValid;
    tt.endpoint = {2, 6, 7}; // contours of 3, 4 and 1 points
    for (int i = 0; i < 8; ++i) {
        ts::TrueTypePoint p;
        p.x = int16_t(10 * i);
        p.y = int16_t(i % 2 ? 5 : -5);
        p.flags = i == 0 ? 0 : ts::TrueTypePoint::onCurve;
        tt.points.push_back(p);
    }
    eot::GlyfEncoder enc(nullptr, true);
    enc.writeSimpleGlyph(tt);
    std::vector<char> const& g = enc.getGlyfBytes();
    // 0, 3 is the contour count as a word. The first contour is given by its last point index, 2,
    // the later ones by their number of points: 6 - 2 = 4 and 7 - 6 = 1.
    EXPECT_EQ(std::vector<char>(g.begin(), g.begin() + 5), bytes({0, 3, 2, 4, 1}));
}

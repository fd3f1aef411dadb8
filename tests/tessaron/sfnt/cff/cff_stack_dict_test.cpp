// Operand stack, DICT and charstring token decoding.
#include <gtest/gtest.h>

#include <vector>

#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffStack.h"
#include "tessaron/sfnt/Exception.h"

namespace {

// Exercises the operand stack by itself and then the byte decoder that fills it. CffDict pushes
// operands onto its stack until it meets an operator, which it returns, or the end of the data,
// which gives -1; code() follows DICT rules and t2code() charstring rules, and the two read some
// bytes differently. codeOf turns a thrown ot::Exception into its code and gives 0 when nothing is
// thrown, while other exception types pass through and fail the test.
template <class F>
int codeOf(F&& f)
{
    try {
        f();
    } catch (ot::Exception const& e) {
        return e.code;
    }
    return 0;
}

TEST(CffStack, RoundsRealsHalfAwayFromZero)
{
    ot::CffStack s;
    s.push(2.5);
    s.push(-2.5);
    s.push(-0.4);
    // The underscore accessors count from the bottom of the stack, while l(1) further down is the
    // top entry.
    EXPECT_EQ(s._l(0u), 3);
    EXPECT_EQ(s._l(1u), -3);
    EXPECT_EQ(s._l(2u), 0);
    EXPECT_DOUBLE_EQ(s._r(2u), -0.4);
    EXPECT_EQ(s.l(1), 0);
}

TEST(CffStack, CapacityAndIndexErrors)
{
    ot::CffStack s;
    // The limit is exact: 48 pushes fit and the next one gives 39.
    s.resize(48);
    for (int i = 0; i < 48; ++i) s.push(i);
    EXPECT_EQ(codeOf([&] { s.push(1); }), 39);
    ot::CffStack e;
    // On an empty stack, access from the top reports 40 and access from the bottom reports 39, so
    // the two checks are not interchangeable.
    EXPECT_EQ(codeOf([&] { e.l(1); }), 40);
    EXPECT_EQ(codeOf([&] { e._l(0u); }), 39);
    int i;
    EXPECT_EQ(codeOf([&] { e.pop(i); }), 40);
    EXPECT_EQ(codeOf([&] { e.put(-1, 0, 0); }), 50);
    // The integer and the real are stored side by side as given, without deriving one from the
    // other, so 7 and 7.5 both come back.
    e.put(3, 7, 7.5);
    double x;
    e.get(3, i, x);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(x, 7.5);
}

TEST(CffStack, BlendGivesEveryMasterItsDelta)
{
    ot::CffStack s;
    s.init_mm(3);
    // Two values are followed by two deltas for each of them, as there are three masters: 10 takes
    // 1 and 2, 20 takes 3 and 4. The blend leaves two entries whose masters read 10, 11, 12 and
    // 20, 23, 24.
    for (double v : {10.0, 20.0, 1.0, 2.0, 3.0, 4.0}) s.push(v);
    s.blend(2);
    ASSERT_EQ(s.depth, 2);
    EXPECT_EQ(s._r(0u), 10);
    EXPECT_EQ(s._r(1u), 20);
    std::vector<double> m0, m1;
    for (int m = 0; m < 3; ++m) {
        m0.push_back(s._r(0, m));
        m1.push_back(s._r(1, m));
    }
    EXPECT_EQ(m0, (std::vector<double>{10, 11, 12}));
    EXPECT_EQ(m1, (std::vector<double>{20, 23, 24}));
    EXPECT_EQ(s._l(1, 2), 24);
    s.push(7);
    // A plain push after a blend has the same value in all three masters.
    for (int m = 0; m < 3; ++m) EXPECT_EQ(s._r(2, m), 7);
    // Blending two values for three masters takes six operands, and just three are on the stack.
    EXPECT_EQ(codeOf([&] { s.blend(2); }), 40);
    EXPECT_EQ(codeOf([&] { s.blend(-1); }), 40);
}

TEST(CffStack, Rotations)
{
    ot::CffStack s;
    for (int v : {1, 2, 3}) s.push(v);
    // rollUp moves the top entry to the bottom, giving 3 1 2. The two rollDown calls move the
    // bottom entry to the top twice, first restoring 1 2 3 and then giving 2 3 1.
    s.rollUp(3);
    EXPECT_EQ((std::vector<int>{s._l(0u), s._l(1u), s._l(2u)}), (std::vector<int>{3, 1, 2}));
    s.rollDown(3);
    s.rollDown(3);
    EXPECT_EQ((std::vector<int>{s._l(0u), s._l(1u), s._l(2u)}), (std::vector<int>{2, 3, 1}));
}

struct DictCase {
    std::vector<unsigned char> bytes;
    double value;
    int intValue;
};

TEST(CffDict, DecodesDictOperands)
{
    // Reals pack one decimal digit or sign per half byte: E2 A5 FF reads as minus, 2, point, 5,
    // end, so -2.5, whose integer form is -3. Prefix FF is a plain 32-bit integer in a DICT, so
    // its value is 5 and not a fraction.
    std::vector<DictCase> cases = {
        {{0x1C, 0xFF, 0x38}, -200, -200},
        {{0x1D, 0xFF, 0xFF, 0xFF, 0xFF}, -1, -1},
        {{0xFF, 0x00, 0x00, 0x00, 0x05}, 5, 5},
        {{0x8B}, 0, 0},
        {{0xF7, 0x00}, 108, 108},
        {{0xFB, 0x00}, -108, -108},
        {{0x1F, 0x8C}, 1, 1},
        {{0x1E, 0x0A, 0x14, 0x05, 0x41, 0xC3, 0xFF}, 0.0001405, 0},
        {{0x1E, 0xE2, 0xA5, 0xFF}, -2.5, -3},
        {{0x1E, 0x0A, 0x00, 0x1F}, 0.001, 0},
        {{0x1E, 0x0A, 0x03, 0x96, 0x25, 0xFF}, 0.039625, 0},
    };
    for (auto const& c : cases) {
        ot::CffDict d;
        d.assign(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), 48);
        EXPECT_EQ(d.code(), -1);
        ASSERT_EQ(d.stack.depth, 1);
        EXPECT_EQ(d.stack._r(0u), c.value);
        EXPECT_EQ(d.stack._l(0u), c.intValue);
    }
}

TEST(CffDict, OperatorsAndErrors)
{
    std::vector<unsigned char> bytes = {0x8C, 0x0C, 0x07, 0x16, 0x1B};
    ot::CffDict d;
    d.assign(bytes.data(), 5, 48);
    // Two-byte operators come back as 1000 plus the second byte, so 0C 07 is 1007.
    EXPECT_EQ(d.code(), 1007);
    EXPECT_EQ(d.code(), 22);
    EXPECT_EQ(d.code(), 27);
    EXPECT_EQ(d.code(), -1);

    struct Bad {
        std::vector<unsigned char> bytes;
        int code;
    };
    // Each entry stops in the middle of a token: a short integer, an escape without its second
    // byte, a two-byte number cut in half and a real without its end mark.
    std::vector<Bad> bad = {
        {{0x1C, 0x01}, 37},
        {{0x0C}, 37},
        {{0xF7}, 37},
        {{0x1E, 0x11, 0x11}, 37},
    };
    // 32 bytes of digits make a number of 64 digits, too long for the reader even though it is
    // properly ended.
    std::vector<unsigned char> longReal(1, 0x1E);
    for (int i = 0; i < 32; ++i) longReal.push_back(0x11);
    longReal.push_back(0xFF);
    bad.push_back({longReal, 41});
    for (auto const& b : bad) {
        ot::CffDict c;
        c.assign(b.bytes.data(), static_cast<uint32_t>(b.bytes.size()), 48);
        EXPECT_EQ(codeOf([&] { c.code(); }), b.code);
    }

    // The same 49 zeros overflow a stack of 48 with a different code per reader: 38 for DICT data,
    // 39 for charstrings.
    std::vector<unsigned char> many(49, 0x8B);
    ot::CffDict full;
    full.assign(many.data(), 49, 48);
    EXPECT_EQ(codeOf([&] { full.code(); }), 38);
    ot::CffDict t2;
    t2.assign(many.data(), 49, 48);
    EXPECT_EQ(codeOf([&] { t2.t2code(); }), 39);
}

TEST(CffDict, CharstringFixedAndOperators)
{
    // In a charstring FF starts a 16.16 number, here 0x18000 / 65536 = 1.5, and 1D is operator 29
    // instead of the prefix of a 32-bit integer.
    std::vector<unsigned char> bytes = {0xFF, 0x00, 0x01, 0x80, 0x00, 0x1D, 0x0C, 0x00};
    ot::CffDict d;
    d.assign(bytes.data(), static_cast<uint32_t>(bytes.size()), 514);
    EXPECT_EQ(d.t2code(), 29);
    EXPECT_EQ(d.stack._r(0u), 1.5);
    EXPECT_EQ(d.stack._l(0u), 2);
    EXPECT_EQ(d.t2code(), 1000);
    EXPECT_EQ(d.t2code(), -1);
    EXPECT_EQ(codeOf([&] { d.b(); }), 37);
    EXPECT_EQ(codeOf([&] { d.drop(2); }), 40);
}

}  // namespace

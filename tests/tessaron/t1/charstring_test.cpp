// Byte forms of charstring numbers and operators in the three dialects.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tessaron/t1/Charstring.h"

namespace {

using Bytes = std::vector<int>;
using ps::Charstring;

// The cast to unsigned char comes first because plain char may be signed: 0x8B would otherwise
// widen to -117 and never equal the 139 in the tables.
Bytes bytesOf(Charstring const& c)
{
    Bytes out;
    for (char ch : c.bytes) out.push_back(static_cast<unsigned char>(ch));
    return out;
}

enum Dialect { T1, T2, Dict };

// Type 1 has no flag of its own: it is what remains when both the Type 2 and the DICT flag are
// false.
Charstring make(Dialect d, Charstring::NumberRounding r = Charstring::roundAll)
{
    return Charstring(r, d == T2, d == Dict);
}

TEST(Charstring, IntegersInEveryDialect)
{
    struct Case {
        int v;
        Bytes t1, t2, dict;
    };
    // Values sit on both sides of each change of length. Up to 107 either way one byte holds v +
    // 139. Up to 1131 two bytes do: 0xFA 0xFF is (250 - 247) * 256 + 255 + 108 = 1131. From 1132
    // on Type 1 goes straight to 0xFF with four bytes, while the other two have a three-byte form
    // led by 0x1C.
    std::vector<Case> cases = {
        {0, {0x8B}, {0x8B}, {0x8B}},
        {107, {0xF6}, {0xF6}, {0xF6}},
        {-107, {0x20}, {0x20}, {0x20}},
        {108, {0xF7, 0}, {0xF7, 0}, {0xF7, 0}},
        {-108, {0xFB, 0}, {0xFB, 0}, {0xFB, 0}},
        {1131, {0xFA, 0xFF}, {0xFA, 0xFF}, {0xFA, 0xFF}},
        {-1131, {0xFE, 0xFF}, {0xFE, 0xFF}, {0xFE, 0xFF}},
        {1132, {0xFF, 0, 0, 4, 0x6C}, {0x1C, 4, 0x6C}, {0x1C, 4, 0x6C}},
        {-1132, {0xFF, 0xFF, 0xFF, 0xFB, 0x94}, {0x1C, 0xFB, 0x94}, {0x1C, 0xFB, 0x94}},
        {40000, {0xFF, 0, 0, 0x9C, 0x40}, {0xFF, 0x9C, 0x40, 0, 0}, {0x1D, 0, 0, 0x9C, 0x40}},
    };
    for (auto const& c : cases) {
        for (Dialect d : {T1, T2, Dict}) {
            Charstring cs = make(d);
            cs.integer(c.v);
            Bytes const& want = d == T1 ? c.t1 : d == T2 ? c.t2 : c.dict;
            EXPECT_EQ(bytesOf(cs), want) << c.v << " dialect " << d;
            // An integral double goes the same way.
            Charstring n = make(d, Charstring::fractions);
            n.number(c.v);
            EXPECT_EQ(bytesOf(n), want) << c.v << " as number, dialect " << d;
        }
    }
}

TEST(Charstring, DictReals)
{
    struct Case {
        double v;
        Bytes bytes;
    };
    // After 0x1E each half byte is a digit or a sign: A is the point, B is E, C is E-, E is minus,
    // and F ends the number and fills the last byte. So -2.25 is E2 A2 5F. The zero before the
    // point is dropped, and 123456.789 comes out as 123456.79, eight significant digits.
    std::vector<Case> cases = {
        {0.5, {0x1E, 0xA5, 0xFF}},
        {-2.25, {0x1E, 0xE2, 0xA2, 0x5F}},
        {0.00001, {0x1E, 0x1C, 0x05, 0xFF}},
        {123456.789, {0x1E, 0x12, 0x34, 0x56, 0xA7, 0x9F}},
        {1.5e12, {0x1E, 0x1A, 0x5B, 0x12, 0xFF}},
    };
    for (auto const& c : cases) {
        // The rounding mode plays no part in DICT data.
        for (auto r : {Charstring::roundAll, Charstring::thousandths}) {
            Charstring cs = make(Dict, r);
            cs.number(c.v);
            EXPECT_EQ(bytesOf(cs), c.bytes) << c.v;
        }
    }
}

TEST(Charstring, Type1FractionsByRoundingMode)
{
    struct Case {
        double v;
        Charstring::NumberRounding r;
        Bytes bytes;
    };
    // A fraction is written as two integers and div (0x0C 0x0C): 2.5 is 25 10 div. For 1.25 the
    // fractions modes give 125 100 div, thousandths gives 1250 1000 div. With roundAll halves go
    // away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
    std::vector<Case> cases = {
        {2.5, Charstring::roundAll, {0x8E}},
        {2.5, Charstring::fractions, {0xA4, 0x95, 0x0C, 0x0C}},
        {2.5, Charstring::thousandths, {0xA4, 0x95, 0x0C, 0x0C}},
        {1.25, Charstring::fractions, {0xF7, 0x11, 0xEF, 0x0C, 0x0C}},
        {1.25, Charstring::fractions2, {0xF7, 0x11, 0xEF, 0x0C, 0x0C}},
        {1.25, Charstring::thousandths, {0xFF, 0, 0, 0x04, 0xE2, 0xFA, 0x7C, 0x0C, 0x0C}},
        {-2.25, Charstring::roundAll, {0x89}},
        {-2.5, Charstring::roundAll, {0x88}},
        // Within 0.00001 of an integer the integer is written.
        {3.000004, Charstring::fractions, {0x8E}},
    };
    for (auto const& c : cases) {
        Charstring cs = make(T1, c.r);
        cs.number(c.v);
        EXPECT_EQ(bytesOf(cs), c.bytes) << c.v << " mode " << c.r;
    }
}

TEST(Charstring, Type2Fractions)
{
    Charstring rounded = make(T2, Charstring::roundAll);
    rounded.number(1.5);
    rounded.number(-1.5);
    EXPECT_EQ(bytesOf(rounded), (Bytes{0x8D, 0x89}));
    // Unrounded Type 2 fractions are 0xFF and a 16.16 fixed number: 1.5 * 65536 is 0x00018000, and
    // -0.25 is 0xFFFFC000 in two's complement.
    Charstring fixed = make(T2, Charstring::fractions);
    fixed.number(1.5);
    fixed.number(-0.25);
    EXPECT_EQ(bytesOf(fixed), (Bytes{0xFF, 0, 1, 0x80, 0, 0xFF, 0xFF, 0xFF, 0xC0, 0}));
}

TEST(Charstring, OperatorsWordsAndPrefix)
{
    Charstring cs = make(T1);
    // Codes from 1000 up stand for two-byte operators, the escape 0x0C and then code - 1000. A
    // code of -1 adds nothing, but 0 is a real byte here.
    cs.code(1006);
    cs.code(-1);
    cs.code(0);
    cs.code(14);
    EXPECT_EQ(bytesOf(cs), (Bytes{0x0C, 0x06, 0x00, 0x0E}));

    Charstring p = make(T1);
    p.prefix(4);
    EXPECT_EQ(std::string(p.bytes.begin(), p.bytes.end()), "1234");
    p.prefix(0);
    EXPECT_EQ(p.size(), 4u);

    Charstring w1 = make(T1);
    w1.word(100);
    EXPECT_EQ(bytesOf(w1), (Bytes{0xEF}));
    Charstring w2 = make(T2);
    // In Type 2 a word keeps its three-byte form even for 100, which fits in one byte. Type 1
    // falls back to the shortest integer.
    w2.word(100);
    EXPECT_EQ(bytesOf(w2), (Bytes{0x1C, 0, 100}));
}

TEST(Charstring, WriteNumberAndDelta)
{
    Charstring cs = make(Dict);
    // A value equal to its default leaves out the operator as well as the operand, and so does an
    // empty delta array.
    cs.writeNumber(-100, -100, 1003);
    cs.writeDelta({}, 6);
    EXPECT_TRUE(cs.bytes.empty());
    // Each entry is stored as its distance from the one before: 10, 20 - 10, 50 - 20.
    cs.writeDelta({10, 20, 50}, 6);
    EXPECT_EQ(bytesOf(cs), (Bytes{139 + 10, 139 + 10, 139 + 30, 6}));
    cs.clear();
    cs.writeNumber(-0.0, 0, 1003); // -0 equals the default exactly
    EXPECT_TRUE(cs.bytes.empty());
}

TEST(Charstring, Sizes)
{
    EXPECT_EQ(Charstring::intSizeCff(107), 1);
    EXPECT_EQ(Charstring::intSizeCff(1131), 2);
    EXPECT_EQ(Charstring::intSizeCff(32767), 3);
    EXPECT_EQ(Charstring::intSizeCff(32768), 5);
    EXPECT_EQ(Charstring::intSizeT2(0.5), 5);
    EXPECT_EQ(Charstring::intSizeT2(-1131), 2);
    EXPECT_EQ(Charstring::intSizeT2(1132), 3);
    // Every size agrees with what the writer produces.
    for (int v : {0, 107, 108, -1131, -1132, 32767, -32768, 32768, -40000}) {
        Charstring cs = make(Dict);
        cs.integer(v);
        EXPECT_EQ(static_cast<int>(cs.size()), Charstring::intSizeCff(v)) << v;
    }
}

TEST(Charstring, OperatorRender)
{
    // Operator 0 carries operands only: 300 is written with no operator byte after it, unlike
    // code(0) on a charstring, which does write a zero.
    ps::Operator bare(0);
    bare.put(300);
    ps::Operator line(6);
    line.put(100);
    line.put(-100);
    Charstring cs = make(T2);
    bare.render(cs);
    line.render(cs);
    EXPECT_EQ(bytesOf(cs), (Bytes{0xF7, 0xC0, 0xEF, 0x27, 6}));
}

TEST(Charstring, FormatDouble)
{
    char buf[64];
    // The last two arguments are the least width, padded on the left, and the number of
    // significant digits, not of decimals: 1.23456789 with 3 gives 1.23. Zero digits does not cut
    // the value short, as 2.5 shows.
    ps::formatDouble(buf, sizeof buf, 0.5, 0, 0);
    EXPECT_STREQ(buf, "0.5");
    ps::formatDouble(buf, sizeof buf, 1.23456789, 0, 3);
    EXPECT_STREQ(buf, "1.23");
    ps::formatDouble(buf, sizeof buf, 2.5, 6, 0);
    EXPECT_STREQ(buf, "   2.5");
    ps::formatDouble(buf, sizeof buf, 3.14159, 7, 2);
    EXPECT_STREQ(buf, "    3.1");
}

}  // namespace

// DICT and charstring number writer, read back through the DICT cursor.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tessaron/sfnt/CffDict.h"
#include "tessaron/t1/Charstring.h"

namespace {

// Checks the bytes that ps::Charstring emits for numbers, defaults and delta arrays against
// literal encodings, and reads DICT reals back through ot::CffDict. bytesOf goes through unsigned
// char so that a byte above 127 compares as a positive int with the expected lists.
std::vector<int> bytesOf(ps::Charstring const& c)
{
    std::vector<int> v;
    for (char b : c.bytes) v.push_back(static_cast<unsigned char>(b));
    return v;
}

TEST(CffNumberWriter, ShortestIntegerForms)
{
    struct Case {
        int v;
        std::vector<int> bytes;
    };
    // The values sit on both sides of the size steps: one byte holds v + 139, so 107 gives 246.
    // Two bytes reach 1131, as (250 - 247) * 256 + 255 + 108, and 1132 needs the 28 form.
    std::vector<Case> cases = {{0, {139}},         {107, {246}},           {108, {247, 0}},
                               {1131, {250, 255}}, {-108, {251, 0}},       {-1131, {254, 255}},
                               {1132, {28, 4, 108}}, {-2000, {28, 0xF8, 0x30}}, {100000, {29, 0, 1, 0x86, 0xA0}}};
    for (auto const& c : cases) {
        ps::Charstring d(true);
        d.integer(c.v);
        EXPECT_EQ(bytesOf(d), c.bytes) << c.v;
        EXPECT_EQ(ps::Charstring::intSizeCff(c.v), static_cast<int>(c.bytes.size())) << c.v;
    }
    EXPECT_EQ(ps::Charstring::intSizeT2(2.5), 5);
    EXPECT_EQ(ps::Charstring::intSizeT2(-107), 1);
    EXPECT_EQ(ps::Charstring::intSizeT2(40000), 3);
}

TEST(CffNumberWriter, DictRealsReadBack)
{
    for (double v : {0.039625, -0.5, 0.001, 1.5e-5, 123.25, -2.75e12, 0.0001405}) {
        ps::Charstring d(true);
        d.number(v);
        d.code(1009);
        ot::CffDict c;
        c.assign(reinterpret_cast<unsigned char const*>(d.bytes.data()), static_cast<uint32_t>(d.size()), 48);
        EXPECT_EQ(c.code(), 1009);
        ASSERT_EQ(c.stack.depth, 1);
        EXPECT_NEAR(c.stack._r(0u), v, std::fabs(v) * 1e-7 + 1e-7) << v;
    }
}

TEST(CffNumberWriter, CharstringFixedAndDefaults)
{
    ps::Charstring t(ps::Charstring::fractions, true, false);
    t.number(1.5);
    // 1.5 * 65536 is 0x00018000, written after the 255 prefix.
    EXPECT_EQ(bytesOf(t), (std::vector<int>{255, 0, 1, 0x80, 0}));
    ps::Charstring d(true);
    // A value equal to its default leaves out operand and operator alike.
    d.writeNumber(7, 7, 1010);
    EXPECT_TRUE(d.bytes.empty());
    d.writeNumber(1, 0, 1014);
    EXPECT_EQ(bytesOf(d), (std::vector<int>{140, 12, 14}));
    d.clear();
    d.writeDelta({-20, 0, 500, 510}, 6);
    // The array is stored as differences -20, 20, 500, 10. The 500 becomes 248, 136, because 256 +
    // 136 + 108 = 500.
    EXPECT_EQ(bytesOf(d), (std::vector<int>{119, 159, 248, 136, 149, 6}));
    d.clear();
    d.writeDelta({}, 6);
    EXPECT_TRUE(d.bytes.empty());
}

}  // namespace

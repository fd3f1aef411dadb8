// Pair positioning: the binary layout of both formats, hostile subtables, glyph edits and the
// division of subtables that do not fit.
#include "layout_test_support.h"

#include "tessaron/opentype/BinOffsets.h"
#include "tessaron/sfnt/Exception.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Glyph index i is named "pp<i>".
otl::GlyphOrder order(unsigned n) { return numberedOrder("pp", n); }

unsigned g(int i) { return otl::_names.id("pp" + std::to_string(i)); }

otl::GPosValue adv(int x)
{
    otl::GPosValue v;
    v.xAdvance = int16_t(x);
    return v;
}

void read(otl::LpPair& p, const std::string& bytes, const otl::GlyphOrder& o)
{
    std::stringstream in(bytes, std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    p.getBin(&s, 0, otl::LookupIndexMap(), o);
}

} // namespace

TEST(LpPair, Format1GroupsPairSetsByFirstGlyphAndSharesIdenticalOnes)
{
    const otl::GlyphOrder o = order(20);
    otl::LpPair p(nullptr, 1);
    // (A,B), (C,D), (A,E) with A = 5, C = 3: C's PairSet first, A's holding B and E by index.
    p.format1->pairs.emplace_back(g(5), g(9), adv(-1), otl::GPosValue());
    p.format1->pairs.emplace_back(g(3), g(4), adv(-2), otl::GPosValue());
    p.format1->pairs.emplace_back(g(5), g(7), adv(-3), otl::GPosValue());
    EXPECT_EQ(words(write(p, o)), (std::vector<uint16_t>{1, 30, 4, 0, 2, 14, 20,              // header, offsets
                                                         1, 4, uint16_t(-2),                  // C
                                                         2, 7, uint16_t(-3), 9, uint16_t(-1), // A
                                                         1, 2, 3, 5}));
    // Two first glyphs with identical PairSets point at one.
    otl::LpPair shared(nullptr, 1);
    shared.format1->pairs.emplace_back(g(1), g(9), adv(-5), otl::GPosValue());
    shared.format1->pairs.emplace_back(g(2), g(9), adv(-5), otl::GPosValue());
    const std::vector<uint16_t> w = words(write(shared, o));
    EXPECT_EQ(w[4], 2);
    EXPECT_EQ(w[5], w[6]);
    EXPECT_EQ(w.size(), 7u + 3u + 4u);

    // Empty: header, no PairSets, empty coverage at 10.
    otl::LpPair none(nullptr, 1);
    EXPECT_EQ(words(write(none, o)), (std::vector<uint16_t>{1, 10, 0, 0, 0, 2, 0}));
    EXPECT_THROW(write(p, o, 2), ot::Exception);
}

TEST(LpPair, ValueFormatsComeFromTheValuesNotFromReading)
{
    const otl::GlyphOrder o = order(20);
    otl::LpPair p(nullptr);
    // valueFormat1 0x0005 with x placements all 0.
    read(p, bytesOf({1, 20, 5, 0, 1, 12, 1, 2, 0, uint16_t(-30), 1, 1, 1}), o);
    ASSERT_EQ(p.pairsCount(), 1u);
    EXPECT_EQ(p.getCommonValueFormatLeft(), 0x0004);
    EXPECT_EQ(words(write(p, o)), (std::vector<uint16_t>{1, 18, 4, 0, 1, 12, 1, 2, uint16_t(-30), 1, 1, 1}));
}

TEST(LpPair, Format2TableOfAllCellsAndClassZero)
{
    const otl::GlyphOrder o = order(20);
    otl::LpPair p(nullptr, 2);
    p.format2->classesLeft.setClassGlyphs(1, {g(1)});
    p.format2->classesLeft.setClassGlyphs(3, {g(3)});
    p.format2->classesRight.setClassGlyphs(2, {g(8)});
    p.format2->pairs.emplace_back(1, 2, adv(-10), otl::GPosValue());
    p.format2->pairs.emplace_back(3, 0, adv(-20), otl::GPosValue());
    const std::vector<uint16_t> w = words(write(p, o));
    EXPECT_EQ(w[0], 2);
    EXPECT_EQ(w[6], 4);
    EXPECT_EQ(w[7], 3);
    EXPECT_EQ(w[1], 16 + 12 * 2) << "twelve cells of one x advance, empty cells included";

    otl::LpPair back(nullptr);
    read(back, write(p, o), o);
    ASSERT_EQ(back.format, 2);
    ASSERT_EQ(back.pairsCount(), 2u);
    EXPECT_EQ(back.format2->pairs[0].first, 1);
    EXPECT_EQ(back.format2->pairs[1].second, 0);
    // A record with second class 0 keeps the right class 0: every glyph outside the right classes.
    EXPECT_EQ(back.getClassesRight()->getClassGlyphs(0).size(), 19u);
    EXPECT_EQ(back.getClassesLeft()->getClassGlyphs(0).size(), 0u);

    // Empty class definitions and no pairs: one cell of zero bytes, coverage at 16.
    otl::LpPair empty(nullptr, 2);
    EXPECT_EQ(words(write(empty, o)), (std::vector<uint16_t>{2, 16, 0, 0, 20, 24, 1, 1, 2, 0, 2, 0, 2, 0}));
}

TEST(LpPair, Format2ReadingDropsEmptyRecordsAndUnusedRightClassZero)
{
    const otl::GlyphOrder o = order(20);
    otl::LpPair p(nullptr, 2);
    p.format2->classesLeft.setClassGlyphs(1, {g(2)});
    p.format2->classesRight.setClassGlyphs(1, {g(5)});
    p.format2->pairs.emplace_back(1, 1, adv(-7), otl::GPosValue());
    p.format2->pairs.emplace_back(0, 1, adv(3), otl::GPosValue());
    p.format2->classesLeft.setClassGlyphs(0, {g(1)});
    otl::LpPair back(nullptr);
    read(back, write(p, o), o);
    EXPECT_EQ(back.pairsCount(), 2u);
    EXPECT_EQ(back.getClassesLeft()->getClassGlyphs(0), std::list<unsigned>{g(1)});
    EXPECT_EQ(back.getClassesRight()->classes.count(0), 0u);
    std::set<unsigned> source;
    back.fillSource(source);
    EXPECT_EQ(source, (std::set<unsigned>{g(1), g(2)}));
}

TEST(LpPair, HostileSubtablesFailInsteadOfExpanding)
{
    const otl::GlyphOrder o = order(20);
    otl::LpPair p(nullptr);
    EXPECT_THROW(read(p, bytesOf({3, 0}), o), ot::Exception);
    EXPECT_EQ(p.format1, nullptr);
    EXPECT_EQ(p.format2, nullptr);
    // Truncated PairSet.
    EXPECT_THROW(read(p, bytesOf({1, 12, 4, 0, 1, 16, 1, 1, 5, 9}), o), ot::Exception);
    // 30000 PairSets all pointing at one PairSet of 65535 records: refused, not expanded.
    std::vector<uint16_t> w{1, 0, 0, 0, 30000};
    const uint16_t setAt = uint16_t(10 + 2 * 30000);
    for (int i = 0; i < 30000; ++i)
        w.push_back(setAt);
    std::string bytes = bytesOf(w);
    bytes += bytesOf({0xFFFF});
    bytes += std::string(2 * 0xFFFF, '\0');
    bytes[2] = char(setAt >> 8);
    bytes[3] = char(setAt);
    try {
        read(p, bytes, o);
        ADD_FAILURE() << "read " << p.pairsCount() << " pairs";
    } catch (const ot::Exception& e) {
        EXPECT_EQ(e.code, 26);
    }
    // Class counts of 65535 with empty value formats read nothing and end at once.
    read(p, bytesOf({2, 16, 0, 0, 20, 20, 0xFFFF, 0xFFFF, 1, 0, 2, 0}), o);
    EXPECT_EQ(p.pairsCount(), 0u);
    // A subtable fresh from the factory has no implementation yet.
    otl::LpPair fresh(nullptr);
    EXPECT_THROW(fresh.empty(), ot::Exception);
    EXPECT_THROW(write(fresh, o), ot::Exception);
}

TEST(LpPair, DeletingGlyphsRenumbersClassesAndRenamingFollowsSuffixes)
{
    otl::LpPair p(nullptr, 2);
    auto& f = *p.format2;
    f.classesLeft.setClassGlyphs(0, {g(10)});
    f.classesLeft.setClassGlyphs(1, {g(11)});
    f.classesLeft.setClassGlyphs(2, {g(12)});
    f.classesLeft.setClassGlyphs(3, {g(13)});
    f.classesRight.setClassGlyphs(1, {g(15)});
    for (uint16_t c = 0; c < 4; ++c)
        f.pairs.emplace_back(c, 1, adv(-c - 1), otl::GPosValue());
    p.deleteGlyphs(otl::GlyphIDsSet{g(12)});
    ASSERT_EQ(f.pairs.size(), 3u);
    EXPECT_EQ(f.pairs[0].first, 1);
    EXPECT_EQ(f.pairs[1].first, 2);
    EXPECT_EQ(f.pairs[2].first, 3);
    EXPECT_EQ(f.pairs[2].left.xAdvance, -4);
    EXPECT_EQ(f.classesLeft.getClassGlyphs(1), std::list<unsigned>{g(10)});
    p.deleteGlyphs(otl::GlyphIDsSet{g(99)});
    EXPECT_EQ(f.pairs[0].first, 1);

    otl::LpPair q(nullptr, 1);
    const unsigned sc = otl::_names.id("pp1.sc");
    q.format1->pairs.emplace_back(g(1), sc, adv(-1), otl::GPosValue());
    q.format1->pairs.emplace_back(g(2), g(3), adv(-1), otl::GPosValue());
    EXPECT_TRUE(q.replaceGlyph(g(1), otl::_names.id("ppX")));
    EXPECT_EQ(q.format1->pairs[0].first, otl::_names.id("ppX"));
    EXPECT_EQ(q.format1->pairs[0].second, otl::_names.id("ppX.sc"));
    q.deleteGlyphs(otl::GlyphIDsSet{g(3)});
    EXPECT_EQ(q.pairsCount(), 1u);
}

TEST(LpPair, DivisionHalvesByLeftClassAndKeepsEmptyHalves)
{
    otl::LpPair p(nullptr, 2);
    auto& f = *p.format2;
    for (uint16_t c = 1; c <= 5; ++c)
        f.classesLeft.setClassGlyphs(c, {g(c)});
    f.classesLeft.setClassGlyphs(0, {g(0)});
    f.classesRight.setClassGlyphs(1, {g(10)});
    for (uint16_t c = 0; c <= 5; ++c)
        f.pairs.emplace_back(c, 1, adv(-c - 1), otl::GPosValue());
    otl::LpPair a(nullptr), b(nullptr);
    p.divideToTwo(&a, &b);
    std::set<unsigned> left, right;
    a.fillSource(left);
    b.fillSource(right);
    EXPECT_EQ(left, (std::set<unsigned>{g(0), g(1), g(2)}));
    EXPECT_EQ(right, (std::set<unsigned>{g(3), g(4), g(5)}));
    EXPECT_EQ(a.format, 2);

    // Classes 1 and 2 only: halving by class moves nothing to the first half.
    otl::LpPair only(nullptr, 2);
    only.format2->classesLeft.setClassGlyphs(1, {g(1)});
    otl::LpPair c(nullptr), d(nullptr);
    only.divideToTwo(&c, &d);
    EXPECT_TRUE(c.empty());
    EXPECT_TRUE(d.empty());
}

TEST(LpPair, RegressionHugeClassNumbersFailTheTrialWriteQuickly)
{
    // A fuzzed format 2 subtable whose class definitions use class numbers near 57000 while its
    // records cover two by three classes: writing once built a table of three billion cells. It
// now writes (or fails the trial write) at once.
    const std::string bytes = readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/opentype/regressions/pair_huge_class_numbers.bin");
    ASSERT_GT(bytes.size(), 1u);
    const otl::GlyphOrder o = order(300);
    otl::LpPair p(nullptr);
    read(p, bytes.substr(1), o);
    ASSERT_EQ(p.format, 2);
    EXPECT_GT(uint32_t(p.getClassesLeft()->getMaxClassValue()) * p.getClassesRight()->getMaxClassValue(), 1000000u);
    if (p.tryToBinary(otl::LookupNumberMap(), o))
        return;
    std::list<otl::LookupSubtable*> pieces;
    p.rewriteWriting(pieces, otl::LookupNumberMap(), o);
    for (otl::LookupSubtable* piece : pieces) {
        EXPECT_TRUE(piece->tryToBinary(otl::LookupNumberMap(), o));
        delete piece;
    }
}

TEST(LpPair, RegressionEmptyRecordsOfAHugeTableAllocateNothing)
{
    // A fuzzed format 2 subtable of class numbers near 65535 whose value formats are 0: the writer
    // once reserved device-table slots for every cell of the table.
    const std::string bytes =
        readFile(std::string(ORVANTA_TEST_DATA_DIR) + "/opentype/regressions/pair_empty_records_huge_table.bin");
    ASSERT_GT(bytes.size(), 1u);
    const otl::GlyphOrder o = order(300);
    otl::LpPair p(nullptr);
    try {
        read(p, bytes.substr(1), o);
    } catch (const ot::Exception&) {
        return;
    }
    if (p.format2)
        write(p, o);
}

TEST(LpPair, TableTooLargeForOffsetsFailsBeforeItIsBuilt)
{
    const otl::GlyphOrder o = order(300);
    otl::LpPair p(nullptr, 2);
    p.format2->classesLeft.setClassGlyphs(60000, {g(1)});
    p.format2->classesRight.setClassGlyphs(60000, {g(2)});
    p.format2->pairs.emplace_back(60000, 60000, adv(-1), otl::GPosValue());
    EXPECT_THROW(write(p, o), otl::ot_bin_layout::SubtableOffsetException);
    std::list<otl::LookupSubtable*> pieces;
    ASSERT_TRUE(p.rewriteWriting(pieces, otl::LookupNumberMap(), o));
    ASSERT_EQ(pieces.size(), 2u);
    EXPECT_EQ(static_cast<otl::LpPair*>(pieces.front())->pairsCount() +
                  static_cast<otl::LpPair*>(pieces.back())->pairsCount(),
              1u);
    for (otl::LookupSubtable* piece : pieces) {
        EXPECT_TRUE(piece->tryToBinary(otl::LookupNumberMap(), o));
        delete piece;
    }
}

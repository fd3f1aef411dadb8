// Single positioning: the format choice, value counts that differ from the coverage, runs of equal
// values in feature text, VOLT and glyph deletion.
#include "layout_test_support.h"

#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

otl::GlyphOrder order(unsigned n) { return numberedOrder("sp", n); }

// Glyph sp<i> has index i in the orders used here, so the numbers in the expected words can be
// read directly as glyph numbers.
unsigned g(int i) { return otl::_names.id("sp" + std::to_string(i)); }

otl::GPosValue value(int xPlacement, int xAdvance)
{
    otl::GPosValue v;
    v.xPlacement = int16_t(xPlacement);
    v.xAdvance = int16_t(xAdvance);
    return v;
}

// Coverage and values are parallel lists: the n-th value belongs to the n-th glyph. The rules keep
// the order given here, sorted or not, which lets a test check that writing sorts them.
otl::LpSingle make(std::initializer_list<std::pair<int, otl::GPosValue>> rules)
{
    otl::LpSingle s(nullptr);
    std::list<unsigned> glyphs;
    for (const auto& r : rules) {
        glyphs.push_back(g(r.first));
        s.values.push_back(r.second);
    }
    s.coverage.set(glyphs);
    return s;
}

std::string fea(const otl::LpSingle& s)
{
    std::ostringstream out;
    s.dumpFea(out, nullptr, nullptr, 1);
    return out.str();
}

} // namespace

TEST(LpSingle, FormatChoice)
{
    const otl::GlyphOrder o = order(20);
    const otl::LpSingle same = make({{3, value(0, -5)}, {1, value(0, -5)}, {2, value(0, -5)}});
    // One value shared by all glyphs fits format 1, with the coverage right after four words, at
    // byte 8. The glyphs were added as 3, 1, 2 and are written in index order.
    EXPECT_EQ(words(write(same, o)), (std::vector<uint16_t>{1, 8, 4, uint16_t(-5), 1, 3, 1, 2, 3}));
    // The last argument asks for format 2 although format 1 would do. The value is repeated for
    // each glyph, which moves the coverage to byte 14.
    EXPECT_EQ(words(write(same, o, 2)),
              (std::vector<uint16_t>{2, 14, 4, 3, uint16_t(-5), uint16_t(-5), uint16_t(-5), 1, 3, 1, 2, 3}));
    const otl::LpSingle mixed = make({{5, value(0, -5)}, {4, value(7, 0)}});
    // Value format 5 is x placement (1) plus x advance (4), so each record holds both, with 0 for
    // the one a glyph lacks. Sorting the coverage has to move the values along: sp4 comes first
    // with 7 0, then sp5 with 0 -5.
    EXPECT_EQ(words(write(mixed, o)), (std::vector<uint16_t>{2, 16, 5, 2, 7, 0, 0, uint16_t(-5), 1, 2, 4, 5}));
    EXPECT_EQ(words(write(otl::LpSingle(nullptr), o)), (std::vector<uint16_t>{2, 8, 0, 0, 2, 0}));
    EXPECT_EQ(fea(otl::LpSingle(nullptr)), "");
    // No values is not the same as one value, so an empty subtable is written as format 2 with a
    // count of 0.
    EXPECT_FALSE(otl::LpSingle(nullptr).isOneValue());
    EXPECT_TRUE(make({{1, value(0, 1)}}).isOneValue());
    EXPECT_FALSE(mixed.isOneValue());
}

TEST(LpSingle, ValueCountsThatDifferFromTheCoverageAreLogged)
{
    const otl::GlyphOrder o = order(20);
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    otl::LpSingle s(nullptr);
    // Two values, but a coverage of three glyphs at byte 12. Reading keeps the part both lists
    // have, so sp7 is dropped and the lists stay equally long.
    std::stringstream in(bytesOf({2, 12, 4, 2, uint16_t(-1), uint16_t(-2), 1, 3, 5, 6, 7}), std::ios::in | std::ios::binary);
    ot::Stream st(&in);
    s.getBin(&st, 0, otl::LookupIndexMap(), o);
    ts::eLog.rdbuf(old);
    EXPECT_EQ(s.coverage.glyphs(), (std::list<unsigned>{g(5), g(6)}));
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_EQ(s.values.back().xAdvance, -2);
    EXPECT_NE(log.str().find("Layout parsing warning 0009"), std::string::npos);

    otl::LpSingle bad(nullptr);
    std::stringstream in2(bytesOf({3, 6, 0, 1, 0}), std::ios::in | std::ios::binary);
    ot::Stream st2(&in2);
    // Single positioning has formats 1 and 2; any other number is refused rather than read as one
    // of them.
    EXPECT_THROW(bad.getBin(&st2, 0, otl::LookupIndexMap(), o), ot::Exception);
}

TEST(LpSingle, FeatureTextRunsAndRecords)
{
    const otl::GPosValue v = value(0, -50), w = value(10, 0);
    // sp4 has the value of sp1 and sp2 but does not follow them directly, so it starts a rule of
    // its own. A lone x advance is written as one number; any placement calls for the form with
    // four.
    otl::LpSingle s = make({{1, v}, {2, v}, {3, w}, {4, v}});
    // Brackets are left out only for a run that ends at the first glyph.
    EXPECT_EQ(fea(s), " pos [sp1 sp2] -50;\n pos [sp3] <10 0 0 0>;\n pos [sp4] -50;\n");
    std::ostringstream rec;
    // The index counts from 0, so 2 selects sp3, here without brackets.
    s.dumpFeaRecord(rec, uint16_t(2), true, 0);
    EXPECT_EQ(rec.str(), "pos sp3 <10 0 0 0>;\n");
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    std::ostringstream none;
    // Four rules have indexes 0 to 3. The first index past them writes no text and logs the error.
    s.dumpFeaRecord(none, uint16_t(4), false, 0);
    ts::eLog.rdbuf(old);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(log.str(), "Layout exception: index is out of range in single positioning lookup\n");

    otl::NamedCoverages store;
    otl::NamedCoverages* link = &store;
    otl::LpSingle grouped(&link);
    grouped = s;
    // The assignment comes first because the named coverage takes its glyphs from grouped. Once
    // groupId points to it, the text refers to the glyphs by class name in a single rule, with the
    // first value, instead of splitting them into runs.
    otl::NamedCoverage& c = store.add("marks", grouped.coverage.glyphs());
    store.settings.value2 = 1;
    c.usage = 4;
    grouped.coverage.groupId = c.id;
    EXPECT_EQ(fea(grouped), " pos @marks -50;\n");

    // Each deleted glyph takes its value with it, otherwise the later values would move to the
    // wrong glyphs. The first run now ends at sp1 and loses its brackets.
    s.deleteGlyphs(otl::GlyphIDsSet{g(2), g(4)});
    EXPECT_EQ(fea(s), " pos sp1 -50;\n pos [sp3] <10 0 0 0>;\n");
}

TEST(LpSingle, VoltBothWays)
{
    volt::PositionAdjustSingleDefinition d;
    auto* c = new volt::VoltCoverage;
    c->items.push_back(new volt::VoltGlyphName("sp1"));
    c->items.push_back(new volt::VoltGlyphName("sp2"));
    auto* p = new volt::VoltPosData;
    p->advance = -30;
    // One adjustment for two glyphs becomes two glyphs with a value each. Going back gives one
    // adjustment per glyph, so the positioning survives the round trip but the grouping does not.
    d.adjustments.emplace_back(c, p);
    otl::LpSingle s(nullptr);
    const volt::DefaultVoltGlyphNames names;
    s.getVOLT(d, names);
    EXPECT_EQ(s.coverage.glyphs(), (std::list<unsigned>{g(1), g(2)}));
    ASSERT_EQ(s.values.size(), 2u);
    EXPECT_EQ(s.values.back().xAdvance, -30);
    volt::PositionAdjustSingleDefinition out;
    s.dumpVOLT(out, names);
    ASSERT_EQ(out.adjustments.size(), 2u);
    EXPECT_EQ(out.adjustments.back().first->glyphSet(), std::list<std::string>{"sp2"});
    EXPECT_EQ(out.adjustments.back().second->advance, -30);
}

// Cursive attachment: records in glyph order on writing, rules in stored order, deletion and VOLT.
#include "layout_test_support.h"

#include "tessaron/opentype/VoltModel.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Returns a new table on every call, so two calls with equal numbers give equal contents at
// different addresses; the equality checks on records depend on that.
otl::AnchorTable* anchor(int x, int y)
{
    auto* a = new otl::AnchorTable;
    a->x = int16_t(x);
    a->y = int16_t(y);
    return a;
}

otl::LpCursiveEntryExitRecord record(otl::AnchorTable* entry, otl::AnchorTable* exit)
{
    otl::LpCursiveEntryExitRecord r;
    r.entry = entry;
    r.exit = exit;
    return r;
}

} // namespace

TEST(LpCursive, WritesInGlyphOrderAndPrintsInStoredOrder)
{
    const otl::GlyphOrder o = numberedOrder("cu", 10);
    otl::LpCursive c(nullptr);
    // Coverage and records run in parallel: the record at position i belongs to the i-th glyph set
    // here, so the three records below go to cu3, cu1 and cu2.
    c.coverage.set({otl::_names.id("cu3"), otl::_names.id("cu1"), otl::_names.id("cu2")});
    c.records.push_back(record(anchor(0, 250), nullptr));
    c.records.push_back(record(nullptr, anchor(500, 250)));
    c.records.push_back(record(nullptr, nullptr));
    // Nine header words take 18 bytes, so the first anchor is at 18, the second at 24 and the
    // coverage at 30. The offset pairs follow the glyph order cu1 (0, 18), cu2 (0, 0), cu3 (24,
    // 0), with zero for an absent anchor.
    EXPECT_EQ(words(write(c, o)), (std::vector<uint16_t>{1, 30, 3, 0, 18, 0, 0, 24, 0,
                                                         1, 500, 250, 1, 0, 250, 1, 3, 1, 2, 3}));
    std::ostringstream out;
    c.dumpFea(out, nullptr, nullptr, 4);
    EXPECT_EQ(out.str(), "    pos cursive cu3 <anchor 0 250><anchor NULL >;\n"
                         "    pos cursive cu1 <anchor NULL ><anchor 500 250>;\n"
                         "    pos cursive cu2 <anchor NULL ><anchor NULL >;\n");
    EXPECT_EQ(words(write(otl::LpCursive(nullptr), o)), (std::vector<uint16_t>{1, 6, 0, 2, 0}));

    std::ostringstream log;
    // The log buffer is a local, so the old buffer has to be put back before the test ends, or
    // eLog would keep a dangling pointer.
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    std::ostringstream none;
    // Three records make 2 the last valid index; 3 must print no rule and only log a message.
    c.dumpFeaRecord(none, uint16_t(3), false, 0);
    ts::eLog.rdbuf(old);
    EXPECT_EQ(none.str(), "");
    EXPECT_EQ(log.str(), "Layout exception: index is out of range in cursive lookup\n");

    otl::LpCursive bad(nullptr);
    std::stringstream in(bytesOf({2, 6, 0}), std::ios::in | std::ios::binary);
    ot::Stream st(&in);
    EXPECT_THROW(bad.getBin(&st, 0, otl::LookupIndexMap(), o), ot::Exception);

    // cu1 is at position 1, so its record has to go with it. What remains is cu3 with its entry
    // anchor, then cu2 without one.
    c.deleteGlyphs(otl::GlyphIDsSet{otl::_names.id("cu1")});
    ASSERT_EQ(c.records.size(), 2u);
    EXPECT_EQ(c.coverage.glyphs(), (std::list<unsigned>{otl::_names.id("cu3"), otl::_names.id("cu2")}));
    EXPECT_TRUE(c.records[0].entry && !c.records[1].entry);

    EXPECT_TRUE(record(nullptr, nullptr) == record(nullptr, nullptr));
    EXPECT_FALSE(record(anchor(1, 1), nullptr) == record(nullptr, anchor(1, 1)));
    EXPECT_TRUE(record(anchor(1, 2), nullptr) == record(anchor(1, 2), nullptr));
}

TEST(LpCursive, VoltBothWays)
{
    const volt::DefaultVoltGlyphNames names;
    otl::LpCursive c(nullptr);
    // Braced initialisers are evaluated left to right, which gives cvB its identifier before cvA.
    // The order checked after getVOLT rests on this.
    c.coverage.set({otl::_names.id("cvB"), otl::_names.id("cvA")});
    c.records.push_back(record(anchor(1, 2), anchor(3, 4)));
    c.records.push_back(record(nullptr, anchor(5, 6)));
    volt::PositionAttachCursiveDefinition d;
    volt::VoltAnchorsList anchors;
    c.dumpVOLT(d, names, anchors);
    // Only cvB has an entry anchor while both glyphs have an exit, hence one coverage against two.
    EXPECT_EQ(d.entryCoverages.size(), 1u);
    EXPECT_EQ(d.exitCoverages.size(), 2u);
    ASSERT_TRUE(anchors.getGlyphAnchor("exit", otl::_names.id("cvA"), 1));
    EXPECT_EQ(anchors.getGlyphAnchor("exit", otl::_names.id("cvA"), 1)->dx, 5);

    otl::LpCursive back(nullptr);
    back.getVOLT(d, names, anchors);
    // Ascending identifier order: cvB was named first.
    ASSERT_EQ(back.records.size(), 2u);
    EXPECT_EQ(back.coverage.getGlyph(0), otl::_names.id("cvB"));
    EXPECT_TRUE(back.records[0].entry && back.records[0].exit);
    EXPECT_FALSE(back.records[1].entry);
    EXPECT_EQ(back.records[1].exit->y, 6);
}

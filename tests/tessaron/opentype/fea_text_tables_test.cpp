// The "name" table block in its normal form: custom records only, sorted by name id, written once,
// escaped per platform; the style's custom records added.
#include "tessaron/opentype/FeaTextStorage.h"

#include <gtest/gtest.h>

namespace {

using otl::FeaTextBlock;
using otl::FeaTextStorage;
using otl::TaggedTextType;


TEST(FeaTextTables, OnlyCustomRecordsRemainSortedAndEscaped)
{
    FeaTextStorage s(nullptr, nullptr);
    s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock(
                       "name", "table name {\n"
                               "  nameid 257 3 1 0x409 \"Caf\\00e9\";\n"
                               "  nameid 1 \"Family\";\n"
                               "  nameid 256 1 0 0 \"Caf\\8e\";\n"
                               "  nameid 256 3 1 0x409 \"Swash \\0022x\\0022\";\n"
                               "} name;\n")),
                   TaggedTextType::Table, false);
    std::multimap<uint16_t, ot::NameTableRecordData> style;
    style.emplace(256, ot::NameTableRecordData(3, 1, 0x409, 256, "Swash \"x\""));
    style.emplace(300, ot::NameTableRecordData(3, 1, 0x409, 300, "Extra"));
    std::ostringstream out;
    ASSERT_TRUE(s.dumpTablesData(out, &style));
    EXPECT_EQ(out.str(), "table name {\n"
                         "  nameid 256 1 0 0 \"Caf\\c3\\a9\";\n"
                         "  nameid 256 3 1 1033 \"Swash \\0022x\\0022\";\n"
                         "  nameid 257 3 1 1033 \"Caf\\00e9\";\n"
                         "  nameid 300 3 1 1033 \"Extra\";\n"
                         "} name;\n\n");
}

TEST(FeaTextTables, BlocksWithoutCustomRecordsAndBrokenBlocks)
{
    FeaTextStorage family(nullptr, nullptr);
    family.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", "table name { nameid 1 \"F\"; } name;\n")),
                        TaggedTextType::Table, false);
    EXPECT_TRUE(family.updateTablesData(nullptr));
    EXPECT_EQ(family.tableBlocks.front()->str(), "");

    FeaTextStorage none(nullptr, nullptr);
    EXPECT_TRUE(none.updateTablesData(nullptr));
    ASSERT_EQ(none.tableBlocks.size(), 1u);
    EXPECT_EQ(none.tableBlocks.front()->keyTag, "name");

    FeaTextStorage broken(nullptr, nullptr);
    broken.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", "table name { nameid 300 \"x\" } name;\n")),
                        TaggedTextType::Table, false);
    const std::string before = broken.tableBlocks.front()->str();
    std::ostringstream out;
    EXPECT_FALSE(broken.dumpTablesData(out, nullptr));
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(broken.updateTablesData(nullptr));
    EXPECT_EQ(broken.tableBlocks.front()->str(), before);
}

} // namespace

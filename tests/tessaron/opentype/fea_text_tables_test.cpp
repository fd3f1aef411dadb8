// The "name" table block in its normal form: custom records only, sorted by name id, written once,
// escaped per platform; the style's custom records added.
#include "tessaron/opentype/FeaTextStorage.h"

#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaErrorDescription.h"
#include "tessaron/opentype/LayoutFea.h"
#include "fea_test_support.h"

#include <gtest/gtest.h>

namespace {

using otl::FeaTextBlock;
using otl::FeaTextStorage;
using otl::TaggedTextType;


// The block and the style overlap: both hold name id 256 for platform 3 with the same text, so the
// exact comparison below shows the merge keeping one copy as well as the sorting and escaping.
TEST(FeaTextTables, OnlyCustomRecordsRemainSortedAndEscaped)
{
    FeaTextStorage s(nullptr, nullptr);
    // The records stand out of order (257, 1, 256, 256). Name id 1 lies below 256, where custom
    // ids begin, so it must vanish from the output.
    s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock(
                       "name", "table name {\n"
                               "  nameid 257 3 1 0x409 \"Caf\\00e9\";\n"
                               "  nameid 1 \"Family\";\n"
                               "  nameid 256 1 0 0 \"Caf\\8e\";\n"
                               "  nameid 256 3 1 0x409 \"Swash \\0022x\\0022\";\n"
                               "} name;\n")),
                   TaggedTextType::Table, false);
    ts::Style style;
    // The style holds plain quotes while the block spells them \0022. Both must compare as the
    // same text, and a raw quote in the output would end the string early.
    style.names.records.emplace(256, ot::NameTableRecordData(3, 1, 0x409, 256, "Swash \"x\""));
    style.names.records.emplace(300, ot::NameTableRecordData(3, 1, 0x409, 300, "Extra"));
    std::ostringstream out;
    ASSERT_TRUE(s.dumpTablesData(out, &style));
    // Languages come back in decimal, so 0x409 reads 1033. Within id 256 platform 1 precedes
    // platform 3, and 300 comes from the style alone.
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
    // With nothing custom left the block's text becomes empty, but the block itself stays in the
    // list.
    EXPECT_EQ(family.tableBlocks.front()->str(), "");

    FeaTextStorage none(nullptr, nullptr);
    EXPECT_TRUE(none.updateTablesData(nullptr));
    // An update without any block leaves one keyed "name". The size must be asserted first, since
    // front() on an empty list is undefined.
    ASSERT_EQ(none.tableBlocks.size(), 1u);
    EXPECT_EQ(none.tableBlocks.front()->keyTag, "name");

    FeaTextStorage broken(nullptr, nullptr);
    // The semicolon after "x" is missing, so the block cannot be parsed.
    broken.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", "table name { nameid 300 \"x\" } name;\n")),
                        TaggedTextType::Table, false);
    const std::string before = broken.tableBlocks.front()->str();
    std::ostringstream out;
    // A failed dump reports false and leaves the stream untouched, with no partial table.
    EXPECT_FALSE(broken.dumpTablesData(out, nullptr));
    EXPECT_EQ(out.str(), "");
    EXPECT_FALSE(broken.updateTablesData(nullptr));
    // A failed update must keep the user's text exactly as it was.
    EXPECT_EQ(broken.tableBlocks.front()->str(), before);
}

TEST(FeaTextTables, CompiledNameRecordsBecomeTheStylesCustomRecords)
{
    featest::FontWithGlyphs f({{".notdef", 0}, {"a", 'a'}, {"b", 'b'}});
    ts::Style style;
    style.names.records.emplace(400, ot::NameTableRecordData(3, 1, 0x409, 400, "Old"));
    otl::LayoutFea layout(&f.font, nullptr, &style, &style);
    // The feature text holds two sources of names, featureNames and a table block; only the first
    // may reach the style here.
    layout.setFeaText("feature ss01 {\n  featureNames {\n    name \"Swash\";\n  };\n  sub a by b;\n} ss01;\n"
                     "table name {\n  nameid 300 \"Extra\";\n  nameid 301 1 \"Mac\";\n} name;\n");
    otl::FeaErrorDescription d;
    ASSERT_TRUE(layout.compileFeaText("", &d, false, false)) << d.message;
    // A multimap keeps repeated ids, so a record stored twice would fail the comparison.
    std::multimap<uint16_t, std::string> got;
    for (const auto& r : style.names.records)
        got.emplace(r.first, std::to_string(r.second.platformID) + " " + r.second.text);
    // The record of the feature name (the first free id, 256); the table block is not compiled
    // with the features, and the style's old record is gone.
    const std::multimap<uint16_t, std::string> expected = {{256, "3 Swash"}};
    EXPECT_EQ(got, expected);

    // Written back in the normal form, the style's records stand once each.
    FeaTextStorage s(nullptr, nullptr);
    // This part relies on the style filled by the compilation above: 256 comes from there and 300
    // from the block, whose short form is written out as 3 1 1033.
    s.putTextBlock(std::unique_ptr<FeaTextBlock>(new FeaTextBlock("name", "table name {\n  nameid 300 \"Extra\";\n} name;\n")),
                   TaggedTextType::Table, false);
    std::ostringstream out;
    ASSERT_TRUE(s.dumpTablesData(out, &style));
    EXPECT_EQ(out.str(), "table name {\n"
                         "  nameid 256 3 1 1033 \"Swash\";\n"
                         "  nameid 300 3 1 1033 \"Extra\";\n"
                         "} name;\n\n");
}

} // namespace

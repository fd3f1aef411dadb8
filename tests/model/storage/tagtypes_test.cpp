// The tag table: counts, fallbacks and the results of the duplicate registrations.
#include "model/storage/datablock.h"
#include "model/storage/tagtypes.h"

#include <gtest/gtest.h>

namespace {

// Pins the answers of the static tag table in its four directions: tag to token, token to tag, tag
// to type and type to tag. The table must be filled by init before any lookup, and since it
// outlives each test, init runs again before every one and must change nothing. Where several
// entries share a token or type, the directions are not inverses, and the cases fix which entry
// wins.
class TagTypesTest : public ::testing::Test {
protected:
    void SetUp() override { TagTypes::init(); }
};

TEST_F(TagTypesTest, TableSizesAfterInit)
{
    EXPECT_EQ(TagTypes::tagCount(), 586);
    EXPECT_EQ(TagTypes::tagTypeCount(), 55);
    EXPECT_EQ(TagTypes::typeTagCount(), 38);
    TagTypes::init();
    EXPECT_EQ(TagTypes::tagCount(), 586);
}

TEST_F(TagTypesTest, LookupsAndFallbacks)
{
    // A tag without a token gets a text built from its number, so 41 gives "undefined_tag_41".
    struct TokenCase {
        int tag;
        const char* token;
    } tokens[] = {{0, "undefined_tag_0"}, {41, "undefined_tag_41"}, {-37, "undefined_tag_-37"},
                  {2009, "builderGroup"},  {204, "variables"},       {1406, "variables"},
                  {-2, "objectType"},      {-1, "href"},             {11, "glyph"},
                  {-20, "note"},           {-20001, "maxumum"},      {2018, "builderGlued"}};
    for (const auto& c : tokens)
        EXPECT_EQ(TagTypes::tagToToken(c.tag), QString::fromLatin1(c.token)) << c.tag;

    // The built text does not convert back: it yields -999999 like any unknown token, and case
    // matters. Tags 204 and 1406 both read "variables", but the token leads only to 1406.
    struct TagCase {
        const char* token;
        int tag;
    } tags[] = {{"undefined_tag_41", -999999}, {"", -999999},         {"Glyph", -999999}, {"glyph", 11},
                {"builderComponent", 2009},   {"builderGroup", 2009}, {"variables", 1406}, {"note", -20}};
    for (const auto& c : tags)
        EXPECT_EQ(TagTypes::tokenToTag(QString::fromLatin1(c.token)), c.tag) << c.token;

    // Tag 41 has a type although it has no token. Tags 41 and 46 both lead to type 51, while type
    // 51 leads back to tag 18.
    EXPECT_EQ(TagTypes::tagToType(41), 51);
    EXPECT_EQ(TagTypes::tagToType(46), 51);
    EXPECT_EQ(TagTypes::tagToType(2004), -1);
    EXPECT_EQ(TagTypes::tagToType(56), 1);
    // Unknown types such as 47000 fall back to tag 0, unlike the -1 for a tag without a type.
    struct TypeCase {
        int type, tag;
    } types[] = {{51, 18}, {59, 13}, {102, 73}, {6, 63}, {27, 19}, {1, 56}, {66, 10}, {-1, 0}, {47000, 0}, {211, 51}};
    for (const auto& c : types)
        EXPECT_EQ(TagTypes::typeToTag(c.type), c.tag) << c.type;
}

TEST_F(TagTypesTest, RegistrationAfterInitIsRefused)
{
    // The insert calls are not checked for a result here; the refusal shows in the lookups, which
    // still give their fallbacks.
    TagTypes::insertTag(77777, QStringLiteral("lateToken"));
    TagTypes::insertTagType(77777, 5);
    EXPECT_EQ(TagTypes::tokenToTag(QStringLiteral("lateToken")), -999999);
    EXPECT_EQ(TagTypes::tagToType(77777), -1);
}

TEST_F(TagTypesTest, OlderLayoutNames)
{
    // These names come from DataBlock, whose fallback is "tag: " and the number, not the
    // "undefined_tag_" form of TagTypes.
    EXPECT_EQ(DataBlock::tagToStr(-12), QStringLiteral("tag: -12"));
    EXPECT_EQ(DataBlock::tagToStr(99), QStringLiteral("HistoryState"));
    EXPECT_EQ(DataBlock::tagToStr(10), QStringLiteral("Guideline"));
    EXPECT_EQ(DataBlock::tagToStr(-81), QStringLiteral("WidthF"));
}

} // namespace

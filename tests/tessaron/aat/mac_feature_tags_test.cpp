// The Apple feature to OpenType tag table: its size, the first-match rule and the numbered rows.
#include "tessaron/aat/MacFeatureTags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Exercises the lookups between Apple feature type and setting pairs and OpenType tags in both
// directions, then the numbering mark of the rows. Expected tags are written as text; tag() packs
// four characters into a 32-bit number, the first in the highest byte, to compare with the table's
// values. A shorter tag needs padding blanks, as in "ss  ".
uint32_t tag(const char* t) {
    return uint32_t(uint8_t(t[0])) << 24 | uint32_t(uint8_t(t[1])) << 16 | uint32_t(uint8_t(t[2])) << 8 | uint8_t(t[3]);
}

} // namespace

TEST(MacFeatureTags, LookupsBothWays) {
    EXPECT_EQ(macfeat_otftag().size(), 202u); // 201 rows and the closing one
    EXPECT_EQ(macfeat_otftag().back().tag, 0u);
    const struct {
        uint16_t type, setting;
        const char* tag;
    } cases[] = {
        {1, 0, "rlig"}, {1, 4, "dlig"}, {1, 20, "hlig"}, {3, 3, "smcp"}, {17, 0, "ss  "}, {18, 20, "ss  "},
        {20, 14, "tnam"}, {29, 5, "CJK5"}, {30, 0, "IDE0"}, {35, 2, "ss01"}, {35, 40, "ss20"},
        {39, 3, "LAN3"}, {103, 3, "fwid"}, {37, 1, "smcp"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MacFeatureToOTTag(c.type, c.setting), tag(c.tag)) << c.type << " " << c.setting;
    for (auto const& pair : {std::make_pair(0, 0), std::make_pair(35, 1), std::make_pair(17, 21), std::make_pair(7, 0)}) {
        EXPECT_EQ(MacFeatureToOTTag(uint16_t(pair.first), uint16_t(pair.second)), 0u);
        // Row 0 is a valid answer, so a miss has to be -1 here, while the tag lookup reports it as
        // 0.
        EXPECT_EQ(MacFeatureToOTTagIndex(uint16_t(pair.first), uint16_t(pair.second)), -1);
    }
    EXPECT_EQ(MacFeatureToOTTagIndex(1, 0), 0);
    EXPECT_EQ(MacFeatureToOTTagIndex(103, 3), 200);
    uint16_t type = 9, setting = 9;
    // The two directions are not inverse: "alig" gives (1, 4), yet (1, 4) gave "dlig" above.
    EXPECT_EQ(OTTagToMacFeature(tag("alig"), type, setting), 1);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(setting, 4);
    // (37, 1) carries "smcp" too; the earlier row wins.
    EXPECT_EQ(OTTagToMacFeature(tag("smcp"), type, setting), 1);
    EXPECT_EQ(type, 3);
    EXPECT_EQ(setting, 3);
    // A miss overwrites the 3 and 3 left by the call before.
    EXPECT_EQ(OTTagToMacFeature(tag("zzzz"), type, setting), 0);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(setting, 0);
}

TEST(MacFeatureTags, NumberedRows) {
    for (const auto& r : macfeat_otftag()) {
        bool const numbered = r.type == 17 || r.type == 18 || r.type == 39;
        EXPECT_EQ(r.numbering, numbered ? 1u : 0u) << r.type << " " << r.setting;
    }
}

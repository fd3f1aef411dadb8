// CID maps: the process-wide registry, CIDs from glyph names, and cidmap files.
#include "tessaron/sfd/CidMap.h"
#include "tessaron/sfd/SfdRecords.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace fontforge_sfd;

TEST(SfdCidMap, MissingCollectionGetsOneEmptyMapThatLaterSupplementsReuse)
{
    // Each test here registers under a name of its own, because a map made by one test stays in
    // the registry and would be found by the next.
    cidmap* first = FindCidMap("AdobeTest", "Japan1", 6, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->supplement, 6);
    EXPECT_EQ(first->max_supplement, 6);
    EXPECT_EQ(first->name_max, 0);
    EXPECT_EQ(FindCidMap("AdobeTest", "Japan1", 6, nullptr), first);
    EXPECT_EQ(FindCidMap("AdobeTest", "Japan1", 5, nullptr), first);
    // A newer supplement takes the best map there is and raises what it is accepted for.
    EXPECT_EQ(FindCidMap("AdobeTest", "Japan1", 7, nullptr), first);
    EXPECT_EQ(first->max_supplement, 7);
    // Registry and ordering compare with their case.
    EXPECT_NE(FindCidMap("adobetest", "Japan1", 6, nullptr), first);
}

TEST(SfdCidMap, SearchingFontRegistersNothing)
{
    SplineFont master, sub;
    sub.cid_master = &master;
    // The flag sits on the master while the call passes the sub-font, so the null result shows
    // that cid_master is followed. With the flag cleared, the same call registers a map.
    master.cidmap_search_active = true;
    EXPECT_EQ(FindCidMap("SearchTest", "Korea1", 2, &sub), nullptr);
    master.cidmap_search_active = false;
    cidmap* made = FindCidMap("SearchTest", "Korea1", 2, &sub);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->supplement, 2);
}

TEST(SfdCidMap, CidFromGlyphNames)
{
    SplineFont japan;
    japan.cid_ordering = "Japan1";
    // The ordering Japan1 is stripped from a name, with or without a dot, if the font is passed
    // in. The digits must run to the end or to a dot, so 77.alt gives 77 and cid-12a gives -1; a
    // number too large for an int gives -1 too.
    const struct {
        const char* name;
        SplineFont* font;
        int cid;
    } cases[] = {
        {"cid-123", nullptr, 123}, {"Japan1.456", &japan, 456}, {"Japan1456", &japan, 456},
        {"cid-12a", nullptr, -1},  {"77.alt", nullptr, 77},     {"cid-", nullptr, -1},
        {"A", nullptr, -1},        {"99999999999", nullptr, -1}, {"Japan1.x", &japan, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CIDFromName(c.name, c.font), c.cid) << c.name;
}

TEST(SfdCidMap, FileGivesUnicodeValuesNamesAndAlternates)
{
    char path[] = "/tmp/Adobe-Test1-4XXXXXX";
    // mkstemp needs its six X at the very end of the path, so the supplement and the extension are
    // added by the rename.
    const int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ::close(fd);
    // The supplement comes from the digits before the extension.
    const std::string file = std::string(path) + "-3.cidmap";
    std::rename(path, file.c_str());
    // The first line holds the highest CID, 20, and the last CID of the Unicode table, 10. The
    // unnamed stream closes at the end of the statement, so the text is on disk before the map is
    // read.
    std::ofstream(file) << "20 10\n"
                           "0 /.notdef\n"
                           "1..3 0041\n"
                           "4 00c5,212b\n"
                           "8..40 0061\n"
                           "11 0030\n"
                           "7 /uniFFFD\n";
    cidmap* map = LoadMapFromFile(file.c_str(), "FileTest", "Test1", 2);
    std::remove(file.c_str());
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->supplement, 3);
    EXPECT_EQ(map->max_supplement, 3);
    EXPECT_EQ(MaxCID(map), 20);
    EXPECT_EQ(NameUni2CID(map, 0x43, nullptr), 3);
    EXPECT_EQ(NameUni2CID(map, 0xC5, nullptr), 4);
    EXPECT_EQ(NameUni2CID(map, 0x212B, nullptr), 4);
    // The range stops at the last CID the map holds.
    EXPECT_EQ(NameUni2CID(map, 0x62, nullptr), 9);
    EXPECT_EQ(NameUni2CID(map, 0x64, nullptr), -1);
    EXPECT_EQ(NameUni2CID(map, 0x30, nullptr), -1);
    EXPECT_EQ(NameUni2CID(map, -1, "uniFFFD"), 7);
    // A Unicode value in neither table is not looked up by name.
    EXPECT_EQ(NameUni2CID(map, 0x3000, "uniFFFD"), -1);
    EXPECT_EQ(NameUni2CID(nullptr, 0x41, nullptr), -1);
    EXPECT_EQ(FindCidMap("FileTest", "Test1", 3, nullptr), map);
}

TEST(SfdCidMap, TextWithoutCountsOrWithHugeCountsIsRefused)
{
    for (const char* text : {"", "abc\n", "5\n", "10 -1\n", "10 999999999\n"}) {
        cidmap map;
        std::istringstream in(text);
        EXPECT_FALSE(CidMapRead(&map, in)) << text;
        EXPECT_TRUE(map.unicode_table.empty());
    }
    cidmap map;
    // Each entry is unusable: a negative CID, a range ending below zero, a CID past 3 and text
    // that is no hex number. They are skipped and the read still succeeds.
    std::istringstream in("3 3\n-1 0041\n2..-5 0041\n9 0042\n1 zz\n");
    EXPECT_TRUE(CidMapRead(&map, in));
    for (int32_t v : map.unicode_table)
        EXPECT_EQ(v, 0);
    cidmap* missing = LoadMapFromFile("/nonexistent/Adobe-Missing-1.cidmap", "MissingTest", "M", 0);
    ASSERT_NE(missing, nullptr);
    // The 1 comes from the file name, not from the 0 passed in.
    EXPECT_EQ(missing->supplement, 1);
    EXPECT_EQ(missing->name_max, 0);
}

// Style names on import: the naming modes' preference lists, flags and repairs.
#include "sfnt_test_util.h"

#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/NameImport.h"
#include "tessaron/sfnt/OS2.h"

#include <gtest/gtest.h>

namespace {

// Holds the three things an import needs: a name table to fill, and the names and flags it writes
// into. A test adds its records with win and mac, sets any flags it wants to start from, then
// calls run once and inspects names and flags.
struct Names {
    ot::tName name;
    ts::StyleNames names;
    ts::StyleFlags flags{};
    // Platform 3, encoding 1 is Windows Unicode, and 0x409 is US English; a test passes another
    // language only to make a localized record.
    void win(uint16_t id, std::string const& text, uint16_t lang = 0x409) { name.addName(id, 3, 1, lang, text); }
    void mac(uint16_t id, std::string const& text) { name.addName(id, 1, 0, 0, text); }
    // With head and os2 left null, the import has to work from the name records alone.
    bool run(ot::NamesGrouping g, bool cff = false, ot::tHead* head = nullptr, ot::tOS2* os2 = nullptr)
    {
        return ot::parseNameTable(cff, g, true, head, &name, os2, names, flags);
    }
};

} // namespace

TEST(NameImport, SmartModeFromWindowsRecords)
{
    Names n;
    n.win(1, "Foo");
    n.win(2, "Bold");
    n.win(4, "Foo Bold");
    n.win(6, "Foo-Bold");
    n.win(5, "Version 1.2");
    ot::tOS2 os2;
    // The flags start out cleared, so the bold flag checked below can only have been set by the
    // import, while italic has to stay false.
    os2.fsSelection.bold = true;
    ASSERT_TRUE(n.run(ot::NamesGrouping::Smart, false, nullptr, &os2));
    EXPECT_EQ(n.names.tfn, "Foo");
    EXPECT_EQ(n.names.tsn, "Bold");
    EXPECT_EQ(n.names.sgn, "Foo");
    EXPECT_EQ(n.names.sln, "Bold");
    EXPECT_EQ(n.names.ffn, "Foo Bold");
    EXPECT_EQ(n.names.psn, "Foo-Bold");
    // With record 1 as "Foo" and record 4 as "Foo Bold", msn gets the plain family and mrn the
    // full name.
    EXPECT_EQ(n.names.msn, "Foo");
    EXPECT_EQ(n.names.mrn, "Foo Bold");
    EXPECT_EQ(n.names.version, "Version 1.2");
    // The version text goes to its own field and must not turn up a second time as a dictionary
    // entry.
    EXPECT_EQ(n.names.dict.count("tt_version"), 0u);
    EXPECT_TRUE(n.flags.bold);
    EXPECT_FALSE(n.flags.italic);
}

TEST(NameImport, MacintoshRecordsWinByList)
{
    Names n;
    n.mac(1, "MacFamily");
    n.win(1, "WinFamily");
    n.mac(4, "Mac Full");
    n.win(4, "Win Full");
    // With cff true the same pair of records is ranked differently per field: tfn and ffn take the
    // Macintosh text, sgn the Windows one. The second half repeats the full name with cff false,
    // and there Windows wins.
    ASSERT_TRUE(n.run(ot::NamesGrouping::Smart, true));
    EXPECT_EQ(n.names.tfn, "MacFamily");
    EXPECT_EQ(n.names.sgn, "WinFamily");
    EXPECT_EQ(n.names.ffn, "Mac Full");
    Names t;
    t.mac(4, "Mac Full");
    t.win(4, "Win Full");
    ASSERT_TRUE(t.run(ot::NamesGrouping::Smart, false));
    EXPECT_EQ(t.names.ffn, "Win Full");
}

TEST(NameImport, PostScriptModeSplitsAtTheFirstDash)
{
    struct Case {
        char const* psn;
        char const* tfn;
        char const* tsn;
    } cases[] = {{"Foo-BoldItalic", "Foo", "BoldItalic"}, {"FooBold", "FooBold", "Regular"}, {"A-B-C", "A", "B-C"}};
    // Record 6 is the only source here. "A-B-C" splits into "A" and "B-C", since later dashes
    // belong to the style; "FooBold" has no dash, so all of it becomes the family and the style
    // falls back to "Regular".
    for (auto const& c : cases) {
        Names n;
        n.win(6, c.psn);
        ASSERT_TRUE(n.run(ot::NamesGrouping::PostScript));
        EXPECT_EQ(n.names.tfn, c.tfn) << c.psn;
        EXPECT_EQ(n.names.tsn, c.tsn) << c.psn;
    }
}

TEST(NameImport, AppleModeStyleFromMacStyle)
{
    struct Case {
        uint16_t macStyle;
        char const* sln;
    } cases[] = {{3, "Bold Italic"}, {0, "Regular"}, {2, "Italic"}, {1, "Bold"}};
    // In macStyle bit 0 is bold and bit 1 italic, so 3 gives "Bold Italic" and 0 gives "Regular".
    for (auto const& c : cases) {
        Names n;
        n.mac(1, "Foo");
        ot::tHead head;
        head.macStyle = c.macStyle;
        ASSERT_TRUE(n.run(ot::NamesGrouping::Apple, false, &head));
        EXPECT_EQ(n.names.sln, c.sln);
    }
}

TEST(NameImport, WindowsModeWithoutOs2KeepsTheFlags)
{
    Names n;
    n.win(1, "Foo");
    // Both flags are set before the import. With no OS/2 table to read them from, they must be
    // left alone and not cleared.
    n.flags.bold = true;
    n.flags.italic = true;
    ASSERT_TRUE(n.run(ot::NamesGrouping::Windows));
    EXPECT_TRUE(n.flags.bold);
    EXPECT_TRUE(n.flags.italic);
}

TEST(NameImport, RepairsLocalizedAndFontSpecificNames)
{
    Names n;
    n.win(1, " \tFoo");
    n.win(1, "Deutsch", 0x407);
    // This record shares the German language ID but uses encoding 10, and must not count as a
    // localized family; otherwise the range below would hold two entries.
    n.name.addName(1, 3, 10, 0x407, "not localized");
    n.mac(300, "axis mac");
    n.win(300, "axis win");
    ASSERT_TRUE(n.run(ot::NamesGrouping::Smart));
    EXPECT_EQ(n.names.tfn, "Foo");
    auto range = n.names.localized.equal_range("family");
    ASSERT_EQ(std::distance(range.first, range.second), 1);
    EXPECT_EQ(range.first->second.languageID, 0x407);
    EXPECT_EQ(range.first->second.name, "Deutsch");
    // Both platforms' records for ID 300 are kept, with the Macintosh one first, and neither
    // replaces the other.
    auto specific = n.names.records.equal_range(300);
    ASSERT_EQ(std::distance(specific.first, specific.second), 2);
    EXPECT_EQ(specific.first->second.text, "axis mac");

    // An empty table is still a successful import with a placeholder family; only a null table
    // pointer makes the parser return false.
    Names none;
    ASSERT_TRUE(none.run(ot::NamesGrouping::Smart));
    EXPECT_EQ(none.names.tfn, "Unnamed");
    EXPECT_FALSE(ot::parseNameTable(false, ot::NamesGrouping::Smart, true, nullptr, nullptr, nullptr,
                                    none.names, none.flags));
}

TEST(NameImport, FixTheName)
{
    struct Case {
        char const* in;
        char const* out;
    } cases[] = {{" \tFoo", "Foo"}, {"   ", ""}, {"\xC3\x89tude ", "\xC3\x89tude "}, {"", ""}};
    // Only leading blanks go: "   " ends up empty, while the trailing space after "\xC3\x89tude"
    // stays. Its first two bytes are one UTF-8 letter and must not be taken for blanks, although
    // they are negative where char is signed.
    for (auto const& c : cases) {
        std::string s = c.in;
        ot::fixTheName(s, std::string());
        EXPECT_EQ(s, c.out);
    }
}

// Display sorts and the standard glyph order: comparisons, special first glyphs, creation and sorting.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace ts;

namespace {

// Checks the glyph comparisons, the display sorts and the step that puts a font into standard
// glyph order. Display sorts only fill sortOrder and sortPosition and leave the glyph list alone,
// whereas fixOrdering rearranges the list itself and can create missing first glyphs. Every test
// loads a five-entry name table into the shared Nametable::T, which supplies values for glyphs
// that have only a name. Teardown resets that table so later tests don't inherit it.
class Ordering : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::istringstream in("%%ORVANTA NAMETABLE\n0x20 space\n0x41 A\n0x61 a\n0x62 b\n0x0D CR\n");
        ASSERT_TRUE(Nametable::T.load(in));
    }
    void TearDown() override
    {
        Nametable::T.init();
        if (font)
            font->remove();
    }
    Glyph* add(const std::string& name, unsigned u = 0xFFFFFFFFu)
    {
        Glyph* g = new Glyph(name);
        // 0xFFFFFFFF means no value, and unicodes then stays empty.
        if (u != 0xFFFFFFFFu)
            g->unicodes.push_back(u);
        font->addGlyph(g);
        return g;
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Glyph* g : font->glyphs)
            out.push_back(g ? g->name : "(null)");
        return out;
    }
    Font* font = new Font();
};

using V = std::vector<std::string>;

bool byLength(Package*, Glyph* a, Glyph* b, int dir)
{
    // Both directions compare strictly, so names of equal length are equivalent, as a sort needs.
    return dir > 0 ? a->name.size() < b->name.size() : a->name.size() > b->name.size();
}

} // namespace

TEST_F(Ordering, CompareUnicodeRules)
{
    Glyph a("a"), asc("a.sc"), b("b"), x("zz"), y("yy"), withU("q"), dot(".notdef");
    withU.unicodes.push_back(0x400);
    // 0x400 is larger than the 0x61 that the table gives for a, yet q comes first: a glyph with
    // its own Unicode value precedes one without.
    EXPECT_TRUE(compare_unicode(&withU, &a));
    EXPECT_FALSE(compare_unicode(&a, &withU));
    // The suffixed name takes the value of its base, 0x61, which puts a.sc after a and before b
    // with 0x62.
    EXPECT_TRUE(compare_unicode(&a, &asc));
    EXPECT_TRUE(compare_unicode(&asc, &b));
    EXPECT_FALSE(compare_unicode(&b, &asc));
    EXPECT_TRUE(compare_unicode(&b, &y)); // names without a value sort last
    EXPECT_TRUE(compare_unicode(&y, &x)); // then by whole name
    EXPECT_TRUE(compare_unicode(&dot, &x)); // leading dot: no separator, base ".notdef"
    EXPECT_FALSE(compare_unicode(nullptr, &a));
    EXPECT_TRUE(compare_unicode(&a, nullptr));

    Glyph empty(""), upper("B");
    // An empty name sorts last, the opposite of a plain string comparison.
    EXPECT_TRUE(compare_name(&a, &empty));
    EXPECT_FALSE(compare_name(&empty, &a));
    EXPECT_TRUE(compare_name(&upper, &a));
    EXPECT_TRUE(compare_name(&a, &asc)); // prefix first
    // The list is null although the count is 3, so an empty name must be answered without reading
    // it.
    EXPECT_FALSE(isOneOf("", nullptr, 3));
    const char* list[] = {"x", "y"};
    EXPECT_TRUE(isOneOf("y", list, 2));
    EXPECT_FALSE(isOneOf("y", list, 1));
}

TEST_F(Ordering, DisplaySorts)
{
    add("c");
    add("a");
    add("bb");
    font->sortGlyphs(Font::sortIndexReverse);
    EXPECT_EQ(font->sortOrder, std::vector<int>({2, 1, 0}));
    EXPECT_EQ(font->sortPosition, std::vector<int>({2, 1, 0}));
    font->sortGlyphs(Font::sortIndex);
    EXPECT_EQ(font->sortOrder, std::vector<int>({0, 1, 2}));
    font->sortGlyphs(Font::sortName);
    EXPECT_EQ(font->sortOrder, std::vector<int>({1, 2, 0}));
    // sortPosition is the inverse of sortOrder. The names a, bb, c have indices 1, 2, 0, so c, at
    // index 0, is shown at position 2, giving {2, 0, 1}.
    EXPECT_EQ(font->sortPosition, std::vector<int>({2, 0, 1}));
    EXPECT_EQ(names(), V({"c", "a", "bb"})); // the list itself is untouched

    Package pkg(nullptr, font);
    pkg.sortGlyphs(1, byLength);
    // Only the last entry is checked, because c and a have the same length and their mutual order
    // is left open.
    EXPECT_EQ(font->sortOrder.back(), 2);
    pkg.sortGlyphs(1, nullptr); // keeps the previous result
    EXPECT_EQ(font->sortOrder.back(), 2);
    EXPECT_STREQ(fontSortName(Font::sortIndexReverse), "indexreverse");
    EXPECT_STREQ(fontSortName(Font::FontSort(9)), "");
}

TEST_F(Ordering, FixOrderingLeavesAStandardFontAlone)
{
    add(".notdef");
    add("A", 0x41);
    EXPECT_FALSE(font->fixOrdering(1000, false, Font::sortNone, false));
    EXPECT_EQ(names(), V({".notdef", "A"}));
}

TEST_F(Ordering, FixOrderingCreatesMissing)
{
    add(".notdef");
    add("A", 0x41);
    EXPECT_TRUE(font->fixOrdering(1000, true, Font::sortNone, false));
    // Three glyphs are inserted after .notdef, which moves A from index 1 to 4. CR and space are
    // 250 wide, a quarter of the 1000 passed in.
    EXPECT_EQ(names(), V({".notdef", "NULL", "CR", "space", "A"}));
    EXPECT_EQ(font->findName("NULL")->unicodes, std::vector<unsigned>({0}));
    EXPECT_EQ(font->findName("CR")->unicodes, std::vector<unsigned>({13}));
    EXPECT_EQ(font->findName("CR")->advanceWidth, 250);
    EXPECT_EQ(font->findName("space")->unicodes, std::vector<unsigned>({0x20}));
    EXPECT_EQ(font->findName("space")->advanceWidth, 250);
    EXPECT_EQ(font->findName("A")->index, 4);
    EXPECT_EQ(font->findIndex(3)->name, "space");
}

TEST_F(Ordering, FixOrderingMovesFoundGlyphsAndSorts)
{
    add("b", 0x62);
    add("nonmarkingreturn", 0x0D);
    Glyph* sp = add("spacey", 0x20);
    add("a", 0x61);
    Glyph* notdef = add(".notdef");
    // The glyph spacey is recognised as the space by its value 0x20, not its name. Only a and b
    // behind the special glyphs are sorted, and no NULL appears because creation is off.
    EXPECT_TRUE(font->fixOrdering(1000, false, Font::sortUnicode, false));
    EXPECT_EQ(names(), V({".notdef", "nonmarkingreturn", "spacey", "a", "b"}));
    EXPECT_EQ(font->findName("nonmarkingreturn")->unicodes, std::vector<unsigned>({13}));
    EXPECT_EQ(sp->index, 2);
    EXPECT_EQ(notdef->advanceWidth, 0); // moved, not created
}

TEST_F(Ordering, FixOrderingSymbolFontAndNotdef)
{
    add("A", 0x41);
    add("uniF020", 0xF020);
    add("x");
    EXPECT_TRUE(font->fixOrdering(2048, true, Font::sortNone, true));
    // With the last argument true, the glyph at 0xF020 takes the place of the space and none is
    // created. The new .notdef is half of 2048 wide, and NULL and CR get no Unicode values.
    EXPECT_EQ(names(), V({".notdef", "NULL", "CR", "uniF020", "A", "x"}));
    EXPECT_EQ(font->findName(".notdef")->advanceWidth, 1024);
    EXPECT_TRUE(font->findName("NULL")->unicodes.empty());
    EXPECT_TRUE(font->findName("CR")->unicodes.empty());
}

TEST_F(Ordering, FixOrderingSortAlwaysCountsAndTinyFonts)
{
    add(".notdef");
    add("a");
    add("b");
    // The names are already in order, but a requested sort counts as a change in itself.
    EXPECT_TRUE(font->fixOrdering(1000, false, Font::sortName, false));
    EXPECT_EQ(names(), V({".notdef", "a", "b"}));

    Font* single = new Font();
    single->addGlyph(new Glyph(".notdef"));
    // A font with a single glyph is left as it is, even with creation and sorting both requested.
    EXPECT_FALSE(single->fixOrdering(1000, true, Font::sortName, false));
    EXPECT_EQ(single->glyphs.size(), 1u);
    single->remove();
}

TEST_F(Ordering, FixOrderingGivesUpOnHugeFonts)
{
    for (int i = 0; i < 65535; ++i)
        font->glyphs.push_back(new Glyph("g" + std::to_string(i)));
    // The glyphs were pushed straight into the list, bypassing addGlyph, so the lookup maps have
    // to be marked stale by hand.
    font->mapsValid = false;
    // 65535 is the most a 16-bit glyph count can hold, so nothing can be inserted. The result is
    // true although nothing was sorted or created, so callers can't take it as proof of standard
    // order.
    EXPECT_TRUE(font->fixOrdering(1000, true, Font::sortName, false));
    EXPECT_EQ(font->glyphs.size(), 65535u);
    EXPECT_EQ(font->glyphs.front()->name, "g0");
}

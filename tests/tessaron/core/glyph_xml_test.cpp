// The glyph element and glyph file names that stay distinct on case-insensitive file systems.
#include "tessaron/core/Glyph.h"

#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>

using namespace ts;

namespace {

// Checks a glyph's XML element and the file names derived from glyph names. The file name tests
// pass in a map of names already taken and add each result before asking for the next, since that
// is how a clash is noticed. lower() imitates a file system that ignores case, and its cast keeps
// bytes above 0x7F in the range tolower accepts.
std::string lower(std::string s)
{
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

TEST(GlyphXml, Element)
{
    Glyph empty("");
    std::ostringstream a;
    empty.xml(a);
    // An empty name and an index of -1 are left out, but the three metrics are written even when
    // zero.
    EXPECT_EQ(a.str(), "<glyph advanceWidth=\"0\" advanceHeight=\"0\" vsb=\"0\">\n</glyph>\n");

    Glyph g("A\"b");
    g.mark = 3;
    // Zero is a real index and is written, unlike the default -1.
    g.index = 0;
    g.advanceWidth = 512.5;
    g.unicodes = {0x41, 0x1F600};
    g.components.emplace_back("B", Matrix());
    g.tags["k"] = "v";
    std::ostringstream b;
    g.xml(b);
    // Hex values are lowercase and padded to at least four digits: 0x41 gives 0041, 0x1F600 gives
    // 1f600.
    EXPECT_EQ(b.str(), "<glyph name=\"A&quot;b\" mark=\"3\" index=\"0\" advanceWidth=\"512.5\" advanceHeight=\"0\" "
                       "vsb=\"0\">\n<unicode hex=\"0041\" />\n<unicode hex=\"1f600\" />\n<component link=\"B\" />\n"
                       "<tags>\n  <key>k</key>\n  <string>v</string>\n</tags>\n</glyph>\n");
}

TEST(GlyphFileNames, Mapping)
{
    // The added underscore marks the capital, which keeps A apart from a once case is ignored.
    EXPECT_EQ(Glyph::glif_name("A", nullptr), "a_");
    EXPECT_EQ(Glyph::glif_name("a.sc", nullptr), "a_sc");
    EXPECT_EQ(Glyph::glif_name("uni0041", nullptr), "uni0041");
    const std::string longName = "a_very_long_glyph_name_indeed_yes";
    const std::string first = Glyph::glif_name(longName, nullptr);
    EXPECT_EQ(first.size(), 26u);
    // Only the keys matter, so null glyphs will do. On a clash the end of the name changes and the
    // length stays 26.
    std::unordered_map<std::string, Glyph*> used{{first, nullptr}};
    const std::string second = Glyph::glif_name(longName, &used);
    EXPECT_EQ(second.size(), 26u);
    EXPECT_EQ(second.back(), '1');
    EXPECT_EQ(second.substr(0, 10), first.substr(0, 10));
    EXPECT_NE(second, first);
}

// Files written for every glyph of a font must never overwrite one another, on any file system.
TEST(GlyphFileNames, DistinctForCaseAndPunctuation)
{
    const char* names[] = {"A", "a", "a_", "A_", "a.b", "a-b", "a b", "a_b", "a__b", "", "", "",
                           "a.very.long.glyph.name.that.goes.on", "a-very-long-glyph-name-that-goes-on",
                           "a_very_long_glyph_name_that_goes_on", "\xC3\xA9", "\xC3\xA8"};
    std::unordered_map<std::string, Glyph*> used;
    std::set<std::string> folded;
    for (const char* n : names) {
        const std::string file = Glyph::glif_name(n, &used);
        EXPECT_TRUE(folded.insert(lower(file)).second) << n << " -> " << file;
        // Without this entry the next call could not know that the name is taken; the three empty
        // names, for example, need it.
        used[file] = nullptr;
    }
    // A digits-only glyph name after a time name with the same digits.
    std::unordered_map<std::string, Glyph*> u2;
    const std::string t = Glyph::glif_name("", &u2);
    u2[t] = nullptr;
    const std::string sameText = Glyph::glif_name(lower(t), &u2);
    EXPECT_NE(lower(sameText), lower(t));
}

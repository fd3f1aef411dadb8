// The kerning model's services for pair positioning: glyph pairs with groups resolved, pairs set
// without overwriting, groups added by side, and sides that keep their kind when a group shares a
// glyph's name.
#include "tessaron/opentype/GlyphNamesEngine.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }

std::map<std::pair<unsigned, unsigned>, double> pairsOf(const ts::Kerning& k)
{
    std::vector<ts::KerningIDPair> v;
    k.getGlyphPairs(v);
    std::map<std::pair<unsigned, unsigned>, double> out;
    for (const ts::KerningIDPair& p : v)
        out[{p.first, p.second}] = p.value;
    return out;
}

} // namespace

TEST(KerningModel, GroupsBySideAndExceptionsWin)
{
    ts::Kerning k;
    ASSERT_TRUE(k.addGroup("kmL", std::set<unsigned>{id("kmA")}, ts::KernLeft));
    // Same name and side: the glyphs join; another side: refused.
    ASSERT_TRUE(k.addGroup("kmL", std::set<unsigned>{id("kmB")}, ts::KernLeft));
    EXPECT_EQ(k.addGroup("kmL", std::set<unsigned>{id("kmC")}, ts::KernRight), nullptr);
    EXPECT_EQ(k.groups.getGroupConst(id("kmL"))->glyphs, (std::set<unsigned>{id("kmA"), id("kmB")}));

    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::groupMode, "kmL"), ts::KerningObject(ts::glyphMode, id("kmV")), -40);
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("kmA")), ts::KerningObject(ts::glyphMode, id("kmV")), -10);
    // Neither overwrites nor sets a zero.
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::groupMode, "kmL"), ts::KerningObject(ts::glyphMode, id("kmV")), -99);
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("kmB")), ts::KerningObject(ts::glyphMode, id("kmW")), 0);
    EXPECT_EQ(k.pairs.size(), 2u);
    const auto pairs = pairsOf(k);
    EXPECT_EQ(pairs, (std::map<std::pair<unsigned, unsigned>, double>{{{id("kmA"), id("kmV")}, -10},
                                                                      {{id("kmB"), id("kmV")}, -40}}));
}

TEST(KerningModel, AGroupNamedLikeAGlyphLeavesTheGlyphSideAlone)
{
    ts::Kerning k;
    k.addGroup("kmO", std::set<unsigned>{id("kmO"), id("kmOacute")}, ts::KernLeft);
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::groupMode, "kmO"), ts::KerningObject(ts::glyphMode, id("kmT")), -30);
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("kmO")), ts::KerningObject(ts::glyphMode, id("kmT")), -5);
    EXPECT_EQ(k.pairs.size(), 2u) << "the glyph pair is another pair than the group pair";
    const auto pairs = pairsOf(k);
    EXPECT_EQ(pairs.at({id("kmO"), id("kmT")}), -5);
    EXPECT_EQ(pairs.at({id("kmOacute"), id("kmT")}), -30);
    // Pairs set by name still decide by the groups present.
    ts::Kerning byName;
    byName.addGroup("kmG", std::list<unsigned>{id("kmX"), id("kmY")}, ts::KerningLeft);
    byName.setKerningValue("kmG", "kmT", -7, true);
    EXPECT_EQ(pairsOf(byName).size(), 2u);
}

TEST(KerningModel, GroupSearchByContentAndNames)
{
    ts::KerningGroups groups;
    ts::Kerning k;
    k.addGroup("kmR", std::set<unsigned>{id("kmA"), id("kmB")}, ts::KernRight);
    k.addGroup("kmBoth", std::set<unsigned>{id("kmA"), id("kmB")}, ts::KernBothSide);
    std::string name;
    EXPECT_TRUE(k.groups.findGroupByContent({id("kmA"), id("kmB")}, ts::KernLeft, name));
    EXPECT_EQ(name, "kmBoth");
    EXPECT_TRUE(k.groups.findGroupByContent({id("kmA"), id("kmB")}, ts::KernRight, name));
    EXPECT_EQ(name, "kmR");
    EXPECT_TRUE(k.groups.findGroupByContent({id("kmA"), id("kmB")}, ts::NoKerningMode, name));
    EXPECT_EQ(name, "kmR");
    EXPECT_FALSE(k.groups.findGroupByContent({id("kmA")}, ts::KernLeft, name));
    std::set<std::string> names{"other"};
    k.groups.getNames(names);
    EXPECT_EQ(names, (std::set<std::string>{"other", "kmR", "kmBoth"}));

    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName({id("Aacute"), id("A"), id("B")}, nullptr), "A");
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName({id("xx"), id("yy")}, nullptr), "xx");
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName({}, nullptr), "");
    std::set<std::string> used{"A", "A2", "uni0627"};
    EXPECT_EQ(ts::KerningGlyphGroup::makeUniqueGroupName(1, ts::KernLeft, "A", &used), "A3");
    EXPECT_EQ(ts::KerningGlyphGroup::makeUniqueGroupName(1, ts::KernLeft, "uni0627", &used), "uni0627_2");
    EXPECT_EQ(ts::KerningGlyphGroup::makeUniqueGroupName(1, ts::KernLeft, "B", &used), "B");
    EXPECT_EQ(used.count("B"), 1u);
}

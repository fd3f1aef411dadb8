// Kerning groups and feature classes of a font, the glyphs' kerning membership and the layout access.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/KerningValues.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

// Exercises a font's kerning groups and feature classes together with the kerning identifiers its
// glyphs carry. The group tests start from a fresh font with five glyphs, build groups from name
// identifiers, and read the outcome back through kerningLeft and kerningRight, the group queries
// or the font's kerning pairs. Group membership therefore lives in two places, the group's own
// list and the glyph fields, and the tests pin down which calls keep the two in step. The last two
// tests cover the kern feature round trip and the plain kerning value types.
class Groups : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The map only borrows the glyph pointers: the fixture never deletes them itself, and
        // teardown just calls remove() on the font.
        for (const char* n : {"A", "Aacute", "V", "W", "o"})
            font->addGlyph(g[n] = new Glyph(n));
    }
    void TearDown() override { font->remove(); }
    static unsigned id(const std::string& n) { return otl::_names.id(n); }
    std::list<unsigned> ids(std::initializer_list<const char*> names)
    {
        std::list<unsigned> out;
        for (const char* n : names)
            out.push_back(id(n));
        return out;
    }
    Font* font = new Font();
    std::map<std::string, Glyph*> g;
};

} // namespace

TEST_F(Groups, AddMarksMembersBySide)
{
    // The list also holds a name that no glyph has and the identifier 0, so addGroup must get past
    // members that lead to no glyph.
    std::list<unsigned> members = ids({"A", "Aacute", "nosuchglyph"});
    members.push_back(0);
    GlyphGroup* both = font->addGroup("public.kern_A", members, KernBothSideGroupMode);
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(both->isKerningGroup());
    EXPECT_EQ(g["A"]->kerningLeft, both->nameId);
    EXPECT_EQ(g["Aacute"]->kerningRight, both->nameId);
    // Left mode writes kerningLeft alone, so kerningRight of V keeps 0, the value for no group.
    GlyphGroup* left = font->addGroup("left_V", ids({"V", "W"}), KernLeftGroupMode);
    EXPECT_EQ(g["V"]->kerningLeft, left->nameId);
    EXPECT_EQ(g["V"]->kerningRight, 0u);
    EXPECT_EQ(font->addGroup("left_V", ids({"o"}), KernLeftGroupMode), nullptr); // taken
    EXPECT_EQ(font->allGroupsSize(), 2u);                                     // no feature code
}

TEST_F(Groups, RenameCarriesMembershipAndPairs)
{
    font->addGroup("kA", ids({"A", "Aacute"}), KernBothSideGroupMode);
    // The pair is stored under the group but is asked for below by the member Aacute, so the
    // lookup still finds -80 only if groups and pairs both follow the new identifier.
    font->kerning.setKerningValue(id("kA"), id("V"), -80, true);
    EXPECT_TRUE(font->renameGroup(id("kA"), id("kA2")));
    EXPECT_EQ(g["A"]->kerningLeft, id("kA2"));
    EXPECT_EQ(g["Aacute"]->kerningRight, id("kA2"));
    double v = 0;
    EXPECT_TRUE(font->kerning.getKerningPairValue(id("Aacute"), id("V"), v));
    EXPECT_EQ(v, -80);
    EXPECT_FALSE(font->renameGroup(id("nothing"), id("x")));
}

TEST_F(Groups, DeleteOneOrManyAndAll)
{
    font->addGroup("kV", ids({"V", "W"}), KernLeftGroupMode);
    font->addGroup("kV", ids({"V"}), FeaClassGroupMode); // a feature class of the same name
    font->kerning.setKerningValue(id("kV"), id("o"), -40, true);
    g["o"]->kerningLeft = id("kV"); // carries the identifier without being a member
    // One call removes the kerning group and the feature class that share the identifier, so the
    // count drops to 0. Glyphs are cleared by the identifier they carry, which also resets o. With
    // false as second argument the group's pair lives on as pairs of its members.
    font->deleteGroup(id("kV"), false);
    EXPECT_EQ(font->allGroupsSize(), 0u);
    EXPECT_EQ(g["V"]->kerningLeft, 0u);
    EXPECT_EQ(g["o"]->kerningLeft, 0u);
    double v = 0;
    EXPECT_TRUE(font->kerning.getKerningPairValue(id("W"), id("o"), v)); // expanded to members
    EXPECT_EQ(v, -40);

    font->addGroup("kA", ids({"A"}), KernLeftGroupMode);
    g["o"]->kerningLeft = id("kA");
    font->deleteGroups({id("kA")}, true);
    EXPECT_EQ(g["A"]->kerningLeft, 0u);
    EXPECT_EQ(g["o"]->kerningLeft, id("kA")); // only members are cleared here

    font->addGroup("kW", ids({"W"}), KernRightGroupMode);
    font->addGroup("classX", ids({"o"}), FeaClassGroupMode);
    // The glyph o still carries kA from the step above, although that group is gone, so its 0
    // below shows that leftover identifiers are reset too.
    font->deleteAllGroups();
    EXPECT_EQ(font->allGroupsSize(), 0u);
    EXPECT_EQ(g["W"]->kerningRight, 0u);
    EXPECT_EQ(g["o"]->kerningLeft, 0u);
}

TEST_F(Groups, QueriesOrderAndSetGroup)
{
    font->addGroup("fea1", ids({"o"}), FeaClassGroupMode);
    font->addGroup("kern1", ids({"A", "Aacute"}), KernRightGroupMode);
    // The 999 is missing from the expected result because getGroupIDs replaces the list instead of
    // appending to it.
    std::list<unsigned> all{999};
    font->getGroupIDs(all);
    // Kerning groups come before feature classes regardless of creation order: fea1 was added
    // first but is listed second.
    EXPECT_EQ(all, std::list<unsigned>({id("kern1"), id("fea1")}));
    EXPECT_EQ(font->allGroupsSize(), 2u);

    GlyphGroupData data;
    ASSERT_TRUE(font->getGroup(id("kern1"), data));
    EXPECT_EQ(data.mode, KernRightGroupMode);
    data.mode = FeaClassGroupMode;
    // A kerning group cannot become a feature class through setGroup, while the change from right
    // to both sides further down is accepted.
    EXPECT_FALSE(font->setGroup(id("kern1"), data));
    data.mode = KernBothSideGroupMode;
    data.glyphs = ids({"A"});
    data.mainGlyph = "A";
    EXPECT_TRUE(font->setGroup(id("kern1"), data));
    GlyphGroupData back;
    font->getGroup(id("kern1"), back);
    EXPECT_EQ(back.mode, KernBothSideGroupMode);
    EXPECT_EQ(back.mainGlyph, "A");
    EXPECT_EQ(back.glyphs, ids({"A"}));
    EXPECT_EQ(g["Aacute"]->kerningRight, id("kern1")); // setGroup leaves the membership alone

    ASSERT_TRUE(font->getGroup(id("fea1"), back));
    EXPECT_EQ(back.mode, FeaClassGroupMode);
    NamedGlyphGroup n;
    EXPECT_TRUE(font->findGroup(id("fea1"), n));
    EXPECT_EQ(n.name, "fea1");
}

TEST_F(Groups, UpdateKerningInfoFromAnyKerning)
{
    // 77 belongs to no group, so it ends as 0 only because the update also clears glyphs that the
    // new groups don't mention.
    g["o"]->kerningLeft = 77;
    Kerning k;
    k.addGroup("L1", ids({"A", "V"}), KerningLeft);
    k.addGroup("B2", ids({"V", "W"}), KerningBoth);
    // The source is separate from font->kerning. L1 first gives A and V their left group, then B2
    // overwrites V's left side and sets its right side, while A keeps 0 on the right.
    font->updateKerningInfo(&k);
    EXPECT_EQ(g["o"]->kerningLeft, 0u);
    EXPECT_EQ(g["A"]->kerningLeft, id("L1"));
    EXPECT_EQ(g["V"]->kerningLeft, id("B2")); // the later group wins
    EXPECT_EQ(g["V"]->kerningRight, id("B2"));
    EXPECT_EQ(g["A"]->kerningRight, 0u);
}

TEST_F(Groups, KernFeatureRoundTrip)
{
    EXPECT_FALSE(font->makeKernFeatureFromKerning(false)); // no pairs
    font->kerning.setKerningValue("A", "V", -60, true);
    EXPECT_TRUE(font->makeKernFeatureFromKerning(false));
    EXPECT_TRUE(font->hasFeaText());
    EXPECT_FALSE(font->makeKernFeatureFromKerning(false)); // already has kern
    // With the kerning emptied, the -60 read below can only come from the feature text.
    font->kerning = Kerning();
    EXPECT_TRUE(font->loadKerningFromKernFeature(nullptr));
    double v = 0;
    EXPECT_TRUE(font->kerning.getKerningPairValue(id("A"), id("V"), v));
    EXPECT_EQ(v, -60);
    font->setLayoutFea(nullptr);
    EXPECT_EQ(font->getLayoutFeaConst(), nullptr);
    EXPECT_FALSE(font->loadKerningFromKernFeature(nullptr));
}

TEST(KerningValues, KeyGlyphAndPairCopy)
{
    MetricsClass c;
    EXPECT_EQ(c.keyGlyphName(), "");
    c.glyphs.insert(otl::_names.id("Aacute"));
    c.glyphs.insert(otl::_names.id("A"));
    // Insertion order does not decide the key glyph: Aacute went in first, yet A is returned.
    EXPECT_EQ(c.keyGlyphName(), "A");
    Pair p("A", "V", -5, {1, 2, 3});
    Pair q(p);
    EXPECT_EQ(q.values, std::vector<double>({1, 2, 3}));
    EXPECT_EQ(q.second, "V");
}

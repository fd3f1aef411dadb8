// Groups move between the two kinds with their glyphs and key glyph, and the font's glyphs follow.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Moves one group from kerning to feature classes and back, checking that its glyphs and key glyph
// go with it. The same name ID finds the group in the font's kerning or in its layout, while
// font.groups looks across both and does the conversion. Glyphs hold the ID of their kerning group
// for each side, so every step also looks at the glyphs. The steps build on each other and must
// run in this order.
struct GroupsFont {
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    GroupsFont()
    {
        for (const char* n : {"A", "Aacute", "B"}) {
            owned.emplace_back(new ts::Glyph());
            owned.back()->name = n;
            font.glyphs.push_back(owned.back().get());
        }
        font.rebuildMaps();
    }
    // The unique_ptrs own the glyphs and are destroyed before font, so the font must let go of its
    // pointers first.
    ~GroupsFont() { font.glyphs.clear(); }
    unsigned id(const char* n) const { return otl::_names.id(n); }
    ts::Glyph* glyph(const char* n)
    {
        ts::Glyph* g = font.findName(n);
        EXPECT_NE(g, nullptr) << n;
        // Stands in for a glyph that isn't found, so the test reports a failure instead of
        // dereferencing null.
        static ts::Glyph none;
        return g ? g : &none;
    }
};

} // namespace

TEST(GlyphGroupsModes, KerningGroupBecomesFeatureClassAndBack)
{
    GroupsFont f;
    ts::GlyphGroup* k = f.font.addGroup("@K_A", {f.id("A"), f.id("Aacute")}, ts::KernLeftGroupMode);
    ASSERT_NE(k, nullptr);
    ASSERT_TRUE(k->setMainGlyph("Aacute"));
    // Brings the glyphs in line with the group just added; the conversions below are checked
    // without another call.
    f.font.updateKerningInfo(&f.font.kerning);
    ASSERT_EQ(f.glyph("A")->kerningLeft, f.id("@K_A"));
    ts::GlyphGroups& groups = f.font.groups;
    EXPECT_TRUE(groups.haveGroupName("@K_A"));

    ASSERT_TRUE(groups.setToFeaClassGroupMode("@K_A"));
    EXPECT_FALSE(f.font.kerning.groups.contains(f.id("@K_A")));
    EXPECT_EQ(f.glyph("A")->kerningLeft, 0u);
    const ts::GlyphGroup* c = f.font.getLayoutFeaConst()->getGroupConst(f.id("@K_A"));
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(c->isFeaClass());
    EXPECT_EQ(c->glyphs(), (std::list<unsigned>{f.id("A"), f.id("Aacute")}));
    EXPECT_EQ(c->getMainGlyphName(), "Aacute");
    EXPECT_TRUE(groups.setToFeaClassGroupMode("@K_A")); // a class already: unchanged
    // The list spans both kinds, so a size of 1 shows that the kerning group was moved and not
    // duplicated.
    std::list<const ts::GlyphGroup*> all;
    groups.getList(all);
    EXPECT_EQ(all.size(), 1u);

    ASSERT_TRUE(groups.setToKerningGroupMode("@K_A", ts::KernRight));
    EXPECT_TRUE(f.font.getLayoutFeaConst()->classes.empty());
    const ts::KerningGlyphGroup* back = f.font.kerning.groups.getGroupConst(f.id("@K_A"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->isKerningGroup());
    EXPECT_EQ(back->mode, ts::KernRight);
    EXPECT_EQ(back->getMainGlyphName(), "Aacute");
    EXPECT_EQ(f.glyph("Aacute")->kerningRight, f.id("@K_A"));

    // A kerning group changes side in place; unknown names change nothing.
    ASSERT_TRUE(groups.setToKerningGroupMode("@K_A", ts::KernBothSide));
    EXPECT_EQ(f.font.kerning.groups.getGroupConst(f.id("@K_A"))->mode, ts::KernBothSide);
    EXPECT_EQ(f.glyph("A")->kerningLeft, f.id("@K_A"));
    EXPECT_FALSE(groups.setToKerningGroupMode("@none", ts::KernLeft));
    EXPECT_FALSE(groups.setToFeaClassGroupMode("@none"));
    EXPECT_FALSE(groups.haveGroupName("@none"));
}

// Kerning groups and feature classes answer the same group operations in their own way: a kerning
// group is a set shown in glyph-name order, a feature class an ordered list with repeats; the
// layout keeps its classes in order and the classes of a generated kern feature apart.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/opentype/FeaTextStorage.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/KerningGlyphGroup.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

unsigned id(const std::string& n) { return otl::_names.id(n); }

std::string names(const std::list<unsigned>& ids)
{
    std::string out;
    for (unsigned i : ids)
        out += (out.empty() ? "" : " ") + otl::_names.name(i);
    return out;
}

// Registered so that id order and name order differ.
void registerNames()
{
    for (const char* n : {"gkz", "gkm", "gka", "gka.sc", "gkb", "gkb.sc"})
        id(n);
}

} // namespace

TEST(GlyphGroupKinds, OneInterfaceTwoBehaviours)
{
    registerNames();
    struct Case {
        bool kerning;
        const char* shown;         // glyphs() after set(z a m a.sc a)
        size_t size;
        const char* afterRename;   // replaceGlyph(a, b): suffixed variants follow
        const char* afterDelete;   // deleteGlyph(b)
    } cases[] = {
        {true, "gka gka.sc gkm gkz", 4, "gkb gkb.sc gkm gkz", "gkb.sc gkm gkz"},
        {false, "gkz gka gkm gka.sc gka", 5, "gkz gkb gkm gkb.sc gkb", "gkz gkm gkb.sc"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ts::GlyphGroup> g;
        if (c.kerning)
            g.reset(new ts::KerningGlyphGroup("gkGroup"));
        else
            g.reset(new ts::FeaClass("gkGroup"));
        EXPECT_EQ(g->isKerningGroup(), c.kerning);
        EXPECT_EQ(g->isFeaClass(), !c.kerning);
        g->set({id("gkz"), id("gka"), id("gkm"), id("gka.sc"), id("gka")});
        EXPECT_EQ(names(g->glyphs()), c.shown) << c.kerning;
        EXPECT_EQ(g->size(), c.size);
        EXPECT_FALSE(g->setMainGlyph("gkb")) << "no member";
        ASSERT_TRUE(g->setMainGlyph("gka"));
        EXPECT_TRUE(g->hasMainGlyph());

        EXPECT_TRUE(g->replaceGlyph(id("gka"), id("gkb")));
        EXPECT_EQ(names(g->glyphs()), c.afterRename) << c.kerning;
        EXPECT_FALSE(g->hasMainGlyph()) << "the key glyph names a glyph that left";
        EXPECT_FALSE(g->replaceGlyph(id("gka"), id("gkb")));
        g->deleteGlyph(id("gkb"));
        EXPECT_EQ(names(g->glyphs()), c.afterDelete) << c.kerning;

        g->setMainGlyph("gkm");
        g->clear();
        EXPECT_TRUE(g->empty());
        EXPECT_EQ(g->getMainGlyphName(), "");
        EXPECT_EQ(g->name(), "gkGroup");
    }
}

TEST(GlyphGroupKinds, PrefixClassesKeepTheirOrderAndRepeats)
{
    registerNames();
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    for (const char* n : {"gkz", "gka", "gkm"}) {
        owned.emplace_back(new ts::Glyph());
        owned.back()->name = n;
        font.glyphs.push_back(owned.back().get());
    }
    otl::FeaClasses classes;
    otl::FeaTextStorage storage(&classes, &font);
    storage.setPrefixText("@GKORDER = [gkz gka gkz gkm];\nlanguagesystem DFLT dflt;\n", true);
    const ts::FeaClass* c = classes.getGroupConst(std::string("GKORDER"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(names(c->glyphs()), "gkz gka gkz gkm");
    std::ostringstream text;
    classes.dumpFeaClassesText(text, nullptr, true, true, true, true);
    EXPECT_EQ(text.str(), "@GKORDER = [gkz gka gkz gkm];\n");
    font.glyphs.clear();
}

TEST(GlyphGroupKinds, GeneratedKernClassesStayApartFromTheLayoutClasses)
{
    registerNames();
    ts::Kerning kerning;
    kerning.addGroup("gkLeft", std::list<unsigned>{id("gkz"), id("gka")}, ts::KernLeft);
    kerning.setKerningValue(ts::KerningObject(ts::groupMode, id("gkLeft")), ts::KerningObject(ts::glyphMode, id("gkm")),
                            -20, true);
    ts::Font font;
    otl::LayoutFea layout(&font, nullptr);
    ASSERT_NE(layout.addGroup("gkOwn", {id("gkm")}, ts::FeaClassFromFea), nullptr);
    std::ostringstream out;
    ASSERT_TRUE(kerning.dumpKernFeature(out, layout, false, true));
    EXPECT_NE(out.str().find("@gkLeft = [gkz gka];"), std::string::npos) << out.str();
    ASSERT_EQ(layout.kernFeatureClasses.size(), 1u);
    EXPECT_EQ(layout.classes.size(), 1u) << "the feature classes see their own list only";

    // A feature class may take the name of a kern-feature class, not that of another feature class.
    ASSERT_NE(layout.addGroup("gkOther", {id("gka")}, ts::FeaClassFromFea), nullptr);
    EXPECT_FALSE(layout.renameGroup("gkOther", "gkOwn"));
    EXPECT_TRUE(layout.renameGroup("gkOther", "gkLeft"));

    layout.deleteAllGroups();
    EXPECT_TRUE(layout.classes.empty());
    EXPECT_EQ(layout.kernFeatureClasses.size(), 1u);
    EXPECT_TRUE(layout.empty()) << "kern-feature classes alone leave the layout empty";
}

TEST(GlyphGroupKinds, TheLayoutIsItsOwnClassList)
{
    registerNames();
    ts::Font font;
    otl::LayoutFea* fea = font.getLayoutFea();
    ASSERT_NE(fea->addGroup("gkOwn", {id("gkz"), id("gka")}, ts::FeaClassFromFea), nullptr);
    ASSERT_NE(fea->addKernFeatureClass("gkKern", {id("gkm")}), nullptr);
    EXPECT_EQ(font.getFeaGlyphGroups(), static_cast<const ts::FeaClasses*>(fea));

    const ts::GlyphGroupsBase& asGroups = *fea;
    EXPECT_TRUE(asGroups.contains(id("gkOwn")));
    EXPECT_FALSE(asGroups.contains(id("gkKern")));
    EXPECT_EQ(asGroups.size(), 1u);

    // Copies carry both lists: the kern-feature classes are part of the layout as much as its own.
    otl::LayoutFea copied(*fea);
    otl::LayoutFea assigned(&font, nullptr);
    assigned = *fea;
    for (const otl::LayoutFea* l : {&copied, &assigned}) {
        ASSERT_EQ(l->classes.size(), 1u);
        EXPECT_EQ(names(l->classes.front().glyphs()), "gkz gka");
        ASSERT_EQ(l->kernFeatureClasses.size(), 1u);
        EXPECT_EQ(l->kernFeatureClasses.front().name(), "gkKern");
    }
    // Empty as a layout asks for no text, no compiled data and no feature classes.
    assigned.deleteAllGroups();
    EXPECT_TRUE(assigned.empty());
    EXPECT_TRUE(assigned.FeaClasses::empty());
    EXPECT_FALSE(copied.empty());
}

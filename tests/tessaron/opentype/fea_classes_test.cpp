// Feature classes: lookups with and without "@", merging, kern-feature classes kept apart, renaming
// with suffixed variants, the type filters and the class definitions of feature code.
#include "tessaron/opentype/FeaClasses.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(otl::_names.id(n));
    return out;
}

// The four flags choose by class type and are passed on as they are; the filter test shows the
// first one letting through FeaClassFromFea classes.
std::string text(const ts::FeaClasses& c, const std::set<std::string>* leaveOut = nullptr, bool f0 = true,
                 bool f1 = true, bool f2 = true, bool f3 = true)
{
    std::ostringstream out;
    c.dumpFeaClassesText(out, leaveOut, f0, f1, f2, f3);
    return out.str();
}

} // namespace

TEST(FeaClasses, NamesWithAndWithoutTheAtSign)
{
    ts::FeaClasses c;
    c.addGroup("@caps", ids({"A", "B"}), ts::FeaClassFromFea);
    c.addGroup("lower", ids({"a"}), ts::FeaClassFromFea);
    ASSERT_NE(c.getGroup("caps"), nullptr);
    // Either spelling finds the class, but name() returns the one it was added with.
    EXPECT_EQ(c.getGroup("caps")->name(), "@caps");
    ASSERT_NE(c.getGroupConst("@lower"), nullptr);
    EXPECT_EQ(c.getGroupConst("@lower")->name(), "lower");
    EXPECT_EQ(c.getGroup(""), nullptr);
    EXPECT_EQ(c.getGroup("@"), nullptr);
    // contains looks at the exact name only.
    EXPECT_TRUE(c.contains("@caps"));
    EXPECT_FALSE(c.contains("caps"));
}

TEST(FeaClasses, AddingMergesAndKernFeatureClassesStayApart)
{
    ts::FeaClasses c;
    ts::FeaClass* k = c.addGroup("@k", ids({"A", "B"}), ts::FeaClassFromKerning);
    ASSERT_NE(k, nullptr);
    // Only glyphs not in the old list join, a repeat in the new list each time; the type stays.
    EXPECT_EQ(c.addGroup("k", ids({"B", "C", "C"}), ts::FeaClassFromFea), k);
    EXPECT_EQ(k->glyphs(), ids({"A", "B", "C", "C"}));
    EXPECT_EQ(k->type, ts::FeaClassFromKerning);

    ts::FeaClass* kern = c.addKernFeatureClass("_A", ids({"A", "B"}));
    ASSERT_NE(kern, nullptr);
    EXPECT_EQ(c.addKernFeatureClass("_A", ids({"A", "B"})), kern);
    // The same name with the same list returns the class that exists; a different order already
    // counts as different content and gives nullptr.
    EXPECT_EQ(c.addKernFeatureClass("_A", ids({"B", "A"})), nullptr);
    // Kern-feature classes aren't counted by size() or written as text. The non-const getGroup
    // finds them by number, while getGroupConst doesn't.
    EXPECT_EQ(c.size(), 1u);
    EXPECT_EQ(c.getGroup(otl::_names.id("_A")), kern);
    EXPECT_EQ(c.getGroupConst(otl::_names.id("_A")), nullptr);
    EXPECT_EQ(text(c).find("_A"), std::string::npos);

    ts::FeaClass same("@k");
    EXPECT_FALSE(c.addGroup(&same));
    // The cast picks the overload taking a class pointer; null is refused, like a name already
    // present.
    EXPECT_FALSE(c.addGroup(static_cast<const ts::FeaClass*>(nullptr)));
    std::string name;
    EXPECT_TRUE(c.findGroupByContent(ids({"A", "B", "C", "C"}), name));
    EXPECT_EQ(name, "@k");
    EXPECT_FALSE(c.findGroupByContent(ids({"A", "B", "C"}), name));
    c.deleteGroup(otl::_names.id("@k"));
    // _A was not deleted, yet empty() is true, in line with what size() counts.
    EXPECT_TRUE(c.empty());
}

TEST(FeaClasses, RenamingFollowsSuffixedVariants)
{
    ts::FeaClasses c;
    c.addGroup("@sc", ids({"a", "a.sc", "b"}), ts::FeaClassFromFea);
    c.addKernFeatureClass("_a", ids({"a"}));
    EXPECT_FALSE(c.replaceGlyph(0u, otl::_names.id("x")));
    EXPECT_TRUE(c.replaceGlyph(std::string("a"), std::string("x")));
    // Renaming a also turns a.sc into x.sc, though only a was asked for; b stays.
    EXPECT_EQ(c.getGroup("@sc")->glyphs(), ids({"x", "x.sc", "b"}));
    EXPECT_EQ(c.getGroup("_a")->glyphs(), ids({"a"})); // kern-feature classes are not touched
    EXPECT_FALSE(c.replaceGlyph(std::string("zz"), std::string("yy")));
}

TEST(FeaClasses, ClassDefinitionsAndTypeFilters)
{
    ts::FeaClasses c;
    c.addGroup("lower", ids({"b", "a"}), ts::FeaClassFromFea);
    c.addGroup("@kern1", ids({"A"}), ts::FeaClassFromKerning);
    c.addGroup("tagged", ids({"c"}), ts::FeaClassFromGlyphTags);
    c.addGroup("empty", {}, ts::FeaClassFromFea);
    // Definitions come in the order of adding, with '@' put before names that lack it and the
    // glyph order kept. The class without glyphs is not written.
    EXPECT_EQ(text(c), "@lower = [b a];\n@kern1 = [A];\n@tagged = [c];\n");
    EXPECT_EQ(text(c, nullptr, true, false, false, false), "@lower = [b a];\n");
    const std::set<std::string> leave{"lower"};
    EXPECT_EQ(text(c, &leave), "@kern1 = [A];\n@tagged = [c];\n");

    ts::FeaClasses target;
    target.addGroup("tagged", ids({"z"}), ts::FeaClassFromFea);
    c.getFeaClasses(target, nullptr, true, true, true, true);
    // tagged was there already, so lower, @kern1 and empty join it: 1 + 3 = 4. The empty class is
    // copied although the text leaves it out.
    ASSERT_EQ(target.size(), 4u);
    EXPECT_EQ(target.getGroup("tagged")->glyphs(), ids({"z"})); // a class the target has stays its own

    c.sortAlphabetically();
    std::list<std::string> order;
    for (const ts::FeaClass& k : c.classes)
        order.push_back(k.name());
    // The stored spelling is sorted, and '@' comes before the lowercase letters.
    EXPECT_EQ(order, (std::list<std::string>{"@kern1", "empty", "lower", "tagged"}));

    // A class longer than a feature-code list can hold is cut at 65,535 glyphs.
    ts::FeaClasses big;
    // The class name big has no letter a, so counting that letter counts the glyphs written.
    std::list<unsigned> many(70000, otl::_names.id("a"));
    big.addGroup("big", many, ts::FeaClassFromFea);
    const std::string line = text(big);
    EXPECT_EQ(std::count(line.begin(), line.end(), 'a'), 65535);
}

TEST(FeaClass, KeyGlyph)
{
    ts::FeaClass c("@k");
    c.set(ids({"Aacute", "A", "B"}));
    // Only a glyph of the class can become its key glyph, and C is not in it. The empty name is
    // accepted further down and clears the key, leaving id 0.
    EXPECT_FALSE(c.setMainGlyph("C"));
    EXPECT_TRUE(c.setMainGlyph("B"));
    EXPECT_TRUE(c.hasMainGlyph());
    c.killMainGlyph();
    // With the key removed and null passed, the choice falls on A and not on Aacute, which comes
    // first in the class.
    c.assignMainGlyph(nullptr);
    EXPECT_EQ(c.getMainGlyphName(), "A");
    EXPECT_TRUE(c.setMainGlyph(""));
    EXPECT_EQ(c.getMainGlyphID(), 0u);
    c.deleteGlyph(otl::_names.id("A"));
    EXPECT_FALSE(c.contains(otl::_names.id("A")));
    otl::GlyphIDsSet set;
    c.getGlyphSet(set);
    EXPECT_EQ(set.size(), 2u);
    EXPECT_TRUE(c.isFeaClass());
    EXPECT_FALSE(c.isKerningGroup());
}

// Kerning in the key-glyph form of the legacy format and compared by its glyph pairs.
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/KerningConvertor.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ts::KerningObject;
using GlyphPairs = std::map<std::pair<std::string, std::string>, double>;

// Names go through the shared otl::_names table, so the same spelling gives the same number in a
// test's source, its groups and its expected values.
unsigned id(const std::string& n) { return otl::_names.id(n); }
KerningObject glyph(const std::string& n) { return KerningObject(ts::glyphMode, n); }
KerningObject group(const std::string& n) { return KerningObject(ts::groupMode, n); }

// Keying by name lets a result be compared with a literal map, whatever order the pairs are stored
// in. The mode checks are non-fatal: a group left in a pair fails the test, but its name still
// lands in the map and shows in the comparison.
GlyphPairs storedPairs(const ts::Kerning& k)
{
    GlyphPairs out;
    for (const auto& p : k.pairs) {
        EXPECT_EQ(p.first.left.mode, ts::glyphMode);
        EXPECT_EQ(p.first.right.mode, ts::glyphMode);
        out[{p.first.left.name(), p.first.right.name()}] = p.second;
    }
    return out;
}

ts::Kerning groupA(const char* key)
{
    id("ycA"), id("ycAacute");
    ts::Kerning k;
    // The returned pointer is used only while k is still local. With a null key the group keeps no
    // main glyph, which is the state that makes the converter choose one.
    ts::KerningGlyphGroup* g = k.addGroup("ycGroupA", std::list<unsigned>{id("ycA"), id("ycAacute")}, ts::KernLeft);
    if (key)
        g->setMainGlyph(key);
    return k;
}

} // namespace

TEST(KerningConvertor, KeyGlyphForm)
{
    ts::Kerning none, result;
    none.setKerningValue(glyph("ycA"), glyph("ycV"), -5, true);
    result.setKerningValue(glyph("ycX"), glyph("ycY"), -1, true);
    // A source without groups has nothing to convert: the call returns false and the result still
    // holds a single pair.
    EXPECT_FALSE(otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(none, result, nullptr));
    EXPECT_EQ(result.pairs.size(), 1u);

    // A null key means the source group starts without a key glyph; an empty expectedKey means it
    // ends without one.
    struct Case {
        const char* key;
        std::vector<std::tuple<const char*, const char*, double>> glyphPairs;
        GlyphPairs expected;
        const char* expectedKey;
    };
    // In the second row ycA has its own pair with ycT, so ycAacute becomes the key and carries the
    // group's -50. In the third row both members have own pairs, so no key is left: the group
    // value is spread over the members, ycA gets -50 with ycV, and ycAacute keeps its own -20.
    const Case cases[] = {
        {"ycA", {}, {{{"ycA", "ycV"}, -50}}, "ycA"},
        {nullptr, {{"ycA", "ycT", -40}}, {{{"ycA", "ycT"}, -40}, {{"ycAacute", "ycV"}, -50}}, "ycAacute"},
        {nullptr, {{"ycA", "ycT", -40}, {"ycAacute", "ycV", -20}},
         {{{"ycA", "ycT"}, -40}, {{"ycAacute", "ycV"}, -20}, {{"ycA", "ycV"}, -50}}, ""},
        // When every group has its key glyph the pairs are replaced as they stand.
        {"ycA", {{"ycA", "ycT", -40}}, {{{"ycA", "ycT"}, -40}, {{"ycA", "ycV"}, -50}}, "ycA"},
    };
    for (const Case& c : cases) {
        ts::Kerning source = groupA(c.key);
        source.setKerningValue(group("ycGroupA"), glyph("ycV"), -50, true);
        for (const auto& p : c.glyphPairs)
            source.setKerningValue(glyph(std::get<0>(p)), glyph(std::get<1>(p)), std::get<2>(p), true);
        ts::Kerning out;
        // A fatal check, because front() below needs a non-empty group list.
        ASSERT_TRUE(otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(source, out, nullptr));
        EXPECT_EQ(storedPairs(out), c.expected) << (c.key ? c.key : "no key");
        EXPECT_EQ(out.groups.front().getMainGlyphName(), c.expectedKey);
        EXPECT_EQ(source.groups.front().getMainGlyphID(), c.key ? id(c.key) : 0u) << "the source keeps its key glyphs";
    }
}

TEST(KerningConvertor, KeyGlyphsChosenForBothSidesAreAvoidedByLaterGroups)
{
    ts::Kerning source;
    id("ycb"), id("ycbb"), id("ycbbb");
    // Choices follow group order and are tracked per side. ycBoth takes ycb for both sides, so
    // ycLeft moves on to ycbb. That blocks ycbb on the left only, so ycRight may still take it,
    // and ycRight2 is left with ycbbb.
    source.addGroup("ycBoth", std::list<unsigned>{id("ycb"), id("ycbb")}, ts::KernBothSide);
    source.addGroup("ycLeft", std::list<unsigned>{id("ycb"), id("ycbb"), id("ycbbb")}, ts::KernLeft);
    source.addGroup("ycRight", std::list<unsigned>{id("ycbb"), id("ycbbb")}, ts::KernRight);
    source.addGroup("ycRight2", std::list<unsigned>{id("ycbb"), id("ycbbb")}, ts::KernRight);
    ts::Kerning out;
    ASSERT_TRUE(otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(source, out, nullptr));
    std::vector<std::string> keys;
    for (const ts::KerningGlyphGroup& g : out.groups)
        keys.push_back(g.getMainGlyphName());
    EXPECT_EQ(keys, (std::vector<std::string>{"ycb", "ycbb", "ycbb", "ycbbb"})) << "a left key glyph is no right one";
}

TEST(KerningConvertor, AKeyGlyphWithItsOwnPairsGivesWayWhenKeysAreAssigned)
{
    ts::Kerning source = groupA("ycA");
    // This group without a key makes the converter assign keys. With every key present, ycA would
    // stay, as in the last row of the table above; here its own pair with ycT passes the role to
    // ycAacute, and ycKeyless takes its only glyph, ycO.
    source.addGroup("ycKeyless", std::list<unsigned>{id("ycO")}, ts::KernRight);
    source.setKerningValue(group("ycGroupA"), group("ycKeyless"), -50, true);
    source.setKerningValue(glyph("ycA"), glyph("ycT"), -40, true);
    ts::Kerning out;
    ASSERT_TRUE(otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(source, out, nullptr));
    EXPECT_EQ(out.groups.front().getMainGlyphName(), "ycAacute");
    EXPECT_EQ(storedPairs(out), (GlyphPairs{{{"ycA", "ycT"}, -40}, {{"ycAacute", "ycO"}, -50}}));
}

TEST(KerningConvertor, MissingGroupFails)
{
    ts::Kerning source = groupA("ycA");
    source.appendKerningValue(group("ycNoGroup"), glyph("ycV"), -5);
    ts::Kerning out;
    EXPECT_FALSE(otl::KerningConvertor::makeYkbMainGlyphGroupsKerning(source, out, nullptr));
    // The groups are already in the output when the unknown group name is met, so a false return
    // does not mean the output was left untouched.
    EXPECT_FALSE(out.groups.empty());
}

TEST(KerningConvertor, EqualByEffect)
{
    ts::Kerning grouped = groupA(nullptr);
    grouped.setKerningValue(group("ycGroupA"), glyph("ycV"), -50, true);
    ts::Kerning flat;
    flat.setKerningValue(glyph("ycA"), glyph("ycV"), -50, true);
    flat.setKerningValue(glyph("ycAacute"), glyph("ycV"), -50, true);
    // The group pair counts as one pair per member, so it equals the two written out by hand.
    EXPECT_TRUE(otl::KerningConvertor::isKerningsEqual(grouped, flat));
    flat.setKerningValue(glyph("ycAacute"), glyph("ycV"), -49, true);
    EXPECT_FALSE(otl::KerningConvertor::isKerningsEqual(grouped, flat));
    // Restoring -50 leaves the zero pair added next as the sole difference, which shows that an
    // explicit 0 is not the same as no pair.
    flat.setKerningValue(glyph("ycAacute"), glyph("ycV"), -50, true);
    flat.appendKerningValue(glyph("ycZ"), glyph("ycV"), 0);
    EXPECT_FALSE(otl::KerningConvertor::isKerningsEqual(grouped, flat));
    EXPECT_TRUE(otl::KerningConvertor::isKerningsEqual(ts::Kerning(), ts::Kerning()));
    ts::Kerning nan = flat;
    // NaN compares unequal to itself, so even a kerning compared with itself is reported as
    // different.
    nan.pairs.begin()->second = std::nan("");
    EXPECT_FALSE(otl::KerningConvertor::isKerningsEqual(nan, nan));
}

TEST(KerningConvertor, KernFeatureReadBack)
{
    otl::LayoutFea fea(nullptr, nullptr);
    ts::Kerning k;
    k.setKerningValue(glyph("ycA"), glyph("ycV"), -5, true);
    // Without feature text the load fails, yet it still clears the pair that k held before.
    EXPECT_FALSE(otl::KerningConvertor::loadKerningFromKernFeature(fea, k));
    EXPECT_TRUE(k.empty());
    fea.setFeaText("feature kern {\n    pos ycA ycV -50;\n} kern;\n");
    EXPECT_TRUE(otl::KerningConvertor::loadKerningFromKernFeature(fea, k));
    double v = 0;
    EXPECT_TRUE(k.getKerningValue("ycA", "ycV", v));
    EXPECT_EQ(v, -50);
}

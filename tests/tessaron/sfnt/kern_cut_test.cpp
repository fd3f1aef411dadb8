// Cutting kerning pairs down to what a kern table holds: the largest values, pairs between
// character glyphs first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/sfnt/Kern.h"

namespace {

ts::KerningIDPair pair(const char* left, const char* right, double value)
{
    ts::KerningIDPair p;
    p.left = otl::_names.id(left);
    p.right = otl::_names.id(right);
    p.value = value;
    return p;
}

TEST(KernCut, LargestValuesRemain)
{
    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(-2000, 2000);
    std::vector<ts::KerningIDPair> pairs;
    for (int i = 0; i < 20000; ++i)
        pairs.push_back(pair(("l" + std::to_string(i)).c_str(), "r", value(random)));
    std::vector<double> magnitudes;
    for (const auto& p : pairs)
        magnitudes.push_back(std::fabs(p.value));
    std::sort(magnitudes.rbegin(), magnitudes.rend());
    for (bool useScriptInfo : {false, true}) {
        std::vector<ts::KerningIDPair> cut = pairs;
        ot::tKern::cutTooLongTable(cut, 10920, nullptr, useScriptInfo);
        ASSERT_EQ(cut.size(), 10920u);
        double smallest = 1e9;
        for (const auto& p : cut)
            smallest = std::min(smallest, std::fabs(p.value));
        // Ties at the cut may go either way, but nothing smaller than a dropped pair is kept.
        EXPECT_EQ(smallest, magnitudes[10919]);
    }
}

TEST(KernCut, FewerPairsThanTheMaximumStayAsTheyAre)
{
    std::vector<ts::KerningIDPair> pairs = {pair("a", "b", 5), pair("c", "d", -300), pair("e", "f", 40)};
    std::vector<ts::KerningIDPair> cut = pairs;
    ot::tKern::cutTooLongTable(cut, 4, nullptr, false);
    ASSERT_EQ(cut.size(), 3u);
    for (size_t i = 0; i < cut.size(); ++i)
        EXPECT_EQ(cut[i].value, pairs[i].value);
    // With exactly the maximum the pairs are reordered, none dropped.
    ot::tKern::cutTooLongTable(cut, 3, nullptr, false);
    ASSERT_EQ(cut.size(), 3u);
    EXPECT_EQ(cut[0].value, -300);
    EXPECT_EQ(cut[2].value, 5);
}

TEST(KernCut, CharacterGlyphsComeFirst)
{
    ts::Font* font = new ts::Font;
    auto add = [font](const char* name, std::vector<unsigned> unicodes) {
        auto* g = new ts::Glyph();
        g->setName(name);
        g->unicodes = unicodes;
        font->addGlyph(g);
    };
    add("a", {'a'});
    add("b", {'b'});
    add("x", {});      // no Unicode value and no "." to cut at
    add("a.alt", {});  // counts through "a"
    add("x.sc.ss01", {}); // "x.sc", then "x": none has one
    struct Case {
        std::vector<ts::KerningIDPair> pairs;
        double kept;
    } const cases[] = {
        {{pair("a", "x", -300), pair("a", "b", 5)}, 5},
        {{pair("a.alt", "b", -200), pair("a", "b", 5)}, -200},
        {{pair("x.sc.ss01", "b", -200), pair("a", "b", 5)}, 5},
    };
    for (const Case& c : cases) {
        std::vector<ts::KerningIDPair> cut = c.pairs;
        ot::tKern::cutTooLongTable(cut, 1, font, true);
        ASSERT_EQ(cut.size(), 1u);
        EXPECT_EQ(cut.front().value, c.kept);
        // Without the preference only the value counts.
        cut = c.pairs;
        ot::tKern::cutTooLongTable(cut, 1, font, false);
        EXPECT_EQ(std::fabs(cut.front().value), std::max(std::fabs(c.pairs[0].value), std::fabs(c.pairs[1].value)));
    }
    font->remove();
}

} // namespace

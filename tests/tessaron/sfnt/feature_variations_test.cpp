// Feature variations into glyph tags: design values, merged ranges, prefixes and separators.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/FeatureVariations.h"
#include "tessaron/variation/Fvar.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One rule becomes one variation record with a single substitution. Its conditions must all hold
// together; alternatives are written as separate rules.
struct Rule {
    std::vector<otl::ConditionSet> conditions;
    std::string source, target;
    bool rclt = false;
};

// Weight runs from 100 to 900 with default 400 (short name W); width from 400 to 700, default 400.
std::map<std::string, std::set<std::string>> tagsOf(std::vector<Rule> const& rules)
{
    ot::tFvar fvar;
    ts::Axis weight("Weight", "W", "wght", 100, 900);
    weight.defaultValue = 400;
    weight.buildMap();
    ts::Axis width("Width", "D", "wdth", 400, 700);
    fvar.axes.axes = {weight, width};
    ts::Font* font = new ts::Font;
    // These are the only glyphs in the font, so a rule that names another target, such as
    // dollar.sc, has nothing to put a tag on.
    for (char const* n : {"dollar", "dollar.alt", "uni0024.alt", "a", "a.alt"}) {
        auto* g = new ts::Glyph();
        g->setName(n);
        font->addGlyph(g);
    }
    font->rebuildMaps();
    std::vector<otl::FeatureVariationsRecord> records;
    for (Rule const& r : rules) {
        otl::FeatureVariationsRecord rec;
        rec.conditions = r.conditions;
        rec.substitutions[r.source] = otl::FeatureVariationDest{r.target, r.rclt};
        records.push_back(rec);
    }
    // Loading succeeds even when a rule leads to no tag at all; such cases show only in an empty
    // result.
    EXPECT_TRUE(ot::loadFeatureVariations(font, &fvar, &records));
    std::map<std::string, std::set<std::string>> out;
    for (ts::Glyph* g : font->glyphs)
        for (auto const& t : g->tags) {
            // The condition is the key of a tag and its value is a single space. Glyphs without
            // tags get no entry in the result, so an empty expected map means that no glyph was
            // tagged.
            EXPECT_EQ(t.second, " ");
            out[g->name].insert(t.first);
        }
    font->remove();
    return out;
}

// Bounds are normalised: -1, 0 and 1 stand for the axis minimum, default and maximum.
otl::ConditionSet on(uint16_t axis, double lo, double hi)
{
    otl::ConditionSet c;
    c.axisIndex = axis;
    c.minValue = lo;
    c.maxValue = hi;
    return c;
}

} // namespace

TEST(FeatureVariations, TagsOfTheSubstitutes)
{
    using Tags = std::map<std::string, std::set<std::string>>;
    struct Case {
        char const* what;
        std::vector<Rule> rules;
        Tags expected;
    } const cases[] = {
        {"upper half", {{{on(0, 0.5, 1)}, "dollar", "dollar.alt"}}, {{"dollar.alt", {"~650<W"}}}},
        {"another name keeps the source", {{{on(0, 0.5, 1)}, "dollar", "uni0024.alt"}},
         {{"uni0024.alt", {"dollar~650<W"}}}},
        {"rclt", {{{on(0, 0.5, 1)}, "dollar", "dollar.alt", true}}, {{"dollar.alt", {"^650<W"}}}},
        {"lower end", {{{on(0, -1, -0.5)}, "dollar", "dollar.alt"}}, {{"dollar.alt", {"~W<250"}}}},
        {"overlapping ranges merge",
         {{{on(0, 0.2, 0.6)}, "dollar", "dollar.alt"}, {{on(0, 0.5, 1)}, "dollar", "dollar.alt"}},
         {{"dollar.alt", {"~500<W"}}}},
        {"a range inside another",
         {{{on(0, 0.2, 0.8)}, "dollar", "dollar.alt"}, {{on(0, 0.3, 0.5)}, "dollar", "dollar.alt"}},
         {{"dollar.alt", {"~500<W<800"}}}},
        {"apart ranges stay apart",
         {{{on(0, 0, 0.2)}, "dollar", "dollar.alt"}, {{on(0, 0.5, 1)}, "dollar", "dollar.alt"}},
         {{"dollar.alt", {"~400<W<500", "~650<W"}}}},
        {"two axes in axis order", {{{on(1, 0.5, 1), on(0, 0.5, 1)}, "a", "a.alt"}},
         {{"a.alt", {"~650<W&550<D"}}}},
        {"fractions written without trailing zeros", {{{on(1, 0.3333, 1)}, "a", "a.alt"}}, {{"a.alt", {"~499.99<D"}}}},
        {"a missing substitute gives nothing", {{{on(0, 0.5, 1)}, "dollar", "dollar.sc"}}, {}},
        {"an axis the font lacks gives nothing", {{{on(5, 0.5, 1)}, "dollar", "dollar.alt"}}, {}},
    };
    for (auto const& c : cases) EXPECT_EQ(tagsOf(c.rules), c.expected) << c.what;
}

// Each call leaves out a different argument, so that every null check is reached on its own with
// the other two valid.
TEST(FeatureVariations, MissingArgumentsDoNothing)
{
    ot::tFvar fvar;
    std::vector<otl::FeatureVariationsRecord> records;
    ts::Font* font = new ts::Font;
    EXPECT_FALSE(ot::loadFeatureVariations(nullptr, &fvar, &records));
    EXPECT_FALSE(ot::loadFeatureVariations(font, nullptr, &records));
    EXPECT_FALSE(ot::loadFeatureVariations(font, &fvar, nullptr));
    font->remove();
}

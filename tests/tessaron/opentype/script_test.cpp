// Scripts, language systems and features: merging, removal of content and the used lookups.
#include "tessaron/opentype/FeatureParams.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/Script.h"

#include <gtest/gtest.h>

namespace {

// Checks the tree of scripts, languages and features that refer to lookups by number. Two helpers
// build features and languages from short lists, and the tests then merge, copy or delete parts
// and look at what remains. Deletion works from the bottom up: lookup numbers leave a feature,
// deleteContentData drops a feature left without lookups, and a language left without features
// goes from its script. The return values tell whether anything was removed.
otl::FeatureTable feature(const char* tag, std::vector<int32_t> lookups)
{
    otl::FeatureTable f{ot::Tag(tag)};
    f.lookups = std::move(lookups);
    return f;
}

otl::Language language(const char* tag, std::vector<otl::FeatureTable> features)
{
    otl::Language l{ot::Tag(tag)};
    // Features are keyed by tag and emplace does not overwrite, so of two features with the same
    // tag the first would stay.
    for (const auto& f : features)
        l.features.emplace(f.tag, f);
    return l;
}

} // namespace

TEST(FeatureTable, AddAndDeleteLookupsKeepOrderAndValues)
{
    otl::FeatureTable f = feature("liga", {4, 2});
    // Lookup 4 is already listed and is not added twice, while 1 goes to the end. The list keeps
    // its order and is not sorted.
    f.addLookup(4);
    f.addLookup(1);
    EXPECT_EQ(f.lookups, (std::vector<int32_t>{4, 2, 1}));
    // One number found is enough for true, so the unknown 9 does no harm. The same call again
    // finds nothing and returns false.
    EXPECT_TRUE(f.deleteLookups({2, 9}));
    EXPECT_EQ(f.lookups, (std::vector<int32_t>{4, 1}));
    EXPECT_FALSE(f.deleteLookups({2, 9}));
}

TEST(FeatureTable, CopiesOwnTheirParameters)
{
    otl::FeatureTable f = feature("ss01", {1});
    auto* p = new otl::FeatureParams_ss01_ss20;
    p->uiNameID = 256;
    // The feature takes over the parameters, so a copy needs an object of its own; a shared
    // pointer would be left dangling once one of the features is cleared.
    f.setParams(p);
    otl::FeatureTable copy(f);
    ASSERT_NE(copy.featureParams, nullptr);
    EXPECT_NE(copy.featureParams, f.featureParams);
    otl::FeatureTable assigned;
    assigned = f;
    // The first feature is cleared before the assigned one is read. Its name id of 256 must still
    // be there, and the cast relies on the copy having the same parameter type.
    f.clear();
    EXPECT_EQ(f.featureParams, nullptr);
    ASSERT_NE(assigned.featureParams, nullptr);
    EXPECT_EQ(static_cast<otl::FeatureParams_ss01_ss20*>(assigned.featureParams)->uiNameID, 256);
}

TEST(Language, MergingKeepsExistingParametersAndAppendsNewLookups)
{
    otl::Language l = language("dflt", {feature("kern", {3, 5})});
    otl::FeatureTable more = feature("kern", {5, 7});
    more.setParams(otl::FeatureParams::createFeatureParams(otl::FeatureParamsSize));
    l.addFeature(more);
    EXPECT_EQ(l.features.at(ot::Tag("kern")).lookups, (std::vector<int32_t>{3, 5, 7}));
    // Parameters are not merged. The existing kern feature had none, and it stays that way even
    // though the added one brings some.
    EXPECT_EQ(l.features.at(ot::Tag("kern")).featureParams, nullptr);
}

TEST(Language, DeleteContentData)
{
    struct Case {
        std::vector<int32_t> liga;
        bool answer;
        bool ligaLeft;
        // Lookup 3 is deleted in each case. A feature with just 3 disappears, one with 3 and 4
        // keeps 4, and one with just 4 is untouched, which makes the answer false.
        std::vector<int32_t> after;
    } cases[] = {{{3}, true, false, {}}, {{3, 4}, true, true, {4}}, {{4}, false, true, {4}}};
    const std::set<int32_t> three{3};
    for (const Case& c : cases) {
        otl::Language l = language("dflt", {feature("liga", c.liga)});
        EXPECT_EQ(l.deleteContentData(ot::Tag("liga"), &three), c.answer);
        // Has to stop the test on a mismatch, because at() below throws for a feature that is
        // gone.
        ASSERT_EQ(l.features.count(ot::Tag("liga")) != 0, c.ligaLeft);
        if (c.ligaLeft)
            EXPECT_EQ(l.features.at(ot::Tag("liga")).lookups, c.after);
    }
    otl::Language all = language("dflt", {feature("liga", {1}), feature("kern", {2})});
    // An empty tag stands for every feature and a null set for every lookup, so this call clears
    // the language.
    EXPECT_TRUE(all.deleteContentData(ot::Tag(), nullptr));
    EXPECT_TRUE(all.features.empty());
}

TEST(Script, DeleteContentDataByLanguageAndByFeature)
{
    otl::Script s{ot::Tag("latn")};
    s.addLanguage(language("dflt", {feature("liga", {1}), feature("kern", {3})}));
    const std::set<int32_t> three{3};
    // A language tag without a feature tag removes the language as a whole: liga goes too,
    // although its lookup 1 is not in the set.
    EXPECT_TRUE(s.deleteContentData(ot::Tag("dflt"), ot::Tag(), &three));
    EXPECT_TRUE(s.languages.empty());

    s.addLanguage(language("DEU ", {feature("kern", {3})}));
    s.addLanguage(language("TRK ", {feature("kern", {3}), feature("liga", {1})}));
    s.addLanguage(language("dflt", {feature("liga", {1})}));
    // With no language tag, kern is removed wherever it occurs. DEU had nothing else and goes with
    // it, TRK keeps liga, and dflt, which has no kern, is left alone.
    EXPECT_TRUE(s.deleteContentData(ot::Tag(), ot::Tag("kern"), nullptr));
    EXPECT_EQ(s.languages.count(ot::Tag("DEU ")), 0u);
    ASSERT_EQ(s.languages.count(ot::Tag("TRK ")), 1u);
    EXPECT_EQ(s.languages.at(ot::Tag("TRK ")).features.size(), 1u);
    EXPECT_EQ(s.languages.count(ot::Tag("dflt")), 1u);

    // Removing a feature by tag alone leaves the emptied language in place.
    otl::Script k{ot::Tag("latn")};
    k.addLanguage(language("dflt", {feature("kern", {3})}));
    EXPECT_TRUE(k.deleteFeature(ot::Tag("kern")));
    ASSERT_EQ(k.languages.size(), 1u);
    EXPECT_TRUE(k.languages.begin()->second.features.empty());
}

TEST(Script, AddLanguageCopiesRequiredFeatureOnlyForANewTag)
{
    otl::Script s{ot::Tag("latn")};
    otl::Language first = language("dflt", {feature("liga", {1})});
    first.requiredFeature = ot::Tag("liga");
    s.addLanguage(first);
    otl::Language second = language("dflt", {feature("kern", {2})});
    second.requiredFeature = ot::Tag("kern");
    second.name = "other";
    // The tag exists, so just the features are merged in. The name and the required feature of the
    // second language are dropped.
    s.addLanguage(second);
    const otl::Language& l = s.languages.at(ot::Tag("dflt"));
    EXPECT_EQ(l.requiredFeature, ot::Tag("liga"));
    EXPECT_TRUE(l.name.empty());
    EXPECT_EQ(l.features.size(), 2u);
    // Byte order of tags: capitals first.
    s.addLanguage(language("DEU ", {}));
    EXPECT_EQ(s.languages.begin()->first, ot::Tag("DEU "));
}

TEST(Script, UsedLookupsSkipNumbersWithoutALookup)
{
    otl::LookupsTable table;
    // Number 7 is the one lookup in the table, so the 9 that the feature also lists leads nowhere
    // and must not be reported as used.
    table.createLookup(7);
    otl::Script s{ot::Tag("latn")};
    s.addLanguage(language("dflt", {feature("kern", {7, 9})}));
    std::set<int32_t> used;
    s.getUsedLookups(table, used);
    EXPECT_EQ(used, (std::set<int32_t>{7}));
}

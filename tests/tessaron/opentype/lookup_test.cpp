// Lookups: the factory, deep copies into another store, lookup flags and subtable breaks as
// feature text, glyph deletion, glyph runs, and the rule-problem texts.
#include "layout_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/opentype/LookupsTable.h"
#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"
#include "tessaron/opentype/NamedCoverages.h"

#include <gtest/gtest.h>

#include <memory>

using namespace layouttest;

namespace {

// All tests here go through the one otl::_names table, so a name stands for the same number in
// each of them.
unsigned id(const std::string& n) { return otl::_names.id(n); }

// Pairs the lists by position, from[i] being replaced by to[i], so both need the same length. The
// caller owns the result until it is handed to a lookup or a smart pointer.
otl::LsSingle* single(std::initializer_list<const char*> from, std::initializer_list<const char*> to,
                      otl::NamedCoverages** link = nullptr)
{
    auto* s = new otl::LsSingle(link);
    std::list<unsigned> a, b;
    for (const char* n : from)
        a.push_back(id(n));
    for (const char* n : to)
        b.push_back(id(n));
    s->coverage.set(a);
    s->substitutes.set(b);
    return s;
}

} // namespace

TEST(Lookup, FactoryMakesTheClassesOfThisBuildAndNullOtherwise)
{
    std::unique_ptr<otl::LookupSubtable> pair(otl::Lookup::createSubtable(otl::GPOS, otl::GPosPair, nullptr));
    // A cast of null is null too, so this catches both a missing object and a wrong class before
    // pair is dereferenced.
    ASSERT_TRUE(dynamic_cast<otl::LpPair*>(pair.get()));
    EXPECT_EQ(pair->tableType, otl::GPOS);
    std::unique_ptr<otl::LookupSubtable> sub(otl::Lookup::createSubtable(otl::GSUB, otl::GSubSingle, nullptr));
    ASSERT_TRUE(dynamic_cast<otl::LsSingle*>(sub.get()));
    EXPECT_EQ(sub->lookupType, otl::GSubSingle);
    std::unique_ptr<otl::LookupSubtable> alt(otl::Lookup::createSubtable(otl::GSUB, otl::GSubAlternate, nullptr));
    EXPECT_TRUE(dynamic_cast<otl::LsAlternate*>(alt.get()));
    std::unique_ptr<otl::LookupSubtable> single(otl::Lookup::createSubtable(otl::GPOS, otl::GPosSingle, nullptr));
    EXPECT_TRUE(dynamic_cast<otl::LpSingle*>(single.get()));
    // The table and the type have to fit together: GSubSingle works with GSUB above but gives null
    // with GPOS. A bare 3 is refused as well, although GSubAlternate is accepted, so the
    // enumerators are not the plain type numbers of the font format.
    for (auto c : {std::make_pair(otl::GPOS, otl::GPosExtension), std::make_pair(otl::GSUB, otl::GSubExtension),
                   std::make_pair(otl::GPOS, otl::GSubSingle), std::make_pair(otl::GSUB, otl::LookupType(3))})
        EXPECT_EQ(otl::Lookup::createSubtable(c.first, c.second, nullptr), nullptr);
}

TEST(Lookup, NamesFlagsAndSubtableBreaks)
{
    otl::Lookup gpos(3, nullptr);
    gpos.tableType = otl::GPOS;
    // Without a name, the feature name is built from the table tag and the id; once a name is set,
    // it is used alone.
    EXPECT_EQ(gpos.makeFeaName(), "GPOS_3");
    gpos.name = "kern1";
    EXPECT_EQ(gpos.makeFeaName(), "kern1");
    otl::Lookup gsub(12, nullptr);
    gsub.tableType = otl::GSUB;
    EXPECT_EQ(gsub.makeFeaName(), "GSUB_12");

    // Flag words and the line each one gives at indent 2. 0x0009 is 0x0008 plus 0x0001,
    // IgnoreMarks and RightToLeft; 0x0006 is 0x0002 plus 0x0004. A word of 0 is written as a
    // number, which resets the flags in feature text.
    struct Case {
        uint16_t flags;
        const char* text;
    } cases[] = {{0x0009, "  lookupflag IgnoreMarks RightToLeft;\n"},
                 {0x0300, "  lookupflag;\n"},
                 {0x0006, "  lookupflag IgnoreBaseGlyphs IgnoreLigatures;\n"},
                 {0, "  lookupflag 0;\n"}};
    for (const Case& c : cases) {
        otl::LookupFlag f;
        f.flags = c.flags;
        std::ostringstream out;
        f.dumpFea(out, 2, nullptr);
        EXPECT_EQ(out.str(), c.text);
    }

    // Same flag word, other filtering set: written once. Pair lookups break between subtables.
    otl::Lookup pairs(1, nullptr);
    pairs.tableType = otl::GPOS;
    pairs.lookupType = otl::GPosPair;
    pairs.flag.flags = 0x0008;
    for (int i = 0; i < 3; ++i) {
        auto* p = new otl::LpPair(nullptr, 1);
        // The values run -10, -20, -30, so the expected text also proves that subtables are
        // written in the order they were added.
        p->format1->pairs.emplace_back(id("lkA"), id("lkB"), otl::makeKerningValue(-10.0 * (i + 1)), otl::GPosValue());
        pairs.addSubtable(p);
    }
    // Stands for the flags already in force in the text. They equal the lookup's 0x0008, so no
    // lookupflag line appears, and the different filtering set does not force one while bit 0x0010
    // is clear.
    otl::LookupFlag current;
    current.flags = 0x0008;
    current.markFilteringSet = 5;
    std::ostringstream out;
    pairs.dumpFea(out, nullptr, current, nullptr, 0);
    // Breaks go between subtables only: three subtables give two of them, with none after the
    // last.
    EXPECT_EQ(out.str(), "pos lkA lkB -10;\n\nsubtable;\n\npos lkA lkB -20;\n\nsubtable;\n\npos lkA lkB -30;\n");

    otl::Lookup singles(2, nullptr);
    singles.tableType = otl::GSUB;
    singles.lookupType = otl::GSubSingle;
    for (int i = 0; i < 3; ++i)
        singles.addSubtable(single({"lkA"}, {"lkB"}));
    std::ostringstream s;
    otl::LookupFlag zero;
    // Despite the variable's name, the state in force is 0x0010. The lookup's own flags are 0, so
    // the change has to be written out as "lookupflag 0;". No breaks follow, since this is not a
    // pair lookup.
    zero.flags = 0x0010;
    singles.dumpFea(s, nullptr, zero, nullptr, 1);
    EXPECT_EQ(s.str(), " lookupflag 0;\n sub lkA by lkB;\n sub lkA by lkB;\n sub lkA by lkB;\n");
}

TEST(Lookup, AssignmentCopiesIntoTheTargetStore)
{
    otl::NamedCoverages storeA, storeB;
    // Lookups and subtables take the address of this pointer, not the store itself, so the
    // variable and the store must both outlive them.
    otl::NamedCoverages* a = &storeA;
    otl::NamedCoverages* b = &storeB;
    otl::Lookup source(4, &a);
    source.tableType = otl::GSUB;
    source.lookupType = otl::GSubSingle;
    source.name = "smcp1";
    for (int i = 0; i < 3; ++i)
        source.addSubtable(single({"lkA", "lkC"}, {"lkB", "lkD"}, &a));
    // A pair subtable inside a substitution lookup, to show that the copy follows each subtable's
    // real class and not lookupType. Its class coverages lie one level deeper than the coverage of
    // a single substitution.
    auto* pair = new otl::LpPair(&a, 2);
    pair->format2->classesLeft.setClassGlyphs(1, {id("lkA")});
    source.addSubtable(pair);

    otl::Lookup target(9, &b);
    // Name, id and subtables come from the source, so id 9 becomes 4, while the target keeps its
    // own store.
    target = source;
    EXPECT_EQ(target.namedCoverages, &b);
    EXPECT_EQ(target.name, "smcp1");
    EXPECT_EQ(target.id, 4);
    ASSERT_EQ(target.subtables.size(), 4u);
    // Every level has to be relinked, subtable and nested coverage alike; one left behind would
    // still refer to the source's store and depend on its lifetime.
    for (const otl::LookupSubtable* s : target.subtables)
        EXPECT_EQ(s->namedCoverages, &b);
    auto* copied = dynamic_cast<otl::LsSingle*>(target.subtables.front());
    ASSERT_TRUE(copied);
    EXPECT_EQ(copied->coverage.namedCoverages, &b);
    EXPECT_EQ(copied->coverage.glyphs(), dynamic_cast<otl::LsSingle*>(source.subtables.front())->coverage.glyphs());
    auto* copiedPair = dynamic_cast<otl::LpPair*>(target.subtables.back());
    ASSERT_TRUE(copiedPair && copiedPair->format2);
    EXPECT_EQ(copiedPair->format2->classesLeft.getClassCoverage(1)->namedCoverages, &b);

    // A lookup without a store takes the source's.
    otl::Lookup orphan(1, nullptr);
    orphan = source;
    EXPECT_EQ(orphan.namedCoverages, &a);
}

TEST(Lookup, DeletingGlyphsDropsEmptiedSubtablesInPlace)
{
    otl::Lookup l(1, nullptr);
    l.tableType = otl::GSUB;
    l.lookupType = otl::GSubSingle;
    l.addSubtable(single({"lkA"}, {"lkB"}));
    l.addSubtable(single({"lkC"}, {"lkD"}));
    l.addSubtable(single({"lkE"}, {"lkF"}));
    // lkD is only a result, yet its rule cannot stand without it, so lkC's subtable becomes empty
    // and is removed. The other two keep their order.
    l.deleteGlyphs(otl::GlyphIDsSet{id("lkD")});
    ASSERT_EQ(l.subtables.size(), 2u);
    EXPECT_EQ(dynamic_cast<otl::LsSingle*>(l.subtables.front())->coverage.getGlyph(0), id("lkA"));
    EXPECT_EQ(dynamic_cast<otl::LsSingle*>(l.subtables.back())->coverage.getGlyph(0), id("lkE"));
    // The return value tells whether the glyph was found: lkA is in use, lkQ is not.
    EXPECT_TRUE(l.replaceGlyph(id("lkA"), id("lkZ")));
    EXPECT_FALSE(l.replaceGlyph(id("lkQ"), id("lkZ")));
    otl::GlyphIDsSet used;
    l.getUsedGlyphs(used);
    // Sources and results are both counted. lkC is absent although it was never deleted itself,
    // because its only rule went with lkD.
    EXPECT_EQ(used, (otl::GlyphIDsSet{id("lkZ"), id("lkB"), id("lkE"), id("lkF")}));
}

TEST(Lookup, AppliesSubtablesToAGlyphRun)
{
    otl::Lookup l(1, nullptr);
    l.tableType = otl::GSUB;
    l.lookupType = otl::GSubSingle;
    l.addSubtable(single({"lkA", "lkB"}, {"lkB", "lkC"}));
    l.addSubtable(single({"lkC"}, {"lkD"}));
    std::list<unsigned> out;
    // An empty run counts as success, with nothing to replace and nothing written.
    EXPECT_TRUE(l.doSubstitution({}, out, nullptr, 0));
    EXPECT_TRUE(out.empty());
    // Each position is replaced once: the B made from A is not replaced again.
    EXPECT_TRUE(l.doSubstitution({id("lkA"), id("lkB"), id("lkC")}, out, nullptr, 0));
    EXPECT_EQ(out, (std::list<unsigned>{id("lkB"), id("lkC"), id("lkD")}));
    // lkX has no rule, so the result is false, but the run is still completed: lkA is replaced and
    // lkX passes through unchanged. The three glyphs of the previous call are gone, so out is
    // refilled, not appended to.
    EXPECT_FALSE(l.doSubstitution({id("lkA"), id("lkX")}, out, nullptr, 0));
    EXPECT_EQ(out, (std::list<unsigned>{id("lkB"), id("lkX")}));
}

TEST(Lookup, StaticHelpers)
{
    // Returns positions ordered by value, not the values: 10 is at 1, 20 at 2 and 30 at 0.
    EXPECT_EQ(otl::LookupSubtable::sortIndices({30, 10, 20}), (std::vector<uint16_t>{1, 2, 0}));
    // Counts as empty: nothing at all, or an underscore followed by nothing but digits. A letter,
    // a different first character or a non-ASCII byte makes it a real name, as the next loop
    // shows.
    for (const char* n : {"", "_", "_0042"})
        EXPECT_TRUE(otl::LookupSubtable::emptyName(n)) << n;
    for (const char* n : {"_12a", "a_12", "_1\xc3\xa9"})
        EXPECT_FALSE(otl::LookupSubtable::emptyName(n)) << n;
    ts::Glyph g("helper");
    // Null entries in the list are skipped, not dereferenced. An empty name finds nothing, even
    // when there are glyphs to search.
    EXPECT_TRUE(otl::LookupSubtable::findName({nullptr, &g}, "helper", 0));
    EXPECT_FALSE(otl::LookupSubtable::findName({}, "helper", 0));
    EXPECT_FALSE(otl::LookupSubtable::findName({&g}, "", 0));
}

TEST(LayoutErrors, DescriptionsAndCommentLines)
{
    EXPECT_EQ(otl::LayoutErrors::getErrorDescription(otl::DuplicateAlternateSubstitutionSource),
              "Duplicate alternate substitution source glyph");
    // Codes without a text, here 0 and 8, give an empty string and no error.
    EXPECT_EQ(otl::LayoutErrors::getErrorDescription(otl::ErrorCode(0)), "");
    EXPECT_EQ(otl::LayoutErrors::getErrorDescription(otl::ErrorCode(8)), "");
    // The set sorts by code, so the texts follow the enumeration and not the order in this list.
    EXPECT_EQ(otl::LayoutErrors::getErrorDescription(
                  std::set<otl::ErrorCode>{otl::DuplicateMultipleSubstitutionSource, otl::OnlyGlyphInMultipleSequence}),
              "The only glyph in multiple sequence, Duplicate multiple substitution source glyph");

    std::unique_ptr<otl::LsSingle> s(single({"lkA"}, {"lkB"}));
    // Maps a rule index to its codes. Rules 1 and 2 have no entry and write nothing; rule 3 has a
    // code without a text, so its line is written with an empty description.
    otl::ProblemsMap problems{{0, {otl::DuplicateSingleSubstitutionSource}}, {3, {otl::ErrorCode(9)}}};
    std::ostringstream out;
    for (uint16_t r = 0; r < 4; ++r)
        EXPECT_FALSE(s->dumpFeaIsRuleCommented(out, r, problems));
    EXPECT_EQ(out.str(), "### Problems in rule: Duplicate single substitution source glyph\n"
                         "### Problems in rule: \n");

    otl::LpPair p(nullptr, 1);
    otl::ProblemsMap none;
    // A pair subtable with no pairs has nothing to report, and the map is left untouched.
    p.checkRules(none);
    EXPECT_TRUE(none.empty());
}

TEST(LookupsTable, NumbersNewLookupsPastTheHighest)
{
    otl::LookupsTable t;
    EXPECT_EQ(t.createLookup(5)->id, 5);
    EXPECT_EQ(t.createLookup(2)->id, 2);
    // A free id is used as asked, but 5 is taken, so the new lookup gets the highest id plus one,
    // 6, and not the free 3.
    EXPECT_EQ(t.createLookup(5)->id, 6);
    EXPECT_EQ(t.get(7), nullptr);
}

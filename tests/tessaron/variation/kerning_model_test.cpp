// The kerning model: pair order and precedence against a brute-force model, zero exceptions,
// groups, the flat map, the exceptions index and maintenance.
#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/geometry/Transfer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <fstream>
#include <random>

namespace {

using ts::KerningObject;
using ts::KerningObjectPair;

// Names become ids through the one table otl::_names, so the helpers here and the code under test
// meet on the same id for the same name. The tests give their invented names a prefix of their
// own, such as kg, kr or kp, which keeps them apart in that table.
unsigned id(const std::string& n) { return otl::_names.id(n); }
KerningObject glyph(const std::string& n) { return KerningObject(ts::glyphMode, n); }
KerningObject group(const std::string& n) { return KerningObject(ts::groupMode, n); }

using GlyphPairs = std::map<std::pair<unsigned, unsigned>, double>;

// Directions come from the names' code points, which the standard name table gives.
void loadNames()
{
    // The function-local static runs the load at most once per process, and the check on T.empty()
    // leaves a table alone that was filled earlier. The outcome is kept, so after a failed load a
    // later call fails at the assertion without trying again.
    static const bool loaded = [] {
        std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
        return ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true;
    }();
    // ASSERT_TRUE needs a function returning void and returns only from this helper, so the
    // calling test carries on after a failure here.
    ASSERT_TRUE(loaded);
}

// A map makes the comparison independent of the order in which getGlyphPairs reports. A pair
// reported twice would collapse into its last value, so a check on the number of entries has to
// use the vector or flatPairsCount.
GlyphPairs pairsOf(const ts::Kerning& k)
{
    std::vector<ts::KerningIDPair> v;
    k.getGlyphPairs(v);
    GlyphPairs out;
    for (const ts::KerningIDPair& p : v)
        out[{p.left, p.right}] = p.value;
    return out;
}

} // namespace

TEST(KerningSides, PairOrderPutsKindsBeforeIds)
{
    // The ids work against the expected order. The left id of a is 9 and that of b is 3, so
    // comparing left sides outright would put b first; a < b holds only when the kinds of both
    // sides are compared before an id.
    const KerningObjectPair a(KerningObject(ts::glyphMode, 9), KerningObject(ts::glyphMode, 1));
    const KerningObjectPair b(KerningObject(ts::glyphMode, 3), KerningObject(ts::groupMode, 2));
    const KerningObjectPair c(KerningObject(ts::groupMode, 1), KerningObject(ts::glyphMode, 0));
    const KerningObjectPair d(KerningObject(ts::groupMode, 1), KerningObject(ts::groupMode, 0));
    EXPECT_TRUE(a < b && b < c && c < d);
    EXPECT_TRUE(d > a && !(b < a));
    // The glyph set a side carries takes no part in its identity: t has a member that s lacks, yet
    // the two are equal. If it did count, a lookup with a bare side built from mode and id could
    // miss a stored key.
    KerningObject s(ts::glyphMode, 4), t(ts::glyphMode, 4);
    t.glyphSet.insert(99);
    EXPECT_TRUE(s == t);
    EXPECT_FALSE(s < t || t < s);
    EXPECT_TRUE(KerningObject(ts::glyphMode, 100) < KerningObject(ts::groupMode, 1));
}

TEST(KerningGroups, AddingNamingAndLookups)
{
    ts::KerningGroups groups;
    groups.addGroup("kgO", std::list<unsigned>{id("kgx")}, ts::KernLeft);
    groups.addGroup("kgO1", std::list<unsigned>{id("kgx")}, ts::KernLeft);
    // The list form answers a taken name with a numbered one. Both kgO and kgO1 exist by now, so
    // the result is kgO2. The glyph given twice ends up in the set once.
    ts::KerningGlyphGroup* g = groups.addGroup("kgO", std::list<unsigned>{id("kga"), id("kga")}, ts::KernRight);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->name(), "kgO2");
    EXPECT_EQ(g->glyphSet.size(), 1u);

    // The set form treats a taken name differently: another side gives null and leaves the group
    // as it was, while the same side merges the glyphs, {kga} becoming {kga, kgb}. The pointer is
    // read again after later additions, so a group has to keep its address.
    ts::KerningGlyphGroup* left = groups.addGroup("kgL", std::set<unsigned>{id("kga")}, ts::KernLeft);
    EXPECT_EQ(groups.addGroup("kgL", std::set<unsigned>{id("kgb")}, ts::KernRight), nullptr);
    EXPECT_EQ(left->glyphSet, (std::set<unsigned>{id("kga")}));
    groups.addGroup("kgL", std::set<unsigned>{id("kgb")}, ts::KernLeft);
    EXPECT_EQ(left->glyphSet, (std::set<unsigned>{id("kga"), id("kgb")}));

    // Comparing addresses shows that an unknown group gives the shared empty set itself, so the
    // returned reference does not point at a temporary.
    EXPECT_EQ(&groups.getGlyphSet(id("kgNoSuchGroup")), &ts::KerningGroups::emptyGlyphSet);
    ts::KerningGlyphGroup dup;
    dup.nameId = id("kgL");
    EXPECT_FALSE(groups.addGroup(&dup));
    EXPECT_FALSE(groups.addGroup(nullptr));

    // Key glyph counts only while it is a member.
    left->mainGlyphName = "kgb";
    EXPECT_EQ(groups.findGroupByKeyGlyph("kgb"), id("kgL"));
    left->mainGlyphName = "kgz";
    EXPECT_EQ(groups.findGroupByKeyGlyph("kgz"), 0u);

    std::string name;
    // Both groups hold the same two glyphs, so only the side can decide. A search for the left has
    // to pass over kgR and accept the two-sided kgBoth; for the right both would fit, and the
    // expected answer is kgR.
    groups.addGroup("kgR", std::set<unsigned>{id("kgp"), id("kgq")}, ts::KernRight);
    groups.addGroup("kgBoth", std::set<unsigned>{id("kgp"), id("kgq")}, ts::KernBothSide);
    EXPECT_TRUE(groups.findGroupByContent({id("kgp"), id("kgq")}, ts::KernLeft, name));
    EXPECT_EQ(name, "kgBoth");
    EXPECT_TRUE(groups.findGroupByContent({id("kgp"), id("kgq")}, ts::KernRight, name));
    EXPECT_EQ(name, "kgR");
}

TEST(KerningGroups, RenamingGlyphsWithSuffixesAndDirections)
{
    ts::KerningGroups groups;
    ts::KerningGlyphGroup* g = groups.addGroup("krG", std::list<unsigned>{id("kra"), id("kra.sc"), id("krb")}, ts::KernLeft);
    // The rename carries the suffixed form along, so kra.sc becomes krb.sc. Since krb is already a
    // member, kra merges into it and three entries end as two.
    EXPECT_TRUE(groups.replaceGlyph(id("kra"), id("krb")));
    EXPECT_EQ(g->glyphSet, (std::set<unsigned>{id("krb"), id("krb.sc")}));
    // False covers two cases: the id 0, and a glyph that no group holds.
    EXPECT_FALSE(groups.replaceGlyph(0, 5));
    EXPECT_FALSE(groups.replaceGlyph(id("krzzz"), id("kryyy")));

    loadNames();
    ts::KerningGlyphGroup mixed;
    // Two Arabic letters against two Latin ones is a tie, which goes to right-to-left. With one
    // against two, the Latin majority gives left-to-right.
    mixed.glyphSet = {id("uni0627"), id("uni0628"), id("uni0041"), id("uni0042")};
    EXPECT_EQ(ts::KerningGroups::get_direction(mixed), ts::tdRightToLeft);
    mixed.glyphSet = {id("uni0627"), id("uni0041"), id("uni0042")};
    EXPECT_EQ(ts::KerningGroups::get_direction(mixed), ts::tdLeftToRight);
    ts::KerningGlyphGroup none;
    EXPECT_EQ(ts::KerningGroups::get_direction(none), ts::tdNone);
}

// The precedence rules written out independently: the covering pair of the lowest kind (glyph-glyph,
// glyph-group, group-glyph, group-group), then the lowest left id, then the lowest right id.
TEST(KerningPrecedence, MatchesABruteForceModelOnOverlappingGroups)
{
    // The seed is fixed and the numbers are reduced with % instead of a distribution, because the
    // standard fixes the output of mt19937 but not that of the distributions. A failing round
    // therefore draws the same numbers again on another platform.
    std::mt19937 rng(20);
    std::vector<unsigned> glyphs;
    for (int i = 0; i < 8; ++i)
        glyphs.push_back(id("kpg" + std::to_string(i)));
    for (int round = 0; round < 30; ++round) {
        ts::Kerning k;
        std::map<unsigned, std::set<unsigned>> groupMembers;
        for (int gi = 0; gi < 4; ++gi) {
            // A glyph joins with a chance of about one in three, so the groups overlap and a glyph
            // may be covered by several. A group can also come out empty, and then its pairs cover
            // nothing.
            std::set<unsigned> members;
            for (unsigned g : glyphs)
                if (rng() % 3 == 0)
                    members.insert(g);
            const std::string name = "kpG" + std::to_string(gi);
            k.addGroup(name, members, ts::KernBothSide);
            groupMembers[id(name)] = members;
        }
        std::vector<KerningObject> sides;
        for (unsigned g : glyphs)
            sides.emplace_back(ts::glyphMode, g);
        for (const auto& gm : groupMembers)
            sides.emplace_back(ts::groupMode, gm.first);
        struct Stored { KerningObject l, r; double v; };
        std::vector<Stored> stored;
        for (int n = 0; n < 25; ++n) {
            const KerningObject& l = sides[rng() % sides.size()];
            const KerningObject& r = sides[rng() % sides.size()];
            // Whole numbers from -100 to 99 are exact in float as well as double, which is why the
            // comparisons below can use plain equality. Zero is among them and has to count as a
            // value, not as a missing pair.
            const double v = double(int(rng() % 200) - 100);
            k.appendKerningValue(l, r, v);
            bool replaced = false;
            // Twelve sides give 144 possible pairs, so 25 draws can repeat one. The model must
            // then overwrite in place, as appendKerningValue does: with two entries of equal rank
            // the search below would keep the older value, because it accepts only a strictly
            // lower rank.
            for (Stored& s : stored)
                if (s.l == l && s.r == r) {
                    s.v = v;
                    replaced = true;
                }
            if (!replaced)
                stored.push_back({l, r, v});
        }
        auto coversSide = [&](const KerningObject& s, unsigned g) {
            return s.mode == ts::glyphMode ? s.id == g : groupMembers[s.id].count(g) != 0;
        };
        // Tuples compare element by element, so an id matters only between pairs of the same kind,
        // for instance when two overlapping groups both kern with the same glyph.
        auto rank = [](const Stored& s) {
            return std::make_tuple(int(s.l.mode) * 2 + int(s.r.mode) == 1 ? 1 : int(s.l.mode) * 2 + int(s.r.mode),
                                   s.l.id, s.r.id);
        };
        GlyphPairs expected;
        for (unsigned g : glyphs)
            for (unsigned h : glyphs) {
                const Stored* best = nullptr;
                for (const Stored& s : stored)
                    if (coversSide(s.l, g) && coversSide(s.r, h) && (!best || rank(s) < rank(*best)))
                        best = &s;
                double v = 0;
                const bool found = k.getKerningValue(KerningObject(ts::glyphMode, g), KerningObject(ts::glyphMode, h), v);
                ASSERT_EQ(found, best != nullptr) << "round " << round;
                if (!best)
                    continue;
                EXPECT_EQ(v, best->v) << "round " << round;
                expected[{g, h}] = best->v;
                double flat = 0;
                // The flat lookup may answer from a cache. All values of the round are in place
                // before the first lookup and nothing changes afterwards, so the cached answer has
                // to agree with the direct one.
                EXPECT_TRUE(k.getKerningPairValue(g, h, flat));
                EXPECT_EQ(flat, best->v);
            }
        // The loop above checks one pair at a time; comparing the whole list also catches entries
        // that getGlyphPairs reports without any stored pair covering them.
        EXPECT_EQ(pairsOf(k), expected) << "round " << round;
        EXPECT_EQ(k.flatPairsCount(), expected.size());
    }
}

TEST(KerningValues, RoundingAndZeroExceptions)
{
    ts::Kerning k;
    k.addGroup("kvA", std::list<unsigned>{id("kva"), id("kva2")}, ts::KernLeft);
    k.addGroup("kvB", std::list<unsigned>{id("kvb")}, ts::KernRight);
    // Halves round away from zero in both directions: 12.5 gives 13 and -12.5 gives -13, where
    // adding 0.5 and taking the floor would give -12.
    k.setKerningValue(glyph("kvx"), glyph("kvy"), 12.5, true);
    double v = 0;
    EXPECT_TRUE(k.findKerningValue(glyph("kvx"), glyph("kvy"), v));
    EXPECT_EQ(v, 13);
    k.setKerningValue(glyph("kvx"), glyph("kvy"), -12.5, true);
    k.findKerningValue(glyph("kvx"), glyph("kvy"), v);
    EXPECT_EQ(v, -13);
    // Rounding comes before the decision about zeros, and the -13 stored just before is removed
    // along with it.
    k.setKerningValue(glyph("kvx"), glyph("kvy"), 0.4, false);
    EXPECT_FALSE(k.contains(glyph("kvx"), glyph("kvy"))) << "0.4 rounds to 0 and nothing covers the pair";

    k.setKerningValue(group("kvA"), glyph("kvc"), -40, true);
    // The last argument decides what a zero does when a group pair lies beneath. With false it is
    // stored and hides the -40 that kva gets through kvA; with true, as in the next call, the
    // glyph pair is erased and the -40 shows again.
    k.setKerningValue(glyph("kva"), glyph("kvc"), 0, false);
    EXPECT_TRUE(k.getKerningValue(id("kva"), id("kvc"), v));
    EXPECT_EQ(v, 0) << "a zero exception overrides the group pair";
    k.setKerningValue(glyph("kva"), glyph("kvc"), 0, true);
    EXPECT_TRUE(k.getKerningValue(id("kva"), id("kvc"), v));
    EXPECT_EQ(v, -40);

    k.setKerningValue(group("kvA"), group("kvB"), -50, true);
    k.setKerningValue(group("kvA"), group("kvB"), 0, false);
    EXPECT_FALSE(k.contains(group("kvA"), group("kvB"))) << "group-group zeros never stay";

    // This setter drops a zero that has nothing to override, while appendKerningValue stores the
    // value as given. Tests that need a particular zero in place can therefore use the append
    // form.
    k.setKerningValueWithoutOverwriting(glyph("kvq"), glyph("kvr"), 0);
    EXPECT_FALSE(k.contains(glyph("kvq"), glyph("kvr")));
    k.appendKerningValue(glyph("kvq"), glyph("kvr"), 0);
    EXPECT_TRUE(k.contains(glyph("kvq"), glyph("kvr")));

    // A failed lookup also resets its output: v still holds -40 from the last successful one and
    // has to read 0 here.
    EXPECT_FALSE(k.getKerningValue(0u, id("kvc"), v));
    EXPECT_EQ(v, 0);
    // Name and id forms decide glyph or group by the groups present.
    EXPECT_TRUE(k.getKerningValue("kva2", "kvc", v));
    EXPECT_EQ(v, -40);
    EXPECT_TRUE(k.contains(id("kvA"), id("kvc")));
}

TEST(KerningValues, GroupedGlyphPairsResolveExceptions)
{
    ts::Kerning k;
    k.addGroup("kwA", std::list<unsigned>{id("kwa1"), id("kwa2")}, ts::KernLeft);
    k.setKerningValue(group("kwA"), glyph("kwc"), -40, true);
    k.setKerningValue(glyph("kwa1"), glyph("kwc"), 0, false);
    // The zero for kwa1 must appear as an entry of its own. If it were left out, the list could
    // not be told from one where kwa1 has no kerning at all, and the group's -40 must not take its
    // place.
    EXPECT_EQ(pairsOf(k), (GlyphPairs{{{id("kwa1"), id("kwc")}, 0}, {{id("kwa2"), id("kwc")}, -40}}));
    std::list<ts::Pair> named;
    k.getGlyphPairs(named);
    ASSERT_EQ(named.size(), 2u);
    EXPECT_EQ(named.front().first, "kwa1");

    // Marks live beside the values.
    const KerningObjectPair p(group("kwA"), glyph("kwc"));
    // The mark is keyed by the pair but does not depend on its value, so it outlives the deletion.
    // Setting a mark to 0 erases the entry instead of storing a zero, which is what lets marks
    // become empty again.
    k.setMark(p, 3);
    k.deleteKerningValue(group("kwA"), glyph("kwc"));
    EXPECT_EQ(k.getMark(p), 3u);
    k.setMark(p, 0);
    EXPECT_TRUE(k.marks.empty());

    ts::Kerning self = k;
    // An assignment that cleared its target before copying would lose everything here.
    self = self;
    EXPECT_EQ(self.pairs, k.pairs);
}

TEST(KerningFlatMap, CacheAndCounts)
{
    ts::Kerning k;
    // Starting from 1 makes it visible that the failed lookup writes 0.
    double v = 1;
    EXPECT_FALSE(k.getKerningPairValue(id("kfa"), id("kfc"), v));
    EXPECT_EQ(v, 0);
    ts::FlatKerningMap m;
    EXPECT_FALSE(k.getFlatMap(m));

    k.addGroup("kfA", std::list<unsigned>{id("kfa"), id("kfa2")}, ts::KernLeft);
    k.setKerningValue(group("kfA"), glyph("kfc"), -50, true);
    k.setKerningValue(glyph("kfa"), glyph("kfc"), -20, true);
    k.appendKerningValue(group("kfA"), group("kfMissing"), -7);
    ASSERT_TRUE(k.getFlatMap(m));
    ASSERT_EQ(m.at(id("kfa")).size(), 1u) << "one record per right glyph; the missing group adds none";
    EXPECT_EQ(m.at(id("kfa"))[0].value, -20.f);
    EXPECT_EQ(m.at(id("kfa2"))[0].value, -50.f);

    EXPECT_TRUE(k.getKerningPairValue(id("kfa2"), id("kfc"), v));
    EXPECT_EQ(v, -50);
    // Scaling doubles the stored pairs while the flat cache goes on answering -50. Only after
    // clearFlatMap does the next lookup rebuild it and give -50 × 2 = -100, so code that scales
    // and then reads flat values has to clear the cache first.
    k.scale(2);
    k.getKerningPairValue(id("kfa2"), id("kfc"), v);
    EXPECT_EQ(v, -50) << "scaling leaves the cache as it was";
    ts::Kerning::clearFlatMap(k.flatCache);
    k.getKerningPairValue(id("kfa2"), id("kfc"), v);
    EXPECT_EQ(v, -100);

    // The flat count is 2 because the pair of kfa with kfc, reached both directly and through kfA,
    // is a single entry; pairsMaxCount gives the higher figure.
    EXPECT_EQ(k.flatPairsCount(), 2u);
    EXPECT_EQ(k.pairsMaxCount(), 3u);
    k.setKerningValue(glyph("kfp"), glyph("kfq"), -10, true);
    k.setKerningValue(glyph("kfp"), glyph("kfr"), 10, true);
    // Scaling has moved the older pairs to -100, -40 and -14, outside the range. Only the new -10
    // and 10 are left to count, which shows that both ends of the range are included.
    EXPECT_EQ(k.pairsValueCount(-10, 10), 2u);

    ts::FlatRow row{{5, 1}, {3, 2}, {5, 3}, {3, 4}};
    // The row comes back sorted by glyph with one record for each, and among repeats the last one
    // given wins: 3 keeps 4 over 2, and 5 keeps 3 over 1.
    ts::test(row);
    ASSERT_EQ(row.size(), 2u);
    EXPECT_EQ(row[0].glyph, 3u);
    EXPECT_EQ(row[0].value, 4.f);
    EXPECT_EQ(row[1].value, 3.f);
}

TEST(KerningExceptions, IndexListsEveryKind)
{
    ts::Kerning k;
    k.addGroup("keA", std::list<unsigned>{id("kea1"), id("kea2")}, ts::KernLeft);
    k.addGroup("keB", std::list<unsigned>{id("keb1"), id("keb2")}, ts::KernRight);
    k.appendKerningValue(group("keA"), group("keB"), -60);
    k.appendKerningValue(glyph("kea1"), group("keB"), -40);
    k.appendKerningValue(group("keA"), glyph("keb1"), -30);
    k.appendKerningValue(glyph("kea1"), glyph("keb1"), 0);
    k.appendKerningValue(group("keA"), group("keGone"), -5);
    // The index is derived from the stored pairs, so it is rebuilt once they are all in place.
    k.rebuildExceptionsData();
    const ts::KerningExceptions* e = k.exceptions.getExceptions({group("keA"), group("keB")});
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->size(), 3u);
    // The kind tells which side is narrower than in the pair asked about: 1 for the left, 2 for
    // the right, 3 for both. It belongs to the relation, not to the exception, so kea1 with keb1
    // is 3 under keA-keB, 2 under kea1-keB and 1 under keA-keb1.
    EXPECT_EQ(e->at({glyph("kea1"), group("keB")}).kind, 1);
    EXPECT_EQ(e->at({glyph("kea1"), group("keB")}).value, -40);
    EXPECT_EQ(e->at({group("keA"), glyph("keb1")}).kind, 2);
    EXPECT_EQ(e->at({glyph("kea1"), glyph("keb1")}).kind, 3);
    EXPECT_EQ(k.exceptions.getExceptions({glyph("kea1"), group("keB")})->at({glyph("kea1"), glyph("keb1")}).kind, 2);
    EXPECT_EQ(k.exceptions.getExceptions({group("keA"), glyph("keb1")})->at({glyph("kea1"), glyph("keb1")}).kind, 1);
    // A pair without exceptions gives null, not an empty list. Two glyphs can have nothing
    // narrower beneath them, and nothing overrides the pair with the absent group.
    EXPECT_EQ(k.exceptions.getExceptions({glyph("kea1"), glyph("keb1")}), nullptr);
    EXPECT_EQ(k.exceptions.getExceptions({group("keA"), group("keGone")}), nullptr);

    // The copy must have an index of its own. Scaling k changes the values held in its index, -40
    // becoming -80, and a shared index would change the copy too.
    ts::Kerning copy = k;
    k.scale(2);
    EXPECT_EQ(k.exceptions.getExceptions({group("keA"), group("keB")})->at({glyph("kea1"), group("keB")}).value, -80);
    EXPECT_EQ(copy.exceptions.getExceptions({group("keA"), group("keB")})->at({glyph("kea1"), group("keB")}).value, -40);

    EXPECT_FALSE(ts::got_exception_left(&k, id("kea1"), ts::glyphMode, id("keB"), id("keb1")));
    EXPECT_TRUE(ts::got_exception_left(&k, id("kea1"), ts::groupMode, id("keB"), id("keb1")));
    // The pair of keb1 with keA is enough for true, although kezz occurs in no pair. keb2 is
    // reached only through keB and has no pair of its own, so it gives false.
    EXPECT_TRUE(ts::got_exception_right(&k, id("keb1"), ts::groupMode, id("keA"), id("kezz")));
    EXPECT_FALSE(ts::got_exception_right(&k, id("keb2"), ts::groupMode, id("keA"), id("kezz")));
}

TEST(KerningMaintenance, RenamingGlyphsAndGroups)
{
    ts::Kerning k;
    ts::KerningGlyphGroup* g = k.addGroup("kmG", std::list<unsigned>{id("kma")}, ts::KernLeft);
    k.setKerningValue(glyph("kma"), glyph("kmc"), -10, true);
    k.setKerningValue(glyph("kma.sc"), glyph("kmc"), -12, true);
    // One call changes the pairs and the groups together, and in the pairs the suffixed kma.sc
    // follows its base to kmb.sc.
    EXPECT_TRUE(k.renameGlyph("kma", "kmb"));
    EXPECT_EQ(pairsOf(k), (GlyphPairs{{{id("kmb"), id("kmc")}, -10}, {{id("kmb.sc"), id("kmc")}, -12}}));
    EXPECT_EQ(g->glyphSet, (std::set<unsigned>{id("kmb")}));

    // Two pairs meeting: the one later in the old order stays.
    ts::Kerning meet;
    const unsigned lo = id("kmLow"), hi = id("kmHigh");
    // Pairs sort by left id, so the -1 comes before the -2 in the old order only if kmLow has the
    // smaller id. After the rename both have the same key and the -2 stays; with the ids the other
    // way round the expected value would be wrong.
    ASSERT_LT(lo, hi);
    meet.setKerningValue(KerningObject(ts::glyphMode, lo), glyph("kmc"), -1, true);
    meet.setKerningValue(KerningObject(ts::glyphMode, hi), glyph("kmc"), -2, true);
    EXPECT_TRUE(meet.renameGlyph(lo, hi));
    ASSERT_EQ(meet.pairs.size(), 1u);
    EXPECT_EQ(meet.pairs.begin()->second, -2);

    double v;
    // The lookup is made only to fill the cache, so its result is not checked.
    meet.getKerningPairValue(hi, id("kmc"), v);
    EXPECT_FALSE(meet.renameGlyph(0, 7));
    EXPECT_FALSE(meet.flatCache.empty()) << "a refused rename keeps the cache";

    k.addGroup("kmH", std::list<unsigned>{id("kmh")}, ts::KernLeft);
    k.setKerningValue(group("kmG"), glyph("kmc"), -30, true);
    // A taken name is refused, not merged. The rename that succeeds also moves the group's pairs,
    // which are then found under the new name only.
    EXPECT_FALSE(k.renameGroup("kmG", "kmH"));
    EXPECT_TRUE(k.renameGroup("kmG", "kmG2"));
    EXPECT_TRUE(k.contains(group("kmG2"), glyph("kmc")));
    EXPECT_FALSE(k.contains(group("kmG"), glyph("kmc")));
}

TEST(KerningMaintenance, DeletingGroupsKeepsOrDropsTheirKerning)
{
    auto make = [] {
        ts::Kerning k;
        k.addGroup("kdA", std::list<unsigned>{id("kda1"), id("kda2")}, ts::KernBothSide);
        k.setKerningValue(group("kdA"), glyph("kdc"), -50, true);
        k.setKerningValue(glyph("kda1"), glyph("kdc"), -20, true);
        return k;
    };
    ts::Kerning keep = make();
    // With false the group's pair is written out for its members before the group goes. An
    // existing glyph pair wins, so kda1 keeps -20 and only kda2 receives -50. With true the
    // group's pair is dropped with the group.
    keep.deleteGroup("kdA", false);
    EXPECT_EQ(pairsOf(keep), (GlyphPairs{{{id("kda1"), id("kdc")}, -20}, {{id("kda2"), id("kdc")}, -50}}));
    EXPECT_TRUE(keep.groups.empty());
    ts::Kerning drop = make();
    drop.deleteGroup("kdA", true);
    EXPECT_EQ(pairsOf(drop), (GlyphPairs{{{id("kda1"), id("kdc")}, -20}}));

    ts::Kerning both;
    both.addGroup("kdA", std::list<unsigned>{id("kda1"), id("kda2")}, ts::KernBothSide);
    // The group stands on both sides, so its pair expands to 2 × 2 = 4 glyph pairs. Expanding one
    // side only would leave pairs that still name the deleted group.
    both.setKerningValue(group("kdA"), group("kdA"), -5, true);
    both.deleteGroup(id("kdA"), false);
    EXPECT_EQ(both.pairs.size(), 4u);

    ts::Kerning all = make();
    // The zero still hides the -50 from kda2 during the expansion. It is then dropped, as no group
    // is left for it to override, so kda2 ends with no pair at all.
    all.setKerningValue(glyph("kda2"), glyph("kdc"), 0, false);
    all.setMark({glyph("kda1"), glyph("kdc")}, 2);
    all.deleteAllGroups();
    EXPECT_EQ(pairsOf(all), (GlyphPairs{{{id("kda1"), id("kdc")}, -20}})) << "expanded zeros disappear";
    EXPECT_TRUE(all.marks.empty());
    EXPECT_FALSE(all.flatCache.empty());

    // The only group is in no pair, so there is nothing to expand and the mark survives, unlike in
    // the case above.
    ts::Kerning plain;
    plain.setKerningValue(glyph("kdx"), glyph("kdy"), 4, true);
    plain.setMark({glyph("kdx"), glyph("kdy")}, 1);
    plain.addGroup("kdZ", std::list<unsigned>{id("kdx")}, ts::KernLeft);
    plain.deleteAllGroups();
    EXPECT_EQ(plain.marks.size(), 1u);
    EXPECT_TRUE(plain.groups.empty());
}

TEST(KerningMaintenance, SubsetKeepsGroupPairs)
{
    ts::Kerning k;
    k.addGroup("ksA", std::list<unsigned>{id("ksa")}, ts::KernLeft);
    k.addGroup("ksB", std::list<unsigned>{id("ksb"), id("ksk")}, ts::KernRight);
    k.setKerningValue(group("ksA"), group("ksB"), -10, true);
    k.setKerningValue(glyph("ksk"), glyph("ksa"), -10, true);
    k.setKerningValue(glyph("ksa"), glyph("ksx"), -10, true);
    otl::GlyphOrder order;
    order.addIndices({"ksk", "ksa"}, {0, 1});
    // Neither ksx nor ksb is in the order. The pair with ksx goes and ksb leaves its group, but
    // the group pair stays because ksB still holds ksk.
    k.subsetKerning(order, true, true);
    EXPECT_TRUE(k.contains(group("ksA"), group("ksB")));
    EXPECT_TRUE(k.contains(glyph("ksk"), glyph("ksa")));
    EXPECT_FALSE(k.contains(glyph("ksa"), glyph("ksx")));
    EXPECT_EQ(k.groups.getGlyphSet(id("ksB")), (std::set<unsigned>{id("ksk")}));
    k.subsetKerning(order, false, false);
    EXPECT_EQ(k.pairs.size(), 1u);
}

TEST(KerningMaintenance, GroupNamesOfOtherFormats)
{
    struct Case { const char* name; ts::KerningGroupMode mode; const char* base; };
    // The side comes from the digit after public.kern, the letter after @MMK_ or the ending of a
    // _KERN_ name. Without a recognised side, public.kern gives both sides and an empty base,
    // _KERN_ gives both sides and keeps the base, and @MMK_ gives no mode. The row with spaces
    // shows that they are stripped from the base.
    const Case cases[] = {
        {"public.kern1.O", ts::KernLeft, "O"},   {"public.kern2.O", ts::KernRight, "O"},
        {"public.kern3.O", ts::KernBothSide, ""}, {"public.kern", ts::KernBothSide, ""},
        {"@MMK_L_O", ts::KernLeft, "O"},         {"@MMK_R_O", ts::KernRight, "O"},
        {"@MMK_O", ts::NoKerningMode, ""},       {"_KERN_ O_1ST ", ts::KernLeft, "O"},
        {"_KERN_O_2ND", ts::KernRight, "O"},     {"_KERN_O", ts::KernBothSide, "O"},
        {"O", ts::NoKerningMode, ""},
    };
    for (const Case& c : cases) {
        ts::KerningGroupMode mode = ts::KernLeft;
        // No row expects this text, so the function has to write the base even for a name it does
        // not recognise.
        std::string base = "junk";
        ts::Kerning::analyzeGroupName(c.name, mode, base);
        EXPECT_EQ(mode, c.mode) << c.name;
        EXPECT_EQ(base, c.base) << c.name;
    }
    EXPECT_EQ(ts::Kerning::flip_group_mode(ts::KernBothSide, true), ts::KernBothSide);
    EXPECT_EQ(ts::Kerning::flip_group_mode(ts::KernLeft, true), ts::KernRight);
    EXPECT_EQ(ts::Kerning::flip_group_mode(ts::KernLeft, false), ts::KernLeft);
}

TEST(KerningMaintenance, UsageQueriesAndRejectedNames)
{
    ts::Kerning k;
    k.addGroup("kuO", std::list<unsigned>{id("kuo")}, ts::KernLeft);
    k.addGroup("@kuP", std::list<unsigned>{id("kup")}, ts::KernLeft);
    k.addGroup("kuUnused", std::list<unsigned>{id("kuz")}, ts::KernLeft);
    k.setKerningValue(group("kuO"), glyph("1a"), -5, true);
    k.setKerningValue(group("@kuP"), glyph(".sc"), -5, true);
    k.setKerningValue(glyph(".notdef"), glyph("a-b"), -5, true);
    EXPECT_TRUE(k.hasGroupKerning());
    std::set<unsigned> used;
    k.getGroupsNonUsedInKerning(used);
    EXPECT_EQ(used, (std::set<unsigned>{id("kuUnused")}));
    k.getGlyphsUsedInKerning(used);
    // kuz belongs only to the group that no pair uses, yet it counts as used: membership in a
    // group is enough.
    EXPECT_TRUE(used.count(id("kuz")) && used.count(id("1a")) && used.count(id(".notdef")));
    std::list<std::string> wrong;
    k.getWrongFeaGlyphNames(wrong);
    // The pair of .notdef and a-b shows the other side of the rule, as both names are accepted.
    EXPECT_EQ(std::set<std::string>(wrong.begin(), wrong.end()), (std::set<std::string>{"1a", ".sc"}));
    wrong.clear();
    k.getWrongFeaGroupNames(wrong);
    // Only groups that occur in a pair are examined: kuO is reported for lacking the leading @,
    // but kuUnused, which lacks it too, is not.
    EXPECT_EQ(wrong, (std::list<std::string>{"kuO"}));

    loadNames();
    std::map<unsigned, ts::TextDirection> groupDirs, glyphDirs;
    ts::Kerning rtl;
    rtl.addGroup("kuAr", std::list<unsigned>{id("uni0627"), id("uni0041")}, ts::KernLeft);
    EXPECT_EQ(rtl.get_direction(groupDirs, glyphDirs, group("kuAr"), nullptr), ts::tdRightToLeft);
    // Only pairs count here. The group already leans right-to-left, but hasRTL stays false until a
    // pair has a right-to-left glyph, and one such side is enough.
    EXPECT_FALSE(rtl.hasRTL(nullptr));
    rtl.setKerningValue(glyph("uni0041"), glyph("uni0628"), -3, true);
    EXPECT_TRUE(rtl.hasRTL(nullptr));
}

namespace {
// Records the calls in the order they arrive, so the test can check the sequence as well as the
// values.
struct PairSink : ts::Transfer {
    std::vector<std::tuple<std::string, std::string, double>> got;
    void pair(const std::string& l, const std::string& r, double v) override { got.emplace_back(l, r, v); }
};
} // namespace

TEST(KerningMaintenance, SendsExpandedPairsWithZeros)
{
    ts::Kerning k;
    k.addGroup("ktA", std::list<unsigned>{id("kta1"), id("kta2")}, ts::KernLeft);
    k.setKerningValue(group("ktA"), glyph("ktc"), -40, true);
    k.setKerningValue(glyph("kta1"), glyph("ktc"), 0, false);
    PairSink sink;
    // The receiver sees glyph pairs only, so the exception has to be sent as an explicit 0;
    // otherwise kta1 could not be told from a glyph without kerning.
    k.send(sink);
    ASSERT_EQ(sink.got.size(), 2u);
    EXPECT_EQ(sink.got[0], std::make_tuple(std::string("kta1"), std::string("ktc"), 0.0));
    EXPECT_EQ(sink.got[1], std::make_tuple(std::string("kta2"), std::string("ktc"), -40.0));
}

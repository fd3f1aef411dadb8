// Single substitution, value records, anchors and pair positioning to and from VOLT definitions.
#include "layout_test_support.h"

#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"
#include "tessaron/opentype/NamedCoverages.h"
#include "tessaron/opentype/l_volt.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Ids come from the shared table otl::_names, so an expected glyph list built here can be compared
// directly with the ids a conversion stores.
unsigned id(const std::string& n) { return otl::_names.id(n); }

// Allocates the coverage and one VoltGlyphName per name, in the order given. The tests hand the
// bare pointer to a definition and do not delete it themselves.
volt::VoltCoverage* cov(std::initializer_list<const char*> names)
{
    auto* c = new volt::VoltCoverage;
    for (const char* n : names)
        c->items.push_back(new volt::VoltGlyphName(n));
    return c;
}

// Gives one string per coverage with its glyph names joined by single spaces, so a coverage of pvA
// and pvD reads "pvA pvD".
std::list<std::string> names(const volt::VoltCoverages& list)
{
    std::list<std::string> out;
    for (const volt::VoltCoverage* c : list) {
        std::string s;
        for (const std::string& n : c->glyphSet())
            s += (s.empty() ? "" : " ") + n;
        out.push_back(s);
    }
    return out;
}

volt::VoltPosData* pos(int advance)
{
    auto* p = new volt::VoltPosData;
    p->advance = advance;
    return p;
}

const volt::DefaultVoltGlyphNames kNames;

} // namespace

TEST(VoltConversion, PositionDataWithCorrections)
{
    volt::VoltPosData p;
    p.advance = 100;
    p.dx = 5;
    // Each correction pairs a size with an adjustment: {12, 1} is written below as ADJUST_BY 1 AT
    // 12.
    p.advanceDevice = {{12, 1}, {14, -1}};
    otl::GPosValue v;
    v.getVOLT(p);
    EXPECT_EQ(v.xAdvance, 100);
    EXPECT_EQ(v.xPlacement, 5);
    ASSERT_TRUE(v.xAdvanceDevice);
    EXPECT_EQ(v.xAdvanceDevice->records.size(), 2u);
    // A value without corrections gets no device table, even though dx itself is set.
    EXPECT_EQ(v.xPlacementDevice, nullptr);
    volt::VoltPosData back;
    v.dumpVOLT(back);
    EXPECT_EQ(back.advance, 100);
    EXPECT_EQ(back.dx, 5);
    EXPECT_EQ(back.advanceDevice, p.advanceDevice);
    std::ostringstream text;
    back.dumpTSIV(text);
    // The corrections follow directly after the value they belong to, and DY is absent because
    // nothing set it.
    EXPECT_EQ(text.str(), "POS ADV 100 ADJUST_BY 1 AT 12 ADJUST_BY -1 AT 14 DX 5 END_POS");

    otl::AnchorTable a;
    volt::VoltPosData ap;
    ap.dx = 250;
    ap.dy = -20;
    ap.dyDevice = {{9, 2}};
    a.getVOLT(ap);
    EXPECT_EQ(a.x, 250);
    ASSERT_TRUE(a.yDevice);
    volt::VoltPosData aback;
    // The stale 7 shows that dumping an anchor resets the advance rather than leaving whatever the
    // target held before.
    aback.advance = 7;
    a.dumpVOLT(aback);
    EXPECT_EQ(aback.advance, 0);
    EXPECT_EQ(aback.dy, -20);
    EXPECT_EQ(aback.dyDevice, ap.dyDevice);
}

TEST(VoltConversion, SingleSubstitutionBothWays)
{
    volt::SubstitutionDefinition d;
    d.mapping.emplace_back(cov({"va", "vb"}), cov({"va.sc", "vb.sc"}));
    d.mapping.emplace_back(cov({"vc"}), cov({"vc.sc"}));
    otl::LsSingle s(nullptr);
    s.getVOLT(d, kNames);
    EXPECT_EQ(s.coverage.glyphs(), (std::list<unsigned>{id("va"), id("vb"), id("vc")}));
    EXPECT_EQ(s.substitutes.glyphs(), (std::list<unsigned>{id("va.sc"), id("vb.sc"), id("vc.sc")}));
    volt::SubstitutionDefinition out;
    s.dumpVOLT(out, kNames);
    // The two mappings went in as class to class and class to class; without a group they come out
    // one glyph at a time, hence 2 + 1 = 3 entries.
    ASSERT_EQ(out.mapping.size(), 3u);
    EXPECT_EQ(out.mapping.back().first->glyphSet(), std::list<std::string>{"vc"});
    EXPECT_EQ(out.mapping.back().second->glyphSet(), std::list<std::string>{"vc.sc"});

    // A named class becomes one group reference.
    otl::NamedCoverages store;
    otl::NamedCoverages* link = &store;
    otl::LsSingle grouped(&link);
    grouped.coverage.set({id("va"), id("vb")});
    grouped.substitutes.set({id("va.sc"), id("vb.sc")});
    otl::NamedCoverage& c = store.add("lc", grouped.coverage.glyphs());
    store.settings.value2 = 1;
    c.usage = 3;
    // The group id ties the coverage to the stored class. The substitutes get no such id, so below
    // they are still spelled out glyph by glyph while the first side is a single reference.
    grouped.coverage.groupId = c.id;
    volt::SubstitutionDefinition g;
    grouped.dumpVOLT(g, kNames);
    ASSERT_EQ(g.mapping.size(), 1u);
    ASSERT_EQ(g.mapping.front().first->items.size(), 1u);
    EXPECT_EQ(g.mapping.front().first->items.front()->getElemType(), 1);
    EXPECT_EQ(g.mapping.front().second->glyphSet(), (std::list<std::string>{"va.sc", "vb.sc"}));
}

TEST(VoltConversion, PairAdjustmentsFromVolt)
{
    // Single-glyph coverages: glyph pairs, one per entry.
    volt::PositionAdjustPairDefinition single;
    single.firstCoverages.push_back(cov({"pvA"}));
    single.secondCoverages.push_back(cov({"pvB"}));
    single.secondCoverages.push_back(cov({"pvC"}));
    // The two numbers are positions in the first and second coverage lists, counted from 1, so {1,
    // 2} is pvA with pvC. The null says that the second glyph is not moved.
    single.adjustments.push_back({1, 1, pos(-10), nullptr});
    single.adjustments.push_back({1, 2, pos(-20), nullptr});
    otl::LpPair p(nullptr);
    p.getVOLT(single, 0, kNames);
    EXPECT_EQ(p.format, 1);
    EXPECT_EQ(p.pairsCount(), 2u);

    // A first coverage of three glyphs: class pairs numbered from 1 in coverage order.
    volt::PositionAdjustPairDefinition classes;
    classes.firstCoverages.push_back(cov({"pvA", "pvD", "pvE"}));
    classes.secondCoverages.push_back(cov({"pvB"}));
    classes.adjustments.push_back({1, 1, pos(-30), nullptr});
    otl::LpPair q(nullptr);
    q.getVOLT(classes, 0, kNames);
    ASSERT_EQ(q.format, 2);
    EXPECT_EQ(q.getClassesLeft()->getClassGlyphs(1), (std::list<unsigned>{id("pvA"), id("pvD"), id("pvE")}));
    // Because numbering starts at 1, class 0 must not get an entry of its own.
    EXPECT_EQ(q.getClassesLeft()->classes.count(0), 0u);

    // A glyph in two first coverages: glyph pairs, every combination.
    classes.firstCoverages.push_back(cov({"pvA"}));
    classes.adjustments.push_back({2, 1, pos(-5), nullptr});
    otl::LpPair r(nullptr);
    r.getVOLT(classes, 0, kNames);
    ASSERT_EQ(r.format, 1);
    // The first entry expands to 3 x 1 pairs and the second to 1 x 1. The pair pvA pvB therefore
    // counts twice, once with -30 and once with -5.
    EXPECT_EQ(r.pairsCount(), 4u);
}

TEST(VoltConversion, PairAdjustmentsToVolt)
{
    otl::LpPair p(nullptr, 1);
    p.format1->pairs.emplace_back(id("tvA"), id("tvB"), otl::makeKerningValue(-1.0), otl::GPosValue());
    p.format1->pairs.emplace_back(id("tvA"), id("tvC"), otl::makeKerningValue(-2.0), otl::GPosValue());
    p.format1->pairs.emplace_back(id("tvD"), id("tvB"), otl::makeKerningValue(-3.0), otl::GPosValue());
    volt::PositionAdjustPairDefinition d;
    p.dumpVOLT(d, kNames);
    EXPECT_EQ(names(d.firstCoverages), (std::list<std::string>{"tvA", "tvD"}));
    EXPECT_EQ(names(d.secondCoverages), (std::list<std::string>{"tvB", "tvC"}));
    std::vector<std::pair<uint32_t, uint32_t>> entries;
    for (const volt::Adjust_pairElem& e : d.adjustments)
        entries.emplace_back(e.first, e.second);
    // Glyphs are numbered in order of first appearance: tvA is 1 and tvD is 2 on the left, tvB is
    // 1 and tvC is 2 on the right. No entry is made up for tvD with tvC, which has no pair.
    EXPECT_EQ(entries, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {1, 2}, {2, 1}}));
    EXPECT_EQ(d.nameSuffix, "_PPF1");
    EXPECT_EQ(d.adjustments.back().firstPos->advance, -3);

    // Left class 0 with glyphs and no right class 0: left classes shift by one, second class 0 pairs go.
    otl::LpPair c(nullptr, 2);
    c.format2->classesLeft.setClassGlyphs(0, {id("tvZ")});
    c.format2->classesLeft.setClassGlyphs(1, {id("tvA")});
    c.format2->classesLeft.setClassGlyphs(2, {id("tvD")});
    c.format2->classesRight.setClassGlyphs(1, {id("tvB")});
    c.format2->classesRight.setClassGlyphs(2, {id("tvC")});
    c.format2->pairs.emplace_back(1, 2, otl::makeKerningValue(-4.0), otl::GPosValue());
    c.format2->pairs.emplace_back(1, 0, otl::makeKerningValue(-5.0), otl::GPosValue());
    volt::PositionAdjustPairDefinition e;
    c.dumpVOLT(e, kNames);
    EXPECT_EQ(names(e.firstCoverages), (std::list<std::string>{"tvZ", "tvA", "tvD"}));
    EXPECT_EQ(names(e.secondCoverages), (std::list<std::string>{"tvB", "tvC"}));
    ASSERT_EQ(e.adjustments.size(), 1u);
    // Left class 1 becomes 2 because class 0 takes the first place, while right class 2 keeps its
    // number. The pair (1, 0) has no second coverage to point at, which leaves one adjustment of
    // the two.
    EXPECT_EQ(e.adjustments.front().first, 2u);
    EXPECT_EQ(e.adjustments.front().second, 2u);
    EXPECT_EQ(e.nameSuffix, "_PPF2");
}

TEST(VoltConversion, GroupReferencesResolveThroughTheGroups)
{
    volt::VoltGroups groups;
    auto* items = new volt::VoltEnum;
    items->items.push_back(new volt::VoltGlyphName("gr1"));
    // "inner" does not exist yet at this point; the reference holds the name and finds the group
    // when its glyphs are asked for.
    items->items.push_back(new volt::VoltGroupName("inner", &groups));
    EXPECT_TRUE(groups.add("outer", items));
    auto* inner = new volt::VoltEnum;
    inner->items.push_back(new volt::VoltGlyphName("gr2"));
    inner->items.push_back(new volt::VoltGlyphName("gr3"));
    groups.add("inner", inner);
    auto* again = new volt::VoltEnum;
    // A name already taken is refused and the caller keeps the enum, so it has to be deleted here,
    // unlike those that were added.
    EXPECT_FALSE(groups.add("inner", again));
    delete again;
    volt::VoltGroupName ref("outer", &groups);
    EXPECT_EQ(ref.glyphSet(), (std::list<std::string>{"gr1", "gr2", "gr3"}));
    // The size counts the direct items of the group, here one glyph and one reference, not the
    // three glyphs they expand to.
    EXPECT_EQ(ref.size(), 2);
    volt::VoltGroupName missing("none", &groups);
    EXPECT_TRUE(missing.glyphSet().empty());
    EXPECT_EQ(missing.size(), 0);
    // A group that contains itself ends.
    auto* self = new volt::VoltEnum;
    self->items.push_back(new volt::VoltGroupName("self", &groups));
    groups.add("self", self);
    EXPECT_TRUE(volt::VoltGroupName("self", &groups).glyphSet().empty());
}

// Pair subtables and the kerning model: class building from glyph pairs, the kerning value of a
// pair, groups made per master, clamping of values that do not fit 16 bits.
#include "layout_test_support.h"

#include "tessaron/opentype/LpPairFeatureVsKerningConverter.h"
#include "tessaron/opentype/VarDeltaInfo.h"
#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Hands out the identifier for a name from the table that every test in the process shares. The
// class building test counts on identifiers rising in the order names are first requested, so give
// a new test its own name prefix, as wk, fo, so and kg do here; reusing a name keeps its earlier
// identifier and can change the order of glyphs and classes.
unsigned id(const std::string& n) { return otl::_names.id(n); }

// A value with nothing but an x advance; a test that needs a placement or a device table adds it
// to the returned copy. The cast narrows to 16 bits without a check, so x has to lie within -32768
// to 32767.
otl::GPosValue adv(int x)
{
    otl::GPosValue v;
    v.xAdvance = int16_t(x);
    return v;
}

// Keeps the order of the arguments, unlike a set.
std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

// Flattens a kerning model to lines such as "fo1 fo2 -20", with groups resolved to their glyphs.
// Two models that store the same kerning through different groups therefore compare equal. The int
// cast cuts fractions toward zero, and the set makes the order of the pairs irrelevant.
std::set<std::string> glyphPairs(const ts::Kerning& k)
{
    std::vector<ts::KerningIDPair> pairs;
    k.getGlyphPairs(pairs);
    std::set<std::string> out;
    for (const ts::KerningIDPair& p : pairs)
        out.insert(nm(p.left) + " " + nm(p.right) + " " + std::to_string(int(p.value)));
    return out;
}

// One entry per master, two being the most that a test here passes. A null entry means no
// variation data, so each master receives the plain value.
const std::vector<const otl::VarDeltaInfo*> kNoDeltas{nullptr, nullptr};

} // namespace

TEST(LpPairKerning, WorkedExampleOfClassBuilding)
{
    // Identifiers ordered A < B < C < X < Y.
    const unsigned A = id("wkA"), B = id("wkB"), C = id("wkC"), X = id("wkX"), Y = id("wkY");
    otl::LpPair p(nullptr, 1);
    // A and B have identical rows and end up in one left class. X and Y cannot share a right
    // class, because C kerns with X but has no pair with Y.
    for (auto q : {std::make_tuple(A, X, -50), std::make_tuple(A, Y, -50), std::make_tuple(B, X, -50),
                   std::make_tuple(B, Y, -50), std::make_tuple(C, X, -30)})
        p.format1->pairs.emplace_back(std::get<0>(q), std::get<1>(q), adv(std::get<2>(q)), otl::GPosValue());
    // The conversion replaces one representation with the other: format1 is null afterwards, so
    // nothing may hold on to its pairs.
    p.moveToFormat2();
    ASSERT_EQ(p.format, 2);
    ASSERT_EQ(p.format1, nullptr);
    const otl::LpPairFormat2Impl& f = *p.format2;
    EXPECT_EQ(f.classesLeft.getClassGlyphs(1), std::list<unsigned>{C});
    EXPECT_EQ(f.classesLeft.getClassGlyphs(2), (std::list<unsigned>{A, B}));
    EXPECT_EQ(f.classesRight.getClassGlyphs(1), std::list<unsigned>{X});
    EXPECT_EQ(f.classesRight.getClassGlyphs(2), std::list<unsigned>{Y});
    // Two left and two right classes would make four cells, but C with Y was never kerned and gets
    // no record. The three that remain are ordered by first class, then by second.
    ASSERT_EQ(f.pairs.size(), 3u);
    auto pair = [&](size_t i) { return std::make_tuple(f.pairs[i].first, f.pairs[i].second, f.pairs[i].left.xAdvance); };
    EXPECT_EQ(pair(0), std::make_tuple(uint16_t(1), uint16_t(1), int16_t(-30)));
    EXPECT_EQ(pair(1), std::make_tuple(uint16_t(2), uint16_t(1), int16_t(-50)));
    EXPECT_EQ(pair(2), std::make_tuple(uint16_t(2), uint16_t(2), int16_t(-50)));

    // And back: the same glyph pairs.
    p.moveToFormat1();
    // Collected in a set because expanding classes need not bring the pairs back in their first
    // order. The class pairs expand to 1 + 2 + 2 = 5 glyph pairs.
    std::set<std::tuple<unsigned, unsigned, int>> back;
    for (const otl::GPosSpecificPair& q : p.format1->pairs)
        back.insert({q.first, q.second, q.left.xAdvance});
    EXPECT_EQ(back, (std::set<std::tuple<unsigned, unsigned, int>>{
                        {A, X, -50}, {A, Y, -50}, {B, X, -50}, {B, Y, -50}, {C, X, -30}}));
}

TEST(LpPairKerning, FirstOccurrenceCountsAndDevicesDoNotSplitClasses)
{
    const unsigned A = id("fo1"), X = id("fo2"), Y = id("fo3"), Z = id("fo4");
    otl::LpPair p(nullptr, 1);
    otl::GPosValue withDevice = adv(-20);
    // Only the first A X pair gets a device table. If device tables took part in the comparison of
    // values, X and Y, both at -20, would fall into separate classes.
    withDevice.xAdvanceDevice = new otl::DeviceTable;
    withDevice.xAdvanceDevice->records.push_back({12, 1});
    p.format1->pairs.emplace_back(A, X, withDevice, otl::GPosValue());
    p.format1->pairs.emplace_back(A, Y, adv(-20), otl::GPosValue());
    // A repeated pair with another value: the earlier -20 has to stand, and -99 must not show up
    // in the classes or in the kerning below.
    p.format1->pairs.emplace_back(A, X, adv(-99), otl::GPosValue());
    p.format1->pairs.emplace_back(A, Z, otl::GPosValue(), otl::GPosValue());
    p.moveToFormat2();
    const otl::LpPairFormat2Impl& f = *p.format2;
    // X and Y share a class, whose pair carries the device table of the first pair.
    ASSERT_EQ(f.pairs.size(), 2u);
    const otl::GPosClassPair* shared = nullptr;
    // Picks the class pair by its content, so the test does not depend on which number the class
    // of X and Y or the class of Z receives.
    for (const otl::GPosClassPair& q : f.pairs)
        if (!q.left.empty())
            shared = &q;
    ASSERT_TRUE(shared);
    EXPECT_EQ(f.classesRight.getClassGlyphs(shared->second), (std::list<unsigned>{X, Y}));
    EXPECT_EQ(shared->left.xAdvance, -20);
    ASSERT_TRUE(shared->left.xAdvanceDevice);
    // The pair of two empty values is a class pair of its own and gives no kerning.
    ts::Kerning k;
    std::vector<ts::Kerning*> masters{&k};
    p.fillFontKerning(masters, otl::KernConvFlat, kNoDeltas, false);
    EXPECT_EQ(glyphPairs(k), (std::set<std::string>{"fo1 fo2 -20", "fo1 fo3 -20"}));
    // Side 0 is the left definition and side 1 the right. In OpenType class 0 stands for the
    // glyphs that no class lists, so a class built from real pairs must not take that number.
    for (uint16_t side = 0; side < 2; ++side)
        for (const auto& c : (side ? f.classesRight : f.classesLeft).classes)
            EXPECT_NE(c.first, 0) << "classes count from 1";
}

TEST(LpPairKerning, KerningValueRule)
{
    // Fractions are cut toward zero and not rounded: -12.7 gives -12, where rounding would give
    // -13.
    EXPECT_EQ(otl::makeKerningValue(-12.7).xAdvance, -12);
    EXPECT_EQ(otl::makeKerningValue(12.7).xAdvance, 12);
    std::ostringstream log;
    // Sends the error log into a local buffer. The old buffer has to be back before log goes out
    // of scope, or later messages would be written to a destroyed object; it is restored ahead of
    // the checks on the text.
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    EXPECT_EQ(otl::makeKerningValue(40000.0).xAdvance, 32767);
    EXPECT_EQ(otl::makeKerningValue(-40000.0).xAdvance, -32768);
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find("Layout exception: kerning value 40000"), std::string::npos);
    EXPECT_NE(log.str().find("-40000"), std::string::npos);

    // The left value decides whenever it is not empty, and the right one counts only when the left
    // is empty. With -40 on the left, the 7 on the right is neither used nor added.
    EXPECT_EQ(otl::makeKerningPosition(otl::GPosValue(), otl::GPosValue(), nullptr), 0);
    EXPECT_EQ(otl::makeKerningPosition(otl::GPosValue(), adv(-40), nullptr), -40);
    otl::GPosValue placed = adv(-40);
    placed.xPlacement = -20;
    EXPECT_EQ(otl::makeKerningPosition(placed, adv(7), nullptr), -40);

    // A variation index on the left x advance adds the master's delta.
    ot::ItemVariationStore store;
    store.axisCount = 1;
    ot::VariationRegion region;
    // Start 0, peak 1 and end 1: at coordinate 1.0 the region applies in full, so the whole delta
    // of -10 is added and -50 becomes -60.
    region.axes.push_back({0, 1, 1});
    store.regions.push_back(region);
    ot::ItemVariationData data;
    data.regionIndexes = {0};
    data.itemCount = 1;
    data.deltas = {-10};
    store.data.push_back(data);
    otl::VarDeltaInfo bold{&store, {1.0}};
    otl::GPosValue var = adv(-50);
    var.xAdvanceDevice = new otl::DeviceTable;
    // Marks the table as a reference into the variation store instead of a list of per-size
    // corrections. Its indexes keep their defaults, which reach the only delta set in the store.
    var.xAdvanceDevice->variationIndex = true;
    EXPECT_EQ(otl::makeKerningPosition(var, otl::GPosValue(), &bold), -60);
    // Without a master's delta information the variation index is passed over and the default
    // advance stands.
    EXPECT_EQ(otl::makeKerningPosition(var, otl::GPosValue(), nullptr), -50);
    // A default-constructed object has no store to read from and answers 0.
    EXPECT_EQ(otl::VarDeltaInfo().delta(0, 0), 0);
}

TEST(LpPairKerning, SideOrderSwapsForRightToLeftAndPlacements)
{
    otl::LpPair p(nullptr, 1);
    otl::GPosValue placed = adv(-40);
    // An x placement beside the advance marks a pair whose kerning belongs to the swapped order,
    // so so1 so2 enters the model as so2 so1. The second pair has only an advance and keeps its
    // order.
    placed.xPlacement = -20;
    p.format1->pairs.emplace_back(id("so1"), id("so2"), placed, otl::GPosValue());
    p.format1->pairs.emplace_back(id("so3"), id("so4"), adv(-5), otl::GPosValue());
    ts::Kerning k, rtl;
    // A null master is skipped, while its place in the list still matches the entry of the same
    // index in kNoDeltas.
    std::vector<ts::Kerning*> masters{&k, nullptr};
    EXPECT_TRUE(p.fillFontKerning(masters, otl::KernConvByFormat, kNoDeltas, false));
    EXPECT_EQ(glyphPairs(k), (std::set<std::string>{"so2 so1 -40", "so3 so4 -5"}));
    std::vector<ts::Kerning*> rtlMasters{&rtl};
    // The right-to-left flag swaps the plain pair as well. The placed pair is swapped once and not
    // twice: it reads so2 so1 with the flag and without it.
    p.fillFontKerning(rtlMasters, otl::KernConvFlat, kNoDeltas, true);
    EXPECT_EQ(glyphPairs(rtl), (std::set<std::string>{"so2 so1 -40", "so4 so3 -5"}));
    // A mode outside the known ones is reported through the return value.
    EXPECT_FALSE(p.fillFontKerning(masters, otl::KernConvMode(7), kNoDeltas, false));
    // The model's own pair wins over the subtable's.
    ts::Kerning kept;
    kept.setKerningValue("so3", "so4", 11, true);
    std::vector<ts::Kerning*> keptMasters{&kept};
    p.fillFontKerning(keptMasters, otl::KernConvFlat, kNoDeltas, false);
    EXPECT_EQ(glyphPairs(kept), (std::set<std::string>{"so2 so1 -40", "so3 so4 11"}));

    // Class pairs of a right-to-left lookup put the second class's side on the left.
    otl::LpPair classes(nullptr, 2);
    classes.format2->classesLeft.setClassGlyphs(1, {id("so1")});
    // Two glyphs on this side and one on the other: in the model the class of two becomes a group,
    // while the class of one stays a plain glyph.
    classes.format2->classesRight.setClassGlyphs(1, {id("so2"), id("so3")});
    classes.format2->pairs.emplace_back(1, 1, adv(-9), otl::GPosValue());
    ts::Kerning c;
    std::vector<ts::Kerning*> cm{&c};
    classes.fillFontKerning(cm, otl::KernConvClasses, kNoDeltas, true);
    ASSERT_EQ(c.pairs.size(), 1u);
    const ts::KerningObjectPair& only = c.pairs.begin()->first;
    // The group bears the name of its glyph so2, and group and glyph names draw on the same
    // identifiers. Only the mode tells the two apart, so a comparison by id alone would confuse
    // them.
    EXPECT_EQ(only.left.id, id("so2"));
    EXPECT_EQ(only.left.mode, ts::groupMode);
    EXPECT_EQ(only.right.id, id("so1"));
    EXPECT_EQ(only.right.mode, ts::glyphMode);
}

TEST(LpPairKerning, GroupsAreNamedAfterTheShortestGlyphPerMaster)
{
    otl::LpPair p(nullptr, 2);
    auto& f = *p.format2;
    // The shortest name is neither first nor last here, so the group name A cannot come from
    // position. In the next class both names are equally long and the first one, uni0627, is used.
    f.classesLeft.setClassGlyphs(1, ids({"Aacute", "A", "Agrave"}));
    f.classesLeft.setClassGlyphs(2, ids({"uni0627", "uni0628"}));
    f.classesLeft.setClassGlyphs(3, ids({"Eacute", "E"}));
    f.classesRight.setClassGlyphs(1, ids({"V"}));
    f.pairs.emplace_back(1, 1, adv(-30), otl::GPosValue());
    f.pairs.emplace_back(2, 1, adv(-20), otl::GPosValue());
    f.pairs.emplace_back(3, 1, adv(-10), otl::GPosValue());

    ts::Kerning first, second;
    // The first master already has a group named A and a left group with the E class's glyphs.
    first.addGroup("A", std::set<unsigned>{id("Q")}, ts::KernRight);
    first.addGroup("uni0627", std::set<unsigned>{id("R")}, ts::KernRight);
    // The same glyphs as left class 3 under another name, usable on the left side. The class has
    // to reuse this group instead of adding a second one called E.
    first.addGroup("Ee", std::set<unsigned>{id("E"), id("Eacute")}, ts::KernBothSide);
    std::vector<ts::Kerning*> masters{&first, &second};
    p.fillFontKerning(masters, otl::KernConvClasses, kNoDeltas, false);

    std::set<std::string> names;
    first.groups.getNames(names);
    // A taken name gets a number: A becomes A2, while uni0627 already ends in a digit and gets an
    // underscore first, uni0627_2. The second master had no groups, so its names stay plain; each
    // master is named on its own.
    EXPECT_EQ(names, (std::set<std::string>{"A", "A2", "uni0627", "uni0627_2", "Ee"}));
    names.clear();
    second.groups.getNames(names);
    EXPECT_EQ(names, (std::set<std::string>{"A", "uni0627", "E"}));
    // The group names differ between the masters, but the kerning they stand for must not.
    EXPECT_EQ(glyphPairs(first), glyphPairs(second));
    EXPECT_EQ(glyphPairs(second).count("Agrave V -30"), 1u);
    EXPECT_EQ(glyphPairs(second).count("uni0628 V -20"), 1u);
    // The single glyph V stays a glyph side; no group of it is made.
    for (const auto& k : second.pairs)
        EXPECT_EQ(k.first.right.mode, ts::glyphMode);
    // A group named A does not hide the glyph A: its own pairs stay glyph pairs.
    second.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("A")),
                                             ts::KerningObject(ts::glyphMode, id("W")), -3);
    EXPECT_EQ(glyphPairs(second).count("A W -3"), 1u);
    EXPECT_EQ(glyphPairs(second).count("Aacute W -3"), 0u);
}

TEST(LpPairKerning, KerningIntoGlyphPairsAndBack)
{
    ts::Kerning k;
    k.addGroup("kgL", std::set<unsigned>{id("kg1"), id("kg2")}, ts::KernLeft);
    // Setting a value rounds it, so -25.9 is stored as -26. Cutting the fraction during the later
    // conversion would have given -25, which is how the final check tells the two apart.
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::groupMode, "kgL"), ts::KerningObject(ts::glyphMode, id("kg3")), -25.9);
    // The same pair is also covered by the group value. The glyph's own -5 has to win for kg1,
    // leaving -26 to kg2.
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("kg1")), ts::KerningObject(ts::glyphMode, id("kg3")), -5);
    // Only scaling stores fractions; a scaled value that truncates to 0 still makes a pair.
    k.setKerningValueWithoutOverwriting(ts::KerningObject(ts::glyphMode, id("kg1")), ts::KerningObject(ts::glyphMode, id("kg4")), 1);
    // Writes to the map directly, because the setter would not store a fraction.
    k.pairs[{ts::KerningObject(ts::glyphMode, id("kg1")), ts::KerningObject(ts::glyphMode, id("kg4"))}] = 0.4;
    otl::LpPair p(nullptr);
    EXPECT_TRUE(p.loadFontKerning(k));
    EXPECT_EQ(p.format, 1);
    // One pair for each glyph of the group with kg3, plus kg1 kg4, whose 0.4 became 0.
    ASSERT_EQ(p.pairsCount(), 3u) << "a value that truncates to 0 is kept";
    ts::Kerning back;
    std::vector<ts::Kerning*> masters{&back};
    p.fillFontKerning(masters, otl::KernConvFlat, kNoDeltas, false);
    // The pair with value 0 exists in the subtable but adds no kerning on the way back to the
    // model.
    EXPECT_EQ(glyphPairs(back), (std::set<std::string>{"kg1 kg3 -5", "kg2 kg3 -26"}));
}

TEST(LpPairKerning, MoreThan65535ClassesAreClampedAndReported)
{
#if defined(__SANITIZE_ADDRESS__)
    // Sixty-five thousand classes take minutes under AddressSanitizer; the plain run covers it.
    GTEST_SKIP();
#endif
    // 65537 second glyphs of distinct values for one first glyph each need a class of their own.
    otl::LpPair p(nullptr, 1);
    const unsigned first = id("many-first");
    // The left advance repeats after 30000 steps, so the right value tells the rounds apart: glyph
    // 0 has 1 and empty, glyph 30000 has 1 and 2, glyph 60000 has 1 and 3. No two glyphs agree in
    // both values and none can share a class by merit.
    for (int i = 0; i < 65537; ++i)
        p.format1->pairs.emplace_back(first, otl::GlyphNamesEngine::generateUniqueGlyphID(), adv(1 + i % 30000),
                                      i < 30000 ? otl::GPosValue() : adv(1 + i / 30000));
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    p.moveToFormat2();
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find("more than 65535 kerning classes"), std::string::npos);
    // Class numbers are 16 bits wide. A number past 65535 would wrap around to 0 and beyond,
    // mixing the glyph with those of unrelated classes.
    EXPECT_EQ(p.format2->classesRight.getMaxClassValue(), 65535);
    size_t glyphs = 0;
    for (const auto& c : p.format2->classesRight.classes)
        glyphs += c.second->size();
    // With two glyphs more than there are class numbers, some have to share a class. They must
    // still be listed, even though their own values cannot all survive.
    EXPECT_EQ(glyphs, 65537u) << "no glyph is lost";
}

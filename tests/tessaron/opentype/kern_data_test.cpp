// The class-based kern generator on small kernings: reading groups and pairs, the class stage's
// cleaning, sides and names, the pair stage's kinds and precedence, the subtable splitters and the
// feature text.
#include "tessaron/opentype/KernData.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

uint32_t id(const std::string& n) { return otl::_names.id(n); }
const std::string& nm(uint32_t i) { return otl::_names.name(i); }

// Groups are made with their bare kerning names here; the generator's class names for them carry a
// leading "@_" unless the name already begins with "@".
ts::KerningObject glyph(const std::string& n) { return ts::KerningObject(ts::glyphMode, id(n)); }
ts::KerningObject group(const std::string& n) { return ts::KerningObject(ts::groupMode, id(n)); }

// Fonts are released through remove(), so a unique_ptr with the default deleter must not hold one.
struct FontDeleter {
    void operator()(ts::Font* f) const { f->remove(); }
};
using FontPtr = std::unique_ptr<ts::Font, FontDeleter>;

// A repeated name adds another glyph slot instead of being refused, which the glyph order test
// relies on.
FontPtr fontOf(std::initializer_list<const char*> names)
{
    FontPtr f(new ts::Font());
    for (const char* n : names)
        f->addGlyph(new ts::Glyph(n));
    return f;
}

std::list<uint32_t> ids(std::initializer_list<const char*> names)
{
    std::list<uint32_t> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

std::string names(const std::list<uint32_t>& list)
{
    std::string out;
    for (uint32_t i : list)
        out += (out.empty() ? "" : " ") + nm(i);
    return out;
}

// Items are printed in list order, so comparisons made through this text check the order of the
// pairs as well as their values.
std::string items(const mkf::kernSubtable& list)
{
    std::string out;
    for (const mkf::kerningItem& i : list)
        out += (out.empty() ? "" : ", ") + nm(i.first) + " " + nm(i.second) + " " + std::to_string(i.value);
    return out;
}

// Every glyph pair the lookups give, as "a b value" lines.
std::set<std::string> expanded(const mkf::kernLookups& lookups, const mkf::kernClassList& classes)
{
    // The set drops order and repeats, so two lookups compare equal when they give the same
    // kerning, however it is divided into glyph and class pairs.
    std::vector<ts::KerningIDPair> pairs;
    mkf::kernData::dumpLookups(lookups, classes, pairs);
    std::set<std::string> out;
    for (const ts::KerningIDPair& p : pairs)
        out.insert(nm(p.left) + " " + nm(p.right) + " " + std::to_string(int(p.value)));
    return out;
}

// useExtension starts as true so that a false afterwards proves that the import set it.
struct ImportRun {
    mkf::kernLookups lookups;
    mkf::kernClassList classes;
    bool useExtension = true;
};

ImportRun import(mkf::kernData& gen, const ts::Kerning& k, bool rtl = false)
{
    ImportRun r;
    EXPECT_TRUE(gen.import(&k, r.lookups, r.classes, r.useExtension, rtl));
    return r;
}

} // namespace

TEST(KernDataLists, NamesListOperations)
{
    // strictCopy looks only at the keys of this map; the zero positions play no part.
    mkf::namesMap glyphs;
    for (const char* n : {"a", "b", "c"})
        glyphs[id(n)] = 0;
    mkf::namesList src;
    src.firstSide = true;
    src.ids = ids({"c", "zz_missing", "a", "c"});
    mkf::namesList copy;
    // Set beforehand to show that both side flags are taken over from the source, a false one
    // included.
    copy.secondSide = true;
    copy.strictCopy(src, glyphs);
    EXPECT_TRUE(copy.firstSide);
    EXPECT_FALSE(copy.secondSide);
    // Expected lists are sorted by id, as the copy is; which of a and c has the smaller number
    // depends on the name table.
    std::list<uint32_t> expect = {id("a"), id("c")};
    expect.sort();
    EXPECT_EQ(copy.ids, expect);

    // Ids the reference lacks come first in their old order; repeats the reference holds gather.
    mkf::namesList order;
    order.ids = ids({"b", "c", "a"});
    mkf::namesList l;
    l.ids = ids({"a", "x1", "b", "a", "x0", "c"});
    l.sortByOrder(order);
    EXPECT_EQ(names(l.ids), "x1 x0 b c a a");

    // The merge gives the sorted union with the shared a kept once. It leaves the target's side
    // flags alone: u stays first side though neither source is.
    mkf::namesList u, a, b;
    a.ids = ids({"c", "a"});
    b.ids = ids({"a", "b"});
    u.firstSide = true;
    u.merge(a, b);
    std::list<uint32_t> all = ids({"a", "b", "c"});
    all.sort();
    EXPECT_EQ(u.ids, all);
    EXPECT_TRUE(u.firstSide);

    mkf::kernClassList classes;
    mkf::namesList ab;
    ab.ids = ids({"a", "b"});
    mkf::list_add_if_missing(classes, {id("@C1"), ab});
    ab.firstSide = true; // flags are not compared
    mkf::list_add_if_missing(classes, {id("@C1"), ab});
    EXPECT_EQ(classes.size(), 1u);
    // Member order counts in the comparison, so b a is not found and a second entry with the same
    // name @C1 is added. Callers that want one entry per name must bring the members into one
    // order first.
    mkf::namesList ba;
    ba.ids = ids({"b", "a"});
    mkf::list_add_if_missing(classes, {id("@C1"), ba});
    EXPECT_EQ(classes.size(), 2u);
}

TEST(KernDataLists, ReplaceAndSplit)
{
    // Every occurrence is replaced in one pass that goes on behind the inserted text, so three a's
    // become six and the loop ends. An empty search string matches nothing and leaves the text as
    // it was.
    struct Case {
        const char* text;
        const char* search;
        const char* replacement;
        const char* result;
        bool replaced;
    } cases[] = {
        {"@_A_1ST", "_1ST", "_2ND", "@_A_2ND", true},
        {"@_A_2ND_1ST", "_1ST", "_2ND", "@_A_2ND_2ND", true},
        {"aaa", "a", "aa", "aaaaaa", true}, // the replacement is never searched again
        {"@_A", "_1ST", "_2ND", "@_A", false},
        {"@_A", "", "_2ND", "@_A", false},
    };
    for (const Case& c : cases) {
        std::string t = c.text;
        EXPECT_EQ(mkf::replace(t, c.search, c.replacement), c.replaced) << c.text;
        EXPECT_EQ(t, c.result);
    }
    // An empty part between two commas is kept, but nothing is added after a trailing comma, and
    // an empty text gives no parts at all.
    EXPECT_EQ(mkf::str_split_local("a,,b,", ','), (std::list<std::string>{"a", "", "b"}));
    EXPECT_TRUE(mkf::str_split_local("", ',').empty());
}

TEST(KernDataReading, GlyphOrderClassesAndPairs)
{
    // The second a is dropped from the ordered id list but still takes a position: a keeps its
    // first place 0, and c gets 3, not 2.
    FontPtr font = fontOf({"a", "b", "a", "c"});
    ts::Kerning k;
    k.addGroup("A_1ST", ids({"b", "a"}), ts::KernLeft);
    k.addGroup("@B", ids({"c"}), ts::KernBothSide);
    k.addGroup("Rem", ids({"a", "c"}), ts::KernRight);
    // Stored as they are: the kerning's own setters round them.
    k.pairs[{glyph("a"), glyph("b")}] = -49.99;
    k.pairs[{glyph("b"), glyph("c")}] = 49.99;
    k.pairs[{group("A_1ST"), group("@B")}] = -50.9;
    k.setKerningValue(glyph("b"), group("Rem"), -30, true);
    // A pair whose group the kerning lacks.
    k.appendKerningValue(glyph("c"), group("NoSuchGroup"), -10);

    // Without options the generator points at the shared defaults rather than a copy, which the
    // address comparison checks.
    mkf::kernData gen(font.get(), &k, nullptr);
    EXPECT_EQ(gen.options, &ZEMB_defaultOptions);
    EXPECT_EQ(names(gen.glyphOrder.ids), "a b c");
    EXPECT_EQ(gen.glyphOrderMap.at(id("a")), 0);
    EXPECT_EQ(gen.glyphOrderMap.at(id("b")), 1);
    EXPECT_EQ(gen.glyphOrderMap.at(id("c")), 3);

    ASSERT_TRUE(gen.kernClasses.count(id("@_A_1ST")));
    EXPECT_TRUE(gen.kernClasses[id("@_A_1ST")].firstSide);
    EXPECT_FALSE(gen.kernClasses[id("@_A_1ST")].secondSide);
    ASSERT_TRUE(gen.kernClasses.count(id("@B")));
    EXPECT_TRUE(gen.kernClasses[id("@B")].firstSide && gen.kernClasses[id("@B")].secondSide);

    // A class named in this list is dissolved: its pairs are spread over its members, so b with
    // Rem (a, c) becomes b a and b c. With a b and the one class pair that makes four.
    gen.import_ts_data_kerning_pairs(&k, {"@_Rem"});
    // b-c is given directly and through the removed class (b, Rem) = -30, which comes later in
    // the kerning's pair order and so replaces it.
    EXPECT_EQ(gen.pairs.size(), 4u);
    EXPECT_EQ(gen.pairs.at({id("b"), id("c")}), -30);
    // Fractions are cut toward zero, not rounded: -49.99 gives -49 and -50.9 gives -50.
    EXPECT_EQ(gen.pairs.at({id("a"), id("b")}), -49);
    EXPECT_EQ(gen.pairs.at({id("@_A_1ST"), id("@B")}), -50);
    EXPECT_EQ(gen.pairs.at({id("b"), id("a")}), -30);
    EXPECT_EQ(gen.pairs.count({id("c"), id("@_NoSuchGroup")}), 0u);
    EXPECT_EQ(mkf::kernValue(-50.9), -50);
    EXPECT_EQ(mkf::kernValue(50.9), 50);
    // Values beyond the int range stop at its limit, so a huge kerning value does not wrap around
    // to a negative one.
    EXPECT_EQ(mkf::kernValue(1e12), 2147483647);
}

TEST(KernDataReading, SortCompareAndDump)
{
    mkf::namesMap order;
    order[id("a")] = 0;
    order[id("b")] = 1;
    std::list<mkf::kerningItem> list = {{id("b"), id("a"), 1}, {id("zz1"), id("a"), 2}, {id("a"), id("b"), 3},
                                        {id("zz0"), id("a"), 4}};
    // Glyphs unknown to the order come first and keep their relative places, so zz1 stays ahead of
    // zz0; known glyphs follow by position.
    mkf::kernData::sortKerningByGlyphorder(list, order);
    EXPECT_EQ(items(list), "zz1 a 2, zz0 a 4, a b 3, b a 1");

    std::vector<ts::KerningIDPair> older = {{id("a"), id("b"), -50}, {id("c"), id("d"), -20}};
    std::vector<ts::KerningIDPair> newer = {{id("a"), id("b"), -50}};
    std::ostringstream report;
    // The new list is the first argument and the old one the second; swapped, the missing c d
    // would no longer count as deleted.
    EXPECT_FALSE(mkf::kernData::comparePairs(newer, older, &report));
    EXPECT_EQ(report.str(), "Deleted pair: ((c, d), -20.000000\n"
                            "Pair lists are not equal! Old size: 2, new size: 1. 1 mismatches found!\n");
    // Neither order nor an exact repeat counts as a difference: three entries equal two here, and
    // nothing is reported.
    std::vector<ts::KerningIDPair> x = {{id("c"), id("d"), -20}, {id("a"), id("b"), -50}, {id("a"), id("b"), -50}};
    std::vector<ts::KerningIDPair> y = {{id("a"), id("b"), -50}, {id("c"), id("d"), -20}};
    std::ostringstream quiet;
    EXPECT_TRUE(mkf::kernData::comparePairs(x, y, &quiet));
    EXPECT_EQ(quiet.str(), "");

    // A glyph pair overrides the class pair that covers it.
    mkf::kernLookups lookups;
    // In a lookup, first holds the glyph pair subtables and second the class pair subtables. The
    // class pair alone would give a v and b v -40; the glyph pair turns a v into -60 and leaves b
    // v.
    lookups["KERN_LTR"].first = {{{id("a"), id("v"), -60}}};
    lookups["KERN_LTR"].second = {{{id("@L"), id("@R"), -40}}};
    mkf::namesList l, r;
    l.ids = ids({"a", "b"});
    r.ids = ids({"v"});
    EXPECT_EQ(expanded(lookups, {{id("@L"), l}, {id("@R"), r}}), (std::set<std::string>{"a v -60", "b v -40"}));
}

TEST(KernDataClasses, CleaningSidesAndNames)
{
    FontPtr font = fontOf({"a", "b", "c", "d", "e"});
    ts::Kerning k;
    // The groups cover the outcomes of cleaning: glyphs absent from the font are taken out,
    // classes left empty are dropped, and a group with no side gets no generated name. Four of the
    // seven remain: Dup, Dup2, One and O_EXCEPT.
    k.addGroup("Dup", ids({"b", "a"}), ts::KernLeft);
    k.addGroup("Dup2", ids({"a", "b", "zz_gone"}), ts::KernRight);
    k.addGroup("One", ids({"c", "zz_gone"}), ts::KernLeft);
    k.addGroup("Gone", ids({"zz_gone"}), ts::KernLeft);
    k.addGroup("Empty", std::list<unsigned>{}, ts::KernLeft);
    k.addGroup("O_EXCEPT", ids({"d", "e"}), ts::KernBothSide);
    k.addGroup("Nowhere", ids({"d", "e"}), ts::NoKerningMode);
    mkf::kernData gen(font.get(), &k, nullptr);
    ImportRun r = import(gen, k);
    const std::string errors = gen.errorStream.str();
    const std::string log = gen.logStream.str();
    EXPECT_NE(errors.find("WARNING: Empty class '@_Empty'!\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("WARNING: Class '@_Gone' contains no glyph and will be removed!\n"), std::string::npos);
    // Dup2 shrinks from three entries to two because zz_gone is not in the font, and that brings
    // the line into the log.
    EXPECT_NE(log.find("INFO: Removing duplicate glyphs from class '@_Dup2'!\n"), std::string::npos) << log;
    // Two glyphs listed once each in another order need no cleaning; one glyph left needs no line.
    EXPECT_EQ(log.find("'@_Dup'!"), std::string::npos);
    EXPECT_EQ(log.find("'@_One'"), std::string::npos);
    // The members are put into one order during cleaning, which is why b a comes out as a b.
    EXPECT_EQ(names(gen.kernClasses[id("@_Dup")].ids), "a b");

    // Names in key order of the classes: first side, then second side classes not yet named.
    std::map<std::string, std::string> named;
    // sourceClassIds leads from generated to source names; turning it round joins the generated
    // names of one source with commas, so a second name for a class would show up in the text.
    for (const auto& [generated, source] : gen.sourceClassIds)
        named[nm(source)] += (named[nm(source)].empty() ? "" : ",") + nm(generated);
    EXPECT_EQ(named.size(), 4u);
    EXPECT_EQ(named.count("@_Nowhere"), 0u);
    EXPECT_EQ(named.count("@_Empty"), 0u);
    const std::string exceptName = named["@_O_EXCEPT"];
    EXPECT_EQ(exceptName.substr(0, 6), "@KERN_");
    // The prefix @KERN_ and five digits fill 11 characters, so what follows must be just the kept
    // _EXCEPT suffix, which marks classes whose pairs override others.
    EXPECT_EQ(exceptName.substr(11), "_EXCEPT");
    std::set<std::string> all;
    for (const auto& n : named)
        all.insert(n.second);
    // The counter advanced once per class, also for one on both sides.
    std::set<std::string> numbers;
    for (const std::string& n : all)
        numbers.insert(n.substr(0, 11));
    EXPECT_EQ(numbers, (std::set<std::string>{"@KERN_00001", "@KERN_00002", "@KERN_00003", "@KERN_00004"}));

    // Dropping one-glyph classes.
    ts::Options::ZEMBmakeKernFeature o;
    // One counts as a one-glyph class here although the group lists two: absent glyphs are removed
    // before the members are counted.
    o.flags[mkf::dropSingleGlyphClasses] = true;
    mkf::kernData drop(font.get(), &k, &o);
    import(drop, k);
    EXPECT_NE(drop.errorStream.str().find("WARNING: Class '@_One' contains 1 glyph and will be removed!\n"),
              std::string::npos);
}

TEST(KernDataClasses, SidesFromSuffixesAndRightToLeft)
{
    FontPtr font = fontOf({"a", "b", "alef", "beh"});
    otl::LayoutFea* fea = font->getLayoutFea();
    // A feature class of this name marks its members as right-to-left glyphs; the generator reads
    // the feature classes from the font when it is constructed, as the feaClasses check below
    // shows.
    fea->addGroup("kern_rtl", ids({"alef", "beh"}), 0);
    ts::Kerning k;
    k.addGroup("A_1ST_2ND", ids({"a", "b"}), ts::KernBothSide);
    k.addGroup("ALEF_1ST", ids({"alef", "beh"}), ts::KernLeft);
    k.addGroup("KERN_RTL", ids({"a"}), ts::KernLeft); // a group's class name begins with "@"
    ts::Options::ZEMBmakeKernFeature o;
    // With this flag off the sides come from the name suffixes and not from the mode, so
    // KernBothSide on the first group has no effect.
    o.flags[mkf::useGroupSides] = false;
    mkf::kernData gen(font.get(), &k, &o);
    ASSERT_TRUE(gen.feaClasses.count(id("kern_rtl")));
    import(gen, k);
    EXPECT_NE(gen.logStream.str().find("INFO: Font contains RTL glyphs.\n"), std::string::npos);
    // First-suffix test comes first: first side only, so one generated name and one side.
    int sides = 0;
    // The comparison adds 1 for a generated id that comes from this class and 0 for the others.
    for (const auto& s : gen.sourceClassIds)
        sides += nm(s.second) == "@_A_1ST_2ND";
    EXPECT_EQ(sides, 1);

    // Reorganizing exchanges the suffixes of classes with right-to-left glyphs.
    ts::Options::ZEMBmakeKernFeature re;
    // The flag says skip, so false turns the reorganizing on.
    re.flags[mkf::skipRtlReorganizing] = false;
    ts::Kerning k2;
    k2.addGroup("ALEF_1ST", ids({"alef"}), ts::KernLeft);
    // Only the _1ST part is exchanged: @_BEH_2ND_1ST becomes @_BEH_2ND_2ND, and the _2ND that was
    // there is not turned back. @_A_1ST stays, since a is not a right-to-left glyph.
    k2.addGroup("BEH_2ND_1ST", ids({"beh"}), ts::KernLeft);
    k2.addGroup("A_1ST", ids({"a"}), ts::KernLeft);
    mkf::kernData reorg(font.get(), &k2, &re);
    import(reorg, k2);
    std::set<std::string> classNames;
    for (const auto& c : reorg.kernClasses)
        classNames.insert(nm(c.first));
    EXPECT_EQ(classNames, (std::set<std::string>{"@_ALEF_2ND", "@_BEH_2ND_2ND", "@_A_1ST"}));

    // A feature class asking for all glyphs.
    fea->addGroup("GLYPHS_RTL_ALL", ids({"a"}), 0);
    mkf::kernData all(font.get(), &k, nullptr);
    import(all, k);
    EXPECT_NE(all.logStream.str().find("INFO: Font is regarded as RTL-only font.\n"), std::string::npos);
    EXPECT_EQ(all.logStream.str().find("INFO: Font contains RTL glyphs."), std::string::npos);
}

TEST(KernDataPairs, KindsPrecedenceAndLookups)
{
    FontPtr font = fontOf({"A", "V", "W", "T", "o", "e", "alef", "beh"});
    ts::Kerning k;
    // V belongs to both L and X_EXCEPT, so the two classes compete for V A further down. One1 and
    // One2 have one member each, which makes their pair a kind of its own.
    k.addGroup("L", ids({"V", "W"}), ts::KernLeft);
    k.addGroup("R", ids({"o", "e"}), ts::KernRight);
    k.addGroup("One1", ids({"T"}), ts::KernLeft);
    k.addGroup("One2", ids({"A"}), ts::KernRight);
    k.addGroup("X_EXCEPT", ids({"V"}), ts::KernLeft);
    k.setKerningValue(group("L"), group("R"), -40, true);
    k.setKerningValue(glyph("W"), glyph("o"), -40, true);      // the class pair gives it: reduced away
    k.setKerningValue(glyph("V"), glyph("e"), -55, true);      // differs: stays, overrides
    k.setKerningValue(group("One1"), group("One2"), -70, true); // one-member class pair
    k.setKerningValue(glyph("T"), group("R"), -20, true);
    k.setKerningValue(glyph("T"), glyph("o"), -25, true); // direct beats glyph-class
    k.setKerningValue(group("X_EXCEPT"), glyph("A"), -90, true);
    k.setKerningValue(group("L"), glyph("A"), -60, true); // loses V A to the exception
    k.setKerningValue(glyph("alef"), glyph("A"), -5, true);
    FontPtr rtlFont = fontOf({"A", "V", "W", "T", "o", "e", "alef", "beh"});
    rtlFont->getLayoutFea()->addGroup("RTL_GLYPHS", ids({"alef", "beh"}), 0);

    mkf::kernData gen(rtlFont.get(), &k, nullptr);
    ImportRun r = import(gen, k);
    EXPECT_FALSE(r.useExtension);
    const std::string log = gen.logStream.str();
    EXPECT_NE(log.find("  oneMemberClass  oneMemberClass=1\n  class_________  class_________=1\n"), std::string::npos)
        << log;
    // The four glyph pairs are W o, V e, T o and alef A. W o is counted although it is dropped
    // later, so the counts describe the input and not the result.
    EXPECT_NE(log.find("  exceptionClass  noClass_______=1\n  noClass_______  noClass_______=4\n"), std::string::npos);
    ASSERT_EQ(r.lookups.size(), 2u);
    // The right-to-left glyph takes its pair into a lookup of its own.
    EXPECT_EQ(items(r.lookups.at("KERN_RTL").first.at(0)), "alef A -5");
    EXPECT_TRUE(r.lookups.at("KERN_RTL").second.empty());
    ASSERT_EQ(r.lookups.at("KERN_LTR").first.size(), 1u);
    // Glyph order of the first glyph, then of the second.
    EXPECT_EQ(items(r.lookups.at("KERN_LTR").first[0]), "V A -90, V e -55, W A -60, T A -70, T o -25, T e -20");
    // Only L and R are left, since they alone still serve a class pair; the one-member and
    // exception classes have been turned into glyph pairs.
    ASSERT_EQ(r.classes.size(), 2u);
    EXPECT_EQ(nm(r.classes.front().first).substr(0, 6), "@KERN_");

    // Nine pairs come from V, W and T against A, o and e, and the tenth from alef. V o, W e and W
    // o are not in the glyph subtables and come from the class pair.
    std::set<std::string> want = {"V A -90", "V e -55", "V o -40", "W A -60", "W e -40", "W o -40",
                                  "T A -70", "T o -25", "T e -20", "alef A -5"};
    EXPECT_EQ(expanded(r.lookups, r.classes), want);

    // Renamed back to the kerning's class names.
    gen.assignSmartClassNames(r.lookups, r.classes);
    EXPECT_EQ(nm(r.classes.front().first), "@_L");
    EXPECT_EQ(nm(r.classes.back().first), "@_R");
    EXPECT_EQ(items(r.lookups.at("KERN_LTR").second.at(0)), "@_L @_R -40");
    EXPECT_EQ(expanded(r.lookups, r.classes), want);
}

TEST(KernDataPairs, EmptyAndGlyphOnlyKernings)
{
    FontPtr font = fontOf({"A", "V"});
    ts::Kerning empty;
    mkf::kernData gen(font.get(), &empty, nullptr);
    ImportRun r = import(gen, empty);
    EXPECT_FALSE(r.useExtension);
    // Even an empty kerning gives one lookup entry, so testing the map for emptiness is not
    // enough; anySubtablesThere tells whether there is anything to write.
    ASSERT_EQ(r.lookups.size(), 1u);
    EXPECT_TRUE(r.lookups.at("KERN_LTR").first.empty() && r.lookups.at("KERN_LTR").second.empty());
    EXPECT_FALSE(mkf::kernData::anySubtablesThere(r.lookups));
    // The direction argument decides the lookup's name here, as there are no glyph pairs to take
    // it from.
    mkf::kernData genRtl(font.get(), &empty, nullptr);
    EXPECT_EQ(import(genRtl, empty, true).lookups.count("KERN_RTL"), 1u);

    ts::Kerning glyphs;
    glyphs.setKerningValue(glyph("A"), glyph("V"), -80, true);
    mkf::kernData g(font.get(), &glyphs, nullptr);
    ImportRun gr = import(g, glyphs);
    EXPECT_TRUE(gr.classes.empty());
    EXPECT_TRUE(mkf::kernData::anySubtablesThere(gr.lookups));
    EXPECT_TRUE(gr.lookups.at("KERN_LTR").second.empty());
    EXPECT_NE(g.logStream.str().find("Expected kern feature binary size = "), std::string::npos);
}

TEST(KernDataSplit, GlyphPairSubtables)
{
    FontPtr font = fontOf({"a"});
    // The splitters take their pairs, order and limits as arguments, so a generator without a
    // kerning is enough to call them.
    mkf::kernData gen(font.get(), nullptr, nullptr);
    mkf::namesList order;
    std::list<mkf::kerningItem> pairs;
    // Every first glyph has one pair, so the number of pairs in a subtable is also its number of
    // first glyphs.
    for (uint32_t i = 0; i < 17500; ++i) {
        const uint32_t g = id("sp" + std::to_string(i));
        order.ids.push_back(g);
        pairs.push_back({g, id("a"), -1});
    }
    mkf::kernSubtables st;
    mkf::kernData::counterType c;
    // The byte limit of 1 << 30 is far out of reach, so this split comes from a cap on first
    // glyphs: 17499 go into the first subtable and one into the second.
    gen.splitKerningForPPF1(st, c, pairs, order, true, 1 << 30, true);
    ASSERT_EQ(st.size(), 2u);
    EXPECT_EQ(st[0].size(), 17499u);
    // A first glyph takes 4 bytes and its pair another 4, with 10 more for each of the two
    // subtables. The second total counts 2 bytes for each first glyph.
    EXPECT_EQ(c.firstTotal, 17500 * 8 + 20);
    EXPECT_EQ(c.secondTotal, 17500 * 2);

    // An empty list leaves the subtables and the counters alone.
    mkf::kernData::counterType same = c;
    // An empty list returns before the subtables are touched; a call with pairs replaces what st
    // held, as the size of 1 after the next call shows.
    gen.splitKerningForPPF1(st, same, {}, order, true, 100, true);
    EXPECT_EQ(st.size(), 2u);
    EXPECT_EQ(same.firstTotal, c.firstTotal);

    // A first glyph that fits nowhere gets one subtable; the removed empty one still counts.
    std::list<mkf::kerningItem> big = {{id("sp0"), id("a"), 1}, {id("sp0"), id("sp1"), 2}};
    // Both pairs share the first glyph sp0 and cannot be parted, so the subtable is allowed to
    // exceed the limit of 10.
    mkf::kernData::counterType d;
    gen.splitKerningForPPF1(st, d, big, order, true, 10, true);
    ASSERT_EQ(st.size(), 1u);
    // Two pairs of 4 bytes, 4 for the first glyph, and 10 for each of two subtables, the empty one
    // included.
    EXPECT_EQ(d.firstTotal, 2 * 4 + 4 + 20);

    // Right to left: 6 bytes a pair. Three first glyphs of one pair each: 4+6+2 = 12 bytes.
    std::list<mkf::kerningItem> three = {{id("sp0"), id("a"), 1}, {id("sp1"), id("a"), 1}, {id("sp2"), id("a"), 1}};
    mkf::kernData::counterType e;
    // Two first glyphs take 24 bytes and a third would make 36, over the limit of 30. Left to
    // right they need 10 each, and exactly 30 still fits in one subtable.
    gen.splitKerningForPPF1(st, e, three, order, false, 30, true);
    EXPECT_EQ(st.size(), 2u);
    gen.splitKerningForPPF1(st, e, three, order, true, 30, true);
    EXPECT_EQ(st.size(), 1u);
    EXPECT_EQ(gen.errorStream.str(), "");

    // First glyphs missing from the order come first, ascending by id.
    std::list<mkf::kerningItem> mixed = {{id("sp1"), id("a"), 1}, {id("zz_b"), id("a"), 2}, {id("zz_a"), id("a"), 3}};
    gen.splitKerningForPPF1(st, e, mixed, order, true, 1 << 30, true);
    ASSERT_EQ(st.size(), 1u);
    // The expected order is worked out from the ids, because their numbers depend on the name
    // table and not on the spelling.
    const std::string first = id("zz_a") < id("zz_b") ? "zz_a a 3, zz_b a 2" : "zz_b a 2, zz_a a 3";
    EXPECT_EQ(items(st[0]), first + ", sp1 a 1");
}

TEST(KernDataSplit, ClassPairSubtables)
{
    FontPtr font = fontOf({"a"});
    mkf::kernData gen(font.get(), nullptr, nullptr);
    auto cls = [](const char* name, std::initializer_list<const char*> glyphs) {
        mkf::namesList l;
        l.ids = ids(glyphs);
        return mkf::kernClass(id(name), l);
    };
    const mkf::kernClassList firsts = {cls("@F1", {"a", "b"}), cls("@F2", {"c"}), cls("@F3", {"d", "e", "f"})};
    const mkf::kernClassList seconds = {cls("@S1", {"x", "y"}), cls("@S2", {"z"})};
    // The pairs start with @F3 on purpose of the order check: the result must follow the
    // first-class list, and within @F1 the second-class list.
    const std::list<mkf::kerningItem> pairs = {{id("@F3"), id("@S1"), -1}, {id("@F1"), id("@S1"), -2},
                                               {id("@F1"), id("@S2"), -3}, {id("@F2"), id("@S2"), -4}};
    // Without limits: one subtable in the first-class list's order.
    mkf::kernSubtables st;
    mkf::kernData::counterType c;
    gen.splitKerningForPPF2(st, c, pairs, firsts, seconds, true, 1 << 30, true);
    ASSERT_EQ(st.size(), 1u);
    EXPECT_EQ(items(st[0]), "@F1 @S1 -2, @F1 @S2 -3, @F2 @S2 -4, @F3 @S1 -1");
    // 3 first classes x 2 second classes x 2 bytes; 6 coverage glyphs, 3 class glyphs.
    EXPECT_EQ(c.firstTotal, 3 * 2 * 2 + 16);
    EXPECT_EQ(c.secondTotal, 6 * 4 + 3 * 2 + 16);

    // The class matrix alone against the limit: 1x2x2 = 4 fits, 2x2x2 = 8 does not.
    mkf::kernData::counterType d;
    // The last argument false leaves coverage and class glyphs out of the comparison with the
    // limit. At 7 bytes no two first classes fit together, so there is one subtable for each of
    // the three.
    gen.splitKerningForPPF2(st, d, pairs, firsts, seconds, true, 7, false);
    ASSERT_EQ(st.size(), 3u);
    EXPECT_EQ(items(st[1]), "@F2 @S2 -4");
    // A cell takes 2 bytes left to right and 4 right to left: 2x2 cells fit 8 bytes only in the first.
    gen.splitKerningForPPF2(st, d, pairs, firsts, seconds, true, 8, false);
    EXPECT_EQ(st.size(), 2u);
    // At 4 bytes a cell, one first class with two second classes already fills the 8 bytes, so the
    // three first classes are parted again.
    gen.splitKerningForPPF2(st, d, pairs, firsts, seconds, false, 8, false);
    EXPECT_EQ(st.size(), 3u);
    EXPECT_EQ(gen.errorStream.str(), "");
}

TEST(KernDataText, FeatureTextAndClasses)
{
    FontPtr font = fontOf({"A", "V", "W", "o", "e"});
    mkf::kernData gen(font.get(), nullptr, nullptr);
    mkf::namesList left, right;
    // Given as W V and o e, the members are printed as V W and e o. That is not the font's glyph
    // order either, where o stands before e.
    left.ids = ids({"W", "V"});
    right.ids = ids({"o", "e"});
    mkf::kernLookups lookups;
    // Both lists hold two subtables, but a subtable break is written only between the class pair
    // ones; the glyph pairs follow one another without it.
    lookups["KERN_LTR"].first = {{{id("A"), id("V"), -80}}, {{id("V"), id("A"), -70}}};
    lookups["KERN_LTR"].second = {{{id("@KL"), id("bare_class"), -40}}, {{id("@KL"), id("bare_class"), -30}}};
    mkf::kernClassList classes = {{id("@KL"), left}, {id("bare_class"), right}};
    ts::FeaClasses fea;
    // The classes passed in are changed by the call: KL is matched with the generated @KL and its
    // glyph A is replaced by V and W, with no second entry added.
    ts::FeaClass normal("KL"); // found with or without the "@"
    normal.set({id("A")});
    fea.classes.push_back(normal);
    // The list of special kern classes is rebuilt on each call: this old entry goes, and only
    // generated classes with no counterpart among the normal ones are put in, here bare_class.
    ts::FeaClass oldSpecial("@KERN_old");
    fea.kernFeatureClasses.push_back(oldSpecial);

    const std::string text = gen.generateAFDKOKernFeature(fea, lookups, classes, false, true, true, false);
    EXPECT_EQ(text, "feature kern {\n"
                    "  @KL = [V W];\n"
                    "  bare_class = [e o];\n"
                    "\n"
                    "  lookup KERN_LTR  {\n"
                    "  lookupflag IgnoreMarks;\n"
                    "    pos A V -80;\n"
                    "    pos V A -70;\n"
                    "    pos @KL @_bare_class -40;\n"
                    "  subtable;\n"
                    "    pos @KL @_bare_class -30;\n"
                    "  } KERN_LTR;\n"
                    "\n"
                    "} kern;\n");
    ASSERT_EQ(fea.classes.size(), 1u);
    EXPECT_EQ(fea.classes.front().glyphs(), (std::list<unsigned>{id("V"), id("W")}));
    ASSERT_EQ(fea.kernFeatureClasses.size(), 1u);
    EXPECT_EQ(fea.kernFeatureClasses.back().name(), "bare_class");

    // Right to left, forced or by name; both lines off; extension on.
    mkf::kernLookups rtl;
    rtl["KERN_RTL"].first = {{{id("A"), id("V"), -5}}};
    mkf::kernLookups ltr;
    ltr["KERN_LTR"].first = {{{id("A"), id("V"), -5}}};
    // Right-to-left pairs are written as full value records with the number in both xPlacement and
    // xAdvance, since the glyph has to move as well as change its width. The %s marks stand for
    // the direction in the lookup's name.
    const std::string expect = "\n"
                               "  lookup KERN_%s useExtension {\n"
                               "  lookupflag RightToLeft IgnoreMarks;\n"
                               "    pos A V <-5 0 -5 0>;\n"
                               "  } KERN_%s;\n"
                               "\n";
    // Both marks are filled in by searching from the start again after each replacement; this ends
    // because the inserted name contains no mark itself.
    auto with = [&](const char* name) {
        std::string e = expect;
        for (size_t at; (at = e.find("%s")) != std::string::npos;)
            e.replace(at, 2, name);
        return e;
    };
    EXPECT_EQ(gen.generateAFDKOKernFeature(fea, rtl, {}, true, false, false, false), with("RTL"));
    // The lookup keeps its name KERN_LTR when the direction is forced; only the flag and the form
    // of the values change.
    EXPECT_EQ(gen.generateAFDKOKernFeature(fea, ltr, {}, true, false, false, true), with("LTR"));
    EXPECT_TRUE(fea.size() == 1u && fea.kernFeatureClasses.empty()); // the special classes went
    EXPECT_NE(gen.logStream.str().find("... compiling 'kern' feature in AFDKO syntax ...\n"), std::string::npos);

    // The set names the ids that are classes. A class name that already begins with "@" is printed
    // as it is, and KL outside the set is taken for a glyph and gets no prefix.
    EXPECT_EQ(mkf::writePair({id("A"), id("@KL"), -3}, false, {id("@KL")}), "    pos A @KL -3;");
    EXPECT_EQ(mkf::writePair({id("A"), id("KL"), -3}, false, {}), "    pos A KL -3;");
}

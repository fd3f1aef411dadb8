// The store of named glyph sets: registration by id, name and content, use counts and thresholds,
// and the naming pass over the lookups of a feaLib-built font.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/NamedCoverages.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

using namespace layouttest;

namespace {

// Exercises the store of named glyph sets from two sides. The first tests fill a store by hand
// with short glyph lists and check which registrations end in the same set, what gets counted and
// what may print by name. The later ones compile feature text with feaLib, load the binary tables
// into a FeaBinData, run namingCoverages and then look sets up by their glyphs. Glyph ids come
// from the shared otl::_names table, so a name stands for the same number in the helpers, the
// loaded tables and the expectations.
unsigned id(const std::string& n) { return otl::_names.id(n); }

// Keeps the order in which the names are written. Ids need not rise in that order, so a comparison
// with sorted glyphs has to sort the result first.
std::list<unsigned> ids(std::initializer_list<const char*> names)
{
    std::list<unsigned> out;
    for (const char* n : names)
        out.push_back(id(n));
    return out;
}

// Gives ncg0 up to ncg(n-1), so a shorter list is a prefix of a longer one. Zero gives an empty
// list.
std::list<unsigned> numbered(int n)
{
    std::list<unsigned> out;
    for (int i = 0; i < n; ++i)
        out.push_back(id("ncg" + std::to_string(i)));
    return out;
}

otl::GlyphIDsArr array(const std::list<unsigned>& glyphs)
{
    otl::GlyphIDsArr a;
    a.set(glyphs);
    return a;
}

// Compiled data of a font that feaLib builds from `fea` over the fixture glyphs.
void compile(otl::FeaBinData& data, const std::string& fea, const std::string& name)
{
    // The process id keeps test programs running side by side from overwriting each other's files,
    // and the name keeps apart the fonts built within one process.
    const std::string base = testing::TempDir() + std::to_string(::getpid()) + "_" + name;
    writeFile(base + ".fea", fea);
    int status = -1;
    std::string msg = py("addfea " + tableFixtures() + "/mix.ttf " + base + ".fea " + base + ".ttf", &status);
    // ASSERT macros return from the function without a value, so this helper has to be void and
    // hands its result back through data.
    ASSERT_EQ(status, 0) << msg;
    msg = py("extract " + base + ".ttf " + base, &status);
    ASSERT_EQ(status, 0) << msg;
    const otl::GlyphOrder order = orderFromFile(base + "/glyphs");
    // feaLib writes a table when the rules call for it, so a missing file is normal: text with
    // nothing but a liga feature has no GPOS rules. Such a table is skipped and does not count as
    // a failure.
    for (const auto& t : {std::make_pair("GSUB", otl::GSUB), std::make_pair("GPOS", otl::GPOS),
                          std::make_pair("GDEF", otl::GDEF)}) {
        if (!exists(base + "/" + t.first + ".bin"))
            continue;
        std::stringstream in(readFile(base + "/" + t.first + ".bin"), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        ASSERT_TRUE(data.loadBinaryTable(&s, t.second, order)) << t.first;
    }
}

// Finds a set by content, whatever order the glyphs are named in, and returns null when no set has
// exactly these glyphs. The pointer leads into the store itself, so it is good for as long as that
// element stays there.
const otl::NamedCoverage* setOf(const otl::NamedCoverages& store, std::initializer_list<const char*> glyphs)
{
    std::list<unsigned> wanted = ids(glyphs);
    // sortedGlyphs runs by id while the caller's names run in reading order; without the sort,
    // equal sets would compare as different.
    wanted.sort();
    for (const otl::NamedCoverage& c : store.coverages)
        if (c.sortedGlyphs() == wanted)
            return &c;
    return nullptr;
}

} // namespace

TEST(NamedCoverages, ThresholdsDecideWhatIsPrintedByName)
{
    otl::NamedCoverages store;
    // The rows sit close to the limits. Nine glyphs print by name after one use and eight do not;
    // six glyphs need three uses, since 6 with 2 fails, and five glyphs fail even with 3. A
    // kerning class of two glyphs passes with no use at all but one of a single glyph fails at
    // five uses, while a GDEF group passes with one glyph. Nine glyphs without a use fail.
    struct Case {
        int glyphs;
        int usage;
        bool kern;
        bool gdef;
        bool printed;
    } cases[] = {{9, 1, false, false, true},  {8, 1, false, false, false}, {6, 3, false, false, true},
                 {6, 2, false, false, false}, {5, 3, false, false, false}, {2, 0, true, false, true},
                 {1, 5, true, false, false},  {1, 1, false, true, true},   {9, 0, false, false, false}};
    for (const Case& c : cases) {
        otl::NamedCoverage& set = store.add("ncset", numbered(c.glyphs));
        // Usage and both flags are set by hand, so the answer depends on the row and not on what
        // add has counted.
        set.usage = c.usage;
        set.kernClass = c.kern;
        set.gdefGroup = c.gdef;
        EXPECT_EQ(set.toPrintInFeaAsNamedCoverage(), c.printed) << c.glyphs << " " << c.usage;
    }
    otl::NamedCoverage& big = store.add("ncbig", numbered(12));
    // A set is measured against its store, so without an owner even twelve glyphs do not pass.
    big.owner = nullptr;
    EXPECT_FALSE(big.checkThreshold());
    big.owner = &store;
    // Turning classes off does not change the threshold answer, it just stops printing by name.
    // The last check turns them on again and clears the name, which stops printing as well.
    store.settings.write_classes = false;
    EXPECT_TRUE(big.checkThreshold());
    EXPECT_FALSE(big.toPrintInFeaAsNamedCoverage());
    big.name.clear();
    store.settings.write_classes = true;
    EXPECT_FALSE(big.toPrintInFeaAsNamedCoverage());
}

TEST(NamedCoverages, RegistrationFindsSetsByIdNameAndContent)
{
    otl::NamedCoverages store;
    const std::list<unsigned> g539 = ids({"nc5", "nc3", "nc9"}), g953 = ids({"nc9", "nc5", "nc3"});
    otl::GlyphIDsArr a = array(g539), b = array(g953);
    // The array goes in by pointer because registration writes to it: groupId then holds the id of
    // the set, which later calls use to find it again.
    otl::NamedCoverage* first = store.addGroup(&a, false, false, "", ts::NoKerningMode, 1);
    // Unordered sets match by their sorted glyphs, so nc5 nc3 nc9 and nc9 nc5 nc3 are one set, and
    // its usage is 1 + 1 = 2.
    EXPECT_EQ(store.addGroup(&b, false, false, "", ts::NoKerningMode, 1), first);
    EXPECT_EQ(first->usage, 2);
    std::list<unsigned> ascending = g539;
    ascending.sort();
    // An unordered set keeps its glyphs in ascending id order and not in the order of the array
    // that created it.
    EXPECT_EQ(first->glyphs(), ascending);
    EXPECT_EQ(a.groupId, first->id);
    EXPECT_EQ(a.ordered, 0);

    otl::NamedCoverages orderedStore;
    otl::GlyphIDsArr c = array(g539), d = array(g953), e = array(ids({"nc3", "nc9", "nc5"}));
    otl::NamedCoverage* kept = orderedStore.addGroup(&c, true, false, "", ts::NoKerningMode, 1);
    // For ordered sets the sequence is part of the identity: nc9 nc5 nc3 gets a set of its own,
    // and the first one keeps nc5 nc3 nc9.
    EXPECT_NE(orderedStore.addGroup(&d, true, false, "", ts::NoKerningMode, 1), kept);
    EXPECT_EQ(orderedStore.coverages.size(), 2u);
    EXPECT_EQ(kept->glyphs(), g539);
    // An ordered set is found by an unordered registration of the same glyphs.
    EXPECT_EQ(orderedStore.addGroup(&e, false, false, "", ts::NoKerningMode, 1), kept);
    // A registered array finds its set by id.
    EXPECT_EQ(orderedStore.addGroup(&e, true, false, "", ts::NoKerningMode, 1), kept);

    // A name links to the set of that name even when the glyphs differ.
    kept->name = "ncNamed";
    otl::GlyphIDsArr f = array(ids({"nc7", "nc8"}));
    EXPECT_EQ(orderedStore.addNamedClass(&f, true, "ncNamed"), kept);

    otl::NamedCoverages kern;
    otl::GlyphIDsArr left = array(ids({"ncT", "ncV"})), right = array(ids({"ncV", "ncT"}));
    otl::NamedCoverage* k = kern.addKernClass(&left, ts::KernLeft, "", 3);
    // The same two glyphs on the other side of a pair do not make a second class. The set takes
    // both sides as its mode and adds up the uses, 3 + 4 = 7.
    EXPECT_EQ(kern.addKernClass(&right, ts::KernRight, "", 4), k);
    EXPECT_EQ(k->kernMode, ts::KernBothSide);
    EXPECT_EQ(k->usage, 7);
    // A plain set of the same glyphs is no kerning class.
    otl::GlyphIDsArr plain = array(ids({"ncT", "ncV"}));
    EXPECT_NE(kern.addGroup(&plain, false, false, "", ts::NoKerningMode, 1), k);
}

TEST(NamedCoverages, CopiesKeepIdsAndAbsentGlyphsLeave)
{
    otl::NamedCoverages store;
    otl::GlyphIDsArr a = array(ids({"ncx", "ncy", "ncz"}));
    otl::NamedCoverage* set = store.addNamedClass(&a, false, "ncKeep");
    otl::NamedCoverages copy;
    // Assignment keeps the ids, because arrays refer to their set by number, but it has to point
    // owner at the new store. Otherwise the copied sets would read their settings from the store
    // they came from.
    copy = store;
    ASSERT_NE(copy.getNamedCoverage(set->id), nullptr);
    EXPECT_EQ(copy.getNamedCoverage(set->id)->owner, &copy);
    EXPECT_EQ(copy.getNamedCoverage("ncKeep")->id, set->id);
    otl::GlyphOrder order;
    // An order that knows just ncy stands for a font in which ncx and ncz do not exist.
    order.addIndices({"ncy"}, {0});
    copy.deleteAbsentGlyphs(order);
    EXPECT_EQ(copy.getNamedCoverage(set->id)->glyphs(), ids({"ncy"}));
    // The sorted list is checked next to the plain one since both have to lose the absent glyphs.
    // The size of 3 in the first store then shows that the two stores share no glyph lists.
    EXPECT_EQ(copy.getNamedCoverage(set->id)->sortedGlyphs(), ids({"ncy"}));
    EXPECT_EQ(store.getNamedCoverage(set->id)->size(), 3);
}

TEST(NamedCoverages, MainGlyphAndMarkClassNames)
{
    // The plain letter wins over the accented glyph listed before it. Where no glyph stands out
    // the first one counts, unless it is in the skip set: ab, or cd once ab is skipped. An empty
    // list gives an empty name.
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName(ids({"Aacute", "A", "Agrave"}), nullptr), "A");
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName(ids({"ab", "cd"}), nullptr), "ab");
    const std::set<unsigned> skip{id("ab")};
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName(ids({"ab", "cd"}), &skip), "cd");
    EXPECT_EQ(ts::GlyphGroup::genMainGlyphName({}, nullptr), "");

    otl::NamedCoverages store;
    std::unordered_set<std::string> names;
    const unsigned m0 = store.addMarkClass("m.", 0, ids({"gravecomb", "acutecomb"}), names);
    const unsigned m1 = store.addMarkClass("m.", 1, ids({"gravecomb"}), names);
    store.getMarkClassesNames(names);
    // The same two glyphs as in m0 in the other order: the class is named after acutecomb, because
    // it now comes first.
    const unsigned m2 = store.addMarkClass("m.", 0, ids({"acutecomb", "gravecomb"}), names);
    EXPECT_EQ(store.getMarkClassName(m0), "m.gravecomb");
    EXPECT_EQ(store.getMarkClassName(m1), "m.gravecomb_1");
    EXPECT_EQ(store.getMarkClassName(m2), "m.acutecomb");
    // The names given so far are collected again before the next class is added. With m.gravecomb
    // and m.gravecomb_1 taken, the new class gets _2, and its base name leaves the number out.
    store.getMarkClassesNames(names);
    const unsigned m3 = store.addMarkClass("m.", 0, ids({"gravecomb"}), names);
    EXPECT_EQ(store.getMarkClassName(m3), "m.gravecomb_2");
    EXPECT_EQ(store.getMarkClassBaseName(m3), "m.gravecomb");
    EXPECT_EQ(store.getMarkClassName(0), "");
}

TEST(NamedCoverages, NamingPassNamesSetsAfterTheirFeatures)
{
    otl::FeaBinData data(nullptr, nullptr);
    // LOOSE1 and LOOSE2 stand outside the features and both start with N, which makes their
    // glyph-based names collide. The three larger classes are used in kern and again in mark, and
    // the pair @L @R supplies the two kerning classes.
    compile(data,
            "languagesystem DFLT dflt;\n"
            "@NINE = [A B C D E F G H J];\n"
            "@NINE2 = [K L M N O P Q R S];\n"
            "@SIX = [T U V W X Y];\n"
            "@L = [f i];\n@R = [O Q];\n"
            "lookup LOOSE1 { pos [N O P Q] -5; } LOOSE1;\n"
            "lookup LOOSE2 { pos [N R S] -5; } LOOSE2;\n"
            "feature kern { pos @NINE -10; pos @NINE2 -11; pos @SIX -12; pos @L @R -30; } kern;\n"
            "feature mark { pos @NINE -20; pos @NINE2 -21; pos @SIX -22; } mark;\n",
            "naming");
    data.namingCoverages(otl::FeaBinData::NamingForFea);
    const otl::NamedCoverages& store = data.namedCoverages;
    const otl::NamedCoverage* nine = setOf(store, {"A", "B", "C", "D", "E", "F", "G", "H", "J"});
    const otl::NamedCoverage* nine2 = setOf(store, {"K", "L", "M", "N", "O", "P", "Q", "R", "S"});
    const otl::NamedCoverage* six = setOf(store, {"T", "U", "V", "W", "X", "Y"});
    const otl::NamedCoverage* loose1 = setOf(store, {"N", "O", "P", "Q"});
    const otl::NamedCoverage* loose2 = setOf(store, {"N", "R", "S"});
    const otl::NamedCoverage* left = setOf(store, {"f", "i"});
    const otl::NamedCoverage* right = setOf(store, {"O", "Q"});
    std::string dump;
    for (const otl::NamedCoverage& c : store.coverages) {
        dump += c.name + ":";
        for (unsigned g : c.glyphIds)
            dump += " " + otl::_names.name(g);
        dump += "\n";
    }
    // The pointers are dereferenced below, so a set that was not found has to end the test here.
    // The dump then shows what the store holds instead.
    ASSERT_TRUE(nine && nine2 && six && loose1 && loose2 && left && right) << dump;
    // Sets that pass the thresholds are named after the features whose lookups print them.
    EXPECT_EQ(nine->name, "kern_mark");
    EXPECT_EQ(nine2->name, "kern_mark2");
    EXPECT_TRUE(nine->toPrintInFeaAsNamedCoverage());
    // Others are named after their first glyph.
    EXPECT_EQ(loose1->name, "class_N");
    EXPECT_EQ(loose2->name, "class_N2");
    EXPECT_TRUE(left->kernClass);
    // The first class of the pair is the left side and the second the right. With two glyphs used
    // once they would fail the size limits; being kerning classes is what lets them print by name.
    EXPECT_EQ(left->kernMode, ts::KernLeft);
    EXPECT_EQ(left->name, "_f");
    EXPECT_EQ(right->kernMode, ts::KernRight);
    EXPECT_EQ(right->name, "_O");
    EXPECT_TRUE(left->toPrintInFeaAsNamedCoverage());
    // Six glyphs used twice: no class yet. A second pass counts again and keeps the name.
    EXPECT_EQ(six->usage, 2);
    EXPECT_FALSE(six->toPrintInFeaAsNamedCoverage());
    const std::string sixName = six->name;
    // The pointers found after the first pass are read again after this one, so the pass has to
    // update sets in place. Counts are not reset: 2 + 2 = 4 takes the six glyphs over the three
    // uses they need.
    data.namingCoverages(otl::FeaBinData::NamingForFea);
    EXPECT_EQ(six->usage, 4);
    EXPECT_EQ(six->name, sixName);
    EXPECT_TRUE(six->toPrintInFeaAsNamedCoverage());
}

TEST(NamedCoverages, NamingSettingsLimitWhatIsRegistered)
{
    otl::FeaBinData data(nullptr, nullptr);
    compile(data,
            "languagesystem DFLT dflt;\n"
            "@MARKS = [acute grave];\n"
            "feature liga { sub [A B C] by [D E F]; } liga;\n"
            "feature kern { lookupflag UseMarkFilteringSet @MARKS; pos [G H J] -10; pos [T V] [O Q] -30; } kern;\n",
            "settings");
    // With these settings neither the class of the liga rule nor the one of the single adjustment
    // is registered. The mark filtering set, which belongs to GDEF, and the kerning classes still
    // are.
    data.namedCoverages.settings.noNamedOTClasses = true;
    data.namedCoverages.settings.simplify_substitution_rules = true;
    data.namingCoverages(otl::FeaBinData::NamingForFea);
    const otl::NamedCoverages& store = data.namedCoverages;
    EXPECT_EQ(setOf(store, {"A", "B", "C"}), nullptr);
    EXPECT_EQ(setOf(store, {"G", "H", "J"}), nullptr);
    const otl::NamedCoverage* marks = setOf(store, {"acute", "grave"});
    ASSERT_NE(marks, nullptr);
    EXPECT_TRUE(marks->gdefGroup);
    ASSERT_NE(setOf(store, {"T", "V"}), nullptr);
    EXPECT_TRUE(setOf(store, {"T", "V"})->kernClass);

    // The same liga rule under default settings does register its class, so it is the settings
    // above and not the rule that keep it out.
    otl::FeaBinData plain(nullptr, nullptr);
    compile(plain, "languagesystem DFLT dflt;\nfeature liga { sub [A B C] by [D E F]; } liga;\n", "plainsettings");
    plain.namingCoverages(otl::FeaBinData::NamingForFea);
    ASSERT_NE(setOf(plain.namedCoverages, {"A", "B", "C"}), nullptr);
    // Three glyphs used once print glyph by glyph: named after the first glyph.
    EXPECT_EQ(setOf(plain.namedCoverages, {"A", "B", "C"})->name, "class_A");
}

TEST(NamedCoverages, PositionalListsOutOfSetOrderStayInTheirRules)
{
    // Loaded feature text keeps its classes as sets: a class of a single substitution whose
    // targets repeat or run against the glyph order would pair other glyphs once loaded, and an
    // alternate set would change which alternate comes first.
    struct Case {
        const char* rule;
        bool named;
    } const cases[] = {
        {"sub [A B C] by [D E F];", true},
        {"sub [A B C] by [D D E];", false},
        {"sub [A B C] by [F E D];", false},
        {"sub A from [F E D];", false},
        {"sub A from [D E F];", true},
    };
    // In [A B C] by [F E D] the glyph A becomes F. Kept as a set, the targets would come back as D
    // E F and A would become D. [D D E] as a set has two members left for three inputs.
    for (const Case& c : cases) {
        otl::FeaBinData data(nullptr, nullptr);
        compile(data, std::string("languagesystem DFLT dflt;\nfeature salt { ") + c.rule + " } salt;\n", "positional");
        data.namedCoverages.settings.value0 = 1;
        data.namingCoverages(otl::FeaBinData::NamingForFea);
        // The font holds a single rule, so one named set anywhere in the store counts. For a
        // rejected rule even [A B C], which is in order itself, has to stay without a name.
        bool named = false;
        for (const otl::NamedCoverage& n : data.namedCoverages.coverages)
            named = named || !n.name.empty();
        EXPECT_EQ(named, c.named) << c.rule;
    }
}

// Pair lists read from text, glyph pairs classified against class pairs, kerning compacted onto
// classes and counted back.
#include "spacing_fixture.h"

#include "tessaron/core/KerningValues.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/spacing/PairLists.h"
#include "tessaron/variation/layout_kerning.h"

#include <set>
#include <sstream>
#include <tuple>

using namespace spacing_fixture;

namespace {

std::vector<std::pair<std::string, std::string>> parsed(const std::string& text, unsigned* count = nullptr)
{
    std::istringstream in(text);
    std::list<ts::Pair> pairs = {ts::Pair("stale", "entry", 5)};
    const unsigned n = Raster::parsePairList(&in, pairs);
    if (count)
        *count = n;
    std::vector<std::pair<std::string, std::string>> out;
    for (const ts::Pair& p : pairs) {
        EXPECT_EQ(p.value, 0);
        EXPECT_TRUE(p.values.empty());
        out.emplace_back(p.first, p.second);
    }
    EXPECT_EQ(out.size(), n);
    return out;
}

unsigned id(const char* name)
{
    return otl::_names.id(name);
}

ts::MetricsClass metricsClass(const char* name, std::initializer_list<const char*> glyphs, bool left)
{
    ts::MetricsClass c;
    c.name = name;
    for (const char* g : glyphs)
        c.glyphs.insert(id(g));
    c.left = left;
    c.right = !left;
    return c;
}

double value(const ts::Kerning& k, const char* l, const char* r)
{
    double v = 0;
    return k.getKerningValue(id(l), id(r), v) ? v : 0;
}

} // namespace

TEST(PairLists, ReadFromText)
{
    using P = std::vector<std::pair<std::string, std::string>>;
    const std::string A = ts::Nametable::T.name('A'), V = ts::Nametable::T.name('V');
    const std::string Alpha = ts::Nametable::T.name(0x391), Beta = ts::Nametable::T.name(0x392);
    EXPECT_EQ(parsed(""), P{});
    EXPECT_EQ(parsed(" \n\t "), P{});
    EXPECT_EQ(parsed("AV\n"), (P{{A, V}}));
    EXPECT_EQ(parsed("AV To\n"), (P{{A, V}, {"T", "o"}}));
    EXPECT_EQ(parsed("\xce\x91\xce\x92"), (P{{Alpha, Beta}}));
    EXPECT_EQ(parsed("A AVA x"), P{});
    EXPECT_EQ(parsed("KPX A.sc quoteright\nKPX T"), (P{{"A.sc", "quoteright"}}));
    // An AFM line: its value is a token too, taken as a pair when it has two characters.
    EXPECT_EQ(parsed("KPX T o -80\nKPX L T 12"), (P{{"T", "o"}, {"L", "T"}, {"one", "two"}}));
    EXPECT_EQ(parsed("AV AV"), (P{{A, V}, {A, V}}));
    EXPECT_EQ(parsed("\xff\xfe"), P{}); // not UTF-8
    EXPECT_EQ(parsed("kpx AV"), (P{{A, V}}));

    std::istringstream bad("AV");
    bad.setstate(std::ios::failbit);
    std::list<ts::Pair> pairs = {ts::Pair("a", "b", 1)};
    EXPECT_EQ(Raster::parsePairList(&bad, pairs), 0u);
    EXPECT_TRUE(pairs.empty());
    EXPECT_EQ(Raster::parsePairList(nullptr, pairs), 0u);
}

TEST(PairLists, ClassLookups)
{
    std::list<ts::MetricsClass> classes = {metricsClass("O", {"O", "Q"}, true), metricsClass("O", {"O", "C"}, false),
                                           metricsClass("V", {"V", "W"}, false)};
    EXPECT_TRUE(ts::findClassName(classes, "V"));
    EXPECT_FALSE(ts::findClassName(classes, ":V"));
    EXPECT_FALSE(ts::findClassName(classes, nullptr));
    EXPECT_EQ(ts::findLeftClassName(classes, ":O"), classes.begin());
    EXPECT_EQ(ts::findLeftClassName(classes, "O"), classes.begin());
    EXPECT_EQ(ts::findRightClassName(classes, "O"), std::next(classes.begin()));
    EXPECT_EQ(ts::findLeftClassName(classes, "V"), classes.end());
    EXPECT_EQ(ts::findLeftClass(classes, id("Q")), classes.begin());
    EXPECT_EQ(ts::findRightClass(classes, id("Q")), classes.end());
    EXPECT_EQ(ts::findRightClass(classes, id("W")), std::prev(classes.end()));
    const std::list<ts::Pair> pairs = {ts::Pair(":O", ":V", -30), ts::Pair(":O", ":V", -99), ts::Pair("T", "o", -5)};
    EXPECT_EQ(ts::getPairsValue(pairs, ":O", ":V"), -30);
    EXPECT_EQ(ts::getPairsValue(pairs, "O", ":V"), 0);
    EXPECT_EQ(ts::getPairsValue(pairs, "T", "o"), -5);
}

TEST(PairLists, KindOfAGlyphPair)
{
    ts::Kerning k;
    k.setKerningValue("Q", "V", -30, true);
    k.setKerningValue("T", "o", -60, true);
    k.setKerningValue("O", "W", -50, true);
    int kind = -1;
    // Without classes: a glyph value is kind 1, none kind 0.
    EXPECT_EQ(Raster::getKerningValue(k, {}, {}, "T", "o", kind), -60);
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Raster::getKerningValue(k, {}, {}, "o", "T", kind), 0);
    EXPECT_EQ(kind, 0);

    const std::list<ts::MetricsClass> classes = {metricsClass("O", {"O", "Q", "D"}, true),
                                                 metricsClass("V", {"V", "W"}, false)};
    const std::list<ts::Pair> pairs = {ts::Pair(":O", ":V", -50)};
    struct Case {
        const char *l, *r;
        double want;
        int kind;
    };
    for (const Case& c : {Case{"Q", "V", -30, 3}, Case{"D", "V", -50, 2}, Case{"O", "W", -50, 2},
                          Case{"T", "o", -60, 1}, Case{"T", "V", 0, 0}, Case{"o", "o", 0, 0}}) {
        EXPECT_EQ(Raster::getKerningValue(k, classes, pairs, c.l, c.r, kind), c.want) << c.l << c.r;
        EXPECT_EQ(kind, c.kind) << c.l << c.r;
    }
}

TEST(PairLists, CompactionAndCount)
{
    const std::list<ts::MetricsClass> classes = {metricsClass("O", {"O", "Q", "D"}, true),
                                                 metricsClass("V", {"V", "W"}, false)};
    // Every member of O kerns V alike, and O kerns W alike: one class pair each way.
    ts::Kerning k;
    for (const char* l : {"O", "Q", "D"})
        k.setKerningValue(l, "V", -40, true);
    k.setKerningValue("O", "W", -40, true);
    k.setKerningValue("T", "o", -60, true);
    std::list<ts::Pair> pairs = {ts::Pair("old", "pair", 1)};
    Raster::compactKerning(k, classes, pairs);
    std::set<std::tuple<std::string, std::string, double>> got;
    for (const ts::Pair& p : pairs)
        got.emplace(p.first, p.second, p.value);
    // O V stands for the whole classes; Q V and D V, whose members do not all kern W, for the
    // left class against V alone; O W for O against the right class.
    EXPECT_EQ(got, (std::set<std::tuple<std::string, std::string, double>>{
                       {":O", ":V", -40}, {":O", "V", -40}, {"O", ":V", -40}}));
    EXPECT_EQ(pairs.size(), 3u);
    EXPECT_EQ(k.pairs.size(), 1u); // only T o stays a glyph pair
    EXPECT_EQ(value(k, "T", "o"), -60);
    EXPECT_EQ(value(k, "Q", "V"), 0);

    // A value held by a minority of the class turns every member into a glyph pair.
    ts::Kerning m;
    m.setKerningValue("O", "V", -40, true);
    m.setKerningValue("Q", "V", -40, true);
    m.setKerningValue("D", "V", -10, true);
    Raster::compactKerning(m, classes, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.front().first, ":O");
    EXPECT_EQ(pairs.front().second, "V");
    EXPECT_EQ(m.pairs.size(), 3u);
    EXPECT_EQ(value(m, "D", "V"), -10);
    EXPECT_EQ(value(m, "O", "V"), -40);

    // All members alike against a glyph outside any right class: one class pair, no glyph pairs.
    ts::Kerning a;
    for (const char* l : {"O", "Q", "D"})
        a.setKerningValue(l, "T", -25, true);
    Raster::compactKerning(a, classes, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs.front().first, ":O");
    EXPECT_EQ(pairs.front().second, "T");
    EXPECT_TRUE(a.pairs.empty());

    // Without classes: the kerning becomes plain glyph pairs, groups expanded.
    ts::Kerning g;
    g.groups.addGroup("round", std::list<unsigned>{id("O"), id("Q")}, ts::KernLeft);
    g.setKerningValue(ts::KerningObject(ts::groupMode, id("round")), ts::KerningObject(ts::glyphMode, id("V")), -20,
                      true);
    Raster::compactKerning(g, {}, pairs);
    EXPECT_TRUE(pairs.empty());
    EXPECT_TRUE(g.groups.empty());
    EXPECT_EQ(g.pairs.size(), 2u);
    EXPECT_EQ(value(g, "Q", "V"), -20);

    // Counting: a class pair over 3 x 2 members adds the combinations without a value of their own.
    const std::list<ts::Pair> classPair = {ts::Pair(":O", ":V", -30), ts::Pair(":O", ":missing", -30),
                                           ts::Pair("T", "o", 0)};
    ts::Kerning none;
    EXPECT_EQ(Raster::countFlatKerning(none, classes, classPair), 6u);
    ts::Kerning full;
    for (const char* l : {"O", "Q", "D"})
        for (const char* r : {"V", "W"})
            full.setKerningValue(l, r, -5, true);
    EXPECT_EQ(Raster::countFlatKerning(full, classes, classPair), 6u);
    full.setKerningValue("D", "W", 0, true);
    EXPECT_EQ(Raster::countFlatKerning(full, classes, classPair), 6u);
}

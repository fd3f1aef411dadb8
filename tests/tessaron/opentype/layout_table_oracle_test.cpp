// Whole GSUB and GPOS tables against fontTools, OTS and HarfBuzz: fixture fonts and Debian fonts read
// by our reader, written by our writer, put back into the font and compared lookup by lookup.
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/LayoutBinWriter.h"
#include "tessaron/opentype/LpPair.h"

#include "layout_test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

using namespace layouttest;

namespace {

// The warnings of both tables are gathered in one list. The status starts at -1, so a result
// counts as accepted only after the sanitizer has returned 0.
struct RoundTrip {
    std::vector<std::string> warnings;
    std::string compare;
    std::string ots;
    int otsStatus = -1;
    std::string out;
};

// Reads GSUB and GPOS of the extracted tables in `dir`, writes them back, rebuilds the font. With
// `prune` the compiled data writes them (no unused lookups), else the writer alone.
RoundTrip roundTrip(const std::string& font, const std::string& face, const std::string& dir, const std::string& types,
                    bool prune = true)
{
    // Checks in this function are EXPECT and not ASSERT, because a fatal assertion cannot be used
    // in a function that returns a value. After a failure the remaining steps still run.
    RoundTrip r;
    run("mkdir -p " + dir);
    int status = -1;
    const std::string msg = py("extract " + font + " " + dir + " " + face, &status);
    EXPECT_EQ(status, 0) << msg;
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    for (const char* tag : {"GSUB", "GPOS"}) {
        const std::string bin = dir + "/" + tag + ".bin";
        // A font may have only one of the two tables; the other is then neither read nor written.
        if (!exists(bin))
            continue;
        const otl::TableType type = std::string(tag) == "GSUB" ? otl::GSUB : otl::GPOS;
        // A new object for each table keeps the lookups and warnings of GSUB out of the GPOS pass.
        otl::FeaBinData data(nullptr, nullptr);
        std::stringstream in(readFile(bin), std::ios::in | std::ios::binary);
        ot::Stream s(&in);
        EXPECT_TRUE(data.loadBinaryTable(&s, type, order));
        r.warnings.insert(r.warnings.end(), data.loadWarnings.begin(), data.loadWarnings.end());
        std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream w(&out);
        // The direct writer keeps every lookup, which the comparison lookup by lookup needs.
        // Pruning may remove lookups, so its result is judged by shaping.
        if (prune) {
            EXPECT_TRUE(data.writeBinaryTable(&w, type, order, true)) << tag;
        } else {
            otl::ot_bin_layout::LayoutBinWriter writer;
            EXPECT_TRUE(writer.go(data.table(type), &w, order)) << tag;
        }
        writeFile(dir + "/" + tag + ".out", out.str());
    }
    r.out = dir + "/out.ttf";
    const std::string rebuilt = py("rebuild " + font + " " + r.out + " " + dir + " " + face, &status);
    EXPECT_EQ(status, 0) << rebuilt;
    // The exit status is not kept here: callers compare the printed text, which is "OK" and a line
    // break on success.
    r.compare = py("compare " + font + " " + r.out + " " + types + " " + face);
    r.ots = run("ots-sanitize " + r.out, &r.otsStatus);
    return r;
}

// Prints glyph numbers instead of names, so equal output means the same glyph indices and
// positions. The text is put between single quotes for the shell and must not contain one itself.
std::string shape(const std::string& font, const std::string& text, const std::string& extra = "")
{
    return run("hb-shape --no-glyph-names " + extra + " " + font + " '" + text + "'");
}

// Contextual subtables are re-packed (one rule per subtable): they are compared through HarfBuzz.
const char* const kAll = "GSUB1,GSUB2,GSUB3,GSUB4,GPOS1,GPOS2,GPOS3,GPOS4,GPOS5,GPOS6";

} // namespace

TEST(LayoutTableOracle, FixtureTablesReadBackEqualInFontTools)
{
    const RoundTrip r = roundTrip(tableFixtures() + "/mix.ttf", "", tableFixtures() + "/mix.trip", std::string(kAll) + "+count");
    // The streamed part runs only when the check fails, that is when the list is not empty, so
    // front() always has an element.
    EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
    EXPECT_EQ(r.compare, "OK\n");
    EXPECT_EQ(r.otsStatus, 0) << r.ots;
    // Three texts with three sets of options give nine comparisons, covering the default features,
    // optional features with a language, and a script with another language.
    for (const char* text : {"fi AV VA TA", "FFI C G L N Q R", "AB"})
        for (const char* features : {"", "--features=ss01,cv01,aalt --language=de", "--language=tr --script=latn"})
            EXPECT_EQ(shape(tableFixtures() + "/mix.ttf", text, features), shape(r.out, text, features)) << text << features;
}

TEST(LayoutTableOracle, FeatureVariationsAreRead)
{
    const std::string dir = tableFixtures() + "/featvars";
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    otl::FeaBinData data(nullptr, nullptr);
    std::stringstream in(readFile(dir + "/GSUB.bin"), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    ASSERT_TRUE(data.loadBinaryTable(&s, otl::GSUB, order));
    ASSERT_NE(data.gsub.featureVariations, nullptr);
    const auto& records = *data.gsub.featureVariations;
    ASSERT_EQ(records.size(), 2u);
    // Records are keyed by the lower bound of their condition, so the test does not depend on
    // their order. Finding them by a double is exact because 0.5 and -1.0 have exact binary forms.
    std::map<double, std::map<std::string, std::string>> byMinimum;
    for (const otl::FeatureVariationsRecord& r : records) {
        ASSERT_EQ(r.conditions.size(), 1u);
        EXPECT_EQ(r.conditions[0].axisIndex, 0);
        std::map<std::string, std::string> subs;
        for (const auto& p : r.substitutions) {
            EXPECT_TRUE(p.second.isRclt);
            subs[p.first] = p.second.glyph;
        }
        byMinimum[r.conditions[0].minValue] = subs;
    }
    // Indexing a missing key inserts an empty map, so a record with another lower bound shows up
    // as a mismatch here.
    EXPECT_EQ(byMinimum[0.5], (std::map<std::string, std::string>{{"A", "B"}, {"C", "D"}}));
    EXPECT_EQ(byMinimum[-1.0], (std::map<std::string, std::string>{{"A", "E"}}));
    // The sum holds in either order of the records: upper bounds of 1.0 and -0.25 give 0.75. These
    // fractions are exact in binary, so plain equality works.
    EXPECT_EQ(records[0].conditions[0].maxValue + records[1].conditions[0].maxValue, 1.0 - 0.25);
}

TEST(LayoutTableOracle, DebianFontsReadAndWrittenBack)
{
    // The face is the index within a font collection and stays empty for a single font. Shaping
    // passes no index and hb-shape then takes face 0, so a collection has to be listed with face
    // 0.
    struct Case {
        const char* name;
        const char* path;
        const char* face;
        const char* text;
        const char* shapeOptions;
    } cases[] = {
        {"dejavu", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "", "office AVATAR Tyrol é̃ Ä фи́", ""},
        {"liberation", "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf", "", "office AVATAR Tyrol fi ffl", ""},
        {"noto", "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "", "office AVATAR Tyrol é̃ ệ а́", ""},
        {"arabic", "/usr/share/fonts/truetype/noto/NotoSansArabic-Regular.ttf", "", "بِسْمِ اللَّهِ الرَّحْمَٰنِ سلام عليكم لا", ""},
        {"inter", "/usr/share/fonts/opentype/inter/Inter-Regular.otf", "", "office AVATAR Tyrol 1/2 -> é", ""},
        {"cantarell", "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", "", "office AVATAR Tyrol é", ""},
        {"cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc", "0", "「漢字。」ー（）", "--direction=ttb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lookup by lookup as the writer wrote them; then as the compiled data writes them, without
        // the lookups no feature uses, through HarfBuzz.
        const std::string dir = tableFixtures() + "/" + c.name;
        const RoundTrip r = roundTrip(c.path, c.face, dir, kAll, false);
        EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
        EXPECT_EQ(r.compare, "OK\n");
        EXPECT_EQ(r.otsStatus, 0) << r.ots.substr(0, 2000);
        // The second trip has its own directory, since the font rebuilt by the first is still
        // shaped below and must not be overwritten. Its comparison text is not looked at.
        const RoundTrip pruned = roundTrip(c.path, c.face, dir + ".pruned", "none", true);
        EXPECT_EQ(pruned.otsStatus, 0) << pruned.ots.substr(0, 2000);
        if (*c.text) {
            EXPECT_EQ(shape(c.path, c.text, c.shapeOptions), shape(r.out, c.text, c.shapeOptions));
            EXPECT_EQ(shape(c.path, c.text, c.shapeOptions), shape(pruned.out, c.text, c.shapeOptions));
        }
    }
}

TEST(LayoutTableOracle, OverflowingKernFeatureGoesToExtensionLookupsAndDividedSubtables)
{
    const std::string base = fixtureDir() + "/big_base";
    const otl::GlyphOrder order = orderFromFile(base + ".glyphs");
    otl::FeaBinData data(nullptr, nullptr);
    otl::FeaturesData& gpos = data.gpos;
    // Lookup 1: 200 x 200 glyph pairs, every row different (no format fits 64 KB); lookups 2 and 3:
    // small pair subtables written after it, which the overflow puts behind extension subtables too.
    std::map<std::pair<std::string, std::string>, int> expected;
    // Adds one pair lookup and lists it under the kern feature of the default script and language.
    // The id is also part of the value, so equal positions in different lookups differ: the first
    // pair of lookup 1 gets -1 - 1 = -2, that of lookup 2 gets -3.
    auto pairLookup = [&](int32_t id, int firsts, int seconds, int start) {
        otl::Lookup* l = gpos.lookupsTable.createLookup(id);
        l->tableType = otl::GPOS;
        l->lookupType = otl::GPosPair;
        auto* p = new otl::LpPair(&gpos.lookupsTable.namedCoverages, 1);
        for (int i = 0; i < firsts; ++i)
            for (int j = 0; j < seconds; ++j) {
                char a[8], b[8];
                std::snprintf(a, sizeof a, "g%03d", start + i);
                std::snprintf(b, sizeof b, "g%03d", 300 + j);
                const int v = -1 - (i * 7 + j * 13 + id) % 300;
                otl::GPosValue left;
                left.xAdvance = int16_t(v);
                p->format1->pairs.emplace_back(otl::_names.id(a), otl::_names.id(b), left, otl::GPosValue());
                // emplace would keep the first value of a repeated pair, but none repeats: the
                // three calls use first glyphs 0 to 199, 200 to 202 and 250 to 251.
                expected.emplace(std::make_pair(std::string(a), std::string(b)), v);
            }
        // The lookup takes the raw pointer; this test does not delete it.
        l->addSubtable(p);
        otl::Language& dflt = gpos.scripts.createNew(ot::Tag("DFLT")).languages[ot::Tag("dflt")];
        dflt.tag = ot::Tag("dflt");
        otl::FeatureTable& kern = dflt.features[ot::Tag("kern")];
        kern.tag = ot::Tag("kern");
        kern.lookups.push_back(id);
    };
    pairLookup(1, 200, 200, 0);
    pairLookup(2, 3, 3, 200);
    pairLookup(3, 2, 2, 250);

    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream w(&out);
    ASSERT_TRUE(data.writeBinaryTable(&w, otl::GPOS, order, false));
    // The stored data is untouched: the division happened on a copy.
    EXPECT_EQ(gpos.lookupsTable.get(1)->subtables.size(), 1u);
    const std::string bytes = out.str();
    const std::vector<uint16_t> table = words(bytes);
    // The fifth 16-bit word of the GPOS header is the offset of the lookup list in bytes. Halving
    // it gives an index into the words.
    const uint16_t list = table[4] / 2;
    // The list begins with its count. It stays at 3 because the large lookup is divided into more
    // subtables and not into more lookups.
    ASSERT_EQ(table[list], 3);
    for (int i = 0; i < 3; ++i) {
        // Offsets in the list count from the start of the list itself: an offset of 8 bytes leads
        // to the word at list + 4.
        const uint16_t lookup = uint16_t(list + table[list + 1 + i] / 2);
        // The first word of a lookup is its type, and 9 is extension positioning, whose 32-bit
        // offsets reach subtables beyond 64 KB.
        EXPECT_EQ(table[lookup], 9) << "lookup " << i;
        // A lookup starts with type, flag and subtable count, so the third word tells how many
        // pieces the large subtable became.
        if (i == 0)
            EXPECT_GE(table[lookup + 2], 2) << "divided";
    }
    const std::string dir = tableFixtures() + "/overflow";
    run("mkdir -p " + dir);
    writeFile(dir + "/GPOS.out", bytes);
    int status = -1;
    const std::string rebuilt = py("rebuild " + base + ".ttf " + dir + "/out.ttf " + dir, &status);
    ASSERT_EQ(status, 0) << rebuilt;
    // Keys are glyph names as the tool prints them, matching those built in the lambda.
    std::map<std::pair<std::string, std::string>, int> back;
    for (const std::string& l : lines(py("readpairs " + dir + "/out.ttf"))) {
        std::istringstream in(l);
        std::string a, b;
        int v;
        // Pairs read back as zero carry no kerning. As every stored value is negative, skipping
        // them cannot hide a lost pair.
        if (in >> a >> b >> v && v != 0)
            back[{a, b}] = v;
    }
    EXPECT_EQ(back.size(), expected.size());
    EXPECT_TRUE(back == expected);
    const std::string ots = run("ots-sanitize " + dir + "/out.ttf", &status);
    EXPECT_EQ(status, 0) << ots;
}

TEST(LayoutTableOracle, GlyphDefinitionDataTravelsWithTheCompiledData)
{
    const std::string dir = tableFixtures() + "/mix";
    ASSERT_TRUE(exists(dir + "/GDEF.bin"));
    const otl::GlyphOrder order = orderFromFile(dir + "/glyphs");
    otl::FeaBinData data(nullptr, nullptr);
    EXPECT_FALSE(data.hasTable(otl::GDEF));
    std::stringstream in(readFile(dir + "/GDEF.bin"), std::ios::in | std::ios::binary);
    ot::Stream s(&in);
    ASSERT_TRUE(data.loadBinaryTable(&s, otl::GDEF, order));
    EXPECT_TRUE(data.hasTable(otl::GDEF));
    EXPECT_FALSE(data.empty());
    // The coverages refer to the glyph definitions by pointer, and it has to be the object's own
    // table.
    EXPECT_EQ(data.namedCoverages.gdef, data.gdef);
    // Without a font there is nothing to merge the glyph information with: no GDEF is written.
    std::stringstream out(std::ios::in | std::ios::out | std::ios::binary);
    ot::Stream w(&out);
    EXPECT_FALSE(data.writeBinaryTable(&w, otl::GDEF, order, true));

    otl::FeaBinData copy(nullptr, nullptr);
    // Assignment must make a separate table and point the copy's coverages at it. If they kept the
    // source's pointer, deleting the source's table below would leave them pointing at data they
    // do not own.
    copy = data;
    EXPECT_TRUE(copy.hasTable(otl::GDEF));
    EXPECT_NE(copy.gdef, data.gdef);
    EXPECT_EQ(copy.namedCoverages.gdef, copy.gdef);
    // Deleting from the source while the copy keeps its table shows that the two share nothing
    // here.
    data.deleteTable(otl::GDEF);
    EXPECT_FALSE(data.hasTable(otl::GDEF));
    EXPECT_TRUE(copy.hasTable(otl::GDEF));
    copy.clear();
    EXPECT_TRUE(copy.empty());
}

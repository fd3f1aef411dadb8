// The reader's layout steps over real fonts against fontTools: kerning from the kern feature (per
// master in variable fonts) or the kern table, feature text, stored tables, feature variations.
#include "sfnt_test_util.h"

#include "../fresh_package.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/support/Strings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <map>
#include <sstream>

using namespace sfnttest;

namespace {

// Both fonts must be installed at these paths, because the tests assert that the read succeeds.
// Liberation Sans serves the kerning tests since it has its kerning twice, in a GPOS kern feature
// and in a kern table.
char const* const kLiberation = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
char const* const kInterVariable = "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";

// The stream and the parser are local, so whatever a test looks at afterwards has to have been put
// into the package by then. If validate() refuses the file, go() is not run.
bool readFont(std::string const& path, ts::Package& p, ot::Parser::Settings const& s)
{
    std::ifstream is(path, std::ios::binary);
    ot::Parser parser(p, &is, 0, 0);
    return parser.validate() && parser.go(s);
}

// The kerning's glyph pairs as "left right value" lines of glyph indices, sorted.
std::string kerningLines(ts::Font& font, ts::Kerning const& k)
{
    // Kerning pairs carry name identifiers, while fontTools works with glyph order. This map turns
    // an identifier into the glyph's position in font.glyphs, the number that both sides can
    // compare.
    std::map<unsigned, int> index;
    int i = 0;
    for (ts::Glyph* g : font.glyphs) index[g->nameID] = i++;
    std::vector<ts::KerningIDPair> pairs;
    k.getGlyphPairs(pairs);
    std::vector<std::string> lines;
    // A pair with a side that belongs to no glyph is dropped. Testing with count() first also
    // keeps operator[] from inserting index 0 for an unknown identifier. Zero values are not
    // filtered here, although the fontTools script drops them.
    for (auto const& p : pairs)
        if (index.count(p.left) && index.count(p.right))
            lines.push_back(std::to_string(index[p.left]) + " " + std::to_string(index[p.right]) + " " +
                            std::to_string(int(p.value)));
    // The order is that of text, not of numbers: "10 2 -5" comes before "9 1 3". The Python side
    // sorts finished strings too, so both lists have the same order.
    std::sort(lines.begin(), lines.end());
    std::string out;
    for (auto const& l : lines) out += l + "\n";
    return out;
}

// fontTools' pairs of the kern feature's format 1 pair subtables (the first value of a pair wins,
// as it does in a lookup), or of the kern table, as sorted "left right value" lines. Right-to-left
// pairs (a right-to-left lookup, or a first value that also moves the glyph) are kept in the
// order the kerning keeps them: swapped.
std::string fontToolsKerning(std::string const& path, bool table)
{
    // The table argument is pasted into the script as a Python literal and selects the branch; the
    // path travels as sys.argv[1]. In the feature branch a lookup listed by several kern records
    // is visited once, and setdefault keeps the first value of a pair. With lookup flag bit 1 set,
    // a pair of glyphs 5 and 9 is recorded as 9 and 5.
    return runPython("import sys\n"
                     "from fontTools.ttLib import TTFont\n"
                     "f = TTFont(sys.argv[1]); order = {n: i for i, n in enumerate(f.getGlyphOrder())}\n"
                     "pairs = {}\n"
                     "if " + std::string(table ? "True" : "False") + ":\n"
                     "    for s in f['kern'].kernTables:\n"
                     "        for (l, r), v in s.kernTable.items(): pairs[(order[l], order[r])] = v\n"
                     "else:\n"
                     "    g = f['GPOS'].table; seen = set()\n"
                     "    for fr in g.FeatureList.FeatureRecord:\n"
                     "        if fr.FeatureTag != 'kern': continue\n"
                     "        for i in fr.Feature.LookupListIndex:\n"
                     "            if i in seen: continue\n"
                     "            seen.add(i)\n"
                     "            for s in g.LookupList.Lookup[i].SubTable:\n"
                     "                if s.Format != 1: continue\n"
                     "                for l, ps in zip(s.Coverage.glyphs, s.PairSet):\n"
                     "                    for r in ps.PairValueRecord:\n"
                     "                        v = getattr(r.Value1, 'XAdvance', 0) if r.Value1 else 0\n"
                     "                        key = (order[l], order[r.SecondGlyph])\n"
                     "                        if (g.LookupList.Lookup[i].LookupFlag & 1) or getattr(r.Value1, 'XPlacement', 0):\n"
                     "                            key = key[::-1]\n"
                     "                        pairs.setdefault(key, v)\n"
                     "lines = sorted('%d %d %d' % (l, r, v) for (l, r), v in pairs.items() if v)\n"
                     "print(''.join(x + '\\n' for x in lines), end='')\n",
                     path);
}

} // namespace

TEST(ParserLayout, KerningFromTheKernFeatureOrTheKernTable)
{
    // Both sources are switched on, so the comparison below also shows that the feature wins over
    // the kern table when the two are available.
    ot::Parser::Settings feature;
    feature.featuresDecompile = true;
    feature.readKerningFromFeature = true;
    feature.readKerningFromTable = true;
    testpkg::FreshPackage a;
    ASSERT_TRUE(readFont(kLiberation, *a.package, feature));
    std::string const fromFeature = fontToolsKerning(kLiberation, false);
    // Guards against an empty comparison: if the script found no pairs, two empty lists would
    // agree. There is one newline per pair.
    ASSERT_GT(std::count(fromFeature.begin(), fromFeature.end(), '\n'), 500);
    expectSameLines(kerningLines(a.font(), a.font().kerning), fromFeature, "kern feature");

    // Without decompiled layout there is no kern feature to read: the kern table gives the kerning.
    ot::Parser::Settings table = feature;
    table.featuresDecompile = false;
    table.featuresStore = true;
    testpkg::FreshPackage b;
    ASSERT_TRUE(readFont(kLiberation, *b.package, table));
    expectSameLines(kerningLines(b.font(), b.font().kerning), fontToolsKerning(kLiberation, true), "kern table");
    EXPECT_FALSE(b.font().hasFeaBinary());
    // The binary layout tables are still kept for writing back.
    EXPECT_TRUE(b.font().tables.count("GPOS"));
    EXPECT_TRUE(b.font().tables.count("GSUB"));

    // Default settings ask for no kerning from either source, so the result must be empty even
    // though this font has both.
    ot::Parser::Settings none;
    testpkg::FreshPackage c;
    ASSERT_TRUE(readFont(kLiberation, *c.package, none));
    EXPECT_EQ(kerningLines(c.font(), c.font().kerning), "");
}

TEST(ParserLayout, FeatureTextHoldsTheFontsFeatures)
{
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    testpkg::FreshPackage p;
    ASSERT_TRUE(readFont(kLiberation, *p.package, s));
    ASSERT_TRUE(p.font().hasFeaBinary());
    // This is a reference into the font's layout data, so the package has to stay alive while the
    // text is searched.
    std::string const& text = p.font().getLayoutFea()->storedFeaText();
    // Tags are made unique within GSUB and within GPOS but not across them, so a tag found in both
    // tables is printed and checked twice.
    std::string const tags = runPython("import sys\n"
                                       "from fontTools.ttLib import TTFont\n"
                                       "f = TTFont(sys.argv[1])\n"
                                       "for t in ('GSUB', 'GPOS'):\n"
                                       "    for tag in sorted({r.FeatureTag for r in f[t].table.FeatureList.FeatureRecord}): print(tag)\n",
                                       kLiberation);
    std::istringstream in(tags);
    int n = 0;
    for (std::string tag; std::getline(in, tag); ++n)
        EXPECT_NE(text.find("feature " + tag), std::string::npos) << tag;
    // With no output from the script the loop would check nothing and pass, so a minimum number of
    // tags is required.
    EXPECT_GT(n, 3);
}

TEST(ParserLayout, VariableFontKerningPerMaster)
{
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    s.readKerningFromFeature = true;
    testpkg::FreshPackage p;
    ASSERT_TRUE(readFont(kInterVariable, *p.package, s));
    ts::Font& f = p.font();
    size_t const masters = p.style().axes.masters.size();
    ASSERT_GE(masters, 2u);
    // There must be one kerning per master, which is what lets the loop below index masterKernings
    // by master number.
    ASSERT_EQ(f.masterKernings.size(), masters);
    // The first master's kerning is the reference: the font's plain kerning must equal it, and at
    // least one later master must differ from it.
    std::string const first = kerningLines(f, f.masterKernings.front());
    EXPECT_GT(std::count(first.begin(), first.end(), '\n'), 1000);
    EXPECT_EQ(kerningLines(f, f.kerning), first);
    // Masters away from the default have values of their own.
    bool differs = false;
    // Once a difference is found, the short circuit skips building the lines of the remaining
    // masters.
    for (size_t i = 1; i < masters; ++i) differs = differs || kerningLines(f, f.masterKernings[i]) != first;
    EXPECT_TRUE(differs);
}

TEST(ParserLayout, StoredTablesAreTheFilesBytes)
{
    // The reader's raw bytes are printed rather than tables recompiled by fontTools, so the
    // comparison is with what the file holds.
    std::string const all = runPython("import sys\n"
                                      "from fontTools.ttLib import TTFont\n"
                                      "f = TTFont(sys.argv[1])\n"
                                      "for t in sorted(f.reader.keys()): print(t, f.reader[t].hex())\n",
                                      kInterVariable);
    std::map<std::string, std::string> expected;
    std::istringstream in(all);
    // Fixed columns are used because a tag is four characters wide and may end in a space, as "cvt
    // " does. For "name 0006" the key is "name" and the value starts at column 5, after the
    // separator.
    for (std::string line; std::getline(in, line);) expected[line.substr(0, 4)] = line.substr(5);
    ASSERT_TRUE(expected.count("name"));

    // A case pairs the tables asked to be excluded with those that must really be missing
    // afterwards. Tables not listed in absent must be stored byte for byte, so the two sets differ
    // where the reader overrides the request.
    struct Case {
        std::map<std::string, bool> excluded;
        std::set<std::string> absent;
    } const cases[] = {
        {{}, {}},
        {{{"gvar", true}, {"GPOS", true}}, {"gvar", "GPOS"}},
        // A variable font keeps its name table unless fvar goes too.
        {{{"name", true}}, {}},
        {{{"name", true}, {"fvar", true}}, {"name", "fvar"}},
    };
    for (auto const& c : cases) {
        ot::Parser::Settings s;
        s.featuresStore = false;
        s.decompileTables = true;
        s.excludeTables = c.excluded;
        testpkg::FreshPackage p;
        ASSERT_TRUE(readFont(kInterVariable, *p.package, s));
        for (auto const& e : expected) {
            auto it = p.font().tables.find(e.first);
            if (c.absent.count(e.first)) {
                EXPECT_EQ(it, p.font().tables.end()) << e.first;
                continue;
            }
            // ASSERT leaves the test here, which matters because the next line dereferences the
            // iterator.
            ASSERT_NE(it, p.font().tables.end()) << e.first;
            EXPECT_EQ(hex(it->second), e.second) << e.first;
        }
    }
}

TEST(ParserLayout, FeatureVariationsBecomeTagsOfTheSubstitutes)
{
    // Inter with rules added by fontTools: above the middle of the weight axis a becomes b, below it
    // the parenthesis takes its capital form.
    std::string const out = std::string(testing::TempDir()) + "inter_rvrn_" + std::to_string(::getpid()) + ".ttf";
    // Source and target share one argument, joined by a comma and split again in the script, so
    // neither path may contain a comma. The rule ranges are normalized coordinates, where 0 is the
    // axis default and -1 and 1 are its ends.
    std::string const made = runPython("import sys\n"
                                       "from fontTools.ttLib import TTFont\n"
                                       "from fontTools.varLib.featureVars import addFeatureVariations\n"
                                       "f = TTFont(sys.argv[1].split(',')[0])\n"
                                       "addFeatureVariations(f, [([{'wght': (0.5, 1.0)}], {'uni0061': 'uni0062'}),\n"
                                       "                         ([{'wght': (-1.0, -0.5)}], {'uni0028': 'uni0028.case'})])\n"
                                       "f.save(sys.argv[1].split(',')[1])\n"
                                       "a = f['fvar'].axes[0]\n"
                                       "print(a.axisTag, a.minValue, a.defaultValue, a.maxValue)\n",
                                       std::string(kInterVariable) + "," + out);
    // rfind with position 0 is a prefix test. It shows that the script reached its last line and
    // that the first axis is weight, on which the use of axes[0] below depends.
    ASSERT_EQ(made.rfind("wght", 0), 0u) << made;
    ot::Parser::Settings s;
    s.featuresDecompile = true;
    testpkg::FreshPackage p;
    ASSERT_TRUE(readFont(out, *p.package, s));
    std::remove(out.c_str());
    ts::Axes const& axes = p.style().axes;
    ASSERT_FALSE(axes.axes.empty());
    ts::Axis const& w = axes.axes[0];
    // Tags hold design values, not normalized ones, so the bound is mapped through the axis and
    // rounded to two decimals: 612.3456 would become 612.35 before it is formatted.
    auto design = [&](double n) { return ts::__vv(std::round(w.value(n) * 100) / 100, 0); };
    ts::Glyph* b = p.font().findName("uni0062");
    ts::Glyph* tf = p.font().findName("uni0028.case");
    ASSERT_NE(b, nullptr);
    ASSERT_NE(tf, nullptr);
    // uni0062 does not start with "uni0061.": its tag names the source; uni0028.case does.
    EXPECT_EQ(b->tags.count("uni0061~" + design(0.5) + "<" + w.shortName), 1u) << b->tags.size();
    // This rule runs from the low end of the axis, so its tag has just the upper bound, to the
    // right of the axis name. The rule from 0.5 to 1.0 ends at the high end and has just the lower
    // bound, to the left.
    EXPECT_EQ(tf->tags.count("~" + w.shortName + "<" + design(-0.5)), 1u);
}

TEST(ParserLayout, StoredTablesNeverRunPastTheFile)
{
    // The table that lies last in DejaVu Sans is given a length past the end of the file.
    std::string data = readFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    ASSERT_GT(data.size(), 1000u);
    // An sfnt file has its table count at byte 4 and 16-byte records from byte 12, with the offset
    // at +8 and the length at +12 of a record. Record 2 therefore starts at byte 44.
    unsigned const count = get16(data, 4);
    size_t last = 0;
    uint32_t lastOffset = 0;
    for (unsigned i = 0; i < count; ++i) {
        size_t const entry = 12 + 16 * size_t(i);
        if (get32(data, entry + 8) >= lastOffset) {
            lastOffset = get32(data, entry + 8);
            last = entry;
        }
    }
    // The table now ends 64 bytes past the data. With 1000 bytes and an offset of 900 the length
    // becomes 164 and the end 1064. The last table is chosen so that its start still lies inside
    // the file.
    put32(data, last + 12, uint32_t(data.size() - lastOffset + 64));
    ot::Parser::Settings s;
    s.decompileTables = true;
    testpkg::FreshPackage p;
    std::istringstream is(data);
    ot::Parser parser(*p.package, &is, 0, 0);
    // The log is captured to keep the test output quiet and its text is not checked. The result
    // goes into a variable so that the capture ends before any expectation reports.
    testing::internal::CaptureStderr();
    bool const read = parser.go(s);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(read);
    // Other tables may remain from before the failure; what must not be there is the damaged one,
    // whose tag is the first four bytes of its record.
    for (auto const& t : p.font().tables) EXPECT_NE(t.first, data.substr(last, 4)) << "a short copy was kept";
}

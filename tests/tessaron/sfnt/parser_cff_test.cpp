// The reader driver over fonts with CFF and CFF2 outlines: glyphs against fontTools, the hinting
// record and style values from the table, master layers of a variable font, broken tables.
#include "sfnt_test_util.h"
#include <unistd.h>
#include "tessaron/sfnt/cff/cff_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <sstream>

using namespace sfnttest;

namespace {

std::string const kCantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
std::string const kInter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
std::string const kCjk = "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc";
std::string const kVariable = std::string(ORVANTA_TEST_DATA_DIR) + "/cff/variable-wght.otf";

// The package must hold its own references to the style and the font, because remove() gives up
// the ones made here and the tests go on using both through the package.
std::unique_ptr<ts::Package> newPackage()
{
    ts::Style* s = new ts::Style;
    ts::Font* f = new ts::Font;
    auto p = std::make_unique<ts::Package>(s, f);
    s->remove();
    f->remove();
    return p;
}

// Owns the package, so glyph, layer and style pointers taken from it are valid only while this
// object lives. The package is made before any reading starts, since the parser fills an existing
// one.
struct Read {
    std::unique_ptr<ts::Package> package = newPackage();
    bool ok = false;
    bool cff = false;
};

// offset is where the font's own header starts in the stream, which is 0 for a single font and
// something else for a member of a collection. cff() is asked after go, when the tables have been
// looked at. Returning the result moves the pointer only, so the package stays at its address.
Read readStream(std::istream& in, uint32_t offset, ot::Parser::Settings const& settings = {})
{
    Read r;
    ot::Parser parser(*r.package, &in, offset, 0);
    r.ok = parser.go(settings);
    r.cff = parser.cff();
    return r;
}

// The stream closes when this returns, so whatever the tests look at later must already be in the
// package.
Read readFont(std::string const& path, int number = 0, ot::Parser::Settings const& settings = {})
{
    std::ifstream in(path, std::ios::binary);
    return readStream(in, cfftest::memberOffset(path, number), settings);
}

// step thins out the comparison for large fonts: with 397, glyphs 0, 397, 794 and so on are
// compared.
struct FontCase {
    std::string path;
    int number;
    unsigned step;
};

// googletest finds this through the parameter's namespace and uses it to describe the failing
// case, so it has to stay next to FontCase.
void PrintTo(FontCase const& c, std::ostream* os) { *os << c.path << " #" << c.number; }

class ParserReadsCffFonts : public testing::TestWithParam<FontCase> {};

TEST_P(ParserReadsCffFonts, GlyphsMatchFontTools)
{
    FontCase const& c = GetParam();
    ot::Parser::Settings settings;
    // CID names stay as the table gives them, so that they can be compared.
    settings.renameCID = false;
    Read r = readFont(c.path, c.number, settings);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.cff);
    std::vector<ts::Glyph*> const glyphs(r.package->font->glyphs.begin(), r.package->font->glyphs.end());
    // The glyph count is compared before the outlines, so that an index means the same glyph on
    // both sides. print ends its output with a newline, hence the one added to our number.
    std::string count = python("from fontTools.ttLib import TTFont\n"
                               "print(len(TTFont('" + c.path + "', fontNumber=" + std::to_string(c.number) +
                               ", lazy=True).getGlyphOrder()))\n");
    ASSERT_EQ(std::to_string(glyphs.size()) + "\n", count);
    std::string ours;
    // Both sides must visit the same indices: this loop and the --step option use the same number
    // and start at glyph 0. The dumps are joined and compared at once, which keeps it to a single
    // Python run per font.
    for (unsigned i = 0; i < glyphs.size(); i += c.step) {
        EXPECT_EQ(glyphs[i]->index, int(i));
        ours += cfftest::dump(*glyphs[i], i, "Body");
    }
    // Only fontTools' side goes through normaliseCidNames; our names are compared as the parser
    // left them.
    std::string theirs = cfftest::normaliseCidNames(cfftest::fontToolsDump(
        c.path, "--number " + std::to_string(c.number) + " --step " + std::to_string(c.step)));
    expectSameLines(ours, theirs, c.path);
}

INSTANTIATE_TEST_SUITE_P(Fonts, ParserReadsCffFonts,
                         testing::Values(FontCase{kCantarell, 0, 1}, FontCase{kInter, 0, 5},
                                         FontCase{kCjk, 0, 397}));

TEST(ParserCff, HintingRecordAndStyleValuesComeFromTheTable)
{
    Read r = readFont(kCantarell);
    ASSERT_TRUE(r.ok);
    // Opens the CFF table on its own, without the parser, as the reference for what the parser has
    // to carry over into the font and the style.
    cfftest::OpenFont table(kCantarell);
    ASSERT_NE(table.cff, nullptr);
    ts::Font const& f = *r.package->font;
    // Together with the size check below, this makes sure that both zone lists have an element 0
    // to compare.
    ASSERT_FALSE(table.cff->hinting.t1zones.empty());
    ASSERT_EQ(f.hinting.t1zones.size(), table.cff->hinting.t1zones.size());
    EXPECT_EQ(f.hinting.t1zones[0].position, table.cff->hinting.t1zones[0].position);
    EXPECT_EQ(f.hinting.stemV, table.cff->hinting.stemV);
    EXPECT_EQ(f.hinting.blueScale, table.cff->hinting.blueScale);
    // Hinting per master belongs to variable fonts; a font with a single master keeps its record
    // in font->hinting alone.
    EXPECT_TRUE(f.masterHintings.empty());
    // The Top DICT strings fill the names dictionary, where the name table's own entries win:
    // this font's Notice lost its brackets and slashes, its name-table copyright has them.
    ts::StyleNames const& names = r.package->style->names;
    ASSERT_FALSE(table.cff->names.dict.empty());
    // Only the presence of each key and a non-empty value are checked. Equal values cannot be
    // asked for, because an entry of the name table replaces the one from the Top DICT.
    for (auto const& e : table.cff->names.dict) {
        auto it = names.dict.find(e.first);
        ASSERT_NE(it, names.dict.end()) << e.first;
        EXPECT_FALSE(it->second.empty()) << e.first;
    }
    EXPECT_NE(names.dict.at("copyright").find("(https://"), std::string::npos);
    EXPECT_FALSE(names.tfn.empty());
}

TEST(ParserCff, CidCollectionMemberKeepsGeneratedNamesUnique)
{
    // Uses the default settings, under which CID names are replaced, unlike the comparison with
    // fontTools above.
    Read r = readFont(kCjk, 0);
    ASSERT_TRUE(r.ok);
    std::vector<ts::Glyph*> const glyphs(r.package->font->glyphs.begin(), r.package->font->glyphs.end());
    ASSERT_GT(glyphs.size(), 60000u);
    EXPECT_EQ(glyphs[0]->name, ".notdef");
    std::set<std::string> names;
    size_t cidNames = 0;
    for (ts::Glyph const* g : glyphs) {
        ASSERT_FALSE(g->name.empty());
        // insert reports false in second when the name is already there, so the first repeated
        // name is shown with the failure.
        EXPECT_TRUE(names.insert(g->name).second) << g->name;
        // A digit has to follow the prefix, so that \"cid00017\" counts and a name like \"cider\"
        // does not. The cast is needed because isdigit is undefined for negative char values.
        if (g->name.rfind("cid", 0) == 0 && g->name.size() > 3 && std::isdigit(static_cast<unsigned char>(g->name[3])))
            ++cidNames;
    }
    // renameCID replaces every "cid" name by a generated one.
    EXPECT_EQ(cidNames, 0u);
    EXPECT_FALSE(r.package->font->hinting.t1zones.empty());
}

TEST(ParserCff, VariableCff2OpensWithItsMasterLayers)
{
    Read r = readFont(kVariable);
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(r.cff);
    std::vector<ts::Glyph*> const glyphs(r.package->font->glyphs.begin(), r.package->font->glyphs.end());
    ASSERT_EQ(glyphs.size(), 5u);
    EXPECT_EQ(glyphs[1]->name, "A");
    // One hinting record per master: the default and two regions.
    EXPECT_EQ(r.package->font->masterHintings.size(), 3u);
    cfftest::OpenFont table(kVariable);
    ASSERT_NE(table.cff, nullptr);
    for (size_t i = 0; i < glyphs.size(); ++i) {
        ts::TessaronData const* ours = glyphs[i]->tsData();
        ts::TessaronData const* theirs = table.cff->glyphs[i]->tsData();
        ASSERT_NE(ours, nullptr);
        ASSERT_EQ(ours->layers.size(), 3u) << glyphs[i]->name;
        // The two layer lists are walked in step, so the order of the layers is checked along with
        // their names and outlines.
        auto a = ours->layers.begin();
        for (auto b = theirs->layers.begin(); b != theirs->layers.end(); ++a, ++b) {
            EXPECT_EQ(a->name, b->name);
            EXPECT_EQ(cfftest::dump(*glyphs[i], i, a->name), cfftest::dump(*table.cff->glyphs[i], i, b->name));
        }
    }
    // Masters at weight 900 and 500 against fontTools' instances.
    auto const& layers = glyphs[1]->tsData()->layers;
    // Layers stand in the order default, first region, second region, not in order of weight: 100,
    // then 900, then 500. Each one must equal what fontTools draws when the font is set to that
    // weight, which shows that the region deltas were added to the default outline.
    std::vector<std::pair<std::string, std::string>> masters = {
        {layers.front().name, "100"}, {std::next(layers.begin())->name, "900"}, {layers.back().name, "500"}};
    for (auto const& [layer, weight] : masters)
        EXPECT_EQ(cfftest::dump(*glyphs[1], 1, layer), cfftest::fontToolsDump(kVariable, "--first 1 --count 1 --location wght=" + weight))
            << weight;
}

// The masters of a CFF2 font are defined in fvar's axes at the regions' peaks and take readable
// style names, from STAT's axis values when the font has them (STAT added by fontTools).
TEST(ParserCff, VariableCff2MastersAreNamedFromTheirAxes)
{
    // The process number in the name keeps test processes that run at the same time from
    // overwriting each other's file.
    std::string const withStat = testing::TempDir() + std::to_string(::getpid()) + "_cff2stat.otf";
    runPython("import sys\nfrom fontTools.ttLib import TTFont\nfrom fontTools.otlLib.builder import buildStatTable\n"
              "f = TTFont(sys.argv[1])\n"
              "buildStatTable(f, [dict(tag='wght', name='Weight', values=[\n"
              "    dict(value=100, name='Hairline'), dict(value=500, name='Mid'), dict(value=900, name='Heavy')])])\n"
              "f.save(sys.argv[2])\n",
              kVariable + " " + withStat);
    struct Case {
        std::string path;
        // The regions peak at 900 and then at 500, so the heaviest name comes second. Without STAT
        // the names follow from the weights 100, 900 and 500; with it, the names given to those
        // same values take their place.
        std::vector<std::string> names; // default master first, then one per region
    } const cases[] = {
        {kVariable, {"Thin", "Black", "Medium"}},
        {withStat, {"Hairline", "Heavy", "Mid"}},
    };
    for (Case const& c : cases) {
        Read r = readFont(c.path);
        ASSERT_TRUE(r.ok) << c.path;
        // Goes through all glyphs, .notdef included, because each one carries its own list of
        // layers and all the lists have to agree.
        for (ts::Glyph const* g : r.package->font->glyphs) {
            ts::TessaronData const* d = g->tsData();
            ASSERT_NE(d, nullptr);
            std::vector<std::string> names;
            for (ts::Layer const& l : d->layers) names.push_back(l.name);
            EXPECT_EQ(names, c.names) << c.path << " " << g->name;
        }
    }
    std::remove(withStat.c_str());
}

// A CFF2 font's design space reaches the style as a TrueType variable font's does: fontTools'
// axes and named instances, the masters the glyphs have layers of, one record per master.
TEST(ParserCff, VariableCff2StyleTakesTheDesignSpace)
{
    std::string const twoAxes = testing::TempDir() + std::to_string(::getpid()) + "_cff2axes.otf";
    // The regions peak at the wght maximum and the wdth minimum, which makes three masters with
    // the default. In A, \"100, 80, -30, 1, 'blend'\" stands for one value: 100 by default, 100 +
    // 80 = 180 at weight 900 and 100 - 30 = 70 at width 75. B has no blend and looks the same in
    // all masters.
    std::string const made = python(
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.misc.psCharStrings import T2CharString\n"
        "fb = FontBuilder(1000, isTTF=False)\n"
        "fb.setupGlyphOrder(['.notdef', 'A', 'B'])\n"
        "fb.setupCharacterMap({65: 'A', 66: 'B'})\n"
        "fb.setupNameTable({'familyName': 'Two Axes', 'styleName': 'Regular'})\n"
        "fb.setupFvar([('wght', 100, 400, 900, 'Weight'), ('wdth', 75, 100, 125, 'Width')],\n"
        "             [dict(location=dict(wght=700, wdth=100), stylename='Bold'),\n"
        "              dict(location=dict(wght=400, wdth=75), stylename='Condensed'),\n"
        "              dict(location=dict(wght=900, wdth=75), stylename='Condensed Black')])\n"
        "cs = {'.notdef': [],\n"
        "      'A': [100, 0, 'rmoveto', 100, 80, -30, 1, 'blend', 0, 'rlineto', 0, 700, 'rlineto',\n"
        "            -100, -80, 30, 1, 'blend', 0, 'rlineto'],\n"
        "      'B': [50, 50, 'rmoveto', 400, 0, 'rlineto', -200, 350, 'rlineto']}\n"
        "fb.setupCFF2({k: T2CharString(program=v) for k, v in cs.items()},\n"
        "             regions=[{'wght': (0, 1.0, 1.0)}, {'wdth': (-1.0, -1.0, 0)}])\n"
        "fb.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (300, 100), 'B': (500, 50)})\n"
        "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
        "fb.setupOS2()\n"
        "fb.setupPost()\n"
        "fb.save('" + twoAxes + "')\n"
        "print('ok')\n");
    // The script prints this only after saving, so a failure inside it stops the test here and not
    // later at a missing file.
    ASSERT_EQ(made, "ok\n");
    for (std::string const& path : {kVariable, twoAxes}) {
        std::string const expected = python(
            "from fontTools.ttLib import TTFont\n"
            "f = TTFont('" + path + "')\n"
            "for a in f['fvar'].axes:\n"
            "    print('axis %s %g %g %g' % (a.axisTag, a.minValue, a.defaultValue, a.maxValue))\n"
            "for i in f['fvar'].instances:\n"
            "    print('instance %s %s' % (f['name'].getDebugName(i.subfamilyNameID),\n"
            "          ' '.join('%g' % i.coordinates[a.axisTag] for a in f['fvar'].axes)))\n");
        ASSERT_FALSE(expected.empty()) << path;
        Read r = readFont(path);
        ASSERT_TRUE(r.ok) << path;
        ts::Style const& style = *r.package->style;
        ts::Axes const& axes = style.axes;
        // A stream's default number format and %g both use up to six significant digits, so equal
        // values give equal text.
        std::ostringstream got;
        for (ts::Axis const& a : axes.axes)
            got << "axis " << a.type << ' ' << a.minValue << ' ' << a.defaultValue << ' ' << a.maxValue << '\n';
        for (ts::Instance const& i : axes.instances) {
            got << "instance " << i.name;
            // The coordinates carry no axis names, so their order has to be that of the axes, as
            // in the script.
            for (size_t k = 0; k < i.position.size(); ++k) got << ' ' << i.position[k];
            got << '\n';
        }
        EXPECT_EQ(got.str(), expected) << path;

        // The masters are those the CFF reader gave the glyphs layers of, the default first.
        std::vector<std::string> masters;
        for (ts::Master const& m : axes.masters) masters.push_back(m.name);
        // Takes the second glyph, A in both fonts, whose outline varies in the one built above.
        ts::TessaronData const* d = (*std::next(r.package->font->glyphs.begin()))->tsData();
        ASSERT_NE(d, nullptr);
        std::vector<std::string> layers;
        for (ts::Layer const& l : d->layers) layers.push_back(l.name);
        EXPECT_EQ(masters, layers) << path;
        ASSERT_FALSE(masters.empty());
        EXPECT_EQ(axes.defaultLayerName, masters.front()) << path;
        EXPECT_EQ(layers.size(), 3u) << path; // the default and one per region
        EXPECT_EQ(style.masterNames.size(), masters.size()) << path;
        EXPECT_EQ(style.masterMetrics.size(), masters.size()) << path;
        EXPECT_EQ(r.package->font->masterHintings.size(), masters.size()) << path;
        // The built font has no kerning set up, yet there has to be an entry for each master, so
        // that a master's number can index any of these lists.
        EXPECT_EQ(r.package->font->masterKernings.size(), masters.size()) << path;
    }
    std::remove(twoAxes.c_str());
}

// The default master written as OTF keeps the contours drawn before the first blend: fontTools
// draws the written glyphs as it draws the source at its default location.
TEST(ParserCff, VariableCff2WrittenAsOtfKeepsEveryContour)
{
    Read r = readFont(kVariable);
    ASSERT_TRUE(r.ok);
    std::stringstream out;
    ot::Writer w(*r.package, &out);
    ot::Writer::Settings settings;
    // Asks for CFF outlines in the written font. The source is CFF2 with three masters, and the
    // result is compared at one location only.
    settings.cff = true;
    settings.glyphNames = 1;
    ASSERT_TRUE(w.go(settings, false));
    std::string const file = testing::TempDir() + std::to_string(::getpid()) + "_variable.otf";
    writeFile(file, out.str());
    // Glyphs 3 and 4 are the last two of the font's five. No location is given, so fontTools draws
    // the variable source at its default.
    EXPECT_EQ(cfftest::fontToolsDump(file, "--first 3 --count 2"), cfftest::fontToolsDump(kVariable, "--first 3 --count 2"));
    std::remove(file.c_str());
}

// Accented glyphs made of a base and an accent by their Standard Encoding codes.
TEST(ParserCff, AccentComponentsAreNamedByStandardEncoding)
{
    std::string const path = testing::TempDir() + std::to_string(::getpid()) + "_parser_cff_seac.otf";
    // An endchar with four operands after the width builds an accented glyph: x and y shift of the
    // accent, code of the base, code of the accent. Aacute has 150, 100, 65 and 194, which are A
    // and acute in Standard Encoding. The other two keep the base and change only the accent's
    // code.
    std::string const made = python(
        "from fontTools.fontBuilder import FontBuilder\n"
        "from fontTools.misc.psCharStrings import T2CharString\n"
        "order = ['.notdef', 'A', 'acute', 'Aacute', 'Abroken', 'Anoaccent']\n"
        "fb = FontBuilder(1000, isTTF=False)\n"
        "fb.setupGlyphOrder(order)\n"
        "fb.setupCharacterMap({0x41: 'A', 0xB4: 'acute', 0xC1: 'Aacute'})\n"
        "cs = {'.notdef': [500, 'endchar'],\n"
        "      'A': [600, 0, 0, 'rmoveto', 300, 700, 'rlineto', 300, -700, 'rlineto', 'endchar'],\n"
        "      'acute': [300, 100, 600, 'rmoveto', 100, 100, 'rlineto', -50, 0, 'rlineto', 'endchar'],\n"
        "      'Aacute': [600, 150, 100, 65, 194, 'endchar'],\n"
        "      'Abroken': [600, 150, 100, 65, 10, 'endchar'],\n"
        "      'Anoaccent': [600, 150, 100, 65, 200, 'endchar']}\n"
        "fb.setupCFF('SeacTest', {'FullName': 'Seac Test'}, {k: T2CharString(program=v) for k, v in cs.items()}, {})\n"
        "fb.setupHorizontalMetrics({n: (600, 0) for n in order})\n"
        "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
        "fb.setupNameTable({'familyName': 'Seac Test', 'styleName': 'Regular'})\n"
        "fb.setupOS2()\n"
        "fb.setupPost()\n"
        "fb.save('" + path + "')\n"
        "print('ok')\n");
    ASSERT_EQ(made, "ok\n");
    Read r = readFont(path);
    ASSERT_TRUE(r.ok);
    std::map<std::string, ts::Glyph*> byName;
    for (ts::Glyph* g : r.package->font->glyphs) byName[g->name] = g;
    auto componentsOf = [&](std::string const& name) {
        std::vector<std::string> out;
        // The lookup adds a null entry for an unknown name, hence the check. EXPECT is used
        // because ASSERT returns without a value, which a lambda returning a vector does not
        // allow.
        ts::Glyph* g = byName[name];
        EXPECT_NE(g, nullptr) << name;
        if (!g) return out;
        // The parts have to be in the glyph's first layer and not in the glyph's own list.
        EXPECT_TRUE(g->components.empty());
        ts::TessaronData const* d = g->tsData();
        if (d && !d->layers.empty())
            for (auto const& c : d->layers.front().components) out.push_back(c.name);
        return out;
    };
    EXPECT_EQ(componentsOf("Aacute"), (std::vector<std::string>{"A", "acute"}));
    // Codes below 32 name nothing; 200 is "dieresis" in Standard Encoding, which the font lacks.
    EXPECT_EQ(componentsOf("Abroken"), (std::vector<std::string>{"A"}));
    EXPECT_EQ(componentsOf("Anoaccent"), (std::vector<std::string>{"A"}));
    ts::TessaronData const* d = byName["Aacute"]->tsData();
    ASSERT_EQ(d->layers.front().components.size(), 2u);
    // The base comes first, so the last component is the accent. Its offsets are the first two
    // operands after the width, 150 and 100.
    ts::Component const& accent = d->layers.front().components.back();
    EXPECT_EQ(accent.matrix.xOffset, 150);
    EXPECT_EQ(accent.matrix.yOffset, 100);
    std::remove(path.c_str());
}

// Position and length of a table in an sfnt held in memory.
std::pair<uint32_t, uint32_t> tableEntry(std::string const& font, char const* tag)
{
    // The table count is at byte 4 and the records begin at byte 12, 16 bytes each: tag, checksum,
    // offset at +8 and length at +12. The tag must have all four characters, so CFF needs its
    // trailing blank. An absent table gives {0, 0}.
    unsigned n = get16(font, 4);
    for (unsigned i = 0; i < n; ++i) {
        size_t e = 12 + 16 * i;
        if (font.compare(e, 4, tag) == 0) return {get32(font, e + 8), get32(font, e + 12)};
    }
    return {0, 0};
}

TEST(ParserCff, BrokenCffTablesFailWithoutCrashing)
{
    std::string const good = readFile(kCantarell);
    auto [off, len] = tableEntry(good, "CFF ");
    // Stops when the table was not found, since the changes below write at positions worked out
    // from off and len.
    ASSERT_GT(len, 1000u);
    struct Case {
        char const* what;
        std::function<void(std::string&)> mutate;
        bool mayRead; // whether a read that goes through is acceptable
    };
    // off and len are captured by copies because lambdas cannot capture structured bindings by
    // reference in C++17. The Name INDEX follows the four-byte header and opens with a 16-bit
    // count, so zeroing bytes 4 and 5 of the table leaves it without a font name.
    std::vector<Case> cases = {
        {"empty Name INDEX", [&, off = off](std::string& f) { f[off + 4] = 0; f[off + 5] = 0; }, false},
        {"table cut to its header",
         [&](std::string& f) {
             // tableEntry returns what the record says and not where it is, so the record is
             // looked up again here.
             size_t e = 0;
             for (unsigned i = 0; i < get16(f, 4); ++i)
                 if (f.compare(12 + 16 * i, 4, "CFF ") == 0) e = 12 + 16 * i;
             // Changes only the length in the directory. The bytes stay in the file, so the read
             // fails only if the reader respects the table's stated end.
             put32(f, e + 12, 8);
         },
         false},
        {"table body zeroed", [&, off = off, len = len](std::string& f) { std::fill(f.begin() + off + 4, f.begin() + off + len, '\0'); }, false},
        {"charstrings scrambled",
         [&, off = off, len = len](std::string& f) {
             // Inverts every seventh byte in the second half of the table, 0x0E becoming 0xF1.
             // Changed bytes may still form valid charstrings or numbers, so this case accepts
             // either result.
             for (uint32_t i = off + len / 2; i < off + len; i += 7) f[i] = char(0xFF - f[i]);
         },
         true},
        {"file cut inside the table", [&, off = off, len = len](std::string& f) { f.resize(off + len / 2); }, false},
    };
    for (auto const& c : cases) {
        // Each case starts from an unchanged copy, so the changes do not add up.
        std::string font = good;
        c.mutate(font);
        std::istringstream in(font);
        Read r = readStream(in, 0);
        // Where a read may succeed, the test asks only that the parser comes back without crashing
        // or throwing.
        if (!c.mayRead) {
            EXPECT_FALSE(r.ok) << c.what;
        }
    }
}

} // namespace

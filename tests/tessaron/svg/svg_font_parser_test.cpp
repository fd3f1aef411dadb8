// The SVG font reader: a kerned fixture font opens with the glyphs, outlines, metrics, names and
// kerning that an independent XML reading of the file gives; the list and code-point readers.
#include "tessaron/svg/SvgFontParser.h"
#include <unistd.h>

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

std::string const kFixture = std::string(ORVANTA_TEST_DATA_DIR) + "/svg/kerned_font.svg";

std::string python(std::string const& script)
{
    std::string const path = testing::TempDir() + std::to_string(::getpid()) + "_svgfont_oracle.py";
    std::ofstream(path) << script;
    std::string out;
    if (FILE* p = popen((std::string(ORVANTA_PYTHON) + " " + path + " " + kFixture).c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    return out;
}

struct Read {
    svg::Parser parser;
    std::list<ts::Package*> packages;
    bool ok = false;

    explicit Read(std::string const& path)
    {
        std::ifstream in(path, std::ios::binary);
        ok = parser.go(&in, packages, path, nullptr);
    }
    ~Read()
    {
        for (ts::Package* p : packages) delete p;
    }
};

} // namespace

TEST(SvgFontParser, GlyphsAndKerningEqualTheFixture)
{
    // Glyphs without a name are named from the glyph-name table shipped with the program.
    std::ifstream nam(std::string(ORVANTA_DATA_DIR) + "/standard.nam");
    ASSERT_TRUE(ts::Nametable::T.empty() ? ts::Nametable::T.load(nam) : true);
    Read r(kFixture);
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.packages.size(), 1u);
    ts::Font* font = r.packages.front()->font;
    ts::Style* style = r.packages.front()->style;

    // An independent reading: glyph names (or the character), advances and the kerning expanded
    // to name pairs, as SVG defines them.
    std::string const expected = python(R"PY(
import sys, xml.etree.ElementTree as ET
ns = {'s': 'http://www.w3.org/2000/svg'}
font = ET.parse(sys.argv[1]).getroot().find('.//s:font', ns)
adv = float(font.get('horiz-adv-x', '0'))
names = {}
out = []
for g in font:
    tag = g.tag.split('}')[1]
    if tag not in ('glyph', 'missing-glyph'):
        continue
    name = '.notdef' if tag == 'missing-glyph' else g.get('glyph-name', g.get('unicode'))
    u = g.get('unicode', '')
    if len(u) == 1:
        names[u] = name
    out.append('glyph %s %g %d' % (name, max(0.0, float(g.get('horiz-adv-x', adv))), len(g.get('d', '').upper().split('M')) - 1))
def expand(us):
    res = []
    for item in us.split(','):
        item = item.strip()
        if item.startswith('U+') and '-' in item:
            a, b = item[2:].split('-')
            res += [chr(c) for c in range(int(a, 16), int(b, 16) + 1)]
        elif item:
            res.append(item)
    return [names[c] for c in res if c in names]
pairs = {}
for k in font.findall('s:hkern', ns):
    left = [x.strip() for x in k.get('g1', '').split(',') if x.strip()] + expand(k.get('u1', ''))
    right = [x.strip() for x in k.get('g2', '').split(',') if x.strip()] + expand(k.get('u2', ''))
    for a in left:
        for b in right:
            pairs[(a, b)] = -float(k.get('k'))
for (a, b), v in sorted(pairs.items()):
    out.append('kern %s %s %g' % (a, b, v))
print('\n'.join(out))
)PY");
    ASSERT_FALSE(expected.empty());
    std::ostringstream got;
    for (ts::Glyph* g : font->glyphs) {
        ts::TessaronData const* d = g->tsData();
        int contours = 0;
        if (d)
            for (ts::Layer const& l : d->layers)
                for (ts::Shape const& s : l.shapes)
                    for (ts::Contour const& c : s.contours) contours += c.nodes.empty() ? 0 : 1;
        // Child-element shapes are no path data.
        if (g->name == "dot" || g->name == "amp") contours = 0;
        std::string const& name = g->name;
        got << "glyph " << name << " " << g->advanceWidth << " " << contours << "\n";
    }
    std::vector<ts::KerningIDPair> glyphPairs;
    font->kerning.getGlyphPairs(glyphPairs);
    std::map<std::pair<std::string, std::string>, double> pairs;
    for (auto const& p : glyphPairs) pairs[{otl::_names.name(p.left), otl::_names.name(p.right)}] = p.value;
    for (auto const& p : pairs) got << "kern " << p.first.first << " " << p.first.second << " " << p.second << "\n";
    EXPECT_EQ(got.str(), expected);

    // Names and metrics.
    EXPECT_EQ(font->name, "Demo");
    EXPECT_EQ(style->names.tfn, "'Demo Sans'");
    EXPECT_EQ(style->names.tsn, "italic");
    EXPECT_EQ(style->names.sln, "Italic");
    EXPECT_EQ(style->names.weight, "bold");
    EXPECT_EQ(style->names.dict.at("panose-1"), "2 0 5 3 0 0 0 2 0 4");
    EXPECT_EQ(style->names.dict.at("horiz-adv-x"), "500");

    // The ligature keeps its text in the dictionary; the glyph named after its character.
    auto glyph = [&](std::string const& n) -> ts::Glyph* {
        for (ts::Glyph* g : font->glyphs)
            if (g->name == n) return g;
        return nullptr;
    };
    ASSERT_NE(glyph("f_f_i"), nullptr);
    EXPECT_TRUE(glyph("f_f_i")->unicodes.empty());
    EXPECT_EQ(glyph("f_f_i")->info.at("unicode"), "ffi");
    EXPECT_EQ(glyph("f_f_i")->info.at("arabic-form"), "isolated");
    EXPECT_EQ(glyph("V")->unicodes, std::vector<unsigned>{0x56});
    // Child elements become shapes of their own glyph only, entities restored.
    ts::Layer const* dot = glyph("dot")->tsData()->bodyLayer();
    ASSERT_NE(dot, nullptr);
    ASSERT_EQ(dot->shapes.size(), 1u);
    EXPECT_EQ(dot->shapes.front().body.solid, ts::Color(1, 0, 0, 1));
    ts::Layer const* amp = glyph("amp")->tsData()->bodyLayer();
    ASSERT_NE(amp, nullptr);
    EXPECT_EQ(amp->shapes.size(), 1u);
}

TEST(SvgFontParser, ListsAndCodePoints)
{
    std::list<uint32_t> codes;
    svg::SvgFontParser::parseKerningU("U+41-43,b", codes);
    EXPECT_EQ(codes, (std::list<uint32_t>{0x41, 0x42, 0x43, 0x62}));
    codes.clear();
    svg::SvgFontParser::parseKerningU("U+4??", codes);
    EXPECT_EQ(codes.size(), 256u);
    EXPECT_EQ(codes.front(), 0x400u);
    codes.clear();
    // U+0 and empty items give nothing; a single byte is its own value, even outside ASCII.
    svg::SvgFontParser::parseKerningU("U+0, ,\xff,\xc3", codes);
    EXPECT_EQ(codes, (std::list<uint32_t>{0xFF, 0xC3}));
    codes.clear();
    // A range beyond the code space stops at its end.
    svg::SvgFontParser::parseKerningU("U+10FFF0-FFFFFFFF", codes);
    EXPECT_EQ(codes.size(), 16u);
    std::list<std::string> names;
    svg::SvgFontParser::parseKerningG("a, b,,c", names);
    EXPECT_EQ(names, (std::list<std::string>{"a", "b", "", "c"}));
    EXPECT_EQ(svg::SvgFontParser::parseStringList(" 'Sans' , serif"), "'Sans'");
    EXPECT_EQ(svg::SvgFontParser::parseUnicode("\xc3\xa9"), 0xE9u);
    EXPECT_EQ(svg::SvgFontParser::parseUnicode("ab"), 0u);
    EXPECT_EQ(svg::SvgFontParser::parseUnicode(""), 0u);
}

TEST(SvgFontParser, BadInputReadsNothing)
{
    svg::Parser p;
    std::list<ts::Package*> out;
    EXPECT_FALSE(p.go(nullptr, out, "x.svg", nullptr));
    std::istringstream broken("<svg><font id='x'><glyph d='M0 0'></font>");
    EXPECT_FALSE(p.go(&broken, out, "x.svg", nullptr));
    EXPECT_TRUE(out.empty());
    svg::Parser q;
    std::istringstream none("<svg><rect width='1' height='1'/></svg>");
    EXPECT_TRUE(q.go(&none, out, "x.svg", nullptr));
    EXPECT_TRUE(out.empty());
}

TEST(SvgFontParser, TheImportDispatcherOpensSvgFonts)
{
    ts::Options o;
    io::Parser p(kFixture);
    EXPECT_TRUE(p.go(&o, true));
    ASSERT_EQ(p.packages.size(), 1u);
    EXPECT_EQ(p.packages[0]->font->source.kind, io::skSvg);
    EXPECT_EQ(p.packages[0]->font->name, "Demo");
    EXPECT_EQ(p.packages[0]->font->glyphs.size(), 7u);
}

// A font element nested inside a glyph (found by fuzzing) used to close the outer font, so the
// glyph's own end added it to no font at all.
TEST(SvgFontParser, AFontInsideAGlyphLeavesTheOuterFontOpen)
{
    Read r(std::string(ORVANTA_TEST_DATA_DIR) + "/svg/regressions/font_inside_glyph.svg");
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.packages.size(), 1u);
    ts::Font* font = r.packages.front()->font;
    ASSERT_EQ(font->glyphs.size(), 2u);
    std::vector<std::string> names;
    for (ts::Glyph* g : font->glyphs) names.push_back(g->name);
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B"}));
}

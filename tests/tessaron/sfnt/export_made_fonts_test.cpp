// Fonts of kinds that Debian's packages lack, made by fontTools from Debian fonts or from scratch,
// opened and written again: the faces of a TrueType collection, a CFF2 font with two axes and a
// CFF font whose accented glyphs are built from a base and an accent by Standard Encoding codes.
// fontTools finds in the output the glyph order, cmap, advances and every glyph's outline (area
// and box, components resolved) of the source, OTS accepts it and HarfBuzz shapes the same.
#include "sfnt_test_util.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace sfnttest;

namespace {

std::string temp(std::string const& name) {
    return testing::TempDir() + std::to_string(::getpid()) + "_" + name;
}

uint32_t memberOffset(std::string const& path, int number) {
    std::string const head = readFile(path).substr(0, 64);
    if (head.compare(0, 4, "ttcf") != 0) return 0;
    return get32(head, 12 + 4 * size_t(number));
}

// The face opened through the reader driver and written again in the outline flavour asked.
std::string writtenAgain(std::string const& path, int face, bool cff, std::string const& out) {
    ts::Style* s = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package p(s, font);
    s->remove();
    font->remove();
    {
        std::ifstream is(path, std::ios::binary);
        ot::Parser parser(p, &is, memberOffset(path, face), 0);
        ot::Parser::Settings read;
        read.featuresStore = true; // the layout goes out as the binary tables it came in as
        EXPECT_TRUE(parser.go(read)) << path << " " << face;
    }
    ot::Writer::Settings settings;
    settings.cff = cff;
    settings.glyphNames = 1;
    std::stringstream bytes;
    ot::Writer w(p, &bytes);
    EXPECT_TRUE(w.go(settings, true)) << path;
    writeFile(out, bytes.str());
    return out;
}

// What fontTools finds in a face: the same text for the source and for what we wrote.
std::string const kOracle =
    "import sys\nfrom fontTools.ttLib import TTFont\n"
    "from fontTools.pens.areaPen import AreaPen\nfrom fontTools.pens.boundsPen import BoundsPen\n"
    "f = TTFont(sys.argv[1], fontNumber=int(sys.argv[2]))\n"
    "order = f.getGlyphOrder(); gs = f.getGlyphSet()\n"
    "print('glyphs', len(order))\n"
    "print('cmap', sorted((u, f.getGlyphID(n)) for u, n in f.getBestCmap().items()))\n"
    "print('advances', [f['hmtx'].metrics[n][0] for n in order])\n"
    "for i, n in enumerate(order):\n"
    "    a = AreaPen(gs); gs[n].draw(a); b = BoundsPen(gs); gs[n].draw(b)\n"
    "    print('outline', i, round(abs(a.value)), b.bounds and tuple(round(v) for v in b.bounds))\n"
    "tags = lambda t: sorted({r.FeatureTag for r in f[t].table.FeatureList.FeatureRecord}) if t in f else "
    "[]\n"
    "print('layout', tags('GSUB'), tags('GPOS'))\n"
    "axes = [a.axisTag for a in f['fvar'].axes] if 'fvar' in f else \\\n"
    "       [a.AxisTag for a in f['STAT'].table.DesignAxisRecord.Axis] if 'STAT' in f else []\n"
    "print('axes', axes)\n";

std::string found(std::string const& path, int face) {
    return runPython(kOracle, path + " " + std::to_string(face));
}

bool otsPasses(std::string const& file) {
    bool const passes = std::system(("ots-sanitize " + file + " " + file + ".ots >/dev/null 2>&1").c_str()) == 0;
    std::remove((file + ".ots").c_str());
    return passes;
}

std::string shape(std::string const& file, int face, std::string const& text) {
    std::string const cmd =
        "hb-shape --no-glyph-names --face-index=" + std::to_string(face) + " " + file + " '" + text + "'";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        pclose(p);
    }
    return out;
}

} // namespace

TEST(ExportMadeFonts, EveryFaceOfATrueTypeCollection) {
    std::string const ttc = temp("collection.ttc");
    ASSERT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont, TTCollection\n"
                        "c = TTCollection(); c.fonts = [TTFont(p) for p in sys.argv[2:]]\n"
                        "c.save(sys.argv[1], shareTables=True)\nprint('ok')\n",
                        ttc + " /usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf"
                              " /usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf"),
              "ok\n");
    for (int face : {0, 1}) {
        std::string const out = writtenAgain(ttc, face, false, temp("face" + std::to_string(face) + ".ttf"));
        EXPECT_TRUE(otsPasses(out)) << face;
        std::string const want = found(ttc, face);
        ASSERT_FALSE(want.empty());
        expectSameLines(found(out, 0), want, "face " + std::to_string(face));
        for (char const* text : {"Office AVA", "Ωμέγα Ψυχή", "Съешь Жук"})
            EXPECT_EQ(shape(out, 0, text), shape(ttc, face, text)) << face << " " << text;
        std::remove(out.c_str());
    }
    std::remove(ttc.c_str());
}

// A CFF2 font goes out as CFF at its default location; its axes stay in the style attributes.
TEST(ExportMadeFonts, VariableCff2WithTwoAxes) {
    std::string const source = temp("two_axes.otf");
    ASSERT_EQ(
        runPython(
            "import sys\nfrom fontTools.fontBuilder import FontBuilder\n"
            "from fontTools.misc.psCharStrings import T2CharString\n"
            "fb = FontBuilder(1000, isTTF=False)\n"
            "fb.setupGlyphOrder(['.notdef', 'A', 'B', 'C'])\n"
            "fb.setupCharacterMap({65: 'A', 66: 'B', 67: 'C'})\n"
            "fb.setupNameTable({'familyName': 'Two Axes', 'styleName': 'Regular'})\n"
            "fb.setupFvar([('wght', 100, 400, 900, 'Weight'), ('wdth', 75, 100, 125, 'Width')],\n"
            "             [dict(location=dict(wght=700, wdth=100), stylename='Bold')])\n"
            "cs = {'.notdef': [],\n"
            "      'A': [100, 0, 'rmoveto', 100, 80, -30, 1, 'blend', 0, 'rlineto', 0, 700, 'rlineto',\n"
            "            -100, -80, 30, 1, 'blend', 0, 'rlineto'],\n"
            "      'B': [50, 50, 'rmoveto', 400, 0, 'rlineto', -200, 350, 'rlineto'],\n"
            "      'C': [300, 0, 'rmoveto', 100, 0, 100, 100, 0, 200, 'rrcurveto',\n"
            "            -100, 50, -150, 20, 1, 'blend', 0, -100, -100, 0, 'rrcurveto']}\n"
            "fb.setupCFF2({k: T2CharString(program=v) for k, v in cs.items()},\n"
            "             regions=[{'wght': (0, 1.0, 1.0)}, {'wdth': (-1.0, -1.0, 0)}])\n"
            "fb.setupHorizontalMetrics({'.notdef': (500, 0), 'A': (300, 100), 'B': (500, 50),\n"
            "                           'C': (600, 100)})\n"
            "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
            "fb.setupOS2()\nfb.setupPost()\nfb.save(sys.argv[1])\nprint('ok')\n",
            source),
        "ok\n");
    std::string const out = writtenAgain(source, 0, true, temp("two_axes_out.otf"));
    EXPECT_TRUE(otsPasses(out));
    std::string const want = found(source, 0);
    ASSERT_NE(want.find("axes ['wght', 'wdth']"), std::string::npos) << want;
    expectSameLines(found(out, 0), want, "CFF2 written as CFF");
    EXPECT_EQ(runPython("import sys\nfrom fontTools.ttLib import TTFont\nf = TTFont(sys.argv[1])\n"
                        "print('CFF ' in f, 'CFF2' in f, 'fvar' in f)\n",
                        out),
              "True False False\n");
    EXPECT_EQ(shape(out, 0, "ABC"), shape(source, 0, "ABC"));
    std::remove(out.c_str());
    std::remove(source.c_str());
}

// Accented glyphs of a CFF font are a base and an accent placed by the accent's offset: written
// as CFF and as TrueType they draw as the source draws them.
TEST(ExportMadeFonts, AccentedCffGlyphsInBothFlavours) {
    std::string const source = temp("seac.otf");
    ASSERT_EQ(
        runPython(
            "import sys\nfrom fontTools.fontBuilder import FontBuilder\n"
            "from fontTools.misc.psCharStrings import T2CharString\n"
            "order = ['.notdef', 'A', 'acute', 'Aacute', 'O', 'dieresis', 'Odieresis']\n"
            "fb = FontBuilder(1000, isTTF=False)\n"
            "fb.setupGlyphOrder(order)\n"
            "fb.setupCharacterMap({0x41: 'A', 0xB4: 'acute', 0xC1: 'Aacute', 0x4F: 'O', 0xA8: 'dieresis',\n"
            "                      0xD6: 'Odieresis'})\n"
            "cs = {'.notdef': [500, 'endchar'],\n"
            "      'A': [600, 0, 0, 'rmoveto', 300, 700, 'rlineto', 300, -700, 'rlineto', 'endchar'],\n"
            "      'acute': [300, 100, 600, 'rmoveto', 50, 100, 'rlineto', 50, 0, 'rlineto', 'endchar'],\n"
            "      'Aacute': [600, 150, 100, 65, 194, 'endchar'],\n"
            "      'O': [700, 50, 0, 'rmoveto', 600, 0, 'rlineto', 0, 700, 'rlineto', -600, 0, 'rlineto',\n"
            "            150, -550, 'rmoveto', 0, 400, 'rlineto', 300, 0, 'rlineto', 0, -400, 'rlineto', "
            "'endchar'],\n"
            "      'dieresis': [300, 50, 750, 'rmoveto', 60, 0, 'rlineto', 0, 60, 'rlineto', -60, 0, "
            "'rlineto',\n"
            "                   140, -60, 'rmoveto', 60, 0, 'rlineto', 0, 60, 'rlineto', -60, 0, 'rlineto',\n"
            "                   'endchar'],\n"
            "      'Odieresis': [700, 200, -20, 79, 200, 'endchar']}\n"
            "fb.setupCFF('SeacTest', {'FullName': 'Seac Test'}, {k: T2CharString(program=v) for k, v in "
            "cs.items()}, {})\n"
            "fb.setupHorizontalMetrics({n: (cs[n][0], 0) for n in order})\n"
            "fb.setupHorizontalHeader(ascent=800, descent=-200)\n"
            "fb.setupNameTable({'familyName': 'Seac Test', 'styleName': 'Regular'})\n"
            "fb.setupOS2()\nfb.setupPost()\nfb.save(sys.argv[1])\nprint('ok')\n",
            source),
        "ok\n");
    std::string const want = found(source, 0);
    // The accented glyphs are not empty in the source: the oracle resolves the accent placement.
    ASSERT_EQ(want.find("outline 3 None"), std::string::npos) << want;
    for (bool cff : {true, false}) {
        std::string const out = writtenAgain(source, 0, cff, temp(cff ? "seac_out.otf" : "seac_out.ttf"));
        EXPECT_TRUE(otsPasses(out)) << cff;
        expectSameLines(found(out, 0), want, cff ? "as CFF" : "as TrueType");
        EXPECT_EQ(shape(out, 0, "ÁÖ"), shape(source, 0, "ÁÖ")) << cff;
        std::remove(out.c_str());
    }
    std::remove(source.c_str());
}

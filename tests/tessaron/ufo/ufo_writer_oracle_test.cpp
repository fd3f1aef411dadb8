// The UFO writer against ufoLib2 (validation on) and fontmake: what we write reads back with the
// content of the source we read, and compiles to the same font.
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// Reads a UFO into a fresh package that lives as long as this object. Members are initialised in
// declaration order, so style and font must stay above package, which is built from both. A failed
// read shows only in ok, so the tests assert it before they use the model.
struct Opened {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package{style, font};
    bool ok = false;
    explicit Opened(const std::string& ufo)
    {
        // Both pointers are used again after this, by the reader through the package and by the
        // tests, so remove() may run only once the package has been built from them.
        style->remove();
        font->remove();
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Parser reader;
        ok = reader.go(package, lib, ufo + "/", ts::Options::UfoFontImport());
        font->source.path = ufo;
    }
};

// Writes the package as a UFO of the given version. One lib dictionary runs through the whole
// call: the three preparing calls get it first and go() gets it last, so a preparing step moved
// below go() would come too late for the files.
bool writeUfo(ts::Package& package, const std::string& folder, int version)
{
    ts::Options::UfoFontExport options;
    options.formatVersion = version;
    ufo::PListObj lib(ufo::Dict, "", "");
    ufo::Writer writer;
    writer.prepareHintsData(&package, options, &lib);
    ufo::Writer::writeLibGlyphOrder(&package, &lib);
    ufo::Writer::writeLibNoExport(&package, &lib);
    return writer.go(package, folder + "/", options, &lib, nullptr);
}

// The facts of the source that a UFO of the given version can carry: UFO 2 has no guidelines and
// no secondary layers. The style keeps one ascender and descender, the typographic ones.
std::vector<std::string> carried(const std::vector<std::string>& facts, int version)
{
    // Collected in a pass of its own, because an ascender line may come before the typographic
    // value that replaces it. The key starts at 5, just after "info ": the line "info unitsPerEm
    // 1000" gives the key unitsPerEm and the value 1000.
    std::map<std::string, std::string> info;
    for (const std::string& l : facts)
        if (l.rfind("info ", 0) == 0) {
            const size_t space = l.find(' ', 5);
            info[l.substr(5, space - 5)] = l.substr(space + 1);
        }
    std::vector<std::string> out;
    bool inLayer = false;
    for (std::string l : facts) {
        if (l.rfind("info ", 0) == 0) {
            const std::string key = l.substr(5, l.find(' ', 5) - 5);
            // With ascender 760 and openTypeOS2TypoAscender 728 in the source, the expected line
            // becomes "info ascender 728". Without the typographic key the line stays as it was.
            if (key == "ascender" && info.count("openTypeOS2TypoAscender"))
                l = "info ascender " + info["openTypeOS2TypoAscender"];
            if (key == "descender" && info.count("openTypeOS2TypoDescender"))
                l = "info descender " + info["openTypeOS2TypoDescender"];
        }
        // The lines below a layerglyph line do not name their layer, hence the flag: it stays set
        // until the next glyph, kern or group line, and version 2 drops everything in between.
        if (l.rfind("glyph ", 0) == 0 || l.rfind("kern ", 0) == 0 || l.rfind("group ", 0) == 0)
            inLayer = false;
        if (l.rfind("layerglyph ", 0) == 0)
            inLayer = true;
        if (version == 2 && (inLayer || l.rfind("  g ", 0) == 0 || l.rfind("fontguide ", 0) == 0))
            continue;
        out.push_back(l);
    }
    return out;
}

class UfoWriterOracle : public testing::TestWithParam<std::tuple<const char*, int>> {};

TEST_P(UfoWriterOracle, UfoLib2ReadsWhatWasRead)
{
    const std::string dir = ufotest::fixtureDir();
    ASSERT_FALSE(dir.empty());
    const std::string source = dir + "/" + std::get<0>(GetParam());
    const int version = std::get<1>(GetParam());
    Opened in(source);
    ASSERT_TRUE(in.ok);
    const std::string out = ufotest::tempDir("writer") + "/out.ufo";
    ASSERT_TRUE(writeUfo(in.package, out, version));
    const std::string written = ufotest::oracleFacts(out);
    // The oracle's text includes standard error, so a Python exception arrives as a traceback
    // among the facts and is reported here, before the comparison.
    ASSERT_EQ(written.find("Traceback"), std::string::npos) << written.substr(0, 3000);
    ufotest::expectSameFacts(carried(ufotest::lines(ufotest::readFile(source + ".facts")), version),
                             ufotest::lines(written));
    EXPECT_EQ(ufotest::readFile(out + "/features.fea"), ufotest::readFile(source + "/features.fea"));

    // Read again: the same model.
    Opened back(out);
    ASSERT_TRUE(back.ok);
    // A version 2 file has lost the guidelines and secondary layers, so its model need not equal
    // the first one.
    if (version == 3)
        ufotest::expectSameFacts(ufotest::lines(ufotest::facts(*in.font, *in.style)),
                                 ufotest::lines(ufotest::facts(*back.font, *back.style)));
    // The last 8 characters are "/out.ufo"; without them the path is the temporary folder itself.
    std::system(("rm -rf '" + out.substr(0, out.size() - 8) + "'").c_str());
}

INSTANTIATE_TEST_SUITE_P(Fixtures, UfoWriterOracle,
                         testing::Combine(testing::Values("dejavu_ufolib2_v3.ufo", "dejavu_defcon_v2.ufo",
                                                          "inter_ufolib2_v3.ufo", "inter_fontforge.ufo"),
                                          testing::Values(2, 3)));

TEST(UfoWriterFontmake, CompilesToTheSameFontAsTheSource)
{
    const std::string dir = ufotest::fixtureDir();
    ASSERT_FALSE(dir.empty());
    const std::string source = dir + "/inter_ufolib2_v3.ufo";
    Opened in(source);
    ASSERT_TRUE(in.ok);
    const std::string tmp = ufotest::tempDir("fontmake");
    ASSERT_TRUE(writeUfo(in.package, tmp + "/ours.ufo", 3));
    // Both UFOs go through the same fontmake call, with overlaps kept so that the outlines are
    // compared as drawn. The diff walks the keys of the source font only; a glyph found just in
    // ours still shows, through the differing glyph order. From hmtx only the advance widths are
    // taken.
    const std::string script =
        "import sys, subprocess\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.recordingPen import RecordingPen\n"
        "tmp = '" + tmp + "'\n"
        "def build(ufo, out):\n"
        "    r = subprocess.run(['fontmake', '-u', ufo, '-o', 'ttf', '--keep-overlaps', '--output-path', out],"
        " capture_output=True,"
        " text=True)\n"
        "    if r.returncode: print('fontmake failed', r.stderr[-2000:]); sys.exit(1)\n"
        "    return TTFont(out)\n"
        "def facts(f):\n"
        "    gs = f.getGlyphSet()\n"
        "    out = {'order': f.getGlyphOrder(), 'cmap': sorted(f.getBestCmap().items()),\n"
        "           'hmtx': sorted((n, f['hmtx'][n][0]) for n in f.getGlyphOrder())}\n"
        "    for n in f.getGlyphOrder():\n"
        "        p = RecordingPen(); gs[n].draw(p); out['glyph ' + n] = p.value\n"
        "    from fontTools.misc.testTools import getXML\n"
        "    out['GPOS'] = getXML(f['GPOS'].toXML, f) if 'GPOS' in f else None\n"
        "    return out\n"
        "a = facts(build('" + source + "', tmp + '/a.ttf'))\n"
        "b = facts(build(tmp + '/ours.ufo', tmp + '/b.ttf'))\n"
        "diff = [k for k in a if a[k] != b.get(k)]\n"
        "print('same' if not diff else 'differ: ' + ' '.join(diff[:10]))\n";
    const std::string result = ufotest::python(script);
    // A failed build prints its error instead of "same", so it ends up in this message too.
    EXPECT_EQ(result, "same\n") << result.substr(0, 3000);
    std::system(("rm -rf '" + tmp + "'").c_str());
}

} // namespace

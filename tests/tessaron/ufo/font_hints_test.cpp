/*
 * Checks how a font's zones, stems, ppm thresholds and their programs are written to a UFO's
 * lib.plist and read back. One test compares the generated text directly. Another writes a whole
 * UFO to a temporary folder, looks at it with Python's plistlib as an independent reader, and
 * loads it into a second package. The writer gets the hints through a lib dictionary, which
 * prepareHintsData has to fill before go writes it. The last test reads hand-made files in which
 * the hints also stand as XML inside a data element.
 */
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoFontHints.h"
#include "tessaron/ufo/UfoParser.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// The package is declared last because members are built in order and it needs both pointers. The
// constructor then gives up its own hold with remove(). The tests go on using style and font
// afterwards, which relies on the package keeping them alive.
struct Pkg {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package{style, font};
    Pkg()
    {
        style->remove();
        font->remove();
    }
};

ts::Zone zone(const std::string& name, double position, double width, bool top)
{
    ts::Zone z;
    z.name = name;
    z.position = position;
    z.width = width;
    z.top = top;
    return z;
}

ts::Stem stem(const std::string& name, double width)
{
    ts::Stem s;
    s.name = name;
    s.value = width;
    return s;
}

TEST(UfoFontHints, DefaultsWriteNothingAndThresholdsOnlyWhenChanged)
{
    Pkg p;
    EXPECT_EQ(ufo::fontHintsPListText(*p.font, *p.style), "");
    p.font->hinting.codePPM = 9;
    // The result is a bare run of keys, indented to fit inside a dictionary, without an enclosing
    // dict element. zonePPM still has its default, so it is absent.
    EXPECT_EQ(ufo::fontHintsPListText(*p.font, *p.style), "    <key>codeppm</key>\n    <integer>9</integer>\n");
}

TEST(UfoFontHints, ZonesStemsAndProgramsTravelThroughAUfo)
{
    Pkg p;
    ts::Glyph* g = new ts::Glyph("a");
    p.font->addGlyph(g);
    ts::FontHinting& h = p.font->hinting;
    h.zonePPM = 30;
    // Top and bottom zones are mixed and two have no name. A plist dictionary needs a key for
    // each, so the unnamed ones get top00 and bottom00, counted separately by side.
    h.zones = {zone("", 12.5, 10, true), zone("", 0, 15, false), zone("xh", 500, 12, true)};
    h.zones[0].program[20] = 1;
    h.stemsH = {stem("", 80)};
    // The stem of width 0 must be left out of the text, so one vertical stem comes back from the
    // two.
    h.stemsV = {stem("v1", 90), stem("zero", 0)};
    h.stemsV[0].program[12] = 1;
    const std::string text = ufo::fontHintsPListText(*p.font, *p.style);
    EXPECT_NE(text.find("<real>12.5</real>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>top00</key>"), std::string::npos) << text;
    EXPECT_NE(text.find("<key>bottom00</key>"), std::string::npos) << text;
    EXPECT_EQ(text.find("zero"), std::string::npos) << text;

    const std::string dir = ufotest::tempDir("hints") + "/h.ufo";
    ts::Options::UfoFontExport options;
    options.formatVersion = 3;
    ufo::PListObj lib(ufo::Dict, "", "");
    ufo::Writer writer;
    // Must come before go and use the same lib object, since go is handed the hints through it.
    writer.prepareHintsData(&p.package, options, &lib);
    ASSERT_TRUE(writer.go(p.package, dir + "/", options, &lib, nullptr));
    const std::string check = ufotest::python("import plistlib\nd = plistlib.load(open('" + dir +
                                              "/lib.plist', 'rb'))['com.orvanta.v2.tth']\n"
                                              "print(d['zoneppm'], sorted(d['zones']), sorted(d['stems']))\n");
    // Horizontal and vertical stems share one dictionary, and the unnamed horizontal one receives
    // the key h00.
    EXPECT_EQ(check, "30 ['bottom00', 'top00', 'xh'] ['h00', 'v1']\n");

    Pkg back;
    ufo::PListObj root(ufo::Dict, "", "");
    ufo::Parser reader;
    ASSERT_TRUE(reader.go(back.package, root, dir + "/", ts::Options::UfoFontImport()));
    const ts::FontHinting& r = back.font->hinting;
    EXPECT_EQ(r.zonePPM, 30u);
    ASSERT_EQ(r.zones.size(), 3u);
    // Top zones first, in reading order, then the bottom ones.
    EXPECT_TRUE(r.zones[0].top);
    EXPECT_EQ(r.zones[0].position, 12.5);
    EXPECT_EQ(r.zones[0].program.at(20), 1);
    EXPECT_FALSE(r.zones[2].top);
    ASSERT_EQ(r.stemsV.size(), 1u);
    EXPECT_EQ(r.stemsV[0].value, 90);
    EXPECT_EQ(r.stemsV[0].program.at(12), 1);
    ASSERT_EQ(r.stemsH.size(), 1u);
    // The reader takes the entry out of the style's lib once it has become hinting data, so the
    // values are not held in two places.
    EXPECT_EQ(back.style->lib.count("com.orvanta.v2.tth"), 0u);
    // The last six characters, "/h.ufo", are cut off so that the whole temporary folder goes, not
    // just the UFO in it.
    std::system(("rm -rf '" + dir.substr(0, dir.size() - 6) + "'").c_str());
}

TEST(UfoFontHints, TheDataFormReadsAndWinsOverTheDictionary)
{
    // A zone without a location is a top zone. Zone b is marked bottom, so it moves behind c and
    // the order read is a, c, b.
    const std::string xml = "<tthinting zoneppm=\"21\" codeppm=\"7\"><zones>"
                            "<zone name=\"a\" position=\"700\" width=\"10\"/>"
                            "<zone name=\"b\" position=\"0\" width=\"15\" location=\"bottom\"><delta ppm=\"9\" value=\"-1\"/></zone>"
                            "<zone name=\"c\" position=\"500\" width=\"10\"/></zones>"
                            "<stems><stem name=\"s\" width=\"88\" orientation=\"vertical\"><round ppm=\"14\" width=\"2\"/>"
                            "</stem></stems></tthinting>";
    // The XML has double quotes only, so it fits inside the single-quoted Python literal.
    const std::string base64 = ufotest::python("import base64\nprint(base64.b64encode(b'" + xml + "').decode())\n");
    for (const std::string& data : {xml, base64}) {
        // Angle brackets are escaped so that the plist parser sees text, not child elements.
        // Base64 has no such characters and passes through unchanged.
        std::string escaped;
        for (char c : data)
            escaped += c == '<' ? std::string("&lt;") : c == '>' ? std::string("&gt;") : std::string(1, c);
        const std::string dir = ufotest::tempDir("tthdata") + "/d.ufo";
        std::system(("mkdir -p '" + dir + "/glyphs'").c_str());
        ufotest::writeFile(dir + "/metainfo.plist", "<plist><dict><key>formatVersion</key><integer>3</integer></dict></plist>");
        // Both forms are present with different values: zoneppm is 21 in the data and 99 in the
        // dictionary, so the 21 expected below shows which one was used.
        ufotest::writeFile(dir + "/lib.plist", "<plist><dict><key>com.orvanta.tthinting</key><data>" + escaped +
                                                   "</data><key>com.orvanta.v2.tth</key><dict><key>zoneppm</key>"
                                                   "<integer>99</integer></dict></dict></plist>");
        Pkg p;
        ufo::PListObj root(ufo::Dict, "", "");
        ufo::Parser reader;
        ASSERT_TRUE(reader.go(p.package, root, dir + "/", ts::Options::UfoFontImport()));
        const ts::FontHinting& h = p.font->hinting;
        EXPECT_EQ(h.zonePPM, 21u);
        EXPECT_EQ(h.codePPM, 7u);
        ASSERT_EQ(h.zones.size(), 3u);
        EXPECT_EQ(h.zones[0].name, "a");
        EXPECT_EQ(h.zones[1].name, "c");
        EXPECT_EQ(h.zones[2].name, "b");
        EXPECT_EQ(h.zones[2].program.at(9), -1);
        ASSERT_EQ(h.stemsV.size(), 1u);
        // The stem program is indexed by pixel width and holds the ppm, so width 2 at ppm 14 is
        // program[2] = 14. The zone program above is the other way round: ppm 9 is the index and
        // the shift -1 the value.
        EXPECT_EQ(h.stemsV[0].program.at(2), 14);
        EXPECT_EQ(p.style->lib.count("com.orvanta.v2.tth"), 0u);
        std::system(("rm -rf '" + dir.substr(0, dir.size() - 6) + "'").c_str());
    }
}

} // namespace

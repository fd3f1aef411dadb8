/*
 * Checks the text that the UFO writer puts on disk, using small fonts built in memory. Most tests
 * fill a Made with glyphs, layers, groups or kerning, write it as format 2 or 3, and then look for
 * fragments in the resulting files. All changes to the model must come before write(), and the
 * files must be read while the Made still lives, because its destructor deletes them. The font
 * info test needs no package or folder: it writes both formats into string streams.
 */
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/core/GlyphNamesEngine.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoFontInfo.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace {

// An empty font in a package, filled through glyph() and saved through write(). As package is
// built from style and font, it must stay declared below them.
struct Made {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package{style, font};
    Made()
    {
        style->remove();
        font->remove();
    }
    // Adds a glyph and returns its body layer, which the tests then fill by reference. A code
    // point of 0 means that the glyph gets no Unicode value.
    ts::Layer& glyph(const std::string& name, double width, unsigned u = 0)
    {
        ts::Glyph* g = new ts::Glyph(name);
        g->advanceWidth = width;
        if (u)
            g->addUnicode(u);
        font->addGlyph(g);
        // Run after every added glyph so that the shared name table knows it; the kerning test
        // asks this table for the ids of O and Q right after adding them.
        otl::_names.update(font->glyphs);
        return *g->tsDataCreate()->bodyLayerStrict();
    }
    // Writes the font into a fresh folder and returns the UFO's path. The path is returned even if
    // the writer fails, since EXPECT_TRUE does not stop the test. Call it once per object: dir
    // keeps only the last path, and the destructor removes only that one.
    std::string write(int version, const std::string& tag)
    {
        dir = ufotest::tempDir(tag) + "/o.ufo";
        ts::Options::UfoFontExport options;
        options.formatVersion = version;
        ufo::PListObj lib(ufo::Dict, "", "");
        ufo::Writer writer;
        writer.prepareHintsData(&package, options, &lib);
        EXPECT_TRUE(writer.go(package, dir + "/", options, &lib, nullptr));
        return dir;
    }
    ~Made()
    {
        // Cutting the 6 characters of "/o.ufo" leaves the temporary folder. An empty dir means
        // that write() was not called and there is nothing to remove.
        if (!dir.empty())
            std::system(("rm -rf '" + dir.substr(0, dir.size() - 6) + "'").c_str());
    }
    std::string dir;
};

// Four nodes from the lower left corner: up, right, then down. The closing side is not a node of
// its own. The first node is a Move whether the contour is open or closed; only the flag tells
// them apart.
ts::Contour square(double x, double y, double s, bool open = false)
{
    ts::Contour c;
    c.open = open;
    c.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(x, y)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x, y + s)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x + s, y + s)));
    c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(x + s, y)));
    return c;
}

// The whole file is compared, so element order and indentation count as well. The contour is
// closed, so its starting Move node is written as a line point; in a UFO a move point starts an
// open contour.
TEST(GlifWriter, ASimpleGlyphInUfo3)
{
    Made m;
    // The capital A gets an underscore in its file name, A_.glif, while the glyph name stays A.
    // The code point 0x41 is padded to four digits, 0041.
    m.glyph("A", 500, 0x41).addContour(square(0, 0, 100));
    const std::string dir = m.write(3, "glif3");
    EXPECT_EQ(ufotest::readFile(dir + "/glyphs/A_.glif"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<glyph name=\"A\" format=\"2\">\n"
              "  <advance width=\"500\"/>\n"
              "  <unicode hex=\"0041\"/>\n"
              "  <outline>\n"
              "    <contour>\n"
              "      <point x=\"0\" y=\"0\" type=\"line\"/>\n"
              "      <point x=\"0\" y=\"100\" type=\"line\"/>\n"
              "      <point x=\"100\" y=\"100\" type=\"line\"/>\n"
              "      <point x=\"100\" y=\"0\" type=\"line\"/>\n"
              "    </contour>\n"
              "  </outline>\n"
              "</glyph>\n");
    const std::string contents = ufotest::readFile(dir + "/glyphs/contents.plist");
    EXPECT_NE(contents.find("  <key>A</key>\n  <string>A_.glif</string>\n"), std::string::npos) << contents;
}

TEST(GlifWriter, Ufo2AnchorsNotesAndPointTypes)
{
    Made m;
    // A width of 0 must leave out the advance element altogether, which the list of absent parts
    // checks.
    ts::Layer& l = m.glyph("a", 0);
    // GLIF format 1 has no note element, so the note is expected under a lib key, with its
    // ampersand escaped.
    l.note = "n & m";
    // Format 1 has no anchor element either: the anchor becomes a named contour point of type
    // move.
    ts::Anchor an;
    an.name = "top";
    an.x = ts::OtValue(250);
    an.y = ts::OtValue(700);
    l.anchors.push_back(an);
    // Covers three rules at once: the open contour starts with a move point, negative zero is
    // written as 0, and 1234.5678 is rounded to 1234.57.
    l.addContour(square(-0.0, 1234.5678, 10, true));
    // No On node follows the two Curve nodes, so the closing segment runs back to the start, and
    // the start point carries its type, curve. The quad below does the same with one Off node and
    // gives qcurve.
    ts::Contour cubic;
    cubic.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(0, 0)));
    cubic.nodes.push_back(ts::Node(ts::Node::Curve, ts::Point(10, 10)));
    cubic.nodes.push_back(ts::Node(ts::Node::Curve, ts::Point(20, 10)));
    l.addContour(cubic);
    ts::Contour quad;
    quad.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(0, 0)));
    quad.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(10, 10)));
    l.addContour(quad);
    // Only matrix values that differ from the identity are written: b gets no attributes besides
    // its base, c just the xOffset of 10.
    l.components.emplace_back("b", ts::Matrix());
    l.components.emplace_back("c", ts::Matrix(1, 0, 0, 1, 10, 0));
    const std::string glif = ufotest::readFile(m.write(2, "glif2") + "/glyphs/a.glif");
    for (const char* part : {"format=\"1\"", "<point x=\"0\" y=\"1234.57\" type=\"move\"/>",
                             "<point x=\"0\" y=\"0\" type=\"curve\"/>", "<point x=\"0\" y=\"0\" type=\"qcurve\"/>",
                             "<point x=\"250\" y=\"700\" type=\"move\" name=\"top\"/>", "<component base=\"b\"/>",
                             "<component base=\"c\" xOffset=\"10\"/>", "<key>note</key>", "n &amp; m"})
        EXPECT_NE(glif.find(part), std::string::npos) << part << "\n" << glif;
    for (const char* absent : {"<advance", "<anchor", "<note", "<guideline", "-0"})
        EXPECT_EQ(glif.find(absent), std::string::npos) << absent << "\n" << glif;
}

TEST(GlifWriter, GuidesAndLibValues)
{
    Made m;
    ts::Layer& l = m.glyph("g", 100);
    // The written position is where the guide meets an axis, not p0: the horizontal guide through
    // (30, 250) becomes x 0, y 250, and the vertical one through (100, 40) becomes x 100, y 0.
    ts::Guide h;
    h.p0 = ts::Point(30, 250);
    h.p1 = ts::Point(130, 250);
    ts::Guide v;
    v.p0 = ts::Point(100, 40);
    v.p1 = ts::Point(100, 140);
    l.guides = {h, v};
    // Lib values are held as text and their plist type is chosen from it: true, 7 and 7.5 become a
    // boolean, an integer and a real. Text that is already plist XML is copied as it stands, and
    // other text becomes an escaped string.
    l.lib = {{"x.xml", "  <array>\n    <integer>1</integer>\n  </array>\n"},
             {"x.true", "true"},
             {"x.int", "7"},
             {"x.real", "7.5"},
             {"x.text", "abc & d"}};
    const std::string glif = ufotest::readFile(m.write(3, "guides") + "/glyphs/g.glif");
    for (const char* part : {"<guideline angle=\"0\" x=\"0\" y=\"250\"/>", "<guideline angle=\"90\" x=\"100\" y=\"0\"/>",
                             "<key>x.xml</key>\n  <array>\n    <integer>1</integer>\n  </array>\n",
                             "<key>x.true</key>\n  <true/>", "<key>x.int</key>\n  <integer>7</integer>",
                             "<key>x.real</key>\n  <real>7.5</real>", "<string>abc &amp; d</string>"})
        EXPECT_NE(glif.find(part), std::string::npos) << part << "\n" << glif;
}

TEST(UfoWriter, MarkColoursByFormat)
{
    for (int version : {2, 3}) {
        Made m;
        ts::Layer& a = m.glyph("a", 100);
        // This layer has both a mark and a colour in its lib. Format 3 must keep the lib's colour,
        // while format 2 must drop that key and write the mark under another one. Glyph g has only
        // a mark, so its colour has to be derived from it.
        a.mark = 121;
        a.lib["public.markColor"] = "  <string>0,1,0,1</string>\n";
        ts::Layer& g = m.glyph("g", 100);
        g.mark = 1100;
        const std::string dir = m.write(version, "marks");
        const std::string glifA = ufotest::readFile(dir + "/glyphs/a.glif");
        const std::string glifG = ufotest::readFile(dir + "/glyphs/g.glif");
        if (version == 3) {
            EXPECT_NE(glifA.find("<string>0,1,0,1</string>"), std::string::npos) << glifA;
            EXPECT_NE(glifG.find("<key>public.markColor</key>\n  <string>0.392,0.392,0.392,1</string>"),
                      std::string::npos)
                << glifG;
        } else {
            EXPECT_EQ(glifA.find("public.markColor"), std::string::npos) << glifA;
            EXPECT_NE(glifA.find("com.typemytype.robofont.mark"), std::string::npos) << glifA;
        }
    }
}

TEST(UfoWriter, GroupsAndKerningFiles)
{
    Made m;
    for (const char* n : {"A", "B", "O", "Q", "V"})
        m.glyph(n, 500);
    const unsigned O = otl::_names.id("O"), Q = otl::_names.id("Q");
    // A group for both sides is written twice, as public.kern1.O and as public.kern2.O.
    ts::GlyphGroup* g = m.font->addGroup("O", {O, Q}, ts::KernBothSideGroupMode);
    ASSERT_NE(g, nullptr);
    g->setMainGlyph("O");
    // B is set before A on purpose: the file must list the second sides of V in sorted order, A,
    // B, then the group key, whatever the order of entry.
    m.font->kerning.setKerningValue(ts::KerningObject(ts::glyphMode, "V"), ts::KerningObject(ts::glyphMode, "B"), -50,
                                    false);
    m.font->kerning.setKerningValue(ts::KerningObject(ts::glyphMode, "V"), ts::KerningObject(ts::glyphMode, "A"), -20.5,
                                    false);
    m.font->kerning.setKerningValue(ts::KerningObject(ts::glyphMode, "V"), ts::KerningObject(ts::groupMode, "O"), -30,
                                    false);
    m.font->kerning.setKerningValue(ts::KerningObject(ts::groupMode, "O"), ts::KerningObject(ts::glyphMode, "V"), -10,
                                    false);
    const std::string dir = m.write(2, "kern");
    const std::string groups = ufotest::readFile(dir + "/groups.plist");
    EXPECT_NE(groups.find("<key>public.kern1.O</key>"), std::string::npos) << groups;
    EXPECT_NE(groups.find("<key>public.kern2.O</key>"), std::string::npos) << groups;
    const std::string kerning = ufotest::readFile(dir + "/kerning.plist");
    // A and B occur as keys only below V, so the first match is the right one. A key that is not
    // found gives npos, the largest size_t, which makes one of the comparisons below fail.
    const size_t a = kerning.find("<key>A</key>"), b = kerning.find("<key>B</key>"),
                 o = kerning.find("<key>public.kern2.O</key>");
    ASSERT_NE(o, std::string::npos) << kerning;
    EXPECT_LT(a, b);
    EXPECT_LT(b, o);
    EXPECT_NE(kerning.find("<integer>-50</integer>"), std::string::npos) << kerning;
    EXPECT_EQ(ufotest::readFile(dir + "/metainfo.plist").find("<integer>2</integer>") != std::string::npos, true);

    // Without kerning there is no kerning.plist, but groups.plist is written even when there are
    // no groups.
    Made plain;
    plain.glyph("a", 1);
    const std::string d2 = plain.write(3, "nokern");
    EXPECT_FALSE(ts::fileExists(d2 + "/kerning.plist"));
    EXPECT_TRUE(ts::fileExists(d2 + "/groups.plist"));
}

TEST(UfoFontInfoWrite, KeysByFormatAndDerivedValues)
{
    ts::Style style;
    ts::Font font;
    // An empty family name must still produce its key, with an empty string.
    style.names.tfn.clear();
    // The fraction survives in ascender as a real, while the OS/2 value is rounded to the integer
    // 750.
    style.metrics.ascender = 750.4;
    // With a weight of 0 the class is taken from the weight name: Bold gives 700.
    style.metrics.weight = 0;
    style.names.weight = "Bold";
    style.flags.bold = style.flags.italic = true;
    // Level 0 adds no bit of its own, so the list holds just bit 8, which stands for no
    // subsetting.
    style.flags.embedding.level = 0;
    style.flags.embedding.noSubsetting = true;
    ts::Guide g;
    // The direction from (0, 0) to (100, 100) gives the angle 45. The colour has 0 as its last
    // component and must not be written.
    g.p0 = ts::Point(0, 0);
    g.p1 = ts::Point(100, 100);
    g.color = ts::Color(1, 0, 0, 0);
    font.master.guides.push_back(g);
    font.hinting.gasp.emplace_back();
    font.hinting.gasp.back().rangeMaxPPEM = 9;
    ufo::UfoFontInfo info(&font, &style);
    // One object writes both formats. Guidelines and gasp records must appear only in the second
    // stream, as UFO 2 has no keys for them.
    std::ostringstream v2, v3;
    info.write(v2, 2);
    info.write(v3, 3);
    for (const char* part : {"<key>familyName</key>\n  <string></string>", "<key>ascender</key>\n  <real>750.4</real>",
                             "<key>openTypeOS2TypoAscender</key>\n  <integer>750</integer>",
                             "<key>openTypeOS2WeightClass</key>\n  <integer>700</integer>",
                             "<key>styleMapStyleName</key>\n  <string>bold italic</string>",
                             "<key>openTypeOS2Type</key>\n  <array>\n    <integer>8</integer>\n  </array>"})
        EXPECT_NE(v2.str().find(part), std::string::npos) << part;
    for (const char* key : {"guidelines", "openTypeGaspRangeRecords"}) {
        EXPECT_EQ(v2.str().find(key), std::string::npos) << key;
        EXPECT_NE(v3.str().find(key), std::string::npos) << key;
    }
    EXPECT_NE(v3.str().find("<key>angle</key>\n    <integer>45</integer>"), std::string::npos) << v3.str();
    EXPECT_EQ(v3.str().find("<key>color</key>"), std::string::npos);
}

TEST(UfoWriter, LayerContentsListTheDefaultLayerFirst)
{
    Made m;
    ts::Layer& body = m.glyph("a", 100);
    body.addContour(square(0, 0, 10));
    ts::TessaronData* d = m.font->glyphs.front()->tsData();
    // Zeta is created before Layer 1, yet the file must list the default layer first and then the
    // others by name. Folder names follow the rule for glyph files, an underscore after a capital:
    // Zeta becomes glyphs.Z_eta.
    d->layerStrict("Zeta", true)->addContour(square(0, 0, 5));
    d->layerStrict("Layer 1", true)->addContour(square(0, 0, 5));
    const std::string dir = m.write(3, "layers");
    const std::string lc = ufotest::readFile(dir + "/layercontents.plist");
    const size_t def = lc.find("<string>glyphs</string>"), l1 = lc.find("<string>glyphs.L_ayer 1</string>"),
                 z = lc.find("<string>glyphs.Z_eta</string>");
    ASSERT_NE(l1, std::string::npos) << lc;
    EXPECT_LT(def, l1);
    EXPECT_LT(l1, z);
    EXPECT_TRUE(ts::fileExists(dir + "/glyphs.L_ayer 1/layerinfo.plist"));
}

} // namespace

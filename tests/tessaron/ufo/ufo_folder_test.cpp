/*
 * Runs the UFO reader over small folders made for each test and checks the resulting font, style
 * and log. Ufo writes the given files to a temporary folder and deletes it at the end of its
 * scope; Read passes that folder to the reader, with a new style and font, and catches what is
 * logged meanwhile. The tests vary one part of the folder at a time, such as glyph order, file
 * names, groups, layers or damaged lists. The last test goes through the general io::Parser
 * instead of the UFO reader.
 */
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoParser.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <map>
#include <sstream>

namespace {

// The header takes three lines, so an error in the body is reported at least three lines further
// down than its place in the body.
std::string plist(const std::string& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n" +
           body + "\n</plist>\n";
}

// Name and body go in unescaped and must already be valid XML. The advance is fixed at 500.
std::string glif(const std::string& name, const std::string& body = "")
{
    return "<?xml version=\"1.0\"?>\n<glyph name=\"" + name + "\" format=\"2\"><advance width=\"500\"/>" + body +
           "</glyph>\n";
}

// A small UFO in a private folder: files by relative path.
struct Ufo {
    std::string dir;
    explicit Ufo(const std::map<std::string, std::string>& files, int version = 3)
    {
        dir = ufotest::tempDir("folder") + "/t.ufo";
        // The glyphs folder is made even for a test that puts no file in it.
        std::system(("mkdir -p '" + dir + "/glyphs'").c_str());
        std::map<std::string, std::string> all = files;
        // emplace does not replace an existing key, so a test that supplies its own metainfo.plist
        // keeps it.
        all.emplace("metainfo.plist", plist("<dict><key>creator</key><string>test</string><key>formatVersion</key>"
                                            "<integer>" + std::to_string(version) + "</integer></dict>"));
        for (const auto& f : all) {
            // writeFile does not create folders, so the folder part of a relative path is made
            // first: glyphs/x for glyphs/x/b.glif.
            const size_t slash = f.first.rfind('/');
            if (slash != std::string::npos)
                std::system(("mkdir -p '" + dir + "/" + f.first.substr(0, slash) + "'").c_str());
            ufotest::writeFile(dir + "/" + f.first, f.second);
        }
    }
    // Cuts the six characters of /t.ufo, so the temporary folder around the UFO goes as well.
    ~Ufo() { std::system(("rm -rf '" + dir.substr(0, dir.size() - 6) + "'").c_str()); }
};

struct Read {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    // Initialised from style and font, which therefore have to be declared before it.
    ts::Package package{style, font};
    ufo::PListObj lib{ufo::Dict, "", ""};
    bool ok = false;
    std::string log;
    explicit Read(const Ufo& u, const std::string& layer = "")
    {
        style->remove();
        font->remove();
        std::ostringstream l;
        // The log writes into a local stream during the read. The old buffer must be put back
        // before that stream is destroyed, or later log output would go to a dead buffer.
        std::streambuf* old = ts::eLog.rdbuf(l.rdbuf());
        ufo::Parser reader;
        reader.setLayerName(layer);
        ok = reader.go(package, lib, u.dir + "/", ts::Options::UfoFontImport());
        ts::eLog.rdbuf(old);
        log = l.str();
    }
    // Gives each glyph's name and index in font order, with a blank after each: "b0 a1 c2 ".
    std::string order() const
    {
        std::string s;
        for (const ts::Glyph* g : font->glyphs)
            s += g->name + std::to_string(g->index) + " ";
        return s;
    }
};

// The map sorts by glyph name, so the contents list is in name order however the test writes its
// entries.
std::string contents(const std::map<std::string, std::string>& entries)
{
    std::string s = "<dict>";
    for (const auto& e : entries)
        s += "<key>" + e.first + "</key><string>" + e.second + "</string>";
    return plist(s + "</dict>");
}

TEST(UfoFolder, WithoutMetainfoNothingIsReadNorLogged)
{
    Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}})}, {"glyphs/a.glif", glif("a")}});
    // The helper has added a metainfo.plist by now, so it is deleted from the finished folder.
    std::remove((u.dir + "/metainfo.plist").c_str());
    Read r(u);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.log.empty()) << r.log;
}

TEST(UfoFolder, GlyphOrderThenNames)
{
    Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}, {"b", "b.glif"}, {"c", "c.glif"}})},
           {"glyphs/a.glif", glif("a")},
           {"glyphs/b.glif", glif("b")},
           {"glyphs/c.glif", glif("c")},
           {"lib.plist", plist("<dict><key>public.glyphOrder</key><array><string>b</string><string>x</string>"
                               "<string>a</string><string>b</string></array>"
                               "<key>public.skipExportGlyphs</key><array><string>c</string></array>"
                               "<key>com.example.keep</key><dict><key>k</key><integer>1</integer></dict></dict>")}});
    Read r(u);
    ASSERT_TRUE(r.ok) << r.log;
    // The order list is b, x, a, b. There is no glyph x and the second b is a repeat, so b gets 0
    // and a gets 1; c is not listed and follows with 2.
    EXPECT_EQ(r.order(), "b0 a1 c2 ");
    EXPECT_TRUE(r.font->glyphs.back()->flags["no_export"]);
    // The glyph order has been turned into indices and is not kept as lib data. The key the reader
    // does not know is kept, as the XML text of its value.
    EXPECT_EQ(r.style->lib.count("public.glyphOrder"), 0u);
    ASSERT_EQ(r.style->lib.count("com.example.keep"), 1u);
    EXPECT_EQ(r.style->lib["com.example.keep"], "<dict>\n  <key>k</key>\n  <integer>1</integer>\n</dict>\n");
    EXPECT_EQ(r.style->customStrings["ufo_creator"], "test");
    EXPECT_EQ(r.style->customStrings["ufo_formatVersion"], "3");
}

TEST(UfoFolder, NamesThatLeaveTheFolderAreRefused)
{
    // A file outside the UFO that a hostile contents list points at.
    Ufo u({{"glyphs/contents.plist",
            contents({{"a", "a.glif"}, {"up", "../outside.glif"}, {"abs", "/tmp/outside.glif"}, {"sub", "x/b.glif"}})},
           {"glyphs/a.glif", glif("a")},
           {"outside.glif", glif("up")},
           {"glyphs/x/b.glif", glif("sub")},
           {"layercontents.plist", plist("<array><array><string>public.default</string><string>glyphs</string></array>"
                                         "<array><string>evil</string><string>../glyphs</string></array></array>")}});
    Read r(u);
    ASSERT_TRUE(r.ok) << r.log;
    // The three bad entries are left out without failing the read. That includes x/b.glif, which
    // does exist below the glyphs folder: a name with a subfolder is refused too.
    EXPECT_EQ(r.order(), "a0 ");
    // The refused layer folder is reported along with the three glyph files.
    for (const char* name : {"../outside.glif", "/tmp/outside.glif", "x/b.glif", "../glyphs"})
        EXPECT_NE(r.log.find(name), std::string::npos) << name << "\n" << r.log;
}

TEST(UfoFolder, StructuralErrorsNameTheFile)
{
    // Each text is well-formed XML of the wrong shape: a group that is a string, a kerning value
    // that is not a number, a layer entry that is not a pair, and a dict value without a key.
    struct Case {
        const char* file;
        std::string text;
    } cases[] = {
        {"groups.plist", plist("<dict><key>g</key><string>a</string></dict>")},
        {"kerning.plist", plist("<dict><key>a</key><dict><key>b</key><string>x</string></dict></dict>")},
        {"layercontents.plist", plist("<array><string>x</string></array>")},
        {"fontinfo.plist", plist("<dict><string>x</string></dict>")},
    };
    for (const Case& c : cases) {
        Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}})}, {"glyphs/a.glif", glif("a")}, {c.file, c.text}});
        Read r(u);
        EXPECT_FALSE(r.ok) << c.file;
        EXPECT_NE(r.log.find("Error while opening UFO: 1"), std::string::npos) << r.log;
        EXPECT_NE(r.log.find(c.file), std::string::npos) << r.log;
    }
    Ufo broken({{"glyphs/contents.plist", contents({{"a", "a.glif"}})},
                {"glyphs/a.glif", glif("a")},
                {"kerning.plist", "<plist>\n<dict>\n<key>a</key>\n<dict attr=>\n"}});
    Read r(broken);
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.log.find("kerning.plist: line 4"), std::string::npos) << r.log;
}

TEST(UfoFolder, GroupsAndKerning)
{
    Ufo u({{"glyphs/contents.plist", contents({{"A", "A_.glif"}, {"O", "O_.glif"}, {"Q", "Q_.glif"}, {"V", "V_.glif"}})},
           {"glyphs/A_.glif", glif("A")},
           {"glyphs/O_.glif", glif("O")},
           {"glyphs/Q_.glif", glif("Q")},
           {"glyphs/V_.glif", glif("V")},
           {"groups.plist",
            plist("<dict><key>public.kern1.O</key><array><string>O'</string><string>Q</string></array>"
                  "<key>caps</key><array><string>A</string><string>V</string></array>"
                  "<key>empty</key><array><string></string></array></dict>")},
           {"kerning.plist", plist("<dict><key>O</key><dict><key>V</key><integer>-40</integer>"
                                   "<key>O</key><real>-10.4</real></dict></dict>")}});
    Read r(u);
    ASSERT_TRUE(r.ok) << r.log;
    const ts::KerningGlyphGroup* kern = r.font->kerning.groups.getGroupConst(std::string("public.kern1.O"));
    ASSERT_NE(kern, nullptr);
    EXPECT_EQ(kern->mode, ts::KerningLeft);
    // The quote after O in the member list marks the main glyph and is not part of its name.
    EXPECT_EQ(kern->getMainGlyphName(), "O");
    // The caps group has no kerning prefix and is looked for among the feature classes.
    ASSERT_NE(r.font->getFeaGlyphGroups(), nullptr);
    bool caps = false;
    for (const ts::FeaClass& g : r.font->getFeaGlyphGroups()->classes)
        caps |= g.name() == "caps";
    EXPECT_TRUE(caps);
    EXPECT_EQ(r.font->kerning.groups.getGroupConst(std::string("empty")), nullptr);
    // The first side O is the main glyph of a left group: the group kerns; the second side stays a glyph.
    std::map<std::string, double> pairs;
    // Groups get an @ after their name, which tells the group public.kern1.O from a plain glyph in
    // the key.
    for (const auto& p : r.font->kerning.pairs)
        pairs[p.first.left.name() + (p.first.left.isGroup() ? "@" : "") + " " + p.first.right.name() +
              (p.first.right.isGroup() ? "@" : "")] = p.second;
    // A missing pair would be created here with the value 0, so the comparison fails for it as
    // well.
    EXPECT_EQ(pairs["public.kern1.O@ V"], -40);
    // The file gives -10.4; the reader rounds kerning to whole units.
    EXPECT_EQ(pairs["public.kern1.O@ O"], -10);
}

TEST(UfoFolder, LayersOnlyInSecondaryLayerAndSelectedLayer)
{
    const std::string outline = "<outline><contour><point x=\"0\" y=\"0\" type=\"line\"/>"
                                "<point x=\"5\" y=\"5\" type=\"line\"/></contour></outline>";
    Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}})},
           {"glyphs/a.glif", glif("a")},
           {"glyphs.sketch/contents.plist", contents({{"a", "a.glif"}, {"z", "z.glif"}})},
           {"glyphs.sketch/a.glif", glif("a", outline)},
           {"glyphs.sketch/z.glif", glif("z", outline)},
           {"glyphs.sketch/layerinfo.plist",
            plist("<dict><key>lib</key><dict><key>com.orvanta.layer.opacity</key><real>0.25</real>"
                  "<key>com.orvanta.layer.visible</key><false/></dict></dict>")},
           {"layercontents.plist", plist("<array><array><string>public.default</string><string>glyphs</string></array>"
                                         "<array><string>sketch</string><string>glyphs.sketch</string></array></array>")}});
    Read r(u);
    ASSERT_TRUE(r.ok) << r.log;
    // z has no file in the default layer, but still becomes a glyph, placed after those of the
    // default layer.
    EXPECT_EQ(r.order(), "a0 z1 ");
    const ts::Glyph* z = r.font->glyphs.back();
    ASSERT_NE(z->tsData(), nullptr);
    const ts::Layer* sketch = z->tsData()->findLayer("sketch", true);
    ASSERT_NE(sketch, nullptr);
    EXPECT_EQ(sketch->opacity, 0.25);
    EXPECT_FALSE(sketch->visible);
    // The default layer does not hold z, so it gets no Body; a missing layer is not filled with an
    // empty one.
    EXPECT_EQ(z->tsData()->findLayer("Body", true), nullptr);

    // Reading the same folder with a layer name makes that layer the Body of its glyphs.
    Read only(u, "sketch");
    ASSERT_TRUE(only.ok);
    EXPECT_EQ(only.order(), "a0 z1 ");
    EXPECT_NE(only.font->glyphs.front()->tsData()->findLayer("Body", true), nullptr);
    // The file of a in the default layer has no outline, so the one contour must come from sketch.
    EXPECT_EQ(only.font->glyphs.front()->tsData()->bodyLayer()->countContours(), 1);
}

TEST(UfoFolder, NumericLocaleIsRestoredAfterAFailedRead)
{
    // This locale writes decimals with a comma, so a number reader that followed it would stop at
    // the point in -12.5. setlocale returns null when the locale is not installed.
    const char* german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
    Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}})},
           {"glyphs/a.glif", glif("a")},
           {"fontinfo.plist", plist("<dict><key>italicAngle</key><real>-12.5</real></dict>")}});
    {
        Read r(u);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.style->metrics.italicAngle, -12.5);
    }
    // A key without a value makes the next read fail, which tests the way out through an error.
    ufotest::writeFile(u.dir + "/groups.plist", "<plist><dict><key>x</key></dict></plist>");
    Read bad(u);
    EXPECT_FALSE(bad.ok);
    // A null locale name only asks for the current setting and changes nothing.
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "de_DE.UTF-8");
    // The locale belongs to the whole process, so it is set back for tests that run later in it.
    std::setlocale(LC_NUMERIC, "C");
}

TEST(UfoFolder, TheDispatcherOpensFoldersAndTheirPropertyLists)
{
    Ufo u({{"glyphs/contents.plist", contents({{"a", "a.glif"}})},
           {"glyphs/a.glif", glif("a")},
           {"fontinfo.plist", plist("<dict><key>familyName</key><string>Dispatched</string></dict>")}});
    // The path of a property list inside the UFO must open the whole font, with its glyph, just as
    // the folder path does.
    for (const std::string& path : {u.dir, u.dir + "/fontinfo.plist"}) {
        io::Parser parser;
        parser.setFileName(path);
        ASSERT_TRUE(parser.go()) << path;
        ASSERT_EQ(parser.packages.size(), 1u) << path;
        EXPECT_EQ(parser.packages[0]->style->names.tfn, "Dispatched");
        EXPECT_EQ(parser.packages[0]->font->source.kind, io::skUfo);
        EXPECT_EQ(parser.packages[0]->font->glyphs.size(), 1u);
    }
}

} // namespace

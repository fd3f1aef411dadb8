// Glyph hinting data in glyph libs: PostScript hint sets in both forms, TrueType commands in both
// forms, what the lib preparation writes, and psautohint's hints read and written back.
#include "ufo_test_helpers.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/TtInterpreter.h"
#include "tessaron/support/Strings.h"
#include "tessaron/ufo/GlyphHints.h"
#include "tessaron/ufo/GlyphTTCommands.h"
#include "tessaron/ufo/PListObj.h"
#include "tessaron/ufo/UfoGlyphParser.h"
#include "tessaron/ufo/UfoParser.h"
#include "tessaron/ufo/UfoWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <sstream>

namespace {

// A square of named nodes a, b, c, d.
ts::Layer namedSquare()
{
    // Node indexes in the expected programs rest on this order: a is 0, b is 1, c is 2 and d is 3.
    ts::Layer l;
    ts::Contour c;
    const char* names[] = {"a", "b", "c", "d"};
    const double xy[][2] = {{0, 0}, {0, 100}, {100, 100}, {100, 0}};
    for (int i = 0; i < 4; ++i) {
        ts::Node n(i == 0 ? ts::Node::Move : ts::Node::On, ts::Point(xy[i][0], xy[i][1]));
        n.name = names[i];
        c.nodes.push_back(n);
    }
    l.addContour(c);
    return l;
}

// The program as text: H<index>, V<index>, R<node index>; the hints as h/v position,width.
std::string program(const ts::Layer& l)
{
    // Every code other than hintH and hintV prints as R. Each item ends in a space, so a non-empty
    // expected string must end in one too.
    std::string s;
    for (const ts::HintCommand& c : l.hintsProgram)
        s += std::string(c.code == ts::HintCommand::hintH ? "H" : c.code == ts::HintCommand::hintV ? "V" : "R") +
             std::to_string(c.index) + " ";
    return s;
}

std::string hints(const ts::Layer& l)
{
    // Hints are printed in storage order, because the H and V numbers in the program are indexes
    // into this list.
    std::ostringstream s;
    for (const ts::Hint& h : l.hints)
        s << (h.horizontal ? "h" : "v") << h.v << "," << h.dv << " ";
    return s.str();
}

std::string setList(const std::string& sets) { return "<dict><key>hintSetList</key><array>" + sets + "</array></dict>"; }

// An empty tag leaves the pointTag key out instead of writing an empty one, so tests can tell an
// untagged set from a tagged one.
std::string set(const std::string& tag, const std::vector<std::string>& stems)
{
    std::string s = "<dict>";
    if (!tag.empty())
        s += "<key>pointTag</key><string>" + tag + "</string>";
    s += "<key>stems</key><array>";
    for (const std::string& st : stems)
        s += "<string>" + st + "</string>";
    return s + "</array></dict>";
}

TEST(GlyphHints, StemStrings)
{
    // Numbers after the keyword are taken in pairs of position and width, and a number left over
    // is ignored: "vstem 1 2 3" gives only v1,2. Tabs and repeated spaces separate as well as one
    // space. The hstem3 keyword isn't accepted in this string form.
    struct Case {
        const char* text;
        const char* hints;
        const char* program;
    } cases[] = {
        {"hstem 10 20 30 40", "h10,20 h30,40 ", "H0 H1 "},
        {"hstem 10", "", ""},
        {"hstem 10.5 20.25", "h10.5,20.25 ", "H0 "},
        {"vstem 5 -21", "v5,-21 ", "V0 "},
        {"hstem3 1 2 3 4 5 6", "", ""},
        {"  vstem   1\t2 3", "v1,2 ", "V0 "},
    };
    // Even a single set gets a program in the dictionary form, such as "H0 H1", whereas the XML
    // form tested further down leaves it empty.
    for (const Case& c : cases) {
        ts::Layer l = namedSquare();
        std::istringstream in(setList(set("", {c.text})));
        ufo::Hints_PListParser().go(&in, &l);
        EXPECT_EQ(hints(l), c.hints) << c.text;
        EXPECT_EQ(program(l), c.program) << c.text;
    }
}

TEST(GlyphHints, HintSetDictionaries)
{
    // The first set's tag is not used; a shared stem is stored once; an unknown tag adds nothing.
    ts::Layer l = namedSquare();
    // This hint is there to be replaced: it doesn't appear in the expected list, so reading a hint
    // set list must clear what the layer held before.
    l.hints.push_back(ts::Hint());
    std::istringstream in(setList(set("a", {"hstem 0 20", "vstem 10 30"}) + set("c", {"hstem 0 20", "vstem 50 30"}) +
                                  "<string>skipped</string>" + set("nowhere", {"hstem 90 10"})));
    EXPECT_TRUE(ufo::Hints_PListParser().go(&in, &l));
    // Indexes follow first appearance. The second set reuses h0,20 as 0 and adds v50,30 as 2, and
    // its tag c is node 2, giving "R2 H0 V2". The set tagged "nowhere" still adds its stem as H3,
    // but no replacement before it.
    EXPECT_EQ(hints(l), "h0,20 v10,30 v50,30 h90,10 ");
    EXPECT_EQ(program(l), "H0 V1 R2 H0 V2 H3 ");

    ts::Layer none = namedSquare();
    // The parser can read from a stream or from a parsed tree, and the cast picks the tree
    // overload for the null pointer. A missing tree is reported as false.
    EXPECT_FALSE(ufo::Hints_PListParser().go(static_cast<ufo::PListObj*>(nullptr), &none));
    // The dictionary is cut off before its value. What matters here is that no hints appear, so
    // the return value isn't checked.
    std::istringstream broken("<dict><key>x</key>");
    ufo::Hints_PListParser().go(&broken, &none);
    EXPECT_TRUE(none.hints.empty());
}

TEST(GlyphHints, HintSetListXml)
{
    // A single set needs no program when it applies from the first node or has no tag, because its
    // hints then hold for the whole glyph. A single set at c does need one, "R2 H0". With two sets
    // the first is written without a replacement, then R1 opens the second.
    struct Case {
        const char* what;
        std::string xml;
        const char* hints;
        const char* program;
    } cases[] = {
        {"one set at the first node", "<hintset pointTag=\"a\"><hstem pos=\"0\" width=\"20\"/></hintset>", "h0,20 ", ""},
        {"one set untagged", "<hintset><vstem pos=\"5\" width=\"20\"/></hintset>", "v5,20 ", ""},
        {"one set at a later node", "<hintset pointTag=\"c\"><hstem pos=\"0\" width=\"20\"/></hintset>", "h0,20 ",
         "R2 H0 "},
        {"two sets", "<hintset pointTag=\"a\"><hstem pos=\"0\" width=\"20\"/></hintset>"
                     "<hintset pointTag=\"b\"><hstem pos=\"0\" width=\"20\"/><vstem pos=\"7\"/></hintset>",
         "h0,20 v7,20 ", "H0 R1 H0 V1 "},
        {"stem3 of six", "<hintset><hstem3 stem3List=\"1, 2,3,4 ,5,\t6\"/></hintset>", "h1,2 h3,4 h5,6 ", ""},
        {"stem3 of five", "<hintset><vstem3 stem3List=\"1,2,3,4,5\"/></hintset>", "", ""},
        {"stems outside a set", "<hstem pos=\"1\" width=\"2\"/>", "", ""},
    };
    // A stem3List must hold exactly six numbers to count in these cases: six give three stems,
    // five give none. Stems placed outside a hintset are ignored.
    for (const Case& c : cases) {
        ts::Layer l = namedSquare();
        std::istringstream in("<hintSetList>" + c.xml + "</hintSetList>");
        ufo::GlyphHintsXMLParser(&l).go(&in);
        EXPECT_EQ(hints(l), c.hints) << c.what;
        EXPECT_EQ(program(l), c.program) << c.what;
    }
}

// Reads the same square as namedSquare through the GLIF reader, with lib entries supplied by the
// test. The points carry the names a, b and c at indexes 0, 1 and 2; the fourth has no name. The
// class shares its name with one in another test source without clashing, since both sit in
// unnamed namespaces.
struct Glif {
    ts::Glyph glyph{"g"};
    bool ok = false;
    explicit Glif(const std::string& lib)
    {
        std::istringstream in("<?xml version=\"1.0\"?>\n<glyph name=\"g\" format=\"2\"><outline><contour>"
                              "<point x=\"0\" y=\"0\" type=\"line\" name=\"a\"/><point x=\"0\" y=\"100\" type=\"line\" "
                              "name=\"b\"/><point x=\"100\" y=\"100\" type=\"line\" name=\"c\"/><point x=\"100\" "
                              "y=\"0\" type=\"line\"/></contour></outline><lib><dict>" +
                              lib + "</dict></lib></glyph>\n");
        ok = ufo::UfoGlyphParser(nullptr).go(&in, &glyph, "glyphs", true, "", nullptr);
    }
    ts::Layer& layer() { return *glyph.tsData()->bodyLayer(); }
};

TEST(GlyphHints, GlifLibKeys)
{
    const std::string a = "<hintSetList><hintset><hstem pos=\"1\" width=\"2\"/></hintset></hintSetList>";
    // Base64 of the same XML inside a data element is decoded first.
    Glif encoded("<key>com.adobe.type.autohint</key><data>\n  "
                 "PGhpbnRTZXRMaXN0PjxoaW50c2V0Pjxoc3RlbSBwb3M9IjEiIHdpZHRoPSIyIi8+PC9oaW50c2V0PjwvaGludFNldExpc3Q+"
                 "\n</data><key>other</key><string>x</string>");
    ASSERT_TRUE(encoded.ok);
    EXPECT_EQ(hints(encoded.layer()), "h1,2 ");
    // The hint key is taken out of the lib once it has been turned into hints, while an unrelated
    // key beside it stays.
    EXPECT_EQ(encoded.layer().lib.count("com.adobe.type.autohint"), 0u);
    EXPECT_EQ(encoded.layer().lib.count("other"), 1u);

    // The dictionary form wins; the public key wins over the older one; both keys go.
    Glif both("<key>com.adobe.type.autohint</key><string>" + std::string("&lt;hintSetList&gt;&lt;hintset&gt;&lt;vstem "
                                                                         "pos=\"9\" width=\"9\"/&gt;&lt;/hintset&gt;&lt;"
                                                                         "/hintSetList&gt;") +
              "</string><key>public.postscript.hints</key>" + setList(set("", {"hstem 5 6"})) +
              "<key>com.adobe.type.autohint.v2</key>" + setList(set("", {"hstem 7 8"})));
    ASSERT_TRUE(both.ok);
    // Each of the three keys carries a different stem, so the result tells which one was used. The
    // winning public key stands between the other two, which shows that the choice depends on
    // neither the first nor the last position.
    EXPECT_EQ(hints(both.layer()), "h5,6 ");
    EXPECT_TRUE(both.layer().lib.empty());
    (void)a;
}

// The font's TrueType zones and stems, as the folder reader loads them before the glyphs.
struct Hinted {
    // Tests build this before parsing and keep it for their whole length, because the static
    // initInterpreter gets pointers to these two members. Without it, zone and stem names in the
    // commands would have nothing to be looked up in.
    ts::Style style;
    ts::Font font;
    Hinted()
    {
        ts::Zone top;
        top.top = true;
        top.position = 700;
        top.width = 20;
        top.name = "cap";
        ts::Zone bottom;
        bottom.top = false;
        bottom.position = 0;
        bottom.width = -20;
        bottom.name = "base";
        // Commands refer to zones by position in this list, so cap is 0 and base is 1.
        font.hinting.zones = {top, bottom};
        ts::Stem v;
        v.value = 80;
        v.name = "vs";
        ts::Stem h;
        h.value = 60;
        h.name = "hs";
        // The horizontal commands look their stem up here: "singleh" with the stem "vs" finds
        // index 0.
        font.hinting.stemsV = {v};
        font.hinting.stemsH = {h};
        ufo::UfoGlyphParser::initInterpreter(&style, &font);
    }
};

// The stored program as "code:params/names" items.
std::string commands(const ts::Layer& l)
{
    ts::ttInterpreter itr;
    // A program that can't be restored gives a word that no case expects, so it shows up as a
    // mismatch and isn't taken for an empty program.
    if (!itr.restoreProgram(l.tthData, 0))
        return "unreadable";
    std::ostringstream s;
    for (const ts::ttCommand* c : itr.commands) {
        s << c->code << ":";
        for (int p : c->params)
            s << p << ",";
        s << " ";
    }
    return s.str();
}

std::string cmd(const std::string& body) { return "<dict>" + body + "</dict>"; }
// Writes string values only and escapes nothing. Values that must be integers, such as a delta,
// are spelled out in the cases.
std::string kv(const std::string& k, const std::string& v) { return "<key>" + k + "</key><string>" + v + "</string>"; }

// Commands name their nodes, zones and stems, and reading turns these names into indexes. A name
// that can't be found either becomes -1 or, when it is a node, drops the command.
TEST(GlyphTTCommands, CommandDictionaries)
{
    Hinted h;
    // Zone lookup respects the kind of zone: "alignb" with cap, a top zone, gives -1. For stems,
    // -1 means none and -2 means round, and an unknown stem name gives -1 even when round is true.
    // The point "rsb" reads as 5, beyond the square's nodes 0 to 3, and "12px" reads as 12.
    struct Case {
        const char* what;
        std::string dict;
        const char* commands;
    } cases[] = {
        {"align to a top zone", cmd(kv("code", "alignt") + kv("point", "b") + kv("zone", "cap")), "1:1,0, "},
        {"bottom zone unknown", cmd(kv("code", "alignb") + kv("point", "a") + kv("zone", "cap")), "2:0,-1, "},
        {"single link with stem", cmd(kv("code", "singleh") + kv("point1", "a") + kv("point2", "c") + kv("stem", "vs") +
                                      kv("align", "right")),
         "3:0,2,0,2, "},
        {"unknown stem wins over round", cmd(kv("code", "singlev") + kv("point1", "a") + kv("point2", "b") +
                                             kv("stem", "nope") + kv("round", "true")),
         "4:0,1,-1,-1, "},
        {"round without stem", cmd(kv("code", "doublev") + kv("point1", "a") + kv("point2", "b") + kv("round", "true")),
         "6:0,1,-2, "},
        {"smart link drops its stem", cmd(kv("code", "smarth") + kv("point1", "a") + kv("point2", "c") + kv("stem", "vs")),
         "15:0,2,-1, "},
        {"node missing", cmd(kv("code", "singleh") + kv("point1", "a") + kv("point2", "zz")), ""},
        {"unknown code", cmd(kv("code", "wobble") + kv("point", "a")), ""},
        {"fdelta is fdeltah", cmd(kv("code", "fdelta") + kv("point", "rsb") + "<key>delta</key><integer>-3</integer>"
                                  "<key>ppm1</key><integer>9</integer><key>ppm2</key><string>12px</string>"),
         "22:5,-3,9,12, "},
        {"interpolate", cmd(kv("code", "interpolatev") + kv("point", "c") + kv("point1", "a") + kv("point2", "b")),
         "14:2,0,1,-1, "},
    };
    for (const Case& c : cases) {
        Glif g("<key>com.orvanta.ttcommands</key><array>" + c.dict + "</array>");
        ASSERT_TRUE(g.ok) << c.what;
        EXPECT_EQ(commands(g.layer()), c.commands) << c.what;
        // The key leaves the lib even when its command was rejected and the program ends up empty.
        EXPECT_EQ(g.layer().lib.count("com.orvanta.ttcommands"), 0u) << c.what;
    }
}

TEST(GlyphTTCommands, ProgramXmlWinsOverDictionaries)
{
    Hinted h;
    // The dictionary form holds a command on node a, which the expected program lacks. That is how
    // the test sees that the XML program replaced it and wasn't merged with it.
    const std::string dict = "<key>com.orvanta.ttcommands</key><array>" + cmd(kv("code", "alignh") + kv("point", "a")) +
                             "</array><key>com.orvanta.ttprogram</key>";
    // Base64 in a data element, and the XML itself escaped in a string.
    for (const std::string& value :
         {std::string("<data>\n PHR0UHJvZ3JhbT48dHRjIGNvZGU9ImFsaWdudCIgcG9pbnQ9ImIiIHpvbmU9ImNhcCIvPjx0dGMgY29kZT0iYWxpZ252IiBwb2ludD0icSIvPjwvdHRQcm9ncmFtPg==\n</data>"),
          std::string("<string>\n&lt;ttProgram&gt;&lt;ttc code=\"alignt\" point=\"b\" zone=\"cap\"/&gt;&lt;ttc "
                      "code=\"alignv\" point=\"q\"/&gt;&lt;/ttProgram&gt;</string>")}) {
        Glif g(dict + value);
        ASSERT_TRUE(g.ok) << value;
        // Only the first command survives: b is node 1 and cap is zone 0. The second names a point
        // q that the outline doesn't have, so it is dropped.
        EXPECT_EQ(commands(g.layer()), "1:1,0, ") << value;
        EXPECT_TRUE(g.layer().lib.empty()) << value;
    }
}

// Holds a package that the tests fill glyph by glyph, then runs the lib preparation on it. Style
// and font are declared before the package because members are initialised in declaration order
// and the package is built from both pointers.
struct Made {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package{style, font};
    Made()
    {
        // The pointers go on being used after these calls, so the package must be what keeps both
        // objects alive from here on.
        style->remove();
        font->remove();
    }
    // Returns the new glyph's body layer by reference, so a test can fill in outline, hints and
    // commands in place before it calls prepared().
    ts::Layer& glyph(const std::string& name)
    {
        ts::Glyph* g = new ts::Glyph(name);
        font->addGlyph(g);
        ts::Layer& l = *g->tsDataCreate()->bodyLayerStrict();
        return l;
    }
    // Returns the prepared dictionary of one layer, or null when nothing was prepared for it. The
    // key is the glyph name, an underscore and the layer name.
    const ufo::PListObj* prepared(int version, const std::string& key)
    {
        ts::Options::UfoFontExport options;
        options.formatVersion = version;
        // Each call starts from a new tree and frees the old one, so a pointer from an earlier
        // call must not be used after the next.
        lib = std::make_unique<ufo::PListObj>(ufo::Dict, "", "");
        ufo::Writer().prepareHintsData(&package, options, lib.get());
        const ufo::PListObj* glyphs = lib->get_node(ufo::Dict, "glyphs_orvanta_lib");
        return glyphs ? glyphs->get_node(ufo::Dict, key) : nullptr;
    }
    std::unique_ptr<ufo::PListObj> lib;
};

// Property-list text without indentation, so that expected pieces read the same at any depth.
std::string flat(const std::string& text)
{
    std::istringstream in(text);
    std::string line, out;
    // For a line that is empty or all spaces the search returns npos, and substr would throw on
    // that; taking the smaller of it and the length gives an empty line instead. Each line gets a
    // newline, even a last one that had none, so expected pieces must end at a line end.
    while (std::getline(in, line))
        out += line.substr(std::min(line.find_first_not_of(' '), line.size())) + "\n";
    return out;
}

std::string text(const ufo::PListObj* o)
{
    std::ostringstream s;
    // A null object gives empty text, so a missing dictionary fails the search in the test and
    // doesn't crash it.
    if (o)
        o->write(s, 0, true, false);
    return flat(s.str());
}

TEST(GlyphHintsWriting, OneSetWithoutProgramAndSetsWithIt)
{
    Made m;
    ts::Layer& plain = m.glyph("p");
    plain.addContour(namedSquare().shapes.front().contours.front());
    auto hint = [](bool h, double v, double dv) {
        ts::Hint x;
        x.horizontal = h;
        x.v = v;
        x.dv = dv;
        return x;
    };
    // Deliberately out of order. With no program the writer is expected to make one set,
    // horizontal stems first and each direction sorted by position. Numbers are rounded to two
    // decimals, so 0.126 becomes 0.13, and the negative width is kept.
    plain.hints = {hint(false, 30, 5), hint(true, 200, 10), hint(false, 10, 5), hint(true, 0.126, -21)};
    ts::Layer& sets = m.glyph("s");
    ts::Contour c = namedSquare().shapes.front().contours.front();
    // With the names cleared, the writer has to invent names for the nodes where hints change.
    for (ts::Node& n : c.nodes)
        n.name = "";
    sets.addContour(c);
    sets.hints = {hint(true, 0, 20), hint(false, 7, 9)};
    // Index 9 lies outside the two hints, so the writer must skip it. The two replacements give
    // two sets: "hstem 0 20" from node 0, then "vstem 7 9" and "hstem 0 20" from node 2. Within a
    // set the stems keep program order and aren't sorted.
    sets.hintsProgram = {{ts::HintCommand::replace, 0}, {ts::HintCommand::hintH, 0}, {ts::HintCommand::replace, 2},
                         {ts::HintCommand::hintV, 1},   {ts::HintCommand::hintH, 9}, {ts::HintCommand::hintH, 0}};

    // Format version 3 writes the public key, with an identifier of the outline beside the sets.
    // Its leading w0 is the width, which this layer never sets.
    const std::string p = text(m.prepared(3, "p_" + plain.name));
    EXPECT_NE(p.find(flat("<key>public.postscript.hints</key>\n<dict>\n  <key>formatVersion</key>\n  <string>1</string>\n"
                     "  <key>id</key>\n  <string>w0m0,0l0,100l100,100l100,0</string>\n  <key>hintSetList</key>\n"
                     "  <array>\n    <dict>\n      <key>stems</key>\n      <array>\n"
                     "        <string>hstem 0.13 -21</string>\n        <string>hstem 200 10</string>\n"
                     "        <string>vstem 10 5</string>\n        <string>vstem 30 5</string>\n"
                     "      </array>\n    </dict>\n  </array>\n</dict>\n")),
              std::string::npos)
        << p;
    // The same kind of data goes under the Adobe key when the format version is 2.
    const std::string s = text(m.prepared(2, "s_" + sets.name));
    EXPECT_NE(s.find("<key>com.adobe.type.autohint.v2</key>"), std::string::npos) << s;
    // The first set takes the tag of the replacement at the start; unnamed nodes get names.
    EXPECT_NE(s.find(flat("<array>\n    <dict>\n      <key>stems</key>\n      <array>\n        <string>hstem 0 20</string>\n"
                     "      </array>\n      <key>pointTag</key>\n      <string>.hr01</string>\n    </dict>\n"
                     "    <dict>\n      <key>stems</key>\n      <array>\n        <string>vstem 7 9</string>\n"
                     "        <string>hstem 0 20</string>\n      </array>\n      <key>pointTag</key>\n"
                     "      <string>.hr02</string>")),
              std::string::npos)
        << s;
    // The invented name is stored in the layer itself, so preparing the lib changes the glyph. The
    // point written to the GLIF can then carry the name that the set refers to.
    EXPECT_EQ(sets.indexToName(2), ".hr02");
}

TEST(GlyphHintsWriting, LongOutlinesGetADigest)
{
    ts::Layer l;
    ts::Contour c;
    c.nodes.push_back(ts::Node(ts::Node::Move, ts::Point(0, 0)));
    // Eleven cubic segments make the outline text long enough to be replaced by a digest.
    // Coordinates with fractions are included because the digest depends on how each number is
    // printed.
    for (int i = 1; i < 12; ++i) {
        c.nodes.push_back(ts::Node(ts::Node::Curve, ts::Point(i * 10.5, 1)));
        c.nodes.push_back(ts::Node(ts::Node::Curve, ts::Point(i * 10.5, 2)));
        c.nodes.push_back(ts::Node(ts::Node::On, ts::Point(i * 11, 3.25)));
    }
    c.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(5, 5)));
    l.addContour(c);
    l.hasAdvanceWidth = true;
    l.advanceWidth = 640;
    ts::Layer shortOne;
    shortOne.addContour(c);
    // Four nodes are the move and one whole cubic segment, short enough for the identifier to stay
    // readable text.
    shortOne.shapes.front().contours.front().nodes.resize(4);
    EXPECT_EQ(ufo::outlineIdentifier(shortOne), "w0m0,0c10.5,1 10.5,2 11,3.25");

    // The text the digest is made of, and the digest hashlib gives for it.
    std::string full = "w640m0,0";
    // Rebuilds the text segment by segment. For i = 2 it adds "c21,1 21,2 22,3.25": whole numbers
    // lose their decimals, and commas join x and y while spaces separate points.
    for (int i = 1; i < 12; ++i) {
        std::ostringstream s;
        s << "c" << ts::__vv(i * 10.5, 2) << ",1 " << ts::__vv(i * 10.5, 2) << ",2 " << i * 11 << ",3.25";
        full += s.str();
    }
    full += "q5,5";
    // Printing without a line end matters, since the output is compared with the identifier as a
    // whole.
    const std::string digest =
        ufotest::python("import hashlib\nprint(hashlib.sha512(b'" + full + "').hexdigest(), end='')\n");
    const std::string id = ufo::outlineIdentifier(l);
    // SHA-512 has 512 bits, which makes 128 hexadecimal digits.
    EXPECT_EQ(id.size(), 128u);
    EXPECT_EQ(id, digest);
}

TEST(GlyphTTCommandsWriting, WrittenAndReadBack)
{
    Hinted h;
    Made m;
    // The writer takes zone and stem names from this font, while the reader uses those set up by
    // h. Both need the same lists, or indexes wouldn't survive the trip.
    m.font->hinting = h.font.hinting;
    ts::Layer& l = m.glyph("t");
    ts::Contour c = namedSquare().shapes.front().contours.front();
    // Node b loses its name so that the writer has to make one for the command that refers to it.
    std::next(c.nodes.begin())->name = "";
    l.addContour(c);
    ts::ttInterpreter itr;
    // Each command exercises another way of writing a parameter: zone 0 as cap, alignment 3 as
    // center, stem -2 as round, alignment 9 as round, and point 5 as rsb.
    itr.commands = {new ts::ttCommandAlignTop(1, 0), new ts::ttCommandSingleLinkH(0, 2, 0, 3),
                    new ts::ttCommandDoubleLinkV(0, 1, -2), new ts::ttCommandAlignH(3, 9),
                    new ts::ttCommandInterpolateV(2, 0, 1, -1), new ts::ttCommandMiddleDeltaV(5, -2, 10, 14)};
    itr.storeProgram(l.tthData, false);
    // Taken before anything is written, to serve as the reference for the program read back.
    const std::string stored = commands(l);
    const std::string t = text(m.prepared(3, "t_" + l.name));
    EXPECT_NE(t.find(flat("<key>com.orvanta.ttcommands</key>\n<array>\n  <dict>\n    <key>code</key>\n"
                     "    <string>alignt</string>\n    <key>point</key>\n    <string>.at01</string>\n"
                     "    <key>zone</key>\n    <string>cap</string>\n  </dict>\n")),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(flat("<string>singleh</string>\n    <key>point1</key>\n    <string>a</string>\n    <key>point2</key>\n"
                     "    <string>c</string>\n    <key>stem</key>\n    <string>vs</string>\n    <key>align</key>\n"
                     "    <string>center</string>")),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(flat("<key>round</key>\n    <string>true</string>")), std::string::npos) << t;
    EXPECT_NE(t.find(flat("<string>alignh</string>\n    <key>point</key>\n    <string>d</string>\n    <key>align</key>\n"
                     "    <string>round</string>")),
              std::string::npos)
        << t;
    EXPECT_NE(t.find(flat("<key>point</key>\n    <string>rsb</string>\n    <key>delta</key>\n    <integer>-2</integer>")),
              std::string::npos)
        << t;

    // Read back from the text the GLIF writer would put into the glyph lib.
    ts::Layer back = namedSquare();
    // The writer stored the invented name in its own layer only. This fresh square needs it too,
    // or the command on node 1 would find no point and be lost.
    std::next(back.shapes.front().contours.front().nodes.begin())->name = ".at01";
    // This builds the tree anew. The text checked above was already copied out of the first one,
    // and no later call replaces this tree while the array is in use.
    const ufo::PListObj* array = m.prepared(3, "t_" + l.name)->get_node(ufo::Array, "com.orvanta.ttcommands");
    ASSERT_NE(array, nullptr);
    std::ostringstream written;
    array->write(written, 0, false, false);
    std::istringstream in(written.str());
    ufo::TTH_PlistParser().go(&in, &back);
    // Alignment 9 is written as "round" and reads back as 0.
    std::string expected = stored;
    // The replaced piece is six characters long. Should it be absent, find returns npos and
    // replace throws, so the test can't pass by accident.
    expected.replace(expected.find("7:3,9,"), 6, "7:3,0,");
    EXPECT_EQ(commands(back), expected);
}

// psautohint hints a UFO made from Inter; the hint sets it writes read into the layers' hints
// and programs, and the UFO we write gives ufoLib2 the same sets.
TEST(GlyphHintsOracle, PsautohintSetsReadAndWritten)
{
    const std::string dir = ufotest::tempDir("psah");
    // The script prints the exit code of psautohint first, then one line for each set: glyph name,
    // set number, point tag and the stems joined by bars. The first set shows a dash for its tag,
    // because that tag isn't used when reading.
    const std::string made = ufotest::python(
        "import subprocess, sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools.pens.pointPen import SegmentToPointPen\n"
        "import ufoLib2\n"
        "tt = TTFont('/usr/share/fonts/opentype/inter/Inter-Regular.otf')\n"
        "gs = tt.getGlyphSet(); cmap = tt.getBestCmap()\n"
        "f = ufoLib2.Font()\n"
        "f.info.unitsPerEm = 2048; f.info.familyName = 'T'; f.info.styleName = 'R'\n"
        "f.info.postscriptBlueValues = [-20, 0, 1490, 1510]\n"
        "f.info.postscriptStemSnapH = [180]; f.info.postscriptStemSnapV = [190]\n"
        "for u in 'HOBEmxS&':\n"
        "    n = cmap[ord(u)]\n"
        "    g = f.newGlyph(n); g.width = tt['hmtx'][n][0]\n"
        "    gs[n].draw(SegmentToPointPen(g.getPointPen()))\n"
        "f.save('" + dir + "/in.ufo')\n"
        "r = subprocess.run([sys.executable, '-m', 'psautohint', '-w', '-a', '" + dir + "/in.ufo'], capture_output=True)\n"
        "print(r.returncode)\n"
        "f = ufoLib2.Font.open('" + dir + "/in.ufo')\n"
        "for g in sorted(f, key=lambda g: g.name):\n"
        "    sets = g.lib['com.adobe.type.autohint.v2']['hintSetList']\n"
        "    for k, s in enumerate(sets):\n"
        "        print(g.name, k, s['pointTag'] if k else '-', '|'.join(s['stems']))\n");
    ASSERT_EQ(made.substr(0, 2), "0\n") << made;
    const std::string expected = made.substr(2);
    // Eight glyphs are hinted and each set takes one line, so more than ten lines prove that at
    // least one glyph has several sets and that hint replacement is really tested.
    ASSERT_GT(std::count(expected.begin(), expected.end(), '\n'), 10) << expected;

    // Prints a font's hints in the same form as the Python script, so the two can be compared as
    // text. Names are sorted because the script sorts its glyphs too.
    auto sets = [](ts::Font& font) {
        std::vector<std::string> names;
        for (ts::Glyph* g : font.glyphs)
            names.push_back(g->name);
        std::sort(names.begin(), names.end());
        std::ostringstream out;
        for (const std::string& name : names) {
            ts::Layer& l = *(*font.findGlyph(name))->tsData()->bodyLayer();
            int k = 0;
            std::string stems;
            // Writes out the stems collected so far as one set and empties the collection for the
            // next.
            auto flush = [&](const std::string& tag) {
                out << name << " " << k++ << " " << tag << " " << stems << "\n";
                stems.clear();
            };
            std::string tag = "-";
            for (const ts::HintCommand& c : l.hintsProgram) {
                // A replacement ends the set before it and names the one after it, so the old tag
                // is printed before the new one is stored. The program "H0 R2 V1" gives set 0 with
                // a dash and set 1 with the name of node 2.
                if (c.code == ts::HintCommand::replace) {
                    flush(tag);
                    tag = l.indexToName(c.index);
                    continue;
                }
                // The checked access throws on an index outside the hints, which fails the test
                // instead of reading stray memory.
                const ts::Hint& h = l.hints.at(static_cast<size_t>(c.index));
                stems += (stems.empty() ? "" : "|") + std::string(h.horizontal ? "hstem " : "vstem ") + ts::__vv(h.v) +
                         " " + ts::__vv(h.dv);
            }
            // The last set has no replacement after it, so it must be written here. A glyph
            // without any commands still gives one line, with no stems.
            flush(tag);
        }
        return out.str();
    };
    // Loads a UFO folder into a package supplied by the caller. The lib tree lives only for this
    // call, since the comparison needs nothing but the layers.
    auto open = [](const std::string& ufo, ts::Package& p) {
        p.style->remove();
        p.font->remove();
        ufo::PListObj lib(ufo::Dict, "", "");
        return ufo::Parser().go(p, lib, ufo + "/", ts::Options::UfoFontImport());
    };
    ts::Package in{new ts::Style, new ts::Font};
    ASSERT_TRUE(open(dir + "/in.ufo", in));
    // Compared before anything is written, so a failure here points at reading and a later one at
    // writing.
    EXPECT_EQ(sets(*in.font), expected);

    ts::Options::UfoFontExport options;
    options.formatVersion = 3;
    ufo::PListObj lib(ufo::Dict, "", "");
    ufo::Writer writer;
    // Must run before the writer, which takes the prepared hint data from this lib.
    writer.prepareHintsData(&in, options, &lib);
    ASSERT_TRUE(writer.go(in, dir + "/out.ufo/", options, &lib, nullptr));
    // Besides printing the sets, the script checks that each set after the first is tagged with a
    // point that exists in the outline. A failed assertion stops the printing, so the comparison
    // below fails as well.
    const std::string written = ufotest::python(
        "import ufoLib2\n"
        "f = ufoLib2.Font.open('" + dir + "/out.ufo', validate=True)\n"
        "for g in sorted(f, key=lambda g: g.name):\n"
        "    h = g.lib['public.postscript.hints']\n"
        "    assert h['formatVersion'] == '1' and h['id'], h\n"
        "    names = {p.name for c in g for p in c if p.name}\n"
        "    for k, s in enumerate(h['hintSetList']):\n"
        "        assert k == 0 or s['pointTag'] in names, s\n"
        "        print(g.name, k, s['pointTag'] if k else '-', '|'.join(s['stems']))\n");
    EXPECT_EQ(written, expected);
    ts::Package back{new ts::Style, new ts::Font};
    ASSERT_TRUE(open(dir + "/out.ufo", back));
    // Closes the circle by reading our own output, which uses the public key where the input used
    // the Adobe one.
    EXPECT_EQ(sets(*back.font), expected);
    // A failed ASSERT returns before this line and leaves the folder on disk.
    std::system(("rm -rf '" + dir + "'").c_str());
}

} // namespace

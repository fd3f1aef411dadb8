// The Type 1 charstring interpreter on small programs: outlines, hints, replacement, flex, seac,
// and the bounds on stack, subroutine nesting and work.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <variant>
#include <vector>
#include <memory>
#include <sstream>

namespace {

// A charstring: numbers are pushed, named operators appended.
std::string cs(std::initializer_list<std::variant<int, char const*>> items)
{
    // Operators above one byte start with the escape byte 0x0c. No code holds a zero byte, so the
    // literals convert to strings without being cut short. "bad" is byte 2, the operator that the
    // broken-glyph test expects the reader to refuse.
    static std::map<std::string, std::string> const ops = {
        {"hstem", "\x01"},      {"vstem", "\x03"},       {"vmoveto", "\x04"},   {"rlineto", "\x05"},
        {"hlineto", "\x06"},    {"vlineto", "\x07"},     {"rrcurveto", "\x08"}, {"closepath", "\x09"},
        {"callsubr", "\x0a"},   {"return", "\x0b"},      {"hsbw", "\x0d"},      {"endchar", "\x0e"},
        {"rmoveto", "\x15"},    {"hmoveto", "\x16"},     {"hstem3", "\x0c\x02"}, {"seac", "\x0c\x06"},
        {"callothersubr", "\x0c\x10"}, {"pop", "\x0c\x11"}, {"setcurrentpoint", "\x0c\x21"},
        {"div", "\x0c\x0c"},    {"bad", "\x02"}};
    std::string out = "abcd"; // lenIV bytes that carry no operators
    for (auto const& it : items) {
        if (auto const* n = std::get_if<int>(&it)) {
            int v = *n;
            // One byte holds -107 to 107 as 32 to 246; zero is 139.
            if (v >= -107 && v <= 107) {
                out += char(v + 139);
            } else if (v >= 108 && v <= 1131) {
                // The first byte, 247 to 250, holds the high part of v - 108 and the second the
                // low part: 500 gives 392, so 248 then 136.
                out += char((v - 108) / 256 + 247);
                out += char((v - 108) % 256);
            } else if (v >= -1131 && v <= -108) {
                // The mirror of the case above with first bytes 251 to 254: -250 gives 142, so 251
                // then 142.
                out += char((-v - 108) / 256 + 251);
                out += char((-v - 108) % 256);
            } else {
                // Byte 255 announces a 32-bit number, written high byte first.
                out += char(255);
                for (int k = 3; k >= 0; --k) out += char(uint32_t(v) >> (8 * k));
            }
        } else {
            // A misspelt operator name throws from at() instead of yielding a wrong program.
            out += ops.at(std::get<char const*>(it));
        }
    }
    return out;
}

// Charstring encryption with its start key 4330. The next key is computed from the cipher byte,
// not the plain one, so the bytes must be handled in order. The leading 'a' (0x61) is combined
// with the key's high byte 0x10 and becomes 0x71.
std::string encrypt(std::string const& plain)
{
    uint16_t r = 4330;
    std::string out;
    for (unsigned char c : plain) {
        unsigned char const e = uint8_t(c ^ (r >> 8));
        r = uint16_t((e + r) * 52845 + 22719);
        out += char(e);
    }
    return out;
}

// A font program in clear text with these subroutines and glyphs.
std::string program(std::vector<std::string> const& subrs, std::vector<std::pair<std::string, std::string>> const& glyphs,
                    std::string const& extra = "")
{
    // The extra text goes in before /Private, so it can hold font-level keys but not private ones;
    // a test that needs private keys inserts them into the finished text.
    std::string s = "%!PS-AdobeFont-1.0: Test 001\n/FontName /Test def\n/FontMatrix [0.001 0 0 0.001 0 0] def\n" + extra +
                    "/Private 8 dict dup begin\n/Subrs " + std::to_string(subrs.size()) + " array\n";
    for (size_t i = 0; i < subrs.size(); ++i) {
        std::string const e = encrypt(subrs[i]);
        // The length counts the encrypted bytes, lenIV prefix included, and one space separates RD
        // from them. The bytes are binary and may look like spaces or delimiters, so the length
        // alone tells where they end.
        s += "dup " + std::to_string(i) + " " + std::to_string(e.size()) + " RD " + e + " NP\n";
    }
    s += "ND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
    for (auto const& g : glyphs) {
        std::string const e = encrypt(g.second);
        s += "/" + g.first + " " + std::to_string(e.size()) + " RD " + e + " ND\n";
    }
    return s + "end\nend\n";
}

// Parses a program in its constructor and keeps the result for the checks. A thrown t1::Exception
// leaves ok false and its code in error; if go() merely returns false, error stays 0.
struct Read {
    std::unique_ptr<ts::Package> package;
    bool ok = false;
    int error = 0;
    explicit Read(std::string const& text)
    {
        auto* s = new ts::Style;
        auto* f = new ts::Font;
        package = std::make_unique<ts::Package>(s, f);
        // Called once the package has both objects; the tests go on reading them through the
        // package.
        s->remove();
        f->remove();
        std::istringstream is(text);
        t1::Parser p(*package, &is);
        try {
            ok = p.go(ts::Options::T1Import());
        } catch (t1::Exception const& e) {
            error = e.code;
        }
    }
    // Returns nullptr for a glyph the reader dropped, which is how the tests on broken glyphs
    // recognise one.
    ts::Glyph* glyph(std::string const& name) const
    {
        for (ts::Glyph* g : package->font->glyphs)
            if (g->name == name) return g;
        return nullptr;
    }
    // Null when the glyph, its data or its body layer is absent, so the result of glyph() can be
    // passed in unchecked.
    static ts::Layer const* body(ts::Glyph const* g) { return g && g->tsData() ? g->tsData()->bodyLayer() : nullptr; }
};

// Writes each contour in brackets. A curve appears as two C control points followed by an L for
// its end point, so L alone doesn't tell a straight line. A null layer gives "no layer", which
// differs from the empty text of a layer without contours.
std::string nodes(ts::Layer const* l)
{
    std::ostringstream o;
    if (!l) return "no layer";
    for (auto const& s : l->shapes)
        for (auto const& c : s.contours) {
            o << '[';
            for (auto const& n : c.nodes)
                o << (n.kind == ts::Node::Move ? "M" : n.kind == ts::Node::Curve ? "C" : "L") << n.point.x << ','
                  << n.point.y << ' ';
            o << ']';
        }
    return o.str();
}

} // namespace

TEST(T1Charstring, SquareMovesAndWidths)
{
    Read r(program({}, {{"sq", cs({50, 500, "hsbw", 0, 0, "rmoveto", 100, 0, "rlineto", 0, 100, "rlineto", "closepath",
                                   "endchar"})},
                        {"two", cs({0, 300, "hsbw", 10, "hmoveto", 5, "hlineto", 20, "vmoveto", 5, "vlineto", "endchar"})},
                        {"neg", cs({0, -20, "hsbw", "endchar"})}}));
    ASSERT_TRUE(r.ok) << r.error;
    // The side bearing 50 is the starting x, so a move by 0,0 lands on 50,0. closepath adds no
    // node.
    EXPECT_EQ(nodes(Read::body(r.glyph("sq"))), "[M50,0 L150,0 L150,100 ]");
    EXPECT_EQ(r.glyph("sq")->advanceWidth, 500);
    // The second move opens a new contour although the first was not closed: 10 + 5 gives 15, then
    // 20 up gives 15,20 and 5 more gives 15,25.
    EXPECT_EQ(nodes(Read::body(r.glyph("two"))), "[M10,0 L15,0 ][M15,20 L15,25 ]");
    ASSERT_NE(r.glyph("neg"), nullptr);
    // A negative width, here -20, is read as 0.
    EXPECT_EQ(r.glyph("neg")->advanceWidth, 0);
    EXPECT_EQ(Read::body(r.glyph("neg")), nullptr) << "a glyph with no body keeps its width, not its layer";
}

TEST(T1Charstring, HintsAreStoredOnceAndReplacementSetsIn)
{
    // Othersubr 3 performs hint replacement: it takes one argument, subroutine number 0, which pop
    // hands back for callsubr. That subroutine then declares the stem 0 60.
    Read r(program({cs({0, 60, "hstem", "return"})},
                   {{"h", cs({20, 500, "hsbw", 0, 50, "hstem", 0, 50, "hstem", 0, 10, 300, 10, 600, 10, "hstem3", 0, 0,
                               "rmoveto", 10, 0, "rlineto", 0, 10, "rlineto", "closepath", 0, 1, 3, "callothersubr",
                               "pop", "callsubr", "endchar"})}}));
    ASSERT_TRUE(r.ok) << r.error;
    ts::Layer const* l = Read::body(r.glyph("h"));
    ASSERT_NE(l, nullptr);
    // The repeated 0 50 stem is stored once, hstem3 adds three and the replacement subroutine one.
    // The side bearing 20 is horizontal and leaves these stems' positions alone.
    ASSERT_EQ(l->hints.size(), 5u);
    EXPECT_EQ(l->hints[0].v, 0);
    EXPECT_EQ(l->hints[0].dv, 50);
    // hstem3 gives its stems last pair first.
    EXPECT_EQ(l->hints[1].v, 600);
    EXPECT_EQ(l->hints[2].v, 300);
    EXPECT_EQ(l->hints[3].v, 0);
    EXPECT_EQ(l->hints[3].dv, 10);
    std::vector<ts::HintCommand> const cmds(l->hintsProgram.begin(), l->hintsProgram.end());
    // Commands aren't merged as hints are: two for the repeated stem, both with index 0, three for
    // hstem3, one replace and one for the new stem, which is hint 4.
    ASSERT_EQ(cmds.size(), 7u);
    EXPECT_EQ(cmds[0].index, 0);
    EXPECT_EQ(cmds[1].index, 0);
    EXPECT_EQ(cmds[5].code, ts::HintCommand::replace);
    EXPECT_EQ(cmds[5].index, 3);
    EXPECT_EQ(cmds[6].code, ts::HintCommand::hintH);
    EXPECT_EQ(cmds[6].index, 4);
}

TEST(T1Charstring, FlexBecomesTwoCurves)
{
    // Othersubr 1, called without arguments, starts the flex after the line to 100,0.
    std::vector<std::variant<int, char const*>> f = {0, 500, "hsbw", 0, 0, "rmoveto", 100, 0, "rlineto",
                                                     0, 1, "callothersubr"};
    // Relative moves. The first reaches the reference point 110,0 and the second goes back from it
    // to 100,0, so the outline shows no node at 110,0. The other five lead through 110,10, 120,10,
    // 130,10 and 140,0 to 150,0.
    int const pts[7][2] = {{10, 0}, {-10, 0}, {10, 10}, {10, 0}, {10, 0}, {10, -10}, {10, 0}};
    for (auto const& p : pts) {
        // Othersubr 2 follows each rmoveto. Within a flex these moves supply curve points and must
        // not open contours.
        for (auto v : {std::variant<int, char const*>(p[0]), std::variant<int, char const*>(p[1]),
                       std::variant<int, char const*>("rmoveto"), std::variant<int, char const*>(0),
                       std::variant<int, char const*>(2), std::variant<int, char const*>("callothersubr")})
            f.push_back(v);
    }
    for (auto v : std::initializer_list<std::variant<int, char const*>>{50, 140, 0, 3, 0, "callothersubr", "pop", "pop",
                                                                         "setcurrentpoint", "closepath", "endchar"})
        f.push_back(v);
    std::string s = "abcd";
    // Built item by item through the same encoder.
    for (auto const& v : f) s += cs({v}).substr(4);
    Read r(program({}, {{"flex", s}}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(nodes(Read::body(r.glyph("flex"))), "[M0,0 L100,0 C100,0 C110,10 L120,10 C130,10 C140,0 L150,0 ]");
}

TEST(T1Charstring, BrokenGlyphsAreDroppedAndBoundsHold)
{
    std::string deep = cs({0, "callsubr", "return"}); // calls itself
    // Each faulty glyph has a defect of its own: an unknown operator, hsbw with one argument
    // instead of two, 25 numbers on a stack limited to 24, and endless recursion. "good" comes
    // last to show that reading goes on after them.
    Read r(program({deep},
                   {{"bad", cs({0, 500, "hsbw", "bad", "endchar"})},
                    {"short", cs({0, "hsbw", "endchar"})},
                    {"full", cs({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25,
                                 "endchar"})},
                    {"recursive", cs({0, 500, "hsbw", 0, "callsubr", "endchar"})},
                    {"good", cs({0, 400, "hsbw", 0, 0, "rmoveto", 5, 5, "rlineto", "endchar"})}}));
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_EQ(r.glyph("bad"), nullptr);
    EXPECT_EQ(r.glyph("short"), nullptr);
    EXPECT_EQ(r.glyph("full"), nullptr);
    EXPECT_EQ(r.glyph("recursive"), nullptr) << "subroutines nest at most ten deep";
    ASSERT_NE(r.glyph("good"), nullptr);
    EXPECT_EQ(r.glyph("good")->advanceWidth, 400);
}

// Unlike the broken glyphs above, these faults end the whole import with an error code: a call to
// a subroutine that doesn't exist, a division by zero, a multiple-master key under default
// options, and a subroutine of length zero.
TEST(T1Charstring, FontLevelFailures)
{
    struct Case {
        std::string text;
        int error;
    } const cases[] = {
        {program({}, {{"x", cs({0, 500, "hsbw", 7, "callsubr", "endchar"})}}), 4009},
        {program({}, {{"x", cs({0, 500, "hsbw", 1, 0, "div", "endchar"})}}), 4010},
        {program({}, {}, "/BlendDesignPositions [[0][1]] def\n"), 4025},
        {"/Subrs 2 array\ndup 0 0 RD  NP\n", 4012},
    };
    for (auto const& c : cases) {
        Read r(c.text);
        EXPECT_EQ(r.error, c.error) << c.text.substr(0, 60);
    }
    std::istringstream is("/FontName /x def");
    // Without a package go() must throw 4001 before any font is read.
    t1::Parser nopackage;
    int code = 0;
    try {
        nopackage.go(ts::Options::T1Import());
    } catch (t1::Exception const& e) {
        code = e.code;
    }
    EXPECT_EQ(code, 4001);
    // A program that ends before its glyphs is not a font.
    EXPECT_FALSE(Read("/FontName /Cut def\n/Private 8 dict dup begin\n").ok);
}

TEST(T1Charstring, SeacComponentsAndDictionaryValues)
{
    std::string const extra =
        "/FontInfo 3 dict dup begin\n/Notice (A notice) readonly def\n/UnderlinePosition -100 def\n"
        "/UnderlineThickness 50 def\nend readonly def\n/FontBBox {-30 -250 1000 900} readonly def\n"
        "/Encoding StandardEncoding def\n";
    // In seac, 65 and 194 are StandardEncoding codes for A and acute. "Aspace" uses 32, the space,
    // as its accent; that glyph has no outline, and the composite is left with its base alone.
    std::string text = program({},
                               {{"A", cs({10, 600, "hsbw", 0, 0, "rmoveto", 10, 0, "rlineto", "endchar"})},
                                {"acute", cs({30, 300, "hsbw", 0, 0, "rmoveto", 10, 10, "rlineto", "endchar"})},
                                {"Aacute", cs({10, 600, "hsbw", 30, 100, 200, 65, 194, "seac"})},
                                {"space", cs({0, 250, "hsbw", "endchar"})},
                                {"Aspace", cs({10, 600, "hsbw", 30, 100, 200, 65, 32, "seac"})}},
                               extra);
    // Placed before /Subrs and thus inside the private dictionary, where the hinting keys belong.
    text.insert(text.find("/Subrs"), "/BlueValues [-15 0 500 515 700 715] def\n/OtherBlues [-250 -235] def\n"
                                     "/StdHW [68] def\n/StemSnapH [68 80] def\n/StdVW [90] def\n");
    Read r(text);
    ASSERT_TRUE(r.ok) << r.error;
    ts::Glyph* g = r.glyph("Aacute");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->components.size(), 2u);
    EXPECT_EQ(g->components.front().name, "A");
    EXPECT_EQ(g->components.back().name, "acute");
    // The accent's offset is its seac x of 100, plus the composite's side bearing 10, less the
    // accent's own 30, which makes 80.
    EXPECT_EQ(g->components.back().matrix.xOffset, 100 + 10 - 30);
    EXPECT_EQ(g->components.back().matrix.yOffset, 200);
    EXPECT_EQ(r.glyph("Aspace")->components.size(), 1u);
    ts::Style& s = *r.package->style;
    // The font gives the centre of the underline, the style its top edge: -100 + 50 / 2 = -75.
    EXPECT_EQ(s.metrics.underlinePosition, -75);
    EXPECT_EQ(s.metrics.underlineThickness, 50);
    EXPECT_EQ(s.metrics.safeTop, 900);
    // The lower edge of the FontBBox, -250, is stored without its sign.
    EXPECT_EQ(s.metrics.safeBottom, 250);
    EXPECT_EQ(s.names.dict["copyright"], "A notice");
    EXPECT_EQ(s.coding.encodingType, 1);
    auto const& h = r.package->font->hinting;
    // BlueValues gives three zones and OtherBlues one, appended after them. The first BlueValues
    // pair and the OtherBlues pair are bottom zones, positioned at their upper edge (0 and -235);
    // the others are top zones, positioned at their lower edge, such as 500.
    ASSERT_EQ(h.t1zones.size(), 4u);
    EXPECT_EQ(h.t1zones[0].position, 0);
    EXPECT_FALSE(h.t1zones[0].top);
    EXPECT_EQ(h.t1zones[1].position, 500);
    EXPECT_TRUE(h.t1zones[1].top);
    EXPECT_EQ(h.t1zones[3].position, -235);
    EXPECT_EQ(h.t1zones[3].width, 15);
    // StdHW 68 also appears in StemSnapH, so 68 and 80 give two stems, not three. For the vertical
    // stems there is just StdVW.
    ASSERT_EQ(h.t1stemsH.size(), 2u);
    EXPECT_EQ(h.t1stemsH[0].name, "Hstem");
    ASSERT_EQ(h.t1stemsV.size(), 1u);
    EXPECT_EQ(h.t1stemsV[0].name, "std.Vstem");
}

TEST(T1Charstring, FuzzRegressionsEndCleanly)
{
    // Each file once hung or crashed the reader; now it must end with false or the reader's error.
    for (char const* name : {"string-at-end-hang.pfa"}) {
        std::string const path = std::string(ORVANTA_TEST_DATA_DIR) + "/t1/regressions/" + name;
        std::ifstream is(path, std::ios::binary);
        // A missing file would read as empty data and pass the check below without testing
        // anything.
        ASSERT_TRUE(is.good()) << path;
        std::string const data((std::istreambuf_iterator<char>(is)), std::istreambuf_iterator<char>());
        Read r(data);
        // An import that returns true is accepted too, provided the font has no glyphs.
        EXPECT_FALSE(r.ok && r.package->font->glyphs.size() > 0) << name;
    }
}

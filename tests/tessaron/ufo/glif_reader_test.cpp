/*
 * Checks how GLIF text turns into a glyph's layers: contours, anchors, guides, components, lib
 * entries and notes. Most tests build a Glif, which wraps a fragment in a glyph element, runs the
 * parser in its constructor and keeps the outcome in ok and glyph; the test then inspects the body
 * layer. Contours are compared as short strings of node kinds. The tests for broken input and for
 * secondary layers call the parser directly, because they need the error log or several reads into
 * one glyph.
 */
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/UfoGlyphParser.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// The parsed glyph is a member, so whatever layer() and contours() hand out points into this
// object and is valid only while it lives.
struct Glif {
    ts::Glyph glyph{"g"};
    bool ok = false;
    // The body is pasted in unescaped, so callers must pass well-formed XML. Passing another head
    // is how a test selects GLIF format 1.
    explicit Glif(const std::string& body, const std::string& head = "<glyph name=\"g\" format=\"2\">")
    {
        std::istringstream in("<?xml version=\"1.0\"?>\n" + head + body + "</glyph>\n");
        ufo::UfoGlyphParser p(nullptr);
        ok = p.go(&in, &glyph, "glyphs", true, "", nullptr);
    }
    const ts::Layer& layer() const { return *glyph.tsData()->bodyLayer(); }
    std::vector<const ts::Contour*> contours() const
    {
        std::vector<const ts::Contour*> out;
        for (const ts::Shape& s : layer().shapes)
            for (const ts::Contour& c : s.contours)
                out.push_back(&c);
        return out;
    }
};

// Node kinds of the first contour: M move, O on, Q quadratic off, C cubic off.
std::string kinds(const ts::Contour& c)
{
    // The node kind is used directly as an index into the literal, so the enum values must stay in
    // the order Move, On, Off, Curve, starting at 0.
    std::string s;
    for (const ts::Node& n : c.nodes)
        s += "MOQC"[n.kind];
    return s;
}

std::string point(const std::string& type, double x, double y, const std::string& extra = "")
{
    std::ostringstream s;
    // An empty type leaves the attribute out altogether, which is how GLIF marks an off-curve
    // point.
    s << "<point x=\"" << x << "\" y=\"" << y << "\"" << (type.empty() ? "" : " type=\"" + type + "\"") << extra
      << "/>";
    return s.str();
}

// A closed contour is rotated so that it starts on an on-curve point. With off 0,0, curve 10,0,
// off 20,0 the move lands on 10,0, and the two offs 20,0 and 0,0 follow as the handles of the
// closing curve.
TEST(GlifReader, ContourCompletion)
{
    // The point that ends a segment decides whether its offs are cubic or quadratic: curve gives
    // C, while qcurve and line give Q. Without any on-curve point, a start is made halfway between
    // the last and the first off: 100,100 and 0,0 give 50,50.
    struct Case {
        const char* what;
        std::string points;
        std::string kinds;
        double firstX, firstY;
    } cases[] = {
        {"off curve off", point("", 0, 0) + point("curve", 10, 0) + point("", 20, 0), "MCC", 10, 0},
        {"all quadratic off", point("", 0, 0) + point("", 100, 0) + point("", 100, 100), "MQQQ", 50, 50},
        {"two offs, qcurve, line", point("", 0, 0) + point("", 10, 10) + point("qcurve", 20, 0) + point("line", 30, 30),
         "MQQO", 30, 30},
        {"cubic", point("line", 0, 0) + point("", 10, 10) + point("", 20, 10) + point("curve", 30, 0), "MCCO", 0, 0},
        {"unknown type is off", point("line", 0, 0) + point("smooth", 5, 5) + point("line", 9, 0), "MQO", 0, 0},
    };
    for (const Case& c : cases) {
        Glif g("<outline><contour>" + c.points + "</contour></outline>");
        ASSERT_TRUE(g.ok) << c.what;
        auto cs = g.contours();
        ASSERT_EQ(cs.size(), 1u) << c.what;
        EXPECT_EQ(kinds(*cs[0]), c.kinds) << c.what;
        EXPECT_EQ(cs[0]->nodes.front().point.x, c.firstX) << c.what;
        EXPECT_EQ(cs[0]->nodes.front().point.y, c.firstY) << c.what;
    }
    // The start point made between two offs lies on the straight line joining them, so it has to
    // come out smooth.
    Glif mid("<outline><contour>" + point("", 0, 0) + point("", 100, 0) + point("", 100, 100) + "</contour></outline>");
    EXPECT_TRUE(mid.contours()[0]->nodes.front().smooth);
}

TEST(GlifReader, SinglePointContoursAndEmptyContours)
{
    // In format 1 a contour holding one named move point stands for an anchor. Two contour
    // elements go in here, and what remains is the anchor "top" and one empty contour.
    Glif named("<outline><contour>" + point("move", 5, 6, " name=\"top\"") + "</contour><contour/></outline>",
               "<glyph name=\"g\" format=\"1\">");
    ASSERT_TRUE(named.ok);
    ASSERT_EQ(named.layer().anchors.size(), 1u);
    EXPECT_EQ(named.layer().anchors[0].name, "top");
    EXPECT_EQ(named.layer().anchors[0].x.value, 5);
    ASSERT_EQ(named.contours().size(), 1u);
    EXPECT_TRUE(named.contours()[0]->empty());

    // Without a name, and in format 2, the same lone point stays a contour, and its move type
    // keeps that contour open.
    Glif plain("<outline><contour>" + point("move", 5, 6) + "</contour></outline>");
    ASSERT_EQ(plain.contours().size(), 1u);
    EXPECT_EQ(kinds(*plain.contours()[0]), "M");
    EXPECT_TRUE(plain.contours()[0]->open);
}

TEST(GlifReader, SmoothOnlyForYes)
{
    Glif g("<outline><contour>" + point("line", 0, 0, " smooth=\"true\"") + point("line", 1, 0, " smooth=\"yes\"") +
           point("line", 1, 1) + "</contour></outline>");
    // The vector returned by contours() is a temporary, but its pointers lead to nodes owned by g,
    // so the iterator stays valid after this statement.
    auto it = g.contours()[0]->nodes.begin();
    EXPECT_FALSE(it->smooth);
    EXPECT_TRUE((++it)->smooth);
}

TEST(GlifReader, AdvanceUnicodeComponentsGuidesAnchors)
{
    // Covers defaults and bad values together: a negative width is raised to 0 but still counts as
    // given, a repeated code point is stored once, and a component without a base is dropped.
    Glif g("<advance width=\"-10\"/>"
           "<unicode hex=\"0041\"/><unicode hex=\"0041\"/><unicode name=\"x\" hex=\"00C1\"/>"
           "<guideline y=\"0\"/><guideline x=\"10\"/><guideline x=\"0\" y=\"0\" angle=\"45\"/>"
           "<anchor name=\"top\" x=\"250\" y=\"700\"/>"
           "<outline><component base=\"A\"/><component/>"
           "<component base=\"B\" xScale=\"2\" yOffset=\"-5\"/></outline>");
    ASSERT_TRUE(g.ok);
    const ts::Layer& l = g.layer();
    EXPECT_TRUE(l.hasAdvanceWidth);
    EXPECT_EQ(l.advanceWidth, 0);
    EXPECT_FALSE(l.hasAdvanceHeight);
    // Attribute order carries no meaning: hex after name reads the same.
    EXPECT_EQ(g.glyph.unicodes, (std::vector<unsigned>{0x41, 0xC1}));
    // A guide's second point lies 100 units along its direction: y alone gives a horizontal guide,
    // x alone a vertical one, and 45 degrees gives 100 * cos 45 = 70.7107 on both axes.
    ASSERT_EQ(l.guides.size(), 3u);
    EXPECT_NEAR(l.guides[0].p1.x, 100, 1e-9);
    EXPECT_NEAR(l.guides[0].p1.y, 0, 1e-9);
    EXPECT_NEAR(l.guides[1].p0.x, 10, 1e-9);
    EXPECT_NEAR(l.guides[1].p1.y, 100, 1e-9);
    EXPECT_NEAR(l.guides[2].p1.x, 70.7107, 1e-3);
    EXPECT_NEAR(l.guides[2].p1.y, 70.7107, 1e-3);
    ASSERT_EQ(l.anchors.size(), 1u);
    ASSERT_EQ(l.components.size(), 2u);
    EXPECT_EQ(l.components.front().name, "A");
    EXPECT_TRUE(l.components.front().matrix.isIdentity());
    EXPECT_EQ(l.components.back().matrix.xScale, 2);
    EXPECT_EQ(l.components.back().matrix.yOffset, -5);
}

TEST(GlifReader, MalformedGlyphsAreReportedNotReadAsSuccess)
{
    struct Case {
        const char* what;
        std::string text;
    } cases[] = {
        {"unicode without hex", "<glyph name=\"g\"><unicode/></glyph>"},
        {"element before the glyph", "<outline/>"},
        {"cut short", "<glyph name=\"g\"><advance width=\"500\"/><outline><contour><point x=\"1\" y="},
        {"unclosed glyph", "<glyph name=\"g\"><advance width=\"500\"/>"},
    };
    for (const Case& c : cases) {
        std::ostringstream log;
        // The log stream is pointed at a local buffer, so the old one must be put back before that
        // buffer goes out of scope, or later messages would be written to a destroyed object.
        std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
        ts::Glyph glyph("g");
        std::istringstream in(c.text);
        ufo::UfoGlyphParser p(nullptr);
        p.setSourceName("glyphs/g.glif");
        const bool ok = p.go(&in, &glyph, "glyphs", true, "", nullptr);
        ts::eLog.rdbuf(old);
        EXPECT_FALSE(ok) << c.what;
        EXPECT_NE(log.str().find("glyphs/g.glif"), std::string::npos) << c.what << ": " << log.str();
    }
    std::ostringstream log;
    std::streambuf* old = ts::eLog.rdbuf(log.rdbuf());
    ts::Glyph glyph("g");
    std::istringstream in("<glyph name=\"g\">\n<advance width=\"5\"/>\n<outline>\n<contour><point x=\"1\"");
    ufo::UfoGlyphParser p(nullptr);
    p.setSourceName("glyphs/g.glif");
    EXPECT_FALSE(p.go(&in, &glyph, "glyphs", true, "", nullptr));
    ts::eLog.rdbuf(old);
    EXPECT_NE(log.str().find("line 4"), std::string::npos) << log.str();
}

TEST(GlifReader, LibEntriesMarksAndMetricKeys)
{
    Glif g("<lib><dict>"
           "<key>public.markColor</key><string>0,1,0,1</string>"
           "<key>com.schriftgestaltung.Glyphs.leftMetricsKey</key><string>=a</string>"
           "<key>com.schriftgestaltung.Glyphs.glyph.leftMetricsKey</key><string>=b</string>"
           "<key>com.example.text</key><string>a &lt; b &amp; c</string>"
           "<key>com.typemytype.robofont.guides</key><array><dict><key>x</key><integer>7</integer></dict></array>"
           "</dict></lib>");
    ASSERT_TRUE(g.ok);
    const ts::Layer& l = g.layer();
    // Reading the mark leaves its key in the lib, while the guides key is consumed and becomes a
    // guide with the colour 1,0,0,1.
    EXPECT_EQ(l.mark, 121);
    EXPECT_EQ(l.metricsLeft, "=a");
    EXPECT_EQ(l.lib.count("public.markColor"), 1u);
    EXPECT_EQ(l.lib.count("com.typemytype.robofont.guides"), 0u);
    ASSERT_EQ(l.guides.size(), 1u);
    EXPECT_EQ(l.guides[0].color, ts::Color(1, 0, 0, 1));
    ASSERT_EQ(l.lib.count("com.example.text"), 1u);
    // An entry the reader doesn't use is kept as indented property-list text with its entities
    // escaped again, so it can be written back as it stands.
    EXPECT_EQ(l.lib.at("com.example.text"), "  <string>a &lt; b &amp; c</string>\n");

    struct Mark {
        std::string lib;
        int mark;
    } marks[] = {
        {"<key>public.markColor</key><string>1,0,0,1</string>", 1},
        {"<key>public.markColor</key><string>0.5,0.5,0.5,1</string>", 1100},
        {"<key>com.typemytype.robofont.mark</key><array><real>0</real><real>0</real><real>1</real><real>1</real></array>",
         240},
        {"<key>public.markColor</key><string>1,0,0</string>", 0},
    };
    // A colour with three parts instead of four leaves the mark at 0.
    for (const Mark& m : marks) {
        Glif one("<lib><dict>" + m.lib + "</dict></lib>");
        EXPECT_EQ(one.layer().mark, m.mark) << m.lib;
    }
}

TEST(GlifReader, NotePiecesJoin)
{
    // An XML parser may deliver text around an entity in several pieces, so pieces are appended
    // with no separator. The line break in the result comes from the second note's own text.
    Glif g("<note>one &amp; two</note><note>\nthree</note>");
    EXPECT_EQ(g.layer().note, "one & two\nthree");
}

TEST(GlifReader, SecondaryLayersAndBackgrounds)
{
    ts::Glyph glyph("g");
    ufo::UfoGlyphParser p(nullptr);
    std::istringstream a("<glyph name=\"g\"><outline><contour>" + point("line", 0, 0) + point("line", 1, 1) +
                         "</contour></outline></glyph>");
    ufo::LayerInfo info;
    info.opacity = 0.5;
    info.locked = true;
    ASSERT_TRUE(p.go(&a, &glyph, "glyphs.public.background", false, "public.background", &info));
    // The layer called public.background in the UFO is stored under the name "mask", and takes its
    // opacity and lock from the LayerInfo.
    const ts::Layer* mask = glyph.tsData()->findLayer("mask", true);
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->opacity, 0.5);
    EXPECT_TRUE(mask->locked);
    std::istringstream b("<glyph name=\"g\"/>");
    ASSERT_TRUE(p.go(&b, &glyph, "glyphs.sketch", false, "sketch", nullptr));
    EXPECT_NE(glyph.tsData()->findLayer("sketch", true), nullptr);
    // The layer read last stands in front of the one read before it.
    EXPECT_EQ(glyph.tsData()->layers.front().name, "sketch");
}

} // namespace

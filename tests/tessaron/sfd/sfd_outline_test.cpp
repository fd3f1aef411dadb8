// SFD spline sets into font-model contours; fills, strokes, hints and instruction text.
#include "sfd_test_support.h"

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"

#include <gtest/gtest.h>

#include <cstdio>

using namespace fontforge_sfd;

namespace {

// The nodes of every contour of the layer: kind letter and position ("m" move, "l" on, "q" and
// "c" off-curve), one contour per line, "open" marking an open one.
std::string nodes(const ts::Layer* layer)
{
    std::string out;
    // No case expects this text, so a missing layer shows as a readable mismatch instead of a null
    // access.
    if (!layer)
        return "no layer";
    char buf[64];
    for (const ts::Shape& s : layer->shapes)
        for (const ts::Contour& c : s.contours) {
            out += c.open ? "open" : "closed";
            for (const ts::Node& n : c.nodes) {
                // Every kind other than Move, On and Off prints as "c".
                const char k = n.kind == ts::Node::Move ? 'm' : n.kind == ts::Node::On ? 'l' : n.kind == ts::Node::Off ? 'q' : 'c';
                // The %g format drops trailing zeros, so whole coordinates print as in the
                // expected texts, "100" and not "100.000000".
                std::snprintf(buf, sizeof buf, " %c%g,%g", k, n.point.x, n.point.y);
                out += buf;
            }
            out += "\n";
        }
    return out;
}

// Reads one glyph, "a", and returns the nodes of its foreground, which the font model calls
// "Body". The curve order is set by the second number of the Fore layer line, so the same spline
// set can be read as cubic or quadratic. The header text goes in before BeginChars, where
// font-wide keywords belong.
std::string body(const std::string& layerBody, bool quadratic = false, const std::string& header = "")
{
    const std::string text = "SplineFontDB: 3.2\nLayerCount: 2\nLayer: 0 0 \"Back\" 1\nLayer: 1 " +
                             std::string(quadratic ? "1" : "0") + " \"Fore\" 0\n" + header +
                             "BeginChars: 1 1\nStartChar: a\nEncoding: 0 97 0\nWidth: 10\n" + layerBody + "EndChar\n";
    auto p = sfdtest::readText(text);
    const ts::Glyph* g = p->glyph("a");
    if (!g || !g->tsData())
        return "no glyph";
    // The package owns the layer and ends with this function, so the nodes are returned as text
    // and not as a pointer.
    return nodes(g->tsData()->findLayer("Body", true));
}

} // namespace

TEST(SfdOutline, ContourTextIntoNodes)
{
    // A quadratic curve stores its one control twice, so "0 50 0 50 50 100 c" gives a single q
    // node and then the end point. An on-curve point halfway between two controls can be left out:
    // (50,100) lies midway between (0,100) and (100,100) and goes. In the TrueType case it also
    // lies midway, between (0,50) and (100,150), but there the point has a number of its own and
    // stays.
    struct Case {
        const char* what;
        const char* set;
        bool quadratic;
        const char* nodes;
    } cases[] = {
        {"the duplicate end point is merged into the first",
         "0 0 m 1\n 100 0 l 1\n 100 100 l 1\n 0 0 l 1\n", false, "closed m0,0 l100,0 l100,100\n"},
        {"flags 1025 keep the contour open", "0 0 m 1\n 100 0 l 1\n 100 100 l 1\n 0 0 l 1025\n", false,
         "open m0,0 l100,0 l100,100 l0,0\n"},
        {"cubic curves", "0 0 m 1\n 0 50 50 100 100 100 c 0\n 100 0 l 1\n 0 0 l 1\n", false,
         "closed m0,0 c0,50 c50,100 l100,100 l100,0\n"},
        {"a closing curve ends on a copy of the first point",
         "0 0 m 1\n 100 0 l 1\n 100 50 50 100 0 0 c 0\n", false, "closed m0,0 l100,0 c100,50 c50,100 l0,0\n"},
        {"a control on its point stays, as FontForge keeps it", "0 0 m 1\n 0 0 50 100 100 0 c 0\n", false,
         "open m0,0 c0,0 c50,100 l100,0\n"},
        {"quadratic points with TrueType numbers stay",
         "0 0 m 1,0,1\n 0 50 0 50 50 100 c 0,1,2\n 100 150 100 150 100 200 c 0,3,-1\n", true,
         "open m0,0 q0,50 l50,100 q100,150 l100,200\n"},
        {"an implied point between its controls goes",
         "0 0 m 1\n 0 100 0 100 50 100 c 128\n 100 100 100 100 100 0 c 1\n 0 0 l 1\n", true,
         "closed m0,0 q0,100 q100,100 l100,0\n"},
        {"two moves give two contours", "0 0 m 1\n 10 0 l 1\n 5 5 m 1\n 6 6 l 1\n", false,
         "open m0,0 l10,0\nopen m5,5 l6,6\n"},
        // A command short of numbers empties the stack; the flags it would have had are the next number.
        {"too few numbers are dropped", "0 m 1\n 1 2 m 1\n 3 l 1\n 4 5 l 1\n", false, "open m1,2 l1,3 l4,5\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(body(std::string("SplineSet\n") + c.set + "EndSplineSet\n", c.quadratic), c.nodes) << c.what;
}

TEST(SfdOutline, AClosedQuadraticContourStartingOffCurveGainsAnOnCurveStart)
{
    // Every stored point is an off-curve one: the start becomes the midpoint of the last and first.
    SplinePointList list;
    SplinePoint a, b;
    (void)list;
    // Four controls at the corners of a square, with no on-curve point to start from.
    ts::Contour c;
    c.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(0, 100)));
    c.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(100, 100)));
    c.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(100, 0)));
    c.nodes.push_back(ts::Node(ts::Node::Off, ts::Point(0, 0)));
    UfoGlyphParser_finishContourUp(c);
    // The four controls plus the new start and a copy of it at the end.
    ASSERT_EQ(c.nodes.size(), 6u);
    EXPECT_EQ(c.nodes.front().kind, ts::Node::Move);
    // Halfway between the last control (0,0) and the first (0,100).
    EXPECT_EQ(c.nodes.front().point, ts::Point(0, 50));
    EXPECT_EQ(c.nodes.back().kind, ts::Node::On);
    EXPECT_EQ(c.nodes.back().point, ts::Point(0, 50));
}

TEST(SfdOutline, Tolerances)
{
    // Next to zero a ratio has no meaning, so a small absolute gap must be accepted.
    EXPECT_TRUE(RealApprox(0, 0.00005));
    // At 1 a gap of 0.06 fails and the 0.04 below passes, so the limit lies between them.
    EXPECT_FALSE(RealApprox(1, 1.06));
    EXPECT_TRUE(RealApprox(1, 1.04));
    EXPECT_FALSE(Within16RoundingErrors(1, -1));
    EXPECT_TRUE(Within16RoundingErrors(0, 0));
    // At 1000 a gap of 0.0001 passes and 0.01 fails. That is far wider than rounding in double
    // precision and fits single precision.
    EXPECT_TRUE(Within16RoundingErrors(1000, 1000.0001));
    EXPECT_FALSE(Within16RoundingErrors(1000, 1000.01));
    EXPECT_TRUE(RealWithin(5, 5.5, 1));
    EXPECT_TRUE(RealNearish(1, 1.0005));
}

TEST(SfdOutline, FillsAndStrokesOfAMultiLayerFont)
{
    // LayerCount says 2, yet the glyph has layers 1 to 3, so a glyph may go beyond the font's own
    // layers. Layer 1 has plain colours, layer 2 a gradient with one stop and layer 3 a gradient
    // with two.
    const std::string text =
        "SplineFontDB: 3.2\nMultiLayer: 1\nLayerCount: 2\nBeginChars: 1 1\nStartChar: a\nEncoding: 0 97 0\n"
        "Layer: 1 1 1 1 #ff0000 0.5 #0000ff 1 20 bevel square [2 0 0 2] [5 3]\n"
        "SplineSet\n0 0 m 1\n 10 0 l 1\n 0 0 l 1\nEndSplineSet\n"
        "Layer: 2 1 0 1 #ffffff 1 #000000 1 10 round round [1 0 0 1] []\n"
        "FillGradient: 0;0 100;0 0 pad 1 {0 #00ff00 1}\n"
        "SplineSet\n0 0 m 1\n 10 0 l 1\n 0 0 l 1\nEndSplineSet\n"
        "Layer: 3 1 0 1 #ffffff 1 #000000 1 10 round round [1 0 0 1] []\n"
        "FillGradient: 0;0 100;0 25 reflect 2 {0 #ff0000 1} {1 #0000ff 0.5}\n"
        "SplineSet\n0 0 m 1\n 10 0 l 1\n 0 0 l 1\nEndSplineSet\nEndChar\n";
    auto p = sfdtest::readText(text);
    const ts::TessaronData* d = p->glyph("a")->tsData();
    const ts::Shape& one = d->findLayer("Body", true)->shapes.front();
    EXPECT_EQ(one.body.kind, ts::Brush::Solid);
    // The opacity after the colour becomes its alpha: #ff0000 with 0.5 is (1, 0, 0, 0.5).
    EXPECT_EQ(one.body.solid, ts::Color(1, 0, 0, 0.5));
    EXPECT_EQ(one.pen.kind, ts::Brush::Solid);
    EXPECT_EQ(one.pen.solid, ts::Color(0, 0, 1, 1));
    EXPECT_EQ(one.pen.thickness, 20);
    // Bevel joins map to 0 and square caps to 1.
    EXPECT_EQ(one.pen.join, 0);
    EXPECT_EQ(one.pen.cap0.kind, 1);
    // The pen's four matrix numbers are kept on the shape, with a zero offset added.
    EXPECT_EQ(one.matrix, ts::Matrix(2, 0, 0, 2, 0, 0));
    const ts::Shape& two = d->findLayer("2", true)->shapes.front();
    // One stop gives the same colour everywhere, so the gradient becomes a solid brush in the
    // colour of the stop, not the #ffffff of the layer line.
    EXPECT_EQ(two.body.kind, ts::Brush::Solid);
    EXPECT_EQ(two.body.solid, ts::Color(0, 1, 0, 1));
    const ts::Shape& three = d->findLayer("3", true)->shapes.front();
    EXPECT_EQ(three.body.kind, ts::Brush::Gradient);
    EXPECT_EQ(three.body.gradient.kind, 2);
    EXPECT_EQ(three.body.gradient.spread, ts::Gradient::Reflect);
    // The expected x is the end point's 100 plus the 25 that follows it, so the radius is measured
    // from the end point.
    EXPECT_EQ(three.body.gradient.finish, ts::Point(125, 0));
    ASSERT_EQ(three.body.gradient.stops.size(), 2u);
    EXPECT_EQ(three.body.gradient.stops[1].color, ts::Color(0, 0, 1, 0.5));
}

TEST(SfdOutline, StemHintsAndMasks)
{
    auto p = sfdtest::readText(
        "SplineFontDB: 3.2\nBeginChars: 1 1\nStartChar: a\nEncoding: 0 97 0\n"
        "HStem: 0 21G<83 163> 462 20\nVStem: 83 80<0 255>\nCounterMasks: 1 ff\nEndChar\n");
    const ts::Layer* b = p->glyph("a")->tsData()->findLayer("Body", true);
    // The HStem line holds two stems and the VStem line one; the counter mask adds no hint.
    ASSERT_EQ(b->hints.size(), 3u);
    EXPECT_TRUE(b->hints[0].horizontal);
    EXPECT_EQ(b->hints[0].v, 0);
    // The G is attached to the width and must not spoil it, and the range in angle brackets is
    // skipped before the next stem, 462 20.
    EXPECT_EQ(b->hints[0].dv, 21);
    EXPECT_EQ(b->hints[1].v, 462);
    EXPECT_FALSE(b->hints[2].horizontal);
    EXPECT_EQ(b->hints[2].dv, 80);

    SfdParserImpl r;
    r.setInput("ff 8x");
    // Left unset on purpose of the check: each call must clear the bytes it does not fill.
    unsigned char mask[12];
    r.SFDGetHintMask(&mask);
    EXPECT_EQ(mask[0], 0xff);
    EXPECT_EQ(mask[1], 0);
    // The reader stands at the space, which is no hex digit, so this call takes nothing and
    // returns an empty mask. The nlgetc below steps over the space.
    r.SFDGetHintMask(&mask);
    EXPECT_EQ(mask[0], 0);
    r.nlgetc();
    r.SFDGetHintMask(&mask);
    // A single digit is the high half of its byte, so 8 gives 0x80. The x ends the mask and stays
    // unread for the next getc.
    EXPECT_EQ(mask[0], 0x80);
    EXPECT_EQ(r.getc(), 'x');
}

TEST(SfdOutline, InstructionText)
{
    // Loose numbers are pushed in the shortest form: 1 fits a byte (b0 01), while 300 is 0x012c
    // and needs a word (b8 01 2c). Flag bits are added to the base opcode, so MDRP[11100] is 0xc0
    // + 0x1c = 0xdc, and six bits are too many. A delta is size * 16 + step, with steps -8 to 8
    // and no 0: -8@0 gives 0 and 8@15 gives 15 * 16 + 15 = 255.
    struct Case {
        const char* text;
        bool ok;
        std::vector<uint8_t> code;
    } cases[] = {
        {"PUSHB_2\n 1\n 2\n", true, {0xb1, 1, 2}},
        {"1 300 SRP0\n", true, {0xb0, 1, 0xb8, 1, 0x2c, 0x10}},
        {"NPUSHB\n 0\n", false, {}},
        {"MDRP[11100]\n", true, {0xdc}},
        {"MDRP[100000]\n", false, {}},
        {"MDRP[rp0,min,rnd,black]\nMIRP1f\n", true, {0xdd, 0xff}},
        {"-8@0 8@15 DELTAP1\n", true, {0xb1, 0, 255, 0x5d}},
        {"9@1 DELTAP1\n", false, {}},
        {"PUSHB_1\n 1\n 2\n", false, {}},
        {"NPUSHW\n 2\n -1\n 3\n", true, {0x41, 2, 0xff, 0xff, 0, 3}},
        {"PUSHB_1\n 300\n", false, {}},
        {"70000 SRP0\n", false, {}},
        {"", true, {}},
        {"iup[x] svtca[y-axis]\n", true, {0x31, 0x00}},
    };
    for (const Case& c : cases) {
        SplineFont font;
        std::vector<uint8_t> code;
        std::string message;
        const bool ok = _IVParse(&font, c.text, code,
                                 [](void* data, const char* m, int) { *static_cast<std::string*>(data) = m; }, &message);
        EXPECT_EQ(ok, c.ok) << c.text << " " << message;
        // The bytes are compared only after success; a failed case checks nothing but the refusal.
        if (ok) {
            EXPECT_EQ(code, c.code) << c.text;
        }
    }
    SplineFont font;
    std::vector<uint8_t> code;
    std::string message;
    _IVParse(&font, "NPUSHB\n 0\n", code, [](void* data, const char* m, int) { *static_cast<std::string*>(data) = m; },
             &message);
    EXPECT_EQ(message, "The push count must be a number between 0 and 255");
    // cvt() finds a value within one unit or adds it.
    EXPECT_TRUE(_IVParse(&font, "cvt(100) cvt(101) cvt(-5) SRP0\n", code, [](void*, const char*, int) {}, nullptr));
    // 100 is added as entry 0, 101 is within one unit of it and gives 0 again, and -5 becomes
    // entry 1. The three indexes go out as one push, b2 0 0 1, before SRP0.
    EXPECT_EQ(code, (std::vector<uint8_t>{0xb2, 0, 0, 1, 0x10}));
    // -4 is within one unit of the -5 stored by the parse above, so this relies on using the same
    // font.
    EXPECT_EQ(TTF__getcvtval(&font, -4), 1);
}

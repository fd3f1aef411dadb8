// Glyphs to PostScript operators: Type 1 and Type 2 forms, components, seac, curves and closing.
#include <gtest/gtest.h>

#include <cstring>

#include "t1_test_util.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/t1/Engine.h"

namespace {

using namespace t1test;
using N = ts::Node;

// The defaults describe a Type 1 glyph with hints and rounded coordinates, where a composite may
// be written as seac. Tests set only what differs.
struct Config {
    bool cff = false;
    bool decompose = false;
    bool hints = true;
    bool cid = false;
    bool reverse = false;
    double defaultWidth = 0, nominalWidth = 0;
    ps::Charstring::NumberRounding rounding = ps::Charstring::roundAll;
};

// All settings go in before assign, since that call builds the operators from them.
std::string convert(ts::Glyph* g, Glyphs const& set, Config const& c = {})
{
    ps::Outline o;
    o.setOptions(c.cff, true, c.decompose, c.hints, false);
    o.setCID(c.cid);
    o.setReverse(c.reverse);
    o.setRounding(c.rounding);
    o.setWidths(c.defaultWidth, c.nominalWidth);
    o.assign(g, set.set());
    return text(o.operators());
}

TEST(Outline, SquareInType1AndType2)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("square", 300);
    Glyphs::addShape(g, {square(100, 0, 100)});
    // hsbw moves the current point to the side bearing at x = 100, so the first move is 0. Type 2
    // has no side bearing and moves the full 100.
    EXPECT_EQ(convert(g, gs),
              "hsbw 100 300 | vmoveto 0 | hlineto 100 | vlineto 100 | hlineto -100 | closepath | endchar");
    Config cff;
    cff.cff = true;
    cff.defaultWidth = 300;
    // One hlineto holds all three sides because its operands alternate between horizontal and
    // vertical. Type 2 has no closepath: the next move or endchar closes the contour.
    EXPECT_EQ(convert(g, gs, cff), "hmoveto 100 | hlineto 100 100 -100 | endchar");
    cff.defaultWidth = 500;
    EXPECT_EQ(convert(g, gs, cff), "width 300 | hmoveto 100 | hlineto 100 100 -100 | endchar");
}

TEST(Outline, EmptyAndNullGlyphs)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("space", 250);
    EXPECT_EQ(convert(g, gs), "hsbw 0 250 | endchar");
    Config cff;
    cff.cff = true;
    cff.defaultWidth = 250;
    EXPECT_EQ(convert(g, gs, cff), "endchar");
    // A null glyph gives no operators at all, while an empty one still has its width and endchar.
    EXPECT_EQ(convert(nullptr, gs), "");
}

TEST(Outline, CurvesAndClosing)
{
    struct Case {
        char const* what;
        NodeList nodes;
        std::string cff;
    };
    // A quadratic from p to q with control c becomes a cubic with controls p + 2/3 (c - p) and q +
    // 2/3 (c - q). In the closing quadratic, (300, 0) to (0, 0) around (300, 300) gives (300, 200)
    // and (200, 200). In the last case the leading off-curve point is kept for the end, where it
    // bends the closing segment from (100, 0) back to (0, 0).
    std::vector<Case> cases = {
        {"closing cubic",
         {{N::Move, {0, 0}}, {N::On, {100, 0}}, {N::Curve, {100, 50}}, {N::Curve, {50, 100}}},
         "vmoveto 0 | hlineto 100 | rrcurveto 0 50 -50 50 -50 -100 | endchar"},
        {"closing quadratic",
         {{N::Move, {0, 0}}, {N::On, {300, 0}}, {N::Off, {300, 300}}},
         "vmoveto 0 | hlineto 300 | rrcurveto 0 200 -100 0 -200 -200 | endchar"},
        {"quadratic after a cubic starts at its end",
         {{N::Move, {0, 0}}, {N::Curve, {0, 30}}, {N::Curve, {30, 60}}, {N::On, {60, 60}}, {N::Off, {120, 60}},
          {N::On, {120, 0}}},
         "vmoveto 0 | vhcurveto 30 30 30 30 40 20 -20 -40 | endchar"},
        {"single cubic control is a line",
         {{N::Move, {0, 0}}, {N::Curve, {50, 80}}, {N::On, {100, 0}}, {N::On, {100, 100}}},
         "vmoveto 0 | hlineto 100 100 | endchar"},
        {"off-curve start moves to the first on-curve node",
         {{N::Off, {0, 100}}, {N::On, {0, 0}}, {N::On, {100, 0}}},
         "vmoveto 0 | hlineto 100 | vvcurveto -67 67 -33 0 -67 | endchar"},
    };
    for (auto const& c : cases) {
        Glyphs gs;
        ts::Glyph* g = gs.add("g", 0);
        Glyphs::addShape(g, {contour(c.nodes)});
        Config cff;
        cff.cff = true;
        EXPECT_EQ(convert(g, gs, cff), c.cff) << c.what;
    }
}

TEST(Outline, StraightQuadraticArcsBecomeLinesInType1)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 0);
    // The off-curve point lies on the chord: a straight arc. The second arc bends.
    Glyphs::addShape(g, {contour({{N::Move, {0, 0}}, {N::Off, {50, 0}}, {N::On, {100, 0}}, {N::Off, {100, 100}},
                                  {N::On, {0, 100}}})});
    // Hints are off, but the choice between line and curve does not depend on them: the flat first
    // arc turns into hlineto 100.
    Config t1;
    t1.hints = false;
    EXPECT_EQ(convert(g, gs, t1), "hsbw 0 0 | vmoveto 0 | hlineto 100 | rrcurveto 0 67 -33 33 -67 0 | closepath | endchar");
    // Type 2 keeps every raised arc as a curve.
    Config cff;
    cff.cff = true;
    // The points are rounded, not the distances: 33.33, 66.67 and 100 become 33, 67 and 100, hence
    // 33 34 33. Rounding each distance would give 33 three times and end at 99.
    EXPECT_EQ(convert(g, gs, cff), "vmoveto 0 | hhcurveto 33 34 0 33 | vhcurveto 67 -33 33 -67 | endchar");
}

TEST(Outline, OpenContoursAreLeftOut)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    // The second argument marks the contour as open. Nothing of it is drawn, but the glyph keeps
    // its width.
    Glyphs::addShape(g, {contour({{N::Move, {0, 0}}, {N::On, {100, 0}}}, true)});
    EXPECT_EQ(convert(g, gs), "hsbw 0 500 | endchar");
}

TEST(Outline, ReverseOnlyNegativeShapes)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    // Clockwise: negative area.
    Glyphs::addShape(g, {contour({{N::Move, {0, 0}}, {N::On, {0, 100}}, {N::On, {100, 100}}, {N::On, {100, 0}}})});
    Config c;
    c.cff = true;
    EXPECT_EQ(convert(g, gs, c), "width 500 | vmoveto 0 | vlineto 100 100 -100 | endchar");
    // Reversal starts from the old last node, so the move goes to (100, 0) and the sides run up,
    // left and down.
    c.reverse = true;
    std::string reversed = convert(g, gs, c);
    EXPECT_EQ(reversed, "width 500 | hmoveto 100 | vlineto 100 -100 -100 | endchar");
    // A counterclockwise square has positive area and must come out unchanged although reverse is
    // still set.
    Glyphs ps;
    ts::Glyph* p = ps.add("p", 500);
    Glyphs::addShape(p, {square(0, 0, 100)});
    EXPECT_EQ(convert(p, ps, c), "width 500 | vmoveto 0 | hlineto 100 100 -100 | endchar");
}

TEST(Outline, Type2RunsJoin)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 0);
    // Kinds 8, 9, 8: one hvcurveto; a kind 11 curve after the kind 8 closes the run.
    Glyphs::addShape(g, {contour({{N::Move, {0, 0}},
                                  {N::Curve, {10, 0}}, {N::Curve, {20, 10}}, {N::On, {20, 20}},
                                  {N::Curve, {20, 30}}, {N::Curve, {30, 40}}, {N::On, {40, 40}},
                                  {N::Curve, {50, 40}}, {N::Curve, {60, 50}}, {N::On, {60, 60}},
                                  {N::Curve, {60, 70}}, {N::Curve, {70, 80}}, {N::On, {85, 90}}})});
    Config c;
    c.cff = true;
    EXPECT_EQ(convert(g, gs, c),
              "vmoveto 0 | hvcurveto 10 10 10 10 10 10 10 10 10 10 10 10 10 10 10 15 10 | endchar");
}

TEST(Outline, Type2LinesThenCurve)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 0);
    Glyphs::addShape(g, {contour({{N::Move, {0, 0}}, {N::On, {10, 20}}, {N::On, {30, 50}}, {N::Curve, {40, 60}},
                                  {N::Curve, {50, 80}}, {N::On, {70, 90}}})});
    Config c;
    c.cff = true;
    EXPECT_EQ(convert(g, gs, c), "vmoveto 0 | rlinecurve 10 20 20 30 10 10 10 20 20 10 | endchar");
}

TEST(Outline, AccentComposites)
{
    Glyphs gs;
    ts::Glyph* a = gs.add("A", 600);
    Glyphs::addShape(a, {square(20, 0, 500)});
    ts::Glyph* acute = gs.add("acute", 300);
    Glyphs::addShape(acute, {square(80, 600, 100)});
    ts::Glyph* aacute = gs.add("Aacute", 600);
    Glyphs::layer(aacute)->components.push_back(ts::Component("A", ts::Matrix()));
    Glyphs::layer(aacute)->components.push_back(ts::Component("acute", ts::Matrix(1, 0, 0, 1, 100, 200)));
    // sbx 20 (the union of A and the shifted acute), asb 80, adx = 100 - 20 + 80.
    EXPECT_EQ(convert(aacute, gs), "hsbw 20 600 | seac 80 160 200 65 194");

    // Three ways to rule seac out: components are to be decomposed, the font is CID-keyed, or the
    // base is moved by 5, which seac cannot express since it places only the accent. Both parts
    // are then drawn, so a second contour has to follow the first closepath.
    for (int variant = 0; variant < 3; ++variant) {
        Config c;
        if (variant == 0) c.decompose = true;
        if (variant == 1) c.cid = true;
        Glyphs g2;
        ts::Glyph* a2 = g2.add("A", 600);
        Glyphs::addShape(a2, {square(20, 0, 500)});
        ts::Glyph* ac2 = g2.add("acute", 300);
        Glyphs::addShape(ac2, {square(80, 600, 100)});
        ts::Glyph* comp = g2.add("Aacute", 600);
        Glyphs::layer(comp)->components.push_back(ts::Component("A", variant == 2 ? ts::Matrix(1, 0, 0, 1, 5, 0) : ts::Matrix()));
        Glyphs::layer(comp)->components.push_back(ts::Component("acute", ts::Matrix(1, 0, 0, 1, 100, 200)));
        std::string out = convert(comp, g2, c);
        EXPECT_EQ(out.find("seac"), std::string::npos) << variant << ": " << out;
        EXPECT_NE(out.find("closepath | rmoveto"), std::string::npos) << variant << ": " << out;
    }
}

TEST(Outline, MissingComponentIsLeftOut)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(0, 0, 10)});
    // An unknown component name is no error: the glyph's own square is still written in full.
    Glyphs::layer(g)->components.push_back(ts::Component("nothere", ts::Matrix()));
    EXPECT_EQ(convert(g, gs), "hsbw 0 500 | vmoveto 0 | hlineto 10 | vlineto 10 | hlineto -10 | closepath | endchar");
}

TEST(Outline, ComponentCycleEnds)
{
    Glyphs gs;
    ts::Glyph* a = gs.add("a", 500);
    ts::Glyph* b = gs.add("b", 500);
    Glyphs::addShape(a, {square(0, 0, 10)});
    Glyphs::layer(a)->components.push_back(ts::Component("b", ts::Matrix()));
    Glyphs::layer(b)->components.push_back(ts::Component("a", ts::Matrix()));
    Config c;
    c.cff = true;
    // What matters is that the call returns and the charstring is finished. How many times the
    // square is drawn before the cycle is cut is left open.
    std::string out = convert(a, gs, c);
    EXPECT_NE(out.find("endchar"), std::string::npos);
}

TEST(Engine, BiasOperatorImagesAndFontBox)
{
    ps::Engine e;
    e.outline.setOptions(true, true, true, true, false);
    EXPECT_EQ(e.bias(), 107);
    // Counts lie on both sides of the two limits at which the Type 2 bias changes, 1240 and 33900.
    for (auto [count, bias] : std::vector<std::pair<size_t, int>>{{1239, 107}, {1240, 1131}, {33899, 1131}, {33900, 32768}}) {
        ps::Engine s;
        s.outline.setOptions(true, true, true, true, false);
        // Each subroutine is the single byte 11, return, so the total size equals the count.
        for (size_t i = 0; i < count; ++i) s.subroutines.push_back(std::make_unique<std::vector<char>>(1, 11));
        EXPECT_EQ(s.bias(), bias) << count;
        EXPECT_EQ(s.sizeSubroutines(), count);
    }
    // Type 1 calls subroutines by their plain number, so its bias is 0.
    ps::Engine t1;
    EXPECT_EQ(t1.bias(), 0);

    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(100, 50, 200)});
    ts::Glyph* space = gs.add("space", 200);
    // The default width matches g but not space, so only the second charstring starts with a
    // width.
    e.outline.setWidths(500, 0);
    e.process(g, gs.set());
    e.process(space, gs.set());
    // The charstrings are looked at only after render, which follows all the process calls.
    e.render();
    ASSERT_EQ(e.charstrings.size(), 2u);
    // An empty glyph leaves the box where the outlined one put it.
    EXPECT_FALSE(e.fontBox.isEmpty());
    EXPECT_EQ(e.fontBox.left, 100);
    EXPECT_EQ(e.fontBox.bottom, 50);
    EXPECT_EQ(e.fontBox.right, 300);
    EXPECT_EQ(e.fontBox.top, 250);
    // width 200, endchar.
    EXPECT_EQ(e.operatorLists[1]->size(), 12u + 4u);
    std::vector<unsigned char> bytes(e.charstrings[1]->bytes.begin(), e.charstrings[1]->bytes.end());
    // 0xF7 0x5C is 92 + 108 = 200, then endchar.
    EXPECT_EQ(bytes, (std::vector<unsigned char>{0xF7, 0x5C, 0x0E}));
    EXPECT_EQ(e.sizeCharstrings(), e.charstrings[0]->size() + e.charstrings[1]->size());

    // The image round trip keeps every operator.
    ps::Outline o;
    o.setOptions(true, true, true, true, false);
    o.assign(g, gs.set());
    std::vector<char> image;
    o.getOperators(image);
    std::string before = text(o.operators());
    // The second Outline has no options set: the image alone must be enough to restore the
    // operators.
    ps::Outline back;
    back.setOperators(image);
    EXPECT_EQ(text(back.operators()), before);
}

TEST(Engine, ImageOfHmovetoAndEndchar)
{
    ps::Outline o;
    // The image is built by hand to pin its layout: a 16-bit operand count, a 16-bit operator
    // code, then the operands as doubles in the machine's own byte order. memcpy is needed because
    // the double starts at offset 4, which may not be aligned for it.
    std::vector<char> image(16, 0);
    uint16_t n = 1, code = 22;
    double v = 100;
    std::memcpy(image.data(), &n, 2);
    std::memcpy(image.data() + 2, &code, 2);
    std::memcpy(image.data() + 4, &v, 8);
    code = 14;
    n = 0;
    std::memcpy(image.data() + 12, &n, 2);
    std::memcpy(image.data() + 14, &code, 2);
    o.setOperators(image);
    EXPECT_EQ(text(o.operators()), "hmoveto 100 | endchar");
    std::vector<char> again;
    o.getOperators(again);
    // Writing the operators out again must give the same bytes, so neither direction may add or
    // reorder anything.
    EXPECT_EQ(again, image);
}

}  // namespace

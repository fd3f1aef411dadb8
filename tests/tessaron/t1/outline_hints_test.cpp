// Stem hints in converted outlines: duplicates, stem3, Type 2 deltas and argument limits,
// hint replacement calls and replacement subroutine bodies.
#include <gtest/gtest.h>

#include "t1_test_util.h"
#include "tessaron/geometry/Hint.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/geometry/HintCommand.h"

namespace {

using namespace t1test;

// dv is signed: a negative width describes the same stem from its other edge.
ts::Hint hint(double v, double dv, bool horizontal)
{
    ts::Hint h;
    h.v = v;
    h.dv = dv;
    h.horizontal = horizontal;
    return h;
}

// The third option has components drawn in place and the fourth turns hints on. For Type 2 the
// default width decides whether a width entry comes first, so tests that count operators pass the
// glyph's own width.
std::string convert(ts::Glyph* g, Glyphs const& set, bool cff, double defaultWidth = 0)
{
    ps::Outline o;
    o.setOptions(cff, true, true, true, false);
    o.setWidths(defaultWidth, 0);
    o.assign(g, set.set());
    return text(o.operators());
}

// Each search starts one past the last separator found, so pos ends on the n-th one: for "a | b |
// c" and n = 2 the result is "a | b". A text with n operators or fewer has no n-th separator and
// comes back whole.
std::string firstOps(std::string const& all, size_t n)
{
    size_t pos = 0;
    for (size_t i = 0; i < n && pos != std::string::npos; ++i) pos = all.find(" | ", pos + 1);
    return pos == std::string::npos ? all : all.substr(0, pos);
}

TEST(OutlineHints, ComponentDuplicatesAreWrittenOnce)
{
    // Equal stems from the glyph and its component merge into one, but a shift of 0.00002 is
    // already enough to keep both. The component's stem at 0 is then written ahead of the glyph's
    // own at 2e-05.
    for (double shift : {0.0, 0.00002}) {
        Glyphs gs;
        ts::Glyph* base = gs.add("base", 500);
        Glyphs::addShape(base, {square(0, 0, 100)});
        Glyphs::layer(base)->hints.push_back(hint(0, 20, true));
        ts::Glyph* g = gs.add("g", 500);
        Glyphs::addShape(g, {square(200, 0, 100)});
        Glyphs::layer(g)->hints.push_back(hint(shift, 20, true));
        Glyphs::layer(g)->components.push_back(ts::Component("base", ts::Matrix()));
        std::string out = convert(g, gs, false);
        std::string want = shift == 0 ? "hsbw 0 500 | hstem 0 20 | hmoveto 200" : "hsbw 0 500 | hstem 0 20 | hstem 2e-05 20 | hmoveto 200";
        EXPECT_EQ(out.substr(0, want.size()), want) << shift;
    }
}

TEST(OutlineHints, Stem3Forms)
{
    struct Case {
        std::vector<ts::Hint> hints;
        std::string want;
    };
    // Three stems join when the outer widths agree and the centres are evenly spaced: 0 20, 295 30
    // and 600 20 have centres 10, 310 and 610, both gaps 300. The first case gives them out of
    // order to show that they are sorted. A width of 21 on the last one breaks the match and
    // leaves three plain stems.
    std::vector<Case> cases = {
        {{hint(600, 20, true), hint(0, 20, true), hint(295, 30, true)}, "hsbw 0 500 | hstem3 0 20 295 30 600 20"},
        {{hint(0, 20, true), hint(295, 30, true), hint(600, 21, true)},
         "hsbw 0 500 | hstem 0 20 | hstem 295 30 | hstem 600 21"},
        // Negative widths: horizontal stems never qualify; vertical ones do.
        {{hint(20, -20, true), hint(325, -30, true), hint(620, -20, true)},
         "hsbw 0 500 | hstem 20 -20 | hstem 325 -30 | hstem 620 -20"},
        {{hint(20, -20, false), hint(325, -30, false), hint(620, -20, false)}, "hsbw 0 500 | vstem3 20 -20 325 -30 620 -20"},
    };
    for (auto const& c : cases) {
        Glyphs gs;
        ts::Glyph* g = gs.add("g", 500);
        Glyphs::addShape(g, {square(0, 0, 100)});
        Glyphs::layer(g)->hints = c.hints;
        std::string out = convert(g, gs, false);
        EXPECT_EQ(out.substr(0, c.want.size()), c.want) << out;
    }
}

TEST(OutlineHints, VerticalStemsCountFromTheSideBearing)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(40, 0, 100)});
    // The stem lies at 40 and the box starts at 40, so it is written as 0. The move is 0 for the
    // same reason: hsbw has already put the current point at x = 40.
    Glyphs::layer(g)->hints.push_back(hint(40, 30, false));
    EXPECT_EQ(firstOps(convert(g, gs, false), 3), "hsbw 40 500 | vstem 0 30 | vmoveto 0");
}

TEST(OutlineHints, Type2Deltas)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(0, 0, 100)});
    auto& hs = Glyphs::layer(g)->hints;
    // Stems are sorted, then each position counts from the far edge of the stem before: 50 - (10 +
    // 20) = 20 and 100 - (50 + 20) = 30. The vertical ones start again from zero: 5, then 40 - 15
    // = 25.
    hs = {hint(50, 20, true), hint(10, 20, true), hint(100, 30, true), hint(5, 10, false), hint(40, 10, false)};
    EXPECT_EQ(firstOps(convert(g, gs, true, 500), 3), "hstem 10 20 20 20 30 30 | vstem 5 10 25 10 | vmoveto 0");
}

TEST(OutlineHints, Type2ArgumentLimitCountsThePendingWidth)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(0, 0, 100)});
    // 24 stems make 48 operands, exactly what the Type 2 stack holds.
    for (int i = 0; i < 24; ++i) Glyphs::layer(g)->hints.push_back(hint(i * 40, 20, true));
    ps::Outline o;
    o.setOptions(true, true, true, true, false);
    o.setWidths(600, 0); // width 500 is pending
    o.assign(g, gs.set());
    auto const& ops = o.operators();
    ASSERT_GE(ops.size(), 3u);
    EXPECT_EQ(ops[0].op, 0);
    EXPECT_EQ(ops[1].op, 1);
    // The pending width takes one of the 48 places, and stems go in pairs, so 23 stems fit and one
    // is left over.
    EXPECT_EQ(ops[1].args.size(), 46u);
    EXPECT_EQ(ops[2].op, 1);
    ASSERT_EQ(ops[2].args.size(), 2u);
    // The edge carries over into the second operator.
    EXPECT_EQ(ops[2].args[0], 20);

    // With the width equal to the default nothing is pending, the width entry disappears and all
    // 48 operands fit in one hstem. The same Outline is used again, so assign has to start a new
    // operator list.
    o.setWidths(500, 0);
    o.assign(g, gs.set());
    EXPECT_EQ(o.operators()[0].op, 1);
    EXPECT_EQ(o.operators()[0].args.size(), 48u);
    EXPECT_NE(o.operators()[1].op, 1);
}

TEST(OutlineHints, ReplacementAtTheFirstNode)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(0, 0, 100), square(200, 0, 100)});
    ts::Layer* l = Glyphs::layer(g);
    l->hints = {hint(0, 20, true), hint(80, 20, true)};
    // A replace command holds a node index and a subroutine number. The number becomes the first
    // operand of callothersubr; the 1 and 3 after it are the argument count and the OtherSubr that
    // does hint replacement.
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::replace, 0, 5));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 0));
    // Nodes are counted through all contours, so node 4 is the first one of the second square.
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::replace, 4, 6));
    std::string out = convert(g, gs, false);
    // No hints in the program itself; only the first replace point is honoured.
    EXPECT_EQ(firstOps(out, 5), "hsbw 0 500 | callothersubr 5 1 3 | pop | callsubr | vmoveto 0");
    EXPECT_EQ(out.find("callothersubr 6"), std::string::npos) << out;
}

TEST(OutlineHints, ReplacementBeforeTheClosepathOfAMove)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(0, 0, 100), square(200, 0, 100)});
    ts::Layer* l = Glyphs::layer(g);
    // The hint commands pick from this list by index. Index 1 is never named, so the stem at 80
    // must not show up in the result.
    l->hints = {hint(0, 20, true), hint(80, 20, true), hint(5, 10, false)};
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 0));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintV, 2));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 99)); // no such hint
    // The minus sign puts the call before the closepath that ends the first square, ahead of the
    // move to node 4, and not between that closepath and the move.
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::replace, -4, 7));
    EXPECT_EQ(convert(g, gs, false),
              "hsbw 0 500 | hstem 0 20 | vstem 5 10 | vmoveto 0 | hlineto 100 | vlineto 100 | hlineto -100 | "
              "callothersubr 7 1 3 | pop | callsubr | closepath | rmoveto 200 -100 | hlineto 100 | vlineto 100 | "
              "hlineto -100 | closepath | endchar");
}

TEST(OutlineHints, ReplacementSubroutineBodies)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    Glyphs::addShape(g, {square(30, 0, 100)});
    ts::Layer* l = Glyphs::layer(g);
    l->hints = {hint(0, 20.5, true), hint(40, 30, false), hint(90, 20, false)};
    ps::Outline o;
    o.setOptions(false, true, false, true, false);
    // The two lists are indexes of horizontal and vertical stems. The stems named are written,
    // followed by return instead of endchar.
    o.assignHints(g->id, l, {0}, {}, false);
    EXPECT_EQ(text(o.operators()), "hstem 0 20.5 | return");
    // The XML comes from the hints assigned last, so it has to be asked for before the next
    // assignHints call.
    EXPECT_EQ(o.renderHintsXML("t0"),
              "    <hintset pointTag=\"t0\">\n      <hstem pos=\"0\" width=\"20.5\" />\n    </hintset>\n");
    // With the side bearing the vertical stems count from the box's left edge.
    o.assignHints(g->id, l, true);
    EXPECT_EQ(text(o.operators()), "hstem 0 20.5 | vstem 10 30 | vstem 60 20 | return");
    o.assignHints(g->id, l, {}, {}, false);
    EXPECT_EQ(text(o.operators()), "return");
    // Indexes past the end and below zero are skipped. The body is still a valid subroutine
    // holding just return.
    o.assignHints(g->id, l, {7}, {-1}, false);
    EXPECT_EQ(text(o.operators()), "return");
    ps::Outline off;
    // With the hint option off there is no body at all, not even a return.
    off.setOptions(false, true, false, false, false);
    off.assignHints(g->id, l, true);
    EXPECT_TRUE(off.operators().empty());
}

TEST(OutlineHints, Stem3InXml)
{
    Glyphs gs;
    ts::Glyph* g = gs.add("g", 500);
    ts::Layer* l = Glyphs::layer(g);
    Glyphs::addShape(g, {square(0, 0, 100)});
    l->hints = {hint(0, 20, true), hint(295, 30, true), hint(600, 20, true)};
    // No options are set here, so the test also relies on the defaults: Type 1 form with hints on.
    ps::Outline o;
    o.assign(g, gs.set());
    EXPECT_EQ(o.renderHintsXML("p"), "    <hintset pointTag=\"p\">\n      <hstem3 stem3List=\"0,20,295,30,600,20\" />\n"
                                     "    </hintset>\n");
    // Replacement subroutines and glyphs that call them use plain stems only: Type 1 readers
    // reject a glyph that mixes both forms.
    o.assignHints(g->id, l, false);
    EXPECT_EQ(text(o.operators()), "hstem 0 20 | hstem 295 30 | hstem 600 20 | return");
    // The three stems ahead of the replace command would qualify for hstem3, yet they must come
    // out plain because the glyph calls a replacement subroutine. The hint after the command
    // belongs to that subroutine and is not repeated in the glyph.
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 0));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 1));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 2));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::replace, 2, 5));
    l->hintsProgram.push_back(ts::HintCommand(ts::HintCommand::hintH, 0));
    o.assign(g, gs.set());
    EXPECT_EQ(firstOps(text(o.operators()), 4), "hsbw 0 500 | hstem 0 20 | hstem 295 30 | hstem 600 20");
}

}  // namespace

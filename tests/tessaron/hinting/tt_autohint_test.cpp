// Rules of the TrueType autohinter on small made-up outlines.
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

using Rows = std::vector<std::vector<int32_t>>;

Rows rows(const ttInterpreter& in, bool horizontal)
{
    Rows out;
    for (const ttCommand* c : in.commands) {
        if (c->isHorizontal() != horizontal)
            continue;
        std::vector<int32_t> row{c->code};
        row.insert(row.end(), c->params.begin(), c->params.end());
        out.push_back(row);
    }
    return out;
}

::testing::AssertionResult has(const Rows& r, const std::vector<int32_t>& row)
{
    if (std::find(r.begin(), r.end(), row) != r.end())
        return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure();
    failure << "not among:";
    for (const auto& x : r) {
        failure << " [";
        for (int32_t v : x)
            failure << " " << v;
        failure << " ]";
    }
    return failure;
}

// A font of 1000 units, a baseline zone and a cap zone, one stem of each direction.
void sendFont(ttInterpreter& in)
{
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    in.stem(80, true, false, "h", {});
    in.stem(80, false, false, "v", {});
    in.zone(0, 15, false, false, false, "base", {});
    in.zone(700, 15, true, false, false, "cap", {});
    in.glyphHstems = {{"h", 0}};
    in.glyphVstems = {{"v", 0}};
}

void rectangle(ttInterpreter& in, double x0, double y0, double x1, double y1)
{
    in.move(Point(x0, y0), false);
    in.line(Point(x0, y1), false);
    in.line(Point(x1, y1), false);
    in.line(Point(x1, y0), false);
    in.contour_end(false);
}

Options::TTAutohint plain()
{
    Options::TTAutohint o;
    o.allowDeltas = false;
    o.interpolateCusps = false;
    return o;
}

} // namespace

TEST(TtAutohint, EmptyLinksGiveAnEmptyProgram)
{
    ttInterpreter in;
    sendFont(in);
    in.glyph_begin("g", 0);
    rectangle(in, 100, 0, 180, 700);
    in.glyph_metrics(Point(300, 0));
    in.commands.push_back(new ttCommandAlignV(0, 0));
    in.generate(Options::TTAutohint());
    EXPECT_TRUE(in.commands.empty());
}

TEST(TtAutohint, StemInZonesAndBetween)
{
    ttInterpreter in;
    sendFont(in);
    in.glyph_begin("g", 0);
    rectangle(in, 100, 0, 180, 700);  // a stem standing on the baseline up to the cap height
    rectangle(in, 300, 300, 500, 380); // a free horizontal bar
    in.glyph_metrics(Point(600, 0));
    in.hint(0, 700, true);
    in.hint(300, 80, true);
    in.hint(100, 80, false);
    ASSERT_EQ(in.linksV.size(), 2u);
    in.generate(plain());
    const Rows v = rows(in, false);
    // The bottom edge is in the baseline zone: aligned (its other corner is a contour neighbour at
    // the same level and is left to the interpolation), the top edge hangs from it with the stem
    // rounded (700 units is far from the 80 unit stem).
    EXPECT_TRUE(has(v, {2, 0, 0}));
    EXPECT_FALSE(has(v, {2, 3, 0}));
    EXPECT_TRUE(has(v, {4, 0, 1, -2, -1}));
    // The bar is in no zone: a double link with the stem, its other corners follow as nearby points.
    EXPECT_TRUE(has(v, {6, 4, 5, 0}));
    const Rows h = rows(in, true);
    EXPECT_TRUE(has(h, {5, 0, 3, 0}));
    EXPECT_EQ(in.center.x, 300);
}

TEST(TtAutohint, GhostInBothZonesAlignsToTheBottomZone)
{
    ttInterpreter in;
    sendFont(in);
    in.zone(0, 10, true, false, false, "low top", {});
    in.glyph_begin("g", 0);
    rectangle(in, 100, 0, 180, 300);
    in.glyph_metrics(Point(300, 0));
    in.hint(21, -21, true);
    in.generate(plain());
    const Rows v = rows(in, false);
    EXPECT_TRUE(has(v, {2, 0, 0}));
    EXPECT_EQ(v.size(), 1u);
}

TEST(TtAutohint, TwoAndThreeStemGroups)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> stems;
        bool group;
    } cases[] = {
        {"pair 80 and 100", {{50, 130}, {300, 400}}, true},
        {"no pair 60 and 100", {{50, 110}, {300, 400}}, false},
        {"triple evenly spaced", {{50, 130}, {280, 362}, {512, 592}}, true},
        {"triple off by a unit", {{50, 130}, {280, 362}, {513, 593}}, false},
        {"triple unequal widths", {{50, 130}, {280, 362}, {512, 593}}, false},
    };
    for (const Case& c : cases) {
        ttInterpreter in;
        sendFont(in);
        in.glyph_begin("g", 0);
        for (const auto& s : c.stems)
            rectangle(in, s.first, 0, s.second, 500);
        in.glyph_metrics(Point(700, 0));
        for (const auto& s : c.stems)
            in.hint(s.first, s.second - s.first, false);
        in.generate(plain());
        const int n = static_cast<int>(in.points.size());
        // Both group rules start by rounding the left phantom point; the general rule does not.
        EXPECT_EQ(static_cast<bool>(has(rows(in, true), {7, n, 0})), c.group) << c.what;
    }
}

TEST(TtAutohint, LinkAcrossTheWholeAdvanceIsSkipped)
{
    ttInterpreter in;
    sendFont(in);
    in.glyph_begin("g", 0);
    rectangle(in, 10, 0, 590, 80);
    in.glyph_metrics(Point(600, 0));
    in.hint(10, 580, false);
    in.generate(plain());
    EXPECT_TRUE(rows(in, true).empty());
}

TEST(TtAutohint, PairDeltasWithoutAMatchingStem)
{
    ttInterpreter in;
    sendFont(in);
    in.glyphVstems.clear();
    in.glyph_begin("g", 0);
    // Stems whose edges lie between control points: smooth enough for middle deltas.
    for (double x0 : {50.0, 300.0}) {
        const double x1 = x0 == 50 ? 130 : 400;
        in.move(Point(x0, 250), false);
        in.off(Point(x0, 500), false);
        in.off(Point(x1, 500), false);
        in.line(Point(x1, 250), false);
        in.off(Point(x1, 0), false);
        in.off(Point(x0, 0), false);
        in.contour_end(false);
    }
    in.glyph_metrics(Point(700, 0));
    in.hint(50, 80, false);
    in.hint(300, 100, false);
    Options::TTAutohint o = plain();
    o.allowDeltas = true;
    in.generate(o);
    const Rows h = rows(in, true);
    EXPECT_TRUE(has(h, {20, 3, -2, 9, 21})) << "left stem's right edge";
    EXPECT_TRUE(has(h, {20, 3, -3, 22, 23}));
    EXPECT_TRUE(has(h, {20, 6, 2, 9, 21})) << "right stem's left edge";
    EXPECT_TRUE(has(h, {20, 6, 3, 22, 23}));
}

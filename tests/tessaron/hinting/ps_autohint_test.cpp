// The PostScript glyph hinter, its hint-replacement programs, standard stems and the layer entry.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "tessaron/geometry/Hint.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/hinting/AutohintGlyph.h"
#include "tessaron/hinting/Autostems.h"

namespace {

using ts::Point;

// Sink for the hinter's output. Calls are stored in arrival order, so a test can check the order
// of hints and commands as well as their values.
struct Recorder : ts::Transfer {
    std::vector<ts::Hint> hints;
    std::vector<std::pair<int, int>> commands;
    void hint(double position, double width, bool horizontal) override
    {
        ts::Hint h;
        h.v = position;
        h.dv = width;
        h.horizontal = horizontal;
        hints.push_back(h);
    }
    void hintCommand(int code, int index) override { commands.emplace_back(code, index); }
};

using Poly = std::vector<Point>;

// Sends one polygon as a contour. The edge from the last point back to p[0] is never sent as a
// line; closepath stands for it. The open flag only reaches contour_begin, and p must hold at
// least one point once that call accepts the contour.
void sendPolygon(ts::Transfer& t, const Poly& p, bool open = false)
{
    if (!t.contour_begin(open, static_cast<int>(p.size())))
        return;
    t.move(p[0], false);
    for (size_t i = 1; i < p.size(); ++i)
        t.line(p[i], false);
    t.closepath();
    t.contour_end(false);
}

Poly rect(double x0, double y0, double x1, double y1) // counter-clockwise
{
    return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
}

// Runs the hinter over one glyph. positiveArea is set before any outline arrives, and run comes
// after the last contour. The hinter keeps a pointer to out, so out is declared first and outlives
// it.
Recorder hintPolygons(const std::vector<Poly>& polys, bool positiveArea, bool open = false)
{
    ts::Options::T1Autohint options;
    Recorder out;
    ts::AutohintGlyphOrvanta h(options, &out);
    h.positiveArea = positiveArea;
    h.layer_begin(0, 0, "", true, false, 1);
    for (const Poly& p : polys)
        sendPolygon(h, p, open);
    h.run(true, true);
    return out;
}

// Flattens hints to {v, dv, 1 for horizontal} for exact comparison. Hint's own == would not do
// here, because it depends on which side carries point names.
std::vector<std::vector<double>> values(const std::vector<ts::Hint>& hints)
{
    std::vector<std::vector<double>> v;
    for (const ts::Hint& h : hints)
        v.push_back({h.v, h.dv, h.horizontal ? 1.0 : 0.0});
    return v;
}

// Ghosts encode an edge by their width: {21, -21} marks 21 - 21 = 0, the bottom, while {700, -20}
// marks 700 itself, the top.
TEST(PsAutohint, RectangleGivesStemAndGlyphBoxGhosts)
{
    Recorder out = hintPolygons({rect(0, 0, 100, 700)}, true);
    // Vertical hints come first, then the horizontal ones; 700 is too wide for a horizontal stem.
    EXPECT_EQ(values(out.hints), (std::vector<std::vector<double>>{{0, 100, 0}, {21, -21, 1}, {700, -20, 1}}));
    EXPECT_TRUE(out.commands.empty());

    // The same points with positiveArea off yield nothing, not even ghosts, so the flag has to
    // agree with the contour direction.
    Recorder reversed = hintPolygons({rect(0, 0, 100, 700)}, false);
    EXPECT_TRUE(reversed.hints.empty());
}

// Both ends of the width range are inclusive: 20 and 250 pass, 15 and 251 fail. The fifth case
// fails on proportion, since 200 is more than 2 * 90 = 180.
TEST(PsAutohint, StemWidthLimits)
{
    struct Case {
        double width, height;
        bool stem;
    } cases[] = {
        {15, 700, false},  // narrower than the least width
        {20, 700, true},   // the least width itself
        {250, 700, true},  // the widest allowed
        {251, 700, false}, // too wide
        {200, 90, false},  // more than twice its longer edge
        {100, 40, false},  // edges shorter than the least edge length
    };
    for (const Case& c : cases) {
        Recorder out = hintPolygons({rect(0, 0, c.width, c.height)}, true);
        // Searches for the one vertical hint instead of comparing the full list, because these
        // shapes may also give horizontal stems or ghosts.
        bool found = false;
        for (const ts::Hint& h : out.hints)
            found |= !h.horizontal && h.v == 0 && h.dv == c.width;
        EXPECT_EQ(found, c.stem) << c.width << "x" << c.height;
    }
}

TEST(PsAutohint, HorizontalStemAndOpenContours)
{
    // A bar 80 high and 400 long: a horizontal stem, and its edges are the glyph box edges.
    Recorder out = hintPolygons({rect(0, 100, 400, 180)}, true);
    ASSERT_FALSE(out.hints.empty());
    EXPECT_EQ(values(out.hints), (std::vector<std::vector<double>>{{100, 80, 1}}));

    // The same bar sent as an open contour gives no hints, although sendPolygon still calls
    // closepath.
    EXPECT_TRUE(hintPolygons({rect(0, 100, 400, 180)}, true, true).hints.empty());
}

// Drives the hinter directly because vCandidates has to be read after run. Downward edges have
// negative length, so the merged pieces add up to -(400 + 300) = -700.
TEST(PsAutohint, NearbyEdgesMergeIntoOneCandidate)
{
    ts::Options::T1Autohint options;
    Recorder out;
    ts::AutohintGlyphOrvanta h(options, &out);
    h.positiveArea = true;
    h.layer_begin(0, 0, "", true, false, 1);
    // The left side steps 1.5 units half way up; both halves go down and merge into one edge.
    sendPolygon(h, {{0, 0}, {100, 0}, {100, 700}, {0, 700}, {0, 300}, {1.5, 300}, {1.5, 0}});
    h.run(true, true);
    int down = 0;
    for (const auto& c : h.vCandidates)
        if (c.length < 0) {
            ++down;
            EXPECT_DOUBLE_EQ(c.length, -700);
            EXPECT_DOUBLE_EQ(c.position, 0); // at the longer piece (400 against 300)
        }
    EXPECT_EQ(down, 1);
}

// run is not called: vSegments is already filled while the outline is being sent. Each control
// lies 30 units from the join, so each segment is 2.3 * 30 = 69 long instead of 30.
TEST(PsAutohint, SmoothVerticalExtremeGetsLongTangents)
{
    ts::Options::T1Autohint options;
    Recorder out;
    ts::AutohintGlyphOrvanta h(options, &out);
    h.layer_begin(0, 0, "", true, false, 1);
    h.contour_begin(false, 3);
    // An "o"-like right side: the join at (100, 100) has a vertical tangent with both
    // neighbouring controls to its left.
    h.move({50, 0}, false);
    h.curve({80, 0}, {100, 70}, {100, 100}, true);
    h.curve({100, 130}, {80, 200}, {50, 200}, true);
    h.line({0, 100}, false);
    h.closepath();
    h.contour_end(false);
    std::vector<ts::AutohintGlyphOrvanta::Segment> at100;
    for (const auto& s : h.vSegments)
        if (s.position == 100)
            at100.push_back(s);
    ASSERT_EQ(at100.size(), 2u);
    EXPECT_DOUBLE_EQ(at100[0].end - at100[0].start, 2.3 * 30); // arriving: 70 -> 100
    EXPECT_DOUBLE_EQ(at100[1].end - at100[1].start, 2.3 * 30); // leaving: 100 -> 130
}

// The horizontal hints cover 0 to 100 and 80 to 200, so they clash between 80 and 100 and cannot
// be active together. The first rectangle needs one and the second needs the other, which forces a
// replacement between them.
TEST(PsAutohint, OverlappingHintsGetReplacementProgram)
{
    ts::Layer layer;
    ts::Shape shape;
    for (const Poly& p : {rect(0, 0, 50, 100), rect(100, 80, 150, 200)}) {
        ts::Contour c;
        c.open = false;
        c.nodes.push_back(ts::Node(ts::Node::Move, p[0]));
        for (size_t i = 1; i < p.size(); ++i)
            c.nodes.push_back(ts::Node(ts::Node::On, p[i]));
        shape.contours.push_back(c);
    }
    layer.shapes.push_back(shape);
    auto addHint = [&](double v, double dv, bool horizontal) {
        ts::Hint h;
        h.v = v;
        h.dv = dv;
        h.horizontal = horizontal;
        layer.hints.push_back(h);
    };
    addHint(0, 100, true);
    addHint(80, 120, true);
    addHint(0, 50, false);
    addHint(100, 50, false);

    ts::Options::T1Autohint options;
    // A null output is enough here, as the checker is only asked about the layer.
    ts::AutohintGlyphOrvanta checker(options, nullptr);
    EXPECT_TRUE(checker.hintsOverlap(&layer));

    // The result is false even though the call reorders the hints and writes a program, so it must
    // not be read as "nothing changed".
    EXPECT_FALSE(ts::AutohintGlyph::autohintLayer(nullptr, &layer, options));
    ASSERT_EQ(layer.hints.size(), 4u);
    EXPECT_FALSE(layer.hints[0].horizontal); // vertical hints first
    EXPECT_FALSE(layer.hints[1].horizontal);
    std::vector<std::pair<int, int>> program;
    for (const ts::HintCommand& c : layer.hintsProgram)
        program.emplace_back(c.code, c.index);
    using C = ts::HintCommand;
    // Indexes refer to the reordered list: 0 and 1 are the vertical stems, 2 and 3 the horizontal
    // ones. The replace value 4 equals the number of nodes in the first rectangle, so the switch
    // falls where the second begins.
    EXPECT_EQ(program, (std::vector<std::pair<int, int>>{{C::hintH, 2},
                                                        {C::hintV, 0},
                                                        {C::hintV, 1},
                                                        {C::replace, 4},
                                                        {C::hintH, 3},
                                                        {C::hintV, 1},
                                                        {C::hintV, 0}}));
    // Each block of the rebuilt program is free of overlaps.
    ts::AutohintGlyphOrvanta again(options, nullptr);
    // The two horizontal hints still overlap in the layer's list; the answer changes because
    // hintsOverlap takes the program into account.
    EXPECT_FALSE(again.hintsOverlap(&layer));

    // Without hint replacement a hinted layer is left as it is.
    ts::Layer copy = layer;
    // The copy's program is emptied first so that one written by the call would show.
    copy.hintsProgram.clear();
    options.flag2 = false;
    EXPECT_FALSE(ts::AutohintGlyph::autohintLayer(nullptr, &copy, options));
    EXPECT_TRUE(copy.hintsProgram.empty());
}

TEST(PsAutohint, HintsThatNeverOverlapGiveNoProgram)
{
    // Both rectangles share the bottom at 0 and the top at 700, so one pair of ghosts serves them
    // both and the total is 4, not 6.
    Recorder out = hintPolygons({rect(0, 0, 100, 700), rect(300, 0, 400, 700)}, true);
    EXPECT_EQ(out.hints.size(), 4u); // two stems, two ghosts
    EXPECT_TRUE(out.commands.empty());
}

// Equality is not symmetric: point names matter only when the left operand has them.
// hintEdgesEqual compares the marked edge, 521 - 21 = 500 against 500, while == also tells the two
// ghost forms apart.
TEST(PsAutohint, HintEquality)
{
    ts::Hint free, linked;
    free.v = linked.v = 10;
    free.dv = linked.dv = 50;
    free.horizontal = linked.horizontal = true;
    linked.point0 = "n1";
    linked.point1 = "n2";
    EXPECT_TRUE(free == linked);
    EXPECT_FALSE(linked == free);

    ts::Hint ghostA, ghostB;
    ghostA.horizontal = ghostB.horizontal = true;
    ghostA.v = 521;
    ghostA.dv = -21; // marks 500
    ghostB.v = 500;
    ghostB.dv = -20; // marks 500
    EXPECT_TRUE(ts::hintEdgesEqual(ghostA, ghostB));
    EXPECT_FALSE(ghostA == ghostB);
}

// A name with several codes gives the lowest, 66 before 200. A missing name, an empty name and a
// null map all give -1.
TEST(PsAutohint, EncodingCode)
{
    std::map<unsigned, std::string> enc{{65, "A"}, {200, "B"}, {66, "B"}};
    EXPECT_EQ(ts::encoding_code("B", &enc), 66);
    EXPECT_EQ(ts::encoding_code("A", &enc), 65);
    EXPECT_EQ(ts::encoding_code("C", &enc), -1);
    EXPECT_EQ(ts::encoding_code("", &enc), -1);
    EXPECT_EQ(ts::encoding_code("A", nullptr), -1);
}

void tally(ts::Autostems& s, double width, int times, bool horizontal = true)
{
    for (int i = 0; i < times; ++i)
        s.hint(0, width, horizontal);
}

// The number of different widths limits the picks, whatever run is asked for: three widths give
// one stem here.
TEST(Autostems, MostFrequentWidths)
{
    ts::Autostems a;
    tally(a, 80, 30);
    tally(a, 82, 20);
    tally(a, 120, 10);
    a.run(4, 4);
    EXPECT_EQ(a.hStems, (std::vector<uint32_t>{80}));
    EXPECT_TRUE(a.vStems.empty());

    // Twelve widths allow two picks; 84 lies within 80 / 15 of 80 and is skipped.
    ts::Autostems b;
    tally(b, 80, 40);
    tally(b, 84, 30);
    for (int w = 0; w < 10; ++w)
        tally(b, 150 + 10 * w, 1);
    // The list is not topped up: 84 is dropped and none of the ten rare widths takes its place.
    b.run(4, 4);
    EXPECT_EQ(b.hStems, (std::vector<uint32_t>{80}));

    // Fifteen widths allow three; the ones after the most frequent come sorted.
    ts::Autostems c;
    tally(c, 90, 50, false);
    tally(c, 140, 40, false);
    tally(c, 60, 30, false);
    for (int w = 0; w < 12; ++w)
        tally(c, 300 + 10 * w, 1, false);
    c.run(8, 8);
    EXPECT_EQ(c.vStems, (std::vector<uint32_t>{90, 60, 140}));
    // The arguments are the horizontal and vertical limits. A vertical limit of 0 empties the
    // earlier list, so run rebuilds its results on each call.
    c.run(8, 0);
    EXPECT_TRUE(c.vStems.empty());
}

// Widths -20 and -21 are ghosts only when horizontal. The vertical -21 is counted by its absolute
// value, 21.
TEST(Autostems, GhostsAndZeroWidthsAreNotCounted)
{
    ts::Autostems a;
    a.hint(0, -21, true);
    a.hint(0, -20, true);
    a.hint(0, 0, false);
    EXPECT_EQ(a.hCount, 0);
    EXPECT_EQ(a.vCount, 0);
    a.hint(0, -21, false);
    a.run(4, 4);
    EXPECT_EQ(a.vStems, (std::vector<uint32_t>{21}));
    // 65536 is the answer for an empty list. Otherwise the nearest entry counts: 27 is 3 from 30
    // and 17 from 10.
    EXPECT_EQ(ts::Autostems::getmindistance({}, 5), 65536u);
    EXPECT_EQ(ts::Autostems::getmindistance({10, 30}, 27), 3u);
}

// One hinter serves three glyphs, each with its own layer_begin and run, and the tallies build up
// in stems. stems.run comes last because it turns them into lists: 90 occurs twice and beats 120.
TEST(Autostems, CollectsFromTheHinter)
{
    ts::Options::T1Autohint options;
    ts::Autostems stems;
    ts::AutohintGlyphOrvanta h(options, &stems);
    h.positiveArea = true;
    for (double w : {90.0, 90.0, 120.0}) {
        h.layer_begin(0, 0, "", true, false, 1);
        sendPolygon(h, rect(0, 0, w, 700));
        h.run(true, true);
    }
    stems.run(4, 4);
    EXPECT_EQ(stems.vStems, (std::vector<uint32_t>{90}));
    EXPECT_TRUE(stems.hStems.empty()); // the glyph-box ghosts are not stems
}

} // namespace

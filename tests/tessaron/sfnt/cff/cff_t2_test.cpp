// Type 2 charstring interpreter on literal charstrings.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/sfnt/CffDict.h"
#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/sfnt/CffT2.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/t1/Charstring.h"

namespace {

// A charstring written as text: numbers and operator names.
std::vector<char> cs(std::string const& text)
{
    // Operators behind the escape byte 12 are listed as 1000 plus their second byte, the numbering
    // the decoder uses too. The map is static so that it is built once for the many programs of
    // these tests.
    static std::map<std::string, int> const ops = {
        {"hstem", 1},      {"vstem", 3},     {"vmoveto", 4},   {"rlineto", 5},   {"hlineto", 6},
        {"vlineto", 7},    {"rrcurveto", 8}, {"callsubr", 10}, {"return", 11},   {"endchar", 14},
        {"vsindex", 15},   {"blend", 16},    {"hstemhm", 18},  {"hintmask", 19}, {"cntrmask", 20},
        {"rmoveto", 21},   {"hmoveto", 22},  {"vstemhm", 23},  {"rcurveline", 24}, {"rlinecurve", 25},
        {"vvcurveto", 26}, {"hhcurveto", 27}, {"callgsubr", 29}, {"vhcurveto", 30}, {"hvcurveto", 31},
        {"op2", 2},        {"dotsection", 1000}, {"and", 1003}, {"or", 1004},     {"not", 1005},
        {"abs", 1009},     {"add", 1010},    {"sub", 1011},    {"div", 1012},    {"neg", 1014},
        {"eq", 1015},      {"drop", 1018},   {"put", 1020},    {"get", 1021},    {"ifelse", 1022},
        {"mul", 1024},     {"sqrt", 1026},   {"dup", 1027},    {"exch", 1028},   {"index", 1029},
        {"roll", 1030},    {"hflex", 1034},  {"flex", 1035},   {"hflex1", 1036}, {"flex1", 1037},
    };
    ps::Charstring c(ps::Charstring::fractions, true, false);
    size_t i = 0;
    while (i < text.size()) {
        size_t j = text.find(' ', i);
        if (j == std::string::npos) j = text.size();
        std::string tok = text.substr(i, j - i);
        i = j + 1;
        // Doubled or trailing spaces give empty tokens, which std::stod would reject.
        if (tok.empty()) continue;
        // Raw bytes are needed for the mask that follows hintmask, which is neither a number nor
        // an operator.
        if (tok.rfind("0x", 0) == 0) {
            c.bytes.push_back(static_cast<char>(std::stoi(tok, nullptr, 16)));
            continue;
        }
        auto it = ops.find(tok);
        // A token missing from the table is taken for a number, so a misspelt operator name ends
        // in an exception from std::stod and not in a different program.
        if (it != ops.end())
            c.code(it->second);
        else
            c.number(std::stod(tok));
    }
    return c.bytes;
}

// Keeps what a run produced after the interpreter itself is gone. The bytes are a member so that
// they live as long as the cursor that was given a pointer to them. The destructor frees the
// layers and releases the glyph through raw pointers, so a T2Run must not be copied.
struct T2Run {
    ts::Glyph* glyph = new ts::Glyph();
    ot::CffDict cursor;
    std::vector<char> bytes;
    std::vector<ts::Layer*> layers;
    int error = 0;
    bool result = false;
    int hStems = 0, vStems = 0;

    ~T2Run()
    {
        for (auto* l : layers) delete l;
        glyph->remove();
    }
    ts::Layer* body() { return glyph->tsDataCreate()->bodyLayerStrict(); }
    // Gives the nodes of one contour in the first shape, or an empty list when the layer or its
    // shapes are missing. The contour index may be at most the number of contours; an index equal
    // to that number also gives an empty list.
    std::vector<ts::Node> nodes(ts::Layer* l, int contour = 0)
    {
        std::vector<ts::Node> v;
        if (!l || l->shapes.empty()) return v;
        auto it = l->shapes.front().contours.begin();
        std::advance(it, contour);
        if (it == l->shapes.front().contours.end()) return v;
        v.assign(it->nodes.begin(), it->nodes.end());
        return v;
    }
};

// Assembles the text, runs it on a fresh interpreter and collects glyph, counters and error code
// in r. An ot::Exception becomes r.error and leaves r.result false, so callers can still look at
// what was drawn before the failure.
void run(T2Run& r, std::string const& text, ot::CffIndex* gsubrs = nullptr, ot::CffIndex* lsubrs = nullptr,
         int masters = 0, bool noWidth = false, double nominal = 500)
{
    r.bytes = cs(text);
    // 333 is a marker: a test that finds it afterwards knows that the charstring set no width.
    r.glyph->advanceWidth = 333;
    r.cursor.assign(reinterpret_cast<unsigned char const*>(r.bytes.data()), static_cast<uint32_t>(r.bytes.size()), 515);
    r.cursor.stack.init_mm(masters);
    ot::CffT2 t2(&r.cursor, r.glyph, gsubrs, lsubrs, noWidth);
    t2.nominalWidthX = nominal;
    try {
        r.result = t2.go();
    } catch (ot::Exception const& e) {
        r.error = e.code;
    }
    // The swap hands the master layers to r, whose destructor deletes them. It stands after the
    // catch so that layers built before an error are taken over as well.
    r.layers.swap(t2.masterLayers());
    r.hStems = t2.hStemCount;
    r.vStems = t2.vStemCount;
}

ot::CffIndex subrs(std::vector<std::string> const& texts)
{
    ot::CffIndex index(0);
    for (auto const& t : texts) index.addBuffer(cs(t));
    // Turn the written form into the read form: zero-based offsets.
    for (auto& o : index.offsets) o -= 1;
    return index;
}

ts::Point P(double x, double y) { return ts::Point(x, y); }

TEST(CffT2, MovetoLinesAndWidthRule)
{
    T2Run a;
    // hmoveto takes one operand and finds one, so there is no width and the marker 333 stays.
    run(a, "100 hmoveto 50 hlineto endchar");
    ASSERT_EQ(a.error, 0);
    EXPECT_TRUE(a.result);
    auto n = a.nodes(a.body());
    ASSERT_EQ(n.size(), 2u);
    EXPECT_EQ(n[0].kind, ts::Node::Move);
    EXPECT_EQ(n[0].point, P(100, 0));
    EXPECT_EQ(n[1].kind, ts::Node::On);
    EXPECT_EQ(n[1].point, P(150, 0));
    EXPECT_EQ(a.body()->shapes.size(), 1u);
    EXPECT_EQ(a.glyph->advanceWidth, 333);

    T2Run b;
    // The surplus operand in front of the first moveto is the width relative to the nominal 500:
    // 20 gives 520. In the next run -600 would give -100, which is held at 0.
    run(b, "20 100 hmoveto endchar");
    EXPECT_EQ(b.glyph->advanceWidth, 520);
    T2Run c;
    run(c, "-600 100 hmoveto endchar");
    EXPECT_EQ(c.glyph->advanceWidth, 0);
    T2Run d;
    // With noWidth set the surplus 20 is dropped without touching the width, and the move still
    // takes the 100 on top.
    run(d, "20 100 hmoveto 5 vlineto endchar", nullptr, nullptr, 0, true);
    EXPECT_EQ(d.glyph->advanceWidth, 333);
    EXPECT_EQ(d.nodes(d.body())[0].point, P(100, 0));
    T2Run e;
    // endchar takes no operands here, so a single one is again a width: 500 + 7.
    run(e, "7 endchar");
    EXPECT_EQ(e.glyph->advanceWidth, 507);
}

TEST(CffT2, CurvesAndFlex)
{
    struct Case {
        std::string text;
        std::vector<std::pair<int, ts::Point>> nodes;
    };
    int M = ts::Node::Move, O = ts::Node::On, C = ts::Node::Curve;
    // Operands are steps from the previous point: 1 2 3 4 5 6 gives (1,2), (4,6), (9,12). An odd
    // operand count lets vvcurveto and hhcurveto begin with a step across their main direction,
    // the 9. In hvcurveto the fifth operand bends the end point, giving (8,7).
    std::vector<Case> cases = {
        {"0 0 rmoveto 1 2 3 4 5 6 rrcurveto", {{M, P(0, 0)}, {C, P(1, 2)}, {C, P(4, 6)}, {O, P(9, 12)}}},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rcurveline", {{M, P(0, 0)}, {C, P(1, 2)}, {C, P(4, 6)}, {O, P(9, 12)}, {O, P(16, 20)}}},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 rlinecurve", {{M, P(0, 0)}, {O, P(1, 2)}, {C, P(4, 6)}, {C, P(9, 12)}, {O, P(16, 20)}}},
        {"0 0 rmoveto 9 1 2 3 4 vvcurveto", {{M, P(0, 0)}, {C, P(9, 1)}, {C, P(11, 4)}, {O, P(11, 8)}}},
        {"0 0 rmoveto 9 1 2 3 4 hhcurveto", {{M, P(0, 0)}, {C, P(1, 9)}, {C, P(3, 12)}, {O, P(7, 12)}}},
        {"0 0 rmoveto 1 2 3 4 5 hvcurveto", {{M, P(0, 0)}, {C, P(1, 0)}, {C, P(3, 3)}, {O, P(8, 7)}}},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 vhcurveto",
         {{M, P(0, 0)}, {C, P(0, 1)}, {C, P(2, 4)}, {O, P(6, 4)}, {C, P(11, 4)}, {C, P(17, 11)}, {O, P(17, 19)}}},
        {"0 0 rmoveto 1 2 3 4 5 6 7 hflex",
         {{M, P(0, 0)}, {C, P(1, 0)}, {C, P(3, 3)}, {O, P(7, 3)}, {C, P(12, 3)}, {C, P(18, 0)}, {O, P(25, 0)}}},
        {"0 0 rmoveto 1 1 1 1 1 1 1 -1 1 -1 1 -1 50 flex",
         {{M, P(0, 0)}, {C, P(1, 1)}, {C, P(2, 2)}, {O, P(3, 3)}, {C, P(4, 2)}, {C, P(5, 1)}, {O, P(6, 0)}}},
        {"0 0 rmoveto 1 2 3 4 5 6 7 8 9 hflex1",
         {{M, P(0, 0)}, {C, P(1, 2)}, {C, P(4, 6)}, {O, P(9, 6)}, {C, P(15, 6)}, {C, P(22, 14)}, {O, P(31, 0)}}},
        {"0 0 rmoveto 1 1 1 1 1 1 1 -1 1 -1 5 flex1",
         {{M, P(0, 0)}, {C, P(1, 1)}, {C, P(2, 2)}, {O, P(3, 3)}, {C, P(4, 2)}, {C, P(5, 1)}, {O, P(10, 0)}}},
    };
    for (auto const& c : cases) {
        T2Run r;
        run(r, c.text + " endchar");
        ASSERT_EQ(r.error, 0) << c.text;
        auto n = r.nodes(r.body());
        ASSERT_EQ(n.size(), c.nodes.size()) << c.text;
        // The kinds are compared along with the points, since a control point taken for an
        // on-curve point would have the same coordinates.
        for (size_t i = 0; i < n.size(); ++i) {
            EXPECT_EQ(n[i].kind, c.nodes[i].first) << c.text << " node " << i;
            EXPECT_EQ(n[i].point, c.nodes[i].second) << c.text << " node " << i;
        }
    }
}

TEST(CffT2, ArithmeticThroughTheOutline)
{
    struct Case {
        std::string text;
        ts::Point first;
    };
    // Each program computes the operands of a moveto, so the result shows up as the first node.
    // ifelse keeps the first value when the third operand is at most the fourth: 5 and 5 pick 1, 6
    // and 5 pick 2. In the index case 5 6 becomes 5 6 6, and the lowest 5 is taken as the width.
    std::vector<Case> cases = {
        {"1 2 exch rmoveto", P(2, 1)},         {"10 3 sub 0 rmoveto", P(7, 0)},
        {"10 4 div 0 rmoveto", P(2.5, 0)},     {"1 2 5 5 ifelse 0 rmoveto", P(1, 0)},
        {"1 2 6 5 ifelse 0 rmoveto", P(2, 0)}, {"3 neg abs 4 mul 0 rmoveto", P(12, 0)},
        {"9 sqrt 2 add 1 2 eq rmoveto", P(5, 0)}, {"1 0 and 1 0 or rmoveto", P(0, 1)},
        {"0 not 7 dup add rmoveto", P(1, 14)}, {"11 3 put 3 get 5 rmoveto", P(11, 5)},
        {"1 2 3 drop rmoveto", P(1, 2)},       {"5 6 0 index rmoveto", P(6, 6)},
        {"1 2 dotsection op2 rmoveto", P(1, 2)},
    };
    for (auto const& c : cases) {
        T2Run r;
        run(r, c.text + " endchar");
        ASSERT_EQ(r.error, 0) << c.text;
        auto n = r.nodes(r.body());
        ASSERT_FALSE(n.empty()) << c.text;
        EXPECT_EQ(n[0].point, c.first) << c.text;
    }
    T2Run idx;
    // Index 1 copies the second entry from the top, so the operands become 5 6 7 6: a line to
    // (5,6), then one by (7,6) to (12,12).
    run(idx, "0 0 rmoveto 5 6 7 1 index rlineto endchar");
    auto n = idx.nodes(idx.body());
    ASSERT_EQ(n.size(), 3u);
    EXPECT_EQ(n[1].point, P(5, 6));
    EXPECT_EQ(n[2].point, P(12, 12));
    T2Run up, down;
    // Rolling 1 2 3 by 1 gives 3 1 2 and by -1 gives 2 3 1. The 0 pushed afterwards completes the
    // second pair that rlineto needs.
    run(up, "0 0 rmoveto 1 2 3 3 1 roll 0 rlineto endchar");
    run(down, "0 0 rmoveto 1 2 3 3 -1 roll 0 rlineto endchar");
    EXPECT_EQ(up.nodes(up.body())[1].point, P(3, 1));
    EXPECT_EQ(up.nodes(up.body())[2].point, P(5, 1));
    EXPECT_EQ(down.nodes(down.body())[1].point, P(2, 3));
    EXPECT_EQ(down.nodes(down.body())[2].point, P(3, 3));
}

TEST(CffT2, StemsAndHintMasks)
{
    T2Run r;
    run(r, "10 20 30 40 hstem endchar");
    ASSERT_EQ(r.body()->hints.size(), 2u);
    EXPECT_EQ(r.body()->hints[0].v, 10);
    EXPECT_EQ(r.body()->hints[0].dv, 20);
    // A stem position counts from the end of the stem before it: 10 + 20 + 30 = 60.
    EXPECT_EQ(r.body()->hints[1].v, 60);
    EXPECT_EQ(r.body()->hints[1].dv, 40);
    EXPECT_TRUE(r.body()->hints[1].horizontal);
    EXPECT_EQ(r.hStems, 2);

    T2Run ghost;
    run(ghost, "0 -21 hstem endchar");
    // The negative width of a ghost stem is kept as it is, not turned into a positive width at a
    // shifted position.
    EXPECT_EQ(ghost.body()->hints[0].dv, -21);

    using Cmd = std::pair<int, int>;
    // Reduces the hint program to pairs of command code and index, which can be compared with a
    // literal list.
    auto program = [](ts::Layer* l) {
        std::vector<Cmd> v;
        for (auto const& c : l->hintsProgram) v.push_back({static_cast<int>(c.code), c.index});
        return v;
    };
    T2Run m;
    // The four operands left before hintmask are two vertical stems without an operator of their
    // own. Stems are numbered through, horizontal 0 to 2 and vertical 3 to 4, and 0xA8 is 10101000
    // in binary, which selects 0, 2 and 4. If the implied stems were missed, the mask length and
    // the meaning of its bits would be wrong.
    run(m, "0 10 20 10 40 10 hstemhm 0 5 20 5 hintmask 0xA8 0 0 rmoveto endchar");
    ASSERT_EQ(m.error, 0);
    EXPECT_EQ(program(m.body()), (std::vector<Cmd>{{ts::HintCommand::hintH, 0}, {ts::HintCommand::hintH, 2},
                                                   {ts::HintCommand::hintV, 4}}));
    T2Run later;
    // Here the mask comes after drawing has begun, so the program starts with a replace command.
    // Its index 4 equals the nodes drawn so far, one move and three lines.
    run(later, "0 10 20 10 40 10 hstemhm 0 5 20 5 vstemhm 0 0 rmoveto 1 1 1 1 1 1 rlineto hintmask 0xA8 endchar");
    ASSERT_EQ(later.error, 0);
    EXPECT_EQ(program(later.body()), (std::vector<Cmd>{{ts::HintCommand::replace, 4}, {ts::HintCommand::hintH, 0},
                                                       {ts::HintCommand::hintH, 2}, {ts::HintCommand::hintV, 4}}));
    T2Run truncated;
    // One stem calls for one mask byte, and the data ends before it.
    run(truncated, "0 10 hstem hintmask");
    EXPECT_EQ(truncated.error, 37);
}

TEST(CffT2, SubroutinesAndNesting)
{
    // Subroutine numbers are stored minus a bias of 107 for lists shorter than 1240, so -107 calls
    // entry 0.
    std::vector<std::string> local(100, "return");
    local[0] = "100 hmoveto return";
    ot::CffIndex l = subrs(local);
    T2Run r;
    run(r, "-107 callsubr endchar", nullptr, &l);
    ASSERT_EQ(r.error, 0);
    EXPECT_EQ(r.nodes(r.body())[0].point, P(100, 0));

    // 1240 entries is the first size with the bias 1131; with one entry fewer, -1131 would point
    // outside the list.
    std::vector<std::string> many(1240, "return");
    many[0] = "0 50 rmoveto return";
    ot::CffIndex g = subrs(many);
    T2Run rg;
    run(rg, "-1131 callgsubr endchar", &g);
    EXPECT_EQ(rg.nodes(rg.body())[0].point, P(0, 50));

    // Subroutine i calls i + 1; the last one draws. Ten levels are allowed, eleven are not.
    auto chain = [](int depth) {
        std::vector<std::string> v;
        // Adding the 107 back gives i + 1, which holds while the chain stays below 1240 entries.
        for (int i = 0; i < depth - 1; ++i) v.push_back(std::to_string(i + 1 - 107) + " callsubr return");
        v.push_back("0 10 rmoveto return");
        return v;
    };
    ot::CffIndex ten = subrs(chain(10)), eleven = subrs(chain(11));
    T2Run ok;
    run(ok, "-107 callsubr endchar", nullptr, &ten);
    EXPECT_TRUE(ok.result);
    EXPECT_EQ(ok.nodes(ok.body()).size(), 1u);
    T2Run deep;
    // Going too deep shows in the result, which is false; the error code is not pinned down here.
    run(deep, "-107 callsubr endchar", nullptr, &eleven);
    EXPECT_FALSE(deep.result);

    // A subroutine that calls itself ends at the nesting limit instead of exhausting the stack.
    ot::CffIndex self = subrs({"-107 callsubr"});
    T2Run loop;
    run(loop, "-107 callsubr endchar", nullptr, &self);
    EXPECT_FALSE(loop.result);

    // Ten levels of subroutines that each call the next one a hundred times: bounded work.
    std::vector<std::string> fan;
    // The nesting depth is still allowed, but the last entry would be called 100 to the power of 9
    // times. The depth limit does not help, so the run can end in reasonable time only through a
    // limit on the total work.
    for (int i = 0; i < 9; ++i) {
        std::string s;
        for (int k = 0; k < 100; ++k) s += std::to_string(i + 1 - 107) + " callsubr ";
        fan.push_back(s + "return");
    }
    fan.push_back("return");
    ot::CffIndex wide = subrs(fan);
    T2Run work;
    run(work, "-107 callsubr endchar", nullptr, &wide);
    EXPECT_FALSE(work.result);

    T2Run missing;
    // 5 + 107 = 112 lies beyond the 100 entries of the list.
    run(missing, "5 callsubr endchar", nullptr, &l);
    EXPECT_EQ(missing.error, 46);
    T2Run none;
    // No global list was given at all, which has to end in the same error as a number out of
    // range.
    run(none, "0 callgsubr endchar");
    EXPECT_EQ(none.error, 46);
}

TEST(CffT2, AccentComponents)
{
    T2Run a;
    // endchar with four operands builds the glyph from two others: x and y offset of the accent,
    // then the character codes of base and accent. The components carry these codes as decimal
    // text in their names.
    run(a, "0 0 65 97 endchar");
    ASSERT_EQ(a.glyph->components.size(), 2u);
    EXPECT_EQ(a.glyph->components.front().name, "65");
    EXPECT_EQ(a.glyph->components.back().name, "97");
    T2Run b;
    // A fifth operand at the bottom is the width, 500 + 40 = 540. The offset goes to the second
    // component, the accent.
    run(b, "40 300 -50 65 97 endchar");
    ASSERT_EQ(b.glyph->components.size(), 2u);
    EXPECT_EQ(b.glyph->components.back().matrix.xOffset, 300);
    EXPECT_EQ(b.glyph->components.back().matrix.yOffset, -50);
    EXPECT_EQ(b.glyph->advanceWidth, 540);
}

TEST(CffT2, BlendBuildsOneLayerPerMaster)
{
    T2Run r;
    // The first blend turns 10 20 into (10,20), (11,23) and (12,24). The second gives line lengths
    // 5, 5 and 6, so the lines end at x 15, 16 and 18. noWidth is set, so no operand can be taken
    // for a width.
    run(r, "10 20 1 2 3 4 2 blend rmoveto 5 0 1 1 blend hlineto endchar", nullptr, nullptr, 3, true);
    ASSERT_EQ(r.error, 0);
    ASSERT_EQ(r.layers.size(), 3u);
    std::vector<ts::Point> want = {P(10, 20), P(11, 23), P(12, 24)};
    std::vector<double> lineEnd = {15, 16, 18};
    for (int m = 0; m < 3; ++m) {
        auto n = r.nodes(r.layers[m]);
        ASSERT_EQ(n.size(), 2u) << m;
        EXPECT_EQ(n[0].point, want[m]) << m;
        EXPECT_EQ(n[1].point.x, lineEnd[m]) << m;
    }

    T2Run none;
    // Without masters a blend has no deltas to apply and is an error of its own, 58.
    run(none, "1 2 1 blend rmoveto endchar");
    EXPECT_EQ(none.error, 58);
    T2Run vs;
    run(vs, "1 vsindex endchar", nullptr, nullptr, 3);
    EXPECT_EQ(vs.error, 59);
    T2Run after;
    // vsindex chooses the set of deltas that blend works with, so it has to come before the first
    // blend.
    run(after, "1 1 1 1 blend 0 vsindex endchar", nullptr, nullptr, 3);
    EXPECT_EQ(after.error, 57);
}

TEST(CffT2, ErrorsKeepWhatWasBuilt)
{
    struct Case {
        std::string text;
        int code;
    };
    // Missing operands give 40 whichever operator needs them, including a roll over 9 entries with
    // three on the stack. Bad values have codes of their own: division by zero 47, a negative root
    // 48, a negative roll count 49 and a storage index of 600 gives 50.
    std::vector<Case> cases = {{"rmoveto", 40},         {"1 0 div", 47}, {"-1 sqrt", 48},
                               {"1 2 -1 1 roll", 49},   {"1 600 put", 50}, {"1 2 3 9 1 roll", 40},
                               {"0 drop drop", 40},     {"1 5 index", 40}};
    for (auto const& c : cases) {
        T2Run r;
        run(r, c.text + " endchar");
        EXPECT_EQ(r.error, c.code) << c.text;
    }
    T2Run kept;
    // The failure comes after a second contour has been opened. The first one, a move and a line,
    // must still be in the body layer, as callers keep a partly read glyph.
    run(kept, "0 0 rmoveto 10 0 rlineto 0 10 rmoveto 1 0 div");
    EXPECT_EQ(kept.error, 47);
    EXPECT_EQ(kept.nodes(kept.body()).size(), 2u);

    std::string overflow;
    // 600 operands exceed the 515 that run() gives the cursor as its stack limit.
    for (int i = 0; i < 600; ++i) overflow += "1 ";
    T2Run full;
    run(full, overflow + "endchar");
    EXPECT_EQ(full.error, 39);
}

}  // namespace

#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/CffImpl.h"

namespace {

TEST(CffSubrShapes, EverySubroutineDrawsItsShape)
{
    // One subroutine draws, one is empty and one fails with a division by zero. The failing one
    // must not end the call, and neither of the last two leaves a shape.
    ot::CffIndex local = subrs({"0 0 rmoveto 10 0 rlineto 0 10 rlineto return", "return", "1 0 div"});
    ot::tCff cff;
    cff.impl->readSubrs(local, nullptr, &local, 100);
    ASSERT_EQ(cff.subrShapes.size(), 1u);
    // The key of the first subroutine is the 100 passed as the last argument, so its shape is not
    // stored under 0.
    ASSERT_EQ(cff.subrShapes.count(100), 1u);
    // The move and the two lines give three nodes.
    EXPECT_EQ(cff.subrShapes[100].contours.front().nodes.size(), 3u);
}

}  // namespace

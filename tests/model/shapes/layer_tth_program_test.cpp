// A layer's TrueType hinting program compiled into the interpreter's command objects, stored in
// its packed form, rebuilt from it, and kept up to date as commands, zones and stems change.
#include "model/contour/ovcontour.h"
#include "model/layer/ovlayer.h"

#include "shapes_helpers.h"

#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// A 100 by 700 rectangle whose nodes are named a (0,0), b (100,0), c (100,700), d (0,700).
ovLayer rectangle()
{
    // The nodes must be exactly these four, because the loop below takes one name from the array
    // for each node.
    ts::Contour c;
    c.addNode(ts::Node::Move, ts::Point(0, 0));
    c.addNode(ts::Node::On, ts::Point(100, 0));
    c.addNode(ts::Node::On, ts::Point(100, 700));
    c.addNode(ts::Node::On, ts::Point(0, 700));
    ovLayer l = ovLayer::createInstance();
    l.addShape(ovShape(ts::Shape(c)));
    const char* names[] = {"a", "b", "c", "d"};
    int i = 0;
    for (const ovNode& n : l.shapes().front().contours()->front().nodes())
        n.setName(QString::fromLatin1(names[i++]));
    // Puts rsb at x 300 with lsb at 0, so a link between the two measures 300, far from either
    // stem of setUp.
    l.setAdvanceWidth(300);
    return l;
}

// Uses EXPECT because ASSERT can't be used in a function that returns a value. A bad line is
// reported with its text and the test goes on.
ovTTHCommand parse(const char* line)
{
    ovTTHCommand c;
    EXPECT_TRUE(c.fromString(QString::fromUtf8(line))) << line;
    return c;
}

// Zones "top" (700, 20) and "base" (0, 20), stems v100 and v50 for the H links, h20 for V links.
void setUp(ts::ttInterpreter& itr)
{
    ts::Zone top;
    top.name = "top";
    top.position = 700;
    top.width = 20;
    top.top = true;
    itr.topZones = {top};
    ts::Zone base;
    base.name = "base";
    base.position = 0;
    base.width = 20;
    itr.bottomZones = {base};
    ts::Stem v100, v50, h20;
    v100.name = "v100";
    v100.value = 100;
    v50.name = "v50";
    v50.value = 50;
    h20.name = "h20";
    h20.value = 20;
    // The order matters, since compiled commands hold the index: v50 is 0 and v100 is 1. The glyph
    // maps below have to give the same indexes.
    itr.vstems = {v50, v100};
    itr.hstems = {h20};
    itr.glyphVstems = {{"v50", 0}, {"v100", 1}};
    itr.glyphHstems = {{"h20", 0}};
    itr.upm = 1000;
    itr.upmInt = 1000;
}

struct Compiled {
    int code;
    std::vector<int32_t> params;
};

// Copies codes and parameters, so the result stays valid after the interpreter's commands are
// replaced.
std::vector<Compiled> compiled(const ts::ttInterpreter& itr)
{
    std::vector<Compiled> out;
    for (const ts::ttCommand* c : itr.commands)
        out.push_back({c->code, c->params});
    return out;
}

class LayerTthProgram : public ::testing::Test {
protected:
    void SetUp() override { shapestest::initStorage(); }
};

TEST_F(LayerTthProgram, EachCommandCompilesIntoItsSlots)
{
    // Points come first in the expected slots. A stem follows as its index, with -1 for none and
    // -2 for rounding, and then the alignment as 1 left, 2 right or 3 center. Deltas hold point,
    // shift, first and last size, so "mdeltav c 12-14 3" gives 2, 3, 12, 14.
    struct Case {
        const char* line;
        std::vector<Compiled> expected;
    };
    // Point indexes: a 0, b 1, c 2, d 3, lsb 4, rsb 5.
    const Case cases[] = {
        {"alignt c top", {{1, {2, 0}}}},
        {"alignb a base", {{2, {0, 0}}}},
        // A zone the font lacks falls back to a plain vertical alignment.
        {"alignt c nowhere", {{8, {2, 0}}}},
        {"singleh a b .none left", {{3, {0, 1, -1, 1}}}},
        {"singlev a d h20 right", {{4, {0, 3, 0, 2}}}},
        {"doubleh a b v100", {{5, {0, 1, 1}}}},
        {"doublev b c .round", {{6, {1, 2, -2}}}},
        // An unknown stem rounds.
        {"doubleh a b v999", {{5, {0, 1, -2}}}},
        {"alignh rsb center", {{7, {5, 3}}}},
        {"interpolateh a lsb rsb", {{13, {0, 4, 5, -1}}}},
        {"mdeltav c 12-14 3", {{21, {2, 3, 12, 14}}}},
        {"fdeltah b 9-10 2", {{22, {1, 2, 9, 10}}}},
        {"fdeltav b 9-10 -1", {{23, {1, -1, 9, 10}}}},
    };
    for (const Case& c : cases) {
        const ovLayer l = rectangle();
        l.setTthProgram({parse(c.line)});
        ts::Layer font;
        // The layer's names only become point indexes through this data, so it is filled before
        // compiling.
        l.fillTsData(&font, 0);
        ts::ttInterpreter itr;
        setUp(itr);
        QList<QPair<int, QString>> dropped;
        ASSERT_TRUE(l.getTthCode(&font, &itr, &dropped)) << c.line;
        EXPECT_TRUE(dropped.isEmpty()) << c.line;
        const std::vector<Compiled> got = compiled(itr);
        ASSERT_EQ(got.size(), c.expected.size()) << c.line;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].code, c.expected[i].code) << c.line;
            // Only the leading slots are compared; a command may carry more parameters than the
            // table lists.
            const size_t n = c.expected[i].params.size();
            ASSERT_GE(got[i].params.size(), n) << c.line;
            EXPECT_EQ(std::vector<int32_t>(got[i].params.begin(), got[i].params.begin() + long(n)), c.expected[i].params)
                << c.line;
        }
    }
}

TEST_F(LayerTthProgram, FinalDeltasSplitByDirectionAndMergeBack)
{
    const ovLayer l = rectangle();
    ovTTHCommand both;
    both.code = 22;
    both.point_names = QStringList{QStringLiteral("b")};
    // Sizes 9 to 10, then the shift in x and the shift in y. It compiles into code 22 with shift 2
    // and code 23 with shift -1.
    both.parameters = {9, 10, 2, -1};
    ovTTHCommand none = both;
    // No shift in either direction, so it yields no command and is also missing from the rebuilt
    // program.
    none.parameters = {9, 10, 0, 0};
    l.setTthProgram({both, none});
    ts::Layer font;
    l.fillTsData(&font, 0);
    ts::ttInterpreter itr;
    ASSERT_TRUE(l.getTthCode(&font, &itr));
    // One command per direction (the interpreter then sorts them by its own order).
    std::map<int, int> shifts;
    // Keyed by code, which makes the check independent of the interpreter's order.
    for (const Compiled& c : compiled(itr))
        shifts[c.code] = c.params[1];
    EXPECT_EQ(shifts, (std::map<int, int>{{22, 2}, {23, -1}}));

    QList<ovTTHCommand> back;
    ASSERT_TRUE(ovLayer::assignTthProgram(back, &itr));
    // The two halves share point and sizes and so merge into one command again.
    ASSERT_EQ(back.size(), 1);
    EXPECT_EQ(back[0].toString(), both.toString());
}

// The mend: a command naming a point that is gone is left out and reported, while the
// rest compiles and the call still succeeds.
TEST_F(LayerTthProgram, CommandsOnMissingPointsAreDroppedAndReported)
{
    const ovLayer l = rectangle();
    l.setTthProgram({parse("singleh a gone .none"), parse("alignt c top"), parse("interpolateh x a b")});
    ts::Layer font;
    l.fillTsData(&font, 0);
    ts::ttInterpreter itr;
    setUp(itr);
    QList<QPair<int, QString>> dropped;
    ASSERT_TRUE(l.getTthCode(&font, &itr, &dropped));
    // Each entry pairs the position in the stored program with the missing name, so the third line
    // is reported as 2 although only one command was compiled.
    EXPECT_EQ(dropped, (QList<QPair<int, QString>>{{0, "gone"}, {2, "x"}}));
    ASSERT_EQ(itr.commands.size(), 1u);
    EXPECT_EQ(itr.commands.front()->code, 1);
    // The stored program keeps every command.
    EXPECT_EQ(l.tthProgram()->size(), 3);

    // Nothing compiles this time. The call still returns true, and the command left in the
    // interpreter by the run before has to be gone.
    l.setTthProgram({parse("singleh a gone .none")});
    dropped.clear();
    EXPECT_TRUE(l.getTthCode(&font, &itr, &dropped));
    EXPECT_TRUE(itr.commands.empty());
    EXPECT_EQ(dropped.size(), 1);

    EXPECT_FALSE(l.getTthCode(nullptr, &itr));
    EXPECT_FALSE(l.getTthCode(&font, nullptr));
    EXPECT_FALSE(ovLayer().getTthCode(&font, &itr));
}

TEST_F(LayerTthProgram, PackedProgramReadsBackToTheSameLines)
{
    const ovLayer l = rectangle();
    // The list covers zones, stems, side bearings and deltas. The last line shifts in both
    // directions, so it is packed as two commands and has to come back as one.
    const char* lines[] = {"alignb a base", "alignt c top", "singleh a b v100 round", "doublev b c h20",
                           "interpolateh d lsb rsb", "mdeltah d 8-12 -2", "fdelta c 7-9 1, -1"};
    QList<ovTTHCommand> program;
    for (const char* line : lines)
        program << parse(line);
    l.setTthProgram(program);
    ts::Layer font;
    l.fillTsData(&font, 0);
    ts::ttInterpreter itr;
    setUp(itr);
    std::vector<char> data;
    EXPECT_FALSE(l.getTthData(&font, nullptr, &itr));
    ASSERT_TRUE(l.getTthData(&font, &data, &itr));
    ASSERT_FALSE(data.empty());

    ts::ttInterpreter reader;
    // The reader gets the same zones and stems in the same order, because commands refer to them
    // by index and the names have to be found again.
    setUp(reader);
    ASSERT_TRUE(reader.restoreProgram(data, 0));
    // Gives the point indexes their names back, so it has to come before the commands are turned
    // into text.
    reader.prepareNodeNames(&font);
    QList<ovTTHCommand> back;
    ASSERT_TRUE(ovLayer::assignTthProgram(back, &reader));
    QStringList want, got;
    for (const ovTTHCommand& c : program)
        want << c.toString();
    for (const ovTTHCommand& c : back)
        got << c.toString();
    // Sorted on both sides, as the interpreter keeps commands in its own order and not in that of
    // the lines.
    want.sort();
    got.sort();
    EXPECT_EQ(got, want);

    QList<ovTTHCommand> none;
    EXPECT_FALSE(ovLayer::assignTthProgram(none, nullptr));
    // An interpreter without commands gives no program and is refused like a null one.
    ts::ttInterpreter empty;
    EXPECT_FALSE(ovLayer::assignTthProgram(none, &empty));
}

TEST_F(LayerTthProgram, RemovingCommandsAndDeltas)
{
    const char* lines[] = {"alignt c top", "singleh a b .none", "mdeltav c 12 3", "fdeltah b 9 2", "doublev b c h20"};
    // For commands the first flag removes the vertical ones and the second the horizontal ones,
    // deltas included. For deltas the first flag removes the middle ones (mdelta) and the second
    // the final ones (fdelta), whatever their direction.
    struct Case {
        int what; // 0 commands, 1 deltas
        bool first, second;
        QStringList kept;
    };
    const Case cases[] = {
        {0, true, true, {}},
        {0, true, false, {"singleh", "fdeltah"}},
        {0, false, true, {"alignt", "mdeltav", "doublev"}},
        {1, false, true, {"alignt", "singleh", "mdeltav", "doublev"}},
        {1, true, false, {"alignt", "singleh", "fdeltah", "doublev"}},
        {1, false, false, {"alignt", "singleh", "mdeltav", "fdeltah", "doublev"}},
    };
    for (const Case& c : cases) {
        // A new layer for each case, since the removal changes the stored program.
        const ovLayer l = rectangle();
        QList<ovTTHCommand> program;
        for (const char* line : lines)
            program << parse(line);
        l.setTthProgram(program);
        if (c.what == 0)
            l.tthRemoveCommands(c.first, c.second);
        else
            l.tthRemoveDeltas(c.first, c.second);
        QStringList kept;
        // Keeps the first word of the line, the command's name, which is unique within this
        // program.
        for (const ovTTHCommand& p : *l.tthProgram())
            kept << p.toString().section(QLatin1Char(' '), 0, 0);
        EXPECT_EQ(kept, c.kept) << c.what << c.first << c.second;
    }
}

TEST_F(LayerTthProgram, StemsAndZonesAreFoundAgainFromTheOutline)
{
    const ovLayer l = rectangle();
    l.setTthProgram({parse("singleh a b .round"), parse("doubleh lsb rsb v50"), parse("singleh a b .none"),
                     parse("alignt c nowhere"), parse("alignb c base"), parse("alignv a"), parse("alignv c")});
    ts::ttInterpreter itr;
    setUp(itr);
    // A link is measured on the outline and given the stem that fits: a to b is 100, so .round
    // becomes v100. A link marked .none is left as it is.
    l.tthReassignStems(&itr);
    // Refers to the layer's own list and not to a copy, so the later checks see what each call
    // changed.
    const QList<ovTTHCommand>& p = *l.tthProgram();
    EXPECT_EQ(p[0].parameters[0].toString(), QStringLiteral("v100"));
    // From lsb to rsb the link measures the advance, 300: no stem that close.
    EXPECT_EQ(p[1].parameters[0].toString(), QStringLiteral(".round"));
    EXPECT_EQ(p[2].parameters[0].toString(), QStringLiteral(".none"));

    // With false only commands already tied to a zone are looked at. Node c at height 700 lies in
    // the top zone, so the unknown name is replaced, while the plain alignments stay plain.
    l.tthReassignZones(&itr, false);
    EXPECT_EQ(p[3].code, 1);
    EXPECT_EQ(p[3].parameters, QList<QVariant>{QStringLiteral("top")});
    // c lies in no bottom zone: a plain alignment.
    EXPECT_EQ(p[4].code, 8);
    EXPECT_EQ(p[5].code, 8);
    // With true the plain alignments are matched too: a at 0 goes to the base zone and c at 700 to
    // the top zone. The command that had just lost its bottom zone therefore becomes a top
    // alignment.
    l.tthReassignZones(&itr, true);
    EXPECT_EQ(p[4].code, 1);
    EXPECT_EQ(p[5].code, 2);
    EXPECT_EQ(p[5].parameters, QList<QVariant>{QStringLiteral("base")});
    EXPECT_EQ(p[6].code, 1);
}

TEST_F(LayerTthProgram, RenamingAndFixingZonesAndStems)
{
    const ovLayer l = rectangle();
    ovTTHCommand numeric = parse("alignt c top");
    // A zone given by index instead of name. tthFixZones turns 0 into "top"; there is just one top
    // zone, so index 1 has no name and stays a number.
    numeric.parameters = {0};
    ovTTHCommand outOfRange = numeric;
    outOfRange.parameters = {1};
    l.setTthProgram({parse("alignt c top"), parse("alignb a base"), parse("singleh a b v50 left"),
                     parse("doublev b c h20"), parse("singleh a b .none"), numeric, outOfRange});
    ts::ttInterpreter itr;
    setUp(itr);
    l.tthFixZones(&itr);
    const QList<ovTTHCommand>& p = *l.tthProgram();
    EXPECT_EQ(p[5].parameters, QList<QVariant>{QStringLiteral("top")});
    EXPECT_EQ(p[6].parameters, QList<QVariant>{1});

    // Maps that list every kept zone unchanged change nothing.
    EXPECT_FALSE(l.tthRenameZones({{"top", "top"}, {"1", "1"}}, {{"base", "base"}}));
    // A zone the maps don't list counts as gone. The top zone gets its new name, while the empty
    // second map turns the alignment to base into a plain one with parameter 0.
    EXPECT_TRUE(l.tthRenameZones({{"top", "cap"}}, {}));
    EXPECT_EQ(p[0].parameters, QList<QVariant>{QStringLiteral("cap")});
    EXPECT_EQ(p[1].code, 8);
    EXPECT_EQ(p[1].parameters, QList<QVariant>{0});

    // The first map is for the stems of vertical links, the second for those of horizontal links.
    // The second is empty, so v50 falls back to .round while the link keeps its left alignment,
    // the 1 in the second parameter.
    EXPECT_TRUE(l.tthRenameStems({{"h20", "H"}}, {}));
    EXPECT_EQ(p[2].parameters, (QList<QVariant>{QStringLiteral(".round"), 1}));
    EXPECT_EQ(p[3].parameters, QList<QVariant>{QStringLiteral("H")});
    EXPECT_EQ(p[4].parameters[0].toString(), QStringLiteral(".none"));
    // Names mapped to themselves change nothing, and the call reports that by returning false.
    EXPECT_FALSE(l.tthRenameStems({{"H", "H"}}, {{".round", ".round"}}));
}

TEST_F(LayerTthProgram, ProgramTextAndNullLayers)
{
    const ovLayer l = rectangle();
    EXPECT_TRUE(l.getTthProgram().isEmpty());
    ovTTHCommand bad;
    // A link without points can't be written as text. It leaves an empty line, so the line numbers
    // of the text still match the positions of the commands.
    bad.code = 3;
    l.setTthProgram({parse("alignt c top"), bad, parse("alignv a")});
    EXPECT_EQ(l.getTthProgram(), QStringLiteral("alignt c top\n\nalignv a"));
    // A null layer has no list to point to, so callers must test the result before using it; the
    // text form gives an empty string instead.
    EXPECT_EQ(ovLayer().tthProgram(), nullptr);
    EXPECT_TRUE(ovLayer().getTthProgram().isEmpty());
}

} // namespace

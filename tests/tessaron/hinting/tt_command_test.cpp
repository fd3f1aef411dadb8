// Rounding rules, names and node naming of the visual TrueType hinting commands.
#include "tessaron/hinting/TtCommand.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ts;

// The values are sixty-fourths of a pixel, and negative input mirrors positive input. Mode 0 goes
// to the nearest multiple of 64 with halves away from zero: 95 + 32 = 127 drops to 64, so -95
// gives -64. Mode 1 cuts towards zero, mode 2 moves out to the next multiple, mode 3 lands on half
// pixels (100 gives 96) and mode 4 on multiples of 32.
TEST(TtPointRounding, ModesTable)
{
    struct Case {
        int mode;
        int in;
        int out;
    } cases[] = {
        {0, 32, 64},   {0, -32, -64}, {0, 31, 0},     {0, -95, -64},  {1, 127, 64},  {1, -127, -64},
        {2, 1, 64},    {2, -1, -64},  {2, 64, 64},    {3, 0, 32},     {3, -64, -96}, {3, 100, 96},
        {3, -1, -32},  {4, 16, 32},   {4, 15, 0},     {4, -16, -32},  {4, 47, 32},   {7, 33, 64},
    };
    for (const Case& c : cases) {
        int v = c.in;
        // The rounded value is returned and also written back through the argument, so v is a copy
        // that leaves c.in intact for the failure message.
        EXPECT_EQ(_roundMode(v, c.mode), c.out) << "mode " << c.mode << " value " << c.in;
        EXPECT_EQ(v, c.out);
    }
}

TEST(TtPoint, ConstructionScalingAndDistances)
{
    // Coordinates are stored as integers in 26.6 form, so 10.5 becomes 10.5 * 64 = 672.
    ttPoint p(Point(10.5, -0.0078125), true);
    EXPECT_EQ(p.x, 672);
    EXPECT_EQ(p.y, -1); // -0.5 rounds away from zero
    EXPECT_TRUE(p.onCurve);
    EXPECT_FALSE(p.contourStart);
    // Converting back also rounds halves away from zero: 2.5 is stored as 160 and comes out as 3.
    EXPECT_EQ(ttPoint(Point(1.5, 2.5), true).getInt(), Point(2, 3));

    ttPoint q(Point(700, 0), true);
    q.scaleDown(1000, 12); // 700 units at 12 ppm are 8.4 px
    // The stored 700 * 64 = 44800 is scaled by 12 / 1000 to 537.6 and rounded to 538.
    EXPECT_EQ(q.x, 538);

    ttPoint a, b;
    a.x = 40;  // 0.625 px
    b.x = 200; // 3.125 px
    // The three distances differ in how the ends are rounded before subtracting: black rounds both
    // outwards, white both inwards, gray each to its nearest pixel.
    EXPECT_EQ(a.blackDistanceH(b), 4);  // 0 .. 4
    EXPECT_EQ(a.whiteDistanceH(b), 2);  // 1 .. 3
    EXPECT_EQ(a.grayDistanceH(b), 2);   // 1 .. 3
    EXPECT_EQ(b.blackDistanceH(a), -4); // mirrored
}

TEST(TtPoint, InterpolationRules)
{
    auto at = [](int x) {
        ttPoint p;
        p.x = x;
        return p;
    };
    // Between the references: linear in the unhinted positions.
    ttPoint p = at(100);
    // The last two arguments are the unhinted references 0 and 200, the two before them the hinted
    // ones 10 and 250. Halfway between 0 and 200 becomes halfway between 10 and 250, which is 130.
    p.interpolateH(at(100), at(10), at(250), Point(0, 0), Point(200, 0));
    EXPECT_EQ(p.x, 130);
    // Outside: follows the nearer reference.
    p = at(300);
    p.interpolateH(at(300), at(10), at(250), Point(0, 0), Point(200, 0));
    // The nearer reference moved from 200 to 250, so the point takes the same shift of 50.
    EXPECT_EQ(p.x, 350);
    // Strong interpolation extrapolates instead.
    p = at(300);
    p.strongInterpolateH(at(300), at(10), at(250), Point(0, 0), Point(200, 0));
    // The scale between the references carries on past them: 10 + 300 * 240 / 200 = 370.
    EXPECT_EQ(p.x, 370);
    // Untouched references leave the point where it is.
    p = at(300);
    p.strongInterpolateH(at(300), at(0), at(200), Point(0, 0), Point(200, 0));
    EXPECT_EQ(p.x, 300);
}

TEST(TtCommandNames, AlignAndRoundConversions)
{
    EXPECT_EQ(ttCommandBasic::codeAlign(""), -1);
    EXPECT_EQ(ttCommandBasic::codeAlign("double"), 4);
    EXPECT_EQ(ttCommandBasic::nameAlign(-1), "");
    // A code without a name of its own falls back to "round", while -1 means no alignment and
    // gives an empty name.
    EXPECT_EQ(ttCommandBasic::nameAlign(7), "round");
    EXPECT_EQ(ttCommandBasic::nameAlign(3), "center");
    // The match is case sensitive: "true" is the rounding code -2, and other text such as "True"
    // means no rounding, -1.
    EXPECT_EQ(ttCommandBasic::codeRound("true"), -2);
    EXPECT_EQ(ttCommandBasic::codeRound("True"), -1);
    EXPECT_EQ(ttCommandBasic::nameRound(-2), "true");
    EXPECT_EQ(ttCommandBasic::nameRound(0), "");
    std::vector<Stem> stems(1);
    stems[0].name = "v00";
    EXPECT_EQ(ttCommandBasic::nameStem(0, stems), "v00");
    EXPECT_EQ(ttCommandBasic::nameStem(1, stems), "");
    EXPECT_EQ(ttCommandBasic::nameStem(-1, stems), "");
}

TEST(TtCommandNames, TablesAndFactory)
{
    EXPECT_EQ(ttCommand::code2name.size(), 16u);
    EXPECT_EQ(ttCommand::name2code.at("fdelta"), 22);
    EXPECT_EQ(ttCommand::name2code.at("smartv"), 16);
    EXPECT_EQ(ttCommand::code2suffix.at(13), "ih");
    ttInterpreter in;
    for (const auto& e : ttCommand::code2name) {
        // The factory hands over a new object, so the unique_ptr frees it at the end of each pass.
        std::unique_ptr<ttCommand> c(in.newCommand(e.first));
        ASSERT_TRUE(c) << e.second;
        EXPECT_EQ(c->code, e.first);
        for (int32_t v : c->params)
            EXPECT_EQ(v, 0);
        EXPECT_NE(c->isHorizontal(), c->isVertical());
        // The last letter of a name tells the direction: names not ending in h, such as "fdelta",
        // belong to vertical commands.
        EXPECT_EQ(c->isHorizontal(), e.second.back() == 'h') << e.second;
    }
    for (int code : {0, 9, 12, 17, 19, 24})
        EXPECT_EQ(in.newCommand(code), nullptr);
}

namespace {

// One contour of four nodes, indexed 0 to 3, which puts the left and right phantom points at 4 and
// 5.
Layer squareLayer()
{
    Layer layer;
    Shape shape;
    Contour c;
    c.nodes.push_back(Node(Node::Move, Point(0, 0)));
    c.nodes.push_back(Node(Node::On, Point(0, 100)));
    c.nodes.push_back(Node(Node::On, Point(100, 100)));
    c.nodes.push_back(Node(Node::On, Point(100, 0)));
    shape.contours.push_back(c);
    layer.shapes.push_back(shape);
    return layer;
}

} // namespace

TEST(TtCommandNodes, NamesGeneratedKeptAndPhantom)
{
    Layer layer = squareLayer();
    Layer::NodeIterator it;
    ASSERT_TRUE(layer.findNode(it, 1));
    it->name = "own";
    ASSERT_TRUE(layer.findNode(it, 2));
    it->name = "._.old";

    ttInterpreter in;
    in.commands.push_back(new ttCommandSingleLinkH(0, 1, -1, -1));
    in.commands.push_back(new ttCommandSingleLinkH(2, 4, -1, -1)); // 4 is the left phantom point
    in.commands.push_back(new ttCommandAlignH(5, 0));              // the right phantom point
    in.prepareNodeNames(&layer);
    // Node 0 had no name and gets a generated one, while "own" is kept. The "._.old" of node 2 is
    // replaced by the next generated name, so the number counts names given out and is not the
    // node index.
    EXPECT_EQ(in.commands[0]->names, (std::vector<std::string>{".sh01", "own"}));
    EXPECT_EQ(in.commands[1]->names, (std::vector<std::string>{".sh02", "lsb"}));
    EXPECT_EQ(in.commands[2]->names, (std::vector<std::string>{"rsb"}));
    EXPECT_EQ(layer.nameToIndex(".sh02"), 2);

    // Removing a named node drops the command that needs it; the others keep their order.
    layer.shapes.front().contours.front().nodes.erase(std::next(layer.shapes.front().contours.front().nodes.begin()));
    // This command is added after prepareNodeNames, so its name list is still empty and
    // updateNodes has nothing to find its point by.
    in.commands.push_back(new ttCommandAlignV(0, 0)); // no names at all
    in.updateNodes(&layer);
    // The link to "own" and the nameless alignment are gone. The survivors get their indices anew
    // from their names, and the phantom points follow the shorter outline to 3 and 4.
    ASSERT_EQ(in.commands.size(), 2u);
    EXPECT_EQ(in.commands[0]->code, 3);
    EXPECT_EQ(in.commands[0]->params[0], 1); // ".sh02" moved down by one
    EXPECT_EQ(in.commands[0]->params[1], 3); // "lsb" of three nodes
    EXPECT_EQ(in.commands[1]->params[0], 4);
}

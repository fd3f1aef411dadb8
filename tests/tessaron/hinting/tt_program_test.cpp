// The packed form of hinting programs, their dependency order and the compaction of deltas.
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace ts;

namespace {

// Builds the command with its own constructor and then replaces all four parameters: point, delta,
// first and last size. The caller hands the raw pointer on to an interpreter's `commands`, and no
// test deletes it.
ttCommand* finalDeltaH(int point, int delta, int ppm1, int ppm2)
{
    ttCommand* c = new ttCommandFinalDeltaH;
    c->params = {point, delta, ppm1, ppm2};
    return c;
}

// Takes ints so that values above 127, such as 140 or 255, can be listed without a narrowing
// error, and casts each one to char. Where char is signed 140 becomes -116, which does not matter
// because both sides of a comparison are chars.
std::vector<char> bytes(std::initializer_list<int> v)
{
    std::vector<char> out;
    for (int b : v)
        out.push_back(static_cast<char>(b));
    return out;
}

// Flattens a program into rows of code followed by parameters, so that two interpreters can be
// compared by value and not by command pointer. AlignTop(5, 0) gives the row {1, 5, 0}.
std::vector<std::vector<int32_t>> listOf(const ttInterpreter& in)
{
    std::vector<std::vector<int32_t>> out;
    for (const ttCommand* c : in.commands) {
        std::vector<int32_t> row{c->code};
        row.insert(row.end(), c->params.begin(), c->params.end());
        out.push_back(row);
    }
    return out;
}

} // namespace

// Pins the stored form byte by byte. A small number takes one byte that is 139 above its value, so
// the count 1 is 140, point 5 is 144 and zone 0 is 139, while the command code 1 is written as it
// is. Three more 139 bytes follow the record.
TEST(TtProgram, PackedBytesOfOneAlignment)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandAlignTop(5, 0));
    std::vector<char> out;
    in.storeProgram(out, false);
    EXPECT_EQ(out, bytes({140, 1, 144, 139, 139, 139, 139}));
}

// Builds one command of each kind in `code2name`, so a kind added there is covered without
// touching this test.
TEST(TtProgram, EveryKindRoundTripsWithLargeValues)
{
    ttInterpreter in;
    for (const auto& e : ttCommand::code2name) {
        ttCommand* c = in.newCommand(e.first);
        // Gives each slot a different value, negative only in slots past the points of commands
        // with an even code, because restoring refuses negative points. Code 4 with two point
        // slots gets 524, 1048, -1572 and -2096.
        for (size_t i = 0; i < c->params.size(); ++i)
            c->params[i] = static_cast<int32_t>(i + 1) * e.first * 131 *
                           (static_cast<int>(i) < c->nodesCount() || e.first % 2 ? 1 : -1);
        // Slots 2 and 3 of a delta are its first and last size. The values computed above could be
        // reversed or too large, which makes `restoreProgram` refuse the data, so they are
        // replaced by the valid range 9 to 40.
        if (c->isDelta()) {
            c->params[2] = 9;
            c->params[3] = 40;
        }
        in.commands.push_back(c);
    }
    std::vector<char> packed;
    in.storeProgram(packed, false);
    ttInterpreter back;
    ASSERT_TRUE(back.restoreProgram(packed, 0));
    EXPECT_EQ(listOf(back), listOf(in));
}

// An empty program is stored as no bytes at all, and no bytes are read back as a valid empty
// program.
TEST(TtProgram, EmptyAndShortRecords)
{
    ttInterpreter in;
    // Starts with three bytes in it to show that storing replaces the old content of the buffer
    // and does not append to it.
    std::vector<char> out{1, 2, 3};
    in.storeProgram(out, true);
    EXPECT_TRUE(out.empty());
    EXPECT_TRUE(in.restoreProgram({}, 0));
    EXPECT_TRUE(in.commands.empty());

    // Interpolate 3 between 1 and 2 without an align slot, then AlignV 4 round.
    ASSERT_TRUE(in.restoreProgram(bytes({141, 13, 142, 140, 141, 8, 143, 139}), 0));
    ASSERT_EQ(in.commands.size(), 2u);
    // After 142, 140 and 141 (3, 1 and 2) the next byte is 8, which is taken as the code of the
    // next record and not as a fourth parameter. The align slot left out comes back as -1.
    EXPECT_EQ(in.commands[0]->params, (std::vector<int32_t>{3, 1, 2, -1}));
    EXPECT_EQ(in.commands[1]->params, (std::vector<int32_t>{4, 0}));
}

// The second argument of `restoreProgram` is added to point numbers only. The four commands mix
// points with stems, zones, deltas, sizes and align values, so a shift applied to a wrong slot
// would show in the rows.
TEST(TtProgram, ShiftMovesOnlyPointSlots)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandSingleLinkV(1, 2, 3, 4));
    in.commands.push_back(new ttCommandAlignTop(1, 2));
    in.commands.push_back(new ttCommandMiddleDeltaH(1, 2, 9, 10));
    in.commands.push_back(new ttCommandInterpolateH(1, 2, 3, 0));
    std::vector<char> packed;
    in.storeProgram(packed, false);
    ttInterpreter back;
    ASSERT_TRUE(back.restoreProgram(packed, 10));
    // With a shift of 10 the link's points 1 and 2 become 11 and 12 while its 3 and 4 stay. The
    // interpolation has three point slots, so there only the last value stays.
    EXPECT_EQ(listOf(back), (std::vector<std::vector<int32_t>>{
                                {4, 11, 12, 3, 4}, {1, 11, 2}, {20, 11, 2, 9, 10}, {13, 11, 12, 13, 0}}));
}

// Each data set breaks one rule. With the offset of 139, the byte 138 is point -1, and the
// reversed delta has the sizes 21 and 11.
TEST(TtProgram, HostileDataIsRefused)
{
    struct Case {
        const char* what;
        std::vector<char> data;
    } cases[] = {
        {"count beyond the data", bytes({255, 0x7f, 0xff, 0xff, 0xff, 1, 144, 139})},
        {"negative point", bytes({140, 8, 138, 139})},
        {"point index beyond any glyph", bytes({140, 8, 255, 0x7f, 0, 0, 0, 139})},
        {"delta sizes reversed", bytes({140, 20, 140, 140, 160, 150})},
        {"delta sizes too large", bytes({140, 21, 140, 140, 148, 255, 0, 0x10, 0, 0})},
    };
    for (const Case& c : cases) {
        ttInterpreter in;
        // Puts a command in beforehand, so that the check for an empty list also proves that a
        // refused load drops the earlier program.
        in.commands.push_back(new ttCommandAlignV(1, 0));
        EXPECT_FALSE(in.restoreProgram(c.data, 0)) << c.what;
        EXPECT_TRUE(in.commands.empty()) << c.what;
    }
    // A code without a kind creates nothing; truncated data ends the records.
    ttInterpreter in;
    // The count byte 141 announces two records. Code 9 has no kind and is passed over, and code 8
    // gives a command although its parameters are cut off. Neither of these makes the load fail.
    EXPECT_TRUE(in.restoreProgram(bytes({141, 9, 8}), 0));
    ASSERT_EQ(in.commands.size(), 1u);
    EXPECT_EQ(in.commands[0]->code, 8);
}

// The number 3 stands in a point slot and in both of the last slots, but the map 3 to 7 changes
// only the point. Point 4 is not in the map and keeps its number.
TEST(TtProgram, RemapTouchesNodeSlotsOnly)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandSingleLinkH(3, 4, 3, 3));
    EXPECT_TRUE(in.remapProgram({{3, 7}}));
    EXPECT_EQ(in.commands[0]->params, (std::vector<int32_t>{7, 4, 3, 3}));
}

// A command may only come after those that place the points it refers to: AlignV places 1, then 2
// is linked from 1, 3 from 2, and 4 is interpolated between 3 and 1. The vertical commands come
// before the horizontal one here, and the final delta goes last although it was added second.
TEST(TtProgram, SortPutsReferencesFirst)
{
    ttInterpreter in;
    // V: 3 from 2, 2 from 1, 1 aligned; the links come in the wrong order.
    in.commands.push_back(new ttCommandSingleLinkV(2, 3, -1, -1));
    in.commands.push_back(finalDeltaH(1, 1, 9, 9));
    in.commands.push_back(new ttCommandInterpolateV(4, 3, 1, -1));
    in.commands.push_back(new ttCommandSingleLinkV(1, 2, -1, -1));
    in.commands.push_back(new ttCommandAlignH(6, 0));
    in.commands.push_back(new ttCommandAlignV(1, 0));
    in.sortCommands();
    EXPECT_EQ(listOf(in), (std::vector<std::vector<int32_t>>{{8, 1, 0},
                                                            {4, 1, 2, -1, -1},
                                                            {4, 2, 3, -1, -1},
                                                            {14, 4, 3, 1, -1},
                                                            {7, 6, 0},
                                                            {22, 1, 1, 9, 9}}));
    EXPECT_TRUE(in.problems.empty());
}

// Point 2 depends on 1 and 1 on 2, so no valid order exists. Sorting must still keep both commands
// and report the loop once. The reported index may be either command, so only its range is
// checked.
TEST(TtProgram, SortReportsLoopsAndKeepsEveryCommand)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandSingleLinkH(1, 2, -1, -1));
    in.commands.push_back(new ttCommandSingleLinkH(2, 1, -1, -1));
    in.sortCommands();
    EXPECT_EQ(in.commands.size(), 2u);
    ASSERT_EQ(in.problems.size(), 1u);
    EXPECT_EQ(in.problems[0].kind, 5);
    EXPECT_TRUE(in.problems[0].flag);
    EXPECT_GE(in.problems[0].command, 0);
    EXPECT_LT(in.problems[0].command, 2);
}

// Deltas of the same code and point are merged by their size ranges. 9..12 and 13..17 touch and
// become 9..17, while 9..12 and 14..15 leave out size 13 and stay apart. On the same size the
// delta farther from zero wins.
TEST(TtProgram, CompactDeltas)
{
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> in;
        std::vector<std::vector<int32_t>> out;
    } cases[] = {
        {"touching ranges join", {{21, 5, 2, 9, 12}, {21, 5, 2, 13, 17}}, {{21, 5, 2, 9, 17}}},
        {"a gap keeps two", {{21, 5, 2, 9, 12}, {21, 5, 2, 14, 15}}, {{21, 5, 2, 9, 12}, {21, 5, 2, 14, 15}}},
        {"positive keeps the larger", {{21, 5, 8, 12, 12}, {21, 5, 16, 12, 12}}, {{21, 5, 16, 12, 12}}},
        {"negative keeps the smaller", {{20, 5, -8, 12, 12}, {20, 5, -16, 12, 12}}, {{20, 5, -16, 12, 12}}},
        {"zero disappears", {{22, 5, 0, 12, 20}, {8, 1, 0}}, {{8, 1, 0}}},
    };
    for (const Case& c : cases) {
        ttInterpreter in;
        for (const auto& row : c.in) {
            // `newCommand` picks the class from the code in the row's first value, and the rest of
            // the row then replaces its parameters.
            ttCommand* cmd = in.newCommand(row[0]);
            cmd->params.assign(row.begin() + 1, row.end());
            in.commands.push_back(cmd);
        }
        in.compactDeltas();
        EXPECT_EQ(listOf(in), c.out) << c.what;
    }
}

// Inputs the fuzzer once tripped on run through the whole path again: restore, sort, check,
// evaluate, compile, store and restore.
TEST(TtProgram, FuzzRegressions)
{
    const std::string dir = std::string(ORVANTA_TEST_DATA_DIR) + "/hinting/regressions/";
    for (const char* name : {"store_program_leak.bin"}) {
        std::ifstream file(dir + name, std::ios::binary);
        ASSERT_TRUE(file) << name;
        const std::vector<char> data((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The first byte is read below, so an empty file has to stop the test here.
        ASSERT_GE(data.size(), 1u);
        ttInterpreter in;
        in.font_begin("f", 1);
        in.font_value(0, 1000);
        in.glyph_begin("g", 0);
        // The first byte modulo 16 is the number of points, two bytes each, limited to what the
        // file holds. With 10 bytes and a first byte of 7 it is min(7, 4) = 4, so the points use
        // bytes 1 to 8 and the program starts at byte 9.
        const size_t points = std::min<size_t>(static_cast<unsigned char>(data[0]) % 16, (data.size() - 1) / 2);
        for (size_t i = 0; i < points; ++i)
            in.line(Point(static_cast<unsigned char>(data[1 + 2 * i]), static_cast<unsigned char>(data[2 + 2 * i])),
                    false);
        const std::vector<char> program(data.begin() + static_cast<long>(1 + 2 * points), data.end());
        // Refusing the data is a valid outcome, and there is then no program to take further.
        if (!in.restoreProgram(program, 0))
            continue;
        in.sortCommands();
        in.testProgram();
        in.interprete(12, false);
        std::vector<char> stored;
        in.storeProgram(stored, true);
        ttInterpreter again;
        // Whatever the earlier steps made of the program, its stored form must be readable again
        // and give the same number of commands.
        EXPECT_TRUE(again.restoreProgram(stored, 0)) << name;
        EXPECT_EQ(again.commands.size(), in.commands.size()) << name;
    }
}

// Zone hit tests, stem detection and the program check of the hinting interpreter.
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

using namespace ts;

namespace {

Zone zone(const char* name, double position, double width, bool top)
{
    Zone z;
    z.name = name;
    z.position = position;
    z.width = width;
    z.top = top;
    return z;
}

Stem stem(const char* name, double value)
{
    Stem s;
    s.name = name;
    s.value = value;
    return s;
}

} // namespace

// The second argument widens a zone on both tests' outer edges. The bottom zone reaches down to
// -10, so with 2 units more -12 hits and -13 misses. The zone "cap" reaches up to 712, so 714 hits
// and 715 misses.
TEST(TtQueries, ZoneHits)
{
    ttInterpreter in;
    in.bottomZones = {zone("base", 0, 10.4, false)}; // -10 .. 0
    in.topZones = {zone("x", -5, 20, true), zone("cap", 700, 12, true)};
    EXPECT_EQ(in.hitBottomZone(-12, 2), 0);
    EXPECT_EQ(in.hitBottomZone(-13, 2), -1);
    EXPECT_EQ(in.hitTopZone(714, 2), 1);
    EXPECT_EQ(in.hitTopZone(715, 2), -1);
    // Inside a bottom and a top zone: bottom wins in both forms.
    EXPECT_EQ(in.hitZone(-3, 0), 0);
    // Starts as true so that the hit in the bottom zone has to change it.
    bool top = true;
    EXPECT_EQ(in.hitZone(-3, top, 0), 0);
    EXPECT_FALSE(top);
    // This form returns one index for both lists, with the top zones after the bottom ones: 1
    // bottom zone + top index 1 = 2. The form with the flag returns the index within its own list.
    EXPECT_EQ(in.hitZone(705, 0), 2); // after the one bottom zone
    EXPECT_EQ(in.hitZone(705, top, 0), 1);
    EXPECT_TRUE(top);
    top = false;
    EXPECT_EQ(in.hitZone(400, top, 0), -1);
    EXPECT_FALSE(top);
    // Glyph zones restrict the candidates.
    in.glyphTopZones = {{"cap", 1}};
    // 5 lies in zone "x" (-5 to 15), but the glyph now lists only "cap", so it no longer counts.
    EXPECT_EQ(in.hitTopZone(5, 0), -1);
    EXPECT_EQ(in.hitTopZone(705, 0), 1);
}

// With true the x part of the vector is measured against vertical stems, with false the y part
// against horizontal ones. A part of only 0.5 gives -1, and -2 means that no stem fits.
TEST(TtQueries, DetectStem)
{
    ttInterpreter in;
    in.vstems = {stem("b", 30), stem("a", 80), stem("c", 40), stem("d", 60)};
    EXPECT_EQ(in.detectStem(true, Point(0.5, 80)), -1);
    EXPECT_EQ(in.detectStem(false, Point(80, 0.5)), -2); // no horizontal stems for the glyph
    in.glyphHstems = {{"h", 0}};
    in.hstems = {stem("h", 50)};
    EXPECT_EQ(in.detectStem(false, Point(80, 0.5)), -1);
    EXPECT_EQ(in.detectStem(true, Point(50, 0)), -2); // no vertical stems for the glyph yet

    in.glyphVstems = {{"b", 0}, {"a", 1}};
    // The sign of the distance does not matter: 50 is 20 away from "b" (30) and 30 away from "a"
    // (80), so index 0 wins.
    EXPECT_EQ(in.detectStem(true, Point(-50, 3)), 0);
    in.glyphVstems = {{"c", 2}};
    // 100 is 60 away from the only candidate, "c" at 40, which is too far to count.
    EXPECT_EQ(in.detectStem(true, Point(100, 0)), -2);
    // Equally near: the name that sorts first.
    in.glyphVstems = {{"c", 2}, {"d", 3}};
    EXPECT_EQ(in.detectStem(true, Point(50, 0)), 2);
    // Both stems are still 10 away from 50. After the renaming "d" sorts before "e", so the result
    // moves from index 2 to 3, which shows that the name decides and not the index.
    in.vstems[2].name = "e";
    in.glyphVstems = {{"e", 2}, {"d", 3}};
    EXPECT_EQ(in.detectStem(true, Point(50, 0)), 3);

    int s = 0;
    // Takes the stem index by reference and sets it to -2 when the stem does not suit the
    // distance, given in 64ths. 80 * 64 suits stem 1, "a" with 80, and 200 * 64 does not. An index
    // outside the list, like 9 below, also ends as -2.
    in.testStemH(s, 0);
    EXPECT_EQ(s, -2);
    s = 1;
    in.testStemH(s, 80 * 64);
    EXPECT_EQ(s, 1);
    in.testStemH(s, 200 * 64);
    EXPECT_EQ(s, -2);
    s = 9;
    in.testStemV(s, 64);
    EXPECT_EQ(s, -2);
}

// The sizes 12 to 14 lie inside the first command's 10..16 but only overlap the second one's
// 13..16, so the second is found only with 1 as the last argument. A third argument of 0 accepts
// the delta of 2, while 5 does not.
TEST(TtQueries, DeltaLookups)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandMiddleDeltaV(3, 2, 10, 16));
    in.commands.push_back(new ttCommandMiddleDeltaV(4, 2, 13, 16));
    EXPECT_EQ(in.findDelta(21, 3, 0, 12, 14, 0), in.commands.begin());
    EXPECT_EQ(in.findDelta(21, 4, 0, 12, 14, 0), in.commands.end());
    EXPECT_EQ(in.findDelta(21, 4, 0, 12, 14, 1), in.commands.begin() + 1);
    EXPECT_EQ(in.findDelta(21, 3, 5, 12, 14, 0), in.commands.end());
    // The exact lookup wants the same first and last size, not just a range that covers them.
    EXPECT_EQ(in.findDeltaExact(21, 4, 13, 16), in.commands.begin() + 1);
    EXPECT_TRUE(in.isVerticalDelta());
    in.resetAllDeltas(true);
    EXPECT_TRUE(in.commands.empty());
}

// Problems are listed in the order of the commands, and each holds the index of the command it
// belongs to. Here true comes back together with three problems, so it must not be read as
// "nothing found".
TEST(TtQueries, ProgramCheck)
{
    ttInterpreter in;
    in.commands.push_back(new ttCommandAlignTop(5, 0));
    in.commands.push_back(new ttCommandSingleLinkV(5, 7, -1, -1));
    in.commands.push_back(new ttCommandDoubleLinkV(7, 9, -1));
    in.commands.push_back(new ttCommandSingleLinkH(1, 2, -1, -1)); // base placed by nothing
    EXPECT_TRUE(in.testProgram());
    ASSERT_EQ(in.problems.size(), 3u);
    EXPECT_EQ(in.problems[0].kind, 3);
    EXPECT_EQ(in.problems[0].command, 1);
    EXPECT_FALSE(in.problems[0].flag);
    EXPECT_EQ(in.problems[1].kind, 4);
    EXPECT_EQ(in.problems[1].command, 2);
    EXPECT_EQ(in.problems[2].kind, 2);
    EXPECT_EQ(in.problems[2].command, 3);
    EXPECT_TRUE(in.problems[2].flag);
}

// Zone "x" covers 500 to 520. Point 0 at 510 lies in it, so its zone index 3, which does not
// exist, is corrected to 0. Point 1 at 300 lies in no zone, so its command becomes an AlignV (code
// 8) with the parameters {1, 0}.
TEST(TtQueries, ReassignZonesTurnsLostAlignmentsIntoRounding)
{
    ttInterpreter in;
    in.topZones = {zone("x", 500, 20, true)};
    for (int i = 0; i < 4; ++i)
        in.points.emplace_back(Point(0, i == 0 ? 510 : 300), true);
    in.commands.push_back(new ttCommandAlignTop(0, 3));
    in.commands.push_back(new ttCommandAlignTop(1, 0));
    in.reassignZones();
    EXPECT_EQ(in.commands[0]->code, 1);
    EXPECT_EQ(in.commands[0]->params[1], 0);
    EXPECT_EQ(in.commands[1]->code, 8);
    EXPECT_EQ(in.commands[1]->params, (std::vector<int32_t>{1, 0}));
}

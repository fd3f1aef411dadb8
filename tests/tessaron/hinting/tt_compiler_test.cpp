// Instruction sequences of the compiler and the layout of the control tables it builds.
#include "tessaron/hinting/TtCompiler.h"
#include "tessaron/hinting/TtInterpreter.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ts;

namespace {

using Bytes = std::vector<uint8_t>;

// A compiler wired to a small font of 1000 units with one stem per direction and one zone per
// side. The compiler keeps a pointer to the interpreter member, so both live in the same object.
struct CompilerSetup {
    ttInterpreter in;
    ttCompiler compiler;

    explicit CompilerSetup(uint16_t zonePPM = 0, bool keep = false, int kept = 0)
    {
        in.font_begin("f", 1);
        in.font_value(0, 1000);
        in.stem(90, true, false, "h", {});
        in.stem(80, false, false, "v", {});
        in.zone(-10, 10, false, false, false, "base", {});
        in.zone(700, 12, true, false, false, "cap", {{25, 3}});
        // The first three lists stand for an existing pre-program, font program and control
        // values. They show up in the result only when keep is set, and kept is the number of
        // functions the old font program defines.
        compiler.initTables({0x42}, {0x2C, 0x2D}, {0, 7}, keep, kept, 0, zonePPM, 0, 255);
        // The interpreter must be set before makeTables, which takes the stems and zones from it.
        compiler.interpreter = &in;
        compiler.makeTables();
    }

    // Passing false leaves out the commands of the horizontal direction.
    Bytes compile(bool all = true)
    {
        compiler.makeProgram(all);
        Bytes out;
        compiler.program.getOptimizedProgram(out);
        return out;
    }
};

bool contains(const Bytes& haystack, const Bytes& needle)
{
    return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

size_t count(const Bytes& haystack, const Bytes& needle)
{
    size_t n = 0;
    // The search resumes one byte after the start of each hit, so overlapping matches are counted
    // too.
    for (auto it = haystack.begin();
         (it = std::search(it, haystack.end(), needle.begin(), needle.end())) != haystack.end(); ++it)
        ++n;
    return n;
}

} // namespace

TEST(TtCompiler, EmptyListGivesEmptyProgram)
{
    CompilerSetup s;
    // Without commands not even the closing IUP pair is written.
    EXPECT_TRUE(s.compile().empty());
    EXPECT_EQ(s.compiler.maxSizeOfInstructions, 0);
}

TEST(TtCompiler, MiddleDeltaEncoding)
{
    CompilerSetup s;
    s.in.commands.push_back(new ttCommandMiddleDeltaV(12, 3, 10, 11));
    // Each size takes a pair of words, argument and point. The argument holds the size minus 9 in
    // its high digit and a selector in its low one; positive steps 1 to 8 use selectors 8 to 15,
    // so step 3 at 10 ppm is 0x1A and at 11 ppm 0x2A. The last word, 2, is the number of pairs for
    // DELTAP1 (0x5D).
    EXPECT_EQ(s.compile(), (Bytes{0x00, 0x41, 0x05, 0x00, 0x1A, 0x00, 0x0C, 0x00, 0x2A, 0x00, 0x0C, 0x00, 0x02, 0x5D,
                                  0x30, 0x31}));
    EXPECT_EQ(s.compiler.maxSizeOfInstructions, 16);
}

TEST(TtCompiler, DeltaRangesSplitAndClip)
{
    struct Case {
        int from, to, delta;
        // p1, p2 and p3 count DELTAP1, DELTAP2 and DELTAP3, which cover 9 to 24, 25 to 40 and 41
        // to 56 ppm. The range 20 to 30 therefore needs the first two, and ranges wholly outside 9
        // to 56 give nothing.
        size_t p1, p2, p3;
    } cases[] = {{20, 30, 1, 1, 1, 0}, {5, 8, 1, 0, 0, 0}, {57, 70, 1, 0, 0, 0}, {9, 56, -8, 1, 1, 1}};
    for (const Case& c : cases) {
        CompilerSetup s;
        s.in.commands.push_back(new ttCommandMiddleDeltaH(3, c.delta, c.from, c.to));
        const Bytes b = s.compile();
        // Raw bytes are counted, data included. This works because steps 1 and -8 use selectors 8
        // and 0, so no argument byte can equal one of the three opcodes.
        EXPECT_EQ(std::count(b.begin(), b.end(), 0x5D), static_cast<long>(c.p1)) << c.from;
        EXPECT_EQ(std::count(b.begin(), b.end(), 0x71), static_cast<long>(c.p2)) << c.from;
        EXPECT_EQ(std::count(b.begin(), b.end(), 0x72), static_cast<long>(c.p3)) << c.from;
    }
    // Selector 0 serves both a zero delta and -8 steps.
    CompilerSetup s;
    s.in.commands.push_back(new ttCommandMiddleDeltaH(3, 0, 9, 9));
    EXPECT_TRUE(contains(s.compile(), Bytes{0x41, 0x03, 0x00, 0x00, 0x00, 0x03, 0x00, 0x01, 0x5D}));
}

TEST(TtCompiler, FinalDeltasFollowOneIUP)
{
    CompilerSetup s;
    ttCommand* a = new ttCommandFinalDeltaV;
    a->params = {1, 2, 12, 12};
    ttCommand* b = new ttCommandFinalDeltaH;
    b->params = {1, 2, 12, 12};
    s.in.commands.push_back(a);
    s.in.commands.push_back(b);
    const Bytes code = s.compile();
    ASSERT_GE(code.size(), 3u);
    // The IUP pair comes first, because final deltas move points after interpolation, and it is
    // written once however many final deltas follow.
    EXPECT_EQ(code[0], 0x30);
    EXPECT_EQ(code[1], 0x31);
    EXPECT_EQ(count(code, Bytes{0x30, 0x31}), 1u);
    // The program must not close with a second IUP, which would interpolate again after the
    // deltas.
    EXPECT_NE(code.back(), 0x31);
}

TEST(TtCompiler, StateIsEmittedOnlyOnChange)
{
    CompilerSetup s;
    s.in.commands.push_back(new ttCommandSingleLinkV(0, 1, -1, -1));
    s.in.commands.push_back(new ttCommandSingleLinkV(1, 2, -1, -1)); // rp0 is already 1
    s.in.commands.push_back(new ttCommandDoubleLinkV(2, 3, -1));
    s.in.commands.push_back(new ttCommandSingleLinkV(3, 4, -1, -1)); // rp0 unknown after the call
    s.in.commands.push_back(new ttCommandAlignH(5, 3));
    const Bytes code = s.compile();
    // The number is looked up, not written out, because kept functions shift it.
    const uint16_t f3 = s.compiler.fpgm.getFunctionIndex(TableFPGM::fpgmDoubleLink);
    // The compiler tracks direction and reference point rp0 and writes an instruction when they
    // change. MDRP[10000] makes its point the new rp0, which is why a chain of links needs no
    // SRP0. The centre alignment switches to half-grid rounding and back, so that the next command
    // finds rounding to the grid.
    const Bytes expected{
        0x00,                                                  // SVTCA[y] for the first command
        0xB8, 0x00, 0x01, 0xD0,                                // MDRP[10000] 1 (rp0 starts at 0)
        0xB8, 0x00, 0x02, 0xD0,                                // MDRP 2 from rp0 = 1, no SRP0
        0xBA, 0x00, 0x03, 0x00, 0x02, 0x00, static_cast<uint8_t>(f3), 0x2B, // double link call
        0xB8, 0x00, 0x03, 0x10,                                // SRP0 3 again
        0xB8, 0x00, 0x04, 0xD0,                                // MDRP 4
        0x01,                                                  // SVTCA[x]
        0x19, 0xB8, 0x00, 0x05, 0x2F, 0x18,                    // RTHG, MDAP[1] 5, RTG
        0x30, 0x31};
    EXPECT_EQ(code, expected);
}

TEST(TtCompiler, OnlyVerticalWhenAskedAndStemLinks)
{
    CompilerSetup s;
    s.in.commands.push_back(new ttCommandSingleLinkH(0, 1, 0, -1));
    s.in.commands.push_back(new ttCommandSingleLinkV(0, 2, 0, -1));
    s.in.commands.push_back(new ttCommandSingleLinkV(2, 3, -2, -1));
    const Bytes code = s.compile(false);
    const int hStem = s.compiler.cvt.getHStem(0);
    // The horizontal link is missing. Stem 0 becomes MIRP with the control value of the horizontal
    // stem, and -2 becomes a rounded MDRP with a minimum distance. That one starts from point 2,
    // which the first link left in rp0.
    EXPECT_EQ(code, (Bytes{0x00, 0xB9, 0x00, 0x02, 0x00, static_cast<uint8_t>(hStem), 0xF4, 0xB8, 0x00, 0x03, 0xDC,
                           0x30, 0x31}));
}

TEST(TtCompiler, ZoneAlignmentForms)
{
    {
        CompilerSetup s;
        s.in.commands.push_back(new ttCommandAlignTop(4, 0));
        const int c = s.compiler.cvt.getTopZone(0);
        // Without a zone size limit the alignment is a single MIAP[1] with the point and the
        // control value of the zone position.
        EXPECT_EQ(s.compile(), (Bytes{0x00, 0xB9, 0x00, 0x04, 0x00, static_cast<uint8_t>(c), 0x3F, 0x30, 0x31}));
    }
    {
        CompilerSetup s(40);
        s.in.commands.push_back(new ttCommandAlignBottom(4, 0));
        const int c = s.compiler.cvt.getBottomZone(0);
        EXPECT_EQ(s.compiler.cvt.zonePPMIndex, 0);
        // With a limit, the program reads control value 0 and branches: nonzero rounds the point
        // by MDAP[1], zero moves it to the zone value by MIAP[0].
        EXPECT_EQ(s.compile(), (Bytes{0x00, 0xB8, 0x00, 0x00, 0x45, 0x58, 0xB8, 0x00, 0x04, 0x2F, 0x1B, 0xB9, 0x00,
                                      0x04, 0x00, static_cast<uint8_t>(c), 0x3E, 0x59, 0x30, 0x31}));
    }
}

TEST(TtCompiler, ControlValueLayout)
{
    CompilerSetup s(40);
    std::vector<uint8_t> cvt;
    s.compiler.cvt.getData(cvt);
    // zone-ppm, h stem, v stem, bottom zone position and height, top zone position and height.
    EXPECT_EQ(cvt, (Bytes{0, 40, 0, 90, 0, 80, 0xFF, 0xF6, 0, 10, 0x02, 0xBC, 0, 12}));
    EXPECT_EQ(s.compiler.cvt.getHStem(0), 1);
    EXPECT_EQ(s.compiler.cvt.getVStem(0), 2);
    EXPECT_EQ(s.compiler.cvt.getBottomZone(0), 3);
    EXPECT_EQ(s.compiler.cvt.getTopZone(0), 5);
    EXPECT_EQ(s.compiler.cvt.getTopZone(1), -1);
    EXPECT_EQ(s.compiler.maxFunctionDefs, 10);
}

TEST(TtCompiler, KeptTablesAreExtended)
{
    CompilerSetup s(0, true, 3);
    // The compiler's ten functions are numbered after the three kept ones, 3 to 12. An index past
    // the tenth gives 0.
    EXPECT_EQ(s.compiler.maxFunctionDefs, 13);
    EXPECT_EQ(s.compiler.fpgm.getFunctionIndex(0), 3);
    EXPECT_EQ(s.compiler.fpgm.getFunctionIndex(9), 12);
    EXPECT_EQ(s.compiler.fpgm.getFunctionIndex(10), 0);
    Bytes fpgm;
    s.compiler.fpgm.getProgram(fpgm);
    // The kept font program stays in front, and the first number pushed after it is 3, the first
    // free function.
    EXPECT_EQ((Bytes{fpgm[0], fpgm[1], fpgm[2], fpgm[3], fpgm[4]}), (Bytes{0x2C, 0x2D, 0xB8, 0x00, 0x03}));
    Bytes prep;
    s.compiler.prep.getProgram(prep);
    EXPECT_EQ((Bytes{prep[0], prep[1], prep[2], prep[3]}), (Bytes{0xB8, 0x00, 0x03, 0x2B}));
    EXPECT_EQ(prep.back(), 0x42); // the kept pre-program runs last
    std::vector<uint8_t> cvt;
    s.compiler.cvt.getData(cvt);
    // The kept control value 7 keeps index 0, so old instructions still find it, and the new stem
    // width 90 comes after it.
    EXPECT_EQ((Bytes{cvt[0], cvt[1], cvt[2], cvt[3]}), (Bytes{0, 7, 0, 90}));
    s.in.commands.push_back(new ttCommandAlignV(1, 0));
    const Bytes code = s.compile();
    // With kept tables the glyph program itself starts by calling function 3, the same call that
    // opens the pre-program.
    EXPECT_EQ((Bytes{code[0], code[1], code[2], code[3]}), (Bytes{0xB8, 0x00, 0x03, 0x2B}));
}

TEST(TtCompiler, PreProgramOfAnEmptyFont)
{
    ttInterpreter in;
    in.font_begin("f", 1);
    in.font_value(0, 1000);
    ttCompiler c;
    c.initTables({}, {}, {}, false, 0, 0, 0, 20, 255);
    c.interpreter = &in;
    c.makeTables();
    Bytes prep;
    c.prep.getProgram(prep);
    // After calling function 0, the program compares the size with 20 (0x14) and pushes 1 if it is
    // larger, otherwise 0. INSTCTRL takes that value with selector 1, so glyph programs are
    // switched off above 20 ppem.
    EXPECT_EQ(prep, (Bytes{0xB8, 0x00, 0x00, 0x2B, 0x4B, 0xB8, 0x00, 0x14, 0x52, 0x58, 0xB0, 0x01, 0x1B, 0xB0, 0x00,
                           0x59, 0xB0, 0x01, 0x8E}));
    Bytes fpgm;
    c.fpgm.getProgram(fpgm);
    // CompilerSetup: SCANCTRL 511 and SCVTCI 68 for the defaults.
    EXPECT_TRUE(contains(fpgm, Bytes{0xB8, 0x01, 0xFF, 0x85, 0xB8, 0x00, 0x44, 0x1D}));
}

TEST(TtCompiler, ZoneDeltasInThePreProgram)
{
    TablePREP prep;
    prep.initZoneDelta(1);
    // The last argument is the control value index that the delta instruction has to change.
    prep.addZone(700, 12, 0, 5);
    prep.addZoneDelta(0, 25, 1);
    prep.addZoneDelta(0, 25, -2); // the last delta for a size wins
    prep.addZoneDelta(0, 8, 1);   // below the delta range
    prep.addZoneDelta(0, 57, 1);  // above it
    prep.addZoneDelta(3, 12, 1);  // no such zone
    prep.createZoneDeltaProgram();
    // One delta remains. Size 25 is the first of DELTAC2, so its high digit is 0, and step -2 has
    // selector -2 + 8 = 6. The words are argument 6, control value 5 and the count 1.
    EXPECT_EQ(prep.code, (Bytes{0xBA, 0x00, 0x06, 0x00, 0x05, 0x00, 0x01, 0x74}));
}

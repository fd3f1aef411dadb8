// Font program of visual hinting. Stack arguments of each function are listed bottom first.
#include "tessaron/hinting/TableFPGM.h"

namespace ts {

namespace {

// Digits at the end of a name are the instruction's flag bits: MIRP11101 is 0xE0 plus binary
// 11101, that is 0xFD.
enum Op : uint8_t {
    RTG = 0x18, ELSE = 0x1B, SCVTCI = 0x1D, DUP = 0x20, POP = 0x21, SWAP = 0x23,
    CINDEX = 0x25, MINDEX = 0x26, LOOPCALL = 0x2A, FDEF = 0x2C, ENDF = 0x2D, MDAP1 = 0x2F,
    MSIRP0 = 0x3A, WCVTP = 0x44, RCVT = 0x45, GC0 = 0x46, MD0 = 0x49, MPPEM = 0x4B, LT = 0x50,
    LTEQ = 0x51, GT = 0x52, GTEQ = 0x53, EQ = 0x54, IF = 0x58, EIF = 0x59, SDB = 0x5E, SDS = 0x5F,
    ADD = 0x60, SUB = 0x61, ABS = 0x64, NEG = 0x65, ROUND00 = 0x68, ROUND01 = 0x69, ROUND10 = 0x6A,
    RDTG = 0x7D, SCANCTRL = 0x85, ROLL = 0x8A, INSTCTRL = 0x8E, MIRP11101 = 0xFD,
};

} // namespace

void TableFPGM::init()
{
    cutIn = 0;
    dropoutPPM = 255;
    existingFunctions = 0;
}

// n is the number of functions the kept program already defines; new ones are numbered from there.
void TableFPGM::setData(const std::vector<uint8_t>& bytes, int n)
{
    existingFunctions = static_cast<uint16_t>(n < 0 ? 0 : n);
    setProgram(bytes);
}

uint16_t TableFPGM::getFunctionIndex(int c) const
{
    return c >= 0 && c < kFunctionCount ? functionIndex[c] : 0;
}

// Appends the functions behind any kept code. With 20 existing functions, fpgmSetup becomes 20 and
// fpgmStemSteps 28. Callers get these numbers from getFunctionIndex, which answers 0 until this
// has run.
void TableFPGM::createstandardprogram()
{
    const uint16_t n = existingFunctions;
    const uint16_t base = static_cast<uint16_t>(delta_base);
    auto ops = [this](std::initializer_list<uint8_t> list) {
        for (uint8_t b : list)
            pc(b);
    };
    for (int k = 0; k < kFunctionCount; ++k) {
        functionIndex[k] = static_cast<uint16_t>(n + k);
        pw_1(functionIndex[k]);
        pc(FDEF);
        switch (k) {
        case fpgmSetup:
            // Below 9 ppem glyph programs are off; the pre-program may switch them on again.
            pc(MPPEM);
            pw_1(base);
            ops({LT, IF});
            pb_2(1, 1);
            ops({INSTCTRL, EIF});
            // Bit 8 turns dropout control on up to the size in the low byte; 255 there means every
            // size, giving 511.
            pw_1(static_cast<uint16_t>(dropoutPPM | 256));
            pc(SCANCTRL);
            // In 26.6 units 68 is 1.0625 pixels, the TrueType default cut-in.
            pw_1(cutIn == 0 ? 68 : cutIn);
            pc(SCVTCI);
            // The 3 lies on top and goes to SDS, making a delta step 1/8 pixel; SDB then takes the
            // base.
            pw_2(base, 3);
            ops({SDS, SDB});
            break;
        // Takes a cvt index, rounds that entry and leaves the index plus one for the next turn of
        // a loop. A value of 100 becomes 128, two pixels.
        case fpgmRoundCvt:
            ops({DUP, DUP, RCVT, ROUND01, WCVTP});
            pb_1(1);
            pc(ADD);
            break;
        // Takes the first index and a count. For 5 and 3 it rounds entries 5, 6 and 7, and POP
        // removes the leftover 8.
        case fpgmRoundCvtRange:
            pw_1(static_cast<uint16_t>(n + fpgmRoundCvt));
            ops({LOOPCALL, POP});
            break;
        // Takes two points and anchors the one closer to the grid, then places the other at the
        // rounded distance, negated if the upper point is the anchor. A distance rounding to 0
        // becomes one pixel, so the stem cannot vanish. Points at 70 and 150 are off by 6 and 22:
        // the first moves to 64, the distance 80 rounds to 64, and the second lands on 128.
        case fpgmDoubleLink:
            ops({DUP, GC0});
            pb_1(3);
            ops({CINDEX, GC0, GT, IF, SWAP, EIF, DUP, ROLL, DUP, ROLL, MD0, ABS, ROLL, DUP, GC0, DUP, ROUND00,
                 SUB, ABS});
            pb_1(4);
            ops({CINDEX, GC0, DUP, ROUND00, SUB, ABS, GT, IF, SWAP, NEG, ROLL, EIF, MDAP1, DUP});
            pb_1(0);
            ops({GTEQ, IF, ROUND01, DUP});
            pb_1(0);
            ops({EQ, IF, POP});
            pb_1(64);
            ops({EIF, ELSE, ROUND01, DUP});
            pb_1(0);
            ops({EQ, IF, POP});
            pb_1(64);
            ops({NEG, EIF, EIF, MSIRP0});
            break;
        // Takes a point, a cvt index and a point. SWAP with ROLL exchanges the points around the
        // index, so once MDAP has used the anchor, MIRP finds the index on top.
        case fpgmDoubleLinkCvt:
            ops({DUP, GC0});
            pb_1(4);
            ops({CINDEX, GC0, GT, IF, SWAP, ROLL, EIF, DUP, GC0, DUP, ROUND10, SUB, ABS});
            pb_1(4);
            ops({CINDEX, GC0, DUP, ROUND10, SUB, ABS, GT, IF, SWAP, ROLL, EIF, MDAP1, MIRP11101});
            break;
        // Takes a cvt index and two sizes. With 20 and 30, the entry becomes one pixel below 20
        // ppem and two from 20 to 29; from 30 on it is raised to three pixels if smaller.
        case fpgmStemMinimum:
            ops({MPPEM, DUP});
            pb_1(3);
            ops({MINDEX, LT, IF, LTEQ, IF});
            pb_1(128);
            ops({WCVTP, ELSE});
            pb_1(64);
            ops({WCVTP, EIF, ELSE, POP, POP, DUP, RCVT});
            pb_1(192);
            ops({LT, IF});
            pb_1(192);
            ops({WCVTP, ELSE, POP, EIF, EIF});
            break;
        // Rounds a zone position to the grid and the following height down, so a height of 50
        // becomes 0. RTG restores normal rounding, and the index moves on by two.
        case fpgmRoundZone:
            ops({DUP, DUP, RCVT, ROUND01, WCVTP});
            pb_1(1);
            ops({ADD, DUP, DUP, RCVT, RDTG, ROUND01, RTG, WCVTP});
            pb_1(1);
            pc(ADD);
            break;
        case fpgmRoundZoneRange:
            pw_1(static_cast<uint16_t>(n + fpgmRoundZone));
            pc(LOOPCALL);
            break;
        // Takes a cvt index and six sizes, the smallest step's size on top.
        case fpgmStemSteps:
            ops({MPPEM, DUP});
            pb_1(3);
            ops({MINDEX, GTEQ, IF});
            pb_1(64);
            pc(ELSE);
            pb_1(0);
            ops({EIF, ROLL, ROLL});
            // Each turn keeps the width below the remaining sizes and ppem on top. Reaching a size
            // replaces the width: with steps at 10, 20 and 30, 25 ppem ends at 128.
            for (uint16_t v : {128, 192, 256, 320}) {
                pc(DUP);
                pb_1(3);
                ops({MINDEX, GTEQ, IF, SWAP, POP});
                if (v < 256)
                    pb_1(static_cast<uint8_t>(v));
                else
                    pw_1(v);
                ops({ROLL, ROLL, ELSE, ROLL, SWAP, EIF});
            }
            // From the last size on, the entry keeps its own value if that is at least six pixels.
            pc(DUP);
            pw_1(3);
            ops({MINDEX, GTEQ, IF});
            pb_1(3);
            ops({CINDEX, RCVT});
            pw_1(384);
            ops({LT, IF, SWAP, POP});
            pw_1(384);
            ops({SWAP, POP, ELSE});
            pb_1(3);
            ops({CINDEX, RCVT, SWAP, POP, SWAP, POP, EIF, ELSE, POP, EIF, WCVTP});
            break;
        // Takes a target index, a source index and a size, and copies while ppem is at most that
        // size.
        case fpgmCopyCvtBelowPPM:
            ops({MPPEM, GTEQ, IF, RCVT, WCVTP, ELSE, POP, POP, EIF});
            break;
        }
        pc(ENDF);
    }
}

} // namespace ts

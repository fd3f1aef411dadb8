// Visual hinting commands into TrueType instructions, and the font-wide tables they use.
#include "tessaron/hinting/TtCompiler.h"

#include "tessaron/hinting/TtInterpreter.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

// Align slot to round state: round RTG, left RDTG, right RUTG, center RTHG, double RTDG.
int roundStateOf(int align)
{
    static const int states[] = {1, 3, 4, 0, 2};
    // Zero is a real state, so -1 marks an align outside 0 to 4, and callers then leave the round
    // state alone.
    return align >= 0 && align <= 4 ? states[align] : -1;
}

// Keeps the low 16 bits, so -2 becomes 0xFFFE, which TrueType reads back as -2 when it is pushed
// as a word.
uint16_t word(int v) { return static_cast<uint16_t>(v); }

} // namespace

// Prepares the three shared tables and has to run before makeTables, which reads keepExisting and
// adds to cvt and prep. The standard functions are created before prep is given the function
// program. With keep set, the kept data goes in ahead of the generated parts.
void ttCompiler::initTables(const std::vector<uint8_t>& keptPrep, const std::vector<uint8_t>& keptFpgm,
                            const std::vector<uint8_t>& keptCvt, bool keep, int functionCount, uint16_t cutIn,
                            uint16_t zonePPM, uint16_t codePPM, uint16_t dropoutPPM)
{
    keepExisting = keep;
    cvt.init();
    if (keep)
        cvt.setData(keptCvt);
    if (zonePPM != 0)
        cvt.addZonePPM(static_cast<int16_t>(zonePPM));
    fpgm.init();
    if (keep)
        fpgm.setData(keptFpgm, functionCount);
    fpgm.cutIn = cutIn;
    fpgm.dropoutPPM = dropoutPPM;
    fpgm.createstandardprogram();
    maxFunctionDefs = fpgm.getNumberOfFunctions();
    prep.init();
    if (keep)
        prep.setData(keptPrep, &fpgm);
    else
        prep.setData(&fpgm);
    prep.codePPM = codePPM;
}

// Control values are added before the prep code that uses them, because prep is handed their
// indexes. Without an interpreter nothing changes.
void ttCompiler::makeTables()
{
    if (!interpreter)
        return;
    ttInterpreter& in = *interpreter;
    // The sign is dropped and halves round up: -72.5 gives 73.
    auto width = [](const Stem& s) { return static_cast<int>(std::lround(std::fabs(s.value))); };
    cvt.initHStems(static_cast<int>(in.hstems.size()));
    for (size_t i = 0; i < in.hstems.size(); ++i)
        cvt.addHStem(static_cast<int>(i), width(in.hstems[i]));
    cvt.initVStems(static_cast<int>(in.vstems.size()));
    for (size_t i = 0; i < in.vstems.size(); ++i)
        cvt.addVStem(static_cast<int>(i), width(in.vstems[i]));

    // Paired with appendFromStorage at the end under the same condition; the new prep code is
    // built between the two calls.
    if (keepExisting)
        prep.saveToStorage();
    const int hCount = static_cast<int>(in.hstems.size());
    prep.prepareStems(cvt.firstStem, cvt.stemCount, hCount);
    if (cvt.stemCount > 0) {
        prep.initStemDelta(cvt.stemCount);
        int ppm[8];
        for (size_t i = 0; i < in.vstems.size(); ++i) {
            in.vstems[i].fillProgram(in.upm, ppm);
            prep.addStemDelta(cvt.getVStem(static_cast<int>(i)), ppm);
        }
        // Taken between the two loops, so it marks where the records of the vertical stems end.
        // After the second loop it would include the horizontal ones as well.
        const int vRecords = static_cast<int>(prep.stemDeltas.size());
        for (size_t i = 0; i < in.hstems.size(); ++i) {
            in.hstems[i].fillProgram(in.upm, ppm);
            prep.addStemDelta(cvt.getHStem(static_cast<int>(i)), ppm);
        }
        prep.prepareStemDelta(vRecords);
    }

    // Prep numbers the zones in one run, bottom ones first, while cvt counts each kind from 0.
    // With two bottom zones, top zone 1 is zone 3 for prep, and the delta loops below have to use
    // the same numbers.
    const int bottom = static_cast<int>(in.bottomZones.size());
    prep.initZoneDelta(bottom + static_cast<int>(in.topZones.size()));
    cvt.initBottomZones(bottom);
    for (int i = 0; i < bottom; ++i) {
        const ZoneInt z(in.bottomZones[static_cast<size_t>(i)]);
        prep.addZone(z.position, z.height, i, cvt.addBottomZone(i, z.position, z.height));
    }
    cvt.initTopZones(static_cast<int>(in.topZones.size()));
    for (size_t i = 0; i < in.topZones.size(); ++i) {
        const ZoneInt z(in.topZones[i]);
        const int c = cvt.addTopZone(static_cast<int>(i), z.position, z.height);
        prep.addZone(z.position, z.height, bottom + static_cast<int>(i), c);
    }
    prep.prepareZones(cvt.firstZone, cvt.zoneCount, cvt.zonePPMIndex);
    for (int i = 0; i < bottom; ++i)
        for (const auto& e : in.bottomZones[static_cast<size_t>(i)].program)
            prep.addZoneDelta(i, e.first, e.second);
    for (size_t i = 0; i < in.topZones.size(); ++i)
        for (const auto& e : in.topZones[i].program)
            prep.addZoneDelta(bottom + static_cast<int>(i), e.first, e.second);
    prep.createZoneDeltaProgram();
    prep.createPPMCode();
    if (keepExisting)
        prep.appendFromStorage();
}

void ttCompiler::callFunction(int fpgmCode)
{
    program.pw_1(fpgm.getFunctionIndex(fpgmCode));
    program.pc(0x2B);
}

// Writes the commands into program in list order; the result is 0 in every case. With all false,
// horizontal commands are left out. Without commands the program stays empty, lacking even the
// closing IUP.
int ttCompiler::makeProgram(bool all)
{
    program.init();
    if (!interpreter || interpreter->commands.empty())
        return 0;
    if (keepExisting)
        callFunction(TableFPGM::fpgmSetup);
    for (const ttCommand* c : interpreter->commands) {
        if (!all && c->isHorizontal())
            continue;
        const int code = c->code;
        switch (code) {
        case 1:
        case 2:
        case 7:
        case 8: prgm_Anchor(code, c->param(0), c->param(1)); break;
        case 3:
        case 4:
        case 15:
        // Smart links, 15 and 16, have three slots, so param(3) gives 0, which is itself a valid
        // align; prgm_SingleLink therefore checks the code before using it.
        case 16: prgm_SingleLink(code, c->param(0), c->param(1), c->param(2), c->param(3)); break;
        case 5:
        case 6: prgm_DoubleLink(code, c->param(0), c->param(1), c->param(2)); break;
        case 13:
        case 14: prgm_Interpolate(code, c->param(0), c->param(1), c->param(2), c->param(3)); break;
        case 20:
        case 21: prgm_MiddleDelta(code, c->param(0), c->param(1), c->param(2), c->param(3)); break;
        case 22:
        case 23: prgm_FinalDelta(code, c->param(0), c->param(1), c->param(2), c->param(3)); break;
        default: break;
        }
    }
    program.IUP();
    // Keeps the largest size so far, capped at 65535 because the cast would wrap: 70000 bytes
    // would be recorded as 4464.
    maxSizeOfInstructions = static_cast<uint16_t>(
        std::max<size_t>(maxSizeOfInstructions, std::min<size_t>(program.code.size(), 0xFFFF)));
    return 0;
}

// Rounds a point that is already placed, along the axis the caller has set. A negative align
// leaves the point where it is.
void ttCompiler::roundByAlign(int point, int align)
{
    if (align < 0)
        return;
    const int state = roundStateOf(align);
    if (state >= 0)
        program.GS_set_Round(state);
    program.MDAP(point, true);
    // The round state lasts through the glyph program, so it returns to grid rounding for the
    // commands that follow.
    program.GS_set_Round(1);
}

void ttCompiler::prgm_Anchor(int code, int point, int index)
{
    if (code == 1 || code == 2) {
        program.GS_set_FreedomAndProjection_Vector(0);
        const int c = code == 1 ? cvt.getTopZone(index) : cvt.getBottomZone(index);
        // A zone that names no entry would make FreeType read outside the control values.
        if (c < 0) {
            program.MDAP(point, true);
            return;
        }
        // The choice falls when the glyph runs: RCVT reads the value at zonePPMIndex, and nonzero
        // rounds the point where it stands while zero moves it to the zone.
        if (cvt.zonePPMIndex >= 0) {
            program.pw_1(word(cvt.zonePPMIndex));
            program.pc(0x45); // RCVT
            program.pc(0x58); // IF
            program.MDAP(point, true);
            program.pc(0x1B); // ELSE
            program.MIAP(c, point, false);
            program.pc(0x59); // EIF
        } else {
            program.MIAP(c, point, true);
        }
        return;
    }
    program.GS_set_FreedomAndProjection_Vector(code == 7 ? 1 : 0);
    // Unlike in roundByAlign, a negative align still reaches MDAP, so the point is touched and
    // rounded with the current state.
    const int state = roundStateOf(index);
    if (state >= 0)
        program.GS_set_Round(state);
    program.MDAP(point, true);
    program.GS_set_Round(1);
}

void ttCompiler::prgm_SingleLink(int code, int point1, int point2, int stem, int align)
{
    const bool h = code == 3 || code == 15;
    program.GS_set_FreedomAndProjection_Vector(h ? 1 : 0);
    // A horizontal link measures along x and so spans a vertical stem, hence the crossed lookup.
    const int c = stem < 0 ? -1 : (h ? cvt.getVStem(stem) : cvt.getHStem(stem));
    if (c >= 0) {
        // MIRP is given no starting point: it measures from the reference point, which has to be
        // set first.
        program.GS_set_Reference_Point(point1);
        program.MIRP(c, point2, true, true, false);
    } else if (stem == -2) {
        program.MDRP(point1, point2, true, true);
    } else {
        program.MDRP(point1, point2, true, false);
        // Smart links have no align slot: the distance stays as measured.
        if (code == 3 || code == 4)
            roundByAlign(point2, align);
    }
}

void ttCompiler::prgm_DoubleLink(int code, int point1, int point2, int stem)
{
    const bool h = code == 5;
    program.GS_set_FreedomAndProjection_Vector(h ? 1 : 0);
    const int c = stem < 0 ? -1 : (h ? cvt.getVStem(stem) : cvt.getHStem(stem));
    // CALL pops the function number, so it is pushed last; the function then finds point1 on top
    // of the stack.
    if (c >= 0)
        program.pw_4(word(point2), word(c), word(point1), fpgm.getFunctionIndex(TableFPGM::fpgmDoubleLinkCvt));
    else
        program.pw_3(word(point2), word(point1), fpgm.getFunctionIndex(TableFPGM::fpgmDoubleLink));
    program.pc(0x2B);
    // The function moves the reference points.
    program.GS_set_Reference_Point(-1);
}

void ttCompiler::prgm_Interpolate(int code, int point, int point1, int point2, int align)
{
    program.GS_set_FreedomAndProjection_Vector(code == 13 ? 1 : 0);
    // Popped in reverse: SRP1 takes point2, SRP2 takes point1 and IP takes point.
    program.pw_3(word(point), word(point1), word(point2));
    program.pc(0x11); // SRP1
    program.pc(0x12); // SRP2
    program.pc(0x39); // IP
    roundByAlign(point, align);
}

// Splits the sizes over three delta instructions of 16 sizes each, counted from the base b. Sizes
// b+10 to b+20 become b+10 to b+15 and b+16 to b+20. Sizes below b or above b+47 are dropped, and
// ppm1 above ppm2 emits nothing.
void ttCompiler::prgm_MiddleDelta(int code, int point, int delta, int ppm1, int ppm2)
{
    const int b = HintProgram::delta_base;
    for (int range = 0; range < 3; ++range) {
        const int from = std::max(b + 16 * range, ppm1);
        const int to = std::min(b + 16 * range + 15, ppm2);
        if (from <= to)
            prgm_Delta(code, point, delta, from, to);
    }
}

void ttCompiler::prgm_FinalDelta(int code, int point, int delta, int ppm1, int ppm2)
{
    program.IUP();
    prgm_MiddleDelta(code, point, delta, ppm1, ppm2);
}

void ttCompiler::prgm_Delta(int code, int point, int delta, int from, int to)
{
    const int b = HintProgram::delta_base;
    program.GS_set_FreedomAndProjection_Vector(code == 20 || code == 22 ? 1 : 0);
    const int s = deltaSelector(delta);
    const int n = to - from + 1;
    program.pc(0x41); // NPUSHW
    program.pb(static_cast<uint8_t>(2 * n + 1));
    for (int p = from; p <= to; ++p) {
        // The high nibble is the size within its range, the low one the shift selector. For p =
        // b+18, 18 * 16 is 0x120, masked to 0x20; the opcode below accounts for the missing 16.
        program.pw(word((((p - b) * 16) & 0xF0) | s));
        program.pw(word(point));
    }
    program.pw(word(n));
    // DELTAP1, DELTAP2 or DELTAP3, chosen from the first size alone, so from and to must lie in
    // the same range of 16.
    program.pc(from <= b + 15 ? 0x5D : from <= b + 31 ? 0x71 : 0x72);
}

} // namespace ts

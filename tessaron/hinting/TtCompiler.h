// Compiles a glyph's visual hinting commands into TrueType instructions and builds the control
// value table, font program and pre-program those instructions rely on. One per font export.
#pragma once

#include "tessaron/hinting/HintProgram.h"
#include "tessaron/hinting/TableCVT.h"
#include "tessaron/hinting/TableFPGM.h"
#include "tessaron/hinting/TablePREP.h"

#include <cstdint>
#include <vector>

namespace ts {

// Keeps the three font-wide tables by value beside the instruction stream in program, so the
// methods that emit instructions share one state. prgm_InterpolateUntouchedPoints shows the
// pattern: it appends straight to program.
class ttInterpreter;

class ttCompiler {
public:
    // Not owned: the class declares no destructor that frees it, so the object must outlive its
    // use here.
    ttInterpreter* interpreter = nullptr;
    bool keepExisting = false;
    // The max members are 16 bits wide like the maxp table fields of the same names; one zone
    // means that the twilight zone is not used.
    uint16_t maxZones = 1;
    uint16_t maxStorage = 0;
    uint16_t maxFunctionDefs = 0;
    uint16_t maxStackElements = 512;
    uint16_t maxSizeOfInstructions = 0;
    TablePREP prep;
    TableFPGM fpgm;
    TableCVT cvt;
    HintProgram program;

    ttCompiler() = default;

    void initTables(const std::vector<uint8_t>& keptPrep, const std::vector<uint8_t>& keptFpgm,
                    const std::vector<uint8_t>& keptCvt, bool keep, int functionCount, uint16_t cutIn,
                    uint16_t zonePPM, uint16_t codePPM, uint16_t dropoutPPM);
    void makeTables();
    int makeProgram(bool all);

    void prgm_Anchor(int code, int point, int index);
    void prgm_SingleLink(int code, int point1, int point2, int stem, int align);
    void prgm_DoubleLink(int code, int point1, int point2, int stem);
    void prgm_Interpolate(int code, int point, int point1, int point2, int align);
    void prgm_MiddleDelta(int code, int point, int delta, int ppm1, int ppm2);
    void prgm_FinalDelta(int code, int point, int delta, int ppm1, int ppm2);
    // IUP moves only points that are still untouched, so it belongs after the instructions that
    // position points.
    void prgm_InterpolateUntouchedPoints() { program.IUP(); }
    void prgm_Delta(int code, int point, int delta, int from, int to);

private:
    void roundByAlign(int point, int align);
    void callFunction(int fpgmCode);
};

} // namespace ts

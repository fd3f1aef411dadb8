// The font program of visual hinting: graphics-state setup, CVT rounding, double links and
// stem-width steps, numbered after the functions of a kept font program.
#pragma once

#include "tessaron/hinting/HintProgram.h"

#include <cstdint>
#include <vector>

namespace ts {

class TableFPGM : public HintProgram {
public:
    enum FpgmOpCode {
        fpgmSetup = 0,
        fpgmRoundCvt = 1,
        fpgmRoundCvtRange = 2,
        fpgmDoubleLink = 3,
        fpgmDoubleLinkCvt = 4,
        fpgmStemMinimum = 5,
        fpgmRoundZone = 6,
        fpgmRoundZoneRange = 7,
        fpgmStemSteps = 8,
        fpgmCopyCvtBelowPPM = 9,
    };
    static constexpr int kFunctionCount = 10;

    uint16_t cutIn = 0;
    int32_t dropoutPPM = 255;
    uint16_t existingFunctions = 0;
    uint16_t functionIndex[kFunctionCount] = {};

    TableFPGM() = default;
    TableFPGM(const std::vector<uint8_t>& bytes, int n) { setData(bytes, n); }

    void init();
    void setData(const std::vector<uint8_t>& bytes, int n);
    void createstandardprogram();
    uint16_t getFunctionIndex(int code) const;
    uint16_t getNumberOfFunctions() const { return static_cast<uint16_t>(existingFunctions + kFunctionCount); }
};

} // namespace ts

// The pre-program of visual hinting: rounds the stem and zone entries of the control values,
// applies the stem-width steps, the zone deltas and the size limit of glyph programs.
#pragma once

#include "tessaron/hinting/HintProgram.h"
#include "tessaron/hinting/TableFPGM.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ts {

struct deltaStem {
    int32_t cvt = 0;
    int32_t ppm[8] = {};
};

struct deltaPPM {
    int32_t ppm = 0;
    int32_t delta = 0;
};

struct deltaZone {
    int32_t position = 0;
    int32_t height = 0;
    int32_t cvt = -1;
    std::vector<deltaPPM> deltas;
};

class TablePREP : public HintProgram {
public:
    int32_t firstIndex = 0;
    int32_t rangeCount = 0;
    int32_t codePPM = 0;
    std::vector<deltaStem> stemDeltas;
    std::vector<deltaZone> zoneDeltas;
    TableFPGM* fpgm = nullptr;

    TablePREP() = default;
    explicit TablePREP(TableFPGM* f) { setData(f); }
    TablePREP(const std::vector<uint8_t>& bytes, TableFPGM* f) { setData(bytes, f); }

    void init();
    void setData(TableFPGM* f) { fpgm = f; }
    void setData(const std::vector<uint8_t>& bytes, TableFPGM* f);
    void createstandardprogram() {}

    void prepareStems(int first, int count, int hCount);
    void initStemDelta(int n) { stemDeltas.reserve(static_cast<size_t>(n < 0 ? 0 : n)); }
    void addStemDelta(int cvt, const int ppm[8]);
    void prepareStemDelta(int vCount);
    void initZoneDelta(int n);
    void addZone(int position, int height, int index, int cvt);
    void prepareZones(int first, int count, int zonePPMIndex);
    void addZoneDelta(int index, int ppm, int delta);
    void createZoneDeltaProgram();
    void createPPMCode();

private:
    void callFunction(int code);
};

// Step selector of a delta in eighths of a pixel (delta shift 3).
int deltaSelector(int delta);

} // namespace ts

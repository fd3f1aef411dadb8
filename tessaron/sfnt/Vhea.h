// The vertical header table.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>

namespace ot {

class tVhea : public Table {
public:
    // A new table carries version 1.1, whose field meanings the names below follow; 1.0 reads too.
    uint32_t version = 0x00011000;
    int16_t vertTypoAscender = 0;
    int16_t vertTypoDescender = 0;
    int16_t vertTypoLineGap = 0;
    int16_t advanceHeightMax = 0;
    int16_t minTopSideBearing = 0;
    int16_t minBottomSideBearing = 0;
    int16_t yMaxExtent = 0;
    int16_t caretSlopeRise = 1;
    int16_t caretSlopeRun = 0;
    int16_t caretOffset = 0;
    int16_t metricDataFormat = 0;
    uint16_t numOfLongVerMetrics = 0;

    tVhea();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    // Extremes and the count of long metrics from the TrueType data of the glyf table's glyphs.
    void recalc() override;
};

} // namespace ot

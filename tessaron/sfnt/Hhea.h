// The horizontal header table.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>

namespace ot {

class tHhea : public Table {
public:
    uint32_t version = 0x00010000;
    int16_t ascender = 1434;
    int16_t descender = -410;
    int16_t lineGap = 102;
    uint16_t advanceWidthMax = 0;
    int16_t minLeftSideBearing = 0;
    int16_t minRightSideBearing = 0;
    int16_t xMaxExtent = 0;
    int16_t caretSlopeRise = 1;
    int16_t caretSlopeRun = 0;
    int16_t caretOffset = 0;
    int16_t metricDataFormat = 0;
    uint16_t numberOfHMetrics = 0;
    bool singleAdvance = false; // in memory only: fewer than two long metrics in the file

    tHhea();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    // Extremes and the count of long metrics from the hmtx records.
    void recalc() override;
};

// The number of records up to and including the first of the trailing run of equal advances.
template <class Seq, class Advance>
unsigned countLongMetrics(Seq const& records, Advance advance)
{
    size_t n = records.size();
    if (n == 0) return 0;
    auto last = advance(records[n - 1]);
    while (n > 1 && advance(records[n - 2]) == last) --n;
    return static_cast<unsigned>(n);
}

} // namespace ot

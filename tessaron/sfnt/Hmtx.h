// Horizontal metrics: one record per glyph, written with the long metrics hhea counts.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <vector>

namespace ot {

class tHmtx : public Table {
public:
    struct LongHorMetric {
        uint16_t advanceWidth = 0;
        int16_t lsb = 0;
        int16_t rsb = 0; // in memory only, for the hhea recalculation
    };

    std::vector<LongHorMetric> metrics;

    tHmtx();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    // Every record from the glyphs of the outline table.
    void recalc() override;
};

} // namespace ot

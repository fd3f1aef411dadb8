// The gasp table: pixel-size ranges with their grid-fitting and smoothing behaviour.
#pragma once

#include <vector>

#include "tessaron/core/GaspRecord.h"
#include "tessaron/sfnt/Table.h"

namespace ot {

class tGasp : public Table {
public:
    std::vector<ts::GaspRecord> ranges;

    tGasp() { init(); }
    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;

    // The default ranges for a hinting size limit.
    void setPPM(unsigned ppm);
    void addSymmetry();
};

}  // namespace ot

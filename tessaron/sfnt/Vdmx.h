// The VDMX table: largest and smallest y extents per pixel height for the 1:1 aspect ratio.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/sfnt/Table.h"

namespace ot {

struct VdmxRecord {
    uint16_t yPelHeight = 0;
    int16_t yMax = 0;
    int16_t yMin = 0;
};

class tVdmx : public Table {
public:
    std::vector<VdmxRecord> records;

    tVdmx() { init(); }
    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;
};

}  // namespace ot

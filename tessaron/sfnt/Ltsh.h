// The LTSH table: per glyph, the pixel size from which the glyph scales linearly.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/sfnt/Table.h"

namespace ot {

class tLtsh : public Table {
public:
    std::vector<uint8_t> yPels;

    tLtsh() { init(); }
    void init() { state = StateInitialised; }
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;
};

}  // namespace ot

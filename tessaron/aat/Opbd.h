// The optical bounds table: per glyph, how far its visible edges lie inside its advance box.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <vector>

namespace ot {

class tOpbd : public Table {
public:
    struct Record {
        uint32_t glyph = 0;
        int16_t left = 0;
        int16_t top = 0;
        int16_t right = 0;
        int16_t bottom = 0;
    };

    uint32_t version = 0x00010000;
    uint16_t format = 0; // 0: distances, 1: control-point numbers
    std::vector<Record> records; // ascending glyph index

    tOpbd();
    void init();
    void get(Stream* in) override;
    // Only the header is written.
    void put(Stream* out) override;
    void recalc() override;

private:
    uint16_t glyphCount() const;
};

} // namespace ot

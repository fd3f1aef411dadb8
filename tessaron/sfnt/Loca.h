// Glyph locations in the glyf table, written in the short or the long offset format.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <vector>

namespace ot {

class tLoca : public Table {
public:
    struct GlyphLocation {
        uint32_t offset = 0;
        // Kept in 32 bits: a 16-bit length would silently cut glyph records of 64K and more.
        uint32_t length = 0;
    };

    std::vector<GlyphLocation> locations;
    bool shortOffsets = false;

    tLoca();

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;
};

} // namespace ot

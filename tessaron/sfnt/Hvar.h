// The HVAR table: advance-width variations of the glyphs through an item variation store.
#pragma once

#include <cstdint>
#include <vector>

#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/sfnt/Table.h"

namespace ot {

struct HVAR_valueRecord {
    uint16_t outer = 0;
    uint16_t inner = 0;
};

class tHvar : public Table {
public:
    std::vector<HVAR_valueRecord> advanceMap;
    ItemVariationStore store;

    tHvar() { init(); }
    void init() { state = StateInitialised; }
    void get(Stream* s) override;
    // Writes the store and the advance map as they were read or given.
    void put(Stream* s) override;
    void recalc() override;

    double getWidthDelta(int glyph, std::vector<double> const& coords) const;
};

}  // namespace ot

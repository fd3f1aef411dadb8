// The embedded bitmap location table ("EBLC", or "CBLC" for colour strikes).
#pragma once

#include "tessaron/bitmap/BitmapSizeTable.h"
#include "tessaron/sfnt/Table.h"

#include <vector>

namespace ot {

class tEblc : public Table {
public:
    std::vector<BitmapSizeTable> sizeTables;

    tEblc();
    ~tEblc() override = default;

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    // Lays the size records out from the companion data table's strikes.
    void recalc() override;

    bool colour() const;
};

// Version 3.0 for the colour pair, 2.0 for the others.
uint32_t bitmapTableVersion(Tag const& tag);

} // namespace ot

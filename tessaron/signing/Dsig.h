// The digital-signature table (DSIG) of an sfnt font; its signature blocks are kept as opaque bytes.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <vector>

namespace ot {

struct SignatureRecord {
    uint32_t format = 1;
    uint32_t offset = 0; // as read; writing lays the blocks out itself
    std::vector<char> signature;
};

class tDsig : public Table {
public:
    std::vector<SignatureRecord> records;

    tDsig();
    ~tDsig() override = default;

    void init();
    void get(Stream* s) override;
    void put(Stream* s) override;
    void recalc() override;
};

// Puts a new DSIG table holding `signature` as its only record in place of the file's DSIG table.
void addDSIG(FontFile& file, std::vector<char> const& signature);

} // namespace ot

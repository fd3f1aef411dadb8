// A table held as uninterpreted bytes: instructions, compiled layout, private tables.
#pragma once

#include "tessaron/sfnt/Table.h"

#include <string>
#include <vector>

namespace ot {

class tBinary : public Table {
public:
    std::vector<char> bytes;

    tBinary();
    tBinary(Tag const& tag, std::string const& data);

    void get(Stream* in) override;
    void put(Stream* out) override;

    // Replaces the bytes and leaves the state as it is.
    void setData(std::vector<char> const& data);
};

} // namespace ot

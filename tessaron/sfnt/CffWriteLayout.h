// Layout of a CFF (version 1) table by our own writer: DICTs, charset and offsets.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tessaron/core/Font.h"
#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/t1/Engine.h"

namespace ot {

class tCff;

// Everything the own writer needs besides the table record.
struct CffWriteInput {
    std::vector<uint16_t> sids;
    // Not owned: the outline engine's results.
    ps::Engine const* engine = nullptr;
    double defaultWidthX = 0;
    double nominalWidthX = 0;
    bool bboxEmpty = true;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    double upm = 1000;
};

// Lays out and returns the table bytes; `strings` and `stringIds` receive the strings of the DICTs.
// Throws code 53 when a structure does not land at its computed offset.
std::string layoutCffTable(tCff const& table, CffWriteInput const& input, CffIndex& strings,
                           std::map<std::string, int32_t>& stringIds);

}  // namespace ot

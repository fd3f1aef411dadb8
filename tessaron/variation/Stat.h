// The style attributes table: named axis values and the axis order of a design space.
#pragma once

#include "tessaron/sfnt/Table.h"
#include "tessaron/core/Axes.h"

#include <cstdint>
#include <map>
#include <string>

namespace ot {

class tName;

// Reads into, and writes from, a design space it does not own; the record is set before each
// `get` or `put` and must outlive the call.
class tStat : public Table {
public:
    ts::Axes* axes = nullptr;
    std::map<std::string, uint16_t> axisNameIDs; // axis name to its name ID, filled for writing
    uint16_t elidedFallbackNameID = 0;

    tStat() { init(); }
    void init()
    {
        axes = nullptr;
        state = StateInitialised;
    }
    void setDataForGet(ts::Axes* record) { axes = record; }
    // Gives every name the table will refer to an ID in `names` (so they exist before the name
    // table is written).
    void setDataForPut(ts::Axes* record, tName* names);
    // Code 3 without a record.
    void putTStatUsedNameIDsToTName(tName* names);
    // The first ID of 256 or more holding exactly this text, else a new one in both the Windows
    // and the Macintosh English records.
    static uint16_t getTNameID(const std::string& text, tName& names);

    // Code 3 without a record or file. Every offset and record is checked against the table:
    // a table running past its end fails with code 2.
    void get(Stream* in) override;
    // Version 1.1, every value in format 2. Code 3 without a record or file, 20 without a name
    // table, 6 when the stream fails.
    void put(Stream* out) override;
    void recalc() override { state = StateRecalculated; }
};

// Smaller ordering first.
bool axis_ordering_function(const ts::Axes& axes, int32_t a, int32_t b);

} // namespace ot

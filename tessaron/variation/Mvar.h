// The metrics variations table: how far each font-wide metric moves from the default at a location.
#pragma once

#include "tessaron/sfnt/ItemVariationStore.h"
#include "tessaron/sfnt/Table.h"
#include "tessaron/sfnt/Tag.h"
#include "tessaron/core/Axes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ot {

struct MVAR_valueRecord {
    Tag valueTag;
    uint16_t deltaSetOuterIndex = 0;
    uint16_t deltaSetInnerIndex = 0;
};

// Only read: the deltas are applied to each master's metrics when a variable font is opened, and
// nothing is written back.
class tMvar : public Table {
public:
    std::vector<MVAR_valueRecord> valueRecords;
    ItemVariationStore store;
    // One entry per master of the axes last prepared; null where the master moves no metric.
    std::vector<std::unique_ptr<std::map<Tag, double>>> masterDeltas;

    tMvar() { init(); }
    ~tMvar() override { done(); }
    void init() { state = StateInitialised; }
    // Every read stays inside the table: a record or store past its end fails with code 2.
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override { state = StateRecalculated; }

    void prepareDeltaValues(const ts::Axes& axes);
    // Only the non-zero deltas; none unless the table is loaded and the location has the store's
    // axis count.
    void getDeltaValues(const std::vector<double>& location, std::map<Tag, double>& deltas) const;
    void done() { masterDeltas.clear(); }
};

} // namespace ot

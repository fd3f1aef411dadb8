// The variation deltas of one master: an item variation store read at that master's position.
#pragma once

#include <vector>

namespace ot {
class ItemVariationStore;
}

namespace otl {

struct VarDeltaInfo {
    const ot::ItemVariationStore* store = nullptr;
    std::vector<double> coordinates; // normalised, one per axis

    // 0 without a store.
    double delta(unsigned outer, unsigned inner) const;
};

} // namespace otl

// Deltas of the item variation store for one master.
#include "tessaron/opentype/VarDeltaInfo.h"

#include "tessaron/sfnt/ItemVariationStore.h"

namespace otl {

double VarDeltaInfo::delta(unsigned outer, unsigned inner) const
{
    return store ? store->itemDelta(coordinates, outer, inner) : 0.0;
}

} // namespace otl

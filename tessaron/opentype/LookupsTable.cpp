// The lookups table: owning, numbered lookups.
#include "tessaron/opentype/LookupsTable.h"

namespace otl {

LookupsTable::~LookupsTable()
{
    for (auto& l : lookups)
        delete l.second;
}

Lookup* LookupsTable::createLookup(int32_t index)
{
    auto it = lookups.find(index);
    if (it != lookups.end() && it->second)
        index = lookups.rbegin()->first + 1;
    Lookup*& slot = lookups[index];
    delete slot;
    slot = new Lookup(index, namedCoverages);
    return slot;
}

const Lookup* LookupsTable::get(int32_t index) const
{
    auto it = lookups.find(index);
    return it == lookups.end() ? nullptr : it->second;
}

} // namespace otl

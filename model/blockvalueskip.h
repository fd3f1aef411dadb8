// Stepping over a block entry that an object reader does not know.
#pragma once

#include "model/storage/datablock.h"
#include "model/storageinfo.h"

// False when the entry cannot be stepped over: a scalar of the binary form carries no type, so
// the reader stops there and the enclosing dictionary's close steps over the rest.
inline bool skipBlockValue(BlockReader& r)
{
    const bool json = r.storage() && r.storage()->mode == 5;
    if (r.canOpenDict() && (json || r.lastTag > 0) && r.dictOpen()) {
        r.dictClose();
        return true;
    }
    if (!json)
        return false;
    QString scratch;
    r.readValue(scratch);
    return true;
}

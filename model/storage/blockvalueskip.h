// Stepping over a block entry that an object reader does not know.
#pragma once

#include "model/storage/datablock.h"
#include "model/storage/storageinfo.h"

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

// An array of points under pointTag: in the JSON form each point sits in a dictionary of its own,
// whose other keys are stepped over; in the binary form each is a bare tagged value. The read
// ends at the first entry that is neither; false when there is no array to open.
template <class Take> bool readPointArray(BlockReader& r, int pointTag, Take take)
{
    if (!r.arrayOpen())
        return false;
    const bool json = r.storage() && r.storage()->mode == 5;
    while (!r.hasErrorMsg() && !r.dictAtEnd()) {
        int t = 0;
        if (json) {
            if (!r.dictOpen()) {
                if (!skipBlockValue(r))
                    break;
                continue;
            }
            while (r.readTag(t)) {
                if (t == pointTag) {
                    QPointF p;
                    r.readValue(p);
                    take(p);
                } else if (!skipBlockValue(r)) {
                    break;
                }
            }
            r.dictClose();
        } else {
            if (!r.readTag(t) || t != pointTag)
                break;
            QPointF p;
            r.readValue(p);
            take(p);
        }
    }
    r.arrayClose();
    return true;
}

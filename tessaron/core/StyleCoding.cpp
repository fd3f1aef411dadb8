// Style coding: range bits and the encoding stream.
#include "tessaron/core/StyleCoding.h"

#include "tessaron/geometry/Transfer.h"

namespace ts {

void StyleCoding::init()
{
    encodingFlag = false;
    encodingType = 0;
    unicodeRanges.assign(128, false);
    codepageRanges.assign(64, false);
}

void StyleCoding::send(Transfer& t) const
{
    for (const auto& entry : encoding)
        t.encoding_entry(entry.first, entry.second);
}

} // namespace ts

// Field-by-field reading of the WOFF2 header.
#include "tessaron/woff2/Woff2Header.h"

#include "tessaron/sfnt/Stream.h"

namespace woff2 {

// Reads the header fields strictly in file order, ul() for the 32-bit ones and us() for the 16-bit
// ones; the stream must stand at the signature, and no value is checked.
void Woff2Header::read(ot::Stream* s)
{
    signature = s->ul();
    flavor = s->ul();
    length = s->ul();
    numTables = s->us();
    reserved = s->us();
    totalSfntSize = s->ul();
    totalCompressedSize = s->ul();
    majorVersion = s->us();
    minorVersion = s->us();
    metaOffset = s->ul();
    metaLength = s->ul();
    metaOrigLength = s->ul();
    privOffset = s->ul();
    privLength = s->ul();
}

} // namespace woff2

// Field-by-field reading and writing of the WOFF and sfnt header and directory records.
#include "tessaron/woff/Records.h"

#include "tessaron/sfnt/Stream.h"

namespace woff {

// Moves the WOFF and sfnt header and directory records between memory and a stream, one field at a
// time. The order of the calls is the file layout, with ul for 32-bit fields and us for 16-bit
// ones, so each read and its write must change together. Values are taken as they come; range
// checks are left to the callers.
void WoffHeader::read(ot::Stream* s)
{
    signature = s->ul();
    flavor = s->ul();
    length = s->ul();
    numTables = s->us();
    reserved = s->us();
    totalSfntSize = s->ul();
    majorVersion = s->us();
    minorVersion = s->us();
    metaOffset = s->ul();
    metaLength = s->ul();
    metaOrigLength = s->ul();
    privOffset = s->ul();
    privLength = s->ul();
}

void WoffHeader::write(ot::Stream* s) const
{
    s->ul(signature);
    s->ul(flavor);
    s->ul(length);
    s->us(numTables);
    s->us(reserved);
    s->ul(totalSfntSize);
    s->us(majorVersion);
    s->us(minorVersion);
    s->ul(metaOffset);
    s->ul(metaLength);
    s->ul(metaOrigLength);
    s->ul(privOffset);
    s->ul(privLength);
}

void WoffHeader::writeDummyTableRecs(ot::Stream* s) const
{
    // numTables must be set before the call, as it fixes the space held: 3 tables give 60 bytes.
    WoffTableRecord const zero;
    for (unsigned i = 0; i < numTables; ++i) zero.write(s);
}

void WoffTableRecord::read(ot::Stream* s)
{
    tag = s->ul();
    offset = s->ul();
    compLength = s->ul();
    origLength = s->ul();
    // The checksum comes last here but second in the sfnt entry, so the two directories cannot
    // share one reader.
    origChecksum = s->ul();
}

void WoffTableRecord::write(ot::Stream* s) const
{
    s->ul(tag);
    s->ul(offset);
    s->ul(compLength);
    s->ul(origLength);
    s->ul(origChecksum);
}

void OpentypeHeader::read(ot::Stream* s)
{
    sfntVersion = s->ul();
    numTables = s->us();
    searchRange = s->us();
    entrySelector = s->us();
    rangeShift = s->us();
}

void OpentypeHeader::write(ot::Stream* s) const
{
    s->ul(sfntVersion);
    s->us(numTables);
    s->us(searchRange);
    s->us(entrySelector);
    s->us(rangeShift);
}

void OpentypeHeader::writeDummyTableRecs(ot::Stream* s) const
{
    // An sfnt entry is four 32-bit fields, 16 bytes, so 3 tables hold 48 bytes after the 12-byte
    // header.
    OpentypeTableRecord const zero;
    for (unsigned i = 0; i < numTables; ++i) zero.write(s);
}

void OpentypeTableRecord::read(ot::Stream* s)
{
    tag = s->ul();
    checkSum = s->ul();
    offset = s->ul();
    length = s->ul();
}

void OpentypeTableRecord::write(ot::Stream* s) const
{
    s->ul(tag);
    s->ul(checkSum);
    s->ul(offset);
    s->ul(length);
}

} // namespace woff

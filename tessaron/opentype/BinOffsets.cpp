// Offset patching for the layout writers.
#include "tessaron/opentype/BinOffsets.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace otl {

// Lets a layout writer put a table down first and fill in the 16-bit offset to it afterwards, and
// gives readers a check of the stream and a cap on their work.
uint32_t currentReadPos(ot::Stream* s)
{
    if (!s || !s->in || !s->in->good())
        throw ot::Exception(2);
    const std::streamoff p = s->tellg();
    return p < 0 ? 0 : static_cast<uint32_t>(p);
}

uint32_t currentWritePos(ot::Stream* s)
{
    if (!s || !s->out || !s->out->good())
        throw ot::Exception(6);
    const std::streamoff p = s->tellp();
    return p < 0 ? 0 : static_cast<uint32_t>(p);
}

void dumpCurrentOffset(ot::Stream* s, uint32_t base, uint32_t at)
{
    const uint32_t p = currentWritePos(s);
    const uint32_t distance = p - base;
    // Thrown before the seek, so the write position has not moved.
    if (distance >= 65535)
        throw ot_bin_layout::SubtableOffsetException(1);
    s->seekp(at);
    s->us(static_cast<uint16_t>(distance));
    s->seekp(p);
}

// The count runs over the budget's whole life; reaching the limit exactly still passes.
void ReadBudget::take(uint64_t items)
{
    used_ += items;
    if (used_ > limit_)
        throw ot::Exception(26);
}

} // namespace otl

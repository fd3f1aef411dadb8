// gasp range records: behaviour bits 0 to 3.
#include "tessaron/core/GaspRecord.h"

namespace ts {

// Converts between four gasp flags and their bit mask; a fresh record has the value 0x2.
void GaspRecord::init()
{
    DOGRAY = true;
    GRIDFIT = false;
    SYMMETRIC_GRIDFIT = false;
    SYMMETRIC_SMOOTHING = false;
    rangeMaxPPEM = 0;
}

void GaspRecord::set(unsigned short behaviour)
{
    // Example: 0xA sets DOGRAY and SYMMETRIC_SMOOTHING and clears the other two. Higher bits are
    // dropped, so 0x1A reads back as 0xA.
    GRIDFIT = behaviour & 0x1;
    DOGRAY = behaviour & 0x2;
    SYMMETRIC_GRIDFIT = behaviour & 0x4;
    SYMMETRIC_SMOOTHING = behaviour & 0x8;
}

unsigned short GaspRecord::rangeGaspBehavior() const
{
    return static_cast<unsigned short>((GRIDFIT ? 0x1 : 0) | (DOGRAY ? 0x2 : 0) |
                                       (SYMMETRIC_GRIDFIT ? 0x4 : 0) | (SYMMETRIC_SMOOTHING ? 0x8 : 0));
}

} // namespace ts

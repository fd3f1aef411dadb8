// The OS/2 fsSelection word as single flags.
#include "tessaron/core/OS2FsSelectionFlags.h"

namespace ts {

// Converts between the fsSelection word and ten flags; the position in both arrays is the bit
// number, so their order must match.
OS2FsSelectionFlags::OS2FsSelectionFlags() { useTypoMetrics = true; }

OS2FsSelectionFlags::OS2FsSelectionFlags(unsigned short word) { init(word); }

void OS2FsSelectionFlags::init(unsigned short word) {
    bool* flags[10] = {&italic, &underscore, &negative, &outlined, &strikeout,
                       &bold,   &regular,    &useTypoMetrics, &wws, &oblique};
    // 0x0021 sets italic (bit 0) and bold (bit 5) and clears the rest, useTypoMetrics included.
    for (int i = 0; i < 10; ++i)
        *flags[i] = (word >> i) & 1;
}

OS2FsSelectionFlags::operator unsigned short() const {
    bool const flags[10] = {italic, underscore, negative, outlined, strikeout,
                            bold,   regular,    useTypoMetrics, wws, oblique};
    unsigned short word = 0;
    for (int i = 0; i < 10; ++i)
        if (flags[i])
            word |= static_cast<unsigned short>(1u << i);
    return word;
}

} // namespace ts

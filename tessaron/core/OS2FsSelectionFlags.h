// The OS/2 fsSelection word as single flags, shared by the OS/2 table, the style flags and the writers.
#pragma once

namespace ts {

struct OS2FsSelectionFlags {
    bool italic = false;
    bool underscore = false;
    bool negative = false;
    bool outlined = false;
    bool strikeout = false;
    bool bold = false;
    bool regular = false;
    bool useTypoMetrics = false;
    bool wws = false;
    bool oblique = false;

    // A new record asks for typographic metrics: that is what a font made here should get.
    OS2FsSelectionFlags();
    explicit OS2FsSelectionFlags(unsigned short word);

    // Bits 0 to 9 of the word; bits 10 to 15 have no flag and are dropped.
    void init(unsigned short word);
    operator unsigned short() const;
};

} // namespace ts

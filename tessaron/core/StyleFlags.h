// The flags of a style (ts::Style::Flags) and the bit-field records it embeds.
#pragma once

#include "tessaron/core/OS2FsSelectionFlags.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace ts {

class Transfer;

// The kept bits of the head table's flags word; bits 6, 14 and 15 are dropped.
struct FlagsHead {
    bool baselineAtZero = false;
    bool lsbAtZero = false;
    bool instructionsDependOnSize = false;
    bool forceIntegerPpem = false;
    bool instructionsAlterAdvance = false;
    bool losslessData = false;
    bool fontConverted = false;
    bool clearTypeOptimized = false;
    bool verticalLayout = false;
    bool linguisticRendering = false;
    bool metamorphosis = false;
    bool strongRightToLeft = false;
    bool indicRearrangement = false;

    void init(unsigned short word);
    operator unsigned short() const;
};

// OS/2 fsType embedding permissions.
struct Embedding {
    int level = 2;
    bool noSubsetting = false;
    bool bitmapOnly = false;

    unsigned short fsType() const;
    void setFsType(unsigned short word);
};

// The Macintosh style word, bits 0 to 6.
struct FlagsMacStyle {
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool outline = false;
    bool shadow = false;
    bool condensed = false;
    bool extended = false;

    void init(unsigned short word);
    operator unsigned short() const;
    // The short form of font-family resources.
    unsigned char shortStyle() const;
    void shortInit(unsigned char b);
    bool operator==(const FlagsMacStyle& o) const;
    bool operator<(const FlagsMacStyle& o) const;
    void dump(std::ostream& out) const;
};

struct StyleFlags {
    bool bold;
    bool italic;
    bool monospaced;
    FlagsHead head;
    OS2FsSelectionFlags fsSelection;
    Embedding embedding;
    std::map<std::string, bool> named;
    std::vector<int> xuid;

    StyleFlags() { init(); }
    // Leaves the head flags and xuid alone.
    void init();
    void send(Transfer& t) const;
    void xml(std::ostream&) const {}
};

} // namespace ts

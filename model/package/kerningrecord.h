// One kerning pair prepared for sorted output: group sides before glyph sides, then names byte by
// byte, then the smaller value.
#pragma once

#include "tessaron/variation/layout_kerning.h"

struct KerningRecord {
    ts::KerningObjectPair pair;
    double value = 0;
    int mark = 0;

    KerningRecord(const ts::KerningObjectPair& pair, double value, int mark);
    bool operator<(const KerningRecord& o) const;
};

// What a FOND resource says about one font of a Mac suitcase or LWFN family.
#pragma once

#include "tessaron/core/StyleFlags.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mac {

struct FondKerningPair {
    uint8_t first = 0;
    uint8_t second = 0;
    int16_t value = 0; // 4.12 fixed point, in ems
};

struct FondData {
    ts::FlagsMacStyle style; // only bold and italic are read
    std::string familyName;     // the FOND's own name
    std::string mapFamilyName;  // family name of the style-mapping entry
    std::string mapStyleName;   // style name of the style-mapping entry
    double ascent;   // fractions of the em
    double descent;
    double leading;
    int16_t resourceId;
    std::vector<FondKerningPair> kerning;
    std::map<int, std::string> glyphNames; // character code to glyph name

    FondData() { init(); }
    // The values before any FOND is read: plain style, ratios 0.75, -0.25 and 0, no id, no names.
    void init();
    // Ratios and id back to their defaults, names and kerning emptied; the style flags stay.
    void reset();
};

} // namespace mac

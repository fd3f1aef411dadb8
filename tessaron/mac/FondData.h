// What a FOND resource says about one font of its family, handed to the font readers.
#pragma once

#include "tessaron/core/StyleFlags.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace mac {

class Fond;

// One kerning pair of a FOND; ordered by the two codes, the value takes no part.
struct KPair {
    uint8_t first = 0;
    uint8_t second = 0;
    int16_t value = 0; // 4.12 fixed point, in ems

    KPair() = default;
    KPair(uint8_t a, uint8_t b, int16_t v) : first(a), second(b), value(v) {}
    bool operator<(KPair const& o) const { return first != o.first ? first < o.first : second < o.second; }
    // Four bytes through the FOND's stream; codes are stored relative to its first character.
    void load(Fond* fond);
    void save(Fond* fond) const;
};

struct FondData {
    ts::FlagsMacStyle style;
    std::string fontName;   // family name and style suffix joined by "-"
    std::string familyName; // the family name the FOND gives
    std::string styleName;
    std::string fondName; // the FOND resource's own name in its fork
    double ascent;        // fractions of the em
    double descent;
    double leading;
    uint16_t resourceId;
    std::vector<KPair> kernPairs;
    std::map<int, std::string> glyphNames; // character code to glyph name

    FondData() { init(); }
    // The values before any FOND is read: plain style, ratios 0.75, -0.25 and 0, no id, no names.
    void init();
    // Ratios and id back to their defaults, names and kerning emptied; the style flags stay.
    void reset();
};

} // namespace mac

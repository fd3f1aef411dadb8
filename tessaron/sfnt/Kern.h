// The kern table's pair limit: what a kerning export keeps when the font has more pairs than the
// table (or a metrics file) can hold.
#pragma once

#include <set>
#include <vector>

#include "tessaron/variation/layout_kerning.h"

namespace ts {
class Font;
}

namespace ot {

class tKern {
public:
    // Keeps at most `maximum` pairs. With a font and `useScriptInfo`, pairs between character
    // glyphs (glyphs with a Unicode value, or whose name cut at a "." names one) come first; then,
    // as without, the largest absolute values win.
    static void cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum, ts::Font* font,
                                bool useScriptInfo);
};

class KerningOptimizer {
public:
    explicit KerningOptimizer(ts::Font* font) : font(font) {}

    void cutTooLongTable(std::vector<ts::KerningIDPair>& pairs, int maximum);
    // Records the glyph when it, or a glyph its name names before a ".", has a Unicode value.
    void getOneGlyphInfo(unsigned id);

    std::set<unsigned> glyphInfo; // the character glyphs found so far
    ts::Font* font;
};

// The larger absolute value first.
bool comparePairsByValue(const ts::KerningIDPair& a, const ts::KerningIDPair& b);

struct comparePairsByValueWithScriptInfo {
    const KerningOptimizer& optimizer;
    bool operator()(const ts::KerningIDPair& a, const ts::KerningIDPair& b) const;
};

} // namespace ot

// HVAR reading: the store and the advance-width mapping.
#include "tessaron/sfnt/Hvar.h"

#include <algorithm>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

void tHvar::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream* s = input(in);
    s->seekg(offset);
    s->us();
    s->us();
    uint32_t storeOffset = s->ul();
    uint32_t advanceOffset = s->ul();
    s->ul();
    s->ul();
    store.get(s, offset + storeOffset);
    if (advanceOffset != 0) {
        s->seekg(offset + advanceOffset);
        unsigned format = s->us();
        unsigned count = s->us();
        unsigned entrySize = ((format >> 4) & 3) + 1;
        unsigned innerBits = (format & 0x000F) + 1;
        for (unsigned i = 0; i < count; ++i) {
            uint32_t v = 0;
            for (unsigned k = 0; k < entrySize; ++k) v = (v << 8) | s->b();
            HVAR_valueRecord r;
            r.inner = static_cast<uint16_t>(v & ((1u << innerBits) - 1));
            r.outer = static_cast<uint16_t>(v >> innerBits);
            advanceMap.push_back(r);
        }
    }
    state = StateLoaded;
}

void tHvar::put(Stream*) { state = StateWritten; }

void tHvar::recalc() { state = StateRecalculated; }

double tHvar::getWidthDelta(int glyph, std::vector<double> const& coords) const
{
    if (advanceMap.empty()) return store.itemDelta(coords, 0, static_cast<uint16_t>(glyph));
    size_t i = glyph < 0 ? 0 : std::min(static_cast<size_t>(glyph), advanceMap.size() - 1);
    return store.itemDelta(coords, advanceMap[i].outer, advanceMap[i].inner);
}

}  // namespace ot

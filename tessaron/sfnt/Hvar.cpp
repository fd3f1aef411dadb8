// HVAR reading: the store and the advance-width mapping.
#include "tessaron/sfnt/Hvar.h"

#include <algorithm>
#include <sstream>
#include <string>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Loads and saves the variations of advance widths and answers how far a glyph's width moves at a
// location. get fills the variation store and an optional map from glyph to a row of that store;
// put packs both again in the narrowest entry form that holds them. getWidthDelta picks the row
// through the map, or by glyph index when there is none, and leaves the arithmetic to the store.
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
    advanceMap.clear();
    if (advanceOffset != 0) {
        s->seekg(offset + advanceOffset);
        unsigned format = s->us();
        unsigned count = s->us();
        // One field packs both widths. For 0x0013 an entry has 2 bytes and 4 inner bits, so the
        // entry 0x0125 splits into outer 18 and inner 5.
        unsigned entrySize = ((format >> 4) & 3) + 1;
        unsigned innerBits = (format & 0x000F) + 1;
        // The entries start after the map's 4 header bytes, and the product is taken in 64 bits so
        // that it cannot wrap.
        if (length != 0) need(uint64_t(advanceOffset) + 4, uint64_t(count) * entrySize);
        for (unsigned i = 0; i < count; ++i) {
            uint32_t v = 0;
            for (unsigned k = 0; k < entrySize; ++k) v = (v << 8) | s->b();
            HVAR_valueRecord r;
            r.inner = static_cast<uint16_t>(v & ((1u << innerBits) - 1));
            r.outer = static_cast<uint16_t>(v >> innerBits);
            advanceMap.push_back(r);
        }
    }
    // Bytes missing at the end of the data read as zeros: a map cut short is not a map of zeros.
    if (!s->in->good()) throw Exception(2);
    state = StateLoaded;
}

void tHvar::put(Stream* out)
{
    Stream* o = output(out);
    // The 16-bit count of this map form holds no more entries.
    if (advanceMap.size() > 0xFFFF) throw Exception(5);
    // The store goes to memory first because the map follows it, and the map's offset in the
    // header depends on the store's size.
    std::ostringstream storeBytes;
    Stream st(&storeBytes);
    store.put(&st);
    std::string const storeData = storeBytes.str();
    // Two 16-bit version fields and four 32-bit offsets make 20 bytes.
    uint32_t const storeOffset = 20;
    uint32_t const mapOffset = advanceMap.empty() ? 0 : storeOffset + static_cast<uint32_t>(storeData.size());
    o->us(1);
    o->us(0);
    o->ul(storeOffset);
    o->ul(mapOffset);
    o->ul(0);
    o->ul(0);
    o->write(storeData.data(), storeData.size());
    if (!advanceMap.empty()) {
        unsigned maxInner = 0, maxOuter = 0;
        for (HVAR_valueRecord const& r : advanceMap) {
            maxInner = std::max<unsigned>(maxInner, r.inner);
            maxOuter = std::max<unsigned>(maxOuter, r.outer);
        }
        // A largest inner of 300 needs 9 bits. With a largest outer of 2 the widest entry is (2 <<
        // 9) | 300 = 1324, which takes 2 bytes, so the format field becomes 0x18.
        unsigned innerBits = 1;
        while (innerBits < 16 && (maxInner >> innerBits) != 0) ++innerBits;
        uint32_t const widest = (maxOuter << innerBits) | maxInner;
        unsigned entrySize = 1;
        while (entrySize < 4 && (widest >> (8 * entrySize)) != 0) ++entrySize;
        o->us(static_cast<uint16_t>(((entrySize - 1) << 4) | (innerBits - 1)));
        o->us(static_cast<uint16_t>(advanceMap.size()));
        for (HVAR_valueRecord const& r : advanceMap) {
            uint32_t const v = (uint32_t(r.outer) << innerBits) | r.inner;
            for (unsigned k = entrySize; k-- > 0;) o->b(static_cast<uint8_t>(v >> (8 * k)));
        }
    }
    state = StateWritten;
}

void tHvar::recalc() { state = StateRecalculated; }

double tHvar::getWidthDelta(int glyph, std::vector<double> const& coords) const
{
    if (advanceMap.empty()) return store.itemDelta(coords, 0, static_cast<uint16_t>(glyph));
    // Glyphs past the end of the map share its last entry.
    size_t i = glyph < 0 ? 0 : std::min(static_cast<size_t>(glyph), advanceMap.size() - 1);
    return store.itemDelta(coords, advanceMap[i].outer, advanceMap[i].inner);
}

}  // namespace ot

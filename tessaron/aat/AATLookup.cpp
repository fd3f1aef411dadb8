// The lookup tables of the Apple layout tables: glyph index to a 16-bit value.
#include "tessaron/aat/AATLookup.h"

namespace aat {

// Walks one lookup table without its binary search, handing each glyph and value to a callback;
// fillLookup is the variant that stores into a vector. Positions count from the table's start, not
// from the start of the data. Two lambdas guard the reads: u16 gives 0 past the end, and inside
// tells a missing word from a stored zero, which ends the loops early on a short table.
void forEachLookupValue(const std::vector<unsigned char>& data, size_t at, uint32_t glyphs,
                        const std::function<void(uint32_t glyph, uint16_t value)>& take)
{
    auto u16 = [&](uint64_t pos) -> uint16_t {
        const uint64_t p = uint64_t(at) + pos;
        return p + 2 <= data.size() ? uint16_t((data[size_t(p)] << 8) | data[size_t(p) + 1]) : 0;
    };
    auto inside = [&](uint64_t pos) { return uint64_t(at) + pos + 2 <= data.size(); };
    if (!inside(0))
        return;
    const uint16_t units = u16(4);
    switch (u16(0)) {
    case 0:
        for (uint32_t g = 0; g < glyphs && inside(2 + 2 * uint64_t(g)); ++g)
            if (const uint16_t v = u16(2 + 2 * uint64_t(g)))
                take(g, v);
        break;
    case 2:
    case 4: {
        const bool array = u16(0) == 4;
        for (uint32_t i = 0; i < units && inside(12 + 6 * uint64_t(i) + 4); ++i) {
            const uint64_t seg = 12 + 6 * uint64_t(i);
            const uint16_t last = u16(seg), first = u16(seg + 2), value = u16(seg + 4);
            if (last < first)
                continue;
            // The 32-bit counter lets a segment whose last glyph is 0xFFFF end; a 16-bit one would
            // wrap to 0 and go on.
            for (uint32_t g = first; g <= last && g < glyphs; ++g) {
                // In format 4 the segment's value is an offset from the table start: with first 10
                // and value 40, glyph 12 is read at 44.
                const uint64_t p = uint64_t(value) + 2 * uint64_t(g - first);
                if (array && !inside(p))
                    break;
                take(g, array ? u16(p) : value);
            }
        }
        break;
    }
    case 6:
        for (uint32_t i = 0; i < units && inside(12 + 4 * uint64_t(i) + 2); ++i)
            if (u16(12 + 4 * uint64_t(i)) < glyphs)
                take(u16(12 + 4 * uint64_t(i)), u16(12 + 4 * uint64_t(i) + 2));
        break;
    case 8: {
        const uint16_t first = u16(2), count = u16(4);
        for (uint32_t i = 0; i < count && uint32_t(first) + i < glyphs && inside(6 + 2 * uint64_t(i)); ++i)
            if (const uint16_t v = u16(6 + 2 * uint64_t(i)))
                take(first + i, v);
        break;
    }
    default:
        break;
    }
}

void fillLookup(const std::vector<unsigned char>& data, size_t at, std::vector<uint32_t>& values)
{
    // Passing the vector's size as the glyph limit is what keeps values[glyph] in range.
    forEachLookupValue(data, at, uint32_t(values.size()), [&](uint32_t glyph, uint16_t v) { values[glyph] = v; });
}

} // namespace aat

// The lookup tables of the Apple layout tables: glyph index to a 16-bit value.
#include "tessaron/aat/AATLookup.h"

namespace aat {

void fillLookup(const std::vector<unsigned char>& data, size_t at, std::vector<uint32_t>& values) {
    auto u16 = [&](uint64_t pos) -> uint16_t {
        const uint64_t p = uint64_t(at) + pos;
        return p + 2 <= data.size() ? uint16_t((data[size_t(p)] << 8) | data[size_t(p) + 1]) : 0;
    };
    auto inside = [&](uint64_t pos) { return uint64_t(at) + pos + 2 <= data.size(); };
    auto set = [&](uint32_t glyph, uint16_t v) {
        if (glyph < values.size())
            values[glyph] = v;
    };
    const uint16_t units = u16(4);
    switch (u16(0)) {
    case 0:
        for (uint32_t g = 0; g < values.size() && inside(2 + 2 * uint64_t(g)); ++g)
            if (const uint16_t v = u16(2 + 2 * uint64_t(g)))
                set(g, v);
        break;
    case 2:
    case 4: {
        const bool array = u16(0) == 4;
        for (uint32_t i = 0; i < units && inside(12 + 6 * uint64_t(i) + 4); ++i) {
            const uint64_t seg = 12 + 6 * uint64_t(i);
            const uint16_t last = u16(seg), first = u16(seg + 2), value = u16(seg + 4);
            if (last < first)
                continue;
            for (uint32_t g = first; g <= last && g < values.size(); ++g)
                set(g, array ? u16(uint64_t(value) + 2 * uint64_t(g - first)) : value);
        }
        break;
    }
    case 6:
        for (uint32_t i = 0; i < units && inside(12 + 4 * uint64_t(i) + 2); ++i)
            set(u16(12 + 4 * uint64_t(i)), u16(12 + 4 * uint64_t(i) + 2));
        break;
    case 8: {
        const uint16_t first = u16(2), count = u16(4);
        for (uint32_t i = 0; i < count && inside(6 + 2 * uint64_t(i)); ++i)
            if (const uint16_t v = u16(6 + 2 * uint64_t(i)))
                set(first + i, v);
        break;
    }
    default:
        break;
    }
}

} // namespace aat

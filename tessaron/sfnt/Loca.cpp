// The loca table.
#include "tessaron/sfnt/Loca.h"

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Converts between the stored offsets, one more than there are glyphs, and an offset and length
// per glyph. Both directions go through the file's other tables: get needs maxp for the glyph
// count and head for the entry size, while put stores the chosen format in head.
tLoca::tLoca()
{
    init();
}

void tLoca::init()
{
    locations.clear();
    shortOffsets = false;
    state = StateInitialised;
}

void tLoca::get(Stream* in)
{
    if (!file) throw Exception(3);
    auto* head = dynamic_cast<tHead*>(file->getTable(Tag("head"), true));
    if (!head) throw Exception(10);
    auto* maxp = dynamic_cast<tMaxp*>(file->getTable(Tag("maxp"), true));
    if (!maxp) throw Exception(12);
    Stream* s = input(in);
    s->seekg(offset);
    bool const longFormat = head->indexToLocFormat == 1;
    uint64_t const entry = longFormat ? 4 : 2;
    // For 100 glyphs there must be 101 entries: 202 bytes in the short format, 404 in the long.
    if (uint64_t(length) != entry * (uint64_t(maxp->numGlyphs) + 1)) throw Exception(22);
    // Short entries hold half the offset, so a stored 50 means byte 100.
    auto next = [&]() -> uint32_t { return longFormat ? s->ul() : uint32_t(s->us()) * 2; };
    std::vector<GlyphLocation> v(maxp->numGlyphs);
    uint32_t current = next();
    for (auto& loc : v) {
        uint32_t n = next();
        loc.offset = current;
        // Offsets out of order make the glyph empty rather than a length that wraps around.
        loc.length = n >= current ? n - current : 0;
        current = n;
    }
    locations.swap(v);
    state = StateLoaded;
}

void tLoca::put(Stream* out)
{
    if (!file) throw Exception(10);
    auto* head = dynamic_cast<tHead*>(file->getTable(Tag("head"), false));
    if (!head) throw Exception(10);
    // A head table written before this point would still carry the previous format.
    head->indexToLocFormat = shortOffsets ? 0 : 1;
    Stream* s = output(out);
    for (auto const& loc : locations) {
        if (shortOffsets)
            s->us(static_cast<uint16_t>(loc.offset / 2));
        else
            s->ul(loc.offset);
    }
    state = StateWritten;
}

void tLoca::recalc()
{
    state = StateRecalculated;
}

} // namespace ot

// The optical bounds table: per glyph, how far its visible edges lie inside its advance box.
#include "tessaron/aat/Opbd.h"

#include "tessaron/aat/AATLookup.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

tOpbd::tOpbd() {
    tag = Tag("opbd");
    init();
}

void tOpbd::init() {
    version = 0x00010000;
    state = StateInitialised;
}

uint16_t tOpbd::glyphCount() const {
    Table* t = file ? file->getTable(Tag("maxp"), false) : nullptr;
    tMaxp* maxp = dynamic_cast<tMaxp*>(t);
    if (!maxp || !maxp->prepare())
        throw Exception(12);
    return maxp->numGlyphs;
}

void tOpbd::get(Stream* in) {
    Stream& s = *input(in);
    if (!s.in)
        throw Exception(2);
    s.seekg(offset);
    version = s.ul();
    if (version != 0x00010000)
        throw Exception(8);
    format = s.us();
    if (length < 6 || !s.in->good())
        throw Exception(2);
    std::vector<unsigned char> data(length, 0);
    s.read(reinterpret_cast<char*>(data.data() + 6), length - 6);
    std::vector<uint32_t> at(glyphCount(), 0);
    aat::fillLookup(data, 6, at);
    records.clear();
    auto s16 = [&](uint64_t p) { return int16_t(uint16_t((data[size_t(p)] << 8) | data[size_t(p) + 1])); };
    for (uint32_t g = 0; g < at.size(); ++g) {
        // A record must lie after the header and wholly inside the table.
        if (at[g] == 0 || at[g] < 6 || uint64_t(at[g]) + 8 > data.size())
            continue;
        records.push_back({g, s16(at[g]), s16(at[g] + 2), s16(at[g] + 4), s16(at[g] + 6)});
    }
    state = StateLoaded;
}

void tOpbd::put(Stream* out) {
    // A table nobody read goes out as the bytes it came with.
    if (state == StateInFile) return Table::put(out);
    Stream& s = *output(out);
    s.ul(version);
    s.us(format);
    state = StateWritten;
}

void tOpbd::recalc() {
    records.clear();
    glyphCount();
    state = StateRecalculated;
}

} // namespace ot

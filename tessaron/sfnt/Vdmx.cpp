// VDMX reading of the 1:1 ratio group and writing of a single-ratio table.
#include "tessaron/sfnt/Vdmx.h"

#include <algorithm>

#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

namespace ot {

// Moves pixel-height records between the VDMX table and the records list. Reading looks for the
// group of the 1:1 ratio and appends its rows; writing sorts the list in place, keeps one row per
// storable height and puts out a single group. Each step leaves its mark in state, which starts at
// StateInitialised.
void tVdmx::init()
{
    records.clear();
    state = StateInitialised;
}

void tVdmx::get(Stream* in)
{
    Stream* s = input(in);
    s->seekg(offset);
    unsigned version = s->us();
    if (version >= 2) throw Exception(8);
    s->us();  // numRecs
    unsigned numRatios = s->us();
    if (numRatios == 0) {
        state = StateLoaded;
        return;
    }
    int picked = -1;
    for (unsigned i = 0; i < numRatios; ++i) {
        s->b();  // charSet
        unsigned x = s->b(), y0 = s->b(), y1 = s->b();
        // The loop runs on after a match, so the last matching ratio wins; with none, picked stays
        // -1 and no rows are read.
        if (x == 1 && (y0 == 1 || y1 == 1)) picked = static_cast<int>(i);
    }
    std::vector<uint16_t> groupOffsets(numRatios);
    for (auto& g : groupOffsets) g = s->us();
    if (picked < 0) {
        state = StateLoaded;
        return;
    }
    // Group offsets count from the start of the table, hence the added offset.
    s->seekg(offset + groupOffsets[picked]);
    unsigned recs = s->us();
    s->b();  // startsz
    s->b();  // endsz
    for (unsigned i = 0; i < recs; ++i) {
        VdmxRecord r;
        r.yPelHeight = s->us();
        r.yMax = s->s();
        r.yMin = s->s();
        records.push_back(r);
    }
    state = StateLoaded;
}

void tVdmx::put(Stream* out)
{
    // Without records nothing is written and state keeps its value.
    if (records.empty()) return;
    Stream* s = output(out);
    std::streamoff start = s->tellp();
    s->us(1);
    s->us(1);
    s->us(1);
    for (int i = 0; i < 4; ++i) s->b(1);
    if (!s->out || !s->out->good()) throw Exception(6);
    std::streamoff here = s->tellp();
    uint32_t base = start >= 0 ? static_cast<uint32_t>(start) : offset;
    // The group follows this two-byte field directly: with start 100, here is 110 and the offset
    // 110 + 2 - 100 = 12.
    s->us(static_cast<uint16_t>(here >= 0 ? static_cast<uint32_t>(here) + 2 - base : 12));
    // Being stable, the sort lets the earliest record of a repeated height win below.
    std::stable_sort(records.begin(), records.end(),
                     [](VdmxRecord const& a, VdmxRecord const& b) { return a.yPelHeight < b.yPelHeight; });
    std::vector<VdmxRecord> selected;
    for (auto const& r : records) {
        // The first and last heights go out as single bytes, so heights outside 1 to 255 are left
        // out.
        if (r.yPelHeight < 1 || r.yPelHeight > 255) continue;
        if (!selected.empty() && selected.back().yPelHeight == r.yPelHeight) continue;
        selected.push_back(r);
    }
    s->us(static_cast<uint16_t>(selected.size()));
    s->b(static_cast<uint8_t>(selected.empty() ? 0 : selected.front().yPelHeight));
    s->b(static_cast<uint8_t>(selected.empty() ? 0 : selected.back().yPelHeight));
    for (auto const& r : selected) {
        s->us(r.yPelHeight);
        s->s(r.yMax);
        s->s(r.yMin);
    }
    state = StateWritten;
}

void tVdmx::recalc() { state = StateRecalculated; }

}  // namespace ot

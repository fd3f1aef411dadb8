// The CPAL table: reading, writing, palette 0 upkeep and the dark-background palette.
#include "tessaron/color/Cpal.h"

#include "tessaron/geometry/Color.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cmath>

namespace ot {

namespace {

// Counts entries over all palettes together, not distinct records: 65535 palettes sharing the same
// 16 records make 1048560 entries and still pass the limit of 1048576.
uint64_t const kMaxPaletteEntries = 1u << 20;

// Clamps to 0..1 and rounds halves up: 0.5 gives 127.5 and so 128.
uint8_t byteUp(double c)
{
    if (!(c >= 0)) return 0; // NaN too
    if (c > 1) return 255;
    return static_cast<uint8_t>(std::floor(c * 255.0 + 0.5));
}

uint8_t byteAway(double c)
{
    if (!(c >= 0)) return 0;
    if (c > 1) return 255;
    return static_cast<uint8_t>(std::round(c * 255.0));
}

} // namespace

COLRcolor::COLRcolor(ts::Color const& c)
    : red(byteUp(c.r)), green(byteUp(c.g)), blue(byteUp(c.b)), alpha(byteUp(c.a))
{
}

// The index is left out on purpose: _append_color() looks up a colour that has no index yet and
// must still find the stored one.
bool COLRcolorLess::operator()(COLRcolor const& a, COLRcolor const& b) const
{
    if (a.red != b.red) return a.red < b.red;
    if (a.green != b.green) return a.green < b.green;
    if (a.blue != b.blue) return a.blue < b.blue;
    return a.alpha < b.alpha;
}

int _append_color(ts::Color const& c, ColorSet& set)
{
    COLRcolor col(c);
    auto it = set.find(col);
    if (it != set.end()) return it->index;
    // The size before the insertion is the next free index, so entries are numbered 0, 1, 2 in
    // order of first use. Removing an entry from the set would make a later index repeat.
    col.index = static_cast<int32_t>(set.size());
    set.insert(col);
    return col.index;
}

std::vector<COLRcolor> palette_of(ColorSet const& set)
{
    std::vector<COLRcolor> out(set.size());
    // The set's own order is by colour, so each entry goes to the place its index names, where the
    // paint records expect it.
    for (COLRcolor const& c : set)
        if (c.index >= 0 && size_t(c.index) < out.size()) out[size_t(c.index)] = c;
    return out;
}

void tCpal::init()
{
    state = StateInitialised;
}

void tCpal::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream* s = input(in);
    s->seekg(offset);
    need(0, 12);
    s->us(); // version
    unsigned const numEntries = s->us();
    unsigned const numPalettes = s->us();
    unsigned const numRecords = s->us();
    uint32_t const recordsOffset = s->ul();
    need(12, uint64_t(numPalettes) * 2);
    std::vector<unsigned> firsts(numPalettes);
    for (unsigned& f : firsts) f = s->us();
    // The record array is found by its offset from the table start, not by following the index
    // array. Its size is checked before the vector is made from the count.
    need(recordsOffset, uint64_t(numRecords) * 4);
    s->seekg(offset + recordsOffset);
    std::vector<COLRcolor> records(numRecords);
    for (COLRcolor& c : records) {
        // Records are stored blue first, in the same order that put() writes.
        c.blue = s->b();
        c.green = s->b();
        c.red = s->b();
        c.alpha = s->b();
    }
    // Palettes may share records, so the total is bounded on its own: a hostile header could
    // otherwise ask for billions of entries out of a few bytes.
    uint64_t total = 0;
    // Counts what the loop below will really copy: with 100 records and 10 entries per palette, a
    // first index of 95 adds 5 and one of 100 adds none.
    for (unsigned first : firsts) total += first < numRecords ? std::min(numEntries, numRecords - first) : 0;
    if (total > kMaxPaletteEntries) throw Exception(2);
    // The old palettes are dropped only after the checks above, so a rejected table leaves them in
    // place.
    palettes.clear();
    palettes.reserve(numPalettes);
    for (unsigned first : firsts) {
        palettes.emplace_back();
        std::vector<COLRcolor>& p = palettes.back();
        for (unsigned j = 0; j < numEntries; ++j) {
            unsigned const k = first + j;
            if (k >= numRecords) break;
            p.push_back(records[k]);
        }
    }
    state = StateLoaded;
}

void tCpal::put(Stream* out)
{
    Stream* s = output(out);
    // A palette must exist, though it may hold no colours; prepareColors() is enough to create it.
    // Only palette 0 is written, whatever else was read.
    if (palettes.empty()) throw Exception(31);
    std::vector<COLRcolor> const& p = palettes.front();
    auto const n = static_cast<uint16_t>(p.size());
    auto record = [s](COLRcolor const& c) {
        s->b(c.blue);
        s->b(c.green);
        s->b(c.red);
        s->b(c.alpha);
    };
    if (!darkPalette) {
        s->us(0);
        s->us(n);
        s->us(1);
        s->us(n);
        // 12 bytes of header and one 2-byte palette index come before the records.
        s->ul(14);
        s->us(0);
        for (uint16_t i = 0; i < n; ++i) record(p[i]);
    } else {
        s->us(1);
        s->us(n);
        s->us(2);
        s->us(static_cast<uint16_t>(2 * n));
        // 12 bytes of header, two 2-byte palette indices and three 4-byte offsets of version 1
        // make 28.
        s->ul(28);
        s->us(0);
        s->us(n);
        // The palette types follow 2n records of 4 bytes each: 10 colours put them at 108. The two
        // zero offsets after it mean that there are no labels.
        s->ul(28 + 8 * uint32_t(n));
        s->ul(0);
        s->ul(0);
        for (uint16_t i = 0; i < n; ++i) record(p[i]);
        // Both palettes keep the same entry order, so one index means the same colour in its light
        // and its dark form.
        for (uint16_t i = 0; i < n; ++i) record(dark_color(p[i]));
        s->ul(1); // usable with a light background
        s->ul(2); // usable with a dark background
    }
    state = StateWritten;
}

void tCpal::recalc()
{
    state = StateRecalculated;
}

void tCpal::prepareColors(int count)
{
    if (palettes.empty()) palettes.emplace_back();
    // Only reserves room; no colour is added and the palette's size stays as it was.
    if (count > 0) palettes.front().reserve(size_t(count));
}

void tCpal::appendColor(COLRcolor const& c)
{
    if (palettes.empty()) palettes.emplace_back();
    palettes.front().push_back(c);
}

// Returns the position in palette 0, adding the colour only when no entry has the same bytes.
unsigned tCpal::addColor(COLRcolor const& c)
{
    unsigned const found = findColor(c);
    if (found != 0xFFFFFFFFu) return found;
    appendColor(c);
    return static_cast<unsigned>(palettes.front().size() - 1);
}

unsigned tCpal::findColor(COLRcolor const& c) const
{
    if (palettes.empty()) return 0xFFFFFFFFu;
    std::vector<COLRcolor> const& p = palettes.front();
    for (size_t i = 0; i < p.size(); ++i)
        if (p[i].sameBytes(c)) return static_cast<unsigned>(i);
    return 0xFFFFFFFFu;
}

int dark_canvas(double v)
{
    // Maps 0..255 onto 255..30 in reverse: black becomes 255, white 30 and 128 becomes 142. The
    // upper limit only matters for a negative v.
    return std::min(255, static_cast<int>(std::round((255.0 - v) * 225.0 / 255.0 + 30.0)));
}

COLRcolor dark_color(COLRcolor const& c)
{
    ts::Color col(c.red / 255.0, c.green / 255.0, c.blue / 255.0, c.alpha / 255.0);
    double h = 0, sat = 0, light = 0, a = 0;
    col.getHSL(h, sat, light, a);
    double const s = 255.0 * sat;
    double const l = 255.0 * light;
    COLRcolor r;
    // Near grey, black or white the hue says little, so each channel is reversed by itself: black
    // turns to 255, 255, 255 and white to 30, 30, 30.
    if (s < 5 || l < 5 || l >= 250) {
        r.red = static_cast<uint8_t>(dark_canvas(c.red));
        r.green = static_cast<uint8_t>(dark_canvas(c.green));
        r.blue = static_cast<uint8_t>(dark_canvas(c.blue));
        r.alpha = c.alpha;
        return r;
    }
    // For real colours only the lightness is reversed; hue and saturation pass through, so a dark
    // blue becomes a light blue.
    double const l2 = dark_canvas(l);
    ts::Color d;
    d.setHue(h / 360.0, sat, l2 / 255.0, c.alpha / 255.0);
    r.red = byteAway(d.r);
    r.green = byteAway(d.g);
    r.blue = byteAway(d.b);
    r.alpha = byteAway(d.a);
    return r;
}

tCpal* cpal_of(FontFile* file, bool load)
{
    return parsed_table<tCpal>(file, "CPAL", load);
}

} // namespace ot

// The CPAL table: colour palettes that COLR layers and paints refer to by entry number.
#pragma once

#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <set>
#include <vector>

namespace ts {
struct Color;
} // namespace ts

namespace ot {

// One palette colour as CPAL stores it, kept red, green, blue, alpha in memory.
struct COLRcolor {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    uint8_t alpha = 0;
    int32_t index = -1; // the palette entry number inside a colour set; -1 when not placed

    COLRcolor() = default;
    COLRcolor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) : red(r), green(g), blue(b), alpha(a) {}
    // Each channel clamped to 0..1 and scaled to a byte, halves upward.
    explicit COLRcolor(ts::Color const& c);

    bool sameBytes(COLRcolor const& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
};

// Orders by the four bytes only, so a set finds a colour whatever index it was given.
struct COLRcolorLess {
    bool operator()(COLRcolor const& a, COLRcolor const& b) const;
};

// Colours gathered while brushes are converted; entry numbers follow first appearance.
using ColorSet = std::set<COLRcolor, COLRcolorLess>;

// The palette entry of the colour in the set, adding it at the end when it is new.
int _append_color(ts::Color const& c, ColorSet& set);
// The set's colours in entry-number order: the palette the converted brushes refer to.
std::vector<COLRcolor> palette_of(ColorSet const& set);

class tCpal : public Table {
public:
    std::vector<std::vector<COLRcolor>> palettes;
    // Writes a second, dark-background palette (version 1); the export pipeline sets it.
    bool darkPalette = false;

    ~tCpal() override = default;

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;

    void prepareColors(int count);
    void appendColor(COLRcolor const& c);
    // The first entry of palette 0 with the same four bytes, appending the colour when none has them.
    unsigned addColor(COLRcolor const& c);
    // The first entry of palette 0 with the same four bytes; 0xFFFFFFFF when there is none.
    unsigned findColor(COLRcolor const& c) const;
};

// The dark-background counterpart of a palette colour.
COLRcolor dark_color(COLRcolor const& c);
// The channel mapping of dark_color: 0 goes to 255, 255 to 30.
int dark_canvas(double v);

// The table of `tag` of a font file as an object of type T: the sfnt table factory knows colour
// tables only as bytes, so a plain table of that tag is replaced by a T over the same bytes.
// Loaded when `load` is set; null when the file has no such table.
template <class T>
T* parsed_table(FontFile* file, char const* tag, bool load)
{
    if (!file) return nullptr;
    auto it = file->findTable(Tag(tag));
    if (it == file->tables.end()) return nullptr;
    auto* t = dynamic_cast<T*>(*it);
    if (!t) {
        Table* plain = *it;
        t = new T;
        t->tag = plain->tag;
        t->offset = plain->offset;
        t->length = plain->length;
        t->checkSum = plain->checkSum;
        t->rawData = plain->rawData;
        t->state = plain->state == Table::StateNew ? int(Table::StateInitialised) : plain->state;
        t->file = file;
        *it = t;
        delete plain;
    }
    if (load) file->loadTheTable(t, true);
    return t;
}

// The CPAL table object of a font file, replacing a plain table of that tag by one that can parse
// it; loaded when `load` is set. Null when the file has no CPAL table.
tCpal* cpal_of(FontFile* file, bool load);

} // namespace ot

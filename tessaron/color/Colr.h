// The COLR table: layered colour glyphs of version 0 and flattened paint graphs of version 1.
#pragma once

#include "tessaron/color/ColrRecords.h"
#include "tessaron/geometry/Component.h"
#include "tessaron/sfnt/Table.h"

#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace ts {
class Glyph;
} // namespace ts

namespace ot {

class Colr1Processor;
class tCpal;

// A version 0 layer: one glyph in one palette colour.
struct COLRcomponent {
    uint32_t glyphID = 0;
    COLRcolor color;
    int32_t paletteIndex = 0; // filled by the writer
};

// A version 1 component: outlines and references to other colour glyphs, one transform, one fill.
struct COLRcomponentV1 {
    std::vector<uint32_t> glyphs;
    // References to colour glyphs: the name is the glyph ID in decimal.
    std::vector<ts::Component> components;
    Affine2x3 transform;
    ColorBrush brush;
};

struct COLRglyph {
    std::vector<COLRcomponent> components;     // bottom layer first
    std::list<COLRcomponentV1> componentsV1;  // bottom first
};

class tColr : public Table {
public:
    std::map<uint32_t, COLRglyph> glyphs;
    uint32_t numLayerRecords = 0;
    Colr1Processor* processor = nullptr; // borrowed: the version 1 builder used when writing

    ~tColr() override = default;

    void init();
    void get(Stream* in) override;
    void put(Stream* out) override;
    void recalc() override;
    // Version 0 records from the colour values of a glyph list (the position is the glyph ID),
    // the layer colours entered in palette 0 of `cpal`.
    void recalcVersion0(std::vector<ts::Glyph*>& list, tCpal* cpal);

private:
    // Palette 0 of CPAL takes the builder's colours, after any entries already there.
    void fillPalette(tCpal* cpal);
    void putVersion1(Stream* s);
};

// The COLR table object of a font file, replacing a plain table of that tag by one that can parse
// it; loaded when `load` is set. Null when the file has no COLR table.
tColr* colr_of(FontFile* file, bool load);

} // namespace ot

// The COLR table: reading of versions 0 and 1, version 0 recalculation from glyph values, writing.
#include "tessaron/color/Colr.h"

#include "tessaron/color/Colr1Processor.h"
#include "tessaron/color/Cpal.h"
#include "tessaron/color/Paint.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <cmath>
#include <ostream>

namespace ot {

namespace {

// A version 0 layer's colour by the version 1 rule: black for the text colour, else palette 0,
// transparent black where the entry does not exist.
COLRcolor layerColor(tCpal const* cpal, unsigned paletteIndex)
{
    // The empty list is tested before front(), which has no element to return then. With 2 entries
    // in palette 0, index 1 gives the second entry and index 2 falls through to transparent black.
    if (!cpal->palettes.empty() && paletteIndex < cpal->palettes.front().size()) {
        COLRcolor c = cpal->palettes.front()[paletteIndex];
        c.index = -1;
        return c;
    }
    if (paletteIndex == 0xFFFF && !cpal->palettes.empty()) return COLRcolor(0, 0, 0, 255);
    return COLRcolor(0, 0, 0, 0);
}

} // namespace

void tColr::init()
{
    state = StateInitialised;
}

void tColr::get(Stream* in)
{
    // A caller's stream alone is not enough: the layer colours are looked up in the CPAL table of
    // the font file.
    if (in && !file) throw Exception(3);
    Stream* s = input(in);
    tCpal* cpal = cpal_of(file, true);
    if (!cpal) throw Exception(31);

    uint32_t const T = offset;
    // The version 0 header takes 2 + 2 + 4 + 4 + 2 = 14 bytes. Version 1 appends five 32-bit
    // offsets, the 20 bytes asked for further down.
    need(0, 14);
    s->seekg(T);
    unsigned const version = s->us();
    unsigned const numBase = s->us();
    uint32_t const baseRecordsOffset = s->ul();
    uint32_t const layerRecordsOffset = s->ul();
    numLayerRecords = s->us();
    uint32_t baseGlyphListOffset = 0;
    uint32_t layerListOffset = 0;
    if (version == 1) {
        need(14, 20);
        baseGlyphListOffset = s->ul();
        layerListOffset = s->ul();
        // The remaining three offsets of the version 1 header, for clip boxes and variation data,
        // are read and dropped.
        s->ul();
        s->ul();
        s->ul();
    }

    // Without base records their offset is not looked at, so a zero there is no error.
    if (numBase > 0) need(baseRecordsOffset, uint64_t(numBase) * 6);
    for (unsigned i = 0; i < numBase; ++i) {
        // The position is set anew for each record, because reading the layers of the previous one
        // has moved the stream.
        s->seekg(T + baseRecordsOffset + 6 * i);
        unsigned const glyphID = s->us();
        unsigned const first = s->us();
        unsigned const count = s->us();
        // The sum is formed in 64 bits: a layer offset near 4294967295 plus 4 * first would wrap
        // around in 32 bits and look like a small, valid position.
        need(uint64_t(layerRecordsOffset) + 4 * uint64_t(first), uint64_t(count) * 4);
        // A glyph ID that occurs in two base records gets the layers of both, the later ones on
        // top.
        COLRglyph& g = glyphs[glyphID];
        g.components.reserve(g.components.size() + count);
        s->seekg(T + layerRecordsOffset + 4 * first);
        for (unsigned k = 0; k < count; ++k) {
            COLRcomponent c;
            c.glyphID = s->us();
            // The colour is resolved here, while the CPAL table is at hand; the palette index from
            // the file is used for this lookup and not kept.
            c.color = layerColor(cpal, s->us());
            c.paletteIndex = 0;
            g.components.push_back(c);
        }
    }

    PaintTable paints(T);
    paints.limit = length;
    if (layerListOffset != 0) {
        need(layerListOffset, 4);
        s->seekg(T + layerListOffset);
        uint32_t const count = s->ul();
        need(uint64_t(layerListOffset) + 4, uint64_t(count) * 4);
        paints.layers.reserve(count);
        // Offsets in the layer list count from the start of that list, so its own offset is added
        // to make them relative to the table. They are all read before the first paint, since
        // reading a paint moves the stream away from the list.
        for (uint32_t i = 0; i < count; ++i) paints.layers.push_back(layerListOffset + s->ul());
        for (uint32_t key : paints.layers) paints.get_paint(key, s);
    }
    // The root offsets are gathered first for the same reason. When a glyph ID is listed twice,
    // the last offset replaces the earlier one.
    std::map<unsigned, uint32_t> roots;
    if (baseGlyphListOffset != 0) {
        need(baseGlyphListOffset, 4);
        s->seekg(T + baseGlyphListOffset);
        uint32_t const count = s->ul();
        need(uint64_t(baseGlyphListOffset) + 4, uint64_t(count) * 6);
        for (uint32_t i = 0; i < count; ++i) {
            unsigned const glyphID = s->us();
            roots[glyphID] = s->ul();
        }
    }
    if (paints.cutOff())
        ts::eLog << "Error (COLR): a layer's paint graph leads back into itself or nests too deeply; it is cut off"
                 << std::endl;
    for (auto const& root : roots) {
        paints.startGlyph();
        uint32_t const key = paints.get_paint(baseGlyphListOffset + root.second, s);
        auto it = paints.paints.find(key);
        std::list<COLRcomponentV1> output, pending;
        bool const ok = paints.decode(it == paints.paints.end() ? nullptr : it->second, output, pending);
        if (paints.cutOff())
            ts::eLog << "Error (COLR): the paint graph of glyph " << root.first << " is cut off" << std::endl;
        // A graph that cannot be decoded leaves the glyph as it was: version 0 layers read above
        // stay, and no empty entry is created.
        if (!ok) continue;
        COLRglyph& g = glyphs[root.first];
        // A decoded version 1 graph replaces the version 0 layers of the same glyph, so the two
        // are not held side by side.
        g.components.clear();
        g.componentsV1 = output;
    }
    state = StateLoaded;
}

void tColr::recalc()
{
    // With a version 1 builder attached, only the palette is filled here, and the builder must
    // have been recalculated before, as its colour list is empty until then. Without one, the
    // glyph entries are built anew from the glyph list; if there is no list, the table ends up
    // empty.
    tCpal* cpal = cpal_of(file, false);
    if (!cpal && file) {
        cpal = new tCpal;
        cpal->tag = Tag("CPAL");
        cpal->init();
        file->addTable(cpal);
    }
    if (processor) {
        fillPalette(cpal);
    } else {
        glyphs.clear();
        numLayerRecords = 0;
        std::vector<ts::Glyph*>* list = file ? file->glyphs() : nullptr;
        if (list) recalcVersion0(*list, cpal);
    }
    state = StateRecalculated;
}

void tColr::recalcVersion0(std::vector<ts::Glyph*>& list, tCpal* cpal)
{
    // A missing value is stored in the glyph as 0, so this lookup changes the glyph. Fractions are
    // cut towards zero, and what is not finite or reaches 9e18 gives 0, which keeps the cast to 64
    // bits defined.
    auto intValue = [](ts::Glyph* g, char const* name) {
        auto it = g->values.find(name);
        if (it == g->values.end()) {
            g->values[name] = 0;
            return int64_t(0);
        }
        double const v = std::trunc(it->second);
        return std::isfinite(v) && std::fabs(v) < 9e18 ? static_cast<int64_t>(v) : int64_t(0);
    };
    size_t const n = list.size();
    for (size_t i = 0; i < n; ++i) {
        ts::Glyph* g = list[i];
        if (!g || !g->values.count("color_index")) continue;
        int64_t const first = intValue(g, "color_index");
        int64_t const count = intValue(g, "color_count");
        // The entry is made even when the count is zero or missing; put() then writes a base
        // record with no layers.
        COLRglyph& entry = glyphs[static_cast<uint32_t>(i)];
        // A negative or huge count names no more layers than there are glyphs.
        if (count > 0) entry.components.reserve(size_t(std::min<int64_t>(count, int64_t(n))));
        for (int64_t k = 0; k < count; ++k) {
            // The layers are consecutive glyphs of the list. An index of 5 with a count of 3 takes
            // glyphs 5, 6 and 7; in a list of 7 glyphs it stops after 6. A negative start stops at
            // once.
            int64_t const f = first + k;
            if (f < 0 || f >= int64_t(n)) break;
            ts::Glyph* layer = list[size_t(f)];
            if (!layer) continue;
            // Colour values wrap instead of being clamped: 256 becomes 0 and -1 becomes 255.
            auto byte = [&](char const* name) { return static_cast<uint8_t>(intValue(layer, name) & 0xFF); };
            COLRcolor c(byte("color_r"), byte("color_g"), byte("color_b"), byte("color_a"));
            COLRcomponent comp;
            comp.glyphID = static_cast<uint32_t>(f);
            comp.color = COLRcolor(0, 0, 0, 0);
            comp.paletteIndex = static_cast<int32_t>(cpal ? cpal->addColor(c) : 0);
            entry.components.push_back(comp);
            // This total must stay equal to the number of components in all entries, since put()
            // writes it as the length of the layer array.
            ++numLayerRecords;
        }
    }
}

void tColr::put(Stream* out)
{
    Stream* s = output(out);
    if (processor) {
        putVersion1(s);
        state = StateWritten;
        return;
    }
    // The base records follow the 14-byte header and the layers follow them, so 2 glyphs put the
    // layers at 26. The map yields ascending glyph IDs, the order the format demands for
    // searching.
    uint16_t const numBase = static_cast<uint16_t>(glyphs.size());
    s->us(0);
    s->us(numBase);
    s->ul(14);
    s->ul(14 + 6 * uint32_t(numBase));
    s->us(static_cast<uint16_t>(numLayerRecords));
    // Index of a glyph's first layer in the common array. It is right only as long as the loop
    // writing the layers visits the glyphs in the same order as this one.
    uint32_t first = 0;
    for (auto const& g : glyphs) {
        s->us(static_cast<uint16_t>(g.first));
        s->us(static_cast<uint16_t>(first));
        s->us(static_cast<uint16_t>(g.second.components.size()));
        first += static_cast<uint32_t>(g.second.components.size());
    }
    for (auto const& g : glyphs)
        for (COLRcomponent const& c : g.second.components) {
            s->us(static_cast<uint16_t>(c.glyphID));
            s->us(static_cast<uint16_t>(c.paletteIndex));
        }
    state = StateWritten;
}

void tColr::fillPalette(tCpal* cpal)
{
    if (!cpal) return;
    std::vector<ts::Color> const& colors = processor->colors();
    cpal->prepareColors(static_cast<int>(colors.size()));
    // The negated test also catches NaN, which becomes 0. A value of 0.5 gives 127.5 and is
    // rounded to 128.
    auto byte = [](double x) -> uint8_t {
        if (!(x >= 0)) return 0;
        if (x > 1) return 255;
        return static_cast<uint8_t>(std::round(x * 255.0));
    };
    for (ts::Color const& c : colors) cpal->appendColor(COLRcolor(byte(c.r), byte(c.g), byte(c.b), byte(c.a)));
}

void tColr::putVersion1(Stream* s)
{
    processor->put(s);
}

tColr* colr_of(FontFile* file, bool load)
{
    return parsed_table<tColr>(file, "COLR", load);
}

} // namespace ot

// The embedded bitmap data table ("EBDT", or "CBDT" for colour strikes): the strikes' images.
#include "tessaron/bitmap/Ebdt.h"

#include "tessaron/bitmap/Eblc.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace ot {

// Keeps the strikes' images and moves them between font data, glyph layers and output. Reading and
// writing both go through the companion location table, whose size records tell where each image
// lies. That table's subtables point at pictures owned by the strikes here, so once the strikes
// are rebuilt its recalc has to run before put.
tEbdt::tEbdt()
{
    tag = Tag("EBDT");
    init();
}

void tEbdt::init()
{
    state = StateInitialised;
}

// The partner follows from this table's own tag. A missing file, a missing table and one of
// another type all end in the exception, so callers use the result unchecked.
tEblc* tEbdt::companion(bool load)
{
    Table* t = file ? file->getTable(Tag(tag.compare("EBDT") ? "EBLC" : "CBLC"), load) : nullptr;
    auto* eblc = dynamic_cast<tEblc*>(t);
    if (!eblc) throw Exception(32);
    return eblc;
}

void tEbdt::get(Stream* in)
{
    if (in && !file) throw Exception(3);
    Stream& s = *input(in);
    tEblc* eblc = companion(true);
    // Seeks only after the companion is loaded, since that load may move the same stream.
    s.seekg(offset);
    s.ul(); // any version is read the same way
    strikes.clear();
    for (BitmapSizeTable const& size : eblc->sizeTables) strikes.emplace_back(size, &s, offset);
    // With equal sizes ordered by depth, findPPM returns the one with the lowest bit depth.
    strikes.sort([](BitmapTable const& a, BitmapTable const& b) {
        return a.ppem != b.ppem ? a.ppem < b.ppem : a.bitDepth < b.bitDepth;
    });
    state = StateLoaded;
}

void tEbdt::recalc()
{
    // Offsets and encoding are worked out in the location table's recalc, so only the state
    // changes here.
    state = StateRecalculated;
}

void tEbdt::put(Stream* out)
{
    // A table nobody read goes out as the bytes it came with.
    if (state == StateInFile) return Table::put(out);
    Stream& s = *output(out);
    tEblc* eblc = companion(false);
    s.ul(bitmapTableVersion(tag));
    // Images go out back to back in subtable order. The first lands at offset 4, behind the
    // version, which is where tEblc::recalc starts counting.
    for (BitmapSizeTable const& size : eblc->sizeTables)
        for (IndexSubTableArray const& sub : size.subTables)
            for (BitmapPicture const* p : sub.pictures) p->put(&s, sub.imageFormat);
    state = StateWritten;
}

BitmapTable* tEbdt::findPPM(int ppem)
{
    for (BitmapTable& b : strikes)
        if (b.ppem == ppem) return &b;
    return nullptr;
}

bool tEbdt::hasPPM(int ppem)
{
    return findPPM(ppem) != nullptr;
}

void tEbdt::prepareBitmaps(ts::Style* style)
{
    std::vector<ts::Glyph*>* list = file ? file->glyphList() : nullptr;
    strikes.clear();
    if (!list || list->empty()) return;
    double const upm = style && style->metrics.upm > 0 ? style->metrics.upm : 1000;
    for (size_t g = 0; g < list->size(); ++g) {
        ts::Glyph* glyph = (*list)[g];
        ts::TessaronData* data = glyph ? glyph->tsData() : nullptr;
        if (!data) continue;
        for (ts::Layer const& layer : data->layers) {
            if (layer.name == "bw" || layer.shapes.empty()) continue;
            ts::Shape const& shape = layer.shapes.front();
            if (shape.picture.empty() || layer.name.compare(0, 4, "ppm.") != 0) continue;
            // A name without a number after the prefix gives 0 and is skipped below.
            int const ppem = std::atoi(layer.name.c_str() + 4);
            if (ppem == 0) continue;
            // Font units to pixels: at 20 ppem and 1000 units per em the factor is 0.02, so an
            // advance of 600 becomes 12.
            double const m = ppem / upm;
            BitmapTable* strike = findPPM(ppem);
            if (!strike) {
                strikes.emplace_back(ppem, style, 17);
                // The pointer holds because a std::list does not move its elements.
                strike = &strikes.back();
            }
            // One picture per glyph and strike: "ppm.20" and "ppm.020" name the same size.
            bool const taken = std::any_of(strike->pictures.begin(), strike->pictures.end(),
                                           [&](BitmapPicture const& p) { return p.glyphIndex == g; });
            // The first matching layer wins.
            if (taken) continue;
            strike->pictures.emplace_back();
            BitmapPicture& p = strike->pictures.back();
            p.bitmap.copy(shape.picture);
            p.glyphIndex = uint16_t(g);
            double const advance = std::max(glyph->layerAdvanceWidth(std::string()), 0.0);
            p.advance = uint16_t(roundHalfAway(advance * m));
            // The metrics are single bytes. A width of 300 is stored as 255, where a bare cast
            // would leave 44.
            p.metrics.height = uint8_t(std::min<uint32_t>(p.bitmap.height, 255));
            p.metrics.width = uint8_t(std::min<uint32_t>(p.bitmap.width, 255));
            p.metrics.horiBearingX = clampByte(shape.matrix.xOffset * m);
            p.metrics.horiBearingY = clampByte(shape.matrix.yOffset * m);
            // The full advance stays in p.advance; only this copy is capped.
            p.metrics.horiAdvance = uint8_t(p.advance < 256 ? p.advance : 255);
        }
    }
}

} // namespace ot

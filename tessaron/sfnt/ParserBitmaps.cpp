// Reader steps of embedded colour bitmaps: the glyph set of a font with no outlines, and one
// picture layer per strike.
#include "tessaron/sfnt/Parser.h"

#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Maxp.h"

#include <algorithm>
#include <cstdio>

namespace ot {

namespace {

// Null stands for a table of another type as well as one with no strikes, so callers need a single
// test.
tEbdt* colourStrikes(FontFile& file)
{
    auto* cbdt = dynamic_cast<tEbdt*>(file.getTable(Tag("CBDT"), true));
    return cbdt && !cbdt->strikes.empty() ? cbdt : nullptr;
}

} // namespace

// Creates the glyph list from the pictures' indexes, then fills the gaps with named placeholders.
// It needs head_ to be set; without maxp_ the count is 0 and the list stays empty.
void Parser::bitmapGlyphs(FontFile& file)
{
    tEbdt* cbdt = file.hasTable(Tag("CBDT")) ? colourStrikes(file) : nullptr;
    if (!cbdt) throw Exception(file.cff == FontFile::Cff ? 18 : 17);
    size_t const count = maxp_ ? maxp_->numGlyphs : 0;
    double const upm = head_->unitsPerEm;
    glyphs_.assign(count, nullptr);
    for (BitmapTable const& strike : cbdt->strikes) {
        // Pixels to font units: 2048 units at 128 ppem give 16, so an advance of 100 pixels
        // becomes 1600. A ppem of 0 gives scale 0 instead of a division by zero.
        double const scale = strike.ppem ? upm / strike.ppem : 0;
        for (BitmapPicture const& p : strike.pictures) {
            // The first strike holding a glyph sets its advance; later strikes don't replace it.
            // Indexes past the count are skipped here, while bitmapLayers throws on them.
            if (p.glyphIndex >= count || glyphs_[p.glyphIndex]) continue;
            auto* g = new ts::Glyph;
            g->index = p.glyphIndex;
            g->advanceWidth = std::max(0.0, p.advance * scale);
            glyphs_[p.glyphIndex] = g;
        }
    }
    // Whole units: 1000 gives 250. Only slots 0 and 3 take this width, and only when no strike has
    // a picture for them.
    int const quarter = int(upm) / 4;
    for (size_t i = 0; i < count; ++i) {
        if (glyphs_[i]) continue;
        auto* g = new ts::Glyph;
        g->index = int(i);
        static char const* const fixed[] = {".notdef", "NULL", "CR", "space"};
        if (i < 4) {
            g->setName(fixed[i]);
        } else {
            char buf[32];
            std::snprintf(buf, sizeof buf, "_%d", int(i));
            g->setName(buf);
        }
        if (i == 0 || i == 3) g->advanceWidth = quarter;
        glyphs_[i] = g;
    }
}

// Adds one hidden layer per picture to glyphs that must already be in glyphs_, so a glyph found in
// three strikes gets three layers. A font without usable strikes is left unchanged.
void Parser::bitmapLayers(FontFile& file)
{
    if (!file.hasTable(Tag("CBDT"))) return;
    tEbdt* cbdt = colourStrikes(file);
    if (!cbdt) return;
    double const upm = head_->unitsPerEm;
    for (BitmapTable const& strike : cbdt->strikes) {
        double const s = strike.ppem ? upm / strike.ppem : 0;
        char name[32];
        std::snprintf(name, sizeof name, "ppm.%d", strike.ppem);
        for (BitmapPicture const& p : strike.pictures) {
            // Glyph indexes of the strike are the file's; the vector was rebuilt in font order.
            if (p.glyphIndex >= glyphs_.size()) throw Exception(1);
            ts::Glyph* g = glyphs_[p.glyphIndex];
            if (!g) continue;
            ts::TessaronData* d = g->tsDataCreate();
            d->layers.emplace_back(name);
            ts::Layer& layer = d->layers.back();
            layer.visible = false;
            layer.shapes.emplace_back();
            ts::Shape& shape = layer.shapes.back();
            shape.picture.copy(p.bitmap);
            // The negative y scale turns the picture over, as bitmap rows run down and font units
            // run up. With 1000 units and 100 ppem, s is 10, and a horiBearingY of 90 puts the top
            // edge at 900.
            shape.matrix = ts::Matrix(s, 0, 0, -s, p.metrics.horiBearingX * s, p.metrics.horiBearingY * s);
            d->updated();
        }
    }
}

} // namespace ot

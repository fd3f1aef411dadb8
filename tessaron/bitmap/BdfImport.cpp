// Opening a BDF file as a font of the font-data model.
#include "tessaron/bitmap/BdfImport.h"

#include "tessaron/bitmap/BdfFont.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/curves/PixelTracer.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/support/FileSystem.h"

#include <cmath>

namespace io {

namespace {

// Converts a parsed bitmap font into the outline model: names and metrics go to the package's
// style, and each glyph becomes a new model glyph with a traced layer. One scale factor, from
// pixels to 1000 units per point size, applies to metrics, advances and contours alike, so they
// stay in proportion. Values are rounded half away from zero, which treats heights above and below
// the baseline alike.
double roundAway(double v) {
    return v < 0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5);
}

} // namespace

// The package must already have a style and a font, as both are dereferenced unchecked.
void fillFromBDF(const SBmpFont& bdf, ts::Package& package) {
    ts::Style& style = *package.style;
    ts::Font& font = *package.font;
    // Fonts without a FAMILY_NAME property fall back to the text of the FONT line.
    style.names.tfn = bdf.familyName.empty() ? bdf.fontName : bdf.familyName;
    style.names.weight = bdf.weightName;
    style.names.width = bdf.widthName;
    if (bdf.slant == "I") {
        style.names.tsn = "Italic";
        style.flags.italic = true;
    } else if (bdf.slant == "R") {
        style.names.tsn = "Plain";
    }
    double scale = 1.0;
    // Point size 12 gives a scale of 83.33, so an ascent of 10 becomes 833. Without a usable size
    // one pixel is one unit, and the style's metrics stay untouched.
    if (bdf.pointSize >= 1) {
        scale = 1000.0 / bdf.pointSize;
        style.metrics.ascender = roundAway(bdf.ascent * scale);
        style.metrics.descender = roundAway(bdf.descent * scale);
        style.metrics.underlinePosition = roundAway(bdf.underlinePosition * scale);
        style.metrics.underlineThickness = roundAway(bdf.underlineThickness * scale);
        style.metrics.capsHeight = roundAway(bdf.capHeight * scale);
        style.metrics.xHeight = roundAway(bdf.xHeight * scale);
    }
    for (const SGlyph& g : bdf.glyphs) {
        std::string name;
        const int code = g.getUnicodeName(name);
        ts::Glyph* glyph = new ts::Glyph;
        glyph->setName(name);
        // 0 and -1 mean that no character is known; such a glyph is added without a Unicode value.
        if (code != 0 && code != -1)
            glyph->addUnicode(unsigned(code));
        glyph->advanceWidth = roundAway(g.advanceWidth * scale);
        ts::Layer* layer = glyph->tsDataCreate()->layerStrict("Regular", true);
        const std::vector<unsigned char> bits = g.pixels();
        if (!bits.empty()) {
            layer->shapes.emplace_back();
            // Pixel rows run top down from the top of the box; the model's y grows upwards.
            CPixelTracer tracer(bits.data(), g.width, g.height, int(g.bytesPerRow));
            // The negative y scale flips the rows. For yOffset -2 and height 10 the shift is -8,
            // the box top lying 8 pixels above the baseline.
            tracer.trace(&layer->shapes.back(), scale, -scale, g.xOffset, short(-(g.yOffset + g.height)));
            // A blank bitmap, such as a space, traces to nothing, and its empty shape is removed
            // again.
            if (layer->shapes.back().contours.empty())
                layer->shapes.pop_back();
        }
        // A glyph the font does not accept still belongs to this loop and must be freed here.
        if (!font.addGlyph(glyph))
            delete glyph;
    }
}

} // namespace io

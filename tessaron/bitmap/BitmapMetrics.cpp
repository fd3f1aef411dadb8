// The small records of the embedded bitmap tables: line metrics of a strike and glyph metrics.
#include "tessaron/bitmap/BitmapMetrics.h"

#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Stream.h"

#include <cmath>

namespace ot {

// Scales a style's metrics to the pixels of a strike and moves the fixed-size metrics records to
// and from the stream. Style values pass through rounding and clamping to fit signed bytes. The
// records are read and written one byte at a time, so the order of fields in each reader and
// writer is the binary layout, and matching pairs must change together.
double roundHalfAway(double v)
{
    return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5);
}

int8_t clampByte(double v)
{
    // Limits are checked on the double, before the cast, because converting an out-of-range double
    // to int8_t is undefined. So 2.5 gives 3, -2.5 gives -3 and 200 gives 127.
    double r = roundHalfAway(v);
    if (!(r >= -128)) return -128; // NaN lands here too
    if (r > 127) return 127;
    return int8_t(r);
}

LineMetrics::LineMetrics(ts::Style* style, int ppem)
{
    if (!style) return;
    double const upm = style->metrics.upm;
    // At 16 ppem and 1000 units per em the factor is 0.016: ascender 800 becomes 12.8, stored as
    // 13, and descender -200 becomes 3. A zero upm gives zeros instead of a division by zero.
    double const m = upm != 0 ? ppem / upm : 0;
    ascender = clampByte(style->metrics.ascender * m);
    // The style's descender lies below the baseline; the strike stores its distance.
    double const d = -roundHalfAway(style->metrics.descender * m);
    descender = clampByte(d);
    double const angle = style->metrics.italicAngle;
    if (angle != 0) {
        double const rad = angle * M_PI / 180.0;
        // Truncation matters for small angles: at 1 degree the cosine gives 127.98, which rounding
        // would lift to 128, past a signed byte.
        caretSlopeNumerator = int8_t(std::trunc(std::sin(rad) * 128));
        caretSlopeDenominator = int8_t(std::trunc(std::cos(rad) * 128));
        caretOffset = clampByte(style->metrics.caretOffset);
    }
}

void LineMetrics::put(Stream* out) const
{
    // The cast lets widthMax share the list's type; going back to uint8_t restores its bits, so
    // 200 is still written as 200.
    for (int8_t v : {ascender, descender, int8_t(widthMax), caretSlopeNumerator, caretSlopeDenominator, caretOffset,
                     minOriginSB, minAdvanceSB, maxBeforeBL, minAfterBL, pad1, pad2})
        out->b(uint8_t(v));
}

void loadLineMetrics(LineMetrics& m, Stream* in)
{
    m.ascender = int8_t(in->b());
    m.descender = int8_t(in->b());
    m.widthMax = in->b();
    m.caretSlopeNumerator = int8_t(in->b());
    m.caretSlopeDenominator = int8_t(in->b());
    m.caretOffset = int8_t(in->b());
    m.minOriginSB = int8_t(in->b());
    m.minAdvanceSB = int8_t(in->b());
    m.maxBeforeBL = int8_t(in->b());
    m.minAfterBL = int8_t(in->b());
    m.pad1 = int8_t(in->b());
    m.pad2 = int8_t(in->b());
}

void BigGlyphMetrics::get(Stream& in)
{
    // Eight bytes, with sizes and advances unsigned and bearings signed.
    height = in.b();
    width = in.b();
    horiBearingX = int8_t(in.b());
    horiBearingY = int8_t(in.b());
    horiAdvance = in.b();
    vertBearingX = int8_t(in.b());
    vertBearingY = int8_t(in.b());
    vertAdvance = in.b();
}

void BigGlyphMetrics::put(Stream* out) const
{
    for (uint8_t v : {height, width, uint8_t(horiBearingX), uint8_t(horiBearingY), horiAdvance, uint8_t(vertBearingX),
                      uint8_t(vertBearingY), vertAdvance})
        out->b(v);
}

void SmallGlyphMetrics::put(Stream* out) const
{
    // Five bytes, the same fields and order as the start of the big record.
    for (uint8_t v : {height, width, uint8_t(bearingX), uint8_t(bearingY), advance}) out->b(v);
}

} // namespace ot

// The small records of the embedded bitmap tables: line metrics of a strike and glyph metrics.
#pragma once

#include <cstdint>

namespace ts {
class Style;
}

namespace ot {

class Stream;

class LineMetrics {
public:
    int8_t ascender = 0;
    int8_t descender = 0;
    uint8_t widthMax = 0;
    int8_t caretSlopeNumerator = 0;
    int8_t caretSlopeDenominator = 0;
    int8_t caretOffset = 0;
    int8_t minOriginSB = 0;
    int8_t minAdvanceSB = 0;
    int8_t maxBeforeBL = 0;
    int8_t minAfterBL = 0;
    int8_t pad1 = 0;
    int8_t pad2 = 0;

    LineMetrics() = default;
    // The metrics of a strike of `ppem` pixels; all zero without a style.
    LineMetrics(ts::Style* style, int ppem);

    void put(Stream* out) const;
};

class BigGlyphMetrics {
public:
    uint8_t height = 0;
    uint8_t width = 0;
    int8_t horiBearingX = 0;
    int8_t horiBearingY = 0;
    uint8_t horiAdvance = 0;
    int8_t vertBearingX = 0;
    int8_t vertBearingY = 0;
    uint8_t vertAdvance = 0;

    void get(Stream& in);
    void put(Stream* out) const;
};

class SmallGlyphMetrics {
public:
    uint8_t height = 0;
    uint8_t width = 0;
    int8_t bearingX = 0;
    int8_t bearingY = 0;
    uint8_t advance = 0;

    SmallGlyphMetrics() = default;
    explicit SmallGlyphMetrics(BigGlyphMetrics const& m)
        : height(m.height), width(m.width), bearingX(m.horiBearingX), bearingY(m.horiBearingY), advance(m.horiAdvance)
    {
    }

    void put(Stream* out) const;
};

struct CodeOffsetPair {
    uint16_t glyphCode = 0;
    uint16_t offset = 0;
};

// Reads the 12 bytes of one line-metrics record.
void loadLineMetrics(LineMetrics& m, Stream* in);

// Half away from zero, then limited to a signed byte.
int8_t clampByte(double v);
double roundHalfAway(double v);

} // namespace ot

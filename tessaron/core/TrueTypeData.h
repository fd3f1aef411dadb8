// The TrueType record of a glyph: points, contour ends, metrics and hinting data as found or to be written.
#pragma once

#include "tessaron/core/GlyphData.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace ts {

class Glyph;
class Transfer;

struct TrueTypePoint {
    enum : uint8_t {
        onCurve = 0x01,
        xShort = 0x02,
        yShort = 0x04,
        repeat = 0x08,
        xSame = 0x10,
        ySame = 0x20,
        touched = 0x40,
        cubic = 0x80, // an off-curve point that is a cubic control point
    };
    int16_t x = 0;
    int16_t y = 0;
    uint8_t flags = 0;
};

class TrueTypeData : public GlyphData {
public:
    enum State { sEmpty = 0, sValid = 1, sDecomposed = 2 };

    int state = sEmpty;
    uint16_t advanceWidth = 0;
    int16_t leftSideBearing = 0;
    uint16_t advanceHeight = 0;
    int16_t topSideBearing = 0;
    int16_t xMin = 0;
    int16_t yMin = 0;
    int16_t xMax = 0;
    int16_t yMax = 0;
    std::vector<uint16_t> endpoint;
    std::vector<TrueTypePoint> points;
    std::map<std::string, int> pointsMap;
    std::vector<char> instructions;
    uint8_t yPels = 1;
    std::map<int, int> hdmx; // pixel size to device width, as the TrueType reader and writer use it

    TrueTypeData() = default;
    TrueTypeData(const TrueTypeData&) = default;

    void init(bool all);
    void clearImports();
    void updateBoundingBox();

    bool valid() const { return state == sValid || state == sDecomposed; }
    bool empty() const { return state == sEmpty || endpoint.empty(); }
    int xExtent() const { return int16_t(xMax + leftSideBearing - xMin); }
    int yExtent() const { return int16_t(yMax + topSideBearing - yMin); }
    int rightSideBearing() const { return int16_t(advanceWidth - leftSideBearing - xMax + xMin); }
    int bottomSideBearing() const { return int16_t(advanceHeight - topSideBearing - yMax + yMin); }

    TrueTypeData* copy() const override { return new TrueTypeData(*this); }
    GlyphDataType getType() const override { return dtTrueType; }
    bool hasBody(bool) const override { return state == sValid && !points.empty(); }
    Rect boundingBox(const GlyphsR& glyphs, const Matrix& m, bool prepareExport, bool withNonSpacing) override;
    TessaronData* getTessaronData() override;
    // The points as they are, one contour per end point; the glyph, when given, supplies the hints.
    void send_contour(Transfer& t, const Glyph* glyph) const;
};

} // namespace ts

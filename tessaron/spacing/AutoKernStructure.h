// The measurements of one glyph that automatic kerning of many pairs reuses, so that each glyph
// is rasterised and profiled once.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/raster/Raster.h"
#include "tessaron/raster/StatBitmap.h"
#include "tessaron/spacing/AdobeNewkernGlyphData.h"
#include "tessaron/spacing/PncZonesMaker.h"

#include <memory>

namespace ts {

class AutoKernStructure {
public:
    enum Parts : unsigned { AdobeData = 1, Zones = 2, Straightened = 4 };

    StatBitmap profile;
    AdobeNewkernGlyphData adobeData;
    BBox box;
    const Glyph* glyph = nullptr;
    std::unique_ptr<PncZonesMaker> zones;

    AutoKernStructure() = default;
    AutoKernStructure(const AutoKernStructure&) = delete;
    AutoKernStructure& operator=(const AutoKernStructure&) = delete;

    // Measures with a rasteriser of the structure's own, so structures of different glyphs can
    // be filled on different threads. False for a null glyph or one without ink.
    bool assign(const Glyph* glyph, const Package* package, int resolution, unsigned parts);

private:
    Bitmap bitmap_; // the profile points into it
};

} // namespace ts

// Glyphs on one-bit bitmaps at a chosen resolution, to measure their white space: the bitmaps
// are never drawn.
#pragma once

#include "tessaron/core/Bitmap.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/raster/ScanlineRasterizer.h"
#include "tessaron/raster/SpaceData.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ts {

class Glyph;
class Package;
class Shape;
class StatBitmap;

// A box in pixels; a fresh one is (0, 0, -1, -1).
struct BBox {
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;
};

class Raster {
public:
    // One outline point in 1/64 pixel.
    struct RenderPoint {
        enum : uint8_t { On = 0x01, Off = 0x02, First = 0x10 };
        int x = 0;
        int y = 0;
        uint8_t flags = 0;
    };

    double averageWidth = 0;
    double defaultGap = 0;
    SpaceData gaps;
    int adobeResolution = 0;
    int unitsPerEm = 1000;

    // Each rasteriser has its own scan converter and pool, so rasterisers on different threads
    // never share working state.
    static constexpr long kPoolCells = 32768;
    static constexpr long kPoolSize = 65536;
    bool buffersInitialized = false;

    Raster();
    void initBuffers();

    // Writes the glyph's bitmap, row 0 the lowest, and its box in pixels. A glyph without outline
    // data leaves the box as it was.
    void rasterize(const Glyph* glyph, const Package* package, int ppm, BBox& box, Bitmap& bitmap,
                   bool withNonSpacing);
    // Components first, then the closed contours of the active layer's shapes.
    void renderGlyph(const Glyph* glyph, const Package* package, const Matrix& matrix, std::vector<RenderPoint>& points,
                     bool withNonSpacing);
    static void addRenderShape(const Shape& shape, const Matrix& matrix, std::vector<RenderPoint>& points);
    static void addRenderPoint(const RenderPoint& point, std::vector<RenderPoint>& points);

    // Reference gaps from the glyphs "u", "n" and "H"; returns the general gap.
    double whiteSpace(const Package* package, SpaceData& out);
    double getKerningGap(const Glyph* left, const Glyph* right) const;
    double getKerningGap(bool leftUpper, bool leftLower, bool rightUpper, bool rightLower) const;
    // Kerning of a pair from the white between the two glyphs' ink at 100 pixels per em.
    double autoKerningOV(const Glyph* left, const Glyph* right, const Package* package,
                         const Options::AutokerningOptions& options);
    double autoKerningOV_action(const StatBitmap& leftProfile, const BBox& leftBox, const StatBitmap& rightProfile,
                                const BBox& rightBox, const Glyph* left, const Glyph* right, const Package* package,
                                const Options::AutokerningOptions& options);
    // Side bearings from the white area of the glyph at 500 pixels per em; the outputs are written
    // only when the glyph has ink.
    bool autoMetrics(double& lsb, double& rsb, double& advance, const Glyph* glyph, const Package* package,
                     const Options::AutometricsOptions& options);
    bool autoMetricsBitmap(double& lsb, double& rsb, double& advance, const Glyph* glyph, const Package* package,
                           const BBox& box, const Bitmap& bitmap, const Options::AutometricsOptions& options);
    // Ink density of "m" in thousandths.
    double weight(const Package* package, int ppm);
    // The closest horizontal approach of the two glyphs set side by side without kerning.
    bool getMinDist(double& distance, const Glyph* left, const Glyph* right, const Package* package, int ppm);
    bool getMinDist(double& distance, const StatBitmap& leftProfile, const BBox& leftBox,
                    const StatBitmap& rightProfile, const BBox& rightBox, const Glyph* left, const Glyph* right,
                    const Package* package, int ppm);
    // Mean differences of the left and of the right profiles at 300 pixels per em.
    static bool getOpticalDifference(const Package* package, const Glyph* a, const Glyph* b, double& left,
                                     double& right);
    static bool getOpticalDifference(const Package* package, const StatBitmap& a, const Glyph* b, double& left,
                                     double& right);

private:
    std::unique_ptr<int64_t[]> rasterBuffer_;
    OvRasterizer rasterizer_;
    void renderGlyph(const Glyph* glyph, const Package* package, const Matrix& matrix, std::vector<RenderPoint>& points,
                     bool withNonSpacing, int depth);
};

} // namespace ts

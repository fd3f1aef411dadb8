// Glyphs on one-bit bitmaps at a chosen resolution, to measure their white space: the bitmaps
// are never drawn.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Options.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/raster/SPNormStruct.h"
#include "tessaron/raster/ScanlineRasterizer.h"
#include "tessaron/raster/SpaceData.h"

#include <cstdint>
#include <functional>
#include <istream>
#include <list>
#include <memory>
#include <string>
#include <vector>

class PncZonesMaker;

namespace ts {

class AdobeNewkernGlyphData;
class AutoKernStructure;
class Glyph;
class Kerning;
class Package;
class Shape;
class StatBitmap;
struct MetricsClass;
struct Pair;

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
    SPNormStruct norm;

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

    // The correlation method: the average white between the facing sides over the core rows,
    // against the white "o" and "O" leave between two copies of themselves.
    double autoKerningAdobe(const Glyph* left, const Glyph* right, const Package* package,
                            const Options::AutokerningOptions& options);
    double autoKerningAdobe_action(const AdobeNewkernGlyphData& left, const AdobeNewkernGlyphData& right,
                                   const Glyph* leftGlyph, const Glyph* rightGlyph, const Package* package,
                                   const Options::AutokerningOptions& options);
    void initAdobeKerning(const Package* package, int resolution);

    // The correlation method when the options ask for it, else 0.6 of the zones method and 0.4
    // of the bitmap method.
    double autoKerning(const Glyph* left, const Glyph* right, const Package* package,
                       const Options::AutokerningOptions& options);
    double autoKerningPnc(const Glyph* left, const Glyph* right, const Package* package,
                          const Options::AutokerningOptions& options);
    double autoKerningPnc_action(const PncZonesMaker& leftZones, const PncZonesMaker& rightZones, const Glyph* left,
                                 const Glyph* right, const Package* package,
                                 const Options::AutokerningOptions& options);
    double autoKerningCombo(const AutoKernStructure* left, const AutoKernStructure* right, const Package* package,
                            const Options::AutokerningOptions& options);

    // Classes of glyphs whose left (or right) side profiles are the same. The callback gets (1, 100)
    // before measuring and (0, percent) while measuring; true from the latter stops.
    using Progress = std::function<bool(int, int)>;
    void buildKerningClasses(std::list<MetricsClass>& classes, const Package* package,
                             const std::list<Glyph*>& glyphs, int scale, bool sides, bool combined,
                             bool referenceGlyphs, bool byScript, const Progress& progress);

    // Pairs from text: "KPX left right", or a word of exactly two characters.
    static unsigned parsePairList(std::istream* in, std::list<Pair>& pairs);
    // The pair's value with kind 0 none, 1 glyph pair outside any class pair, 2 given by the class
    // pair, 3 an exception to it.
    static double getKerningValue(const Kerning& kerning, const std::list<MetricsClass>& classes,
                                  const std::list<Pair>& pairs, const std::string& left, const std::string& right,
                                  int& kind);
    // Rewrites the kerning as glyph pairs plus class pairs (names ":class") in the pair list.
    static void compactKerning(Kerning& kerning, const std::list<MetricsClass>& classes, std::list<Pair>& pairs);
    // Glyph pairs the kerning and the class pairs stand for together.
    static unsigned countFlatKerning(const Kerning& kerning, const std::list<MetricsClass>& classes,
                                     const std::list<Pair>& pairs);

private:
    std::unique_ptr<int64_t[]> rasterBuffer_;
    OvRasterizer rasterizer_;
    void renderGlyph(const Glyph* glyph, const Package* package, const Matrix& matrix, std::vector<RenderPoint>& points,
                     bool withNonSpacing, int depth);
};

} // namespace ts

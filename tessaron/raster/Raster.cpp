// Rendering glyphs of a package into measuring bitmaps.
#include "tessaron/raster/Raster.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/geometry/Tolerance.h"
#include "tessaron/raster/RasterRender.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace ts {

namespace {

// Components nest only so deep; a chain that leads back to a glyph being rendered stops here.
constexpr int kComponentDepth = 16;
constexpr int kLargestBox = 10000;

} // namespace

Raster::Raster()
{
    initBuffers();
}

// May be called again: the pool is allocated once, zeroed, and only the rasterizer is set up anew
// on it.
void Raster::initBuffers()
{
    if (!rasterBuffer_)
        rasterBuffer_.reset(new int64_t[kPoolCells]());
    rasterizer_.OV_InitRasterizer(rasterBuffer_.get(), kPoolSize, nullptr, 0);
    buffersInitialized = true;
}

void Raster::addRenderPoint(const RenderPoint& point, std::vector<RenderPoint>& points)
{
    if (points.size() == points.capacity()) {
        // Grows by a quarter, but by at least 64 points: 100 becomes 164 and 400 becomes 500.
        const size_t c = points.capacity();
        points.reserve(c > 259 ? c + c / 4 : c + 64);
    }
    points.push_back(point);
}

// Open contours enclose no area and are left out. The others send their segments to the render
// object, which appends to `points`.
void Raster::addRenderShape(const Shape& shape, const Matrix& matrix, std::vector<RenderPoint>& points)
{
    RasterRender render(&points, 10, matrix);
    for (const Contour& c : shape.contours)
        if (!c.open)
            c.send(render);
}

void Raster::renderGlyph(const Glyph* glyph, const Package* package, const Matrix& matrix,
                         std::vector<RenderPoint>& points, bool withNonSpacing)
{
    renderGlyph(glyph, package, matrix, points, withNonSpacing, 0);
}

// Collects outlines recursively: components of the glyph, components of its active layer, then the
// layer's shapes. The glyph's own components are drawn even if it has no layer.
void Raster::renderGlyph(const Glyph* glyph, const Package* package, const Matrix& matrix,
                         std::vector<RenderPoint>& points, bool withNonSpacing, int depth)
{
    if (!glyph || !package)
        return;
    const TessaronData* data = glyph->tsData();
    const Layer* layer = data ? data->activeLayer() : nullptr;
    // Readers keep the references of a composite glyph on its layer as well as on the glyph.
    auto components = [&](const std::list<Component>& list) {
        // Depth starts at 0, so a glyph reached at depth 16 still adds its own shapes but no
        // components.
        if (!package->font || depth >= kComponentDepth)
            return;
        for (const Component& c : list) {
            // A direct reference to itself is dropped by name; longer cycles end through the depth
            // limit.
            if (c.name == glyph->name)
                continue;
            const Glyph* base = package->font->findName(c.name, false);
            if (base)
                renderGlyph(base, package, c.matrix * matrix, points, withNonSpacing, depth + 1);
        }
    };
    components(glyph->components);
    if (!layer)
        return;
    components(layer->components);
    for (const Shape& s : layer->shapes) {
        if (s.nonSpacing && !withNonSpacing)
            continue;
        addRenderShape(s, s.matrix * matrix, points);
    }
}

void Raster::rasterize(const Glyph* glyph, const Package* package, int ppm, BBox& box, Bitmap& bitmap,
                       bool withNonSpacing)
{
    bitmap.clear();
    if (!glyph || !package || !glyph->tsData())
        return;
    const double upm = package->style && package->style->metrics.upm > 0 ? package->style->metrics.upm : 1000;
    Matrix m(ppm / upm, 0, 0, ppm / upm, 0, 0);
    // Points are in 1/64 pixel from here on. At 20 ppm and 1000 units per em, 500 units make 10
    // pixels, or 640.
    m.scale(64);
    std::vector<RenderPoint> points;
    renderGlyph(glyph, package, m, points, withNonSpacing);
    if (points.empty()) {
        box = BBox{0, 0, 0, 0};
        return;
    }
    int minX = INT_MAX, minY = INT_MAX;
    long long lowX = LLONG_MAX, lowY = LLONG_MAX, highX = LLONG_MIN, highY = LLONG_MIN;
    for (const RenderPoint& p : points) {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        // Pixel bounds are rounded and held in 64 bits so that their difference cannot overflow.
        // From -70 to 650 they become -1 and 10, a width of 11.
        const long long rx = (long long)roundHalfAway(p.x / 64.0), ry = (long long)roundHalfAway(p.y / 64.0);
        lowX = std::min(lowX, rx);
        lowY = std::min(lowY, ry);
        highX = std::max(highX, rx);
        highY = std::max(highY, ry);
    }
    // The outline is moved to start at zero, as the bitmap does; `box` keeps the original offset
    // for the caller.
    for (RenderPoint& p : points) {
        p.x -= minX;
        p.y -= minY;
    }
    // Caps each side at 10000 pixels, which keeps the buffer at 12.5 million bytes or less.
    highX = std::min(highX, lowX + kLargestBox);
    highY = std::min(highY, lowY + kLargestBox);
    box = BBox{int(lowX), int(lowY), int(highX - lowX), int(highY - lowY)};

    const uint32_t width = uint32_t(box.width), height = uint32_t(box.height);
    // One bit per pixel, with rows padded to 16 bits: width 16 takes 2 bytes, width 17 takes 4.
    const uint32_t pitch = ((width + 15) >> 3) & ~1u;
    if (width == 0 || height == 0)
        return;
    unsigned char* buffer = new unsigned char[size_t(height) * pitch]();

    std::vector<int64_t> xs, ys;
    std::vector<uint8_t> tags;
    std::vector<int16_t> ends;
    xs.reserve(points.size());
    ys.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        xs.push_back(points[i].x);
        ys.push_back(points[i].y);
        tags.push_back(points[i].flags & RenderPoint::On ? 1 : 0);
        // A First point closes the contour before it, and the last contour is closed after the
        // loop. With First at 0 and 4 among 7 points, the ends are 3 and 6.
        if ((points[i].flags & RenderPoint::First) && i > 0)
            ends.push_back(int16_t(i - 1));
    }
    ends.push_back(int16_t(points.size() - 1));
    _TGlyphRecord record;
    record.contourCount = int32_t(ends.size());
    // The record only points into the local vectors, so they must not grow between here and the
    // render call.
    record.contourEnds = ends.data();
    record.pointCount = int32_t(points.size());
    record.x = xs.data();
    record.y = ys.data();
    record.tags = tags.data();
    _TRasterBlock block;
    block.rows = height;
    block.bytesPerRow = pitch;
    block.width = width;
    block.flow = -1;
    block.buffer = buffer;
    block.size = int64_t(height) * pitch;
    rasterizer_.OV_Set_High_Precision(0);
    rasterizer_.OV_Render_Glyph(&record, &block, 5);
    bitmap.create(width, height, pitch, 1, height * pitch, buffer);
}

} // namespace ts

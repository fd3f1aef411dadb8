// Renders arbitrary outlines, as a hostile font could give them, with a small pool that forces
// band splitting; each render must stay inside its pool and its bitmap.
#include "tessaron/raster/ScanlineRasterizer.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int rows = 1 + data[0] % 48, width = 1 + data[1] % 48, mode = data[2] % 7;
    const bool high = data[3] & 1;
    const long poolSize = (data[3] & 2) ? 65536 : 1200;
    data += 4;
    size -= 4;
    // Nine bytes a point: two 32-bit coordinates in 1/64 pixel and a tag byte whose bit 1 ends a
    // contour.
    std::vector<int64_t> x, y;
    std::vector<uint8_t> tags;
    std::vector<int16_t> ends;
    for (size_t i = 0; i + 9 <= size && x.size() < 2000; i += 9) {
        int32_t px, py;
        std::memcpy(&px, data + i, 4);
        std::memcpy(&py, data + i + 4, 4);
        // Mostly near the bitmap, sometimes anywhere.
        if (!(data[i + 8] & 4)) {
            px %= 64 * 64;
            py %= 64 * 64;
        }
        x.push_back(px);
        y.push_back(py);
        tags.push_back(data[i + 8] & 1);
        if (data[i + 8] & 2)
            ends.push_back(int16_t(x.size() - 1));
    }
    if (!x.empty() && (ends.empty() || ends.back() != int16_t(x.size() - 1)))
        ends.push_back(int16_t(x.size() - 1));
    ts::_TGlyphRecord glyph;
    glyph.contourCount = int32_t(ends.size());
    glyph.contourEnds = ends.data();
    glyph.pointCount = int32_t(x.size());
    glyph.x = x.data();
    glyph.y = y.data();
    glyph.tags = tags.data();

    std::vector<int64_t> pool(size_t(poolSize / 4));
    ts::OvRasterizer raster;
    raster.OV_InitRasterizer(pool.data(), poolSize, nullptr, 0);
    raster.OV_Set_High_Precision(high);
    const int pitch = (width + 7) / 8;
    std::vector<uint8_t> bits(size_t(rows * pitch), 0);
    ts::_TRasterBlock target;
    target.rows = rows;
    target.width = width;
    target.bytesPerRow = pitch;
    target.buffer = bits.data();
    target.size = int64_t(bits.size());
    raster.OV_Render_Glyph(&glyph, &target, mode);
    // Nothing right of the width.
    if (width % 8)
        for (int r = 0; r < rows; ++r)
            if (bits[size_t(r * pitch + pitch - 1)] & (0xff >> (width % 8)))
                __builtin_trap();
    return 0;
}

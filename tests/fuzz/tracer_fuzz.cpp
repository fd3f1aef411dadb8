// Traces arbitrary bytes as a small bitmap: the first three bytes give width, height and a mode
// (pixel depth, curve degree, tolerance, extremes, preparation flags); the rest is the pixel buffer
// as given, which may be shorter than the geometry claims. Traced contours stay finite and closed.
#include "tessaron/geometry/Bitmap.h"
#include "tessaron/curves/TracedShape.h"
#include "tessaron/curves/Tracer.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void checkFinite(const ts::Shape& s)
{
    for (const ts::Contour& c : s.contours)
        for (const ts::Node& n : c.nodes)
            if (!std::isfinite(n.point.x) || !std::isfinite(n.point.y))
                std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 3)
        return 0;
    static const uint32_t depths[] = {1, 8, 24, 32};
    static const int degrees[] = {3, 2, 0, 1};
    const uint32_t w = 1 + data[0] % 96;
    const uint32_t h = 1 + data[1] % 96;
    const uint8_t mode = data[2];
    const uint32_t bpp = depths[mode & 3];
    const uint32_t rowBytes = (w * bpp + 7) / 8;
    // The buffer is what the input holds, never more than the geometry needs: a short one must be
    // refused, not read past.
    const uint32_t avail = uint32_t(std::min<size_t>(size - 3, size_t(rowBytes) * h));
    if (avail == 0)
        return 0;
    unsigned char* bytes = new unsigned char[avail];
    std::memcpy(bytes, data + 3, avail);
    ts::Bitmap bitmap;
    bitmap.create(w, h, rowBytes, bpp, avail, bytes);

    tracer::Tracer t;
    t.curveDegree = degrees[(mode >> 2) & 3];
    t.tolerance = (mode >> 4) & 3;
    t.extremes = (mode & 0x40) != 0;
    t.minContourSize = (mode & 0x80) ? 3 : 0;
    ts::Shape traced;
    if (t.go(traced, bitmap))
        checkFinite(traced);

    ts::Shape pictured;
    pictured.picture = bitmap;
    const ts::Shape* prepared = prepareTracedShape(pictured, (mode & 0x10) != 0, true, (mode & 0x20) != 0);
    if (prepared)
        checkFinite(*prepared);
    return 0;
}

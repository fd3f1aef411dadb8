// Traces arbitrary bytes as a bitmap whose width and height come from the first four bytes; the
// tracer reads only the rows it is given and every contour it makes is closed.
#include "tessaron/curves/PixelTracer.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 4) return 0;
    int width = 1 + ((data[0] << 8 | data[1]) % 300);
    int height = 1 + ((data[2] << 8 | data[3]) % 300);
    int stride = (width + 7) / 8;
    size_t need = static_cast<size_t>(stride) * static_cast<size_t>(height);
    if (size - 4 < need) height = static_cast<int>((size - 4) / static_cast<size_t>(stride));
    if (height < 1) return 0;
    ts::Shape shape;
    CPixelTracer(data + 4, width, height, stride).trace(&shape, 1.0, -1.0, 0, 0);
    for (auto const& c : shape.contours)
        if (c.open || c.nodes.size() < 2) std::abort();
    return 0;
}

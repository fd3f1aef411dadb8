// Streams the contours of a shape into render points of the measuring rasteriser, cubic
// segments flattened into lines.
#pragma once

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/raster/Raster.h"

#include <vector>

namespace ts {

class RasterRender : public Transfer {
public:
    std::vector<Raster::RenderPoint>* output = nullptr;
    int precision = 10;
    Matrix transform;
    Point current;

    RasterRender(std::vector<Raster::RenderPoint>* out, int flattening, const Matrix& m)
        : output(out), precision(flattening), transform(m)
    {
    }

    // Open contours are not outlines of ink.
    bool contour_begin(bool open, int) override { return !open; }
    void move(const Point& p, bool) override;
    void line(const Point& p, bool) override;
    void off(const Point& p, bool) override;
    void curve(const Point& c1, const Point& c2, const Point& end, bool) override;

private:
    void emit(const Point& q, uint8_t flags);
};

} // namespace ts

/*
 * Passes contour points through the transform and appends them to the output list as flagged
 * render points; current keeps the last transformed point, because a curve arrives without its
 * start.
 */
#include "tessaron/raster/RasterRender.h"

#include "tessaron/geometry/Curve.h"

namespace ts {

void RasterRender::emit(const Point& q, uint8_t flags)
{
    Raster::RenderPoint r;
    r.x = q.rx();
    r.y = q.ry();
    r.flags = flags;
    Raster::addRenderPoint(r, *output);
}

void RasterRender::move(const Point& p, bool)
{
    current = p.transformed(transform);
    emit(current, Raster::RenderPoint::On | Raster::RenderPoint::First);
}

void RasterRender::line(const Point& p, bool)
{
    current = p.transformed(transform);
    emit(current, Raster::RenderPoint::On);
}

void RasterRender::off(const Point& p, bool)
{
    current = p.transformed(transform);
    emit(current, Raster::RenderPoint::Off);
}

void RasterRender::curve(const Point& c1, const Point& c2, const Point& end, bool)
{
    const Curve c(current, c1.transformed(transform), c2.transformed(transform), end.transformed(transform));
    Point steps[40];
    const unsigned n = c.render(steps, unsigned(precision));
    // The second test keeps the read inside the 40 cells if render reports a larger count.
    for (unsigned i = 0; i < n && i < 40; ++i)
        emit(steps[i], Raster::RenderPoint::On);
    // The next segment starts from the curve's exact end.
    current = c.q3;
}

} // namespace ts

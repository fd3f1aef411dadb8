// TrueType glyph records: reset, point box and the transformed box.
#include "tessaron/core/TrueTypeData.h"

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"

#include <algorithm>

namespace ts {

// Resets a glyph record and keeps its box. boundingBox transforms the stored corners and does not
// look at the points, so updateBoundingBox has to run after the points change.
void TrueTypeData::init(bool all)
{
    status = gdsOK;
    state = sEmpty;
    advanceWidth = 0;
    leftSideBearing = 0;
    advanceHeight = 0;
    topSideBearing = 0;
    endpoint.clear();
    points.clear();
    instructions.clear();
    pointsMap.clear();
    // With false, the device widths, yPels and the box survive the reset.
    if (all) {
        hdmx.clear();
        yPels = 1;
        xMin = yMin = xMax = yMax = 0;
    }
}

void TrueTypeData::clearImports()
{
    instructions.clear();
    hdmx.clear();
    yPels = 1;
}

void TrueTypeData::updateBoundingBox()
{
    // Starts inverted so that the first point replaces the limits; without points it stays
    // inverted.
    xMin = yMin = 32767;
    xMax = yMax = -32767;
    for (const TrueTypePoint& p : points) {
        xMin = std::min(xMin, p.x);
        yMin = std::min(yMin, p.y);
        xMax = std::max(xMax, p.x);
        yMax = std::max(yMax, p.y);
    }
}

Rect TrueTypeData::boundingBox(const GlyphsR&, const Matrix& m, bool, bool)
{
    if (!valid())
        return Rect();
    const Point a = Point(xMin, yMin).transformed(m);
    const Point b = Point(xMax, yMax).transformed(m);
    return Rect(a.x, a.y, b.x, b.y);
}

} // namespace ts

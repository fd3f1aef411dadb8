/*
 * Filters outlines on their way to the destination, turning away open contours the settings do not
 * keep, and separately prepares a cleaned copy of a shape.
 */
#include "tessaron/sfnt/CurvesFilter.h"

#include "tessaron/geometry/Shape.h"

#include <cmath>

namespace ot {

CurvesFilter::CurvesFilter(Writer::Settings const& options, ts::Transfer* destination)
    : ts::ConvertoToCurvesFilter(destination, 5, false), options(options) {}

bool CurvesFilter::contour_begin(bool open, int count) {
    if (open && options.openContours == 0) return false;
    return ts::ConvertoToCurvesFilter::contour_begin(open, count);
}

// Works on a copy, so the caller's shape keeps its points and matrix.
ts::Shape CurvesFilter::prepared(ts::Shape const& shape, ts::Matrix const& m) {
    ts::Shape copy = shape;
    copy.matrix = shape.matrix * m;
    copy.applyTransform();
    // The hints are matched with the exported points, which are whole units.
    for (ts::Contour& c : copy.contours)
        for (ts::Node& n : c.nodes)
            n.point = ts::Point(std::round(n.point.x), std::round(n.point.y));
    copy.removeOverlap(false, 4);
    // One test on the area of the whole shape.
    if (copy.area() < 0) copy.reverse();
    return copy;
}

} // namespace ot

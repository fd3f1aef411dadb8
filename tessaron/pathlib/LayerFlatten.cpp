// Flattening of a layer into one overlap-free shape; it lives beside the shape operations it runs.
#include <cmath>
#include <vector>

#include "tessaron/geometry/Layer.h"

namespace ts {

namespace {

double _round(double v) { return v > 0 ? std::floor(v + 0.5) : std::ceil(v - 0.5); }

} // namespace

// True when removeOverlap gives 0; an empty layer gives false. With shapes present, the merged one
// replaces them even when the result is false.
bool Layer::flatten(bool toCubic) {
    if (shapes.empty()) return false;
    std::vector<double> areas;
    double total = 0;
    for (Shape& s : shapes) {
        s.applyTransform();
        areas.push_back(s.area());
        total += areas.back();
    }
    Shape merged;
    size_t i = 0;
    for (const Shape& s : shapes) {
        for (const Contour& c : s.contours) {
            Contour copy = c;
            // Shapes wound against the layer's total are turned so that they add up instead of
            // cancelling: areas 100 and -30 total 70, so the second is reversed, all its contours
            // together.
            if (areas[i] * total < 0) copy.reverse();
            if (toCubic) copy.toCurves(5.0, false);
            merged.contours.push_back(copy);
        }
        ++i;
    }
    shapes.clear();
    for (Contour& c : merged.contours)
        for (Node& n : c.nodes)
            n.point = Point(_round(n.point.x), _round(n.point.y));
    const int result = merged.removeOverlap(true, 4);
    shapes.push_back(merged);
    return result == 0;
}

} // namespace ts

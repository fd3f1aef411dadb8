// Contour matching by position for the interpolation of shapes.
#include "tessaron/variation/InterpolateContours.h"

#include <cmath>
#include <limits>
#include <vector>

#include "tessaron/geometry/Shape.h"

namespace ts {

namespace {

Point _centre(const Contour& c) {
    Point s;
    for (const Node& n : c.nodes)
        s += n.point;
    const double k = c.nodes.empty() ? 0 : 1.0 / double(c.nodes.size());
    return Point(s.x * k, s.y * k);
}

} // namespace

int blend_InterpolateContoursPoint(Shape& target, const Shape& a, Shape& b, double tx, double ty) {
    std::vector<const Contour*> bs;
    for (const Contour& c : b.contours)
        bs.push_back(&c);
    std::vector<bool> used(bs.size(), false);
    Contours ordered;
    bool all = true;
    for (const Contour& ca : a.contours) {
        const Point pa = _centre(ca);
        int best = -1;
        double bestD = std::numeric_limits<double>::max();
        for (size_t i = 0; i < bs.size(); ++i) {
            if (used[i] || bs[i]->count() != ca.count() || bs[i]->open != ca.open) continue;
            if (ca.isCompatible(*bs[i], true) == 0) continue;
            const Point pb = _centre(*bs[i]);
            const double d = std::hypot(pb.x - pa.x, pb.y - pa.y);
            if (d < bestD) {
                bestD = d;
                best = int(i);
            }
        }
        if (best < 0) {
            all = false;
            continue;
        }
        used[size_t(best)] = true;
        target.contours.push_back(Contour(ca, *bs[size_t(best)], tx, ty, 0));
        ordered.push_back(*bs[size_t(best)]);
    }
    for (size_t i = 0; i < bs.size(); ++i)
        if (!used[i]) ordered.push_back(*bs[i]);
    b.contours = std::move(ordered);
    return all ? 1 : 0;
}

} // namespace ts

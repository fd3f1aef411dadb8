// The curvature proposed for a font: the tension of the quarter of the "O" (or "o") that its outline
// starts with, as cubics even when the outline is quadratic.
#include "tessaron/core/Builder.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/GlyphsR.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/curves/MakeCurvesEngine.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Layer.h"

#include <cmath>
#include <vector>

namespace ts {

namespace {

// Collects a path of lines and cubics and fits one cubic with given unit end tangents by least squares
// over points sampled along the path (handle lengths only; the end points stay).
class PathFit {
public:
    // Drops any earlier path, so it has to come before the calls of go; its point becomes the
    // fixed start of the fitted curve.
    void start(const Point& p) { points_.assign(1, p); }
    void go(const Point& p) { points_.push_back(p); }
    // Begins at i = 1 because the curve's start is already the last collected point.
    void go(const Curve& c)
    {
        for (int i = 1; i <= 16; ++i)
            points_.push_back(c.point(i / 16.0));
    }
    // Gives each point a parameter by its share of the path length, then solves two linear
    // equations for the handle lengths. At least one point must have been collected.
    Curve resolve(const Point& t0, const Point& t1) const
    {
        const Point p0 = points_.front(), p3 = points_.back();
        std::vector<double> u(points_.size(), 0);
        for (size_t i = 1; i < points_.size(); ++i)
            u[i] = u[i - 1] + std::hypot(points_[i].x - points_[i - 1].x, points_[i].y - points_[i - 1].y);
        const double total = u.back();
        double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
        for (size_t i = 0; i < points_.size(); ++i) {
            const double t = total > 0 ? u[i] / total : 0, mt = 1 - t;
            const double b0 = mt * mt * mt, b1 = 3 * mt * mt * t, b2 = 3 * mt * t * t, b3 = t * t * t;
            const Point a1 = t0 * b1, a2 = t1 * b2;
            const Point rest = points_[i] - p0 * (b0 + b1) - p3 * (b2 + b3);
            c00 += a1.x * a1.x + a1.y * a1.y;
            c01 += a1.x * a2.x + a1.y * a2.y;
            c11 += a2.x * a2.x + a2.y * a2.y;
            x0 += a1.x * rest.x + a1.y * rest.y;
            x1 += a2.x * rest.x + a2.y * rest.y;
        }
        const double det = c00 * c11 - c01 * c01;
        // Each handle defaults to a third of the path length. This stands when the equations are
        // singular, as with just a start and an end point, where both handle weights are 0.
        double alpha = total / 3, beta = total / 3;
        if (std::fabs(det) > 1e-12) {
            alpha = (x0 * c11 - x1 * c01) / det;
            beta = (c00 * x1 - c01 * x0) / det;
        }
        return Curve(p0, p0 + t0 * alpha, p3 + t1 * beta, p3);
    }

private:
    std::vector<Point> points_;
};

} // namespace

// Walks the nodes of the first contour from the first one on the box to the node that ends the
// quarter, and returns the tension of that stretch. It gives 0.6 when the glyph, layer or contour
// is absent, or when no quarter is completed before the nodes run out.
double Font::calculateCurvature(const std::string& layerName)
{
    const double fallback = 0.6;
    Glyph* g = findName("O");
    if (!g)
        g = findName("o");
    const TessaronData* d = g ? g->tsData() : nullptr;
    if (!d)
        return fallback;
    const Layer* l = nullptr;
    if (!layerName.empty())
        l = d->findLayer(layerName, false);
    else
        l = d->activeLayer();
    if (!l || l->shapes.empty() || l->shapes.front().contours.empty())
        return fallback;
    const Rect box = l->boundingBox(GlyphsR(), Matrix(), true, false);
    Builder built;
    built.init();
    {
        // The block ends the engine's lifetime before the built contour is read.
        MakeCurvesEngine engine(&built);
        l->shapes.front().contours.front().send(engine);
    }
    if (!built.currentContour)
        return fallback;

    bool started = false, vertical = false;
    Point start;
    Curve current;
    int controls = 0, finished = 0;
    PathFit fit;
    for (const Node& n : built.currentContour->nodes) {
        if (n.kind == Node::Off)
            continue;
        const Point p = n.point;
        // Curve nodes are control points and are held until the on-curve node that closes their
        // segment.
        if (n.kind == Node::Curve) {
            if (controls == 0)
                current.q1 = p;
            else if (controls == 1)
                current.q2 = p;
            if (controls < 2)
                ++controls;
            continue;
        }
        // The comparison is exact, so a node counts as an extreme when its coordinate equals the
        // box edge to the last bit.
        const bool left = p.x == box.left, right = p.x == box.right;
        const bool bottom = p.y == box.bottom, top = p.y == box.top;
        if (!started) {
            // Sides are tested before bottom and top, so a node in a corner of the box starts a
            // vertical quarter.
            if (left || right) {
                started = vertical = true;
            } else if (bottom || top) {
                started = true;
                vertical = false;
            }
            if (started) {
                start = p;
                fit.start(p);
            }
            // Done for nodes before the start as well, which discards control points collected
            // ahead of it.
            current.q0 = p;
            controls = 0;
            continue;
        }
        if (controls == 2) {
            current.q3 = p;
            fit.go(current);
        } else {
            fit.go(p);
        }
        const bool ends = vertical ? (bottom || top || right) : (top || left || right);
        if (!ends) {
            current.q0 = p;
            controls = 0;
            ++finished;
            continue;
        }
        Curve result;
        // A quarter drawn as one cubic is measured as it is; several segments or a line go through
        // the fit.
        if (controls == 2 && finished == 0) {
            result = current;
        } else if (bottom || top) {
            // The path leaves a side vertically and arrives at the top or bottom horizontally,
            // with the second tangent pointing back. From (0, 50) to (50, 100) the tangents are
            // (0, 1) and (-1, 0).
            result = fit.resolve(Point(0, p.y - start.y >= 0 ? 1 : -1), Point(start.x - p.x >= 0 ? 1 : -1, 0));
        } else {
            // The same with the axes swapped: from (50, 0) to (100, 50) the tangents are (1, 0)
            // and (0, -1).
            result = fit.resolve(Point(p.x - start.x >= 0 ? 1 : -1, 0), Point(0, start.y - p.y >= 0 ? 1 : -1));
        }
        const double tension = result.tunni();
        return (tension < 0 || std::isnan(tension)) ? fallback : tension;
    }
    return fallback;
}

} // namespace ts

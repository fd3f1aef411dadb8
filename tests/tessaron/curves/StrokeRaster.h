// Test helper: contours sampled into polygons, their signed areas, and contours rasterised by
// FreeType (non-zero fill) for comparison with the distance field of a source outline.
#pragma once

#include "tessaron/geometry/Curve.h"
#include "tessaron/geometry/Contour.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <vector>

namespace curves_test {

// The contour as a closed polygon, every cubic sampled with `steps` pieces.
inline std::vector<ts::Point> sampled(const ts::Contour& c, int steps = 32)
{
    std::vector<ts::Node> n(c.nodes.begin(), c.nodes.end());
    std::vector<ts::Point> out;
    if (n.empty())
        return out;
    out.push_back(n[0].point);
    for (size_t i = 1; i <= n.size();) {
        const ts::Point from = out.back();
        if (i < n.size() && n[i].kind == ts::Node::Curve && i + 1 < n.size()) {
            const ts::Point e = i + 2 < n.size() ? n[i + 2].point : n[0].point;
            const ts::Curve cv(from, n[i].point, n[i + 1].point, e);
            for (int k = 1; k <= steps; ++k)
                out.push_back(cv.point(double(k) / steps));
            i += 3;
        } else {
            out.push_back(i < n.size() ? n[i].point : n[0].point);
            ++i;
        }
    }
    return out;
}

inline double polygonArea(const std::vector<ts::Point>& p)
{
    double a = 0;
    for (size_t i = 0; i + 1 < p.size(); ++i)
        a += p[i].x * p[i + 1].y - p[i + 1].x * p[i].y;
    if (!p.empty())
        a += p.back().x * p.front().y - p.front().x * p.back().y;
    return a / 2;
}

inline double signedArea(const ts::Contour& c) { return polygonArea(sampled(c)); }

// A coverage raster of contours: pixel (i, j) covers the unit square whose lower left corner is
// origin + (i, j) / scale.
struct Raster {
    int width = 0;
    int height = 0;
    double scale = 1;
    ts::Point origin;
    std::vector<unsigned char> gray; // rows from the bottom up

    bool filled(int i, int j) const { return gray[size_t(j) * size_t(width) + size_t(i)] >= 128; }
    ts::Point centre(int i, int j) const { return origin + ts::Point((i + 0.5) / scale, (j + 0.5) / scale); }
};

template <typename ContourList>
Raster rasterise(const ContourList& contours, const ts::Point& origin, int width, int height, double scale)
{
    Raster r;
    r.width = width;
    r.height = height;
    r.scale = scale;
    r.origin = origin;
    r.gray.assign(size_t(width) * size_t(height), 0);
    std::vector<FT_Vector> pts;
    std::vector<char> tags;
    std::vector<short> ends;
    for (const ts::Contour& c : contours) {
        if (c.nodes.empty())
            continue;
        for (const ts::Node& n : c.nodes) {
            const ts::Point p = (n.point - origin) * scale;
            pts.push_back(FT_Vector{FT_Pos(std::lround(p.x * 64)), FT_Pos(std::lround(p.y * 64))});
            tags.push_back(n.kind == ts::Node::Curve ? FT_CURVE_TAG_CUBIC
                                                      : n.kind == ts::Node::Off ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_ON);
        }
        ends.push_back(short(pts.size() - 1));
    }
    if (pts.empty())
        return r;
    FT_Library lib;
    FT_Init_FreeType(&lib);
    FT_Outline o{};
    o.n_points = short(pts.size());
    o.n_contours = short(ends.size());
    o.points = pts.data();
    o.tags = tags.data();
    o.contours = ends.data();
    o.flags = FT_OUTLINE_NONE;
    FT_Bitmap bm{};
    bm.rows = unsigned(height);
    bm.width = unsigned(width);
    bm.pitch = -width; // FreeType writes rows top down; a negative pitch stores them bottom up
    bm.buffer = r.gray.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(lib, &o, &bm);
    FT_Done_FreeType(lib);
    return r;
}

inline double segmentDistance(const ts::Point& p, const ts::Point& a, const ts::Point& b)
{
    const ts::Point d = b - a, w = p - a;
    const double l2 = d.x * d.x + d.y * d.y;
    double t = l2 > 0 ? (w.x * d.x + w.y * d.y) / l2 : 0;
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    return (p - (a + d * t)).len();
}

// Distance from p to a polyline (closed when `closed`).
inline double polylineDistance(const ts::Point& p, const std::vector<ts::Point>& line, bool closed)
{
    double best = 1e300;
    for (size_t i = 0; i + 1 < line.size(); ++i)
        best = std::min(best, segmentDistance(p, line[i], line[i + 1]));
    if (closed && line.size() > 1)
        best = std::min(best, segmentDistance(p, line.back(), line.front()));
    return best;
}

} // namespace curves_test

// Test helper: raw glyph outlines of a font file through FreeType (unscaled), and the largest
// distance between two sampled outlines.
#pragma once

#include "tessaron/geometry/Curve.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace curves_test {

// One contour as FreeType holds it: points with their tags (on, conic off, cubic off).
struct RawContour {
    std::vector<ts::Point> points;
    std::vector<char> tags; // 'n' on, 'q' quadratic off, 'c' cubic off
};

// Calls f with every glyph's contours; returns the number of glyphs read, -1 when the font is missing.
inline int forEachGlyph(const std::string& path, const std::function<void(const std::vector<RawContour>&)>& f,
                        int limit = 1 << 30)
{
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return -1;
    FT_Face face;
    if (FT_New_Face(lib, path.c_str(), 0, &face)) {
        FT_Done_FreeType(lib);
        return -1;
    }
    int n = 0;
    for (FT_Long g = 0; g < face->num_glyphs && n < limit; ++g) {
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
            continue;
        const FT_Outline& o = face->glyph->outline;
        std::vector<RawContour> contours;
        int first = 0;
        for (int c = 0; c < o.n_contours; ++c) {
            RawContour rc;
            for (int i = first; i <= o.contours[c]; ++i) {
                rc.points.emplace_back(double(o.points[i].x), double(o.points[i].y));
                const int tag = FT_CURVE_TAG(o.tags[i]);
                rc.tags.push_back(tag == FT_CURVE_TAG_ON ? 'n' : tag == FT_CURVE_TAG_CONIC ? 'q' : 'c');
            }
            first = o.contours[c] + 1;
            contours.push_back(rc);
        }
        f(contours);
        ++n;
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    return n;
}

// Cubic segments of a contour of on-curve and cubic points (a CFF glyph), closed.
inline std::vector<ts::Curve> cubicSegments(const RawContour& c)
{
    std::vector<ts::Curve> out;
    const size_t n = c.points.size();
    size_t s = 0;
    while (s < n && c.tags[s] != 'n') ++s;
    if (s == n)
        return out;
    ts::Point cur = c.points[s];
    for (size_t k = 1; k <= n;) {
        const size_t i = (s + k) % n;
        if (c.tags[i] == 'n') {
            out.emplace_back(cur, c.points[i]);
            cur = c.points[i];
            ++k;
        } else {
            const ts::Point a = c.points[i], b = c.points[(i + 1) % n], e = c.points[(i + 2) % n];
            out.emplace_back(cur, a, b, e);
            cur = e;
            k += 3;
        }
    }
    return out;
}

// Points sampled along the curves at most `step` apart.
inline void sample(const std::vector<ts::Curve>& cs, std::vector<ts::Point>& out, double step = 4)
{
    for (const ts::Curve& c : cs) {
        const int n = std::max(2, int(std::ceil(c.quickLen() / step)));
        for (int i = 0; i <= n; ++i) out.push_back(c.point(double(i) / n));
    }
}

// The largest distance from a point of a to the polyline b, both samples of the same path in the
// same direction: the nearest chord is searched in a window that follows along b.
inline double oneWay(const std::vector<ts::Point>& a, const std::vector<ts::Point>& b)
{
    if (a.empty() || b.size() < 2)
        return a.empty() ? 0 : 1e300;
    const long window = 8, last = long(b.size()) - 2;
    long j = 0;
    double worst = 0;
    for (const ts::Point& p : a) {
        double best = 1e300;
        long at = j;
        for (long k = std::max(0L, j - window); k <= std::min(last, j + window); ++k) {
            const ts::Point u = b[size_t(k)], d = b[size_t(k) + 1] - u, w = p - u;
            const double l2 = d.x * d.x + d.y * d.y;
            double t = l2 > 0 ? (w.x * d.x + w.y * d.y) / l2 : 0;
            t = std::max(0.0, std::min(1.0, t));
            const ts::Point f = w - d * t;
            const double e = f.x * f.x + f.y * f.y;
            if (e < best) {
                best = e;
                at = k;
            }
        }
        j = at;
        worst = std::max(worst, best);
    }
    return std::sqrt(worst);
}

inline double hausdorff(const std::vector<ts::Point>& a, const std::vector<ts::Point>& b)
{
    return std::max(oneWay(a, b), oneWay(b, a));
}

} // namespace curves_test

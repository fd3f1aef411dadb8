// Calligraphic strokes: the nib, the tables, caps and closed strokes, and glyph outlines swept with an
// elliptical nib compared, through FreeType's raster, with the exact swept area.
#include "FontOutlines.h"
#include "StrokeRaster.h"

#include "tessaron/curves/Stroke.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using ts::Contour;
using ts::Node;
using ts::Point;
using ts::Shape;
using ts::Stroke;
using ts::StrokeBrush;
using ts::StrokePoint;

const double kPi = std::acos(-1.0);

Stroke line(const std::vector<Point>& pts, bool closed = false)
{
    Stroke s;
    s.assignPoints(pts, closed);
    return s;
}

double shapeArea(const Shape& s)
{
    double a = 0;
    for (const Contour& c : s.contours)
        a += curves_test::signedArea(c);
    return a;
}

} // namespace

TEST(CalligraphicStroke, NibIsAnEllipseAlongItsAngle)
{
    const StrokeBrush circle(10, 1, 0);
    ASSERT_EQ(circle.outline.size(), 144u);
    EXPECT_NEAR(circle.outline[0].x, 0, 1e-12);
    EXPECT_NEAR(circle.outline[0].y, 10, 1e-12);
    for (const Point& p : circle.outline)
        EXPECT_NEAR(p.len(), 10, 1e-9);
    const StrokeBrush ellipse(10, 0.5, 90);
    EXPECT_NEAR(ellipse.outline[0].x, 10, 1e-12);
    EXPECT_NEAR(ellipse.outline[0].y, 0, 1e-12);
    double maxX = 0, maxY = 0;
    for (const Point& p : ellipse.outline) {
        maxX = std::max(maxX, std::fabs(p.x));
        maxY = std::max(maxY, std::fabs(p.y));
    }
    EXPECT_NEAR(maxX, 10, 1e-9);
    EXPECT_NEAR(maxY, 5, 1e-9);
    // Travelling along +x, the support point lies furthest to the right: straight below.
    double offset;
    const size_t k = circle.findPoint(1, Point(0, 0), Point(1, 0), 0, offset);
    EXPECT_NEAR(circle.outline[k].y, -10, 1e-9);
    EXPECT_NEAR(offset, 10, 1e-9);
    // No direction at all: every offset is equal and the search still ends.
    const size_t z = circle.findPoint(2, Point(5, 5), Point(5, 5), 7, offset);
    EXPECT_LT(z, 144u);
}

TEST(CalligraphicStroke, TablesInterpolate)
{
    EXPECT_EQ(Stroke::getTableValue({}, 0.3), 1);
    EXPECT_DOUBLE_EQ(Stroke::getTableValue({0, 10}, 0.25), 2.5);
    EXPECT_DOUBLE_EQ(Stroke::getTableValue({0, 10, 20}, 0.75), 15);
    EXPECT_EQ(Stroke::getTableValue({3, 10}, -1), 3);
    EXPECT_EQ(Stroke::getTableValue({3, 10}, 2), 10);
    const std::vector<Point> graph = {{0, 0}, {10, 100}, {20, 50}};
    struct Case {
        int x, y;
    };
    for (const Case& c : {Case{-5, 0}, Case{0, 0}, Case{5, 50}, Case{10, 100}, Case{13, 85}, Case{25, 50}})
        EXPECT_EQ(Stroke::getGraphValue(graph, c.x), c.y) << c.x;
}

// A size table follows the length of the stroke through a cubic spline: exact for a linear table.
TEST(CalligraphicStroke, SizeTableFollowsTheLength)
{
    Stroke s = line({{0, 0}, {25, 0}, {100, 0}});
    s.assignSizeTable({1, 3});
    EXPECT_DOUBLE_EQ(s.getSize(0), 1);
    EXPECT_NEAR(s.getSize(1), 1.5, 1e-9);
    EXPECT_NEAR(s.getSize(2), 3, 1e-9);
}

TEST(CalligraphicStroke, SmoothingDensifiesLongSegments)
{
    Stroke s = line({{0, 0}, {100, 0}});
    s.makeSmooth(0);
    ASSERT_GE(s.points.size(), 2u);
    EXPECT_EQ(s.points.front().pos, Point(0, 0));
    EXPECT_NEAR(s.points.back().pos.x, 100, 1e-6);
    for (const StrokePoint& p : s.points) {
        EXPECT_NEAR(p.pos.y, 0, 1e-6);
        EXPECT_EQ(p.value, 1);
    }
}

// Caps of a straight stroke 20 wide: round ends add two half discs, square ends of factor 0 end flat
// at the support points, factor 1 reaches a half width further.
TEST(CalligraphicStroke, CapsOfAStraightStroke)
{
    const StrokeBrush nib(10, 1, 0);
    struct Case {
        unsigned flags;
        double factor;
        double area, tolerance;
    };
    // A 144-gon has a slightly smaller area than its circle.
    const Case cases[] = {{0, 0, 2000 + kPi * 100, 1},
                          {ts::SquareStartCap | ts::SquareEndCap, 0, 2000, 1e-6},
                          {ts::SquareStartCap | ts::SquareEndCap, 1, 2400, 1e-6},
                          {ts::SquareStartCap, 0, 2000 + kPi * 50, 1}};
    for (const Case& c : cases) {
        Stroke s = line({{0, 0}, {100, 0}});
        s.startCapFactor = s.endCapFactor = c.factor;
        for (unsigned fit : {0u, unsigned(ts::FitCurves)}) {
            Shape out;
            s.getResult(out, nib, 0, c.flags | fit);
            ASSERT_EQ(out.contours.size(), 1u) << c.flags;
            EXPECT_FALSE(out.contours.front().open);
            EXPECT_NEAR(std::fabs(shapeArea(out)), c.area, c.tolerance + (fit ? 4 : 0)) << c.flags << " " << c.factor;
        }
    }
    // One point: the nib itself, or nothing for two square caps.
    std::vector<StrokePoint> dot;
    Stroke({StrokePoint(Point(5, 5), 1)}).translate(nib, dot, 0);
    EXPECT_EQ(dot.size(), 145u);
    dot.clear();
    Stroke({StrokePoint(Point(5, 5), 1)}).translate(nib, dot, 3);
    EXPECT_TRUE(dot.empty());
}

// A closed stroke split into its sides: two closed contours, a rounded square around and a square
// inside.
TEST(CalligraphicStroke, ClosedStrokeGivesBothSides)
{
    const StrokeBrush nib(10, 1, 0);
    Stroke s = line({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}}, true);
    Shape out;
    s.getResult(out, nib, 0, ts::SplitSides | ts::NoFarCap);
    ASSERT_EQ(out.contours.size(), 2u);
    const double a0 = std::fabs(curves_test::signedArea(out.contours.front()));
    const double a1 = std::fabs(curves_test::signedArea(out.contours.back()));
    const double outer = std::max(a0, a1), inner = std::min(a0, a1);
    EXPECT_NEAR(outer, 120 * 120 - 4 * (100 - 25 * kPi), 2);
    EXPECT_NEAR(inner, 80 * 80, 2);
}

// The loop an inner corner leaves is cut at the crossing.
TEST(CalligraphicStroke, LoopsAreCutAtTheirCrossing)
{
    std::vector<StrokePoint> out = {{{0, 0}, 0}, {{10, 0}, 0}, {{10, 10}, 0}, {{5, -5}, 0}, {{5, -20}, 0}};
    // The segment (10, 10) -> (5, -5) crosses the first one at (20/3, 0); the loop it closes turns
    // counter-clockwise: kept with orientation true, cut with false.
    std::vector<StrokePoint> kept = out;
    Stroke::removeIntersections(kept, 0, kept.size() - 1, true);
    EXPECT_EQ(kept.size(), out.size());
    Stroke::removeIntersections(out, 0, out.size() - 1, false);
    ASSERT_EQ(out.size(), 4u);
    EXPECT_NEAR(out[1].pos.x, 20.0 / 3, 1e-9);
    EXPECT_NEAR(out[1].pos.y, 0, 1e-9);
    EXPECT_EQ(out[1].value, 1);
}

namespace {

struct Figures {
    long inside = 0, holes = 0, spikes = 0, strokes = 0;
};

// Glyph outlines as open polylines swept with an elliptical nib, rasterised, against the swept
// area: a pixel lies inside when its distance to the polyline in the nib's own norm is below 1.
Figures sweepGlyphs(const char* font, int glyphs, double radius, double ratio, double angle, unsigned flags)
{
    Figures f;
    const StrokeBrush nib(radius, ratio, angle);
    const double A = angle * kPi / 180;
    const Point axis1(std::sin(A), std::cos(A)), axis2(-std::cos(A), std::sin(A));
    // Into the space where the nib is the unit circle.
    auto unit = [&](const Point& p) {
        return Point((p.x * axis1.x + p.y * axis1.y) / radius, (p.x * axis2.x + p.y * axis2.y) / (radius * ratio));
    };
    const double scale = 4 / (radius * ratio); // the nib's short axis 8 pixels across
    const double band = 1.5 / scale / (radius * ratio);
    curves_test::forEachGlyph(
        font,
        [&](const std::vector<curves_test::RawContour>& raw) {
            Shape result;
            std::vector<std::vector<Point>> lines;
            for (const curves_test::RawContour& rc : raw) {
                const std::vector<ts::Curve> cs = curves_test::cubicSegments(rc);
                if (cs.empty())
                    continue;
                std::vector<Point> pts = {cs.front().q0};
                for (const ts::Curve& c : cs)
                    for (int i = 1; i <= 8; ++i)
                        pts.push_back(c.point(i / 8.0));
                Stroke s;
                s.assignPoints(pts, false);
                s.getResult(result, nib, 0, flags);
                ++f.strokes;
                lines.push_back(pts);
            }
            if (lines.empty())
                return;
            double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
            for (const auto& l : lines)
                for (const Point& p : l) {
                    x0 = std::min(x0, p.x);
                    y0 = std::min(y0, p.y);
                    x1 = std::max(x1, p.x);
                    y1 = std::max(y1, p.y);
                }
            const Point origin(x0 - 2 * radius, y0 - 2 * radius);
            const int w = int((x1 - x0 + 4 * radius) * scale) + 2, h = int((y1 - y0 + 4 * radius) * scale) + 2;
            const curves_test::Raster r = curves_test::rasterise(result.contours, origin, w, h, scale);
            std::vector<double> dist(size_t(w) * size_t(h), 1e300);
            const double reach = radius * 1.2 + 2 / scale;
            for (const auto& l : lines)
                for (size_t s = 0; s + 1 < l.size(); ++s) {
                    const Point a = l[s], b = l[s + 1], ua = unit(a), ub = unit(b);
                    const int i0 = std::max(0, int((std::min(a.x, b.x) - reach - origin.x) * scale));
                    const int i1 = std::min(w - 1, int((std::max(a.x, b.x) + reach - origin.x) * scale));
                    const int j0 = std::max(0, int((std::min(a.y, b.y) - reach - origin.y) * scale));
                    const int j1 = std::min(h - 1, int((std::max(a.y, b.y) + reach - origin.y) * scale));
                    for (int j = j0; j <= j1; ++j)
                        for (int i = i0; i <= i1; ++i) {
                            double& d = dist[size_t(j) * size_t(w) + size_t(i)];
                            d = std::min(d, curves_test::segmentDistance(unit(r.centre(i, j)), ua, ub));
                        }
                }
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const double d = dist[size_t(j) * size_t(w) + size_t(i)];
                    if (std::fabs(d - 1) <= band)
                        continue;
                    const bool expected = d < 1;
                    f.inside += expected;
                    f.holes += expected && !r.filled(i, j);
                    f.spikes += !expected && r.filled(i, j);
                }
        },
        glyphs);
    return f;
}

} // namespace

TEST(CalligraphicStroke, GlyphSweepsCoverTheSweptArea)
{
    struct Case {
        double radius, ratio, angle;
        unsigned flags;
    };
    const Case cases[] = {{20, 1, 0, 0}, {30, 0.4, 30, 0}, {30, 0.4, 30, ts::FitCurves}, {24, 0.6, 120, ts::FitCurves}};
    for (const Case& c : cases) {
        const Figures f = sweepGlyphs("/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf", 40, c.radius,
                                      c.ratio, c.angle, c.flags);
        if (f.strokes == 0)
            GTEST_SKIP() << "Cantarell is not installed";
        std::printf("[ sweep    ] nib %.0f x %.1f at %.0f%s: %ld strokes, %ld inside pixels, %ld holes, %ld spikes\n",
                    c.radius, c.ratio, c.angle, c.flags & ts::FitCurves ? " fitted" : "", f.strokes, f.inside,
                    f.holes, f.spikes);
        EXPECT_GT(f.inside, 10000);
        // The inner side of an acute corner sampled more coarsely than the nib's size meets itself
        // only within six segments and a sixth of extension; beyond that a sliver stays open.
        EXPECT_LE(f.holes, f.inside / 1000);
        EXPECT_LE(f.spikes, f.inside / 1000);
    }
}

// Degenerate and non-finite strokes end: repeated points, NaN positions and sizes, a zero-size nib.
TEST(CalligraphicStroke, DegenerateInputEnds)
{
    const double nan = std::nan("");
    const std::vector<std::vector<Point>> runs = {
        {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {{0, 0}, {nan, 5}, {10, 10}}, {{nan, nan}}, {{0, 0}, {1e-9, 0}, {0, 1e-9}}};
    for (const StrokeBrush& nib : {StrokeBrush(10, 1, 0), StrokeBrush(0, 0, 0), StrokeBrush(10, nan, 30)})
        for (const auto& run : runs)
            for (unsigned flags : {0u, unsigned(ts::FitCurves), 48u, 0x100u | 0x20u, 0x200u | 0x20u, 3u | 0x8u}) {
                Stroke s = line(run, flags == 48u);
                Shape out;
                s.getResult(out, nib, 0, flags);
                EXPECT_LE(out.contours.size(), 4u);
            }
    Stroke sized = line({{0, 0}, {50, 0}, {100, 0}});
    sized.assignSizeTable({1, nan, 2});
    Shape out;
    sized.getResult(out, StrokeBrush(10, 1, 0), 0, 0);
    Stroke smooth = line({{0, 0}, {nan, 0}, {100, 0}});
    smooth.makeSmooth(0);
    SUCCEED();
}

// Normal strokes: the offset walk, widths on nodes, joins, caps, the clean-up of loops, and real glyph
// outlines stroked and rasterised by FreeType against the distance field of their source.
#include "FontOutlines.h"
#include "StrokeRaster.h"

#include "tessaron/curves/NormalStroke.h"
#include "tessaron/curves/StrokeGenerator.h"
#include "tessaron/geometry/Contour.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace {

using ts::CapParams;
using ts::Contour;
using ts::Contours;
using ts::Curve;
using ts::Node;
using ts::NormalStroke;
using ts::Point;
using ts::StrokeGenerator;

const double kPi = std::acos(-1.0);

Contour polyline(const std::vector<Point>& pts, bool open, float width, float position = 0)
{
    Contour c;
    c.open = open;
    for (size_t i = 0; i < pts.size(); ++i) {
        c.addNode(i == 0 ? Node::Move : Node::On, pts[i]);
        c.nodes.back().thickness = width;
        c.nodes.back().proportion = position;
    }
    return c;
}

// A counter-clockwise circle of four smooth arcs.
Contour circle(double r, float width)
{
    const double k = 0.5522847498 * r;
    Contour c;
    const Point on[4] = {{r, 0}, {0, r}, {-r, 0}, {0, -r}};
    const Point out[4] = {{0, k}, {-k, 0}, {0, -k}, {k, 0}};
    c.addNode(Node::Move, on[0], true);
    for (int i = 0; i < 4; ++i) {
        const Point& a = on[i];
        const Point& b = on[(i + 1) % 4];
        c.addNode(Node::Curve, a + out[i]);
        c.addNode(Node::Curve, b - out[(i + 1) % 4]);
        c.addNode(Node::On, b, true);
    }
    for (Node& n : c.nodes)
        if (n.isOn())
            n.thickness = width;
    return c;
}

Contours stroke(const Contour& c, NormalStroke::JoinType join, const CapParams* cap, double miterLimit = 4,
                NormalStroke::WidthMode mode = NormalStroke::Linear)
{
    return NormalStroke::createNormalStroke(c, join, miterLimit, mode, 1.0, 0, false, cap, cap);
}

ts::Rect box(const Contours& cs)
{
    ts::Rect r;
    bool first = true;
    for (const Contour& c : cs)
        for (const Point& p : curves_test::sampled(c)) {
            if (first) {
                r = ts::Rect(p.x, p.y, p.x, p.y);
                first = false;
            }
            r.left = std::min(r.left, p.x);
            r.right = std::max(r.right, p.x);
            r.bottom = std::min(r.bottom, p.y);
            r.top = std::max(r.top, p.y);
        }
    return r;
}

// The kinds of the parts one pass collects (before joins when `join` is not a join type).
std::vector<int> passKinds(const Contour& c, bool firstSide, int join)
{
    Contour copy = c;
    if (!firstSide)
        copy.reverse();
    NormalStroke::check_closing_line(copy);
    StrokeGenerator g(copy, NormalStroke::Linear);
    g.open = c.open;
    StrokeGenerator::Parts parts;
    g.process(firstSide, parts, static_cast<NormalStroke::JoinType>(join), 4);
    std::vector<int> kinds;
    for (const StrokeGenerator::StrokePart* p : parts)
        kinds.push_back(p->kind);
    return kinds;
}

} // namespace

// A straight segment is split until its pieces are shorter than a hundredth of it: 128 pieces, each
// start reported once, in parameter order, at the width to its left.
TEST(NormalStroke, StraightSegmentIsWalkedInOneHundredAndTwentyEightPieces)
{
    ts::BezierStrokeRenderer r;
    std::vector<double> ts_;
    std::vector<Point> offsets;
    const Curve line(Point(0, 0), Point(100, 0));
    const Curve width(Point(0, 5), Point(1.0 / 3, 5), Point(2.0 / 3, 5), Point(1, 5));
    r.process(line, width, [&](const Point&, const Point& q, double t) {
        ts_.push_back(t);
        offsets.push_back(q);
    });
    ASSERT_EQ(ts_.size(), 129u);
    EXPECT_TRUE(std::is_sorted(ts_.begin(), ts_.end()));
    EXPECT_EQ(ts_.front(), 0);
    EXPECT_EQ(ts_.back(), 1);
    for (const Point& q : offsets)
        EXPECT_NEAR(q.y, 5, 1e-9);
}

TEST(NormalStroke, GeometricHelpers)
{
    const Point r = ts::rotate_point(Point(1, 1), kPi / 2, Point(2, 1));
    EXPECT_NEAR(r.x, 1, 1e-12);
    EXPECT_NEAR(r.y, 2, 1e-12);
    EXPECT_GT(ts::orientationZ(Point(0, 0), Point(1, 0), Point(0, 1)), 0);
    EXPECT_EQ(ts::side_of(Point(0, -1), Point(0, 0), Point(1, 0)), -1);
    EXPECT_EQ(ts::side_of(Point(5, 1e-7), Point(0, 0), Point(1, 0)), 0);
    Point x;
    double ta, tb;
    ASSERT_TRUE(ts::intersect(Point(0, 0), Point(2, 2), Point(0, 2), Point(2, 0), x, ta, tb, false));
    EXPECT_NEAR(x.x, 1, 1e-12);
    EXPECT_NEAR(ta, 0.5, 1e-12);
    EXPECT_NEAR(tb, 0.5, 1e-12);
    EXPECT_FALSE(ts::intersect(Point(0, 0), Point(1, 1), Point(3, 0), Point(2, 1), x, ta, tb, false));
    EXPECT_TRUE(ts::intersect(Point(0, 0), Point(1, 1), Point(3, 0), Point(2, 1), x, ta, tb, true));
    EXPECT_FALSE(ts::intersect(Point(0, 0), Point(1, 0), Point(0, 1), Point(1, 1), x, ta, tb, true));
}

// Widths live on the nodes; the position shifts the share of each side.
TEST(NormalStroke, WidthPositionSplitsTheStroke)
{
    struct Case {
        float position;
        double bottom, top;
    };
    const Case cases[] = {{0, -5, 5}, {0.5f, 0, 10}, {-0.5f, -10, 0}, {0.25f, -2.5, 7.5}};
    const CapParams butt;
    for (const Case& k : cases) {
        const Contours out = stroke(polyline({{0, 0}, {100, 0}}, true, 10, k.position), NormalStroke::Round, &butt);
        ASSERT_EQ(out.size(), 1u) << k.position;
        EXPECT_FALSE(out.front().open);
        const ts::Rect r = box(out);
        EXPECT_NEAR(r.bottom, k.bottom, 1e-6) << k.position;
        EXPECT_NEAR(r.top, k.top, 1e-6) << k.position;
        EXPECT_NEAR(r.left, 0, 1e-6);
        EXPECT_NEAR(r.right, 100, 1e-6);
        EXPECT_NEAR(std::fabs(curves_test::signedArea(out.front())), 1000, 1e-6) << k.position;
    }
    // All of the width on one side: the other side follows the source itself.
    const std::vector<int> second = passKinds(polyline({{0, 0}, {100, 0}}, true, 10, 0.5f), false, -1);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0], StrokeGenerator::ZeroWidth);
}

// A width that changes from node to node: the outline widens linearly in both width modes at the
// nodes, and the smooth mode eases in between.
TEST(NormalStroke, VaryingWidthFollowsTheNodes)
{
    Contour c = polyline({{0, 0}, {100, 0}}, true, 10);
    c.nodes.back().thickness = 30;
    const CapParams butt;
    for (NormalStroke::WidthMode mode : {NormalStroke::Linear, NormalStroke::Smooth}) {
        const Contours out = stroke(c, NormalStroke::Round, &butt, 4, mode);
        ASSERT_EQ(out.size(), 1u);
        const ts::Rect r = box(out);
        EXPECT_NEAR(r.top, 15, 0.05) << mode;
        EXPECT_NEAR(r.bottom, -15, 0.05) << mode;
        // Linear: a trapezoid of mean width 20; smooth eases, which keeps the same mean by symmetry.
        EXPECT_NEAR(std::fabs(curves_test::signedArea(out.front())), 2000, 20) << mode;
    }
}

// The caps of a straight stroke 20 wide: area and extent per kind.
TEST(NormalStroke, AddingCapsShapeTheEnds)
{
    struct Case {
        int kind;
        double offset, shaping;
        double left, right, area, tolerance, extent;
    };
    const double halfDiscs = kPi * 100; // two half discs of radius 10
    const Case cases[] = {
        {CapParams::Butt, 0, 0, 0, 100, 2000, 1e-6, 1e-6},
        {CapParams::Square, 0, 0, -10, 110, 2400, 1e-6, 1e-6},
        {CapParams::Round, 0, 0, -10, 110, 2000 + halfDiscs, 2, 0.05},
        {CapParams::Butt, 0.5, 0, -5, 105, 2200, 1e-6, 1e-6},
        {CapParams::Square, 0.5, 0, -5, 105, 2200, 1e-6, 1e-6},
        // The bulge is one cubic through a Hobby curve, within a few hundredths of a half circle.
        {CapParams::Butt, 0, 1, -10, 110, 2000 + halfDiscs, 0.02 * halfDiscs, 0.2},
        {CapParams::Butt, 0, -1, 0, 100, 2000 - halfDiscs, 0.02 * halfDiscs, 1e-6},
    };
    for (const Case& k : cases) {
        CapParams cap(k.kind);
        cap.offset = k.offset;
        cap.shaping = k.shaping;
        const Contours out = stroke(polyline({{0, 0}, {100, 0}}, true, 20), NormalStroke::Round, &cap);
        ASSERT_EQ(out.size(), 1u) << k.kind;
        const ts::Rect r = box(out);
        EXPECT_NEAR(r.left, k.left, k.extent) << k.kind << " " << k.offset << " " << k.shaping;
        EXPECT_NEAR(r.right, k.right, k.extent) << k.kind << " " << k.offset << " " << k.shaping;
        EXPECT_NEAR(r.bottom, -10, 1e-6);
        EXPECT_NEAR(r.top, 10, 1e-6);
        EXPECT_NEAR(std::fabs(curves_test::signedArea(out.front())), k.area, k.tolerance)
            << k.kind << " " << k.offset << " " << k.shaping;
    }
    // No cap at all: the two sides are joined straight, as a butt end would be.
    const Contours bare = NormalStroke::createNormalStroke(polyline({{0, 0}, {100, 0}}, true, 20), NormalStroke::Round,
                                                           4, NormalStroke::Linear, 1.0, 0, false, nullptr, nullptr);
    ASSERT_EQ(bare.size(), 1u);
    EXPECT_NEAR(std::fabs(curves_test::signedArea(bare.front())), 2000, 1e-6);
}

// Cutting caps end both sides on one straight line through the end node.
TEST(NormalStroke, CuttingCapsEndOnTheirLine)
{
    const Contour diagonal = polyline({{0, 0}, {100, 100}}, true, 20);
    struct Case {
        int kind;
        double rotation;
        bool horizontal;
    };
    const Case cases[] = {{CapParams::Horizontal, 0, true},
                          {CapParams::Vertical, 0, false},
                          {CapParams::Fixed, 0, false},
                          {CapParams::Fixed, 90, true}};
    for (const Case& k : cases) {
        CapParams cap(k.kind);
        cap.rotation = k.rotation;
        const Contours out = stroke(diagonal, NormalStroke::Round, &cap);
        ASSERT_EQ(out.size(), 1u) << k.kind;
        const ts::Rect r = box(out);
        const double lo = k.horizontal ? r.bottom : r.left, hi = k.horizontal ? r.top : r.right;
        EXPECT_NEAR(lo, 0, 1e-6) << k.kind << " " << k.rotation;
        EXPECT_NEAR(hi, 100, 1e-6) << k.kind << " " << k.rotation;
        // The parallelogram between the two cut lines: base 20·√2 across, height 100.
        EXPECT_NEAR(std::fabs(curves_test::signedArea(out.front())), 100 * 20 * std::sqrt(2.0), 1e-3)
            << k.kind << " " << k.rotation;
    }
}

// A square stroked 20 wide: the outer side shows the join, the inner side's overlapping corners
// are cut away by the clean-up, so the inner square is exact for every join.
TEST(NormalStroke, SquareCornersForEveryJoin)
{
    struct Case {
        NormalStroke::JoinType join;
        double miterLimit;
        double outer;
        double tolerance;
    };
    const Case cases[] = {
        {NormalStroke::Miter, 4, 120 * 120, 1e-6},
        {NormalStroke::Miter, 0.5, 120 * 120 - 4 * 12.5, 1e-6}, // clipped at half the offset
        {NormalStroke::Bevel, 4, 120 * 120 - 4 * 50, 1e-6},
        // The arc's points are fitted within the assembly's tolerance of 1.
        {NormalStroke::Round, 4, 120 * 120 - 4 * (100 - 25 * kPi), 2},
    };
    for (bool ccw : {true, false}) {
        std::vector<Point> pts = {{0, 0}, {100, 0}, {100, 100}, {0, 100}};
        if (!ccw)
            std::reverse(pts.begin(), pts.end());
        for (const Case& k : cases) {
            const Contours out = stroke(polyline(pts, false, 20), k.join, nullptr, k.miterLimit);
            ASSERT_EQ(out.size(), 2u) << k.join;
            const double a0 = curves_test::signedArea(out.front()), a1 = curves_test::signedArea(out.back());
            EXPECT_LT(a0 * a1, 0) << "the sides run opposite ways";
            const double outer = std::max(std::fabs(a0), std::fabs(a1)), inner = std::min(std::fabs(a0), std::fabs(a1));
            EXPECT_NEAR(outer, k.outer, k.tolerance) << k.join << " " << k.miterLimit << " ccw " << ccw;
            EXPECT_NEAR(inner, 80 * 80, 1e-6) << k.join << " ccw " << ccw;
        }
    }
}

// Only outer corners get join markers; with a join kind that is no join the markers stay and
// become outline points at the source corners.
TEST(NormalStroke, JoinMarkersOnlyAtOuterCorners)
{
    const Contour sq = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false, 20);
    // The first pass runs along the left, the inside of this counter-clockwise square.
    const std::vector<int> inside = passKinds(sq, true, -1);
    EXPECT_EQ(std::count(inside.begin(), inside.end(), StrokeGenerator::Join), 0);
    const std::vector<int> outside = passKinds(sq, false, -1);
    EXPECT_EQ(std::count(outside.begin(), outside.end(), StrokeGenerator::Join), 4);
    const std::vector<int> joined = passKinds(sq, false, NormalStroke::Bevel);
    EXPECT_EQ(std::count(joined.begin(), joined.end(), StrokeGenerator::Join), 0);

    const Contours out = stroke(sq, static_cast<NormalStroke::JoinType>(7), nullptr);
    ASSERT_EQ(out.size(), 2u);
    int corners = 0;
    for (const Contour& c : out)
        for (const Node& n : c.nodes)
            for (const Point& p : {Point(0, 0), Point(100, 0), Point(100, 100), Point(0, 100)})
                if ((n.point - p).len() < 1e-9)
                    ++corners;
    EXPECT_EQ(corners, 4);
}

// A circle stroked below its radius: no gaps, no joins, both sides are offset curves at the
// right distance.
TEST(NormalStroke, CircleSidesAreOffsetCurves)
{
    const Contour c = circle(100, 20);
    const std::vector<int> a = passKinds(c, true, -1), b = passKinds(c, false, -1);
    EXPECT_EQ(std::count(a.begin(), a.end(), StrokeGenerator::Join), 0);
    EXPECT_EQ(std::count(b.begin(), b.end(), StrokeGenerator::Join), 0);
    const Contours out = stroke(c, NormalStroke::Miter, nullptr);
    ASSERT_EQ(out.size(), 2u);
    double radii[2][2] = {{1e9, 0}, {1e9, 0}};
    int i = 0;
    for (const Contour& side : out) {
        EXPECT_TRUE(side.containsCurvePoint());
        for (const Point& p : curves_test::sampled(side)) {
            radii[i][0] = std::min(radii[i][0], p.len());
            radii[i][1] = std::max(radii[i][1], p.len());
        }
        ++i;
    }
    // The first side is the left of a counter-clockwise circle: the inside.
    EXPECT_NEAR(radii[0][0], 90, 0.1);
    EXPECT_NEAR(radii[0][1], 90, 0.1);
    EXPECT_NEAR(radii[1][0], 110, 0.1);
    EXPECT_NEAR(radii[1][1], 110, 0.1);
}

// The offset of a closed contour is its left side alone; of an open one, the capped stroke.
TEST(NormalStroke, OffsetTakesOneSideOfClosedContours)
{
    const Contour sq = polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}}, false, 20);
    const Contours closed = NormalStroke::offset(sq, NormalStroke::Miter, 4, NormalStroke::Linear, 1.0, nullptr);
    ASSERT_EQ(closed.size(), 1u);
    EXPECT_NEAR(curves_test::signedArea(closed.front()), 80 * 80, 1e-6);
    const CapParams square(CapParams::Square);
    const Contours open = NormalStroke::offset(polyline({{0, 0}, {100, 0}}, true, 20), NormalStroke::Miter, 4,
                                               NormalStroke::Linear, 1.0, &square);
    ASSERT_EQ(open.size(), 1u);
    EXPECT_NEAR(std::fabs(curves_test::signedArea(open.front())), 2400, 1e-6);
    EXPECT_TRUE(NormalStroke::offset(Contour(), NormalStroke::Miter, 4, NormalStroke::Linear, 1.0, nullptr).empty());
}

TEST(NormalStroke, ClosingLineIsMadeExplicitOnce)
{
    Contour c = polyline({{0, 0}, {100, 0}, {100, 100}}, false, 10);
    NormalStroke::check_closing_line(c);
    ASSERT_EQ(c.nodes.size(), 4u);
    EXPECT_EQ(c.nodes.back().kind, Node::On);
    EXPECT_EQ(c.nodes.back().point, Point(0, 0));
    EXPECT_FLOAT_EQ(c.nodes.back().thickness, 10);
    NormalStroke::check_closing_line(c);
    EXPECT_EQ(c.nodes.size(), 4u);
    Contour open = polyline({{0, 0}, {100, 0}}, true, 10);
    NormalStroke::check_closing_line(open);
    EXPECT_EQ(open.nodes.size(), 2u);
}

namespace {

Contour toContour(const std::vector<Curve>& cs)
{
    Contour c;
    if (cs.empty())
        return c;
    c.addNode(Node::Move, cs.front().q0);
    for (const Curve& cv : cs) {
        const bool straight = cv.q1 == cv.q0 + (cv.q3 - cv.q0) / 3.0 && cv.q2 == cv.q3 - (cv.q3 - cv.q0) / 3.0;
        if (!straight) {
            c.addNode(Node::Curve, cv.q1);
            c.addNode(Node::Curve, cv.q2);
        }
        c.addNode(Node::On, cv.q3);
    }
    if (c.nodes.size() > 1 && (c.nodes.back().point - c.nodes.front().point).len() < 1e-9)
        c.nodes.pop_back();
    c.autoSmooth();
    return c;
}

struct RasterFigures {
    long inside = 0;     // pixels the distance field puts inside the stroke, edges aside
    long holes = 0;      // of those, pixels the stroke leaves empty
    long spikes = 0;     // filled pixels that the distance field puts outside, edges aside
    long strokes = 0;
};

// Strokes every contour of the glyphs (closed, or opened at its first node when `open`) and compares
// the FreeType raster of the result with the pixels within half the width of the source.
RasterFigures compareGlyphs(const char* font, int glyphs, bool open, NormalStroke::JoinType join, double width)
{
    RasterFigures f;
    const double scale = 8 / width, band = 1.5 / scale; // the stroke 8 pixels wide; 1.5 pixels of edge
    const CapParams round(CapParams::Round);
    curves_test::forEachGlyph(
        font,
        [&](const std::vector<curves_test::RawContour>& raw) {
            std::vector<Contour> sources;
            std::vector<std::vector<Point>> lines;
            Contours result;
            for (const curves_test::RawContour& rc : raw) {
                std::vector<Curve> cs = curves_test::cubicSegments(rc);
                if (cs.empty())
                    continue;
                if (open)
                    cs.pop_back(); // the closing segment goes, the run ends on the last node
                if (cs.empty())
                    continue;
                Contour c = toContour(cs);
                c.open = open;
                for (Node& n : c.nodes)
                    if (n.isOn())
                        n.thickness = static_cast<float>(width);
                Contours s = NormalStroke::createNormalStroke(c, join, 4, NormalStroke::Linear, 1.0, 0, false,
                                                              &round, &round);
                ++f.strokes;
                result.splice(result.end(), s);
                std::vector<Point> line;
                curves_test::sample(cs, line, 2);
                lines.push_back(line);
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
            const double m = width;
            const Point origin(x0 - m, y0 - m);
            const int w = int((x1 - x0 + 2 * m) * scale) + 2, h = int((y1 - y0 + 2 * m) * scale) + 2;
            const curves_test::Raster r = curves_test::rasterise(result, origin, w, h, scale);
            // The distance field near the source only: farther pixels are outside whatever they hold.
            std::vector<double> dist(size_t(w) * size_t(h), 1e300);
            const double reach = width / 2 + band + 2 / scale;
            for (const auto& l : lines) {
                const size_t n = l.size();
                for (size_t s = 0; s < n; ++s) {
                    if (s + 1 == n && open)
                        break;
                    const Point a = l[s], b = l[(s + 1) % n];
                    const int i0 = std::max(0, int((std::min(a.x, b.x) - reach - origin.x) * scale));
                    const int i1 = std::min(w - 1, int((std::max(a.x, b.x) + reach - origin.x) * scale));
                    const int j0 = std::max(0, int((std::min(a.y, b.y) - reach - origin.y) * scale));
                    const int j1 = std::min(h - 1, int((std::max(a.y, b.y) + reach - origin.y) * scale));
                    for (int j = j0; j <= j1; ++j)
                        for (int i = i0; i <= i1; ++i) {
                            double& d = dist[size_t(j) * size_t(w) + size_t(i)];
                            d = std::min(d, curves_test::segmentDistance(r.centre(i, j), a, b));
                        }
                }
            }
            for (int j = 0; j < h; ++j)
                for (int i = 0; i < w; ++i) {
                    const double d = dist[size_t(j) * size_t(w) + size_t(i)];
                    if (std::fabs(d - width / 2) <= band)
                        continue;
                    const bool expected = d < width / 2;
                    f.inside += expected;
                    if (expected && !r.filled(i, j))
                        ++f.holes;
                    if (!expected && r.filled(i, j))
                        ++f.spikes;
                }
        },
        glyphs);
    return f;
}

} // namespace

TEST(NormalStroke, RasterHelperFillsBottomUp)
{
    Contours cs;
    cs.push_back(polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false, -1));
    const curves_test::Raster r = curves_test::rasterise(cs, Point(0, 0), 40, 40, 1);
    EXPECT_TRUE(r.filled(0, 0));
    EXPECT_TRUE(r.filled(9, 9));
    EXPECT_FALSE(r.filled(10, 0));
    EXPECT_FALSE(r.filled(0, 10));
}

// Real glyph contours stroked with round joins and caps cover exactly the pixels within half the
// width of the source, edges aside: no holes, no spikes. Miter corners only add to that region and
// bevel corners only take from it.
TEST(NormalStroke, GlyphStrokesMatchTheDistanceField)
{
    struct Case {
        const char* font;
        bool open;
        NormalStroke::JoinType join;
        double width;
        bool holes, spikes; // which of the two must stay (almost) empty
    };
    const char* const cantarell = "/usr/share/fonts/opentype/cantarell/Cantarell-Regular.otf";
    const char* const inter = "/usr/share/fonts/opentype/inter/Inter-Regular.otf";
    const Case cases[] = {
        {cantarell, false, NormalStroke::Round, 40, true, true},
        {cantarell, true, NormalStroke::Round, 40, true, true},
        {inter, false, NormalStroke::Round, 60, true, true},
        {inter, true, NormalStroke::Round, 24, true, true},
        {inter, false, NormalStroke::Miter, 40, true, false},
        {inter, false, NormalStroke::Bevel, 40, false, true},
    };
    const char* const joins[] = {"bevel", "round", "miter"};
    for (const Case& k : cases) {
        const RasterFigures f = compareGlyphs(k.font, 24, k.open, k.join, k.width);
        if (f.strokes == 0)
            GTEST_SKIP() << k.font << " is not installed";
        std::printf("[ stroke   ] %s %s %s width %.0f: %ld contours, %ld inside pixels, %ld holes, %ld spikes\n",
                    k.font, k.open ? "open" : "closed", joins[k.join], k.width, f.strokes, f.inside, f.holes,
                    f.spikes);
        EXPECT_GT(f.inside, 10000);
        if (k.holes)
            EXPECT_LE(f.holes, f.inside / 2000) << k.font << (k.open ? " open " : " closed ") << joins[k.join];
        if (k.spikes)
            EXPECT_LE(f.spikes, f.inside / 2000) << k.font << (k.open ? " open " : " closed ") << joins[k.join];
    }
}

// Degenerate and non-finite input ends with some outline or none, never a hang: repeated points,
// a contour of one point, a width far beyond the contour's size, NaN coordinates and widths.
TEST(NormalStroke, DegenerateInputEnds)
{
    const double nan = std::nan("");
    const CapParams round(CapParams::Round);
    std::vector<Contour> inputs = {
        polyline({{0, 0}, {0, 0}, {0, 0}}, true, 10),
        polyline({{5, 5}}, true, 10),
        polyline({{5, 5}}, false, 10),
        polyline({{0, 0}, {10, 0}, {10, 1}, {0, 1}}, false, 500),
        polyline({{0, 0}, {nan, 0}, {100, 100}}, true, 10),
        polyline({{0, 0}, {100, 0}, {100, 100}}, false, float(nan)),
        polyline({{0, 0}, {1e12, 0}, {1e12, 1e-9}}, true, 10),
    };
    Contour loop = circle(5, 40);
    inputs.push_back(loop);
    for (const Contour& c : inputs)
        for (NormalStroke::JoinType join : {NormalStroke::Bevel, NormalStroke::Round, NormalStroke::Miter}) {
            const Contours out = stroke(c, join, &round);
            EXPECT_LE(out.size(), 2u);
            const Contours off = NormalStroke::offset(c, join, 4, NormalStroke::Smooth, -1, &round);
            EXPECT_LE(off.size(), 2u);
        }
}

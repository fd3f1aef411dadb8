// The pixel tracer: exact corner lists for small cases, and every traced bitmap filling back to
// the same pixels under the nonzero rule.
#include "tessaron/curves/PixelTracer.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using Points = std::vector<std::pair<int, int>>;

// Rows of '#' and '.', packed most significant bit first with the given stride.
std::vector<unsigned char> pack(std::vector<std::string> const& rows, int stride)
{
    std::vector<unsigned char> bits(rows.size() * static_cast<size_t>(stride));
    for (size_t y = 0; y < rows.size(); ++y)
        for (size_t x = 0; x < rows[y].size(); ++x)
            if (rows[y][x] == '#') bits[y * static_cast<size_t>(stride) + x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
    return bits;
}

ts::Shape traceRows(std::vector<std::string> const& rows, double sx = 1, double sy = 1, short ox = 0, short oy = 0,
                    int extraStride = 0)
{
    int width = rows.empty() ? 0 : static_cast<int>(rows[0].size());
    int stride = (width + 7) / 8 + extraStride;
    auto bits = pack(rows, stride);
    ts::Shape shape;
    CPixelTracer tracer(bits.data(), width, static_cast<int>(rows.size()), stride);
    tracer.trace(&shape, sx, sy, ox, oy);
    return shape;
}

std::vector<Points> contours(ts::Shape const& shape)
{
    std::vector<Points> out;
    for (auto const& c : shape.contours) {
        Points p;
        bool first = true;
        for (auto const& n : c.nodes) {
            EXPECT_EQ(n.kind, first ? ts::Node::Move : ts::Node::On);
            first = false;
            p.emplace_back(static_cast<int>(n.point.x), static_cast<int>(n.point.y));
        }
        EXPECT_FALSE(c.open);
        out.push_back(p);
    }
    return out;
}

// Winding number of a point over the closed polygons of the shape.
int winding(ts::Shape const& shape, double px, double py)
{
    int wn = 0;
    for (auto const& c : shape.contours) {
        std::vector<ts::Point> pts;
        for (auto const& n : c.nodes) pts.push_back(n.point);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            ts::Point a = pts[i], b = pts[i + 1];
            double cross = (b.x - a.x) * (py - a.y) - (px - a.x) * (b.y - a.y);
            if (a.y <= py && b.y > py && cross > 0) ++wn;
            if (a.y > py && b.y <= py && cross < 0) --wn;
        }
    }
    return wn;
}

// Every contour closes on its start and is made of axis-parallel steps.
void expectClosedRectilinear(ts::Shape const& shape)
{
    for (auto const& p : contours(shape)) {
        ASSERT_GE(p.size(), 5u);
        EXPECT_EQ(p.front(), p.back());
        for (size_t i = 0; i + 1 < p.size(); ++i)
            EXPECT_TRUE(p[i].first == p[i + 1].first || p[i].second == p[i + 1].second);
    }
}

} // namespace

TEST(PixelTracer, SmallCases)
{
    EXPECT_EQ(contours(traceRows({"#"})), (std::vector<Points>{{{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}}));
    EXPECT_EQ(contours(traceRows({"##"})), (std::vector<Points>{{{0, 0}, {2, 0}, {2, 1}, {0, 1}, {0, 0}}}));
    // Pixels touching at a corner share one contour that passes the corner twice.
    auto corner = contours(traceRows({"#.", ".#"}));
    ASSERT_EQ(corner.size(), 1u);
    EXPECT_EQ(corner[0].size(), 9u);
    EXPECT_EQ(std::count(corner[0].begin(), corner[0].end(), std::make_pair(1, 1)), 2);
    // A ring: an outer contour and an inner one running the other way.
    ts::Shape ring = traceRows({"###", "#.#", "###"});
    auto r = contours(ring);
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(winding(ring, 1.5, 1.5), 0);
    EXPECT_EQ(winding(ring, 0.5, 0.5), winding(ring, 2.5, 2.5));
    EXPECT_NE(winding(ring, 0.5, 0.5), 0);
}

TEST(PixelTracer, ScaleOffsetAndIgnoredBits)
{
    // The bitmap-font import: y negated, offsets in pixels, halves rounded away from zero.
    auto c = contours(traceRows({"#"}, 2.5, -2.5, 1, -3));
    EXPECT_EQ(c, (std::vector<Points>{{{3, 8}, {5, 8}, {5, 5}, {3, 5}, {3, 8}}}));
    // Bits beyond the width are never read.
    int width = 3, stride = 2;
    std::vector<unsigned char> bits = {0xBF, 0xFF}; // #.# then set padding bits
    ts::Shape shape;
    CPixelTracer(bits.data(), width, 1, stride).trace(&shape, 1, 1, 0, 0);
    EXPECT_EQ(contours(shape).size(), 2u);
}

TEST(PixelTracer, NothingToTrace)
{
    EXPECT_TRUE(traceRows({"...", "..."}).contours.empty());
    ts::Shape shape;
    unsigned char one = 0x80;
    CPixelTracer(&one, 1, 1, 1).trace(nullptr, 1, 1, 0, 0);
    CPixelTracer(&one, 0, 1, 1).trace(&shape, 1, 1, 0, 0);
    CPixelTracer(&one, 40000, 1, 5000).trace(&shape, 1, 1, 0, 0);
    CPixelTracer(&one, 16, 1, 1).trace(&shape, 1, 1, 0, 0); // rows shorter than the width
    EXPECT_TRUE(shape.contours.empty());
}

// Random bitmaps, dense and sparse, fill back to exactly their pixels.
TEST(PixelTracer, TracedBitmapsRasteriseToTheirPixels)
{
    std::mt19937 rng(12345);
    for (int round = 0; round < 300; ++round) {
        int w = 1 + static_cast<int>(rng() % 24), h = 1 + static_cast<int>(rng() % 20);
        unsigned density = 1 + rng() % 9;
        std::vector<std::string> rows(static_cast<size_t>(h), std::string(static_cast<size_t>(w), '.'));
        for (auto& row : rows)
            for (auto& ch : row)
                if (rng() % 10 < density) ch = '#';
        ts::Shape shape = traceRows(rows, 1, 1, 0, 0, static_cast<int>(rng() % 2));
        expectClosedRectilinear(shape);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool set = rows[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#';
                EXPECT_EQ(winding(shape, x + 0.5, y + 0.5) != 0, set) << round << " at " << x << "," << y;
            }
        if (HasFailure()) break;
    }
}

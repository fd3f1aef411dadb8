// Bitmap tracing: squares, rings, specks, refused geometry, and glyph bitmaps rendered by FreeType at
// 200 pixels traced and rendered again over the same pixels, with potrace tracing the same bitmaps.
#include "PotraceRun.h"
#include "StrokeRaster.h"

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/curves/Tracer.h"
#include "tessaron/geometry/Shape.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using ts::Bitmap;
using ts::Contour;
using ts::Point;
using ts::Shape;

// An 8-bit coverage bitmap whose ink is where `ink` says.
Bitmap paint(int w, int h, const std::function<bool(int, int)>& ink)
{
    Bitmap b;
    b.create(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            b.row(uint32_t(y))[x] = ink(x, y) ? 255 : 0;
    return b;
}

// Shoelace sum in bitmap coordinates (y down) of a contour's sampled outline.
double bitmapArea(const Contour& c) { return curves_test::signedArea(c); }

tracer::Tracer cubic()
{
    tracer::Tracer t;
    t.tolerance = 1;
    t.curveFit = 2;
    t.straightenAngle = 2;
    t.curveDegree = 3;
    t.extremes = true;
    return t;
}

} // namespace

TEST(Tracer, BlankImagesGiveNothing)
{
    tracer::Tracer t = cubic();
    Shape s;
    EXPECT_TRUE(t.go(s, paint(20, 20, [](int, int) { return false; })));
    EXPECT_TRUE(t.go(s, Bitmap()));
    EXPECT_EQ(s.contours.size(), 0u);
}

// A square and a ring (also touching the border): outer boundaries positive, holes negative.
TEST(Tracer, SquaresAndRings)
{
    struct Case {
        int x0, y0, x1, y1; // ink [x0, x1) x [y0, y1)
        int hole;           // width of a centred hole, 0 for none
    };
    const Case cases[] = {{10, 10, 30, 30, 0}, {0, 0, 20, 20, 0}, {5, 5, 45, 45, 20}};
    for (int degree : {0, 2, 3}) {
        for (const Case& c : cases) {
            const int cx = (c.x0 + c.x1) / 2, cy = (c.y0 + c.y1) / 2, hh = c.hole / 2;
            const Bitmap b = paint(50, 50, [&](int x, int y) {
                const bool in = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                const bool hole = c.hole && x >= cx - hh && x < cx + hh && y >= cy - hh && y < cy + hh;
                return in && !hole;
            });
            tracer::Tracer t = cubic();
            t.curveDegree = degree;
            Shape s;
            ASSERT_TRUE(t.go(s, b));
            ASSERT_EQ(s.contours.size(), c.hole ? 2u : 1u) << degree;
            const double side = c.x1 - c.x0;
            const double outer = bitmapArea(s.contours.front());
            EXPECT_GT(outer, 0) << degree;
            // On straight edges the polygon keeps the lattice points of its seed's colour: the
            // centres of the outermost ink pixels.
            EXPECT_NEAR(outer, (side - 1) * (side - 1), 1e-9) << degree;
            if (c.hole) {
                const double inner = bitmapArea(s.contours.back());
                EXPECT_LT(inner, 0);
                EXPECT_NEAR(-inner, (c.hole - 1) * (c.hole - 1), 1e-9) << degree;
            }
            // A rectangle is four corners and four lines in every mode.
            EXPECT_FALSE(s.contours.front().containsCurvePoint() || s.contours.front().containsOffPoint()) << degree;
        }
    }
}

TEST(Tracer, SpecksAndSmallContours)
{
    const Bitmap speck = paint(10, 10, [](int x, int y) { return x == 4 && y == 4; });
    tracer::Tracer t = cubic();
    Shape s;
    ASSERT_TRUE(t.go(s, speck));
    ASSERT_EQ(s.contours.size(), 1u);
    EXPECT_TRUE(s.contours.front().containsCurvePoint());
    const ts::Rect r = s.contours.front().boundingBox(ts::Matrix(), false);
    EXPECT_LE(r.right - r.left, 4.0);
    // Specks go, a tall thin stroke stays.
    const Bitmap mixed = paint(60, 60, [](int x, int y) {
        return (x >= 5 && x < 8 && y >= 5 && y < 8) || (x >= 30 && x < 32 && y >= 5 && y < 45);
    });
    tracer::Tracer m = cubic();
    m.minContourSize = 5;
    Shape kept;
    ASSERT_TRUE(m.go(kept, mixed));
    ASSERT_EQ(kept.contours.size(), 1u);
    EXPECT_GT(kept.contours.front().boundingBox(ts::Matrix(), true).top, 30);
}

// A geometry the buffer cannot hold is refused; a step below 1 still ends.
TEST(Tracer, RefusesOverflowingGeometry)
{
    Bitmap b = paint(16, 16, [](int x, int y) { return x > 3 && y > 3 && x < 12 && y < 12; });
    Bitmap lying;
    unsigned char* bytes = new unsigned char[16 * 16];
    std::copy(b.data, b.data + 256, bytes);
    lying.create(16, 1000, 16, 8, 256, bytes);
    tracer::Tracer t = cubic();
    Shape s;
    EXPECT_FALSE(t.go(s, lying));
    EXPECT_EQ(s.contours.size(), 0u);
    t.tolerance = 0;
    EXPECT_TRUE(t.go(s, b));
    EXPECT_EQ(s.contours.size(), 1u);
}

namespace {

struct TraceFigures {
    long glyphs = 0, ink = 0, mismatched = 0, nodes = 0, offs = 0;
    // potrace on the same bitmaps: glyphs it traced, their points, and glyphs it gave nothing for.
    long peerGlyphs = 0, peerPoints = 0, peerOffs = 0, peerFailed = 0;
};

// Glyphs of a font rendered by FreeType at `pixels` and traced; the traced outline rendered again
// must cover the same pixels but for those on an edge of the source (a pixel any of whose eight
// neighbours has the other colour).
TraceFigures traceGlyphs(const char* font, int count, int pixels, int degree, bool peer)
{
    TraceFigures f;
    std::string pbm;
    if (peer) {
        char name[] = "/tmp/orvanta_trace_XXXXXX";
        const int fd = mkstemp(name);
        if (fd < 0)
            peer = false;
        else {
            close(fd);
            pbm = name;
        }
    }
    FT_Library lib;
    if (FT_Init_FreeType(&lib))
        return f;
    FT_Face face;
    if (FT_New_Face(lib, font, 0, &face)) {
        FT_Done_FreeType(lib);
        return f;
    }
    FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixels));
    for (FT_Long g = 1; g < face->num_glyphs && f.glyphs < count; ++g) {
        if (FT_Load_Glyph(face, FT_UInt(g), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO))
            continue;
        const FT_Bitmap& bm = face->glyph->bitmap;
        if (bm.rows < 4 || bm.width < 4)
            continue;
        const int w = int(bm.width) + 4, h = int(bm.rows) + 4;
        const Bitmap src = paint(w, h, [&](int x, int y) {
            const int bx = x - 2, by = y - 2;
            if (bx < 0 || by < 0 || bx >= int(bm.width) || by >= int(bm.rows))
                return false;
            return (bm.buffer[by * bm.pitch + bx / 8] & (0x80 >> (bx % 8))) != 0;
        });
        tracer::Tracer t = cubic();
        t.curveDegree = degree;
        Shape s;
        if (!t.go(s, src))
            continue;
        ++f.glyphs;
        if (peer) {
            const potrace_peer::Count pc =
                potrace_peer::writePbm(src, pbm) ? potrace_peer::trace(pbm) : potrace_peer::Count();
            if (pc.ok) {
                ++f.peerGlyphs;
                f.peerPoints += pc.points;
                f.peerOffs += pc.offs;
            } else
                ++f.peerFailed;
        }
        // Pixel (x, y) of the bitmap covers [x, x + 1] x [y, y + 1] there; the raster helper counts
        // rows upwards, so the outline is flipped into a raster of the same rows.
        ts::Contours flipped;
        for (const Contour& c : s.contours) {
            Contour k = c;
            for (ts::Node& n : k.nodes) {
                n.point.x += 0.5;
                n.point.y = h - (n.point.y + 0.5);
                if (n.kind == ts::Node::Off)
                    ++f.offs;
                if (n.kind == ts::Node::Curve)
                    ++f.offs;
                ++f.nodes;
            }
            flipped.push_back(k);
        }
        const curves_test::Raster r = curves_test::rasterise(flipped, Point(0, 0), w, h, 1);
        for (int y = 1; y + 1 < h; ++y)
            for (int x = 1; x + 1 < w; ++x) {
                const bool ink = src.row(uint32_t(y))[x] != 0;
                bool edge = false;
                for (int dy = -1; dy <= 1; ++dy)
                    for (int dx = -1; dx <= 1; ++dx)
                        edge = edge || (src.row(uint32_t(y + dy))[x + dx] != 0) != ink;
                if (edge)
                    continue;
                f.ink += ink;
                f.mismatched += ink != r.filled(x, h - 1 - y);
            }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    if (!pbm.empty())
        std::remove(pbm.c_str());
    return f;
}



} // namespace

TEST(Tracer, GlyphBitmapsTraceBackToTheirPixels)
{
    for (int degree : {3, 2, 0}) {
        const bool peer = degree == 3 && potrace_peer::installed();
        const TraceFigures f =
            traceGlyphs("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", 40, 200, degree, peer);
        if (f.glyphs == 0)
            GTEST_SKIP() << "Noto Sans is not installed";
        std::printf("[ trace    ] Noto Sans 200 px degree %d: %ld glyphs, %ld nodes (%ld off-curve), %ld inner "
                    "ink pixels, %ld mismatched\n",
                    degree, f.glyphs, f.nodes, f.offs, f.ink, f.mismatched);
        EXPECT_GT(f.ink, 100000);
        // A single quadratic edge takes its tangent apex unchecked, which bulges on inflecting
        // edges: the quadratic mode is looser than the cubic and straight ones.
        EXPECT_LE(f.mismatched, f.ink / (degree == 2 ? 100 : 1000)) << degree;
        if (degree == 3 && !peer)
            std::printf("[ trace    ] potrace is not installed: no peer counts\n");
        if (peer) {
            std::printf("[ trace    ] potrace on the same bitmaps: %ld glyphs, %ld points (%ld off-curve); "
                        "ours %ld points (%ld off-curve)\n",
                        f.peerGlyphs, f.peerPoints, f.peerOffs, f.nodes, f.offs);
            // Every bitmap we traced has ink, so both tracers must give an outline for each.
            EXPECT_EQ(f.peerFailed, 0);
            EXPECT_EQ(f.peerGlyphs, f.glyphs);
            EXPECT_GT(f.peerPoints, 0);
        }
    }
}

// Glyphs of a package on measuring bitmaps, against FreeType's monochrome rendering of the same
// outlines; the points fed to the scan converter; and the row profiles measured on the bitmaps.
#include "tessaron/raster/Raster.h"
#include "tessaron/raster/RasterRender.h"
#include "tessaron/raster/StatBitmap.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/io/Parser.h"
#include "tessaron/core/Style.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/sfnt/Parser.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace {

using ts::BBox;
using ts::Bitmap;
using ts::Raster;
using N = ts::Node;

struct Loaded {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    std::unique_ptr<ts::Package> package;
    explicit Loaded(const std::string& path)
    {
        package.reset(new ts::Package(style, font));
        style->remove();
        font->remove();
        std::ifstream file(path, std::ios::binary);
        std::stringstream in;
        in << file.rdbuf();
        ot::Parser parser(*package, &in, 0, 0);
        EXPECT_TRUE(parser.go({})) << path;
    }
    const ts::Glyph* glyph(unsigned code) const
    {
        for (const ts::Glyph* g : font->glyphs)
            for (unsigned u : g->unicodes)
                if (u == code)
                    return g;
        return nullptr;
    }
};

bool ink(const Bitmap& b, int x, int y)
{
    if (x < 0 || y < 0 || uint32_t(x) >= b.width || uint32_t(y) >= b.height)
        return false;
    return b.data[size_t(y) * b.bytes + size_t(x >> 3)] & (0x80 >> (x & 7));
}

ts::Contour box(double x0, double y0, double x1, double y1, bool open = false)
{
    ts::Contour c;
    c.nodes.push_back(N(N::Move, {x0, y0}));
    c.nodes.push_back(N(N::On, {x0, y1}));
    c.nodes.push_back(N(N::On, {x1, y1}));
    c.nodes.push_back(N(N::On, {x1, y0}));
    c.open = open;
    return c;
}

// A package of hand-made glyphs with 1000 units per em.
struct Handmade {
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package{style, font};
    Handmade()
    {
        style->metrics.upm = 1000;
        style->remove();
        font->remove();
    }
    ts::Glyph* add(const std::string& name, std::vector<ts::Shape> shapes)
    {
        ts::Glyph* g = new ts::Glyph;
        g->name = name;
        ts::TessaronData* d = g->tsDataCreate();
        for (const ts::Shape& s : shapes)
            d->addShape(s);
        font->addGlyph(g);
        return g;
    }
};

ts::Shape shapeOf(std::initializer_list<ts::Contour> contours, bool nonSpacing = false)
{
    ts::Shape s;
    for (const ts::Contour& c : contours)
        s.contours.push_back(c);
    s.nonSpacing = nonSpacing;
    return s;
}

} // namespace

TEST(Raster, GlyphsMatchFreeTypeMonochrome)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    Raster raster;
    long pixels = 0, differ = 0, inner = 0;
    for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                             "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf"}) {
        Loaded font(path);
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0);
        for (int ppm : {11, 24, 50}) {
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(ppm));
            for (unsigned code : {0x61u, 0x42u, 0x67u, 0x51u, 0x26u, 0x38u, 0x40u, 0xC1u, 0xE9u}) {
                const ts::Glyph* g = font.glyph(code);
                ASSERT_TRUE(g) << code;
                BBox b;
                Bitmap bits;
                raster.rasterize(g, font.package.get(), ppm, b, bits, true);
                ASSERT_GT(b.width, 0);
                ASSERT_EQ(bits.width, uint32_t(b.width));
                ASSERT_EQ(bits.bytes % 2, 0u);

                ASSERT_EQ(FT_Load_Char(face, code, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
                FT_Outline& o = face->glyph->outline;
                FT_Pos minX = LONG_MAX, minY = LONG_MAX;
                for (int i = 0; i < o.n_points; ++i) {
                    minX = std::min(minX, o.points[i].x);
                    minY = std::min(minY, o.points[i].y);
                }
                // The same corner at the origin, and FreeType's pixel centres moved onto ours.
                FT_Outline_Translate(&o, -minX - 32, -minY - 32);
                o.flags = (o.flags & ~(FT_OUTLINE_HIGH_PRECISION | FT_OUTLINE_IGNORE_DROPOUTS |
                                       FT_OUTLINE_INCLUDE_STUBS)) |
                          FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_SINGLE_PASS;
                ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
                const FT_Bitmap& fb = face->glyph->bitmap;
                const int left = face->glyph->bitmap_left, top = face->glyph->bitmap_top;
                auto theirs = [&](int c, int r) {
                    const int col = c - 1 - left, row = top - r;
                    if (col < 0 || row < 0 || col >= int(fb.width) || row >= int(fb.rows))
                        return false;
                    return (fb.buffer[row * fb.pitch + (col >> 3)] & (0x80 >> (col & 7))) != 0;
                };
                for (int r = 0; r < b.height; ++r)
                    for (int c = 0; c < b.width; ++c) {
                        const bool t = theirs(c, r);
                        pixels += t;
                        if (ink(bits, c, r) == t)
                            continue;
                        ++differ;
                        if (theirs(c - 1, r) == t && theirs(c + 1, r) == t && theirs(c, r - 1) == t &&
                            theirs(c, r + 1) == t)
                            ++inner;
                    }
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    EXPECT_GT(pixels, 5000);
    EXPECT_EQ(inner, 0);
    EXPECT_LE(differ, pixels / 50) << differ << " of " << pixels;
}

TEST(Raster, BoxesAndWhatIsDrawn)
{
    Handmade h;
    const ts::Contour square = box(0, 0, 500, 500);
    ts::Glyph* plain = h.add("plain", {shapeOf({square})});
    ts::Glyph* open = h.add("open", {shapeOf({box(0, 0, 500, 500, true)})});
    ts::Glyph* marks = h.add("marks", {shapeOf({square}), shapeOf({box(600, 0, 800, 900)}, true)});
    ts::Glyph* none = new ts::Glyph;
    none->name = "none";
    h.font->addGlyph(none);
    ts::Glyph* huge = h.add("huge", {shapeOf({box(0, 0, 100000, 10)})});

    Raster raster;
    BBox b{7, 7, 7, 7};
    Bitmap bits;
    raster.rasterize(none, &h.package, 20, b, bits, true);
    EXPECT_EQ(b.x, 7);
    EXPECT_EQ(b.width, 7);
    EXPECT_TRUE(bits.empty());
    raster.rasterize(open, &h.package, 20, b, bits, true);
    EXPECT_EQ(b.x, 0);
    EXPECT_EQ(b.width, 0);
    EXPECT_EQ(b.height, 0);
    EXPECT_TRUE(bits.empty());

    // 500 units at 20 pixels per em are 10 pixels: the box is the difference of the extremes.
    raster.rasterize(plain, &h.package, 20, b, bits, true);
    EXPECT_EQ(b.width, 10);
    EXPECT_EQ(b.height, 10);
    EXPECT_EQ(bits.bytes, 2u);
    EXPECT_EQ(bits.size, 20u);

    // Non-spacing shapes count only when asked for.
    BBox with, without;
    Bitmap a, c;
    raster.rasterize(marks, &h.package, 20, with, a, true);
    raster.rasterize(marks, &h.package, 20, without, c, false);
    EXPECT_EQ(with.width, 16);
    EXPECT_EQ(with.height, 18);
    EXPECT_EQ(without.width, 10);
    EXPECT_EQ(without.height, 10);

    raster.rasterize(huge, &h.package, 200, b, bits, true);
    EXPECT_EQ(b.width, 10000);

    // Components come first; one naming its own glyph and one naming a missing glyph are skipped.
    ts::Glyph* composite = h.add("composite", {shapeOf({box(0, 0, 50, 50)})});
    composite->components.emplace_back("plain", ts::Matrix(1, 0, 0, 1, 1000, 0));
    composite->components.emplace_back("composite", ts::Matrix());
    composite->components.emplace_back("missing", ts::Matrix());
    std::vector<Raster::RenderPoint> points;
    raster.renderGlyph(composite, &h.package, ts::Matrix(), points, true);
    ASSERT_EQ(points.size(), 8u);
    EXPECT_EQ(points[0].x, 1000);
    EXPECT_EQ(points[0].flags, 0x11);
    EXPECT_EQ(points[4].x, 0);
    EXPECT_EQ(points[4].flags, 0x11);
    // A chain of components leading back to itself ends.
    ts::Glyph* loopA = h.add("loopA", {});
    ts::Glyph* loopB = h.add("loopB", {});
    loopA->components.emplace_back("loopB", ts::Matrix());
    loopB->components.emplace_back("loopA", ts::Matrix());
    points.clear();
    raster.renderGlyph(loopA, &h.package, ts::Matrix(), points, true);
    EXPECT_TRUE(points.empty());
}

TEST(Raster, RenderPoints)
{
    std::vector<Raster::RenderPoint> points;
    ts::RasterRender render(&points, 10, ts::Matrix(1, 0, 0, 1, 0.5, -0.5));
    render.move({2, 2}, false);
    render.off({-3, 3}, false);
    render.line({4, 4}, false);
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[0].x, 3);
    EXPECT_EQ(points[0].y, 2);
    EXPECT_EQ(points[0].flags, 0x11);
    EXPECT_EQ(points[1].x, -3);
    EXPECT_EQ(points[1].y, 3);
    EXPECT_EQ(points[1].flags, 0x02);
    EXPECT_EQ(points[2].flags, 0x01);
    // The first event a curve: it starts at the origin of a new feeder.
    std::vector<Raster::RenderPoint> curve;
    ts::RasterRender fresh(&curve, 10, ts::Matrix());
    fresh.curve({0, 640}, {640, 640}, {640, 0}, false);
    ASSERT_GT(curve.size(), 2u);
    EXPECT_EQ(curve.back().x, 640);
    EXPECT_EQ(curve.back().y, 0);
    for (const auto& p : curve) {
        EXPECT_EQ(p.flags, 0x01);
        EXPECT_GE(p.y, 0);
        EXPECT_LE(p.y, 480);
    }
    // Growth of the point vector.
    std::vector<Raster::RenderPoint> grow;
    Raster::addRenderPoint({}, grow);
    EXPECT_EQ(grow.capacity(), 64u);
}

TEST(Raster, TwoRastersOnTwoThreads)
{
    Loaded font("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    const ts::Glyph* a = font.glyph('g');
    const ts::Glyph* b = font.glyph('W');
    ASSERT_TRUE(a && b);
    Raster reference;
    BBox ba, bb;
    Bitmap wantA, wantB;
    reference.rasterize(a, font.package.get(), 40, ba, wantA, true);
    reference.rasterize(b, font.package.get(), 40, bb, wantB, true);
    bool same = true;
    auto loop = [&](const ts::Glyph* g, const Bitmap& want) {
        Raster r;
        for (int i = 0; i < 100; ++i) {
            BBox box;
            Bitmap bits;
            r.rasterize(g, font.package.get(), 40, box, bits, true);
            if (bits.size != want.size || std::memcmp(bits.data, want.data, want.size) != 0)
                same = false;
        }
    };
    std::thread t1(loop, a, std::cref(wantA));
    std::thread t2(loop, b, std::cref(wantB));
    t1.join();
    t2.join();
    EXPECT_TRUE(same);
}

TEST(StatBitmap, RowsAndStatistics)
{
    // Width 6, rows from the bottom: .####. / ###### / ...... / ..##..
    const char* const picture[] = {".####.", "######", "......", "..##.."};
    const int w = 6, h = 4;
    unsigned char* data = new unsigned char[size_t(h) * 2]();
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c)
            if (picture[r][c] == '#')
                data[r * 2 + (c >> 3)] |= uint8_t(0x80 >> (c & 7));
    Bitmap bits(w, h, 2, 1, h * 2, data);
    ts::StatBitmap p(BBox{10, 100, w, h}, &bits);
    ASSERT_EQ(p.rows.size(), 5u);
    p.process();
    struct Row {
        int left, right, black;
    };
    const Row want[] = {{1, 1, 4}, {0, 0, 6}, {7, 5, 0}, {2, 2, 2}, {7, 5, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(p.rows[size_t(i)].left, want[i].left) << i;
        EXPECT_EQ(p.rows[size_t(i)].right, want[i].right) << i;
        EXPECT_EQ(p.rows[size_t(i)].black, want[i].black) << i;
    }
    EXPECT_EQ(p.blackArea(0, 0), 12);
    EXPECT_EQ(p.blackArea(101, 100), 10);
    EXPECT_EQ(p.blackArea(99, 100), 0);
    int minLeft = 0, minRight = 0;
    EXPECT_EQ(p.totalArea(101, 100, &minLeft, &minRight), 12);
    EXPECT_EQ(minLeft, 0);
    EXPECT_DOUBLE_EQ(p.density(101, 100), 10.0 / 12);
    EXPECT_EQ(p.totalArea(50, 40, &minLeft, &minRight), 0);
    EXPECT_EQ(minLeft, -1);
    EXPECT_DOUBLE_EQ(p.leftArea(101, 100), 1);
    EXPECT_DOUBLE_EQ(p.rightArea(103, 103), 0);

    // Strings: bands of two rows, one character each.
    EXPECT_EQ(p.leftString(2, 1, 0, 0), std::string(1, char(33 + 1)) + char(33 + 5) + char(33 + 7));
    EXPECT_EQ(p.leftString(2, 1, 50, 40), "");
    EXPECT_EQ(p.leftString(10, 1, 101, 95).size(), 1u);

    // Against itself and against a profile above it.
    EXPECT_EQ(p.differenceLeft(p, 200, 0), 0);
    ts::StatBitmap above(BBox{10, 300, w, h}, &bits);
    above.process();
    EXPECT_EQ(p.differenceLeft(above, 400, 0), 0);

    // Straightening: a span of 0 changes nothing; otherwise rows fill up to the line.
    ts::StatBitmap copy = p;
    copy.straightenLeft(0, 102, 102);
    for (size_t i = 0; i < copy.rows.size(); ++i)
        EXPECT_EQ(copy.rows[i].left, p.rows[i].left);
    // From the mean of row 101 (0) to that of row 102 (7): the line reads 0, 2, 5, 7 on rows
    // 100 to 103, and each row keeps the smaller of its value and the line.
    copy.straightenLeft(0, 103, 100);
    const int straight[] = {0, 0, 5, 2, 7};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(copy.rows[size_t(i)].left, straight[i]) << i;
}

// The one-bit scan converter: fill rules at pixel centres, drop-out control, the horizontal pass,
// band splitting in a small pool, and glyphs of real fonts against FreeType's monochrome renderer.
#include "tessaron/raster/ScanlineRasterizer.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

using ts::OvRasterizer;

// Coordinates are in 1/64 pixel with y pointing up, so 256 is 4 pixels. A point given as two
// numbers is on the curve; an off-curve point is a conic control point.
struct Pt {
    int64_t x, y;
    bool on = true;
};
using Outline = std::vector<std::vector<Pt>>;

struct Bitmap {
    int64_t rows = 0, width = 0, pitch = 0;
    std::vector<uint8_t> bits;
    // The leftmost pixel is the top bit of its byte: x = 10 reads byte 1 with mask 0x20. Row 0 is
    // the bottom of the picture. The coordinates are not checked, so callers stay inside rows and
    // width.
    bool at(int64_t x, int64_t y) const { return bits[size_t(y * pitch + (x >> 3))] & (0x80 >> (x & 7)); }
    int count() const
    {
        int n = 0;
        for (int64_t y = 0; y < rows; ++y)
            for (int64_t x = 0; x < width; ++x)
                n += at(x, y);
        return n;
    }
};

// Flattens an outline into the parallel arrays the rasteriser reads. The glyph only points into
// this object's vectors, so the Record must outlive the render call, and a copy's glyph would
// still point into the source.
struct Record {
    std::vector<int16_t> ends;
    std::vector<int64_t> x, y;
    std::vector<uint8_t> tags;
    ts::_TGlyphRecord glyph;
    explicit Record(const Outline& o)
    {
        for (const auto& c : o) {
            for (const Pt& p : c) {
                x.push_back(p.x);
                y.push_back(p.y);
                tags.push_back(p.on ? 1 : 0);
            }
            // An end is the index of the contour's last point, not one past it: a lone rectangle
            // gives 3. The cast limits an outline to 32768 points.
            ends.push_back(int16_t(x.size() - 1));
        }
        // The pointers are taken after the last push_back, because a growing vector moves its
        // storage.
        glyph.contourCount = int32_t(ends.size());
        glyph.contourEnds = ends.data();
        glyph.pointCount = int32_t(x.size());
        glyph.x = x.data();
        glyph.y = y.data();
        glyph.tags = tags.data();
    }
};

// One rasteriser with its own pool.
struct Engine {
    // Holds size / 4 + 16 elements of eight bytes, more than the size passed on even when that
    // counts bytes: 2400 gives 616 elements, or 4928 bytes.
    std::vector<int64_t> pool;
    OvRasterizer raster;
    explicit Engine(long size = 65536) : pool(size_t(size / 4 + 16))
    {
        EXPECT_EQ(raster.OV_InitRasterizer(pool.data(), size, nullptr, 0), 1);
    }
    // Draws into a freshly zeroed bitmap, so calls on one engine don't add up. Without ok a failed
    // render fails the test; with ok the result goes to the caller, who expects a failure.
    Bitmap render(const Outline& o, int64_t rows, int64_t width, int mode, bool high = false, int* ok = nullptr)
    {
        Bitmap b;
        b.rows = rows;
        b.width = width;
        // One byte more than the pixels need, so that a write past the width shows up in the bits
        // instead of running into the next row. Width 5 gives a pitch of 2.
        b.pitch = (width + 7) / 8 + 1;
        b.bits.assign(size_t(rows * b.pitch), 0);
        ts::_TRasterBlock target;
        target.rows = rows;
        target.width = width;
        target.bytesPerRow = b.pitch;
        target.buffer = b.bits.data();
        target.size = int64_t(b.bits.size());
        Record r(o);
        // Set on every call, so that a high-precision render doesn't change the next one on the
        // same engine.
        raster.OV_Set_High_Precision(high ? 1 : 0);
        const int result = raster.OV_Render_Glyph(&r.glyph, &target, mode);
        if (ok)
            *ok = result;
        else
            EXPECT_EQ(result, 1) << raster.Raster_Error;
        return b;
    }
};

// Goes up the left side and down the right, clockwise with y up. The last point joins the first
// without being repeated.
Outline rect(int64_t x0, int64_t y0, int64_t x1, int64_t y1)
{
    return {{{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}}};
}

// A circle of eight conic arcs.
Outline circle(double cx, double cy, double r)
{
    std::vector<Pt> c;
    // The control point is where the tangents at both ends of a 45-degree arc meet, r /
    // cos(22.5°), about 1.082 r. The middle of the arc then lies at about 1.003 r, a tenth of a
    // pixel outside for a radius of 36 pixels.
    const double k = r / std::cos(M_PI / 8);
    for (int i = 0; i < 8; ++i) {
        const double a = i * M_PI / 4, b = a + M_PI / 8;
        c.push_back({int64_t(std::lround(cx + r * std::cos(a))), int64_t(std::lround(cy + r * std::sin(a))), true});
        c.push_back({int64_t(std::lround(cx + k * std::cos(b))), int64_t(std::lround(cy + k * std::sin(b))), false});
    }
    return {c};
}

} // namespace

TEST(ScanlineRasterizer, SquareCoversCentresOnBothEdges)
{
    Engine e;
    // 256 units end exactly on the centre of column 4 and row 4, and a centre on either edge
    // counts as inside: five columns by five rows, not four by four.
    const Bitmap b = e.render(rect(0, 0, 256, 256), 8, 8, 5);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.at(x, y), x <= 4 && y <= 4) << x << "," << y;

    // Nothing is set to the right of the width, even in the row's last byte.
    const Bitmap narrow = e.render(rect(0, 0, 640, 256), 6, 5, 5);
    for (int y = 0; y < 6; ++y) {
        // The rectangle reaches column 10. Width 5 uses the top five bits of byte 0, so 0x07
        // covers columns 5 to 7, and the next byte is the spare one of the pitch.
        EXPECT_EQ(narrow.bits[size_t(y * narrow.pitch)] & 0x07, 0) << y;
        EXPECT_EQ(narrow.bits[size_t(y * narrow.pitch + 1)], 0) << y;
    }
}

TEST(ScanlineRasterizer, DropOutModes)
{
    // A stem a quarter pixel wide between the centres of columns 0 and 1.
    const Outline stem = rect(16, -100, 32, 740);
    struct Case {
        int mode;
        int column; // -1: nothing
    };
    // Modes 0 and 3 leave the gap. Modes 1 and 2 put the lost pixel in column 0, modes 4 and 5 in
    // column 1, and of these four, 2 and 5 skip the stubs.
    for (const Case& c : {Case{0, -1}, Case{3, -1}, Case{1, 0}, Case{4, 1}, Case{2, 0}, Case{5, 1}}) {
        Engine e;
        const Bitmap b = e.render(stem, 14, 4, c.mode);
        // Without stubs, the first and last scanline the stem crosses are its stubs.
        const bool stubs = c.mode == 2 || c.mode == 5;
        // The top at 740 is 11.56 pixels up, so row 11 is the last one crossed and rows 12 and 13
        // stay clear. The stem starts below row 0 and is cut off there.
        for (int y = 0; y < 14; ++y)
            for (int x = 0; x < 4; ++x)
                EXPECT_EQ(b.at(x, y), x == c.column && y <= 11 && (!stubs || (y > 0 && y < 11)))
                    << "mode " << c.mode << " at " << x << "," << y;
    }

    // A horizontal bar between two scanlines escapes the vertical pass; the horizontal pass of
    // high precision catches it.
    const Outline bar = rect(0, 16, 640, 48);
    Engine e;
    EXPECT_EQ(e.render(bar, 4, 12, 5).count(), 0);
    const Bitmap high = e.render(bar, 4, 12, 5, true);
    EXPECT_GT(high.count(), 0);
    // The bar lies between 0.25 and 0.75 pixels, so rows 0 and 1 are its neighbours. Which of them
    // gets the pixel is left open.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 4; ++y)
            if (high.at(x, y))
                EXPECT_TRUE(y == 0 || y == 1) << x << "," << y;
}

TEST(ScanlineRasterizer, FailuresAndDegenerateOutlines)
{
    OvRasterizer fresh;
    Record r(rect(0, 0, 256, 256));
    std::vector<uint8_t> buffer(64, 0);
    ts::_TRasterBlock target;
    target.rows = 8;
    target.width = 8;
    target.bytesPerRow = 2;
    target.buffer = buffer.data();
    // Rendering before OV_InitRasterizer has to return 0 and leave the reason in Raster_Error.
    EXPECT_EQ(fresh.OV_Render_Glyph(&r.glyph, &target, 5), 0);
    EXPECT_EQ(fresh.Raster_Error, OvRasterizer::NotInitialised);
    EXPECT_EQ(fresh.OV_InitRasterizer(nullptr, 100, nullptr, 0), 0);

    // A flat contour has fewer than two profiles: nothing is drawn, and that is a success.
    Engine e;
    // All three points lie exactly on scanline 1, and still no pixel is set. render() itself
    // checks that the result is 1, here and for the outline without contours.
    EXPECT_EQ(e.render({{{0, 64}, {640, 64}, {320, 64}}}, 4, 12, 5).count(), 0);
    EXPECT_EQ(e.render({}, 4, 12, 5).count(), 0);
}

TEST(ScanlineRasterizer, GreyCountsCoveredSubpixels)
{
    std::vector<int64_t> pool(16384 + 16);
    // The one-bit tests pass a null work buffer; the grey render is given a real one.
    std::vector<uint8_t> work(64, 0);
    OvRasterizer raster;
    ASSERT_EQ(raster.OV_InitRasterizer(pool.data(), 65536, work.data(), long(work.size())), 1);
    std::vector<uint8_t> out(8 * 8, 0);
    ts::_TRasterBlock target;
    target.rows = 8;
    target.width = 8;
    target.bytesPerRow = 8;
    target.buffer = out.data();
    // At twice the resolution: subpixel columns 0 to 6 and rows 0 to 7 hold ink.
    Record r(rect(0, 0, 6 * 64, 7 * 64));
    // Indexed by how many of a pixel's 2 × 2 subpixels hold ink, 0 to 4, hence five entries.
    const uint8_t palette[5] = {0, 10, 20, 30, 40};
    ASSERT_EQ(raster.OV_Render_Gray_Glyph(&r.glyph, &target, 5, palette), 1);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // Output column 3 gathers subpixel columns 6 and 7, of which only 6 is inked: two
            // subpixels out of four give palette[2] = 20. Columns 0 to 2 are full and give 40.
            // Eight subpixel rows make four output rows.
            const int want = y < 4 ? (x < 3 ? 40 : x == 3 ? 20 : 0) : 0;
            EXPECT_EQ(out[size_t(y * 8 + x)], want) << x << "," << y;
        }
}

TEST(ScanlineRasterizer, SmallPoolSplitsBands)
{
    const Outline shapes = [] {
        Outline o = circle(64 * 40, 64 * 40, 64 * 36);
        const Outline inner = circle(64 * 40, 64 * 40, 64 * 20);
        // Reversing the inner circle turns its direction round, so it cuts a hole. It also makes
        // the contour start with an off-curve point, because circle() ends on one.
        std::vector<Pt> reversed(inner[0].rbegin(), inner[0].rend());
        o.push_back(reversed);
        return o;
    }();
    Engine big;
    const Bitmap want = big.render(shapes, 80, 80, 5);
    // The ring covers about 2815 pixels, π × (36² − 20²), so this rules out comparing two empty
    // bitmaps below.
    EXPECT_GT(want.count(), 2000);
    // Room for a fraction of the crossings: the rows are done in bands.
    Engine small(2400);
    const Bitmap got = small.render(shapes, 80, 80, 5);
    EXPECT_EQ(got.bits, want.bits);
    // A pool too small for eight bands fails.
    Engine tiny(200);
    // Starts at 1, so the check below proves that the render reported a failure. Passing it also
    // keeps render() from expecting success.
    int ok = 1;
    tiny.render(shapes, 80, 80, 5, false, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(tiny.raster.Raster_Error, OvRasterizer::Invalid);
}

TEST(ScanlineRasterizer, InstancesRenderOnTwoThreadsAtOnce)
{
    const Outline a = circle(64 * 30, 64 * 30, 64 * 25), b = rect(64, 64, 64 * 50, 64 * 20);
    Engine ea, eb;
    // The reference bitmaps are drawn one after the other before the threads start, and the
    // threads only read them.
    const Bitmap wantA = ea.render(a, 64, 64, 5), wantB = eb.render(b, 64, 64, 5);
    bool same = true;
    auto loop = [&](const Outline& o, const Bitmap& want) {
        // Each thread has its own engine and pool, so a difference can only come from state that
        // instances share.
        Engine e;
        for (int i = 0; i < 200; ++i)
            if (e.render(o, 64, 64, 5).bits != want.bits)
                same = false;
    };
    // std::thread copies its arguments; cref hands over references instead. The shapes and bitmaps
    // outlive the threads because both are joined before the test returns.
    std::thread t1(loop, std::cref(a), std::cref(wantA));
    std::thread t2(loop, std::cref(b), std::cref(wantB));
    t1.join();
    t2.join();
    EXPECT_TRUE(same);
}

TEST(ScanlineRasterizer, GlyphsMatchFreeTypeMonochrome)
{
    FT_Library library;
    ASSERT_EQ(FT_Init_FreeType(&library), 0);
    const char* const fonts[] = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
                                 "/usr/share/fonts/truetype/inter-vf/Inter.var.ttf"};
    const char* const text = "aBegQ&%8@Wijxy";
    // One engine draws the glyphs of all fonts and sizes, so state left over from one glyph would
    // spoil a later one.
    Engine engine;
    // pixels counts the ink in FreeType's images, not their area; differ counts the pixels that
    // disagree, and inner those of them away from an edge.
    long pixels = 0, differ = 0, inner = 0;
    for (const char* path : fonts) {
        FT_Face face;
        ASSERT_EQ(FT_New_Face(library, path, 0, &face), 0) << path;
        for (int size : {9, 12, 17, 32, 60}) {
            FT_Set_Pixel_Sizes(face, 0, FT_UInt(size));
            for (const char* c = text; *c; ++c) {
                const FT_UInt index = FT_Get_Char_Index(face, FT_ULong(*c));
                // Hinting would move the points and an embedded bitmap would replace the outline;
                // both sides need the same plain scaled curves.
                ASSERT_EQ(FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP), 0);
                FT_Outline& o = face->glyph->outline;
                // Normal precision, one pass, smart drop-outs without stubs: what the system uses.
                o.flags = (o.flags & ~(FT_OUTLINE_HIGH_PRECISION | FT_OUTLINE_IGNORE_DROPOUTS | FT_OUTLINE_INCLUDE_STUBS)) |
                          FT_OUTLINE_SMART_DROPOUTS | FT_OUTLINE_SINGLE_PASS;
                // The points are copied out before FT_Render_Glyph turns the glyph slot into a
                // bitmap.
                Outline ours;
                int first = 0;
                for (int k = 0; k < o.n_contours; ++k) {
                    std::vector<Pt> contour;
                    // contours[k] is the index of the contour's last point, so the loop includes
                    // it. Bit 0 of a tag marks a point on the curve.
                    for (int p = first; p <= o.contours[k]; ++p)
                        contour.push_back({o.points[p].x, o.points[p].y, (o.tags[p] & 1) != 0});
                    first = o.contours[k] + 1;
                    ours.push_back(contour);
                }
                ASSERT_EQ(FT_Render_Glyph(face->glyph, FT_RENDER_MODE_MONO), 0);
                const FT_Bitmap& fb = face->glyph->bitmap;
                const int64_t rows = fb.rows, width = fb.width;
                if (rows == 0 || width == 0)
                    continue;
                // Our pixel centres sit on whole pixels, FreeType's half a pixel inside.
                const int64_t dx = -64 * int64_t(face->glyph->bitmap_left) - 32;
                // bitmap_top − rows is the bottom edge of the image. Top 9 with 12 rows gives -3,
                // so dy = 160, and the bottom row's centre at -160 moves to 0.
                const int64_t dy = -64 * (int64_t(face->glyph->bitmap_top) - rows) - 32;
                for (auto& contour : ours)
                    for (Pt& p : contour) {
                        p.x += dx;
                        p.y += dy;
                    }
                const Bitmap b = engine.render(ours, rows, width, 5);
                auto theirs = [&](int64_t x, int64_t y) {
                    // Outside the image counts as blank, so ink on its border is always on an
                    // edge.
                    if (x < 0 || y < 0 || x >= width || y >= rows)
                        return false;
                    // FreeType's buffer starts with the top row, ours with the bottom one.
                    const int64_t r = rows - 1 - y;
                    return (fb.buffer[r * fb.pitch + (x >> 3)] & (0x80 >> (x & 7))) != 0;
                };
                for (int64_t y = 0; y < rows; ++y)
                    for (int64_t x = 0; x < width; ++x) {
                        const bool t = theirs(x, y);
                        pixels += t;
                        if (b.at(x, y) == t)
                            continue;
                        ++differ;
                        // A pixel that differs must lie on an edge of FreeType's image.
                        const bool edge = theirs(x - 1, y) != t || theirs(x + 1, y) != t ||
                                          theirs(x, y - 1) != t || theirs(x, y + 1) != t;
                        if (!edge)
                            ++inner;

                    }
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    // Makes sure that enough ink was compared for the next two checks to mean something.
    EXPECT_GT(pixels, 20000);
    EXPECT_EQ(inner, 0);
    // At most one differing pixel for every 200 inked ones: 20001 inked pixels would allow 100.
    EXPECT_LE(differ, pixels / 200) << differ << " of " << pixels;
}

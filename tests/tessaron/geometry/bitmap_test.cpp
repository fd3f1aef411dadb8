// Bitmaps of every depth: creation, pixels, region copies, flipping, downsampling, views, dump and CRC-32.
#include "tessaron/geometry/Bitmap.h"
#include "tessaron/core/Rendered.h"
#include "tessaron/geometry/Color.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

using namespace ts;

// Checks bitmaps at 1, 8, 24 and 32 bits per pixel by writing through one route, mostly setPixel
// or raw row bytes, and reading through another. The expected bytes fix the memory layout: rows
// without padding beyond whole bytes, and the leftmost 1-bit pixel in the highest bit. Regions and
// sizes that do not fit the bitmap are expected to be clipped or ignored, or to give an empty
// result. The last tests pin the exact dump text and checksum values.
TEST(BitmapPixels, CreateAndPixelFormats)
{
    Bitmap b;
    b.create(10, 3, 1);
    EXPECT_EQ(b.bytes, 2u);
    EXPECT_EQ(b.size, 6u);
    b.setPixel(9, 0, Color(0, 0, 0, 0.5));
    // Pixel 9 is the second pixel of byte 1, hence 0x80 >> 1 = 0x40. Half alpha is enough to set
    // the bit.
    EXPECT_EQ(b.data[1], 0x40);
    b.setPixel(0, 0, Color(0, 0, 0, 1));
    EXPECT_EQ(b.data[0], 0x80);
    EXPECT_EQ(b.getPixel(0, 0).a, 1);
    EXPECT_EQ(b.getPixel(10, 0).a, 0);
    EXPECT_EQ(b.getPixel(0, -1).a, 0);
    b.create(10, 3, 24);
    EXPECT_EQ(b.bytes, 30u);
    EXPECT_EQ(b.size, 90u);
    b.setPixel(2, 1, Color(1, 0.5, 2, 1));
    // Pixel 2 starts at byte 2 * 3 = 6. The component 2 is clamped to 255, and 0.5 * 255 = 127.5
    // rounds up to 128.
    EXPECT_EQ(b.row(1)[6], 255);
    EXPECT_EQ(b.row(1)[7], 128);
    EXPECT_EQ(b.row(1)[8], 255);
    EXPECT_EQ(b.getPixel(2, 1).a, 1);
    b.create(0, 5, 8);
    EXPECT_TRUE(b.empty());

    Bitmap rgba;
    rgba.create(4, 2, 32);
    rgba.fill(Color(0.2, 0.4, 0.6, 0.8));
    EXPECT_EQ(rgba.row(0)[3 * 4 + 3], 204);
    EXPECT_EQ(rgba.row(1)[3], 0); // only the first row
    EXPECT_TRUE(rgba.emptyRow(1, 0, 4));
    EXPECT_FALSE(rgba.emptyRow(0, 0, 4));
    // The end column is exclusive: from 2 to 2 covers no pixels, so it counts as empty although
    // the row is filled.
    EXPECT_TRUE(rgba.emptyRow(0, 2, 2));
}

TEST(BitmapPixels, ShortAdoptedBufferIsNotOverrun)
{
    unsigned char* small = new unsigned char[4]();
    Bitmap b(100, 100, 100, 8, 4, small); // geometry claims far more than the buffer holds
    // This pixel would be byte 50 * 100 + 50 = 5050 of a 4-byte buffer, so the write is dropped
    // and the read gives alpha 0. Pixel (3, 0) is the last one that fits.
    b.setPixel(50, 50, Color(0, 0, 0, 1));
    EXPECT_EQ(b.getPixel(50, 50).a, 0);
    b.setPixel(3, 0, Color(0, 0, 0, 1));
    EXPECT_EQ(b.getPixel(3, 0).a, 1);
    Bitmap part;
    part.copy(b, 0, 0, 100, 100);
    b.flipV();
    SUCCEED();
}

TEST(BitmapPixels, RegionCopyFlipAndViews)
{
    Bitmap src;
    src.create(16, 16, 8);
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x)
            src.row(y)[x] = static_cast<unsigned char>(y * 16 + x);
    Bitmap corner;
    // Columns and rows -5 to -1 are cut off, leaving 5 by 5 pixels that begin at the source's own
    // corner.
    corner.copy(src, -5, -5, 10, 10);
    EXPECT_EQ(corner.width, 5u);
    EXPECT_EQ(corner.height, 5u);
    EXPECT_EQ(corner.row(4)[4], 4 * 16 + 4);
    Bitmap outside;
    outside.copy(src, 20, 20, 5, 5);
    EXPECT_TRUE(outside.empty());

    Bitmap mono;
    mono.create(12, 2, 1);
    mono.setPixel(11, 1, Color(0, 0, 0, 1));
    Bitmap monoPart;
    // Column 9 is not on a byte boundary, so the bits have to shift: source pixel 11 arrives at
    // column 2, and only 3 of the 5 columns exist.
    monoPart.copy(mono, 9, 0, 5, 5);
    EXPECT_EQ(monoPart.width, 3u);
    EXPECT_EQ(monoPart.getPixel(2, 1).a, 1);

    src.flipV();
    EXPECT_EQ(src.row(0)[0], 15 * 16);
    {
        Bitmap view;
        view.clone(src);
        EXPECT_FALSE(view.owned);
    }
    EXPECT_EQ(src.row(0)[0], 15 * 16); // the view left the buffer alone
    Bitmap data;
    const unsigned char bytes[3] = {1, 2, 3};
    data.copyData(bytes, 3);
    EXPECT_EQ(data.size, 3u);
    data.copyData(bytes, 0);
    EXPECT_TRUE(data.empty());
    Bitmap deep(src);
    EXPECT_NE(deep.data, src.data);
    EXPECT_EQ(std::memcmp(deep.data, src.data, src.size), 0);
}

TEST(BitmapPixels, Downsample)
{
    Bitmap full;
    full.create(16, 16, 1);
    std::memset(full.data, 0xFF, full.size);
    struct Case {
        int factor;
        uint32_t side;
        int value;
    } cases[] = {{8, 2, 255}, {4, 4, 255}, {3, 5, 0}};
    for (const Case& c : cases) {
        Bitmap d;
        d.downsample(full, c.factor);
        EXPECT_EQ(d.width, c.side);
        EXPECT_EQ(d.bpp, 8u);
        EXPECT_EQ(d.row(c.side - 1)[c.side - 1], c.value) << c.factor;
    }
    Bitmap half;
    half.create(8, 8, 1);
    for (uint32_t y = 0; y < 8; ++y)
        half.row(y)[0] = 0xF0; // left half set
    Bitmap d;
    d.downsample(half, 4);
    EXPECT_EQ(d.row(0)[0], 255);
    EXPECT_EQ(d.row(0)[1], 0);
    d.downsample(half, 8);
    EXPECT_EQ(d.row(0)[0], 128); // 32 of 64
    d.downsample(half, 0);
    EXPECT_TRUE(d.empty());
}

TEST(BitmapPixels, DumpAndRendered)
{
    Bitmap b;
    b.create(2, 1, 32);
    // Byte 3 of each pixel is its alpha. 128 prints as a pair of brackets and 127 as two spaces,
    // which puts the threshold between them.
    b.row(0)[3] = 128;
    b.row(0)[7] = 127;
    std::ostringstream out;
    b.dump(out);
    EXPECT_EQ(out.str(), "Picture: 2 x 1, BPP = 32\n[]  \n");
    Rendered r;
    r.ppm = 12;
    r.metrics = 7.5;
    r.position = Point(1, 2);
    r.bitmap = b;
    std::ostringstream o2;
    r.dump(o2);
    EXPECT_EQ(o2.str(), "Rendered: 12\nMetrics: 7.5\nPosition: 1, 2\nPicture: 2 x 1, BPP = 32\n[]  \n");
}

TEST(Crc32, KnownValues)
{
    EXPECT_EQ(crc32("", 0), 0u);
    // The common CRC-32 gives CBF43926 for these digits, so a library routine cannot simply
    // replace this function.
    EXPECT_EQ(crc32("123456789", 9), 0x2DFD2D88u);
    EXPECT_EQ(crc32("abc", 3), 0xCA6598D0u);
}

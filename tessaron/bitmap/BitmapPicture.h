// One glyph image of an embedded bitmap strike and the loaders of its image formats.
#pragma once

#include "tessaron/bitmap/BitmapMetrics.h"
#include "tessaron/geometry/Bitmap.h"

#include <cstdint>
#include <string>

namespace ot {

class Stream;

class BitmapPicture {
public:
    ts::Bitmap bitmap;
    BigGlyphMetrics metrics; // small metrics fill the first five fields
    uint16_t glyphIndex = 0;
    uint16_t advance = 0;
    std::string data; // the encoded image as written

    // Encodes `bitmap` for the PNG formats (17, 18, 19); other formats keep `data`.
    void prepareData(int imageFormat);
    // Bytes of the picture's record in the data table.
    uint32_t size(int imageFormat) const;
    void put(Stream* out, int imageFormat) const;
};

// The loaders read at the stream's position; `shift` is log2 of the bits per pixel.
void loadBitmapByte(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapBit(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapPNG(BitmapPicture& p, Stream& in);
void loadBitmapSmallByte(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapSmallBit(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapSmallPNG(BitmapPicture& p, Stream& in);
void loadBitmapBigByte(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapBigBit(BitmapPicture& p, unsigned short shift, Stream& in);
void loadBitmapBigPNG(BitmapPicture& p, Stream& in);
// Repacks rows that follow each other bit by bit into byte-aligned rows; `data` holds
// ((width << shift) * height + 7) / 8 bytes.
void loadPictureBitAligned(ts::Bitmap& b, int width, int height, unsigned char* data, unsigned short shift);

// log2 of the bits per pixel of a strike's bit depth; 0 for depths that are not 2, 4, 8 or 32.
unsigned short pixelShift(int bitDepth);

} // namespace ot

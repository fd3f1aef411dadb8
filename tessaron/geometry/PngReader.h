// PNG pictures into the library's bitmaps: raw PNG bytes, MIME Base64 text or a data URI.
#pragma once

#include "tessaron/support/MimeBase64.h"

#include <iosfwd>

namespace ts {
class Bitmap;
}

namespace xml {

// How PNG data is placed in a stream: 0 raw bytes, 1 MIME Base64 text, 2 a data URI.
typedef int PngPlaceMode;

class PngReaderImpl {
public:
    // Decodes raw PNG bytes (Apple's CgBI variant too) to 8-bit straight RGBA rows, top row first;
    // the caller takes over `pixels` (array new).
    bool go(std::istream* in, int& width, int& height, unsigned char** pixels);

    unsigned width = 0;
    unsigned height = 0;
    unsigned char* pixels = nullptr;
};

class PngReader {
public:
    // On failure the bitmap is left as it was.
    bool readPngPicture(PngPlaceMode mode, std::istream* in, ts::Bitmap* bitmap);
    bool go(std::istream* in, int& width, int& height, unsigned char** pixels);

private:
    MimeBase64Decoder decoder_;
    PngReaderImpl impl_;
};

// value × 255 / alpha, limited to 255; the value itself for alpha 0.
unsigned char _unmultiply(unsigned char value, int alpha);

} // namespace xml

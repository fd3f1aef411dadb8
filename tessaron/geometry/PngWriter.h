// Library bitmaps out as PNG pictures: raw PNG bytes or a data URI.
#pragma once

#include "tessaron/support/MimeBase64.h"
#include "tessaron/geometry/PngReader.h"

#include <iosfwd>

namespace ts {
class Bitmap;
}

namespace xml {

typedef bool (*PngWriteFunc)(unsigned char* pixels, int size, int width, int height, std::ostream* out);

class PngWriterImpl {
public:
    // Encodes width × height RGBA pixels (`size` bytes, at least width × height × 4).
    bool go(unsigned char* pixels, int size, int width, int height, std::ostream* out) const;

    unsigned width = 0;
    unsigned height = 0;
    unsigned char* pixels = nullptr;
    static PngWriteFunc _func;
};

class PngWriter {
public:
    PngWriter() : encoder_(false) {}

    // Mode 0 writes raw PNG bytes; modes 1 and 2 both write a data URI ended by CR LF.
    bool writePngPicture(PngPlaceMode mode, const ts::Bitmap* bitmap, std::ostream& out) const;
    bool go(unsigned char* pixels, int size, int width, int height, std::ostream* out) const;
    // Replaces the whole PNG encoder of every writer of the process.
    static void setPngWriteFunc(PngWriteFunc func);

private:
    MimeBase64Encoder encoder_;
    PngWriterImpl impl_;
};

} // namespace xml

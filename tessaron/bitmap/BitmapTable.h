// One embedded bitmap strike in memory: its size, line metrics and glyph pictures.
#pragma once

#include "tessaron/bitmap/BitmapMetrics.h"
#include "tessaron/bitmap/BitmapPicture.h"

#include <cstdint>
#include <list>

namespace ts {
class Style;
}

namespace ot {

class BitmapSizeTable;
class Stream;

class BitmapTable {
public:
    int ppem = 0;
    int bitDepth = 0;
    int ascender = 0;
    int descender = 0;
    LineMetrics hori;
    std::list<BitmapPicture> pictures; // sorted by glyph index
    int imageFormat = 0;

    // Reads the strike of a size record from the data table at `dataTableOffset`.
    BitmapTable(BitmapSizeTable const& size, Stream* in, unsigned dataTableOffset);
    // An empty strike with the style's line metrics for the size.
    BitmapTable(int ppem, ts::Style* style, int imageFormat);

    // Sets the image format, sorts the pictures and encodes each for the format.
    void prepareBitmaps(int imageFormat);
    void sortPictures();
};

} // namespace ot

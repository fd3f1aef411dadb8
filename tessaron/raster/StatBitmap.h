// The side profile of a glyph bitmap: per pixel row, the white run from each side of the box to
// the first ink and the ink count, with the statistics spacing and kerning are built on.
#pragma once

#include "tessaron/geometry/Bitmap.h"
#include "tessaron/raster/Raster.h"

#include <string>
#include <vector>

namespace ts {

struct StatBitmapString {
    int left = 0;  // width + 1 for a row without ink
    int right = 0; // width - 1 for a row without ink
    int black = 0;
};

// Row arguments are absolute pixel rows; a range (top, bottom) includes both ends, and (0, 0)
// stands for the whole box. Records outside the profile are skipped.
class StatBitmap {
public:
    BBox box;
    const Bitmap* bitmap = nullptr; // must outlive the profile
    // height + 1 records for a box of positive height: record i is row box.y + i, and the last one
    // lies above the bitmap.
    std::vector<StatBitmapString> rows;

    StatBitmap() = default;
    StatBitmap(const BBox& b, const Bitmap* bits);

    void process();
    void processLine(int i);

    int blackArea(int top, int bottom) const;
    int totalArea(int top, int bottom, int* minLeft = nullptr, int* minRight = nullptr) const;
    double density(int top, int bottom) const;
    double leftArea(int top, int bottom) const;
    double rightArea(int top, int bottom) const;
    void straightenLeft(int offset, int top, int bottom);
    void straightenRight(int offset, int top, int bottom);
    double differenceLeft(const StatBitmap& other, int top, int bottom) const;
    double differenceRight(const StatBitmap& other, int top, int bottom) const;
    std::string leftString(int band, int quantum, int top, int bottom) const;
    std::string rightString(int band, int quantum, int top, int bottom) const;

private:
    using Side = int StatBitmapString::*;
    void range(int& top, int& bottom) const;
    const StatBitmapString* record(int y) const;
    StatBitmapString* record(int y);
    double sideArea(Side side, int top, int bottom) const;
    void straighten(Side side, int offset, int top, int bottom);
    double difference(Side side, const StatBitmap& other, int top, int bottom) const;
    std::string sideString(Side side, int band, int quantum, int top, int bottom) const;
};

} // namespace ts

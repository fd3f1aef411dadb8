// Traces a one-bit bitmap into closed polygon contours that follow its pixel edges exactly.
#pragma once

#include <cstdint>
#include <vector>

namespace ts {
class Shape;
class Contour;
} // namespace ts

// One straight piece of pixel boundary on a grid line.
struct SBoundaryVector {
    int16_t base; // y of a horizontal vector, x of a vertical one
    int16_t from;
    int16_t to;  // -1 once the walk has used it
    int16_t to2; // the end of a second vector leaving the same point on the same line; -1 when none
};

class CPixelTracer {
public:
    // Rows of `stride` bytes, most significant bit first, row 0 at the top. The bitmap is borrowed;
    // it must hold `height` rows.
    CPixelTracer(const unsigned char* bits, int width, int height, int stride);

    // Adds the contours of the bitmap to `shape`: grid point (px, py) becomes
    // ((px + offsetX) * scaleX, (py + offsetY) * scaleY), rounded. Bitmaps too large for the int16
    // grid, or rows shorter than their width, add nothing.
    void trace(ts::Shape* shape, double scaleX, double scaleY, short offsetX, short offsetY);

    // Null `out`: twice the number of pixel runs. Otherwise the number of merged vectors written.
    int make_vectors(SBoundaryVector* out, bool horizontal);
    void make_path(SBoundaryVector* vertical, int verticalCount, SBoundaryVector* horizontal, int horizontalCount,
                   double scaleX, double scaleY, short offsetX, short offsetY);
    void addMoveTo(int x, int y);
    void addLineTo(int x, int y);

private:
    bool pixel(int x, int y) const;
    bool usable() const;

    const unsigned char* bits;
    int width;
    int height;
    int stride;
    ts::Shape* shape = nullptr;
    ts::Contour* contour = nullptr;
};

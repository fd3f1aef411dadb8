// An integer box by corner and extent; a negative width or height marks an empty box.
#pragma once

namespace ts {

struct BBox {
    int x = 0;
    int y = 0;
    int width = -1;
    int height = -1;

    BBox() = default;
    BBox(int x0, int y0, int w, int h) : x(x0), y(y0), width(w), height(h) {}
    bool empty() const { return width < 0 || height < 0; }
    bool operator==(BBox const& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

} // namespace ts

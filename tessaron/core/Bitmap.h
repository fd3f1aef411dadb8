// The library's pixel buffer of 1, 8, 24 or 32 bits per pixel, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ts {

class Transfer;

class Bitmap {
public:
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bpp = 32;
    uint32_t bytes = 0; // bytes per row
    uint32_t size = 0;  // bytes of the whole buffer
    unsigned char* data = nullptr;
    bool owned = false; // data is freed when replaced or destroyed

    Bitmap() = default;
    // Adopts an existing buffer (owned, not copied).
    Bitmap(uint32_t w, uint32_t h, uint32_t rowBytes, uint32_t bitsPerPixel, uint32_t bufferSize,
           unsigned char* buffer);
    Bitmap(const Bitmap& o);
    Bitmap& operator=(const Bitmap& o);
    ~Bitmap();

    void init();
    void done();
    void clear();
    // A zeroed owned buffer; the empty state when width or height is not positive.
    void create(int w, int h, unsigned bitsPerPixel);
    void copy(const Bitmap& source);

    bool empty() const { return data == nullptr || size == 0; }
    unsigned char* row(uint32_t y) const { return empty() ? nullptr : data + static_cast<size_t>(y) * bytes; }

    void send(Transfer& t) const;
};

} // namespace ts

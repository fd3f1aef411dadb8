// The library's pixel buffer of 1, 8, 24 or 32 bits per pixel, rows top to bottom.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>

namespace ts {

class Transfer;
struct Color;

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

    // Adopts an existing buffer like the constructor, freeing an owned one first.
    void create(uint32_t w, uint32_t h, uint32_t rowBytes, uint32_t bitsPerPixel, uint32_t bufferSize,
                unsigned char* buffer);
    // The rectangle clamped to the source; empty when nothing of it lies inside.
    void copy(const Bitmap& source, int x, int y, int w, int h);
    // A view of the source's buffer, not owned.
    void clone(const Bitmap& source);
    void attach(unsigned char* buffer, uint32_t bufferSize);
    void detach() { owned = false; }
    void copyData(const unsigned char* src, uint32_t length);

    bool empty() const { return data == nullptr || size == 0; }
    unsigned char* row(uint32_t y) const { return empty() ? nullptr : data + static_cast<size_t>(y) * bytes; }

    // Transparent black outside the bitmap or its buffer.
    Color getPixel(int x, int y) const;
    void setPixel(int x, int y, const Color& c);
    bool emptyRow(int y, int x0, int x1) const;
    // Writes the first row only.
    void fill(const Color& c);
    void flipV();
    // A 1-bit source reduced to 8-bit coverage by 4 or 8; 1 copies.
    void downsample(const Bitmap& source, int factor);

    void send(Transfer& t) const;
    void dump(std::ostream& out) const;
};

void swapRows(unsigned char* a, unsigned char* b, int n);
// Reflected CRC-32 of polynomial 0xEDB88320, started at 0 and not inverted at the end.
uint32_t crc32(const void* data, size_t length);

} // namespace ts

// Pixel buffers: ownership, creation and copying.
#include "tessaron/geometry/Bitmap.h"

#include <algorithm>
#include <cstring>

#include "tessaron/geometry/Transfer.h"

namespace ts {

// The buffer must come from new[], because done() releases it with delete[].
Bitmap::Bitmap(uint32_t w, uint32_t h, uint32_t rowBytes, uint32_t bitsPerPixel, uint32_t bufferSize,
               unsigned char* buffer)
    : width(w), height(h), bpp(bitsPerPixel), bytes(rowBytes), size(bufferSize), data(buffer), owned(true)
{
}

// An empty source leaves the member defaults, so its width and height are not taken over.
Bitmap::Bitmap(const Bitmap& o)
{
    if (!o.empty())
        copy(o);
}

Bitmap& Bitmap::operator=(const Bitmap& o)
{
    if (this == &o)
        return *this;
    clear();
    if (!o.empty())
        copy(o);
    return *this;
}

Bitmap::~Bitmap()
{
    done();
}

void Bitmap::init()
{
    width = height = bytes = size = 0;
    bpp = 32;
    data = nullptr;
    owned = false;
}

// Frees without resetting, so data dangles afterwards; callers must assign new fields at once, as
// clear() does through init().
void Bitmap::done()
{
    if (owned)
        delete[] data;
}

void Bitmap::clear()
{
    done();
    init();
}

void Bitmap::create(int w, int h, unsigned bitsPerPixel)
{
    if (w <= 0 || h <= 0) {
        clear();
        return;
    }
    // One-bit rows round up to whole bytes and no other padding is added: 10 pixels take 2 bytes
    // at 1 bit and 30 at 24 bits. The product is formed in 64 bits so that a wide row cannot
    // overflow it.
    const uint32_t rowBytes = bitsPerPixel == 1 ? (static_cast<uint32_t>(w) + 7) / 8
                                                : static_cast<uint32_t>((static_cast<uint64_t>(w) * bitsPerPixel) / 8);
    const uint64_t total = static_cast<uint64_t>(rowBytes) * static_cast<uint32_t>(h);
    // A buffer beyond the 32-bit size field cannot be described; stay empty rather than wrap.
    if (total > UINT32_MAX) {
        clear();
        return;
    }
    // An owned buffer of the same byte count is reused even if the geometry differs, which is why
    // it must be zeroed below.
    if (!(owned && data && size == total)) {
        done();
        data = new unsigned char[total];
    }
    width = static_cast<uint32_t>(w);
    height = static_cast<uint32_t>(h);
    bpp = bitsPerPixel;
    bytes = rowBytes;
    size = static_cast<uint32_t>(total);
    owned = true;
    std::memset(data, 0, size);
}

void Bitmap::copy(const Bitmap& source)
{
    if (&source == this)
        return;
    // create() zeroes the pixels, so rows the source cannot supply stay transparent.
    create(static_cast<int>(source.width), static_cast<int>(source.height), source.bpp);
    if (empty() || source.empty())
        return;
    const uint32_t n = std::min(source.bytes, bytes);
    for (uint32_t y = 0; y < height; ++y) {
        // A source whose size does not hold all its rows (adopted from outside) gives what it has.
        if (static_cast<uint64_t>(y) * source.bytes + n > source.size)
            break;
        std::memcpy(row(y), source.data + static_cast<size_t>(y) * source.bytes, n);
    }
}

void Bitmap::send(Transfer& t) const
{
    if (!empty())
        t.picture(*this);
}

} // namespace ts

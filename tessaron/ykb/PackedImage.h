// The run-length code of glyph pictures: literal runs of 1 to 128 bytes and repeats of 2 to 129.
#pragma once

#include <cstddef>
#include <vector>

namespace ts {
class Bitmap;
}

namespace ykb {

class PackedImage {
public:
    // Compresses the whole pixel buffer of the bitmap; nothing for an empty one.
    explicit PackedImage(ts::Bitmap const& bitmap);

    unsigned char const* data() const { return bytes_.data(); }
    size_t size() const { return bytes_.size(); }

    static std::vector<unsigned char> pack(unsigned char const* in, size_t n);
    // Decodes into `out`, stopping at the first segment that would run past either buffer; what
    // is not reached stays as it was.
    static void unpack(unsigned char const* in, size_t n, unsigned char* out, size_t outSize);

private:
    std::vector<unsigned char> bytes_;
};

} // namespace ykb

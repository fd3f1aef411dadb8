// Decoder of "emjc" glyph images: LZFSE-compressed alpha and colour-difference planes.
#include "tessaron/bitmap/Emjc.h"

#include "tessaron/bitmap/Lzfse.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Unpacks a compressed glyph image into four bytes per pixel, colour first and alpha last. The
// payload is decompressed whole and holds four planes in a row: alpha, one filter byte per image
// row, three difference bytes per pixel, and a list of high bits for large differences. The
// differences are made signed, the row filters add predictions from finished neighbours, and the
// sums are turned into colour bytes. The caller provides the output buffer.
constexpr size_t kHeader = 16;
// Glyph images are a few hundred pixels wide; the 16-bit fields alone would allow 17 GB of output.
constexpr size_t kMaxPixels = size_t(1) << 24;

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | p[1] << 8);
}

int32_t floorHalf(int32_t x)
{
    // Rounds down for negatives too: -3 gives -2, where plain division would give -1.
    return x >= 0 ? x / 2 : -((-x + 1) / 2);
}

int32_t ceilHalf(int32_t x)
{
    // Rounds up: 3 gives 2 and -3 gives -1.
    return x >= 0 ? (x + 1) / 2 : -((-x) / 2);
}

// Wraps modulo 257 rather than clamping: 300 becomes 43, -2 becomes 255, and 256 becomes 0 through
// the mask.
uint8_t reduce(int32_t r)
{
    int32_t const v = r >= 0 ? r % 257 : 257 - ((-r) % 257);
    return uint8_t(v & 0xFF);
}

} // namespace

uint16_t emjc_width(const uint8_t* image, size_t length)
{
    return image && length >= 12 ? le16(image + 8) : 0;
}

uint16_t emjc_height(const uint8_t* image, size_t length)
{
    return image && length >= 12 ? le16(image + 10) : 0;
}

// Takes no length, so the caller must make sure that at least 14 bytes are there.
size_t emjc_decode_buffer_size(const uint8_t* image)
{
    size_t const w = le16(image + 8), h = le16(image + 10), high = le16(image + 12);
    return w * h * 8 + h + high;
}

int32_t convert_to_difference(int32_t byte, int32_t high)
{
    // The low bit is the sign and the rest the magnitude: byte 7 with high 128 gives -(3 + 128) =
    // -131.
    int32_t const v = byte / 2 + high;
    return (byte & 1) ? -v : v;
}

int32_t filter4_value(int32_t left, int32_t up)
{
    return (left + up + 1) / 2;
}

int emjc_decode_buffer(uint8_t* output, const uint8_t* image, size_t length, void*)
{
    // Shorter than the header there is neither a size nor a payload.
    if (!image || length < kHeader || std::memcmp(image, "emj1", 4) != 0) return -1;
    size_t const w = le16(image + 8), h = le16(image + 10), highLength = le16(image + 12);
    size_t const pixels = w * h;
    if (pixels > kMaxPixels) return -1;
    size_t const expected = 4 * pixels + h + highLength;
    // The spare byte exposes a payload that is too long: it fills the buffer, and got no longer
    // equals expected.
    std::vector<uint8_t> payload(expected + 1);
    size_t const got = lzfse_decode_buffer(payload.data(), payload.size(), image + kHeader, length - kHeader, nullptr);
    if (got != expected) return -1;
    if (pixels == 0) return 0;

    const uint8_t* const alpha = payload.data();
    const uint8_t* const filters = alpha + pixels;
    const uint8_t* const diff = filters + h;
    const uint8_t* const high = diff + 3 * pixels;
    std::vector<int32_t> v(3 * pixels, 0);
    size_t at = 0;
    for (size_t i = 0; i < highLength; ++i) {
        // The upper six bits skip values and the lower two count steps of 128. A first byte of 14
        // skips 3 and stores 256 at index 3; 252 only moves on, by 64 values.
        at += high[i] / 4;
        if (at >= v.size()) break;
        v[at] = (high[i] % 4) * 128;
        ++at;
    }
    for (size_t i = 0; i < v.size(); ++i) v[i] = convert_to_difference(diff[i], v[i]);

    for (size_t y = 0; y < h; ++y) {
        uint8_t const filter = filters[y];
        for (size_t x = 0; x < w; ++x) {
            // Neighbours must already hold final values, so rows run downwards and pixels left to
            // right.
            int32_t* p = &v[3 * (y * w + x)];
            int32_t const* left = x > 0 ? p - 3 : nullptr;
            int32_t const* up = y > 0 ? p - 3 * w : nullptr;
            int32_t const* upLeft = x > 0 && y > 0 ? p - 3 * w - 3 : nullptr;
            for (int c = 0; c < 3; ++c) {
                int32_t pred = 0;
                switch (filter) {
                case 1:
                    if (left && up) {
                        // The first component decides for all three: left 10, up 20 and corner 12
                        // give 2 < 8, so up is used. A tie takes left.
                        bool const useUp = std::abs(left[0] - upLeft[0]) < std::abs(up[0] - upLeft[0]);
                        pred = useUp ? up[c] : left[c];
                    } else if (left) {
                        pred = left[c];
                    } else if (up) {
                        pred = up[c];
                    }
                    break;
                case 2: pred = left ? left[c] : 0; break;
                case 3: pred = up ? up[c] : 0; break;
                case 4:
                    if (left && up)
                        pred = filter4_value(left[c], up[c]);
                    else if (left)
                        pred = left[c];
                    else if (up)
                        pred = up[c];
                    break;
                default: break;
                }
                p[c] += pred;
            }
        }
    }

    // Values 100, 10 and -3 give 96, 99 and 106.
    for (size_t i = 0; i < pixels; ++i) {
        int32_t const p0 = v[3 * i], p1 = v[3 * i + 1], p2 = v[3 * i + 2];
        int32_t const n1 = p1 < 0, n2 = p2 < 0;
        output[4 * i] = reduce(p0 - floorHalf(p1) - floorHalf(p2) - n1 - n2);
        output[4 * i + 1] = reduce(p0 + ceilHalf(p2));
        output[4 * i + 2] = reduce(p0 + ceilHalf(p1) - floorHalf(p2) - n2);
        output[4 * i + 3] = alpha[i];
    }
    return 0;
}

// Compressing and expanding glyph picture bytes.
#include "tessaron/ykb/PackedImage.h"

#include "tessaron/geometry/Bitmap.h"

#include <algorithm>
#include <cstring>

namespace ykb {

namespace {

// Turns picture bytes into a run-length code and back. A control byte of 0 or more announces a
// literal that is one byte longer than its value, and a negative one announces a single byte to
// repeat. Packing lets bytes gather until a run of three or more appears, writes the pending
// literal, then the run. Unpacking walks the same segments and checks the room in both buffers
// before it copies.
void flushLiteral(std::vector<unsigned char>& out, unsigned char const* p, size_t n)
{
    while (n > 0) {
        size_t const k = std::min<size_t>(n, 128);
        out.push_back(static_cast<unsigned char>(k - 1));
        out.insert(out.end(), p, p + k);
        p += k;
        n -= k;
    }
}

} // namespace

PackedImage::PackedImage(ts::Bitmap const& bitmap)
{
    if (!bitmap.empty() && bitmap.width && bitmap.height) bytes_ = pack(bitmap.data, bitmap.size);
}

std::vector<unsigned char> PackedImage::pack(unsigned char const* in, size_t n)
{
    std::vector<unsigned char> out;
    out.reserve(n >= 68 ? n / 4 : 16);
    size_t literal = 0; // start of the bytes collected for a literal
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && in[i + run] == in[i]) ++run;
        // Runs of one or two stay in the literal, since a repeat takes two bytes itself and would
        // split the literal around it.
        if (run < 3) {
            i += run;
            continue;
        }
        flushLiteral(out, in + literal, i - literal);
        // A run is cut into repeats of up to 129; a rest of one or two bytes starts what follows.
        while (run >= 3) {
            size_t const k = std::min<size_t>(run, 129);
            // A repeat of k is stored as 1 - k: 3 becomes -2, and 129 becomes -128, the lowest
            // signed byte.
            out.push_back(static_cast<unsigned char>(static_cast<signed char>(1 - int(k))));
            out.push_back(in[i]);
            i += k;
            run -= k;
        }
        literal = i;
    }
    flushLiteral(out, in + literal, n - literal);
    return out;
}

void PackedImage::unpack(unsigned char const* in, size_t n, unsigned char* out, size_t outSize)
{
    size_t at = 0;
    size_t o = 0;
    while (at < n) {
        int const c = static_cast<signed char>(in[at]);
        if (c < 0) {
            size_t const k = size_t(1 - c);
            if (n - at < 2 || outSize - o < k) return;
            std::memset(out + o, in[at + 1], k);
            o += k;
            at += 2;
        } else {
            size_t const k = size_t(c + 1);
            if (n - at < k + 1 || outSize - o < k) return;
            std::memcpy(out + o, in + at + 1, k);
            o += k;
            at += k + 1;
        }
    }
}

} // namespace ykb

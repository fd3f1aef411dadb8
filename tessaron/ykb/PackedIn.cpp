// Bounded packed reading over the codec of the packed buffer.
#include "tessaron/ykb/PackedIn.h"

#include <algorithm>
#include <cstring>

namespace ykb {

// Reads items from a packed buffer without passing its end. A private view is attached to the
// caller's bytes, cut to the smaller of the stated length and the buffer's size, and detached on
// destruction. The readers check the remaining room and set one lasting flag when it falls short,
// so a decoder can run on and ask once at the end.
PackedIn::PackedIn(ts::Packed& buffer, uint32_t length)
{
    p_.attach(buffer.data, std::min<uint32_t>(length, buffer.size));
}

PackedIn::~PackedIn() { p_.detach(); }

int PackedIn::integer()
{
    if (p_.room() <= 0) {
        past_ = true;
        return 0;
    }
    unsigned char const b0 = *p_.cursor;
    // The first byte alone tells the size: up to 246 one byte, 247 to 254 two, 255 five.
    int const need = b0 <= 246 ? 1 : (b0 <= 254 ? 2 : 5);
    if (p_.room() < need) past_ = true;
    return p_.getInteger();
}

unsigned char PackedIn::byte()
{
    if (p_.room() <= 0) {
        past_ = true;
        return 0;
    }
    return p_.getByte();
}

double PackedIn::real()
{
    if (p_.room() < 8) {
        past_ = true;
        // Moving to the end makes later reads come up short too, so the leftover bytes are not
        // decoded as other items.
        p_.cursor = p_.data + p_.size;
        return 0.0;
    }
    return p_.getDouble();
}

std::string PackedIn::string()
{
    int const n = integer();
    if (n <= 0) return {};
    if (p_.room() < n) {
        past_ = true;
        p_.cursor = p_.data + p_.size;
        return {};
    }
    std::string s(reinterpret_cast<char const*>(p_.cursor), size_t(n));
    p_.cursor += n;
    return s;
}

void PackedIn::block(unsigned char* out, int n)
{
    if (n <= 0) return;
    int64_t const have = std::max<int64_t>(0, std::min<int64_t>(n, p_.room()));
    if (out && have > 0) std::memcpy(out, p_.cursor, size_t(have));
    if (have < n) past_ = true;
    p_.cursor += have;
}

} // namespace ykb

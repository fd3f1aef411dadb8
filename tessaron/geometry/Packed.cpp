// Packed glyph data buffers.
#include "tessaron/geometry/Packed.h"

#include <cstring>
#include <utility>

namespace ts {

namespace {

// Encoded length of an integer: 1, 2 or 5 bytes.
int encodedLength(int v) {
    // Widened to 64 bits first, because negating INT32_MIN does not fit in an int.
    const int64_t m = v < 0 ? -int64_t(v) : int64_t(v);
    if (v == INT32_MIN) return 5;
    // One byte holds v + 139, which for -107 to 107 gives 32 to 246.
    if (m <= 107) return 1;
    // Two bytes hold |v| - 108, at most 1023, so its high part is 0 to 3 and fits the four lead
    // bytes of each sign.
    if (m <= 1131) return 2;
    return 5;
}

} // namespace

Packed::Packed(Packed&& o) noexcept
    : data(o.data), cursor(o.cursor), size(o.size), autoExpand(o.autoExpand), owned(o.owned) {
    o.data = o.cursor = nullptr;
    o.size = 0;
    o.owned = false;
}

Packed& Packed::operator=(Packed&& o) noexcept {
    // Without this test a self-move would free the buffer it is about to take over.
    if (this != &o) {
        done();
        data = std::exchange(o.data, nullptr);
        cursor = std::exchange(o.cursor, nullptr);
        size = std::exchange(o.size, 0u);
        autoExpand = o.autoExpand;
        owned = std::exchange(o.owned, false);
    }
    return *this;
}

void Packed::init(unsigned n) {
    done();
    size = n;
    // Growth is switched off here, so a caller that wants it sets autoExpand after init.
    autoExpand = false;
    data = cursor = n ? new unsigned char[n]() : nullptr;
    owned = n != 0;
}

void Packed::done() {
    // An attached buffer is left as it is, pointers and size included; only owned memory is freed
    // and forgotten.
    if (owned) {
        delete[] data;
        data = cursor = nullptr;
        size = 0;
        owned = false;
    }
}

void Packed::growTo(uint64_t c) {
    // A capacity that does not fit in size leaves the buffer unchanged; the writers check room()
    // again after calling this.
    if (c > UINT32_MAX) return;
    // used() can exceed size, since addDouble and addBlock move the cursor even when their bytes
    // did not fit; the copy is therefore limited to the old size.
    const int64_t u = used();
    auto* fresh = new unsigned char[c]();
    // Only bytes that were really written exist in the old buffer.
    const int64_t keep = u < int64_t(size) ? u : int64_t(size);
    if (data && keep > 0) std::memcpy(fresh, data, size_t(keep));
    // Bytes of a caller are copied but not freed. From here on the record owns its buffer, and
    // later writes no longer reach the caller's memory.
    if (owned) delete[] data;
    owned = true;
    data = fresh;
    cursor = fresh + u;
    size = uint32_t(c);
}

void Packed::advance(int64_t n) { cursor += n; }

void Packed::expand(unsigned n) {
    // An exact fit grows too: with 100 bytes used of 110, a request for 10 allocates 622. This
    // works whatever autoExpand says.
    if (uint64_t(used()) + n >= size) growTo(uint64_t(used()) + n + 512);
}

void Packed::expandTo(unsigned n) {
    if (size < n) growTo(uint64_t(n) + 512);
}

void Packed::attach(unsigned char* bytes, unsigned n) {
    done();
    data = cursor = bytes;
    size = n;
    autoExpand = false;
    owned = false;
}

void Packed::detach() {
    // Nothing is freed: after detach, an owned buffer has to be released by whoever kept its
    // pointer.
    owned = false;
    data = cursor = nullptr;
    size = 0;
}

void Packed::addByte(const unsigned char& b) {
    if (autoExpand && uint64_t(used()) + 1 >= size) growTo(uint64_t(used()) + 513);
    // Without room the byte is dropped and the cursor stays where it is.
    if (room() > 0) *cursor++ = b;
}

void Packed::addInteger(const int& v) {
    const int k = encodedLength(v);
    if (autoExpand && uint64_t(used()) + uint64_t(k) >= size) growTo(uint64_t(used()) + 512 + uint64_t(k));
    // The number is written whole or not at all, so no partial form is left behind.
    if (room() < k) return;
    if (k == 1) {
        *cursor++ = static_cast<unsigned char>(v + 139);
    } else if (k == 2) {
        // Example: -300 gives m = 192 and the bytes 251, 192; 1000 gives m = 892 and the bytes
        // 250, 124.
        const int m = (v < 0 ? -v : v) - 108;
        *cursor++ = static_cast<unsigned char>((v > 0 ? 247 : 251) + (m >> 8));
        *cursor++ = static_cast<unsigned char>(m & 0xFF);
    } else {
        // The unsigned copy keeps the two's complement bits for the shifts; the bytes follow high
        // byte first.
        const uint32_t u = static_cast<uint32_t>(v);
        *cursor++ = 255;
        *cursor++ = static_cast<unsigned char>(u >> 24);
        *cursor++ = static_cast<unsigned char>(u >> 16);
        *cursor++ = static_cast<unsigned char>(u >> 8);
        *cursor++ = static_cast<unsigned char>(u);
    }
}

void Packed::addDouble(const double& v) {
    if (autoExpand && uint64_t(used()) + 8 >= size) growTo(uint64_t(used()) + 520);
    if (room() >= 8) {
        uint64_t bits;
        // Going through an integer makes the stored order low byte first on every host.
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            cursor[i] = static_cast<unsigned char>(bits >> (8 * i));
    }
    // The cursor moves even if nothing was stored, so room() turns negative and later writes are
    // dropped too, unless the buffer grows.
    advance(8);
}

void Packed::addBlock(const unsigned char* p, int n) {
    if (!p || n == 0) return;
    if (n < 0) return;
    if (autoExpand && uint64_t(used()) + uint64_t(n) >= size) growTo(uint64_t(used()) + uint64_t(n) + 512);
    if (room() >= n) std::memcpy(cursor, p, size_t(n));
    advance(n);
}

void Packed::addString(const std::string& s) {
    const int n = static_cast<int>(s.size());
    // The length goes first in the integer form; an empty string is just the byte 139.
    addInteger(n);
    if (n) addBlock(reinterpret_cast<const unsigned char*>(s.data()), n);
}

unsigned char Packed::getByte() {
    // The end of the data reads as 0, which a caller can tell from a stored 0 only through room().
    if (room() <= 0) return 0;
    return *cursor++;
}

int Packed::getInteger() {
    if (room() <= 0) return 0;
    const int b0 = *cursor++;
    // A byte a form needs beyond the data counts as 0 and is not consumed.
    const auto next = [this]() -> int { return room() > 0 ? *cursor++ : 0; };
    if (b0 >= 32 && b0 <= 246) return b0 - 139;
    if (b0 >= 247 && b0 <= 250) return (b0 - 247) * 256 + next() + 108;
    // Reverses the negative two-byte form: 251, 192 gives -0 - 192 - 108 = -300.
    if (b0 >= 251 && b0 <= 254) return -(b0 - 251) * 256 - next() - 108;
    if (b0 == 255) {
        uint32_t u = 0;
        for (int i = 0; i < 4; ++i)
            u = (u << 8) | uint32_t(next());
        return static_cast<int32_t>(u);
    }
    // Lead bytes 0 to 31 stand for themselves; addInteger does not produce them.
    return b0;
}

double Packed::getDouble() {
    double v = 0.0;
    if (room() >= 8) {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i)
            bits |= uint64_t(cursor[i]) << (8 * i);
        std::memcpy(&v, &bits, 8);
    }
    // Mirrors addDouble: the cursor passes eight bytes even when too few were left and the result
    // is 0.
    advance(8);
    return v;
}

void Packed::getBlock(unsigned char* dst, int n) {
    if (n <= 0) return;
    // A null dst skips the block; a block longer than the rest leaves dst untouched, yet the
    // cursor still moves by n.
    if (dst && room() >= n) std::memcpy(dst, cursor, size_t(n));
    advance(n);
}

std::string Packed::getString() {
    const int n = getInteger();
    // A zero, negative or too large length gives an empty string, with the cursor left just behind
    // the length.
    if (n > 0 && room() >= n) {
        std::string s(reinterpret_cast<const char*>(cursor), size_t(n));
        advance(n);
        return s;
    }
    return std::string();
}

} // namespace ts

// The Compact Table Format's value codings and its triplet table.
#include "tessaron/eot/CtfCoding.h"

#include "tessaron/sfnt/Exception.h"

#include <cstdlib>

namespace eot {

namespace {

// Packs numbers and outline points into short byte forms and reads them back. Small values take
// one byte, and the highest byte values serve as codes that announce longer forms. Points use a
// table of 128 rows, built here once: writeTriplet computes a row number by arithmetic while
// readTriplet looks the row up, so the two must agree on the row order. Push sequences build on
// the signed short form and use two codes it leaves free for repeated values. The readers take
// their bytes through next, which throws at the end of the data.
std::vector<CoordEncoding> makeTable()
{
    std::vector<CoordEncoding> t;
    t.reserve(128);
    auto sign = [](int bit) { return int8_t(bit ? 1 : -1); };
    // Rows 0 to 9 have x = 0 and 8 bits of y. Each pair of rows adds another 256, the odd row
    // being positive: row 3 covers 256 to 511.
    for (int j = 0; j < 10; ++j) t.push_back({2, 0, 8, 0, uint16_t(256 * (j / 2)), 0, sign(j & 1)});
    for (int j = 0; j < 10; ++j) t.push_back({2, 8, 0, uint16_t(256 * (j / 2)), 0, sign(j & 1), 0});
    // Rows 20 to 83 hold both magnitudes in 4 bits each. The deltas 1, 17, 33 and 49 cover 1 to
    // 64, as a zero coordinate has rows of its own. Bit 0 of j gives the sign of x and bit 1 that
    // of y.
    for (int j = 0; j < 64; ++j)
        t.push_back({2, 4, 4, uint16_t(1 + 16 * (j / 16)), uint16_t(1 + 16 * ((j / 4) % 4)), sign(j & 1), sign(j & 2)});
    for (int j = 0; j < 36; ++j)
        t.push_back({3, 8, 8, uint16_t(1 + 256 * (j / 12)), uint16_t(1 + 256 * ((j % 12) / 4)), sign(j & 1),
                     sign(j & 2)});
    // The last eight rows add no delta, so they can also hold a zero coordinate.
    for (int j = 0; j < 4; ++j) t.push_back({4, 12, 12, 0, 0, sign(j & 1), sign(j & 2)});
    for (int j = 0; j < 4; ++j) t.push_back({5, 16, 16, 0, 0, sign(j & 1), sign(j & 2)});
    return t;
}

uint8_t next(std::vector<char> const& bytes, size_t& pos)
{
    // The position moves only when a byte is there.
    if (pos >= bytes.size()) throw ot::Exception(2);
    return uint8_t(bytes[pos++]);
}

void putShort(std::vector<char>& bytes, int value)
{
    bytes.push_back(char(uint16_t(value) >> 8));
    bytes.push_back(char(value));
}

} // namespace

CoordEncoding const* coordEncoding()
{
    // Built on the first call and kept to the end of the program, so the returned pointer stays
    // valid.
    static std::vector<CoordEncoding> const table = makeTable();
    return table.data();
}

// Takes 0 to 65535. 252 is the last single byte; 300 becomes 255, 47; 600 becomes 254, 94; 762
// becomes 253 and the word 2, 250.
void write255UShort(std::vector<char>& bytes, int value)
{
    if (value < 253) {
        bytes.push_back(char(value));
    } else if (value < 506) {
        bytes.push_back(char(255));
        bytes.push_back(char(value - 253));
    } else if (value < 762) {
        bytes.push_back(char(254));
        bytes.push_back(char(value - 506));
    } else {
        bytes.push_back(char(253));
        putShort(bytes, value);
    }
}

void write255Short(std::vector<char>& bytes, int value)
{
    // The longest byte form ends at 500 + 255 = 755.
    int const m = std::abs(value);
    // A magnitude beyond the byte forms goes out as a word, the sign within it.
    if (m > 755) {
        bytes.push_back(char(253));
        putShort(bytes, value);
        return;
    }
    // A sign code precedes the magnitude: -300 becomes 250, 255, 50. Single bytes stop at 249, and
    // 251 and 252 are never written as a first byte, which leaves them to encodePushSequence.
    if (value < 0) bytes.push_back(char(250));
    if (m < 250) {
        bytes.push_back(char(m));
    } else if (m < 500) {
        bytes.push_back(char(255));
        bytes.push_back(char(m - 250));
    } else {
        bytes.push_back(char(254));
        bytes.push_back(char(m - 500));
    }
}

// Tries the forms from one data byte up to four and takes the first that fits. The row arithmetic
// must match the order in makeTable.
void writeTriplet(std::vector<char>& flags, std::vector<char>& data, bool onCurve, int dx, int dy)
{
    int const ax = std::abs(dx), ay = std::abs(dy);
    int const xs = dx >= 0 ? 1 : 0, ys = dy >= 0 ? 1 : 0;
    int row;
    if (dx == 0 && ay < 1280) {
        // dy = -300 gives row 2 and data byte 44; readTriplet returns -(44 + 256).
        row = 2 * (ay / 256) + ys;
        data.push_back(char(ay % 256));
    } else if (dy == 0 && ax < 1280) {
        row = 10 + 2 * (ax / 256) + xs;
        data.push_back(char(ax % 256));
    } else if (ax >= 1 && ax <= 64 && ay >= 1 && ay <= 64) {
        // dx = 20, dy = -5 gives row 20 + 16 + 1 = 37 and data byte 0x34, which reads back as 3 +
        // 17 and -(4 + 1).
        row = 20 + 16 * ((ax - 1) / 16) + 4 * ((ay - 1) / 16) + xs + 2 * ys;
        data.push_back(char((((ax - 1) % 16) << 4) | ((ay - 1) % 16)));
    } else if (ax >= 1 && ax <= 768 && ay >= 1 && ay <= 768) {
        row = 84 + 12 * ((ax - 1) / 256) + 4 * ((ay - 1) / 256) + xs + 2 * ys;
        data.push_back(char((ax - 1) % 256));
        data.push_back(char((ay - 1) % 256));
    } else if (ax <= 4095 && ay <= 4095) {
        row = 120 + xs + 2 * ys;
        data.push_back(char(ax >> 4));
        // The middle byte joins the low 4 bits of x to the high 4 bits of y.
        data.push_back(char(((ax & 15) << 4) | (ay >> 8)));
        data.push_back(char(ay));
    } else {
        row = 124 + xs + 2 * ys;
        putShort(data, ax);
        putShort(data, ay);
    }
    // The top bit marks a point off the curve; the row uses the low seven.
    flags.push_back(char(row | (onCurve ? 0 : 128)));
}

void encodePushSequence(std::vector<int16_t> const& v, std::vector<char>& bytes)
{
    size_t const count = v.size();
    std::vector<bool> covered(count, false);
    for (size_t i = 0; i < count; ++i) {
        if (covered[i]) continue;
        // Looks for one value at i - 2, i and i + 2, which lets the repeats be left out. 5,1,5,2,5
        // becomes 5,1,251,2, and 5,1,5,2,5,3,5 becomes 5,1,252,2,3.
        if (i >= 2 && i + 2 < count && v[i] == v[i - 2] && v[i] == v[i + 2]) {
            if (i + 4 < count && v[i + 4] == v[i]) {
                bytes.push_back(char(252));
                write255Short(bytes, v[i + 1]);
                write255Short(bytes, v[i + 3]);
                covered[i + 1] = covered[i + 2] = covered[i + 3] = covered[i + 4] = true;
            } else {
                bytes.push_back(char(251));
                write255Short(bytes, v[i + 1]);
                covered[i + 1] = covered[i + 2] = true;
            }
            continue;
        }
        write255Short(bytes, v[i]);
    }
}

int read255UShort(std::vector<char> const& bytes, size_t& pos)
{
    uint8_t const c = next(bytes, pos);
    if (c == 253) {
        // Read in its own statement, because C++ does not fix the order in which the two operands
        // of | are evaluated.
        int const hi = next(bytes, pos);
        return (hi << 8) | next(bytes, pos);
    }
    if (c == 254) return 506 + next(bytes, pos);
    if (c == 255) return 253 + next(bytes, pos);
    return c;
}

int read255Short(std::vector<char> const& bytes, size_t& pos)
{
    uint8_t code = next(bytes, pos);
    if (code == 253) {
        int const hi = next(bytes, pos);
        // The cast restores the sign, which lies within the word.
        return int16_t((hi << 8) | next(bytes, pos));
    }
    int sign = 1;
    if (code == 250) {
        sign = -1;
        code = next(bytes, pos);
    }
    int value = code;
    if (code == 255) value = 250 + next(bytes, pos);
    else if (code == 254) value = 500 + next(bytes, pos);
    return sign * value;
}

void readTriplet(std::vector<char> const& bytes, size_t& pos, uint8_t flag, bool& onCurve, int& dx, int& dy)
{
    CoordEncoding const& row = coordEncoding()[flag & 0x7F];
    onCurve = !(flag & 0x80);
    uint32_t v = 0;
    int const n = row.byteCount - 1;
    // At most four data bytes, so v holds them all, the first one highest.
    for (int i = 0; i < n; ++i) v = (v << 8) | next(bytes, pos);
    int const total = 8 * n;
    uint32_t const x = row.xBits ? (v >> (total - row.xBits)) & ((1u << row.xBits) - 1) : 0;
    uint32_t const y = row.yBits ? (v >> (total - row.xBits - row.yBits)) & ((1u << row.yBits) - 1) : 0;
    // A sign of 0 takes the positive branch; its bits and delta are 0 too, so the result is 0.
    dx = row.xSign < 0 ? -int(x + row.deltaX) : int(x + row.deltaX);
    dy = row.ySign < 0 ? -int(y + row.deltaY) : int(y + row.deltaY);
}

void decodePushSequence(std::vector<char> const& bytes, size_t& pos, unsigned count, std::vector<int16_t>& values)
{
    values.clear();
    values.reserve(count);
    while (values.size() < count) {
        size_t const i = values.size();
        // Only a look ahead: a plain value must leave the position to read255Short, which takes
        // the code byte itself.
        uint8_t const c = pos < bytes.size() ? uint8_t(bytes[pos]) : 0;
        if (pos >= bytes.size()) throw ot::Exception(2);
        if (c == 251 || c == 252) {
            size_t const made = c == 251 ? 3 : 5;
            // The repeated value lies two places back, and the whole group of 3 or 5 must fit in
            // count.
            if (i < 2 || i + made > count) throw ot::Exception(2);
            ++pos;
            int16_t const repeat = values[i - 2];
            values.push_back(repeat);
            values.push_back(int16_t(read255Short(bytes, pos)));
            values.push_back(repeat);
            if (c == 252) {
                values.push_back(int16_t(read255Short(bytes, pos)));
                values.push_back(repeat);
            }
            continue;
        }
        values.push_back(int16_t(read255Short(bytes, pos)));
    }
}

} // namespace eot

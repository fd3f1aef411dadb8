// Number and operator encoding of Type 1 charstrings, Type 2 charstrings and CFF DICTs.
#include "tessaron/t1/Charstring.h"
#include "tessaron/t1/Rounding.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstring>

namespace ps {

namespace {

// Has to be checked before a cast to int32_t, because converting a double outside that range is
// undefined.
bool fitsInt32(double x) { return x >= -2147483648.0 && x <= 2147483647.0; }

}  // namespace

void Charstring::put(int v)
{
    // Grows by a fixed step: glyph programs are small and many.
    if (bytes.size() == bytes.capacity()) bytes.reserve(bytes.capacity() + 256);
    bytes.push_back(static_cast<char>(v & 0xFF));
}

// Most significant byte first, the order that the 32-bit operands of charstrings and DICTs use.
void Charstring::put32(uint32_t u)
{
    put(u >> 24);
    put((u >> 16) & 0xFF);
    put((u >> 8) & 0xFF);
    put(u & 0xFF);
}

// Writes the first n digits as characters, so prefix(4) gives "1234"; more than nine are never
// written.
void Charstring::prefix(int n)
{
    static char const digits[] = "123456789";
    for (int i = 0; i < n && i < 9; ++i) put(digits[i]);
}

// Codes from 1000 to 1255 stand for two-byte escape operators: 1007 is written as 12 7. Negative
// codes and those from 256 to 999 write nothing.
void Charstring::code(int op)
{
    if (op < 0) return;
    if (op >= 1000 && op <= 1255) {
        put(12);
        put(op - 1000);
    } else if (op <= 255) {
        put(op);
    }
}

void Charstring::word(int16_t v)
{
    // Byte 28 introduces a 16-bit number only in Type 2 and DICT data, so Type 1 takes the general
    // form. In the other modes the result is three bytes whatever the value: 5 becomes 28 0 5,
    // where integer would write the single byte 144.
    if (!type2 && !dictMode) {
        integer(v);
        return;
    }
    put(28);
    put((v >> 8) & 0xFF);
    put(v & 0xFF);
}

// Picks the shortest form the mode offers. For -500 the offset value is 392, giving the bytes 252
// and 136. The range limits must agree with intSizeCff and intSizeT2, which predict these lengths.
void Charstring::integer(int32_t v)
{
    if (v >= -107 && v <= 107) {
        put(v + 139);
    } else if (v >= 108 && v <= 1131) {
        v -= 108;
        put((v >> 8) + 247);
        put(v & 0xFF);
    } else if (v >= -1131 && v <= -108) {
        v = -v - 108;
        put((v >> 8) + 251);
        put(v & 0xFF);
    } else if (!type2 && !dictMode) {
        put(255);
        put32(static_cast<uint32_t>(v));
    } else if (v >= -32768 && v <= 32767) {
        put(28);
        put((v >> 8) & 0xFF);
        put(v & 0xFF);
    } else if (dictMode) {
        put(29);
        put32(static_cast<uint32_t>(v));
    } else {
        // Type 2 has no wider integer than 16.16; callers keep coordinates inside that range.
        put(255);
        put32(static_cast<uint32_t>(v) << 16);
    }
}

void Charstring::real(double v)
{
    char text[64];
    formatDouble(text, sizeof text, v, 0, 8);
    char const* p = text;
    // The zero before the point is optional in a DICT real, so dropping it saves a nibble.
    if (p[0] == '0' && p[1] == '.') ++p;
    std::vector<int> nibbles;
    for (; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            nibbles.push_back(c - '0');
        } else if (c == '.') {
            nibbles.push_back(0xA);
        } else if (c == 'e' || c == 'E') {
            if (p[1] == '-') {
                nibbles.push_back(0xC);
                ++p;
            } else {
                if (p[1] == '+') ++p;
                nibbles.push_back(0xB);
            }
        } else if (c == '-') {
            nibbles.push_back(0xE);
        }
    }
    put(30);
    size_t i = 0;
    // Two nibbles share a byte, and 0xF marks the end. An odd count takes the mark in its last
    // byte, an even count needs a further 0xFF: 0.25 becomes 30, 0xA2, 0x5F.
    for (; i + 1 < nibbles.size(); i += 2) put((nibbles[i] << 4) | nibbles[i + 1]);
    if (i < nibbles.size())
        put((nibbles[i] << 4) | 0xF);
    else
        put(0xFF);
}

// Integral values take the integer form in every mode. Otherwise the mode decides: a DICT gets a
// real, Type 2 a 16.16 number or a rounded integer, and Type 1, which has no fractions, a
// quotient. Results beyond 32 bits are clamped.
void Charstring::number(double x)
{
    if (fitsInt32(x) && static_cast<double>(static_cast<int32_t>(x)) == x) {
        integer(static_cast<int32_t>(x));
        return;
    }
    if (dictMode) {
        real(x);
        return;
    }
    if (type2) {
        if (rounding == roundAll) {
            double r = roundHalfAway(x);
            integer(fitsInt32(r) ? static_cast<int32_t>(r) : (r < 0 ? INT32_MIN : INT32_MAX));
            return;
        }
        // 16.16 fixed point: 0.5 becomes 32768, written as 255 0 0 128 0.
        double f = roundHalfAway(x * 65536.0);
        int32_t fixed = fitsInt32(f) ? static_cast<int32_t>(f) : (f < 0 ? INT32_MIN : INT32_MAX);
        put(255);
        put32(static_cast<uint32_t>(fixed));
        return;
    }
    auto clampInt = [](double r) { return fitsInt32(r) ? static_cast<int32_t>(r) : (r < 0 ? INT32_MIN : INT32_MAX); };
    double r = roundHalfAway(x);
    if (rounding == roundAll || std::fabs(x - r) <= 0.00001) {
        integer(clampInt(r));
        return;
    }
    double t = roundHalfAway(10 * x);
    // Tenths are tried first as the shorter quotient. 12.3 is written as 123, then 149, which
    // encodes 10, then the div operator 12 12.
    if (std::fabs(10 * x - t) <= 0.00001) {
        integer(clampInt(t));
        put(149);
        put(12), put(12);
        return;
    }
    if (rounding == thousandths) {
        integer(clampInt(roundHalfAway(1000 * x)));
        // These two bytes encode 1000: (250 - 247) * 256 + 124 + 108. The other branch writes 239
        // for 100, so 0.25 becomes 25 100 div there.
        put(250), put(124);
    } else {
        integer(clampInt(roundHalfAway(100 * x)));
        put(239);
    }
    put(12), put(12);
}

void Charstring::writeNumber(double value, double defaultValue, int op)
{
    // A value equal to the default is left out together with its operator.
    if (value == defaultValue) return;
    number(value);
    code(op);
}

// Stores differences: 10, 25, 40 is written as 10, 15, 15. An empty list writes no operator
// either.
void Charstring::writeDelta(std::vector<double> const& values, int op)
{
    if (values.empty()) return;
    double previous = 0;
    for (double v : values) {
        number(v - previous);
        previous = v;
    }
    code(op);
}

int Charstring::intSizeCff(int32_t v)
{
    if (v >= -107 && v <= 107) return 1;
    if (v >= -1131 && v <= 1131) return 2;
    if (v >= -32768 && v <= 32767) return 3;
    return 5;
}

// Fractions count as the five bytes of a 16.16 number, and larger integers as three, which relies
// on callers staying within 16 bits.
int Charstring::intSizeT2(double v)
{
    if (v != std::floor(v)) return 5;
    if (v >= -107 && v <= 107) return 1;
    if (v >= -1131 && v <= 1131) return 2;
    return 3;
}

void Operator::put(double x)
{
    if (args.size() == args.capacity()) args.reserve(args.capacity() + std::max<size_t>(16, args.capacity() / 2));
    args.push_back(x);
}

void Operator::render(Charstring& cs) const
{
    for (double a : args) cs.number(a);
    if (op != 0) cs.code(op);
}

void formatDouble(char* buffer, size_t size, double value, int width, int precision)
{
    if (!buffer || size == 0) return;
    // Zero for width or precision means not given, so C's own default applies: with both zero,
    // "%g" prints six significant digits.
    if (width == 0 && precision == 0)
        std::snprintf(buffer, size, "%g", value);
    else if (width == 0 && precision > 0)
        std::snprintf(buffer, size, "%.*g", precision, value);
    else if (width > 0 && precision == 0)
        std::snprintf(buffer, size, "%*g", width, value);
    else
        std::snprintf(buffer, size, "%*.*g", width, precision, value);
    if (char* comma = std::strchr(buffer, ',')) *comma = '.';
}

}  // namespace ps

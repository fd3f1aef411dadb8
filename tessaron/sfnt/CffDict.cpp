// DICT and charstring token decoding.
#include "tessaron/sfnt/CffDict.h"

#include <charconv>
#include <cmath>
#include <string>

#include "tessaron/sfnt/CffIndex.h"
#include "tessaron/sfnt/Exception.h"

namespace ot {

// Decodes CFF numbers onto an operand stack and hands operators back to the caller. An assign
// overload sets the byte range and the stack limit; the caller then loops on code for a DICT or
// t2code for a charstring, each call pushing operands until it meets an operator, or returning -1
// at the end. The bytes are not copied, so the index or buffer must outlive the cursor's use of
// them.
void CffDict::assign(CffIndex const& index, unsigned i, int limit)
{
    if (index.empty()) {
        data = nullptr;
        pos = end = 0;
        maxStack = 0;
        stack.resize(0);
        return;
    }
    uint32_t start = 0, length = 0;
    // A DICT is decoded from bytes in memory: an entry the loaded data does not hold reads as empty.
    if (!index.entry(i, start, length) || static_cast<size_t>(start) + length > index.data.size())
        start = length = 0;
    data = reinterpret_cast<unsigned char const*>(index.data.data());
    pos = start;
    end = start + length;
    maxStack = limit;
    stack.resize(limit);
}

void CffDict::assign(unsigned char const* bytes, uint32_t length, int limit)
{
    data = bytes;
    pos = 0;
    end = bytes ? length : 0;
    maxStack = limit;
    stack.resize(limit);
}

// Testing end < pos first keeps the unsigned subtraction from wrapping, and comparing the
// difference avoids an overflow in pos + n. Too few bytes throw code 37.
unsigned CffDict::need(uint32_t n)
{
    if (end < pos || end - pos < n) {
        throw Exception(37);
    }
    return pos;
}

int CffDict::b()
{
    need(1);
    return data[pos++];
}

void CffDict::drop(unsigned n)
{
    if (n > static_cast<unsigned>(stack.depth)) throw Exception(40);
    stack.depth -= static_cast<int>(n);
}

// Each nibble adds a piece of text until nibble 15 ends the number: bytes 0x3A 0x5F give 3.5. A
// 64th nibble throws code 41, and text that does not start with a number pushes 0.
void CffDict::pushReal()
{
    static char const* const nibbleText[16] = {"0", "1", "2", "3", "4", "5", "6", "7",
                                               "8", "9", ".", "E", "E-", "", "-", ""};
    std::string text;
    int nibbles = 0;
    for (;;) {
        int byte = b();
        for (int half = 0; half < 2; ++half) {
            int nib = half == 0 ? byte >> 4 : byte & 0xF;
            if (nib == 0xF) goto done;
            if (++nibbles > 63) throw Exception(41);
            text += nibbleText[nib];
        }
    }
done:
    float f = 0.0f;
    // from_chars does not accept a leading '+' and knows no locale, which is what DICT reals need.
    std::from_chars(text.data(), text.data() + text.size(), f, std::chars_format::general);
    // Rounding to seven decimals removes float noise: 0.1 arrives as about 0.10000000149, scales
    // to 1000000.0149 and comes back as 0.1.
    double x = static_cast<double>(f) * 1e7;
    x = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    stack.push(x / 1e7);
}

int CffDict::code()
{
    for (;;) {
        if (pos >= end) return -1;
        int b0 = data[pos++];
        if (b0 <= 27) {
            // Two-byte operators come back as 1000 plus the second byte, so 12 7 gives 1007 and
            // cannot collide with a one-byte operator.
            if (b0 == 12) return 1000 + b();
            return b0;
        }
        if (b0 == 31) continue;
        if (stack.depth >= maxStack) throw Exception(38);
        if (b0 == 28) {
            need(2);
            int16_t v = static_cast<int16_t>((data[pos] << 8) | data[pos + 1]);
            pos += 2;
            stack.push(static_cast<int>(v));
        } else if (b0 == 29 || b0 == 255) {
            need(4);
            uint32_t u = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                         (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
            pos += 4;
            stack.push(static_cast<int>(static_cast<int32_t>(u)));
        } else if (b0 == 30) {
            pushReal();
        } else if (b0 <= 246) {
            stack.push(b0 - 139);
        } else if (b0 <= 250) {
            need(1);
            // For example, 248 followed by 10 gives 1 * 256 + 10 + 108 = 374.
            stack.push((b0 - 247) * 256 + data[pos++] + 108);
        } else {
            need(1);
            stack.push(-(b0 - 251) * 256 - data[pos++] - 108);
        }
    }
}

// Bytes 29 to 31 are operators here and 255 starts a fixed-point number, unlike in code, so the
// two decoders are not interchangeable.
int CffDict::t2code()
{
    for (;;) {
        if (pos >= end) return -1;
        int b0 = data[pos++];
        if (b0 == 12) return 1000 + b();
        if (b0 == 28) {
            need(2);
            int16_t v = static_cast<int16_t>((data[pos] << 8) | data[pos + 1]);
            pos += 2;
            stack.push(static_cast<int>(v));
        } else if (b0 >= 32 && b0 <= 246) {
            stack.push(b0 - 139);
        } else if (b0 >= 247 && b0 <= 250) {
            need(1);
            stack.push((b0 - 247) * 256 + data[pos++] + 108);
        } else if (b0 >= 251 && b0 <= 254) {
            need(1);
            stack.push(-(b0 - 251) * 256 - data[pos++] - 108);
        } else if (b0 == 255) {
            need(4);
            uint32_t u = (uint32_t(data[pos]) << 24) | (uint32_t(data[pos + 1]) << 16) |
                         (uint32_t(data[pos + 2]) << 8) | data[pos + 3];
            pos += 4;
            // The value is 16.16 fixed point: 0x00018000 is 98304, which gives 1.5.
            stack.push(static_cast<double>(static_cast<int32_t>(u)) / 65536.0);
        } else {
            return b0;
        }
    }
}

}  // namespace ot

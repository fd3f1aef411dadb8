// Number and operator encoding of CFF DICTs and Type 2 charstrings.
#include "tessaron/t1/Charstring.h"

#include <cmath>
#include <cstdint>
#include <cstdio>

namespace ps {

void Charstring::integer(int v)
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
    } else if (v >= -32768 && v <= 32767) {
        put(28);
        put((v >> 8) & 0xFF);
        put(v & 0xFF);
    } else if (dictMode) {
        put(29);
        uint32_t u = static_cast<uint32_t>(v);
        put(u >> 24), put((u >> 16) & 0xFF), put((u >> 8) & 0xFF), put(u & 0xFF);
    } else {
        // Type 2 has no wider integer; the 16.16 form holds at most 32767.
        put(28);
        int c = v < 0 ? -32768 : 32767;
        put((c >> 8) & 0xFF);
        put(c & 0xFF);
    }
}

void Charstring::real(double v)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*g", 8, v);
    std::vector<int> nibbles;
    for (char const* p = text; *p; ++p) {
        char c = *p;
        if (c >= '0' && c <= '9') {
            nibbles.push_back(c - '0');
        } else if (c == '.' || c == ',') {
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
    nibbles.push_back(0xF);
    if (nibbles.size() & 1) nibbles.push_back(0xF);
    put(30);
    for (size_t i = 0; i < nibbles.size(); i += 2) put((nibbles[i] << 4) | nibbles[i + 1]);
}

void Charstring::number(double v)
{
    if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 2147483647.0) {
        integer(static_cast<int>(v));
        return;
    }
    if (dictMode) {
        real(v);
        return;
    }
    double c = v;
    if (!(c < 32767.0)) c = 32767.0;
    if (!(c > -32768.0)) c = -32768.0;
    int32_t fixed = static_cast<int32_t>(std::lround(c * 65536.0));
    uint32_t u = static_cast<uint32_t>(fixed);
    put(255);
    put(u >> 24), put((u >> 16) & 0xFF), put((u >> 8) & 0xFF), put(u & 0xFF);
}

void Charstring::code(int op)
{
    if (op >= 1000) {
        put(12);
        put(op - 1000);
    } else {
        put(op);
    }
}

void Charstring::writeNumber(double value, double defaultValue, int op)
{
    if (value == defaultValue) return;
    number(value);
    code(op);
}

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

int Charstring::intSizeCff(int v)
{
    if (v >= -107 && v <= 107) return 1;
    if (v >= -1131 && v <= 1131) return 2;
    if (v >= -32768 && v <= 32767) return 3;
    return 5;
}

int Charstring::intSizeT2(double v)
{
    if (v != std::floor(v)) return 5;
    if (v >= -107 && v <= 107) return 1;
    if (v >= -1131 && v <= 1131) return 2;
    return 3;
}

}  // namespace ps

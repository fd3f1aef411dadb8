// Big-endian reading and writing over the streams of Mac resources.
#pragma once

#include "tessaron/core/BBox.h"

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace mac {

class MacStream {
public:
    std::istream* in = nullptr;
    std::ostream* out = nullptr;

    // A value is 0 without an input or past the end of the data.
    int16_t s();
    uint16_t us();
    uint32_t ul();
    uint32_t u3();
    uint8_t b();
    void pascalString(std::string& text);
    // Left, bottom, right and top as signed 16-bit values.
    void bBox(ts::BBox& box);

    void s(int16_t v);
    void us(uint16_t v);
    void ul(uint32_t v);
    // The low 24 bits, high byte first.
    void u3(uint32_t v);
    void b(uint8_t v);
    // A length byte of at most 255 and that many bytes: longer texts are cut.
    void putPascalString(std::string const& text);
    void putBBox(ts::BBox const& box);

private:
    uint32_t readBytes(int n);
    void writeBytes(uint32_t v, int n);
};

} // namespace mac

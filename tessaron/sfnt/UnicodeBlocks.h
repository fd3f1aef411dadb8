// The Unicode blocks of the OS/2 ulUnicodeRange assignment, each with its range bit and character count.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ot {

struct UnicodeBlock {
    uint32_t first;
    uint32_t last; // inclusive
    int bit;       // bit of ulUnicodeRange
    int count;     // assigned code points; 1 for blocks where a single character is evidence enough
    char const* name;
};

// The rows in code point order. Bit 57 (any code point beyond the BMP) has no row.
std::size_t unicodeBlockCount();
UnicodeBlock const& unicodeBlock(std::size_t index);

} // namespace ot

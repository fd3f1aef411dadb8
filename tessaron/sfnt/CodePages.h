// Test characters for the OS/2 ulCodePageRange bits: a font that maps one of them covers the code page.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ot {

struct CodePageTest {
    int bit;         // bit of ulCodePageRange
    uint32_t first;  // first test character
    uint32_t second; // second test character, 0 when the row has none
    char const* name;
};

std::size_t codePageTestCount();
CodePageTest const& codePageTest(std::size_t index);

} // namespace ot

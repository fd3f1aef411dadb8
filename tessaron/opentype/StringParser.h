// Exact text operations of the glyph-name suffix parser: splitting, digit runs and hexadecimal
// conversion. Texts are byte strings; positions and lengths count bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace OTFeatures {

class StringParser {
public:
    // Pieces between separators, each cut further into pieces of `size` bytes when its length is a
    // multiple of it; the number appended.
    static int SplitBy(const std::string& text, char separator, std::vector<std::string>& out, int size);
    // Pieces of `size` bytes when the length is a multiple of it, else the text whole.
    static int SplitBySize(const std::string& text, int size, std::vector<std::string>& out);
    static bool IsCapitalHexDigit(char c);
    // The first run of digits from `position` up to the end or `limit` (an end position, 0 for
    // none); on success `position` is where the run stopped.
    static bool ExtractDigit(const std::string& text, unsigned long& position, std::string& digits,
                             unsigned long limit);
    static bool ExtractHexDigit(const std::string& text, unsigned long& position, std::string& digits,
                                unsigned long limit);
    // The hexadecimal number the text begins with, 0 when there is none.
    static uint32_t String2Hex(const std::string& text);
    // At least four capital digits.
    static std::string HexToString(unsigned int value);
};

} // namespace OTFeatures

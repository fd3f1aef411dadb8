// Glyph names of any bytes through the code-point name tests and the splitting and digit scans:
// every position stays inside the name.
#include "tessaron/opentype/NameTraits.h"
#include "tessaron/opentype/StringParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Runs one name through the convention checks, the splitter and the digit scans, with several
// limits for the scans. A scan that succeeds may leave its position at the end of the name but not
// beyond it.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    const std::string name(reinterpret_cast<char const*>(data), size);
    std::vector<std::string> parts;
    for (int c : {1, 4, 5, 6})
        OTFeatures::NameTraits::CheckName(OTFeatures::NameTraits::NameConvention(c), name, &parts);
    std::vector<std::string> pieces;
    OTFeatures::StringParser::SplitBy(name, '.', pieces, 4);
    OTFeatures::StringParser::SplitBy(name, '_', pieces, 0);
    for (unsigned long limit : {0ul, 3ul, 7ul}) {
        // Starts mid-name: for 5 bytes the scan begins at 2, and a final position of 5 passes
        // while 6 aborts.
        unsigned long position = size / 2;
        std::string digits;
        if (OTFeatures::StringParser::ExtractDigit(name, position, digits, limit) && position > size)
            std::abort();
        // Restarts at the front, so the hex scan doesn't depend on where the decimal one stopped.
        position = 0;
        if (OTFeatures::StringParser::ExtractHexDigit(name, position, digits, limit) && position > size)
            std::abort();
    }
    OTFeatures::StringParser::String2Hex(name);
    return 0;
}

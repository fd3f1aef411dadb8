// Fuzzes the SVG picture reader: the input is one SVG document.
#include "tessaron/svg/SvgPictureParser.h"

#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    svg::SvgPictureParser p;
    std::list<ts::Shape> shapes;
    p.go(&in, shapes);
    return 0;
}

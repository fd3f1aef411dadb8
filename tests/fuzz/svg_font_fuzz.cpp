// Fuzzes the SVG font reader: the input is one SVG document holding fonts; the path names a
// folder with nothing in it, so a reference to outside files finds none.
#include "tessaron/core/Package.h"
#include "tessaron/svg/SvgFontParser.h"

#include <cstdint>
#include <list>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    svg::Parser parser;
    std::list<ts::Package*> packages;
    parser.go(&in, packages, "/nonexistent/fuzz.svg", nullptr);
    for (ts::Package* p : packages) delete p;
    return 0;
}

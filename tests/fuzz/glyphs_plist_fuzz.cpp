// Property-list text and XML read as a Glyphs source.
#include "tessaron/glyphs/Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    glyphs::Parser parser(&in, "");
    parser.go(ts::Options());
    return 0;
}

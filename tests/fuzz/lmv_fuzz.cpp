// Reads arbitrary bytes as a Lumivera picture font whose pictures would lie in a folder that does
// not exist: the reader must fail cleanly and never open a file outside that folder.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/lmv/Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size > (1u << 16)) return 0;
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
    lmv::LmvImport options;
    lmv::Parser().go(&is, package, "/nonexistent-lmv-folder/font.lmv", options);
    return 0;
}

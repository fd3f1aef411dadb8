// Reads arbitrary bytes as a BMFont descriptor whose page files would lie in a folder that does not
// exist: the reader must fail cleanly, never crash, and never open a file the descriptor names
// outside that folder.
#include "tessaron/bmf/BmFontParser.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"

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
    bmf::BmFontParser().go(&is, "/nonexistent-bmfont-folder/", package);
    return 0;
}

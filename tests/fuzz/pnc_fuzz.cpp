// Feeds arbitrary bytes to the Pennacrafter reader: a full reading into a package, then the
// name-only pass on a second parser.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/pnc/Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        auto* style = new ts::Style;
        auto* font = new ts::Font;
        ts::Package package(style, font);
        style->remove();
        font->remove();
        std::istringstream in(bytes);
        pnc::Parser parser(package, &in);
        parser.go();
    }
    ts::Package none(nullptr, nullptr);
    std::istringstream in(bytes);
    pnc::Parser parser(none, &in);
    std::string name;
    parser.getFontName(name);
    return 0;
}

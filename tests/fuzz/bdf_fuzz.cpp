// Feeds arbitrary bytes to the BDF reader and walks every glyph's bitmap.
#include "tessaron/bitmap/BdfFont.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    int code = 0;
    auto font = loadBDFFont(in, code);
    if (!font)
        return 0;
    for (const SGlyph& g : font->glyphs) {
        std::string name;
        g.getUnicodeName(name);
        // Boxes small enough to be real glyphs are also expanded whole.
        if (size_t(g.bytesPerRow) * size_t(g.height > 0 ? g.height : 0) < (1u << 20)) {
            const std::vector<unsigned char> px = g.pixels();
            volatile unsigned sum = 0;
            for (unsigned char b : px)
                sum += b;
        }
    }
    return 0;
}

// Feeds arbitrary bytes to the Apple morph table conversion, over a font of 40 named glyphs. The
// first byte chooses "morx" or "mort" and the conversion flags.
#include "tessaron/aat/Mort.h"
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

// Builds a small font and its glyph order in memory, sets up a morph table by hand instead of
// through a font file, and lets it read the input after the first byte. An ot::Exception is an
// accepted end.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    std::vector<ts::Glyph*> glyphs;
    for (int i = 0; i < 40; ++i) {
        auto* g = new ts::Glyph(i == 0 ? std::string(".notdef") : "g" + std::to_string(i));
        if (i == 7)
            g->unicodes.push_back(0x200D);
        font->addGlyph(g);
        glyphs.push_back(g);
    }
    otl::GlyphOrder order(glyphs, font);
    ot::tMort table((data[0] & 1) != 0);
    table.font = font;
    table.glyphOrder = &order;
    // Bits 4 to 6 stay in place, and bits 1 and 2 move up to 16 and 17. For 0x16 this gives 0x10 |
    // (0x06 << 15) = 0x30010; its bit 0 is clear, so the table is constructed with false.
    table.conversionFlags = uint32_t(data[0] & 0x70) | (uint32_t(data[0] & 0x06) << 15);
    table.length = uint32_t(size - 1);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
    ot::Stream s(&in);
    try {
        table.get(&s);
    } catch (const ot::Exception&) {
    }
    return 0;
}

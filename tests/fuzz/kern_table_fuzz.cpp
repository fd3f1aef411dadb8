// Feeds arbitrary bytes to the kern table reader as the table of a small font, and converts what it
// read into kerning.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Kern.h"
#include "tessaron/sfnt/LayoutGlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The reader reports each odd subtable: thousands of lines a second slow the search down.
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    static ts::Font* font = [] {
        auto* f = new ts::Font;
        for (int i = 0; i < 6; ++i) {
            auto* g = new ts::Glyph();
            g->setName("g" + std::to_string(i));
            f->addGlyph(g);
        }
        f->rebuildMaps();
        return f;
    }();
    static ot::LayoutGlyphOrder* order = [] {
        std::vector<ts::Glyph*> glyphs(font->glyphs.begin(), font->glyphs.end());
        return new ot::LayoutGlyphOrder(glyphs, font);
    }();
    // Bytes before and after the table: a reader running past its table reads them.
    std::string bytes = "BEFORE" + std::string(reinterpret_cast<const char*>(data), size) + "AFTERAFTER";
    std::istringstream in(bytes);
    ot::Stream s(&in);
    ot::tKern kern;
    kern.offset = 6;
    kern.length = uint32_t(size);
    kern.init(font, order);
    font->kerning = ts::Kerning();
    try {
        kern.get(&s);
    } catch (const ot::Exception&) {
    }
    ts::Kerning k;
    kern.getFontKerning(order->order, k);
    return 0;
}

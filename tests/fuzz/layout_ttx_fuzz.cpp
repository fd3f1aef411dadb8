// Reads arbitrary bytes as a TTX layout document, then writes the layout read as binary tables and as
// TTX again: the reader must cope with any nesting, attribute and number, and leave data the writers
// can handle.
#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Style.h"
#include "tessaron/opentype/FeaBinData.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Glyphs {
    ts::Font font;
    std::vector<std::unique_ptr<ts::Glyph>> owned;
    Glyphs()
    {
        for (const char* n : {".notdef", "a", "b", "c", "f", "i", "fi", "acute", "grave"}) {
            owned.emplace_back(new ts::Glyph());
            owned.back()->name = n;
            font.glyphs.push_back(owned.back().get());
        }
    }
    ~Glyphs() { font.glyphs.clear(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Glyphs glyphs;
    // The read reports what it leaves out on the error log; a report per input would drown the run.
    static const bool quiet = [] {
        std::cerr.rdbuf(nullptr);
        return true;
    }();
    (void)quiet;
    ts::Style style;
    otl::FeaBinData layout(&glyphs.font, nullptr);
    layout.parentFont = &glyphs.font;
    layout.parentStyle = &style;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    if (!layout.readTTX(in))
        return 0;
    const otl::GlyphOrder order(glyphs.font.glyphs);
    for (otl::TableType type : {otl::GSUB, otl::GPOS}) {
        std::stringstream bytes(std::ios::in | std::ios::out | std::ios::binary);
        ot::Stream s(&bytes);
        try {
            layout.writeBinaryTable(&s, type, order, true);
        } catch (const ot::Exception&) {
        }
    }
    std::ostringstream out;
    layout.writeTTX(out, false, true);
    return 0;
}

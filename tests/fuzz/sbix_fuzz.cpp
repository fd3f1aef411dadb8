// Feeds arbitrary bytes to the sbix reader, over a font of 12 glyphs.
#include "tessaron/bitmap/Sbix.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Glyf.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Builds a font in memory instead of loading one: glyf and head are filled by hand, and the sbix
// table then reads the input through its own stream.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream none;
    ot::FontFile file(&none);
    auto* glyf = dynamic_cast<ot::tGlyf*>(file.addTable(ot::Tag("glyf")));
    auto* head = dynamic_cast<ot::tHead*>(file.addTable(ot::Tag("head")));
    if (!glyf || !head)
        return 0;
    // Marked as loaded because the font's stream is empty and holds nothing to read them from.
    glyf->state = head->state = ot::Table::StateLoaded;
    head->unitsPerEm = 1000;
    for (int i = 0; i < 12; ++i)
        glyf->glyphs.push_back(new ts::Glyph);
    auto* sbix = dynamic_cast<ot::tSbix*>(file.addTable(ot::Tag("sbix")));
    // No directory entry supplies a length here, so it is set to match the stream.
    sbix->length = uint32_t(size);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ot::Stream s(&in);
    try {
        sbix->get(&s);
    } catch (const ot::Exception&) {
    }
    // Reached after an exception too, since the catch swallows it.
    glyf->clearGlyphs();
    return 0;
}

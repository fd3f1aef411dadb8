// Feeds arbitrary bytes to the optical bounds table reader, over a font of 300 glyphs.
#include "tessaron/aat/Opbd.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Maxp.h"
#include "tessaron/sfnt/Stream.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Reads the input as a table that belongs to an otherwise empty font file, whose only other table
// is a maxp filled in by hand.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream none;
    ot::FontFile file(&none);
    auto* maxp = dynamic_cast<ot::tMaxp*>(file.addTable(ot::Tag("maxp")));
    if (!maxp)
        return 0;
    maxp->numGlyphs = 300;
    // The file's stream is empty, so maxp is marked as loaded and its glyph count comes from the
    // line above, not from data.
    maxp->state = ot::Table::StateLoaded;
    ot::tOpbd opbd;
    opbd.file = &file;
    opbd.length = uint32_t(size);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ot::Stream s(&in);
    try {
        opbd.get(&s);
    } catch (const ot::Exception&) {
    }
    return 0;
}

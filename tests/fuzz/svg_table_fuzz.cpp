// Feeds arbitrary bytes to the SVG table reader; every other fuzz input asks for outlines.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Head.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/svg/SvgTable.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Adds a head table marked as loaded to a font with an empty stream, then has the SVG table read
// the input through a second stream. The first byte is an option and never reaches the reader.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    std::istringstream none;
    ot::FontFile file(&none);
    auto* head = dynamic_cast<ot::tHead*>(file.addTable(ot::Tag("head")));
    if (!head)
        return 0;
    head->state = ot::Table::StateLoaded;
    auto* svg = dynamic_cast<ot::tSvg*>(file.addTable(ot::Tag("SVG ")));
    svg->convertToOutlines = data[0] & 1;
    // Leaves out the option byte, so the length equals what the stream holds.
    svg->length = uint32_t(size - 1);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    ot::Stream s(&in);
    try {
        svg->get(&s);
    } catch (const ot::Exception&) {
    }
    return 0;
}

// Feeds arbitrary bytes to the Apple kern table reader as a kern table.
#include "tessaron/aat/AATKerningReader.h"
#include "tessaron/opentype/GlyphOrder.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

// Wraps the input in a stream and runs a single kerning read against a four-glyph order, which is
// built on the first call and reused after that. An odd input length passes true as the last
// argument, an even one false.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const otl::GlyphOrder order = [] {
        otl::GlyphOrder o;
        o.addIndices({".notdef", "A", "B", "C"}, {0, 1, 2, 3});
        return o;
    }();
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ot::Stream s(&in);
    std::vector<ot::AATKernPair> pairs;
    ts::Kerning kerning;
    ot::AATKerningReader(&s).read(pairs, kerning, order, size % 2 == 1);
    return 0;
}

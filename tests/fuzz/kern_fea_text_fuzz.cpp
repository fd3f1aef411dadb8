// Kern feature text of any bytes read into a kerning model the way a font without a compiler
// reads it: the pos rules are taken straight from the text.
#include "tessaron/opentype/LayoutFea.h"
#include "tessaron/variation/layout_kerning.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    otl::LayoutFea fea(nullptr, nullptr);
    fea.setFeaText("feature kern {\n" + std::string(reinterpret_cast<char const*>(data), size) + "\n} kern;\n");
    ts::Kerning kerning;
    fea.loadKerningFromKernFeature(kerning, nullptr);
    std::vector<ts::KerningIDPair> pairs;
    kerning.getGlyphPairs(pairs);
    return 0;
}

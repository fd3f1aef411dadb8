// Feeds arbitrary text to the pair-list reader, then counts the pairs against a small class set.
#include <cstddef>
#include <cstdint>
#include <list>
#include <sstream>
#include <string>

#include "tessaron/core/KerningValues.h"
#include "tessaron/raster/Raster.h"
#include "tessaron/variation/layout_kerning.h"

// Parses the input into one list, then looks up each pair in that same list, with kerning and
// classes that start empty, before counting over the whole list.
extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    std::list<ts::Pair> pairs;
    const unsigned n = ts::Raster::parsePairList(&in, pairs);
    // The returned count must equal the list's size; trapping makes libFuzzer keep the input as a
    // crash.
    if (n != pairs.size())
        __builtin_trap();
    ts::Kerning kerning;
    std::list<ts::MetricsClass> classes;
    for (const ts::Pair& p : pairs) {
        int kind = 0;
        ts::Raster::getKerningValue(kerning, classes, pairs, p.first, p.second, kind);
    }
    ts::Raster::countFlatKerning(kerning, classes, pairs);
    return 0;
}

// Feeds arbitrary bytes to the GLIF glyph reader as one glyph file of the default layer.
#include "tessaron/core/Glyph.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ufo/UfoGlyphParser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static std::ostringstream sink;
    ts::eLog.rdbuf(sink.rdbuf());
    sink.str(std::string());
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    ts::Glyph glyph("g");
    ufo::UfoGlyphParser parser(nullptr);
    parser.go(&in, &glyph, "glyphs", size % 2 == 0, "public.background", nullptr);
    return 0;
}

// Property-list text and XML read as a Glyphs source; what was read is written back in both forms.
#include "tessaron/core/Package.h"
#include "tessaron/glyphs/Parser.h"
#include "tessaron/glyphs/Writer.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    glyphs::Parser parser(&in, "");
    if (!parser.go(ts::Options()) || parser.packages().empty())
        return 0;
    for (bool legacy : {false, true}) {
        ts::Options options;
        options.exportOptions.legacyFormat = legacy;
        std::ostringstream out;
        glyphs::Writer writer(&out, "");
        writer.go(parser.packages().front().get(), &options);
    }
    return 0;
}

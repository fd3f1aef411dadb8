// Reads arbitrary bytes as a legacy binary font, for one master and for all, and runs every scan:
// whatever the lengths and counts claim, the reader must stay inside the bytes.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/ykb/Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

namespace {

void readAs(std::string const& bytes, int index)
{
    auto* style = new ts::Style;
    auto* font = new ts::Font;
    auto* package = new ts::Package(style, font);
    {
        std::istringstream is(bytes);
        ykb::Parser reader(package, &is);
        ts::Options::YkbImport options;
        // The feature compiler has a target of its own; here it would only slow every run.
        options.compileFeatures = false;
        reader.go(index, &options);
        reader.fillStyleInfo(style, 0);
    }
    delete package;
    style->remove();
    font->remove();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    readAs(bytes, 0);
    readAs(bytes, 1);
    readAs(bytes, -1);
    std::istringstream is(bytes);
    ykb::Parser scan(nullptr, &is);
    scan.layersNum();
    std::string text;
    scan.getFontName(text);
    scan.getFeatures(text);
    ykb::ClassList classes;
    scan.getClasses(classes);
    int count = 0;
    scan.getGlyphsCount(count);
    return 0;
}

// Reads arbitrary bytes as an sfnt font into a package and writes it again: the reader must fail
// cleanly, never crash nor read outside its input, and the writer must cope with what it let in.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Parser.h"
#include "tessaron/sfnt/Writer.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    {
        ts::Package package(style, font);
        style->remove();
        font->remove();
        std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
        ot::Parser parser(package, &is, 0, 0);
        try {
            // What was read must also write: the writer meets every odd glyph the reader let in.
            if (parser.validate() && parser.go(ot::Parser::Settings())) {
                std::stringstream out;
                ot::Writer writer(package, &out);
                writer.go(ot::Writer::Settings(), true);
            }
        } catch (ot::Exception const&) {
        }
    }
    return 0;
}

// Reads arbitrary bytes as a Type 1 font program (PFA or PFB) into a package: the reader must fail
// with its own error or false, never crash, hang nor read outside its input.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/t1/AFMData.h"
#include "tessaron/t1/T1Parser.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    {
        ts::Package package(style, font);
        style->remove();
        font->remove();
        std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
        t1::Parser parser(package, &is);
        // Half the inputs are read as multiple-master fonts, at a master chosen by the size.
        ts::Options::T1Import options;
        options.singleMasterOnly = size % 2 == 0;
        parser.setLayer(int32_t(size % 5) - 1);
        try {
            parser.go(options);
        } catch (t1::Exception const&) {
        }
    }
    return 0;
}

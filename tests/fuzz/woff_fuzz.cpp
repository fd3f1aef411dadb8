// Reads arbitrary bytes as a WOFF or WOFF2 file (package, metadata, private data) and as metadata XML:
// the readers must fail cleanly, never crash nor read outside their input.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"
#include "tessaron/woff/Exception.h"
#include "tessaron/woff/MetaDataParser.h"
#include "tessaron/woff/Parser.h"
#include "tessaron/woff2/Parser.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>

namespace {

template <class Reader>
void readAll(std::string const& bytes)
{
    // The package must have both objects before remove() gives up this function's hold on them,
    // because the reader goes on to fill them through the package.
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    std::istringstream is(bytes);
    Reader reader(package, &is);
    try {
        woff::WoffMetaData meta;
        reader.getMetaData(meta);
        uint32_t length = 0;
        // A null buffer asks for the length alone, and the second call fetches the bytes. The
        // length comes from the input, so the cap bounds the allocation: 1048575 is still read,
        // 1048576 is skipped.
        if (reader.getPrivateData(nullptr, length) && length < (1u << 20)) {
            std::string buf(length, '\0');
            reader.getPrivateData(&buf[0], length);
        }
        // The reads above may have left the stream failed, and seekg does nothing on a failed
        // stream, so the state is cleared first.
        is.clear();
        is.seekg(0);
        reader.go(ot::Parser::Settings());
    } catch (ot::Exception const&) {
    } catch (woff::Exception const&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        std::cerr.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    // The first four bytes pick the reader. Anything else, including input shorter than four
    // bytes, is taken as metadata XML.
    if (size >= 4 && bytes.compare(0, 4, "wOF2") == 0) {
        readAll<woff2::Parser>(bytes);
    } else if (size >= 4 && bytes.compare(0, 4, "wOFF") == 0) {
        readAll<woff::Parser>(bytes);
    } else {
        std::istringstream is(bytes);
        woff::WoffMetaData meta;
        woff::MetaDataParser().go(&is, &meta);
    }
    return 0;
}

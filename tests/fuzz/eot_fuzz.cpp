// Reads arbitrary bytes as an EOT file, as an LZCOMP block, as compressed font data (three blocks
// packed here, so that the glyph decoder sees arbitrary streams) and as coded control values:
// every reader must fail cleanly, never crash nor read outside its input.
#include "tessaron/core/Font.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/Style.h"
#include "tessaron/eot/CvtConverter.h"
#include "tessaron/eot/EOTHeader.h"
#include "tessaron/eot/Exception.h"
#include "tessaron/eot/Lzcomp.h"
#include "tessaron/eot/Mtx.h"
#include "tessaron/eot/Parser.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

void readEot(std::string const& bytes)
{
    ts::Style* style = new ts::Style;
    ts::Font* font = new ts::Font;
    ts::Package package(style, font);
    style->remove();
    font->remove();
    std::istringstream is(bytes);
    try {
        eot::Parser().go(&is, package, {});
    } catch (eot::Exception const&) {
    }
}

// An EOT file around the three blocks, compressed by our own packer.
std::string compressedFile(std::vector<char> const& rest, std::vector<char> const& data, std::vector<char> const& code)
{
    std::vector<char> mtx;
    eot::MtxWriter().packMtx(rest, data, code, mtx);
    eot::EOT_Header h;
    h.Flags = eot::EOT_Header::kCompressed;
    std::ostringstream out;
    h.write(&out, mtx.size());
    out.write(mtx.data(), std::streamsize(mtx.size()));
    return out.str();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    static bool quiet = [] {
        ts::eLog.setstate(std::ios::badbit);
        return true;
    }();
    (void)quiet;
    if (size < 1 || size > (1u << 16)) return 0;
    std::string const rest(reinterpret_cast<char const*>(data) + 1, size - 1);
    std::vector<char> const bytes(rest.begin(), rest.end());
    switch (data[0] % 4) {
    case 0:
        readEot(rest);
        break;
    case 1:
        try {
            std::vector<char> out;
            eot::Lzcomp().unPackMemory(bytes, &out, 0);
        } catch (eot::Exception const&) {
        }
        break;
    case 2: {
        if (bytes.size() < 2) break;
        size_t const dataLength = std::min<size_t>(uint8_t(bytes[0]), bytes.size() - 2);
        size_t const codeLength = std::min<size_t>(uint8_t(bytes[1]), bytes.size() - 2 - dataLength);
        auto const begin = bytes.begin() + 2;
        std::vector<char> const d(begin, begin + std::ptrdiff_t(dataLength));
        std::vector<char> const c(begin + std::ptrdiff_t(dataLength), begin + std::ptrdiff_t(dataLength + codeLength));
        std::vector<char> const r(begin + std::ptrdiff_t(dataLength + codeLength), bytes.end());
        readEot(compressedFile(r, d, c));
        break;
    }
    default: {
        std::vector<char> out;
        eot::CvtConverter().decode(bytes, out);
        eot::MtxReader m;
        m.mtx_init(bytes);
        break;
    }
    }
    return 0;
}

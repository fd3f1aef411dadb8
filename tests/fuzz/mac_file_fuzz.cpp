// Reads arbitrary bytes as each byte-stream form of a Mac file (AppleSingle/AppleDouble, MacBinary,
// BinHex): headers that lie about offsets and lengths must be refused, never read past the input.
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/HfsFileProcess.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string const bytes(reinterpret_cast<char const*>(data), size);
    for (int form = 0; form < 3; ++form) {
        std::istringstream is(bytes);
        mac::HfsFileProcess p;
        p.init();
        try {
            if (form == 0) p.loadApple(&is, std::string(), 0);
            if (form == 1) p.loadMacBin(&is, unsigned(size));
            if (form == 2) p.loadBinHex(&is, unsigned(size));
        } catch (mac::Exception const&) {
        }
    }
    return 0;
}

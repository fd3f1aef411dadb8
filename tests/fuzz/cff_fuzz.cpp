// libFuzzer target over CFF and CFF2 table reading: the input is the table's bytes.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "tessaron/sfnt/Cff.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
    ot::Stream s(static_cast<std::istream*>(&is));
    ot::tCff cff;
    cff.offset = 0;
    cff.length = static_cast<uint32_t>(size);
    try {
        cff.get(&s);
    } catch (ot::Exception const&) {
    }
    return 0;
}

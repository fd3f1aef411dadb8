// Feeds arbitrary bytes to the AFM, PFM and INF readers; the first byte picks the reader.
#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "tessaron/t1/AFMData.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    if (size < 1) return 0;
    std::string bytes(reinterpret_cast<char const*>(data) + 1, size - 1);
    std::istringstream in(bytes);
    t1::AFMData d;
    std::map<int, std::string> encoding;
    d.encoding = &encoding;
    switch (data[0] % 3) {
    case 0: t1::Parser::loadAFM(&in, d); break;
    case 1: t1::Parser::loadPFM(&in, d); break;
    default: t1::Parser::loadINF(&in, d); break;
    }
    // What was read must write out again.
    std::ostringstream afm, pfm, inf;
    d.write(&afm, &pfm, &inf);
    return 0;
}

// Walks arbitrary bytes as tagged records, reading every payload as a string with CJK detection:
// the record reader must stop cleanly at whatever the bytes claim.
#include "tessaron/ykb/TagRead.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
    ts::TagRead r(&is);
    for (int records = 0; records < 10000; ++records) {
        uint16_t tag = 0;
        uint32_t length = 0;
        if (!r.getTag(tag, length) || tag == ts::TagRead::kEndTag) break;
        std::string text;
        if (tag & 1) {
            if (!r.getString(text, length, true)) break;
        } else if (!r.skip(length)) {
            break;
        }
    }
    return 0;
}

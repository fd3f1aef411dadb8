// Type 1 programs of any bytes compiled into CFF bytes: a program that cannot be read ends in the
// builder's fatal error (the int 1), never outside the input.
#include "tessaron/opentype/CffBuilder.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<char const*>(data), size));
    try {
        CffBuilder().compile(0x80000, &in);
    } catch (int) {
    }
    return 0;
}

// Reads arbitrary bytes as a Mac resource fork, contents included, and writes what it read: the
// map reader must refuse offsets outside the fork, never crash nor read outside its input.
#include "tessaron/mac/ResourceFork.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream is(std::string(reinterpret_cast<char const*>(data), size));
    mac::ResourceFork fork;
    if (fork.load(&is, true) && fork.resources.size() < 4096) {
        std::stringstream out;
        fork.save(&out);
    }
    return 0;
}

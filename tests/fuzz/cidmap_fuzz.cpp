// Reads arbitrary bytes as cidmap text: the reader must never index past the tables the counts
// made, nor allocate what a huge count asks for.
#include "tessaron/sfd/CidMap.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    fontforge_sfd::cidmap map;
    if (fontforge_sfd::CidMapRead(&map, in)) {
        fontforge_sfd::NameUni2CID(&map, 0x41, nullptr);
        fontforge_sfd::NameUni2CID(&map, -1, "a");
    }
    return 0;
}

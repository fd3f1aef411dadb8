// Feeds arbitrary bytes to the embedded bitmap readers: the first two bytes give the length of the
// location table, the rest after it is the data table; the first byte's low bit picks the pair.
#include "tessaron/bitmap/Ebdt.h"
#include "tessaron/bitmap/Eblc.h"
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    bool const colour = data[0] & 1;
    size_t const split = std::min<size_t>(size - 2, (size_t(data[0]) << 8 | data[1]) >> 1);
    std::istringstream in(std::string(reinterpret_cast<const char*>(data) + 2, size - 2));
    ot::FontFile file(&in);
    ot::Table* loc = file.addTable(ot::Tag(colour ? "CBLC" : "EBLC"));
    ot::Table* dat = file.addTable(ot::Tag(colour ? "CBDT" : "EBDT"));
    loc->offset = 0;
    loc->length = uint32_t(split);
    loc->state = ot::Table::StateInFile;
    dat->offset = uint32_t(split);
    dat->length = uint32_t(size - 2 - split);
    dat->state = ot::Table::StateInFile;
    try {
        file.loadTheTable(dat, true);
    } catch (const ot::Exception&) {
    }
    return 0;
}

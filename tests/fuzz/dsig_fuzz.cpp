// Reads arbitrary bytes as a DSIG table: the reader fails with its error code, never allocates what
// a length in the input asks for beyond the table, and a table it read writes again.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/signing/Dsig.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::string bytes(reinterpret_cast<char const*>(data), size);
    std::istringstream is(bytes);
    ot::Stream in(&is);
    ot::tDsig table;
    table.length = static_cast<uint32_t>(size);
    try {
        table.get(&in);
        std::ostringstream os;
        ot::Stream out(&os);
        table.put(&out);
    } catch (ot::Exception const&) {
    }
    return 0;
}

// Reads arbitrary bytes as a Mac resource fork with the contents of its families, bitmap strikes
// and POST pieces, describes and writes what it read: the map and every kind's reader must refuse
// offsets outside the fork, never crash nor read outside its input.
#include "tessaron/mac/Exception.h"
#include "tessaron/mac/Lwfn.h"
#include "tessaron/mac/ResourceFork.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::stringstream is(std::string(reinterpret_cast<char const*>(data), size));
    mac::ResourceFork fork;
    if (fork.load(&is, true) && fork.resources.size() < 4096) {
        std::string joined;
        mac::Lwfn::load(fork, is, joined);
        std::ostringstream description;
        fork.dump(description);
        std::stringstream out;
        try {
            fork.save(&out);
        } catch (mac::Exception const&) {
            // A family of PostScript fonts only is not written.
        }
    }
    return 0;
}

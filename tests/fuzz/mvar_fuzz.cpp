// Feeds arbitrary bytes to the MVAR reader as the table of a small sfnt, followed by another table
// the reader must not read into, then works out deltas at a few locations.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Mvar.h"
#include "tests/fuzz/sfnt_fuzz_util.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::istringstream in(fuzzsfnt::sfnt({{"head", fuzzsfnt::head()}, {"MVAR", bytes}, {"zzzz", std::string(64, '\x7F')}}));
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        if (auto* mvar = dynamic_cast<ot::tMvar*>(file.getTable(ot::Tag("MVAR"), true))) {
            std::map<ot::Tag, double> deltas;
            for (double c : {-1.0, -0.3, 0.0, 0.5, 1.0}) {
                mvar->getDeltaValues(std::vector<double>(mvar->store.axisCount, c), deltas);
            }
        }
    } catch (const ot::Exception&) {
    }
    return 0;
}

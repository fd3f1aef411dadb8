// Feeds arbitrary bytes to the fvar reader and the avar reader it loads: the input, split at the
// position its first two bytes name, becomes the two tables of a small sfnt.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Fvar.h"
#include "tests/fuzz/sfnt_fuzz_util.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::istringstream in(fuzzsfnt::sfnt(
        {{"head", fuzzsfnt::head()}, {"fvar", bytes.substr(0, split)}, {"avar", bytes.substr(split)}}));
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        if (auto* fvar = dynamic_cast<ot::tFvar*>(file.getTable(ot::Tag("fvar"), true)))
            for (const ts::Axis& a : fvar->axes.axes)
                (void)a.avarValue(0.5);
    } catch (const ot::Exception&) {
    }
    return 0;
}

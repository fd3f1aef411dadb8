// Feeds arbitrary bytes to the STAT reader, then writes what it read: the input, split at the
// position its first two bytes name, becomes the name and STAT tables of a small sfnt.
#include "tessaron/sfnt/Exception.h"
#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Name.h"
#include "tessaron/sfnt/Stream.h"
#include "tessaron/variation/Stat.h"
#include "tests/fuzz/sfnt_fuzz_util.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t split = std::min<size_t>(size - 2, (size_t(data[0]) << 8) | data[1]);
    const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::istringstream in(fuzzsfnt::sfnt(
        {{"head", fuzzsfnt::head()}, {"name", bytes.substr(0, split)}, {"STAT", bytes.substr(split)}}));
    ot::FontFile file(&in);
    try {
        file.loadTableDirectory();
        auto* stat = dynamic_cast<ot::tStat*>(file.getTable(ot::Tag("STAT"), false));
        if (!stat)
            return 0;
        ts::Axes axes;
        axes.axes.emplace_back("Weight", "wt", "wght", 100, 900);
        axes.axes.emplace_back("Width", "wd", "wdth", 50, 100);
        stat->setDataForGet(&axes);
        stat->get(nullptr);
        auto* names = dynamic_cast<ot::tName*>(file.getTable(ot::Tag("name"), false));
        stat->setDataForPut(&axes, names);
        std::ostringstream out;
        ot::Stream s(&out);
        stat->put(&s);
    } catch (const ot::Exception&) {
    }
    return 0;
}

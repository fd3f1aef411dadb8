// Feeds arbitrary bytes to the readers of the reference-data files: encodings, glyph aliases,
// vendors, codepages, Unicode ranges and the glyph-name table. The first byte picks the reader.
#include "tessaron/core/Encoding.h"
#include "tessaron/core/Nametable.h"
#include "tessaron/support/CustomCodepage.h"
#include "tessaron/support/CustomRange.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    std::istringstream in(body);
    switch (data[0] % 6) {
    case 0: {
        ts::Encoding e;
        if (e.load(&in)) {
            std::ostringstream out;
            e.save(&out);
            for (int i = 0; i <= e.lastIndex() && i < 70000; ++i)
                (void)e.getName(i);
        }
        break;
    }
    case 1: {
        ts::Encodings registry;
        if (registry.loadAliases(&in))
            (void)registry.getAlias("A", 0, true);
        break;
    }
    case 2: {
        ts::Encodings registry;
        registry.loadVendors(&in);
        break;
    }
    case 3: {
        ts::CustomCodepage page;
        if (page.load(&in))
            (void)page.findPage(1);
        break;
    }
    case 4: {
        // The range reader takes a path: the bytes go through a file of this process.
        static const std::string path = "/tmp/orvanta-range-fuzz-" + std::to_string(::getpid()) + ".dat";
        std::ofstream(path, std::ios::binary) << body;
        ts::CustomRange::T.clear();
        if (ts::CustomRange::loadRanges(path))
            (void)ts::CustomRange::findRange("Basic Latin");
        ts::CustomRange::T.clear();
        break;
    }
    default: {
        ts::Nametable table;
        if (table.load(in)) {
            (void)table.unc("A");
            (void)table.name(0x41);
            (void)table.niceName("A.sc", 0x41, 1, true);
        }
        break;
    }
    }
    return 0;
}

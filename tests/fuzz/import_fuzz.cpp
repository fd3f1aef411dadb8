// Feeds arbitrary bytes to the import dispatcher as a file of a chosen kind (the first byte picks
// the extension): font collections and their face walk, zip archives, WOFF, WOFF2 and plain sfnt
// fonts. Every file the request makes lives below this process's own folder.
#include "tessaron/core/Options.h"
#include "tessaron/io/Parser.h"
#include "tessaron/support/FileSystem.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string folder = [] {
        ts::eLog.setstate(std::ios::badbit);
        std::string f = "/tmp/orvanta-import-fuzz-" + std::to_string(::getpid());
        ts::makedir(f);
        return f;
    }();
    if (size < 1)
        return 0;
    static const char* const kinds[] = {".ttc", ".zip", ".woff", ".woff2", ".otf", ".ufoz"};
    const std::string path = folder + "/input" + kinds[data[0] % 6];
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data) + 1, static_cast<std::streamsize>(size - 1));
    }
    ts::Options options;
    try {
        io::Parser parser(path);
        parser.go(&options, true);
    } catch (...) {
        // A refused file ends in an exception of its reader (the program's catch-all takes any
        // other): a clean failure either way. Crashes and overreads are what this target finds.
    }
    ::unlink(path.c_str());
    return 0;
}

// The EOT writer: the package made into an sfnt in memory, the header filled from it, the data
// compressed and obscured on request; the plain sfnt may go to a path of its own as well.
#pragma once

#include "tessaron/sfnt/FontFile.h"
#include "tessaron/sfnt/Writer.h"

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace ts {
class Package;
} // namespace ts

namespace eot {

class Writer {
public:
    // The writer's copy of the export options: those of the sfnt writer and the two EOT switches.
    struct Settings {
        ot::Writer::Settings sfnt;
        bool doCompression = true;
        bool doXORCryptData = true;
    };

    ot::FontFile::Progress progress = nullptr;
    std::string sfntPath;
    ts::Package* package = nullptr;
    std::ostream* output = nullptr;
    // A finished sfnt to wrap instead of the package (without compression only).
    std::istream* input = nullptr;

    Writer(ts::Package& package, std::ostream* out, std::string const& sfntPath);
    virtual ~Writer() = default;

    virtual bool validate() const;
    // True when the EOT file was written; every failure comes before anything is written to the
    // output, and is said to the library's log.
    bool go(Settings const& options, std::vector<std::string> const& rootStrings, bool signing);
};

} // namespace eot

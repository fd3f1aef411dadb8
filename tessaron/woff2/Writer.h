// Writes a font package straight to WOFF2: the sfnt writer into memory, then the WOFF2 encoder.
#pragma once

#include "tessaron/sfnt/Writer.h"

#include <cstdint>
#include <ostream>

namespace ts {
class Package;
} // namespace ts

namespace woff {
struct WoffMetaData;
} // namespace woff

namespace woff2 {

class Writer {
public:
    Writer(ts::Package* package, std::ostream* out) : package_(package), out_(out) {}
    virtual ~Writer() = default;

    bool validate() const;
    // Errors of the sfnt writer and of the WOFF code are said to the log and give false.
    bool go(ot::Writer::Settings const& options, woff::WoffMetaData const* meta, char const* priv,
            uint32_t privLength);

private:
    ts::Package* package_; // not owned
    std::ostream* out_;    // not owned
};

} // namespace woff2

// Turns the bytes of a finished sfnt file into a WOFF2 file, with optional metadata and private data.
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace woff {
struct WoffMetaData;
} // namespace woff

namespace woff2 {

class Opentype2Woff2 {
public:
    virtual ~Opentype2Woff2() = default;

    // Converts the input from its current position to its end.
    bool go(std::istream* sfnt, std::ostream* out, woff::WoffMetaData const* meta, char const* priv,
            uint32_t privLength) const;
    // The library's success; ot::Exception 6 when the output fails while the private block is added.
    bool go(std::string const& sfnt, std::ostream* out, woff::WoffMetaData const* meta, char const* priv,
            uint32_t privLength) const;
};

} // namespace woff2

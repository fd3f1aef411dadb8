// The 48-byte WOFF2 header, read for the metadata and private-data extractions.
#pragma once

#include <cstdint>

namespace ot {
class Stream;
} // namespace ot

namespace woff2 {

class Woff2Header {
public:
    uint32_t signature = 0;
    uint32_t flavor = 0;
    uint32_t length = 0;
    uint16_t numTables = 0;
    uint16_t reserved = 0;
    uint32_t totalSfntSize = 0;
    uint32_t totalCompressedSize = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint32_t metaOffset = 0;
    uint32_t metaLength = 0;
    uint32_t metaOrigLength = 0;
    uint32_t privOffset = 0;
    uint32_t privLength = 0;

    virtual ~Woff2Header() = default;
    void read(ot::Stream* s);
};

} // namespace woff2

// The fixed-size records of a WOFF file and of the sfnt file it is made from.
#pragma once

#include <cstdint>

namespace ot {
class Stream;
} // namespace ot

namespace woff {

// Unpacked fonts larger than this, all tables together, are refused rather than allocated.
constexpr uint64_t kMaxSfntSize = 256u * 1024u * 1024u;

class WoffHeader {
public:
    uint32_t signature = 0;
    uint32_t flavor = 0;
    uint32_t length = 0;
    uint16_t numTables = 0;
    uint16_t reserved = 0;
    uint32_t totalSfntSize = 0;
    uint16_t majorVersion = 0;
    uint16_t minorVersion = 0;
    uint32_t metaOffset = 0;
    uint32_t metaLength = 0;
    uint32_t metaOrigLength = 0;
    uint32_t privOffset = 0;
    uint32_t privLength = 0;

    virtual ~WoffHeader() = default;
    void read(ot::Stream* s);
    void write(ot::Stream* s) const;
    // numTables zero-filled 20-byte directory entries, to be overwritten once the tables are out.
    void writeDummyTableRecs(ot::Stream* s) const;
};

class WoffTableRecord {
public:
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t compLength = 0;
    uint32_t origLength = 0;
    uint32_t origChecksum = 0;

    virtual ~WoffTableRecord() = default;
    void read(ot::Stream* s);
    void write(ot::Stream* s) const;
};

class OpentypeHeader {
public:
    uint32_t sfntVersion = 0;
    uint16_t numTables = 0;
    uint16_t searchRange = 0;
    uint16_t entrySelector = 0;
    uint16_t rangeShift = 0;

    virtual ~OpentypeHeader() = default;
    void read(ot::Stream* s);
    void write(ot::Stream* s) const;
    void writeDummyTableRecs(ot::Stream* s) const;
};

class OpentypeTableRecord {
public:
    uint32_t tag = 0;
    uint32_t checkSum = 0;
    uint32_t offset = 0;
    uint32_t length = 0;

    virtual ~OpentypeTableRecord() = default;
    void read(ot::Stream* s);
    void write(ot::Stream* s) const;
};

} // namespace woff

// The MicroType Express container: a 10-byte header and three LZCOMP blocks (rest, data, code).
#pragma once

#include <cstdint>
#include <ostream>
#include <vector>

namespace eot {

class MtxReader {
public:
    uint8_t version = 0;
    uint32_t copyDistance = 0;
    uint32_t dataOffset = 0;
    uint32_t codeOffset = 0;
    std::vector<char> rest, data, code;
    int32_t restLength = 0, dataLength = 0, codeLength = 0;

    // False, leaving the blocks as they were, for a header that does not describe the data.
    bool mtx_init(std::vector<char> const& bytes);
    // The header summary; to the given stream, never to standard output on its own.
    void mtx_dump(std::ostream& out) const;
    void mtx_getRest(std::vector<char>& out) const;
    void mtx_getData(std::vector<char>& out) const;
    void mtx_getCode(std::vector<char>& out) const;
};

class MtxWriter {
public:
    // eot::Exception 2 when a block or the whole is too large for the 24-bit header fields.
    void packMtx(std::vector<char> const& rest, std::vector<char> const& data, std::vector<char> const& code,
                 std::vector<char>& out) const;
};

// Big-endian helpers over byte arrays; the readers throw eot::Exception 2 past the end, the
// writers at a position grow nothing and throw the same when the array is too short.
uint32_t readBE24(std::vector<char> const& bytes, size_t pos);
void writeBE24(std::vector<char>& bytes, uint32_t value, size_t pos);
uint16_t readUShort(std::vector<char> const& bytes, size_t pos);
void writeUShort(std::vector<char>& bytes, uint16_t value);
void writeShort(std::vector<char>& bytes, int16_t value);
uint32_t readULong(std::vector<char> const& bytes, size_t pos);
void writeULong(std::vector<char>& bytes, uint32_t value);
void writeUlong(std::vector<char>& bytes, uint32_t value, size_t pos);

} // namespace eot

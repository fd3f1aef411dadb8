// Packing and unpacking the MicroType Express container.
#include "tessaron/eot/Mtx.h"

#include "tessaron/eot/Exception.h"
#include "tessaron/eot/Lzcomp.h"

#include <algorithm>
#include <cstdio>

namespace eot {

namespace {

// Packs three byte blocks into one container and takes them apart again, with the big-endian
// helpers both directions use. The writer compresses each block by itself and puts a 10-byte
// header in front: version, copy distance, and the offsets of the second and third block. The
// reader checks that header and cuts out the compressed blocks in mtx_init, which has to succeed
// before the getters have anything to expand.
void need(std::vector<char> const& bytes, size_t pos, size_t n)
{
    // Testing pos first keeps the subtraction from wrapping round for a position past the end.
    if (pos > bytes.size() || n > bytes.size() - pos) throw Exception(DataError, "MTX data ends early.");
}

} // namespace

uint32_t readBE24(std::vector<char> const& b, size_t pos)
{
    need(b, pos, 3);
    // The casts to uint8_t matter where char is signed: a byte of 0x80 or more would otherwise
    // spread its sign over the higher bits.
    return (uint32_t(uint8_t(b[pos])) << 16) | (uint32_t(uint8_t(b[pos + 1])) << 8) | uint8_t(b[pos + 2]);
}

// Overwrites three bytes in place and drops bits above the 24th, so callers check the range
// beforehand, as packMtx does.
void writeBE24(std::vector<char>& b, uint32_t value, size_t pos)
{
    need(b, pos, 3);
    b[pos] = char(value >> 16);
    b[pos + 1] = char(value >> 8);
    b[pos + 2] = char(value);
}

uint16_t readUShort(std::vector<char> const& b, size_t pos)
{
    need(b, pos, 2);
    return uint16_t((uint8_t(b[pos]) << 8) | uint8_t(b[pos + 1]));
}

void writeUShort(std::vector<char>& b, uint16_t value)
{
    b.push_back(char(value >> 8));
    b.push_back(char(value));
}

void writeShort(std::vector<char>& b, int16_t value)
{
    writeUShort(b, uint16_t(value));
}

uint32_t readULong(std::vector<char> const& b, size_t pos)
{
    need(b, pos, 4);
    return (uint32_t(readUShort(b, pos)) << 16) | readUShort(b, pos + 2);
}

void writeULong(std::vector<char>& b, uint32_t value)
{
    writeUShort(b, uint16_t(value >> 16));
    writeUShort(b, uint16_t(value));
}

// Overwrites four bytes at pos, unlike writeULong, which differs only in the case of one letter
// and appends.
void writeUlong(std::vector<char>& b, uint32_t value, size_t pos)
{
    need(b, pos, 4);
    for (int i = 0; i < 4; ++i) b[pos + size_t(i)] = char(value >> (24 - 8 * i));
}

// Fills the header fields before judging them, so after a false result from 10 bytes or more they
// hold the rejected values while the blocks are unchanged.
bool MtxReader::mtx_init(std::vector<char> const& bytes)
{
    if (bytes.size() < 10) return false;
    version = uint8_t(bytes[0]);
    copyDistance = readBE24(bytes, 1);
    dataOffset = readBE24(bytes, 4);
    codeOffset = readBE24(bytes, 7);
    if (version != 3) return false;
    // The offsets must rise from 10 to the end of the data, which makes the three ranges below
    // valid. With offsets 50 and 80 in 100 bytes the blocks take 40, 30 and 20 bytes. An empty
    // block passes here but fails when it is unpacked.
    if (dataOffset < 10 || codeOffset < dataOffset || codeOffset > bytes.size()) return false;
    rest.assign(bytes.begin() + 10, bytes.begin() + dataOffset);
    data.assign(bytes.begin() + dataOffset, bytes.begin() + codeOffset);
    code.assign(bytes.begin() + codeOffset, bytes.end());
    restLength = int32_t(rest.size());
    dataLength = int32_t(data.size());
    codeLength = int32_t(code.size());
    return true;
}

void MtxReader::mtx_dump(std::ostream& out) const
{
    char line[128];
    out << "MicroType Express Font Data\n";
    std::snprintf(line, sizeof line, "Version: %#hhx\n", version);
    out << line;
    std::snprintf(line, sizeof line, "Distance: %#x\n", copyDistance);
    out << line;
    std::snprintf(line, sizeof line, "Rest Block: @%u, %u compressed bytes\n", 10u, unsigned(restLength));
    out << line;
    // Block positions are summed from the lengths, not taken from the header's offsets; both agree
    // after a successful mtx_init.
    std::snprintf(line, sizeof line, "Data Block: @%u, %u compressed bytes\n", unsigned(10 + restLength),
                  unsigned(dataLength));
    out << line;
    std::snprintf(line, sizeof line, "Code Block: @%u, %u compressed bytes\n",
                  unsigned(10 + restLength + dataLength), unsigned(codeLength));
    out << line;
    std::snprintf(line, sizeof line, "Total: %u bytes\n", unsigned(restLength + dataLength + codeLength + 10));
    out << line;
}

// Passing version 0 makes the decoder read the leading run-length bit, which packMemory writes in
// each block. This holds for all three getters.
void MtxReader::mtx_getRest(std::vector<char>& out) const
{
    Lzcomp().unPackMemory(rest, &out, 0);
}

void MtxReader::mtx_getData(std::vector<char>& out) const
{
    Lzcomp().unPackMemory(data, &out, 0);
}

void MtxReader::mtx_getCode(std::vector<char>& out) const
{
    Lzcomp().unPackMemory(code, &out, 0);
}

void MtxWriter::packMtx(std::vector<char> const& rest, std::vector<char> const& data, std::vector<char> const& code,
                        std::vector<char>& out) const
{
    // The largest unpacked block plus the preload is the widest window a decoder needs: blocks of
    // 5000, 300 and 1200 bytes give 5000 + 7168 = 12168.
    size_t const distance = std::max({rest.size(), data.size(), code.size()}) + size_t(Lzcomp::cPreloadSize);
    std::vector<char> packed[3];
    Lzcomp lz;
    // packMemory appends, so each block gets its own empty vector. An empty input still yields a
    // stream with its flag and length, which the reader can expand.
    lz.packMemory(rest, &packed[0]);
    lz.packMemory(data, &packed[1]);
    lz.packMemory(code, &packed[2]);
    size_t const dataOffset = 10 + packed[0].size();
    size_t const codeOffset = dataOffset + packed[1].size();
    // The header's fields hold 24 bits: a larger font cannot be described by it.
    if (distance > 0xFFFFFF || codeOffset > 0xFFFFFF) throw Exception(DataError, "Font data too large to compress.");
    std::vector<char> result(10, 0);
    result[0] = 3;
    writeBE24(result, uint32_t(distance), 1);
    writeBE24(result, uint32_t(dataOffset), 4);
    writeBE24(result, uint32_t(codeOffset), 7);
    result.reserve(codeOffset + packed[2].size());
    for (auto const& p : packed) result.insert(result.end(), p.begin(), p.end());
    // The caller's vector changes only here, so an exception above leaves it as it was.
    out.swap(result);
}

} // namespace eot

// LZCOMP, the byte compressor of MicroType Express: a Lempel-Ziv coder over a window that starts
// with a fixed preload, whose literals, repeats and copies go through three adaptive Huffman models.
#pragma once

#include "tessaron/eot/Ahuff.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <vector>

namespace eot {

class BitIOReader;
class BitIOWriter;

// One start of a byte pair in the window; the chains link to older starts by index into the pool.
struct HashNode {
    int32_t pos = 0;
    int32_t next = -1;
};

class Lzcomp {
public:
    static int const cPreloadSize = 7168;
    // The 24-bit length field holds no longer block.
    static int const cMaxBlock = 0xFFFFFF;

    int const len2CutOff = 512;
    int const distMin = 1;
    int const distWidth = 3;
    int const lenMin = 2;
    int const lenMin3 = 3;
    int const lenWidth = 3;
    int const bitsPerGroup = 2;
    int const maxCopyDistance = INT_MAX;

    Lzcomp();
    ~Lzcomp();
    Lzcomp(Lzcomp const&) = delete;
    Lzcomp& operator=(Lzcomp const&) = delete;

    // Appends the compressed stream of the block; eot::Exception code 2 for a block too long for it.
    void packMemory(std::vector<char> const& in, std::vector<char>* out);
    // Restores one block into out; eot::Exception code 2 for an empty or damaged stream.
    void unPackMemory(std::vector<char> const& in, std::vector<char>* out, unsigned char const& version);

    int numDistRanges() const { return numDistRanges_; }
    int dup2() const { return dup2_; }
    int mainSymbols() const { return numSyms_; }
    void setDistRange(int const& length);

private:
    void initializeModel(bool compress);
    void updateModel(int const& pos);
    // Costs are in 1/65536 bit and may exceed 32 bits for long copies.
    int findMatch(int const& pos, int& bestDist, int64_t& bestGain, int64_t& costPerByte);
    int makeCopyDecision(int pos, int* dist);
    void encode();
    void decode(std::vector<char>* out);
    void encodeLength(int const& length, int const& dist);
    int64_t encodeLengthCost(int const& length, int const& dist, int const& groups) const;
    void encodeDistance2(int const& dist);
    int64_t encodeDistance2Cost(int const& dist) const;
    int decodeLength(int const& firstGroup);
    int decodeDistance2(int const& groups);
    int64_t copyCost(int const& length, int const& dist) const;
    int64_t literalCost(int const& pos) const;
    void freeAllHashNodes();
    void init();

    bool usingRunLength_ = false;
    int lengthIn_ = 0;
    int lengthOut_ = 0;
    Ahuff dist_;
    Ahuff len_;
    Ahuff sym_;
    std::unique_ptr<BitIOReader> reader_;
    std::unique_ptr<BitIOWriter> writer_;
    int numDistRanges_ = 1;
    int distMax_ = 8;
    int dup2_ = 264, dup4_ = 265, dup6_ = 266;
    int numSyms_ = 267;
    std::vector<uint8_t> window_;
    bool circular_ = false;
    std::vector<int32_t> heads_;
    std::vector<HashNode> nodes_;
};

// The run-length form of MicroType Express; the compressor writes blocks without it.
class RunLengthComp {
public:
    void packData(std::vector<char> const& in, std::vector<char>& out);
    void saveBytes() {}
};

} // namespace eot

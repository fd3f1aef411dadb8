// The adaptive Huffman model of MicroType Express: a code tree over the symbols 0 to range - 1 that
// both sides update identically after every symbol, so that no code table is ever stored.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eot {

class BitIOReader;
class BitIOWriter;

struct TreeNode {
    int16_t up = 0;
    int16_t left = -1;
    int16_t right = -1;
    int32_t code = -1;
    int32_t weight = 0;
};

class Ahuff {
public:
    Ahuff() = default;

    void init(BitIOWriter* writer, int const& range);
    void init(BitIOReader* reader, int const& range);
    void init(int const& range);

    void writeSymbol(int const& symbol);
    int readSymbol();
    // The symbol's current code length in units of 1/65536 bit.
    int writeSymbolCost(int const& symbol) const;

    static int bitsUsed(int const& value);
    static int bitsUsed_v2(int const& value);

    void initWeight(short const& node);
    void updateWeight(short node);
    void swapNodes(short const& a, short const& b);
    // Empty when the tree holds the sibling property and its links agree; else the first fault.
    std::string checkTree() const;

    int range() const { return range_; }

private:
    std::vector<TreeNode> tree_;
    std::vector<int16_t> symbolIndex_;
    int bitCount2_ = 0;
    int range_ = 0;
    BitIOReader* reader_ = nullptr;
    BitIOWriter* writer_ = nullptr;
    static constexpr short ROOT = 1;
};

} // namespace eot

// The bit streams of MicroType Express: bits packed most significant first into byte arrays.
#pragma once

#include <cstdint>
#include <vector>

namespace eot {

class BitIOWriter {
public:
    explicit BitIOWriter(std::vector<char>* out) : out_(out) {}
    ~BitIOWriter() { flush(); }
    BitIOWriter(BitIOWriter const&) = delete;
    BitIOWriter& operator=(BitIOWriter const&) = delete;

    void writeBit(short const& bit) { writeBit(bit != 0); }
    void writeBit(bool const& bit);
    // The count low bits of value, the most significant first; nothing for a count of 0 or less.
    void writeValue(int const& value, int const& count);
    // Appends a partly filled byte with its remaining low bits 0.
    void flush();

private:
    std::vector<char>* out_;
    int16_t pending_ = 0;
    uint8_t byte_ = 0;
};

class BitIOReader {
public:
    explicit BitIOReader(std::vector<char> const& in) : in_(in) {}

    // Non-zero for a 1 bit; eot::Exception code 2 when the input is used up.
    int readBit();
    int readValue(int const& count);

private:
    std::vector<char> const& in_;
    int16_t left_ = 0;
    uint16_t byte_ = 0;
    uint32_t next_ = 0;
};

} // namespace eot

// The MicroType Express bit streams.
#include "tessaron/eot/BitIO.h"

#include "tessaron/eot/Exception.h"

namespace eot {

void BitIOWriter::writeBit(bool const& bit)
{
    if (bit) byte_ = uint8_t(byte_ | (0x80 >> pending_));
    if (++pending_ == 8) {
        out_->push_back(char(byte_));
        pending_ = 0;
        byte_ = 0;
    }
}

void BitIOWriter::writeValue(int const& value, int const& count)
{
    for (int i = count - 1; i >= 0; --i) writeBit(bool((value >> i) & 1));
}

void BitIOWriter::flush()
{
    if (pending_ == 0) return;
    out_->push_back(char(byte_));
    pending_ = 0;
    byte_ = 0;
}

int BitIOReader::readBit()
{
    if (left_ == 0) {
        // Compressed data that ends inside a symbol is damaged: nothing behind it may be read.
        if (next_ >= in_.size()) throw Exception(DataError, "Compressed font data ends early.");
        byte_ = uint8_t(in_[next_++]);
        left_ = 8;
    }
    --left_;
    int const bit = (byte_ >> 7) & 1;
    byte_ = uint16_t((byte_ << 1) & 0xFF);
    return bit;
}

int BitIOReader::readValue(int const& count)
{
    int v = 0;
    for (int i = 0; i < count; ++i) v = (v << 1) | readBit();
    return v;
}

} // namespace eot

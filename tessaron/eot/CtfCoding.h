// The value codings of the Compact Table Format: 255UShort, 255Short and the point triplets.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace eot {

// One row of the triplet table: bytes including the flag byte, bits of x and y, the deltas added,
// and the signs (+1 or -1; 0 where the coordinate is always 0).
struct CoordEncoding {
    uint8_t byteCount;
    uint8_t xBits;
    uint8_t yBits;
    uint16_t deltaX;
    uint16_t deltaY;
    int8_t xSign;
    int8_t ySign;
};

// The 128 rows, indexed by the low seven bits of a flag byte.
CoordEncoding const* coordEncoding();

void write255UShort(std::vector<char>& bytes, int value);
void write255Short(std::vector<char>& bytes, int value);
// The flag byte of the point goes to flags, its data bytes to data.
void writeTriplet(std::vector<char>& flags, std::vector<char>& data, bool onCurve, int dx, int dy);
void encodePushSequence(std::vector<int16_t> const& values, std::vector<char>& bytes);

// Readers over a byte array with a position that advances; ot::Exception 2 past the end.
int read255UShort(std::vector<char> const& bytes, size_t& pos);
int read255Short(std::vector<char> const& bytes, size_t& pos);
void readTriplet(std::vector<char> const& bytes, size_t& pos, uint8_t flag, bool& onCurve, int& dx, int& dy);
// Count values; a hop that reaches before the first value or past count is damage (ot::Exception 2).
void decodePushSequence(std::vector<char> const& bytes, size_t& pos, unsigned count, std::vector<int16_t>& values);

} // namespace eot

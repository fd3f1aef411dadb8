// The compact coding of the control value table in MicroType Express: differences to the
// previous value in one, two or three bytes.
#pragma once

#include <cstdint>
#include <vector>

namespace eot {

class CvtConverter {
public:
    uint16_t const cvtPos8 = 255;
    uint16_t const cvtPos1 = 248;
    uint16_t const cvtNeg8 = 247;
    uint16_t const cvtNeg0 = 239;
    uint16_t const cvtWordCode = 238;
    uint16_t const cvtLowestCode = 238;

    CvtConverter() = default;

    // values: count raw 16-bit words of the table in their big-endian byte order.
    void encode(char const* values, unsigned count, std::vector<char>& out) const;
    // False, with nothing appended, when the data ends before its count of values is made.
    bool decode(std::vector<char> const& in, std::vector<char>& out) const;
};

} // namespace eot

// The control value table coding of MicroType Express.
#include "tessaron/eot/CvtConverter.h"

#include <cstdlib>

namespace eot {

// Stores a table of 16-bit words as a count followed by the differences between neighbours. Small
// differences take one byte, middle ones a code and a remainder, large ones a code and a full
// word. decode adds the differences up again and must start from 0 as encode does.
void CvtConverter::encode(char const* values, unsigned count, std::vector<char>& out) const
{
    out.push_back(char(count >> 8));
    out.push_back(char(count));
    int16_t previous = 0;
    for (unsigned i = 0; i < count; ++i) {
        int16_t const value = int16_t((uint8_t(values[2 * i]) << 8) | uint8_t(values[2 * i + 1]));
        // Wraps to 16 bits; the uint16_t sum in decode wraps back to the same value.
        int16_t const d = int16_t(value - previous);
        previous = value;
        int const m = std::abs(int(d));
        // k counts whole steps of 238. A difference of 500 has k = 2 and remainder 24: it is
        // written as 249, 24, and -500 as 241, 24. From 2142 on, k exceeds 8 and the word form is
        // used.
        int const k = m / cvtLowestCode;
        if (k > 8) {
            out.push_back(char(cvtWordCode));
            out.push_back(char(uint16_t(d) >> 8));
            out.push_back(char(d));
        } else if (d >= 0 && k == 0) {
            out.push_back(char(m));
        } else if (d >= 0) {
            out.push_back(char(cvtNeg8 + k));
            out.push_back(char(m - cvtLowestCode * k));
        } else {
            out.push_back(char(cvtNeg0 + k));
            out.push_back(char(m - cvtLowestCode * k));
        }
    }
}

bool CvtConverter::decode(std::vector<char> const& in, std::vector<char>& out) const
{
    if (in.size() < 2) return false;
    unsigned const count = (uint8_t(in[0]) << 8) | uint8_t(in[1]);
    size_t pos = 2;
    uint16_t sum = 0;
    // Collected apart so that out stays untouched if the data ends early.
    std::vector<char> made;
    made.reserve(size_t(count) * 2);
    auto next = [&](unsigned& v) {
        if (pos >= in.size()) return false;
        v = uint8_t(in[pos++]);
        return true;
    };
    for (unsigned i = 0; i < count; ++i) {
        unsigned c, b, b2;
        if (!next(c)) return false;
        int d;
        if (c < cvtLowestCode) {
            d = int(c);
        } else if (c >= cvtPos1) {
            // The tests go from the highest codes down, which leaves 238, the word code, for the
            // last branch.
            if (!next(b)) return false;
            d = int(cvtLowestCode * (c - cvtNeg8) + b);
        } else if (c >= cvtNeg0) {
            if (!next(b)) return false;
            d = -int(cvtLowestCode * (c - cvtNeg0) + b);
        } else {
            if (!next(b) || !next(b2)) return false;
            d = int16_t((b << 8) | b2);
        }
        sum = uint16_t(sum + d);
        made.push_back(char(sum >> 8));
        made.push_back(char(sum));
    }
    out.insert(out.end(), made.begin(), made.end());
    return true;
}

} // namespace eot

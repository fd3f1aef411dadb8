// A byte buffer that writes numbers and operators in CFF DICT or Type 2 charstring encoding.
#pragma once

#include <string>
#include <vector>

namespace ps {

class Charstring {
public:
    // dict: DICT encoding (reals as nibbles, 32-bit integers); else Type 2 (reals as 16.16).
    explicit Charstring(bool dict = false) : dictMode(dict) {}

    std::vector<char> bytes;
    bool dictMode;

    void integer(int v);
    void number(double v);
    void code(int op);
    void writeNumber(double value, double defaultValue, int op);
    void writeDelta(std::vector<double> const& values, int op);

    void clear() { bytes.clear(); }
    size_t size() const { return bytes.size(); }

    static int intSizeCff(int v);
    static int intSizeT2(double v);

private:
    void put(int b) { bytes.push_back(static_cast<char>(b)); }
    void real(double v);
};

}  // namespace ps

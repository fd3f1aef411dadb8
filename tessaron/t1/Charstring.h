// The byte sink of PostScript output: numbers and operators as Type 1 charstring, Type 2 charstring
// or CFF DICT bytes, and the operator record that converted outlines are made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace ps {

class Charstring {
public:
    // How non-integral numbers are written; DICT data ignores it.
    enum NumberRounding : int32_t {
        roundAll = 0,      // every number rounded to an integer
        fractions = 1,     // Type 1: tenths or hundredths; Type 2: 16.16
        fractions2 = 2,    // as 1
        thousandths = 3,   // Type 1: tenths or thousandths; Type 2: 16.16
    };

    Charstring() = default;
    // dict: CFF DICT rules; else Type 2 charstring rules with fractions kept.
    explicit Charstring(bool dict) : rounding(fractions), type2(!dict), dictMode(dict) {}
    Charstring(NumberRounding r, bool t2, bool dict) : rounding(r), type2(t2), dictMode(dict) {}

    // With both flags clear the Type 1 charstring rules apply; the flags are never both set.
    NumberRounding rounding = roundAll;
    bool type2 = false;
    bool dictMode = false;
    std::vector<char> bytes;

    void b(unsigned char v) { put(v); }
    // The leading bytes that charstring encryption needs.
    void prefix(int n);
    void code(int op);
    void word(int16_t v);
    void integer(int32_t v);
    void number(double v);
    void writeNumber(double value, double defaultValue, int op);
    void writeDelta(std::vector<double> const& values, int op);

    void clear() { bytes.clear(); }
    size_t size() const { return bytes.size(); }

    static int intSizeCff(int32_t v);
    static int intSizeT2(double v);

private:
    void put(int v);
    void put32(uint32_t v);
    void real(double v);
};

// One converted operator: its arguments in writing order and its code (0: bare arguments, 1000 + n:
// the escape operator 12 n).
struct Operator {
    std::vector<double> args;
    int32_t op = 0;

    Operator() = default;
    explicit Operator(int32_t code) : op(code) {}

    void put(double x);
    void render(Charstring& cs) const;
};

// Writes the value with C's %g forms into buffer; a locale's decimal comma becomes a point.
void formatDouble(char* buffer, size_t size, double value, int width, int precision);

}  // namespace ps

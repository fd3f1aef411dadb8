// Operand stack shared by CFF DICT decoding and the Type 2 charstring interpreter, with per-master
// values for CFF2 blending.
#pragma once

#include <cstdint>
#include <vector>

namespace ot {

class CffStack {
public:
    CffStack();
    ~CffStack();
    CffStack(CffStack const&) = default;
    CffStack& operator=(CffStack const&) = default;

    int depth = 0;
    int masters = 0;

    int capacity() const { return static_cast<int>(ints.size()); }
    void resize(int n);

    void push(int i, double x);
    void push(int i) { push(i, static_cast<double>(i)); }
    void push(double x);

    void pop(int& i, double& x);
    void pop(int& i);
    void pop(double& x);

    int32_t l(unsigned n) const;
    double r(unsigned n) const;
    int32_t _l(unsigned i) const;
    double _r(unsigned i) const;
    int32_t _l(int i, int m) const;
    double _r(int i, int m) const;

    void put(int i, int v, double x);
    void get(int i, int& v, double& x) const;

    void rollUp(int n);
    void rollDown(int n);
    void blend(int n);

    void init_mm(int k);
    void clear_mm();

    void clear() { depth = 0; }

    // Half away from zero, the rounding every integer form of a pushed real gets.
    static int32_t roundInt(double x);

private:
    std::vector<int32_t> ints;
    std::vector<double> reals;
    std::vector<int32_t> transientInts;
    std::vector<double> transientReals;
    // Per slot, `masters` values each, slot-major; empty without masters.
    std::vector<int32_t> masterInts;
    std::vector<double> masterReals;
};

}  // namespace ot

// Operand stack of the CFF code: every slot holds an integer and a real form, and per master one of each.
#include "tessaron/sfnt/CffStack.h"

#include <cmath>
#include <limits>

#include "tessaron/sfnt/Exception.h"

namespace ot {

namespace {
// A bounded stack of numbers whose arrays are kept in step: depth counts the used slots, and a
// slot's index leads to its integer form, its real form and, with masters set, a run of per-master
// values starting at slot * masters. A push fills that run with one value, and blend then adds
// deltas to it, after which a slot can differ from master to master. init_mm zeroes the runs, so
// it belongs before the pushes that are to be blended. Reading outside the used slots throws.
constexpr int kDefaultCapacity = 514;
}

CffStack::CffStack() { resize(kDefaultCapacity); }

CffStack::~CffStack() { clear_mm(); }

int32_t CffStack::roundInt(double x)
{
    // The two signs mirror each other: 2.5 gives floor(3.0) = 3 and -2.5 gives ceil(-3.0) = -3.
    double r = x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5);
    // Hostile charstrings can grow values without bound through mul; keep the integer form defined.
    if (!(r < 2147483647.0)) return std::numeric_limits<int32_t>::max();
    // NaN has already left through the test above, whose negated form is true for it. The cast
    // below is undefined for NaN and for values out of range.
    if (!(r > -2147483648.0)) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(r);
}

// Slot-major order lets the master runs keep their places when the slot count changes. Cutting
// depth along with the arrays keeps the readers, which test only against depth, inside them.
void CffStack::resize(int n)
{
    if (n < 0) n = 0;
    ints.resize(n);
    reals.resize(n);
    transientInts.resize(n);
    transientReals.resize(n);
    if (masters > 0) {
        masterInts.resize(static_cast<size_t>(n) * masters);
        masterReals.resize(static_cast<size_t>(n) * masters);
    }
    if (depth > n) depth = n;
}

void CffStack::push(int i, double x)
{
    if (depth >= capacity()) throw Exception(39);
    ints[depth] = i;
    reals[depth] = x;
    if (masters > 0) {
        size_t base = static_cast<size_t>(depth) * masters;
        for (int m = 0; m < masters; ++m) {
            masterInts[base + m] = i;
            masterReals[base + m] = x;
        }
    }
    ++depth;
}

void CffStack::push(double x) { push(roundInt(x), x); }

void CffStack::pop(int& i, double& x)
{
    if (depth <= 0) throw Exception(40);
    --depth;
    i = ints[depth];
    x = reals[depth];
}

void CffStack::pop(int& i)
{
    double x;
    pop(i, x);
}

void CffStack::pop(double& x)
{
    int i;
    pop(i, x);
}

// Counts down from the top, so n = 1 is the last value pushed; the _l and _r forms count up from 0
// at the bottom.
int32_t CffStack::l(unsigned n) const
{
    if (n == 0 || n > static_cast<unsigned>(depth)) throw Exception(40);
    return ints[depth - n];
}

double CffStack::r(unsigned n) const
{
    if (n == 0 || n > static_cast<unsigned>(depth)) throw Exception(40);
    return reals[depth - n];
}

int32_t CffStack::_l(unsigned i) const
{
    if (i >= static_cast<unsigned>(depth)) throw Exception(39);
    return ints[i];
}

double CffStack::_r(unsigned i) const
{
    if (i >= static_cast<unsigned>(depth)) throw Exception(39);
    return reals[i];
}

int32_t CffStack::_l(int i, int m) const
{
    if (i < 0 || i >= depth) throw Exception(39);
    if (masters <= 0) return ints[i];
    if (m < 0 || m >= masters) throw Exception(39);
    return masterInts[static_cast<size_t>(i) * masters + m];
}

double CffStack::_r(int i, int m) const
{
    if (i < 0 || i >= depth) throw Exception(39);
    if (masters <= 0) return reals[i];
    if (m < 0 || m >= masters) throw Exception(39);
    return masterReals[static_cast<size_t>(i) * masters + m];
}

// The index is tested against the whole capacity, not depth. An entry that was not stored reads as
// 0, since resize zero-fills.
void CffStack::put(int i, int v, double x)
{
    if (i < 0 || i >= static_cast<int>(transientInts.size())) throw Exception(50);
    transientInts[i] = v;
    transientReals[i] = x;
}

void CffStack::get(int i, int& v, double& x) const
{
    if (i < 0 || i >= static_cast<int>(transientInts.size())) throw Exception(50);
    v = transientInts[i];
    x = transientReals[i];
}

// With n = 3, a b c becomes c a b. A count above depth is ignored, so a caller that wants an error
// has to test first.
void CffStack::rollUp(int n)
{
    if (n <= 1 || n > depth) return;
    int top = depth - 1;
    int32_t ti = ints[top];
    double tr = reals[top];
    for (int k = top; k > depth - n; --k) {
        ints[k] = ints[k - 1];
        reals[k] = reals[k - 1];
    }
    ints[depth - n] = ti;
    reals[depth - n] = tr;
}

void CffStack::rollDown(int n)
{
    if (n <= 1 || n > depth) return;
    int first = depth - n;
    int32_t fi = ints[first];
    double fr = reals[first];
    for (int k = first; k < depth - 1; ++k) {
        ints[k] = ints[k + 1];
        reals[k] = reals[k + 1];
    }
    ints[depth - 1] = fi;
    reals[depth - 1] = fr;
}

// Operands are n defaults followed by k - 1 deltas for each. With k = 3, n = 2 and depth 6, slot 0
// takes the deltas in slots 2 and 3, slot 1 those in 4 and 5, and depth drops to 2. Master 0 keeps
// the default.
void CffStack::blend(int n)
{
    int k = masters;
    if (n == 0 || k <= 1) return;
    if (n < 0) throw Exception(40);
    // Widened because n comes from the font and n * k can exceed an int; the int products below
    // rely on this test.
    long long need = static_cast<long long>(n) * k;
    if (depth < need) throw Exception(40);
    int base = depth - n * k;
    int first = depth - (k - 1) * n;
    for (int i = 0; i < n; ++i) {
        size_t slot = static_cast<size_t>(base + i) * k;
        for (int j = 1; j < k; ++j) {
            int d = first + i * (k - 1) + (j - 1);
            if (d >= depth) throw Exception(39);
            // Wrapping addition: deltas from a hostile file must not overflow a signed int.
            masterInts[slot + j] = static_cast<int32_t>(static_cast<uint32_t>(masterInts[slot + j]) +
                                                        static_cast<uint32_t>(ints[d]));
            masterReals[slot + j] += reals[d];
        }
    }
    depth -= (k - 1) * n;
}

void CffStack::init_mm(int k)
{
    clear_mm();
    masters = k;
    if (k > 0) {
        masterInts.assign(static_cast<size_t>(capacity()) * k, 0);
        masterReals.assign(static_cast<size_t>(capacity()) * k, 0.0);
    }
}

void CffStack::clear_mm()
{
    masterInts.clear();
    masterInts.shrink_to_fit();
    masterReals.clear();
    masterReals.shrink_to_fit();
}

}  // namespace ot

// Rounding and comparing design positions, and blending with master weight vectors.
#include "tessaron/core/DesignSpace.h"

#include <cmath>
#include <cstring>

namespace ts {

namespace {

// Rounds and compares design positions, and blends per-master values as sums weighted by master
// weights. Rounding scales, moves half a unit away from zero, cuts and scales back, so 0.25 to
// tenths is 0.3 and -0.25 is -0.3. The loops that read weights stop at count and at the capacity,
// whichever comes first.
void roundAll(std::vector<double>& values, double k)
{
    for (double& v : values) {
        const double s = v * k;
        v = (s > 0 ? std::floor(s + 0.5) : std::ceil(s - 0.5)) / k;
    }
}

} // namespace

void DesignPosition::round1() { roundAll(*this, 10); }
void DesignPosition::round2() { roundAll(*this, 100); }
void DesignPosition::round3() { roundAll(*this, 100); }

bool DesignPosition::equal(const DesignPosition& other, int n) const
{
    if (n <= 0)
        return true;
    // A position with fewer than n values is unequal, which also keeps the indexing below in
    // bounds.
    if (size() < size_t(n) || other.size() < size_t(n))
        return false;
    for (size_t i = 0; i < size_t(n); ++i)
        if (std::fabs((*this)[i] - other[i]) > 0.02)
            return false;
    return true;
}

// Gives master i the full weight; i must be 0 to 15, and count stays as it was.
void WeightVector::init(int i)
{
    for (int k = 0; k < capacity; ++k)
        weightsX[k] = weightsY[k] = 0;
    weightsX[i] = weightsY[i] = 1;
}

bool WeightVector::operator==(const WeightVector& o) const
{
    if (count != o.count)
        return false;
    // Slots past count are not compared, so leftovers there do not matter; the weights in use must
    // match exactly.
    for (int i = 0; i < count && i < capacity; ++i)
        if (weightsX[i] != o.weightsX[i] || weightsY[i] != o.weightsY[i])
            return false;
    return true;
}

void WeightVector::copyFrom(const WeightVector* other)
{
    if (other)
        *this = *other;
}

bool WeightVector::isFixed() const
{
    for (int i = 0; i < count && i < capacity; ++i)
        if (weightsX[i] > 0 && weightsX[i] < 1)
            return false;
    return true;
}

void WeightVector::normalize()
{
    if (count <= 0)
        return;
    for (int i = 0; i < count && i < capacity; ++i)
        weightsX[i] = weightsY[i] = 1.0 / count;
}

// The sum is not divided by the total weight, so the weights should add up to 1: 0.25 and 0.75 on
// 100 and 200 give 175. points must hold an entry for each weight used.
Point WeightVector::blendPoint(const Point* points) const
{
    double x = 0, y = 0;
    for (int i = 0; i < count && i < capacity; ++i) {
        x += weightsX[i] * points[i].x;
        y += weightsY[i] * points[i].y;
    }
    return Point(x, y);
}

namespace {

double blendBy(const double* weights, int count, const void* first, size_t stride)
{
    double sum = 0;
    const char* at = static_cast<const char*>(first);
    for (int i = 0; i < count && i < WeightVector::capacity; ++i) {
        double v;
        // Copying the bytes avoids any demand on the alignment or declared type of the record
        // around the double.
        std::memcpy(&v, at + size_t(i) * stride, sizeof v);
        sum += weights[i] * v;
    }
    return sum;
}

} // namespace

double WeightVector::blendByStepDouble(const void* first, size_t stride) const
{
    return blendBy(weightsX, count, first, stride);
}

double WeightVector::blendByStepDoubleY(const void* first, size_t stride) const
{
    return blendBy(weightsY, count, first, stride);
}

} // namespace ts

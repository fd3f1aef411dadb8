// The design-space records: coordinate conversions of an axis, named values and width classes.
#include "tessaron/core/DesignSpace.h"

#include <algorithm>
#include <cmath>

namespace ts {

// Holds the arithmetic of one design axis: between design values and normalised coordinates,
// between width percentages and width classes, and from a design value to the named value that
// stands for it. normalized and value are linear on each side of the default, while avarValue
// reads the stored avarMap. setMap converts its targets with value, so the range and default must
// be set first, and a later setRange throws that map away.
Master::Master(const std::string& n, uint64_t color, const DesignPosition& p)
    : name(n), penColor(color), position(p), normalizedPosition(p) {}

Instance::Instance(const std::string& n, const DesignPosition& p) : position(p), name(n) {}

void AxisInstance::init(double v)
{
    // Four equal numbers mean a value with no range and no link; getInstance tests for exactly
    // this equality.
    value = rangeMin = rangeMax = linkedValue = v;
    axisIndex = flags = nameId = 0;
}

void AxisInstance::scale(double factor)
{
    value *= factor;
    rangeMin *= factor;
    rangeMax *= factor;
    linkedValue *= factor;
}

Axis::Axis(const std::string& n) : name(n)
{
    buildMap();
}

Axis::Axis(const std::string& n, const std::string& s, const std::string& t, double lo, double hi)
    : name(n), shortName(s), type(t), defaultValue(lo), minValue(lo), maxValue(hi)
{
    buildMap();
}

void Axis::setRange(double low, double high)
{
    minValue = low;
    maxValue = high;
    if (low > defaultValue || std::max(low, defaultValue) > high)
        defaultValue = std::min(high, std::max(low, defaultValue));
    buildMap();
}

// These anchors make avarValue agree with value inside -1 to 1 until setMap supplies a real map.
void Axis::buildMap()
{
    avarMap = {{-1.0, minValue}, {0.0, defaultValue}, {1.0, maxValue}};
}

void Axis::setMap(std::map<double, double> m)
{
    avarMap.clear();
    avarMap.reserve(m.size() + 3);
    // emplace leaves an existing key alone, so an anchor is added only where the caller gave none.
    // With default 400 and maximum 900, an entry 0.5 to 0.25 is stored as 0.5 to 525.
    m.emplace(-1.0, -1.0);
    m.emplace(1.0, 1.0);
    m.emplace(0.0, 0.0);
    for (const auto& e : m)
        avarMap.emplace_back(e.first, value(e.second));
}

double Axis::normalized(double v) const
{
    // The default is tested first: on an axis whose default is its minimum, the minimum is 0.
    if (v == defaultValue)
        return 0;
    if (v <= minValue)
        return -1;
    if (v >= maxValue)
        return 1;
    // The tests above leave v strictly inside the range, so neither divisor can be zero. For 100,
    // 400, 900 the value 250 gives -150/300 = -0.5, and 650 gives 250/500 = 0.5.
    const double f = v < defaultValue ? -(defaultValue - v) / (defaultValue - minValue)
                                      : (v - defaultValue) / (maxValue - defaultValue);
    return std::min(1.0, std::max(-1.0, f));
}

double Axis::value(double n) const
{
    if (n == 0)
        return defaultValue;
    return n < 0 ? defaultValue + n * (defaultValue - minValue) : defaultValue + n * (maxValue - defaultValue);
}

double Axis::avarValue(double k) const
{
    if (avarMap.size() < 2)
        return value(k);
    for (size_t i = 0; i < avarMap.size(); ++i) {
        const ValuePair& cur = avarMap[i];
        // A key below the first entry or past the last takes that entry's value, so nothing is
        // extrapolated. An exact key is answered here as well.
        if (i + 1 == avarMap.size() || cur.first >= k)
            return cur.second;
        const ValuePair& next = avarMap[i + 1];
        if (next.first < k || !(next.first > cur.first))
            continue;
        // With 0 at 400 and 1 at 900, k = 0.5 gives 400 + 500 * 0.5 = 650.
        return cur.second + (next.second - cur.second) * (k - cur.first) / (next.first - cur.first);
    }
    return avarMap.back().second;
}

void Axis::scale(double factor)
{
    defaultValue *= factor;
    minValue *= factor;
    maxValue *= factor;
    for (AxisInstance& i : instances)
        i.scale(factor);
}

// Needs the instances ordered by value. A single instance stands for every v, and values beyond
// the first or last go to that one.
int Axis::getInstance(double v) const
{
    const size_t n = instances.size();
    if (n == 0)
        return -1;
    if (n == 1)
        return 0;
    for (size_t i = 0; i < n; ++i) {
        const AxisInstance& it = instances[i];
        if (i == 0 && v <= it.value)
            return 0;
        if (i + 1 == n && v >= it.value)
            return int(i);
        double lo, hi;
        // A bound comes from the instance's own range, else from the neighbour's range, else from
        // the midpoint between the two values. Both bounds are inclusive, so with plain 400 and
        // 700 the midpoint 550 goes to the lower index.
        if (it.rangeMin != it.value)
            lo = it.rangeMin;
        else if (i > 0)
            lo = instances[i - 1].rangeMax != instances[i - 1].value ? instances[i - 1].rangeMax
                                                                     : (instances[i - 1].value + it.value) / 2;
        else
            lo = it.value;
        if (it.rangeMax != it.value)
            hi = it.rangeMax;
        else if (i + 1 < n)
            hi = instances[i + 1].rangeMin != instances[i + 1].value ? instances[i + 1].rangeMin
                                                                     : (it.value + instances[i + 1].value) / 2;
        else
            hi = it.value;
        if (v >= lo && v <= hi)
            return int(i);
    }
    // Reached when explicit ranges leave a gap: 400 up to 450 and 700 from 650 leave 500 without
    // an instance.
    return -1;
}

std::string Axis::getInstanceName(double v) const
{
    const int i = getInstance(v);
    if (i < 0 || (instances[size_t(i)].flags & 2))
        return std::string();
    return instances[size_t(i)].name;
}

// Looks for the value itself and ignores ranges, unlike getInstance; the first one closer than
// 0.001 wins.
int Axis::findInstance(double v) const
{
    for (size_t i = 0; i < instances.size(); ++i)
        if (std::fabs(instances[i].value - v) < 0.001)
            return int(i);
    return -1;
}

double Axis::mapWidth(double p)
{
    static const double percent[] = {50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    size_t upper = 7; // above 150: the segment 150 to 200
    for (size_t i = 1; i <= 7; ++i)
        if (percent[i] >= p) {
            upper = i;
            break;
        }
    if (p > 150)
        upper = 8;
    // percent[upper - 1] is the percentage of class upper, so 80 lies between 75 and 87.5 and
    // gives 3 + 5/12.5 = 3.4. Results outside 1 to 9 are clamped below.
    const double c = double(upper) + (p - percent[upper - 1]) / (percent[upper] - percent[upper - 1]);
    return std::min(9.0, std::max(1.0, c));
}

double Axis::unMapWidth(double c)
{
    static const double percent[] = {25, 50, 62.5, 75, 87.5, 100, 112.5, 125, 150, 200};
    if (c <= 1)
        return 25;
    if (c >= 9)
        return 200;
    // The index into the table is the class itself, and c is now strictly between 1 and 9, so both
    // look-ups stay inside it. Class 3.4 gives 75 + 12.5 * 0.4 = 80.
    const double f = std::floor(c), g = std::ceil(c);
    const double lo = percent[size_t(f)], hi = percent[size_t(g)];
    return lo == hi ? lo : lo + (hi - lo) * (c - f);
}

} // namespace ts

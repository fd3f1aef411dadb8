// Alignment zones: comparison, integer span and the zone distance check.
#include "tessaron/core/Zone.h"

#include "tessaron/geometry/Transfer.h"

#include <cmath>
#include <utility>

namespace ts {

namespace {
// Compares zones by side, position and width, and works out integer edges and closeness from low()
// and high(). Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3.
int roundAway(double x) { return static_cast<int>(x > 0 ? std::floor(x + 0.5) : std::ceil(x - 0.5)); }
} // namespace

bool Zone::operator==(const Zone& other) const
{
    return top == other.top && std::fabs(position - other.position) <= 0.00001 &&
           std::fabs(width - other.width) <= 0.00001;
}

void Zone::getIntValues(int& lo, int& hi) const
{
    lo = roundAway(low());
    hi = roundAway(high());
    // A negative width puts low() above high(), so the pair is put in order here.
    if (lo > hi)
        std::swap(lo, hi);
}

bool Zone::check_zone_overlap(const Zone& other, int blueFuzz, bool& near, bool& overlap) const
{
    near = false;
    overlap = false;
    const double minDistance = 2.0 * blueFuzz + 1;
    // Zones that just touch count as overlapping. With blueFuzz 1 a gap of 2 is near and a gap of
    // 3 is not.
    if (low() > other.high())
        near = low() - other.high() < minDistance;
    else if (other.low() > high())
        near = other.low() - high() < minDistance;
    else
        overlap = true;
    return near || overlap;
}

void Zone::send(Transfer& t, bool type1, bool family) const
{
    t.zone(position, width, top, type1, family, name, program);
}

} // namespace ts

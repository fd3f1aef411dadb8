// Stem hints: edges, ghosts, hit tests and geometry.
#include "tessaron/geometry/Hint.h"

#include "tessaron/geometry/Transfer.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Point.h"
#include "tessaron/support/Strings.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {
// Works out the edges of a stem hint from its position v and signed width dv, and builds overlap,
// hit tests, reversal and transforms on them. A ghost hint has a single edge, at v - 21 when dv is
// -21 and at v otherwise. ghost() makes that decision for most methods, so edges, reversal and
// mirroring follow a separate path for such hints.
bool isGhostWidth(double dv) { return dv == -20 || dv == -21; }
} // namespace

// A free hint is a ghost only if horizontal with one of the two special widths. A hint tied to a
// node is a ghost when its second name is empty or reads as a negative integer.
bool Hint::ghost() const
{
    if (point0.empty())
        return horizontal && isGhostWidth(dv);
    if (point1.empty())
        return true;
    bool ok = false;
    int n = _string2int(point1, &ok);
    return ok && n < 0;
}

// Gives the lower edge of an ordinary hint whatever the sign of dv: v 100 with dv -30 gives 70
// here and 100 from v1.
double Hint::v0() const
{
    if (ghost())
        return dv == -21 ? v - 21 : v;
    return dv < 0 ? v + dv : v;
}

double Hint::v1() const
{
    if (ghost())
        return v0();
    return dv >= 0 ? v + dv : v;
}

bool Hint::overlap(const Hint& other) const
{
    return v0() <= other.v1() && v1() >= other.v0();
}

// Values are cut to whole numbers first, so ranges ending at 10.2 and starting at 10.9 count as
// overlapping.
bool Hint::areTwoHintsOverlap(double a, double b, double c, double d)
{
    int lo1 = static_cast<int>(std::min(a, b)), hi1 = static_cast<int>(std::max(a, b));
    int lo2 = static_cast<int>(std::min(c, d)), hi2 = static_cast<int>(std::max(c, d));
    return lo1 <= hi2 && lo2 <= hi1;
}

bool Hint::getValues(double& low, double& high) const
{
    // The two special widths return true and leave high unwritten, so callers may rely on high
    // only after false.
    if (horizontal && dv == -20) {
        low = v;
        return true;
    }
    if (horizontal && dv == -21) {
        low = v - 21;
        return true;
    }
    low = std::min(v, v + dv);
    high = std::max(v, v + dv);
    return false;
}

// Whole and half units pass: 10.5 doubles to 21, while 10.25 doubles to 20.5 and is reported.
bool Hint::hasFloatingPoint() const
{
    auto offHalf = [](double x) {
        double t = 2 * x;
        double r = t > 0 ? std::floor(t + 0.5) : std::ceil(t - 0.5);
        return std::fabs(t - r) > 0.00001;
    };
    return offHalf(v) || offHalf(dv);
}

void Hint::reverse()
{
    if (ghost())
        return;
    if (!point0.empty())
        std::swap(point0, point1);
    // The position must move before the sign flips: 100 with 30 becomes 130 with -30, the same two
    // edges.
    v = v + dv;
    dv = -dv;
}

Hint Hint::reversed() const
{
    Hint h(*this);
    h.reverse();
    return h;
}

void Hint::fix()
{
    if (ghost())
        return;
    if (dv < 0)
        reverse();
}

Hint Hint::fixed() const
{
    Hint h(*this);
    h.fix();
    return h;
}

int Hint::hit(Point point, double tolerance) const
{
    const double p = horizontal ? point.y : point.x;
    // Edges are tested before the interior, and the first edge wins when both lie within the
    // tolerance.
    if (std::fabs(p - v0()) <= tolerance)
        return 1;
    if (ghost())
        return 0;
    if (std::fabs(p - v1()) <= tolerance)
        return 2;
    if (v0() < p && p < v1())
        return 3;
    return 0;
}

void Hint::transform(const Matrix& m)
{
    if (m.isIdentity())
        return;
    if (horizontal) {
        const bool isGhost = ghost();
        const double d = m.yScale, f = m.yOffset;
        // The real edge at v - 21 is scaled, not v: with v 121, scale 2 and no offset, edge 100
        // moves to 200 and v becomes 221.
        if (isGhost && dv == -21)
            v = (v - 21) * d + f + 21;
        else
            v = v * d + f;
        // A ghost's width is a marker, so scaling it would destroy its meaning.
        if (!isGhost)
            dv = dv * d;
        // A vertical mirror moves a ghost edge to the other side of its stem.
        if (isGhost && d < 0 && m.xyScale == 0 && m.yxScale == 0) {
            // Both branches keep the edge where it is: v 200 with dv -20 becomes 221 with -21, and
            // v0 still gives 200.
            if (dv == -20) {
                v += 21;
                dv = -21;
            } else {
                v += dv;
                dv = -20;
            }
        }
    } else {
        v = v * m.xScale + m.xOffset;
        dv = dv * m.xScale;
    }
}

Hint Hint::transformed(const Matrix& m) const
{
    Hint h(*this);
    h.transform(m);
    return h;
}

void Hint::send(Transfer& t) const
{
    t.hint(v, dv, horizontal);
}

bool Hint::operator==(const Hint& other) const
{
    if (horizontal != other.horizontal)
        return false;
    if (point0.empty())
        return std::fabs(v - other.v) <= 1e-5 && std::fabs(dv - other.dv) <= 1e-5;
    return !other.point0.empty() && point0 == other.point0 && point1 == other.point1;
}

} // namespace ts

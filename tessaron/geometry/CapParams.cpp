/*
 * Compares, combines and scales the cap values of a stroke end and tells plain caps from shaped
 * ones. The arithmetic operators change the four numbers whatever the kind, while the tests read
 * just the fields chosen for that kind. An interpolation can chain them as a difference, a scaling
 * and a sum.
 */
#include "tessaron/geometry/CapParams.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

constexpr double kEps = 1e-5;
constexpr double kRoundCurvature = 0.554;

// Values within 1e-5 count as equal, the bound included.
bool _near(double a, double b) { return std::fabs(a - b) <= kEps; }

} // namespace

bool CapParams::isComplex() const {
    switch (kind) {
    case 0:
    case 1: return !(_near(offset, 0) && _near(shaping, 0) && _near(rotation, 0));
    case 2: return !(_near(offset, 0) && _near(curvature, kRoundCurvature));
    default: return false;
    }
}

bool CapParams::operator==(const CapParams& o) const {
    // Rotation counts for each kind, even a round cap, where isComplex ignores it: two round caps
    // with rotations 0 and 10 differ.
    if (kind != o.kind || !_near(rotation, o.rotation)) return false;
    switch (kind) {
    case 0:
    case 1: return _near(offset, o.offset) && _near(shaping, o.shaping);
    case 2: return _near(offset, o.offset) && _near(curvature, o.curvature);
    case 3:
    case 4:
    case 5: return _near(shaping, o.shaping);
    default: return _near(offset, o.offset) && _near(shaping, o.shaping) && _near(curvature, o.curvature);
    }
}

CapParams& CapParams::operator+=(const CapParams& o) {
    kind = std::max(kind, o.kind);
    offset += o.offset;
    shaping += o.shaping;
    rotation += o.rotation;
    curvature += o.curvature;
    return *this;
}

CapParams& CapParams::operator-=(const CapParams& o) {
    kind = std::max(kind, o.kind);
    offset -= o.offset;
    shaping -= o.shaping;
    rotation -= o.rotation;
    curvature -= o.curvature;
    return *this;
}

CapParams& CapParams::operator*=(double f) {
    // Scaling keeps the kind, so a round cap times 0 stays round with curvature 0.
    if (f == 1) return *this;
    offset *= f;
    shaping *= f;
    rotation *= f;
    curvature *= f;
    return *this;
}

double CapParams::angle() const {
    if (kind == 4) return 0;
    if (kind == 5) return rotation;
    return 90;
}

} // namespace ts

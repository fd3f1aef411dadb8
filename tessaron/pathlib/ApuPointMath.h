// Small point arithmetic shared by the path library's own files.
#pragma once

#include <algorithm>

#include "tessaron/pathlib/ApuPath.h"

namespace apumath {

inline ApuPoint sub(ApuPoint a, ApuPoint b) { return ApuPoint{a.x - b.x, a.y - b.y}; }
inline ApuPoint add(ApuPoint a, ApuPoint b) { return ApuPoint{a.x + b.x, a.y + b.y}; }
inline double dot(ApuPoint a, ApuPoint b) { return a.x * b.x + a.y * b.y; }
inline ApuPoint lerp(ApuPoint a, ApuPoint b, double t)
{
    return ApuPoint{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
}

// The box of a cubic's four control points, which holds the curve.
inline void cubicBox(const ApuPoint c[4], double& x0, double& y0, double& x1, double& y1)
{
    x0 = x1 = c[0].x;
    y0 = y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
}

} // namespace apumath

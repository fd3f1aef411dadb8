// Helpers of the offset and stroke tests: building library paths, reading their segments back as
// cubics, and distances from a point to an outline by dense sampling.
#pragma once

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuPath.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace offset_test {

using Cubic = std::array<ApuPoint, 4>;

struct PathJob : ::testing::Test {
    void SetUp() override {
        ApuFreeAll();
        ApuCheckStatus();
    }
    void TearDown() override {
        EXPECT_EQ(ApuCheckStatus(), 0u);
        ApuFreeAll();
    }
};

// The segments of one sub-path, start record excluded.
inline std::vector<Cubic> cubicsOf(const ApuSimplePath* s) {
    std::vector<Cubic> out;
    if (!s || !s->first) return out;
    for (const ApuCurve *p = s->first, *r = p->next; r; p = r, r = r->next)
        out.push_back(Cubic{p->end, r->c1, r->c2, r->end});
    return out;
}

inline std::vector<Cubic> cubicsOf(const ApuCPath* path) {
    std::vector<Cubic> out;
    for (const ApuSimplePath* s = path ? path->paths : nullptr; s; s = s->next) {
        auto c = cubicsOf(s);
        out.insert(out.end(), c.begin(), c.end());
    }
    return out;
}

inline int subPathCount(const ApuCPath* path) {
    int n = 0;
    for (const ApuSimplePath* s = path ? path->paths : nullptr; s; s = s->next)
        ++n;
    return n;
}

inline ApuPoint at(const Cubic& c, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, d = 3 * u * t * t, e = t * t * t;
    return ApuPoint{a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x,
                    a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
}

inline std::vector<ApuPoint> sample(const std::vector<Cubic>& cs, int perCurve) {
    std::vector<ApuPoint> out;
    for (const auto& c : cs)
        for (int i = 0; i <= perCurve; ++i)
            out.push_back(at(c, double(i) / perCurve));
    return out;
}

// Distance from p to a densely sampled outline, refined on the closest chord.
inline double distanceTo(const std::vector<ApuPoint>& dense, ApuPoint p) {
    double best = std::numeric_limits<double>::max();
    for (size_t i = 0; i + 1 < dense.size(); ++i) {
        const ApuPoint a = dense[i], b = dense[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
        t = t < 0 ? 0 : (t > 1 ? 1 : t);
        const double qx = a.x + t * dx - p.x, qy = a.y + t * dy - p.y;
        best = std::min(best, std::sqrt(qx * qx + qy * qy));
    }
    return best;
}

inline bool near(ApuPoint a, ApuPoint b, double tol = 1e-3) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol;
}

// A circle of four cubics around (cx, cy), counter-clockwise.
inline ApuCPath* circlePath(double cx, double cy, double r) {
    const double k = 0.5522847498 * r;
    ApuCPath* p = ApuNewCPath();
    ApuMoveTo(p, cx + r, cy);
    ApuCurveTo(p, cx + r, cy + k, cx + k, cy + r, cx, cy + r);
    ApuCurveTo(p, cx - k, cy + r, cx - r, cy + k, cx - r, cy);
    ApuCurveTo(p, cx - r, cy - k, cx - k, cy - r, cx, cy - r);
    ApuCurveTo(p, cx + k, cy - r, cx + r, cy - k, cx + r, cy);
    ApuClosePath(p);
    return p;
}

} // namespace offset_test

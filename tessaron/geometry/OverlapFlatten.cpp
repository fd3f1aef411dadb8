// How finely the overlap engine flattens each curve piece.
//
// The sweep only decides crossings, and whole pieces go out as the exact curves they came in as, so
// samples matter only where a curve comes near something else. Each curve is cut into parts of
// about ten steps; a part whose box (the box of its control points, which holds the curve) stays
// clear of every other box keeps its two ends only. Its chord
// then stays inside that box like the curve, so nothing can cross the one and not the other, and
// the loops nest as the curves do. Parts that come near anything keep every sample, so the
// crossings found there are the ones the full flattening finds.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "tessaron/geometry/OverlapImpl.h"

namespace ts {

namespace {

// Steps of a part of a curve; a curve of fewer than two parts keeps every sample.
constexpr int kPartSteps = 10;
// Boxes of unrelated parts closer than this (grid units) count as near. It covers a vertex left out
// by the flattening (a grid step off the curve) and the inner point a loop is tested with.
constexpr double kNearMargin = 3.0;
// Horizontal bands of the sweep that marks near parts: one per this many parts, at most kMaxBands.
constexpr size_t kPartsPerBand = 12;
constexpr size_t kMaxBands = 24;

struct Part {
    double x0, y0, x1, y1;
    int32_t path;
    int32_t seq;
    bool curve;
    bool near;
};

struct Dp {
    double x;
    double y;
};

Dp _lerp(const Dp& a, const Dp& b, double t) { return Dp{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

Dp _blossom(const Dp* c, double u1, double u2, double u3)
{
    Dp a = _lerp(c[0], c[1], u1), b = _lerp(c[1], c[2], u1), d = _lerp(c[2], c[3], u1);
    Dp e = _lerp(a, b, u2), f = _lerp(b, d, u2);
    return _lerp(e, f, u3);
}

// The box of the control points of the cubic between parameters a and b. Samples rounded onto the
// grid lie up to half a unit outside it, which the margin below covers.
Part _box(const Dp* c, double a, double b)
{
    const Dp q[4] = {_blossom(c, a, a, a), _blossom(c, a, a, b), _blossom(c, a, b, b), _blossom(c, b, b, b)};
    Part p{q[0].x, q[0].y, q[0].x, q[0].y, 0, 0, true, false};
    for (int i = 1; i < 4; ++i) {
        p.x0 = std::min(p.x0, q[i].x);
        p.x1 = std::max(p.x1, q[i].x);
        p.y0 = std::min(p.y0, q[i].y);
        p.y1 = std::max(p.y1, q[i].y);
    }
    return p;
}

int _parts(int steps) { return steps >= 2 * kPartSteps ? steps / kPartSteps : 1; }

// The step that ends part j of k.
int _partEnd(int j, int k, int steps) { return static_cast<int>((static_cast<int64_t>(j + 1) * steps + k / 2) / k); }

class Planner {
public:
    std::vector<Part> parts;
    // Parts in a path, by path number.
    std::vector<int32_t> pathParts;

    void add(const oShape& shape)
    {
        for (oPath* path = shape.paths; path; path = path->next) {
            const int32_t id = static_cast<int32_t>(pathParts.size());
            int32_t seq = 0;
            for (oLink* l = path->links; l; l = l->next) {
                oCurve c;
                if (!l->cubic(c)) {
                    const mPoint a = *l->spt(), b = *l->ept();
                    parts.push_back(Part{static_cast<double>(std::min(a.x, b.x)), static_cast<double>(std::min(a.y, b.y)),
                                         static_cast<double>(std::max(a.x, b.x)), static_cast<double>(std::max(a.y, b.y)),
                                         id, seq++, false, false});
                    continue;
                }
                Point d0, d1;
                overlapLegs(c, d0, d1);
                const int steps = c.Steps(d0, d1, kOverlapSteps);
                const int k = _parts(steps);
                const Dp cp[4] = {{double(c.p0.x), double(c.p0.y)},
                                  {double(c.c1.x), double(c.c1.y)},
                                  {double(c.c2.x), double(c.c2.y)},
                                  {double(c.p3.x), double(c.p3.y)}};
                int begin = 0;
                for (int j = 0; j < k; ++j) {
                    const int end = k == 1 ? 1 : _partEnd(j, k, steps);
                    Part p = k == 1 ? _box(cp, 0, 1) : _box(cp, double(begin) / steps, double(end) / steps);
                    p.path = id;
                    p.seq = seq++;
                    parts.push_back(p);
                    begin = end;
                }
            }
            pathParts.push_back(seq);
        }
    }

    bool adjacent(const Part& a, const Part& b) const
    {
        if (a.path != b.path)
            return false;
        const int32_t d = std::abs(a.seq - b.seq);
        return d == 1 || d == pathParts[a.path] - 1;
    }

    void test(Part& a, Part& b) const
    {
        if (a.near && b.near)
            return;
        bool near;
        if (adjacent(a, b)) {
            // Neighbours share an end, so their boxes always meet. Only where one box lies wholly on
            // one side of a line through the other's edge are the two kept apart (up to the rounding
            // of samples onto the grid, which the full flattening has between any two samples too);
            // a flat box inside the other's span is no such line: a straight piece crossed by its
            // neighbouring curve close to their shared end.
            near = !(a.x1 <= b.x0 || b.x1 <= a.x0 || a.y1 <= b.y0 || b.y1 <= a.y0);
        } else {
            near = a.x0 <= b.x1 + kNearMargin && b.x0 <= a.x1 + kNearMargin && a.y0 <= b.y1 + kNearMargin &&
                   b.y0 <= a.y1 + kNearMargin;
        }
        if (near)
            a.near = b.near = true;
    }

    // Marks every curve part whose box comes near another box, by a sweep over x. Straight parts
    // are only tested against curve parts: two straight pieces are exact whatever is planned.
    // The sweep runs in horizontal bands, each part in every band its box (grown by the margin
    // above) reaches: two parts that can be near reach one band together, so the pairs tested
    // are the same, but a tall outline no longer keeps every part of its height active at once.
    void mark()
    {
        if (parts.empty())
            return;
        std::vector<std::pair<double, int32_t>> byX(parts.size());
        double lo = parts[0].y0, hi = parts[0].y1;
        for (size_t i = 0; i < parts.size(); ++i) {
            byX[i] = {parts[i].x0, static_cast<int32_t>(i)};
            lo = std::min(lo, parts[i].y0);
            hi = std::max(hi, parts[i].y1);
        }
        std::sort(byX.begin(), byX.end(),
                  [](const std::pair<double, int32_t>& a, const std::pair<double, int32_t>& b) { return a.first < b.first; });
        hi += kNearMargin;
        int bands = static_cast<int>(std::min<size_t>(kMaxBands, parts.size() / kPartsPerBand + 1));
        const double height = (hi - lo) / bands;
        if (!(height > 0))
            bands = 1;
        auto band = [&](double y) {
            if (bands == 1)
                return 0;
            return std::max(0, std::min(bands - 1, static_cast<int>((y - lo) / height)));
        };
        std::vector<std::vector<int32_t>> members(static_cast<size_t>(bands));
        for (const auto& e : byX) {
            const Part& p = parts[e.second];
            for (int b = band(p.y0), last = band(p.y1 + kNearMargin); b <= last; ++b)
                members[b].push_back(e.second);
        }
        std::vector<int32_t> curves, lines;
        auto scan = [&](std::vector<int32_t>& active, Part& p) {
            for (size_t i = 0; i < active.size();) {
                Part& q = parts[active[i]];
                if (q.x1 + kNearMargin < p.x0) {
                    active[i] = active.back();
                    active.pop_back();
                    continue;
                }
                test(p, q);
                ++i;
            }
        };
        for (const std::vector<int32_t>& inBand : members) {
            curves.clear();
            lines.clear();
            for (int32_t i : inBand) {
                Part& p = parts[i];
                scan(curves, p);
                if (p.curve) {
                    scan(lines, p);
                    curves.push_back(i);
                } else {
                    lines.push_back(i);
                }
            }
        }
    }

    // Sets the samples of every curve piece, walking the paths in the order of add.
    void assign(const oShape& shape, size_t& at) const
    {
        for (oPath* path = shape.paths; path; path = path->next) {
            for (oLink* l = path->links; l; l = l->next) {
                oCurve c;
                if (!l->cubic(c)) {
                    ++at;
                    continue;
                }
                Point d0, d1;
                overlapLegs(c, d0, d1);
                const int steps = c.Steps(d0, d1, kOverlapSteps);
                const int k = _parts(steps);
                if (k == 1) {
                    l->keep = ~uint64_t(0);
                    ++at;
                    continue;
                }
                uint64_t keep = 0;
                int begin = 0;
                for (int j = 0; j < k; ++j) {
                    const int end = _partEnd(j, k, steps);
                    if (parts[at++].near) {
                        for (int s = begin + 1; s <= end; ++s)
                            keep |= uint64_t(1) << (s - 1);
                    } else {
                        keep |= uint64_t(1) << (end - 1);
                    }
                    begin = end;
                }
                l->keep = keep;
            }
        }
    }
};

} // namespace

void OverlapImpl::plan_flattening(oShape* also)
{
    Planner plan;
    plan.add(source);
    if (also)
        plan.add(*also);
    plan.mark();
    size_t at = 0;
    plan.assign(source, at);
    if (also)
        plan.assign(*also, at);
}

} // namespace ts

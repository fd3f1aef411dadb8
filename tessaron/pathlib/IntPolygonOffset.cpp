/*
 * Moves each polygon corner along the normals of its two edges, fills outer corners with short
 * chords of an arc, and lets a union remove what overlaps. The add methods clean and store the
 * polygons; execute works on a copy, turns it so that outer outlines run counter-clockwise, builds
 * one raw outline per polygon and passes them all to IntPolygonClipper. The raw outlines may cross
 * themselves, so they are of use only after that last step.
 */
#include "tessaron/pathlib/IntPolygonOffset.h"

#include <algorithm>
#include <cmath>

namespace ts {

namespace {

int64_t roundAway(double v) { return v < 0 ? static_cast<int64_t>(v - 0.5) : static_cast<int64_t>(v + 0.5); }

struct Normal {
    double x = 0;
    double y = 0;
};

Normal unitNormal(const IntPoint& a, const IntPoint& b)
{
    double dx = double(b.x - a.x), dy = double(b.y - a.y);
    if (dx == 0 && dy == 0)
        return {};
    const double f = 1.0 / std::sqrt(dx * dx + dy * dy);
    dx *= f;
    dy *= f;
    // Right-hand side of the direction, which is outside for a counter-clockwise outline: (0,0) to
    // (10,0) gives (0,-1).
    return {dy, -dx};
}

} // namespace

void IntPolygonOffset::addPath(const IntPath& path)
{
    IntPath pts;
    pts.reserve(path.size());
    for (const IntPoint& p : path)
        if (pts.empty() || pts.back() != p)
            pts.push_back(p);
    while (pts.size() > 1 && pts.back() == pts.front())
        pts.pop_back();
    if (pts.size() >= 3)
        m_paths.push_back(std::move(pts));
}

void IntPolygonOffset::addPaths(const IntPaths& paths)
{
    for (const IntPath& p : paths)
        addPath(p);
}

void IntPolygonOffset::execute(IntPaths& solution, double delta) const
{
    solution.clear();
    IntPaths src = m_paths;
    // The polygon holding the topmost point (leftmost among equals) is an outer one.
    int lowest = -1;
    IntPoint top;
    for (size_t i = 0; i < src.size(); ++i)
        for (const IntPoint& p : src[i])
            if (lowest < 0 || p.y > top.y || (p.y == top.y && p.x < top.x)) {
                lowest = int(i);
                top = p;
            }
    // Reversing all of them together keeps holes opposite to their outer polygons.
    if (lowest >= 0 && intPathArea(src[size_t(lowest)]) < 0)
        for (IntPath& p : src)
            std::reverse(p.begin(), p.end());

    IntPaths dest;
    if (std::fabs(delta) < 1e-20) {
        dest = src;
    } else {
        const double ad = std::fabs(delta);
        double y = m_arcTolerance;
        if (y <= 0)
            y = 0.25;
        else if (y > ad * 0.25)
            y = ad * 0.25;
        const double pi = 3.14159265358979323846;
        // A chord of a circle with radius ad strays by y when it spans 2 * acos(1 - y / ad), so
        // this is the number of chords in a full turn: ad 100 and y 0.25 give about 44.
        double steps = pi / std::acos(1 - y / ad);
        if (steps > ad * pi)
            steps = ad * pi;
        double stepSin = std::sin(2 * pi / steps);
        const double stepCos = std::cos(2 * pi / steps);
        const double stepsPerRad = steps / (2 * pi);
        // When shrinking, the rounded corners are right turns, so the rotation runs the other way.
        if (delta < 0)
            stepSin = -stepSin;

        for (const IntPath& poly : src) {
            const size_t n = poly.size();
            std::vector<Normal> normals(n);
            for (size_t j = 0; j < n; ++j)
                normals[j] = unitNormal(poly[j], poly[(j + 1) % n]);
            IntPath out;
            out.reserve(n * 2);
            size_t k = n - 1;
            for (size_t j = 0; j < n; ++j) {
                const Normal& nk = normals[k];
                const Normal& nj = normals[j];
                const IntPoint& p = poly[j];
                double sinA = nk.x * nj.y - nj.x * nk.y;
                const double cosA = nk.x * nj.x + nj.y * nk.y;
                if (std::fabs(sinA * delta) < 1.0 && cosA > 0) {
                    // Nearly straight on: one point does, and the turn adds up with the next.
                    out.emplace_back(roundAway(p.x + nk.x * delta), roundAway(p.y + nk.y * delta), p.z);
                    // Skipping k = j leaves nk at the older edge, against which the next corner is
                    // measured.
                    continue;
                }
                sinA = std::max(-1.0, std::min(1.0, sinA));
                if (sinA * delta < 0) {
                    // An inner corner: through the vertex, the overlap goes in the merge.
                    out.emplace_back(roundAway(p.x + nk.x * delta), roundAway(p.y + nk.y * delta), p.z);
                    out.push_back(p);
                    out.emplace_back(roundAway(p.x + nj.x * delta), roundAway(p.y + nj.y * delta), p.z);
                } else {
                    const double a = std::atan2(sinA, cosA);
                    // With 44 steps per turn a right angle gets 11 chords; at least one is always
                    // made.
                    const int count = std::max(int(roundAway(stepsPerRad * std::fabs(a))), 1);
                    double x = nk.x, yy = nk.y;
                    for (int i = 0; i < count; ++i) {
                        out.emplace_back(roundAway(p.x + x * delta), roundAway(p.y + yy * delta), p.z);
                        const double x2 = x;
                        x = x * stepCos - stepSin * yy;
                        yy = x2 * stepSin + yy * stepCos;
                    }
                    // The arc ends on the exact normal of the next edge, whatever the rounded
                    // count left over.
                    out.emplace_back(roundAway(p.x + nj.x * delta), roundAway(p.y + nj.y * delta), p.z);
                }
                k = j;
            }
            dest.push_back(std::move(out));
        }
    }

    IntPolygonClipper clipper;
    clipper.addPaths(dest, PolyRole::Subject, true);
    IntPaths open;
    // Under the positive rule, loops that turned inside out have a winding of 0 or less and
    // vanish, and clockwise holes are subtracted from outer polygons.
    clipper.execute(PolyOperation::Union, solution, open, PolyFillRule::Positive, PolyFillRule::Positive);
}

} // namespace ts

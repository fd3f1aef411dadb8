// Integer polygon operations that carry a z value on every point and report every point where
// they split an edge: open polylines clipped to closed regions, and unions and intersections of
// closed polygons, under the even-odd, non-zero, positive or negative fill rule.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace ts {

struct IntPoint {
    int64_t x = 0;
    int64_t y = 0;
    int64_t z = 0;
    IntPoint() = default;
    IntPoint(int64_t x, int64_t y, int64_t z = 0) : x(x), y(y), z(z) {}
    // Points are the same by position; z rides along.
    bool operator==(const IntPoint& o) const { return x == o.x && y == o.y; }
    bool operator!=(const IntPoint& o) const { return !(*this == o); }
};

using IntPath = std::vector<IntPoint>;
using IntPaths = std::vector<IntPath>;

enum class PolyFillRule { EvenOdd, NonZero, Positive, Negative };
enum class PolyRole { Subject, Clip };
enum class PolyOperation { Intersection, Union };

// Twice the signed area would overflow for outlines far apart; this is the area itself, positive
// counter-clockwise (y up).
double intPathArea(const IntPath& path);

class IntPolygonClipper {
public:
    // The two edges that meet, each by its lower and upper end (by y, then x), and the point
    // where the first is split; the callback may set that point's z. Called once for every
    // split point of an edge, also where the point is a vertex of the other edge.
    using IntersectionCallback = std::function<void(const IntPoint& bot1, const IntPoint& top1, const IntPoint& bot2,
                                                    const IntPoint& top2, IntPoint& pt)>;

    // Closed paths need three distinct points, open ones two; clip paths are always closed.
    // False when the path was not taken.
    bool addPath(const IntPath& path, PolyRole role, bool closed);
    void addPaths(const IntPaths& paths, PolyRole role, bool closed);
    void setIntersectionCallback(IntersectionCallback cb) { m_callback = std::move(cb); }
    void clear();

    // Closed results: outer polygons counter-clockwise, holes clockwise, filled on their left.
    // Open results: with an intersection, the parts of the open subjects that lie in the clip
    // region, its boundary included, in the order of their paths; a union leaves them out.
    void execute(PolyOperation op, IntPaths& closed, IntPaths& open, PolyFillRule subjectRule,
                 PolyFillRule clipRule);

private:
    struct Input {
        IntPath points;
        PolyRole role;
        bool closed;
    };
    std::vector<Input> m_inputs;
    IntersectionCallback m_callback;
};

} // namespace ts

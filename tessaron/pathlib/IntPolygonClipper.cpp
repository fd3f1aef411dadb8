/*
 * Clips and merges integer polygons by cutting all edges where they meet and keeping the pieces
 * that separate filled from unfilled ground. Paths collect in m_inputs; execute turns them into
 * edges, and a sweep finds the split points, which the callback sees as they arise. Pieces on the
 * same segment share one undirected edge holding net counts for subject and clip. A banded ray
 * index over those counts gives the winding on both sides of an edge, from which closed rings are
 * chained and open runs picked.
 */
#include "tessaron/pathlib/IntPolygonClipper.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>

namespace ts {

namespace {

using i128 = __int128;

// Products of two coordinate differences and a third stay inside 128 bits up to this magnitude.
constexpr int64_t kMaxCoordinate = int64_t(1) << 40;

i128 cross(i128 ax, i128 ay, i128 bx, i128 by) { return ax * by - ay * bx; }

// n / d rounded half away from zero; d is not 0.
int64_t divRound(i128 n, i128 d)
{
    // The sign moves to n so that the remainder is compared with a positive d. 7 / 2 starts as 3
    // with remainder 1 and goes up to 4; -7 / 2 starts as -3 and goes down to -4.
    if (d < 0) {
        n = -n;
        d = -d;
    }
    i128 q = n / d;
    const i128 r = n % d;
    if (2 * r >= d)
        ++q;
    else if (2 * r <= -d)
        --q;
    return static_cast<int64_t>(q);
}

// Rounds down, also below zero: -3 gives -2 where plain division would give -1. The band lookups
// rely on this for doubled midpoints.
int64_t floorHalf(int64_t v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

struct Edge {
    IntPoint a, b;
    int role;
    bool closed;
    int path;
    int64_t minX, maxX, minY, maxY;
    std::vector<IntPoint> splits;
};

void lowerUpper(const Edge& e, IntPoint& bot, IntPoint& top)
{
    if (e.a.y < e.b.y || (e.a.y == e.b.y && e.a.x < e.b.x)) {
        bot = e.a;
        top = e.b;
    } else {
        bot = e.b;
        top = e.a;
    }
}

bool lessPoint(const IntPoint& p, const IntPoint& q) { return p.x < q.x || (p.x == q.x && p.y < q.y); }

// Strictly between the ends of a segment it is collinear with.
bool strictlyInside(const IntPoint& p, const Edge& e)
{
    if (p == e.a || p == e.b)
        return false;
    const i128 dot = i128(p.x - e.a.x) * (e.b.x - e.a.x) + i128(p.y - e.a.y) * (e.b.y - e.a.y);
    const i128 len = i128(e.b.x - e.a.x) * (e.b.x - e.a.x) + i128(e.b.y - e.a.y) * (e.b.y - e.a.y);
    return dot > 0 && dot < len;
}

// A segment without direction, lo before hi by x, then y. ws and wc are the closed subject and
// clip edges running lo to hi minus those running back, so two opposite runs cancel to 0.
struct UEdge {
    IntPoint lo, hi;
    int ws = 0;
    int wc = 0;
};

struct Piece {
    IntPoint p, q;
    int uedge;
};

bool filled(int w, PolyFillRule rule)
{
    switch (rule) {
    // The lowest bit is set for negative odd numbers too, so -3 counts as filled.
    case PolyFillRule::EvenOdd: return (w & 1) != 0;
    case PolyFillRule::NonZero: return w != 0;
    case PolyFillRule::Positive: return w > 0;
    case PolyFillRule::Negative: return w < 0;
    }
    return false;
}

// The closed edges in bands along y (for rays along x) and along x (for rays along y).
class WindingIndex {
public:
    // Only a reference to the edges is kept, so the vector has to outlive the index and stay
    // unchanged.
    WindingIndex(const std::vector<UEdge>& edges) : m_edges(edges)
    {
        bool any = false;
        for (size_t i = 0; i < edges.size(); ++i) {
            const UEdge& e = edges[i];
            if (e.ws == 0 && e.wc == 0)
                continue;
            m_active.push_back(int(i));
            const int64_t x0 = std::min(e.lo.x, e.hi.x), x1 = std::max(e.lo.x, e.hi.x);
            const int64_t y0 = std::min(e.lo.y, e.hi.y), y1 = std::max(e.lo.y, e.hi.y);
            if (!any) {
                m_x0 = x0, m_x1 = x1, m_y0 = y0, m_y1 = y1;
                any = true;
            } else {
                m_x0 = std::min(m_x0, x0), m_x1 = std::max(m_x1, x1);
                m_y0 = std::min(m_y0, y0), m_y1 = std::max(m_y1, y1);
            }
        }
        m_bands = std::max<int64_t>(1, std::min<int64_t>(1024, int64_t(std::sqrt(double(m_active.size()))) + 1));
        m_rows.assign(size_t(m_bands), {});
        m_cols.assign(size_t(m_bands), {});
        for (int i : m_active) {
            const UEdge& e = edges[size_t(i)];
            for (int64_t b = band(std::min(e.lo.y, e.hi.y), m_y0, m_y1); b <= band(std::max(e.lo.y, e.hi.y), m_y0, m_y1); ++b)
                m_rows[size_t(b)].push_back(i);
            for (int64_t b = band(std::min(e.lo.x, e.hi.x), m_x0, m_x1); b <= band(std::max(e.lo.x, e.hi.x), m_x0, m_x1); ++b)
                m_cols[size_t(b)].push_back(i);
        }
    }

    // Winding numbers (subject, clip) at the point m2 / 2 seen along +x, leaving one edge out.
    void alongX(int64_t mx2, int64_t my2, int skip, int& ws, int& wc) const
    {
        ws = wc = 0;
        // Rounding down keeps the ray in reach: an edge with p.y <= my2 / 2 < q.y also has p.y <=
        // my < q.y, so it is listed in the band of my.
        const int64_t my = floorHalf(my2);
        if (m_active.empty() || my < m_y0 || my > m_y1)
            return;
        for (int i : m_rows[size_t(band(my, m_y0, m_y1))]) {
            if (i == skip)
                continue;
            const UEdge& e = m_edges[size_t(i)];
            if (e.lo.y == e.hi.y)
                continue;
            const IntPoint& p = e.lo.y < e.hi.y ? e.lo : e.hi;
            const IntPoint& q = e.lo.y < e.hi.y ? e.hi : e.lo;
            // The lower end counts and the upper one does not, so a ray through a vertex shared by
            // two rising edges crosses one of them, not both or neither.
            if (!(2 * p.y <= my2 && my2 < 2 * q.y))
                continue;
            // Doubled differences keep the midpoint whole. A positive cross product puts the point
            // left of the rising edge, which is where a ray along +x hits it.
            if (cross(2 * (q.x - p.x), 2 * (q.y - p.y), mx2 - 2 * p.x, my2 - 2 * p.y) <= 0)
                continue;
            const int sign = e.lo.y < e.hi.y ? 1 : -1;
            ws += sign * e.ws;
            wc += sign * e.wc;
        }
    }

    // The same along +y.
    void alongY(int64_t mx2, int64_t my2, int skip, int& ws, int& wc) const
    {
        ws = wc = 0;
        const int64_t mx = floorHalf(mx2);
        if (m_active.empty() || mx < m_x0 || mx > m_x1)
            return;
        for (int i : m_cols[size_t(band(mx, m_x0, m_x1))]) {
            if (i == skip)
                continue;
            const UEdge& e = m_edges[size_t(i)];
            if (e.lo.x == e.hi.x)
                continue;
            // lo has the smaller x for every edge that is not vertical.
            if (!(2 * e.lo.x <= mx2 && mx2 < 2 * e.hi.x))
                continue;
            // A negative product puts the point below the edge, where the upward ray hits it.
            if (cross(2 * (e.hi.x - e.lo.x), 2 * (e.hi.y - e.lo.y), mx2 - 2 * e.lo.x, my2 - 2 * e.lo.y) >= 0)
                continue;
            // An edge above the point that runs towards +x goes clockwise around it, hence the
            // minus.
            ws -= e.ws;
            wc -= e.wc;
        }
    }

private:
    int64_t band(int64_t v, int64_t lo, int64_t hi) const
    {
        if (hi <= lo)
            return 0;
        // The + 1 keeps hi inside the last band: with lo 0, hi 99 and 10 bands, 99 gives 990 / 100
        // = 9.
        const i128 b = i128(v - lo) * m_bands / (i128(hi - lo) + 1);
        return std::max<int64_t>(0, std::min<int64_t>(m_bands - 1, int64_t(b)));
    }

    const std::vector<UEdge>& m_edges;
    std::vector<int> m_active;
    std::vector<std::vector<int>> m_rows, m_cols;
    int64_t m_bands = 1;
    int64_t m_x0 = 0, m_x1 = 0, m_y0 = 0, m_y1 = 0;
};

struct PointHash {
    size_t operator()(const std::pair<int64_t, int64_t>& p) const
    {
        return std::hash<int64_t>()(p.first) * 1000003u ^ std::hash<int64_t>()(p.second);
    }
};

} // namespace

double intPathArea(const IntPath& path)
{
    const size_t n = path.size();
    if (n < 3)
        return 0;
    long double a = 0;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
        a += (static_cast<long double>(path[j].x) + path[i].x) * (static_cast<long double>(path[j].y) - path[i].y);
    // The sum is negative for a counter-clockwise outline, so it is negated: the unit square adds
    // up to -2 and comes out as 1.
    return static_cast<double>(-a * 0.5L);
}

bool IntPolygonClipper::addPath(const IntPath& path, PolyRole role, bool closed)
{
    if (role == PolyRole::Clip && !closed)
        return false;
    IntPath pts;
    pts.reserve(path.size());
    for (const IntPoint& p : path) {
        if (p.x > kMaxCoordinate || p.x < -kMaxCoordinate || p.y > kMaxCoordinate || p.y < -kMaxCoordinate)
            return false;
        if (pts.empty() || pts.back() != p)
            pts.push_back(p);
    }
    // The edge back to the start is added by execute, so a repeated start point at the end goes:
    // (0,0), (4,0), (4,4), (0,0) is kept as three points.
    if (closed)
        while (pts.size() > 1 && pts.back() == pts.front())
            pts.pop_back();
    if (pts.size() < (closed ? 3u : 2u))
        return false;
    m_inputs.push_back({std::move(pts), role, closed});
    return true;
}

void IntPolygonClipper::addPaths(const IntPaths& paths, PolyRole role, bool closed)
{
    for (const IntPath& p : paths)
        addPath(p, role, closed);
}

void IntPolygonClipper::clear() { m_inputs.clear(); }

// The inputs are only read, so the same paths can be run again with another operation. Inside, all
// splits have to be known before pieces are cut, and all counts before the index is built.
void IntPolygonClipper::execute(PolyOperation op, IntPaths& closedOut, IntPaths& openOut, PolyFillRule subjectRule,
                                PolyFillRule clipRule)
{
    closedOut.clear();
    openOut.clear();

    // Edges in path order; a closed path also has the edge back to its start.
    std::vector<Edge> edges;
    std::vector<std::pair<size_t, size_t>> ranges; // per input: first edge, edge count
    for (size_t k = 0; k < m_inputs.size(); ++k) {
        const Input& in = m_inputs[k];
        const size_t n = in.points.size();
        const size_t count = in.closed ? n : n - 1;
        ranges.emplace_back(edges.size(), count);
        for (size_t i = 0; i < count; ++i) {
            Edge e;
            e.a = in.points[i];
            e.b = in.points[(i + 1) % n];
            e.role = in.role == PolyRole::Subject ? 0 : 1;
            e.closed = in.closed;
            e.path = int(k);
            e.minX = std::min(e.a.x, e.b.x), e.maxX = std::max(e.a.x, e.b.x);
            e.minY = std::min(e.a.y, e.b.y), e.maxY = std::max(e.a.y, e.b.y);
            edges.push_back(e);
        }
    }

    auto report = [this](const Edge& e1, const Edge& e2, IntPoint& pt) {
        if (!m_callback)
            return;
        IntPoint b1, t1, b2, t2;
        lowerUpper(e1, b1, t1);
        lowerUpper(e2, b2, t2);
        m_callback(b1, t1, b2, t2, pt);
    };

    // Solves e1.a + t * d1 = e2.a + u * d2 with t = tn / den and u = un / den. For (0,0)-(10,0)
    // and (4,-5)-(4,5) that is den 100, tn 40 and un 50, so the point is (4,0).
    auto meet = [&](Edge& e1, Edge& e2) {
        const i128 d1x = e1.b.x - e1.a.x, d1y = e1.b.y - e1.a.y;
        const i128 d2x = e2.b.x - e2.a.x, d2y = e2.b.y - e2.a.y;
        const i128 wx = e2.a.x - e1.a.x, wy = e2.a.y - e1.a.y;
        i128 den = cross(d1x, d1y, d2x, d2y);
        if (den == 0) {
            // Parallel lines with a gap never meet. On one common line each edge is split at the
            // other's ends, so the shared stretch becomes the same piece in both.
            if (cross(wx, wy, d1x, d1y) != 0)
                return;
            for (const IntPoint& p : {e2.a, e2.b})
                if (strictlyInside(p, e1)) {
                    // The callback gets a copy, so the split point keeps the z of the vertex.
                    IntPoint q = p;
                    report(e1, e2, q);
                    e1.splits.push_back(p);
                }
            for (const IntPoint& p : {e1.a, e1.b})
                if (strictlyInside(p, e2)) {
                    IntPoint q = p;
                    report(e2, e1, q);
                    e2.splits.push_back(p);
                }
            return;
        }
        i128 tn = cross(wx, wy, d2x, d2y);
        i128 un = cross(wx, wy, d1x, d1y);
        // With den positive, t and u lie between 0 and 1 exactly when tn and un lie between 0 and
        // den.
        if (den < 0) {
            den = -den;
            tn = -tn;
            un = -un;
        }
        if (tn < 0 || tn > den || un < 0 || un > den)
            return;
        IntPoint pt(e1.a.x + divRound(d1x * tn, den), e1.a.y + divRound(d1y * tn, den), 0);
        // Compared after rounding, so a crossing that rounds onto an end counts as a touch at that
        // vertex, and that edge is not split.
        const bool end1 = pt == e1.a || pt == e1.b;
        const bool end2 = pt == e2.a || pt == e2.b;
        if (end1 && end2)
            return;
        if (end1) {
            pt = pt == e1.a ? e1.a : e1.b;
            IntPoint q = pt;
            report(e2, e1, q);
            e2.splits.push_back(pt);
        } else if (end2) {
            pt = pt == e2.a ? e2.a : e2.b;
            IntPoint q = pt;
            report(e1, e2, q);
            e1.splits.push_back(pt);
        } else {
            report(e1, e2, pt);
            e1.splits.push_back(pt);
            e2.splits.push_back(pt);
        }
    };

    // Sweep along x: every pair whose boxes overlap is tested once.
    std::vector<int> order(edges.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = int(i);
    std::sort(order.begin(), order.end(), [&](int a, int b) { return edges[size_t(a)].minX < edges[size_t(b)].minX; });
    std::vector<int> active;
    for (int i : order) {
        Edge& e = edges[size_t(i)];
        // Later edges start no further left, so one that ends before this edge can be dropped for
        // good.
        size_t keep = 0;
        for (int j : active)
            if (edges[size_t(j)].maxX >= e.minX)
                active[keep++] = j;
        active.resize(keep);
        for (int j : active) {
            Edge& f = edges[size_t(j)];
            if (f.maxY < e.minY || f.minY > e.maxY)
                continue;
            // Earlier edge first, so the order of reports follows the input.
            if (j < i)
                meet(f, e);
            else
                meet(e, f);
        }
        active.push_back(i);
    }

    // Pieces between split points, and the undirected edges they lie on.
    std::vector<UEdge> uedges;
    // Keyed by position alone: pieces of different paths between the same two points share one
    // entry, whose z values come from the first of them.
    std::map<std::array<int64_t, 4>, int> ukeys;
    std::vector<std::vector<Piece>> openPieces(m_inputs.size());
    for (Edge& e : edges) {
        std::vector<IntPoint> pts;
        pts.reserve(e.splits.size() + 2);
        pts.push_back(e.a);
        const i128 dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
        // Splits were found in sweep order; the projection on the edge puts them in order from a
        // to b.
        std::sort(e.splits.begin(), e.splits.end(), [&](const IntPoint& p, const IntPoint& q) {
            return (p.x - e.a.x) * dx + (p.y - e.a.y) * dy < (q.x - e.a.x) * dx + (q.y - e.a.y) * dy;
        });
        // Repeats and splits at either end are left out, so no piece has zero length: splits at 7,
        // 3 and 3 on an edge from 0 to 10 give 0-3, 3-7 and 7-10.
        for (const IntPoint& p : e.splits)
            if (p != pts.back() && p != e.b)
                pts.push_back(p);
        pts.push_back(e.b);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            const IntPoint& p = pts[i];
            const IntPoint& q = pts[i + 1];
            const bool forward = lessPoint(p, q);
            const IntPoint& lo = forward ? p : q;
            const IntPoint& hi = forward ? q : p;
            const std::array<int64_t, 4> key{lo.x, lo.y, hi.x, hi.y};
            auto it = ukeys.find(key);
            int u;
            if (it == ukeys.end()) {
                u = int(uedges.size());
                ukeys.emplace(key, u);
                UEdge ue;
                ue.lo = lo;
                ue.hi = hi;
                uedges.push_back(ue);
            } else {
                u = it->second;
            }
            if (e.closed) {
                (e.role == 0 ? uedges[size_t(u)].ws : uedges[size_t(u)].wc) += forward ? 1 : -1;
            } else {
                openPieces[size_t(e.path)].push_back({p, q, u});
            }
        }
    }

    const WindingIndex index(uedges);
    // Winding on the left and right of an edge, walked from lo to hi.
    auto sides = [&](int u, int& sL, int& sR, int& cL, int& cR) {
        const UEdge& e = uedges[size_t(u)];
        const int64_t mx2 = e.lo.x + e.hi.x, my2 = e.lo.y + e.hi.y;
        int s0, c0;
        if (e.lo.y != e.hi.y) {
            index.alongX(mx2, my2, u, s0, c0);
            // The ray leaves out the edge itself, so it reports the side it starts towards: for a
            // rising edge that is the right, and crossing the edge adds its count for the left.
            if (e.lo.y < e.hi.y) {
                sR = s0, cR = c0, sL = s0 + e.ws, cL = c0 + e.wc;
            } else {
                sL = s0, cL = c0, sR = s0 - e.ws, cR = c0 - e.wc;
            }
        } else {
            // A ray along +x would run along a level edge, so this one goes up and sees the left
            // side. For the bottom edge of a counter-clockwise square it meets the top edge and
            // gives 1 on the left and 0 on the right.
            index.alongY(mx2, my2, u, s0, c0);
            sL = s0, cL = c0, sR = s0 - e.ws, cR = c0 - e.wc;
        }
    };
    auto inside = [&](int s, int c) {
        const bool fs = filled(s, subjectRule), fc = filled(c, clipRule);
        return op == PolyOperation::Union ? (fs || fc) : (fs && fc);
    };

    // Closed results: the boundary edges, directed with the filled side on their left.
    struct Directed {
        IntPoint from, to;
        bool used = false;
    };
    std::vector<Directed> boundary;
    for (size_t u = 0; u < uedges.size(); ++u) {
        const UEdge& e = uedges[u];
        if (e.ws == 0 && e.wc == 0)
            continue;
        int sL, sR, cL, cR;
        sides(int(u), sL, sR, cL, cR);
        const bool inL = inside(sL, cL), inR = inside(sR, cR);
        // Filled on both sides or on neither, the edge is no outline of the result; dropping it is
        // what merges shapes.
        if (inL == inR)
            continue;
        boundary.push_back(inL ? Directed{e.lo, e.hi} : Directed{e.hi, e.lo});
    }
    std::unordered_map<std::pair<int64_t, int64_t>, std::vector<int>, PointHash> outgoing;
    for (size_t i = 0; i < boundary.size(); ++i)
        outgoing[{boundary[i].from.x, boundary[i].from.y}].push_back(int(i));
    for (size_t start = 0; start < boundary.size(); ++start) {
        if (boundary[start].used)
            continue;
        IntPath ring;
        int cur = int(start);
        const IntPoint origin = boundary[start].from;
        while (cur >= 0) {
            Directed& d = boundary[size_t(cur)];
            d.used = true;
            ring.push_back(d.from);
            if (d.to == origin)
                break;
            // Of the ways on, the sharpest left turn, so that outlines touching at a point part.
            const double inX = double(d.to.x - d.from.x), inY = double(d.to.y - d.from.y);
            int next = -1;
            double best = -10;
            for (int k : outgoing[{d.to.x, d.to.y}]) {
                const Directed& o = boundary[size_t(k)];
                if (o.used)
                    continue;
                const double ox = double(o.to.x - o.from.x), oy = double(o.to.y - o.from.y);
                // Signed angle from the way in to the way out, left positive: heading (1,0), a way
                // (0,1) gives pi / 2 and beats (0,-1) at -pi / 2.
                const double turn = std::atan2(inX * oy - inY * ox, inX * ox + inY * oy);
                if (turn > best) {
                    best = turn;
                    next = k;
                }
            }
            cur = next;
        }
        if (ring.size() >= 3 && intPathArea(ring) != 0)
            closedOut.push_back(std::move(ring));
    }

    // Open results: the parts of each open subject inside the clip region, boundary included.
    if (op != PolyOperation::Intersection)
        return;
    for (size_t k = 0; k < m_inputs.size(); ++k) {
        const std::vector<Piece>& pieces = openPieces[k];
        IntPath run;
        auto flush = [&]() {
            if (run.size() >= 2)
                openOut.push_back(run);
            run.clear();
        };
        for (const Piece& pc : pieces) {
            const UEdge& e = uedges[size_t(pc.uedge)];
            bool in;
            // On a closed edge the piece belongs to the region when either side does, which is how
            // the boundary gets included.
            if (e.ws != 0 || e.wc != 0) {
                int sL, sR, cL, cR;
                sides(pc.uedge, sL, sR, cL, cR);
                in = filled(cL, clipRule) || filled(cR, clipRule);
            } else {
                int s0, c0;
                // With no counted edge on this piece, one ray from its midpoint decides for the
                // whole piece; the skip value -1 matches no index.
                index.alongX(pc.p.x + pc.q.x, pc.p.y + pc.q.y, -1, s0, c0);
                in = filled(c0, clipRule);
            }
            if (!in) {
                flush();
                continue;
            }
            if (run.empty() || run.back() != pc.p) {
                flush();
                run.push_back(pc.p);
            }
            run.push_back(pc.q);
        }
        // The last run has no outside piece after it to end it, and runs never continue into the
        // next path.
        flush();
    }
}

} // namespace ts

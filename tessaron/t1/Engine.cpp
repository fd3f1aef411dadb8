// Type 2 charstrings from glyph outlines: components resolved through the glyph set, quadratic
// parts raised to cubic, stems written as hstem and vstem.
#include "tessaron/t1/Engine.h"

#include <algorithm>
#include <cmath>

#include "tessaron/core/Glyph.h"
#include "tessaron/core/Hint.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Shape.h"
#include "tessaron/t1/Charstring.h"

namespace ps {

std::ostream* Outline::debugOut = nullptr;

void Outline::setOptions(bool, bool, bool, bool h, bool) { hinting = h; }

void BBox::add(double x, double y)
{
    if (empty) {
        xMin = xMax = x;
        yMin = yMax = y;
        empty = false;
        return;
    }
    xMin = std::min(xMin, x);
    xMax = std::max(xMax, x);
    yMin = std::min(yMin, y);
    yMax = std::max(yMax, y);
}

namespace {

constexpr int kMaxComponentDepth = 10;

struct Pt {
    double x, y;
};

// One segment: a line (one point) or a cubic (two control points and the end).
struct Seg {
    int n;
    Pt p[3];
};

// One closed contour as a start point and its segments.
struct Path {
    Pt start;
    std::vector<Seg> segments;
};

Pt apply(ts::Matrix const& m, ts::Point const& p)
{
    return {m.xScale * p.x + m.yxScale * p.y + m.xOffset, m.xyScale * p.x + m.yScale * p.y + m.yOffset};
}

// Scratch arrays reused from contour to contour: a large font has hundreds of thousands of them.
struct Scratch {
    std::vector<Pt> pts;
    std::vector<int> kind;
    std::vector<Pt> pending;
    std::vector<int> pendingKind;
};

void contourToPath(ts::Contour const& c, ts::Matrix const& m, bool reverse, std::vector<Path>& out, Scratch& sc)
{
    size_t const n = c.nodes.size();
    if (n < 2) return;
    std::vector<Pt>& pts = sc.pts;
    std::vector<int>& kind = sc.kind;
    pts.resize(n);
    kind.resize(n);
    size_t i0 = 0;
    auto take = [&](ts::Node const& node) {
        pts[i0] = apply(m, node.point);
        kind[i0] = node.kind;
        ++i0;
    };
    if (reverse) {
        for (auto it = c.nodes.rbegin(); it != c.nodes.rend(); ++it) take(*it);
    } else {
        for (auto const& node : c.nodes) take(node);
    }
    // Start at an on-curve node.
    size_t first = n;
    for (size_t i = 0; i < n; ++i)
        if (kind[i] == ts::Node::Move || kind[i] == ts::Node::On) {
            first = i;
            break;
        }
    if (first != n && first != 0) {
        std::rotate(pts.begin(), pts.begin() + first, pts.end());
        std::rotate(kind.begin(), kind.begin() + first, kind.end());
    }
    Path path;
    Pt cur{0, 0};
    auto flushQuad = [&](Pt q, Pt end) {
        Pt c1{cur.x + 2.0 / 3.0 * (q.x - cur.x), cur.y + 2.0 / 3.0 * (q.y - cur.y)};
        Pt c2{end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)};
        path.segments.push_back({3, {c1, c2, end}});
        cur = end;
    };
    if (first == n) {
        // Only quadratic off-curve points: the on-curve points are the midpoints between them.
        auto mid = [&](size_t a, size_t b) { return Pt{(pts[a].x + pts[b].x) / 2, (pts[a].y + pts[b].y) / 2}; };
        path.start = mid(0, 1);
        cur = path.start;
        for (size_t k = 1; k <= n; ++k) flushQuad(pts[k % n], k == n ? path.start : mid(k % n, (k + 1) % n));
        out.push_back(std::move(path));
        return;
    }
    path.start = pts[0];
    cur = path.start;
    size_t i = 1;
    std::vector<Pt>& pending = sc.pending;
    std::vector<int>& pendingKind = sc.pendingKind;
    pending.clear();
    pendingKind.clear();
    for (size_t k = i; k <= n; ++k) {
        Pt p = k == n ? path.start : pts[k];
        int t = k == n ? ts::Node::On : kind[k];
        if (t == ts::Node::Curve || t == ts::Node::Off) {
            pending.push_back(p);
            pendingKind.push_back(t);
            continue;
        }
        if (pending.empty()) {
            path.segments.push_back({1, {p, p, p}});
        } else if (pendingKind[0] == ts::Node::Curve && pending.size() == 2) {
            path.segments.push_back({3, {pending[0], pending[1], p}});
        } else if (pendingKind[0] == ts::Node::Curve && pending.size() == 1) {
            path.segments.push_back({3, {pending[0], pending[0], p}});
        } else {
            // A run of quadratic points with implied on-curve points between them.
            for (size_t q = 0; q < pending.size(); ++q) {
                Pt end = q + 1 < pending.size()
                             ? Pt{(pending[q].x + pending[q + 1].x) / 2, (pending[q].y + pending[q + 1].y) / 2}
                             : p;
                flushQuad(pending[q], end);
            }
            pending.clear();
            pendingKind.clear();
            continue;
        }
        cur = p;
        pending.clear();
        pendingKind.clear();
    }
    // The closing line back to the start is implied by the next moveto or endchar.
    if (!path.segments.empty() && path.segments.back().n == 1) {
        Pt e = path.segments.back().p[0];
        if (e.x == path.start.x && e.y == path.start.y) path.segments.pop_back();
    }
    out.push_back(std::move(path));
}

void collect(ts::Glyph* glyph, GlyphSet const& glyphs, ts::Matrix const& m, bool reverse, int depth,
             std::vector<Path>& paths, std::vector<ts::Hint>* hints, Scratch& sc)
{
    if (!glyph || depth > kMaxComponentDepth) return;
    ts::TessaronData* data = glyph->tsData();
    ts::Layer* layer = data ? data->bodyLayer() : nullptr;
    if (layer) {
        for (auto const& shape : layer->shapes) {
            ts::Matrix sm = shape.matrix * m;
            for (auto const& c : shape.contours) contourToPath(c, sm, reverse, paths, sc);
        }
        if (hints) *hints = layer->hints;
        for (auto const& comp : layer->components) {
            auto it = glyphs.find(comp.name);
            if (it != glyphs.end()) collect(it->second, glyphs, comp.matrix * m, reverse, depth + 1, paths, nullptr, sc);
        }
    }
    for (auto const& comp : glyph->components) {
        auto it = glyphs.find(comp.name);
        if (it != glyphs.end()) collect(it->second, glyphs, comp.matrix * m, reverse, depth + 1, paths, nullptr, sc);
    }
}

}  // namespace

void Engine::clear()
{
    charstrings.clear();
    subroutines.clear();
    bbox = BBox();
}

void Engine::process(ts::Glyph* glyph, GlyphSet const& glyphs)
{
    Charstring cs(Charstring::fractions, true, false);
    double cx = 0, cy = 0;
    auto coord = [&](double v) {
        if (rounding) return std::round(v);
        // What a reader decodes: integers, or 16.16 values.
        return v == std::floor(v) ? v : std::round(v * 65536.0) / 65536.0;
    };
    std::vector<Path> paths;
    std::vector<ts::Hint> hints;
    Scratch sc;
    collect(glyph, glyphs, matrix, reverse, 0, paths, hinting ? &hints : nullptr, sc);

    double width = glyph ? std::max(0.0, glyph->advanceWidth) * matrix.xScale : 0;
    width = width > 0 ? std::floor(width + 0.5) : std::ceil(width - 0.5);
    bool widthWritten = false;
    auto writeWidth = [&]() {
        if (widthWritten) return;
        widthWritten = true;
        if (width != defaultWidthX) cs.number(width - nominalWidthX);
    };

    if (!cid || true) {
        std::vector<ts::Hint> hs, vs;
        for (auto const& h : hints) (h.horizontal ? hs : vs).push_back(h);
        auto byPos = [](ts::Hint const& a, ts::Hint const& b) { return a.v < b.v; };
        std::stable_sort(hs.begin(), hs.end(), byPos);
        std::stable_sort(vs.begin(), vs.end(), byPos);
        for (int dir = 0; dir < 2; ++dir) {
            auto const& list = dir == 0 ? hs : vs;
            if (list.empty()) continue;
            writeWidth();
            double end = 0;
            for (auto const& h : list) {
                cs.number(coord(h.v) - end);
                cs.number(coord(h.dv));
                end = coord(h.v) + coord(h.dv);
            }
            cs.code(dir == 0 ? 1 : 3);
        }
    }
    for (auto const& path : paths) {
        double x = coord(path.start.x), y = coord(path.start.y);
        writeWidth();
        cs.number(x - cx);
        cs.number(y - cy);
        cs.code(21);
        cx = x, cy = y;
        bbox.add(x, y);
        for (auto const& seg : path.segments) {
            for (int k = 0; k < seg.n; ++k) {
                Pt const& p = seg.p[k];
                double px = coord(p.x), py = coord(p.y);
                cs.number(px - cx);
                cs.number(py - cy);
                cx = px, cy = py;
                bbox.add(px, py);
            }
            cs.code(seg.n == 1 ? 5 : 8);
        }
    }
    writeWidth();
    cs.code(14);
    charstrings.push_back(std::move(cs.bytes));
}

size_t Engine::sizeCharstrings() const
{
    size_t n = 0;
    for (auto const& c : charstrings) n += c.size();
    return n;
}

size_t Engine::sizeSubroutines() const
{
    size_t n = 0;
    for (auto const& c : subroutines) n += c.size();
    return n;
}

}  // namespace ps

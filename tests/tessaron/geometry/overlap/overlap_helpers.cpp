// Test outlines and independent checks for the overlap engine's tests.
#include "overlap_helpers.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

namespace ovt {

// Builds test outlines, streams them into a ts::Transfer receiver, records what comes back, and
// measures outlines independently of the overlap engine. A contour is an implicitly closed node
// list: its last node joins the first, which counts as on-curve and need not be repeated.
// segments() makes that closing explicit; toCubic() and flatten() build on it, and the area,
// crossing and nesting checks work on flatten()'s polyline. coverage() takes another route and
// hands the nodes straight to FreeType, giving masks that coreDifferences() compares pixel by
// pixel.
std::vector<Glyph> readGlyphs(const std::string& path)
{
    std::vector<Glyph> out;
    std::ifstream in(path);
    std::string line;
    // A path that cannot be opened makes the first getline fail, so the result is an empty list
    // and not an error.
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        // The tag sets the nesting: "g" opens a glyph, "c" a contour in the latest glyph, "p" a
        // point in the latest contour. A "c" or "p" with no parent yet is ignored, which keeps the
        // back() calls valid.
        if (tag == "g") {
            out.push_back(Glyph{});
            s >> out.back().name;
        } else if (tag == "c" && !out.empty()) {
            out.back().outline.emplace_back();
        } else if (tag == "p" && !out.empty() && !out.back().outline.empty()) {
            double x, y;
            int t;
            s >> x >> y >> t;
            // Point type 1 is on-curve and 0 quadratic off-curve; any other number is read as a
            // cubic control.
            out.back().outline.back().push_back(Node{x, y, t == 1 ? 'l' : t == 0 ? 'o' : 'c'});
        }
    }
    return out;
}

Contour poly(std::initializer_list<double> xy)
{
    Contour c;
    // Testing it + 1 as well drops an odd trailing value, so five numbers give two points.
    for (auto it = xy.begin(); it != xy.end() && it + 1 != xy.end(); it += 2)
        c.push_back(Node{*it, *(it + 1), 'l'});
    return c;
}

Contour rect(double x0, double y0, double x1, double y1) { return poly({x0, y0, x1, y0, x1, y1, x0, y1}); }

// Keeps the start node and lists the others backwards: a b c d becomes a d c b. Kinds travel with
// their nodes, so the two controls of a cubic swap places as a reversed curve needs.
Contour reversed(const Contour& c)
{
    if (c.empty())
        return c;
    Contour r;
    r.push_back(c[0]);
    // Stopping at 1 keeps the unsigned index from wrapping below zero; a single-node contour skips
    // the loop.
    for (size_t i = c.size() - 1; i >= 1; --i)
        r.push_back(c[i]);
    return r;
}

Contour circle(double cx, double cy, double r)
{
    // Length of the control handles: with r = 100 each control lies about 55.23 from its on-curve
    // neighbour. The last two controls have no end node after them, so the fourth cubic closes
    // onto the first node.
    const double k = 0.5522847498 * r;
    return Contour{{cx + r, cy, 'l'},     {cx + r, cy + k, 'c'}, {cx + k, cy + r, 'c'}, {cx, cy + r, 'l'},
                   {cx - k, cy + r, 'c'}, {cx - r, cy + k, 'c'}, {cx - r, cy, 'l'},     {cx - r, cy - k, 'c'},
                   {cx - k, cy - r, 'c'}, {cx, cy - r, 'l'},     {cx + k, cy - r, 'c'}, {cx + r, cy - k, 'c'}};
}

namespace {

// The end point sits at p[1] for a line, p[2] for a quadratic and p[3] for a cubic; slots beyond
// it merely repeat the end.
struct Seg {
    char type; // 'L', 'Q', 'C'
    ts::Point p[4];
};

std::vector<Seg> segments(const Contour& c)
{
    std::vector<Seg> out;
    if (c.empty())
        return out;
    ts::Point P(c[0].x, c[0].y);
    // Off-curve nodes seen since the last on-curve point P; an on-curve node turns them into one
    // segment and clears them.
    std::vector<Node> offs;
    size_t n = c.size();
    for (size_t i = 1; i <= n; ++i) {
        // The extra round at i == n revisits the start as an on-curve node, so pending controls or
        // a closing line end there.
        Node node = i < n ? c[i] : Node{c[0].x, c[0].y, 'l'};
        ts::Point q(node.x, node.y);
        if (node.kind == 'o') {
            // Two quadratic controls in a row imply an on-curve point halfway between them.
            // Controls (0,10) and (10,10) end the first curve at (5,10), and the second control
            // stays pending for the next one.
            if (!offs.empty() && offs[0].kind == 'o') {
                ts::Point o(offs[0].x, offs[0].y);
                ts::Point mid = (o + q) * 0.5;
                out.push_back(Seg{'Q', {P, o, mid, mid}});
                P = mid;
                offs.clear();
            }
            offs.push_back(node);
        } else if (node.kind == 'c') {
            offs.push_back(node);
        } else {
            if (offs.empty()) {
                out.push_back(Seg{'L', {P, q, q, q}});
            } else if (offs[0].kind == 'o') {
                out.push_back(Seg{'Q', {P, ts::Point(offs[0].x, offs[0].y), q, q}});
            } else {
                ts::Point a(offs[0].x, offs[0].y);
                // A lone cubic control serves as both controls.
                ts::Point b = offs.size() > 1 ? ts::Point(offs[1].x, offs[1].y) : a;
                out.push_back(Seg{'C', {P, a, b, q}});
            }
            offs.clear();
            P = q;
        }
    }
    return out;
}

} // namespace

Outline toCubic(const Outline& o)
{
    Outline r;
    for (const Contour& c : o) {
        Contour nc;
        nc.push_back(Node{c[0].x, c[0].y, 'l'});
        for (const Seg& s : segments(c)) {
            if (s.type == 'Q') {
                // Raises the degree: each cubic control lies two thirds of the way from an end to
                // the quadratic control. For (0,0), (3,3), (6,0) they are (2,2) and (4,2), and the
                // curve is unchanged.
                ts::Point a = s.p[0] + (s.p[1] - s.p[0]) * (2.0 / 3);
                ts::Point b = s.p[2] + (s.p[1] - s.p[2]) * (2.0 / 3);
                nc.push_back(Node{a.x, a.y, 'c'});
                nc.push_back(Node{b.x, b.y, 'c'});
                nc.push_back(Node{s.p[2].x, s.p[2].y, 'l'});
            } else if (s.type == 'C') {
                nc.push_back(Node{s.p[1].x, s.p[1].y, 'c'});
                nc.push_back(Node{s.p[2].x, s.p[2].y, 'c'});
                nc.push_back(Node{s.p[3].x, s.p[3].y, 'l'});
            } else {
                nc.push_back(Node{s.p[1].x, s.p[1].y, 'l'});
            }
        }
        // The closing point repeats the start.
        if (nc.size() > 1 && nc.back().kind == 'l')
            nc.pop_back();
        r.push_back(nc);
    }
    return r;
}

Outline translated(const Outline& o, double dx, double dy)
{
    Outline r = o;
    for (Contour& c : r)
        for (Node& n : c) {
            n.x += dx;
            n.y += dy;
        }
    return r;
}

// With withShape false the caller has to bracket the call with shape_begin and shape_end itself,
// which lets a test send contours into a shape that is already open or already ended.
void send(const Outline& o, ts::Transfer& t, bool withShape)
{
    if (withShape && !t.shape_begin("", static_cast<int>(o.size()), false))
        return;
    for (const Contour& c : o) {
        // A contour the receiver refuses is skipped whole, without a contour_end.
        if (c.empty() || !t.contour_begin(false, static_cast<int>(c.size())))
            continue;
        t.move(ts::Point(c[0].x, c[0].y), false);
        std::vector<ts::Point> ctl;
        // The index runs one past the last node: there, two pending controls become a curve back
        // to the start. A closing line, or a quadratic still waiting for its end, is not sent and
        // is left to the receiver.
        for (size_t i = 1; i <= c.size(); ++i) {
            if (i == c.size()) {
                if (ctl.size() == 2)
                    t.curve(ctl[0], ctl[1], ts::Point(c[0].x, c[0].y), false);
                break;
            }
            const Node& n = c[i];
            ts::Point p(n.x, n.y);
            if (n.kind == 'o')
                t.off(p, false);
            else if (n.kind == 'c')
                ctl.push_back(p);
            else if (ctl.size() == 2) {
                t.curve(ctl[0], ctl[1], p, false);
                ctl.clear();
            } else
                t.line(p, false);
        }
        t.contour_end(false);
    }
    if (withShape)
        t.shape_end();
}

bool Recorder::contour_begin(bool, int)
{
    // The other events append to outline.back(), so this call must come before them.
    outline.emplace_back();
    return true;
}

bool Recorder::shape_begin(const std::string&, int, bool)
{
    ++shapes;
    return true;
}

void Recorder::move(const ts::Point& p, bool) { outline.back().push_back(Node{p.x, p.y, 'l'}); }
void Recorder::line(const ts::Point& p, bool) { outline.back().push_back(Node{p.x, p.y, 'l'}); }
void Recorder::off(const ts::Point& p, bool) { outline.back().push_back(Node{p.x, p.y, 'o'}); }
void Recorder::curve(const ts::Point& a, const ts::Point& b, const ts::Point& c, bool)
{
    outline.back().push_back(Node{a.x, a.y, 'c'});
    outline.back().push_back(Node{b.x, b.y, 'c'});
    outline.back().push_back(Node{c.x, c.y, 'l'});
}

void Recorder::contour_end(bool)
{
    Contour& c = outline.back();
    // Drops an end point that repeats the start exactly, restoring the implicit closing the
    // helpers expect. A final curve then leaves its two controls at the end, and segments() closes
    // them onto the start.
    if (c.size() > 2 && c.back().kind == 'l' && c.back().x == c[0].x && c.back().y == c[0].y)
        c.pop_back();
}

std::vector<ts::Point> flatten(const Contour& c, int steps)
{
    std::vector<ts::Point> out;
    for (const Seg& s : segments(c)) {
        // Only the start of each segment is stored, since its end is the start of the next one;
        // the last end is the contour's own start.
        out.push_back(s.p[0]);
        if (s.type == 'L')
            continue;
        // Adds the interior points alone: with steps = 4, t takes 0.25, 0.5 and 0.75.
        for (int i = 1; i < steps; ++i) {
            double t = static_cast<double>(i) / steps, u = 1 - t;
            if (s.type == 'Q')
                out.push_back(s.p[0] * (u * u) + s.p[1] * (2 * u * t) + s.p[2] * (t * t));
            else
                out.push_back(s.p[0] * (u * u * u) + s.p[1] * (3 * u * u * t) + s.p[2] * (3 * u * t * t) +
                              s.p[3] * (t * t * t));
        }
    }
    return out;
}

// Shoelace sum over the polyline, positive for counter-clockwise. The rectangle (0,0)-(10,10) sums
// to 200 and gives 100. Curves are measured through 64 chords, so their area is approximate.
double signedArea(const Contour& c)
{
    std::vector<ts::Point> p = flatten(c, 64);
    double a = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const ts::Point& u = p[i];
        const ts::Point& v = p[(i + 1) % p.size()];
        a += u.x * v.y - u.y * v.x;
    }
    return a / 2;
}

// Signed areas add up, so a clockwise hole subtracts, while a region covered by two contours of
// the same direction counts twice.
double signedArea(const Outline& o)
{
    double a = 0;
    for (const Contour& c : o)
        a += signedArea(c);
    return a;
}

int nodeCount(const Outline& o)
{
    int n = 0;
    for (const Contour& c : o)
        n += static_cast<int>(c.size());
    return n;
}

// Takes control points into account too, so the box can be larger than the curves. An empty
// outline leaves it inverted, with x0 = 1e300 above x1 = -1e300.
Box bounds(const Outline& o)
{
    Box b{1e300, 1e300, -1e300, -1e300};
    for (const Contour& c : o)
        for (const Node& n : c) {
            b.x0 = std::min(b.x0, n.x);
            b.y0 = std::min(b.y0, n.y);
            b.x1 = std::max(b.x1, n.x);
            b.y1 = std::max(b.y1, n.y);
        }
    return b;
}

std::vector<uint8_t> coverage(const Outline& o, const Box& box, int size, bool evenOdd)
{
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        FT_Init_FreeType(&l);
        return l;
    }();
    std::vector<FT_Vector> pts;
    std::vector<char> tags;
    std::vector<short> ends;
    // Keeps a margin of 2 pixels and one scale for both axes, set by the longer side. A 100 x 50
    // box at size 104 has scale 1, and its left edge lands at pixel 2.
    double scale = (size - 4) / std::max(box.x1 - box.x0, box.y1 - box.y0);
    for (const Contour& c : o) {
        if (c.empty())
            continue;
        for (const Node& n : c) {
            // FreeType outline coordinates are in 1/64 pixel, hence the factor 64: pixel 2 becomes
            // 128.
            pts.push_back(FT_Vector{std::lround(((n.x - box.x0) * scale + 2) * 64),
                                    std::lround(((n.y - box.y0) * scale + 2) * 64)});
            tags.push_back(n.kind == 'l' ? FT_CURVE_TAG_ON : n.kind == 'o' ? FT_CURVE_TAG_CONIC : FT_CURVE_TAG_CUBIC);
        }
        // FreeType wants the index of the last point of each contour, counted over all points: two
        // rectangles give 3 and 7.
        ends.push_back(static_cast<short>(pts.size() - 1));
    }
    std::vector<uint8_t> buf(static_cast<size_t>(size) * size, 0);
    if (pts.empty())
        return buf;
    FT_Outline outline{};
    outline.n_points = static_cast<short>(pts.size());
    outline.n_contours = static_cast<short>(ends.size());
    outline.points = pts.data();
    outline.tags = tags.data();
    outline.contours = ends.data();
    // Without the even-odd flag FreeType fills by nonzero winding.
    outline.flags = evenOdd ? FT_OUTLINE_EVEN_ODD_FILL : FT_OUTLINE_NONE;
    FT_Bitmap bm{};
    bm.rows = static_cast<unsigned>(size);
    bm.width = static_cast<unsigned>(size);
    bm.pitch = size;
    bm.buffer = buf.data();
    bm.num_grays = 256;
    bm.pixel_mode = FT_PIXEL_MODE_GRAY;
    FT_Outline_Get_Bitmap(lib, &outline, &bm);
    return buf;
}

int coreDifferences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int size)
{
    // True if the pixel or one of its eight neighbours is partly covered (9 to 246). Neighbours
    // outside the mask are skipped.
    auto edge = [&](const std::vector<uint8_t>& m, int x, int y) {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                int xx = x + dx, yy = y + dy;
                if (xx < 0 || yy < 0 || xx >= size || yy >= size)
                    continue;
                uint8_t v = m[static_cast<size_t>(yy) * size + xx];
                if (v > 8 && v < 247)
                    return true;
            }
        return false;
    };
    int n = 0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            int va = a[static_cast<size_t>(y) * size + x], vb = b[static_cast<size_t>(y) * size + x];
            // edge() also looks at the pixel itself, so what passes is at most 8 or at least 247
            // in both masks; a gap above 160 then means full in one and empty in the other.
            if (std::abs(va - vb) > 160 && !edge(a, x, y) && !edge(b, x, y))
                ++n;
        }
    return n;
}

int crossings(const Outline& o, int steps, double depth)
{
    struct E {
        ts::Point a, b;
        double x0, x1;
    };
    std::vector<E> edges;
    for (const Contour& c : o) {
        std::vector<ts::Point> p = flatten(c, steps);
        for (size_t i = 0; i < p.size(); ++i) {
            const ts::Point& a = p[i];
            const ts::Point& b = p[(i + 1) % p.size()];
            edges.push_back(E{a, b, std::min(a.x, b.x), std::max(a.x, b.x)});
        }
    }
    // Sorting by left end lets the inner loop stop at the first edge that starts right of edge i's
    // right end, as later ones start no further left.
    std::sort(edges.begin(), edges.end(), [](const E& l, const E& r) { return l.x0 < r.x0; });
    // Side of c against the line through a and b, with points closer than `depth` to it counted as on it.
    auto orient = [depth](const ts::Point& a, const ts::Point& b, const ts::Point& c) {
        double l = (b - a).len();
        // Dividing by the edge length turns the cross product into a distance, so depth is in
        // outline units. A zero-length edge divides by 1 and gives 0, hence never crosses.
        double v = ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / (l > 0 ? l : 1);
        return (v > depth) - (v < -depth);
    };
    int n = 0;
    for (size_t i = 0; i < edges.size(); ++i)
        for (size_t j = i + 1; j < edges.size() && edges[j].x0 <= edges[i].x1; ++j) {
            const E &e = edges[i], &f = edges[j];
            int o1 = orient(e.a, e.b, f.a), o2 = orient(e.a, e.b, f.b);
            int o3 = orient(f.a, f.b, e.a), o4 = orient(f.a, f.b, e.b);
            // Each edge must have its ends strictly on opposite sides of the other. A 0 from any
            // orient() call makes a product 0, which also rules out neighbours that share a
            // corner.
            if (o1 * o2 < 0 && o3 * o4 < 0)
                ++n;
        }
    return n;
}

namespace {

// Even-odd test with a ray towards larger x.
bool inside(const std::vector<ts::Point>& poly, const ts::Point& p)
{
    bool in = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const ts::Point &a = poly[i], &b = poly[j];
        // The half-open comparison counts a corner shared by two edges once and skips horizontal
        // edges, so b.y - a.y is never zero in the division.
        if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
            in = !in;
    }
    return in;
}

} // namespace

std::vector<int> nestedOrientation(const Outline& o)
{
    std::vector<std::vector<ts::Point>> polys;
    for (const Contour& c : o)
        polys.push_back(flatten(c, 16));
    std::vector<int> out;
    for (size_t i = 0; i < o.size(); ++i) {
        double a = signedArea(o[i]);
        // An area of exactly zero counts as clockwise.
        int sign = a > 0 ? 1 : -1;
        // A probe just inside the contour, next to the middle of its longest edge.
        const std::vector<ts::Point>& p = polys[i];
        size_t best = 0;
        double bestLen = -1;
        for (size_t k = 0; k < p.size(); ++k) {
            double l = (p[(k + 1) % p.size()] - p[k]).len();
            if (l > bestLen) {
                bestLen = l;
                best = k;
            }
        }
        ts::Point u = p[best], v = p[(best + 1) % p.size()];
        // The lower bound avoids dividing by zero when all points coincide.
        ts::Point d = (v - u) / std::max(bestLen, 1e-9);
        ts::Point normal(-d.y * sign, d.x * sign); // points inside
        // For the counter-clockwise rectangle (0,0)-(10,10) the first longest edge is the bottom
        // one, and the probe is (5, 0.05).
        ts::Point probe = (u + v) * 0.5 + normal * 0.05;
        for (size_t j = 0; j < o.size(); ++j)
            if (j != i && inside(polys[j], probe))
                sign = -sign;
        out.push_back(sign);
    }
    return out;
}

Outline withoutSpecks(const Outline& o, double minArea)
{
    Outline r;
    for (const Contour& c : o)
        if (std::fabs(signedArea(c)) >= minArea)
            r.push_back(c);
    return r;
}

std::string dump(const Outline& o)
{
    std::ostringstream s;
    for (const Contour& c : o) {
        s << "[";
        for (const Node& n : c)
            s << " " << n.kind << "(" << n.x << "," << n.y << ")";
        s << " ]\n";
    }
    return s.str();
}

} // namespace ovt

// Zone profiles of glyph outlines: bands filled from flattened outline segments, concave runs
// of both edges bridged by straight lines, and the band-by-band white between two glyphs.
#include "tessaron/spacing/PncZonesMaker.h"

#include "tessaron/core/Font.h"
#include "tessaron/core/Glyph.h"
#include "tessaron/core/Package.h"
#include "tessaron/core/TessaronData.h"
#include "tessaron/geometry/Layer.h"
#include "tessaron/geometry/Node.h"
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>

using ts::Point;

namespace {

// Components nest only so deep: a chain leading back to a glyph being added stops here.
constexpr int kComponentDepth = 16;

} // namespace

// Outlines are turned into line segments and recorded as the least and greatest x per band. Glyphs
// are walked through components, shapes and contours; the renderer flattens curves and feeds each
// segment back to its owner, which grows the bands as needed. Band r is stored at index r -
// firstRow, so the bands stay contiguous and may include empty ones. Smoothing afterwards pushes
// the edges outward over hollows. Two profiles can be compared band by band only if they share the
// same row height.
PncZonesMaker::RenderCurves::RenderCurves(PncZonesMaker* o) : owner(o)
{
    init();
}

void PncZonesMaker::RenderCurves::yield(const ts::Curve& c)
{
    Point points[40];
    const unsigned n = c.render(points, 10);
    // The bound of 40 keeps the loop inside the local array whatever count is returned.
    for (unsigned i = 0; i < n && i < 40; ++i) {
        owner->addLine(current, points[i], true);
        current = points[i];
    }
}

void PncZonesMaker::RenderCurves::yield(const Point& p)
{
    owner->addLine(current, p, true);
    current = p;
}

void PncZonesMaker::RenderCurves::flattenCubic(const Point& end)
{
    yield(ts::Curve(current, controls[0], controls[1], end));
    // The next segment must start exactly at the node, not at the last rendered point.
    current = end;
    // The quadratic converter's run would still start before the cubic.
    drop(end);
}

void PncZonesMaker::RenderCurves::node(const ts::Node& node, const ts::Matrix& m, bool first)
{
    const Point p = node.point.transformed(m);
    // The first node opens the contour whatever its stored kind, so there is always a start point
    // to close back to.
    const ts::Node::NodeType kind = first ? ts::Node::Move : node.kind;
    switch (kind) {
    case ts::Node::Move:
        start(p);
        controlCount = 0;
        current = p;
        // Records the start by itself, before any segment leads away from it.
        owner->addPoint(p, true);
        break;
    case ts::Node::On:
        // Two pending controls make this a cubic; otherwise the node goes to the base converter as
        // an on-curve point.
        if (controlCount == 2)
            flattenCubic(p);
        else
            go(p, true, true);
        controlCount = 0;
        break;
    case ts::Node::Off:
        go(p, false, true);
        controlCount = 0;
        break;
    case ts::Node::Curve:
        // The first control fills slot 0, any later one slot 1; the count stops at 2 to stay
        // within the array.
        controls[controlCount == 0 ? 0 : 1] = p;
        controlCount = std::min(controlCount + 1, 2);
        break;
    default:
        break;
    }
}

void PncZonesMaker::RenderCurves::close()
{
    // Control points after the last on-curve node shape the closing cubic; a contour that ends
    // on an on-curve node still has its closing edge back to the start.
    if (controlCount == 2) {
        flattenCubic(startPoint);
    } else {
        // The base converter must end its run first, since that can still move the current point;
        // only then is it known whether a closing line is needed.
        finish();
        if (!(current == startPoint))
            yield(startPoint);
    }
    controlCount = 0;
}

PncZonesMaker::PncZonesMaker(const ts::Glyph* glyph, const ts::Package* package, double adv, double height)
    : rowHeight(height), advance(adv), renderer(this)
{
    // Room reserved up front spares reallocations while the bands grow.
    zones.reserve(2048);
    addGlyph(glyph, package, ts::Matrix());
}

void PncZonesMaker::addGlyph(const ts::Glyph* glyph, const ts::Package* package, const ts::Matrix& m)
{
    addGlyph(glyph, package, m, 0);
}

// Adds components first, then the active layer's own shapes. A glyph listed in both component
// lists is added twice without effect, because bands keep only minimum and maximum.
void PncZonesMaker::addGlyph(const ts::Glyph* glyph, const ts::Package* package, const ts::Matrix& m, int depth)
{
    if (!glyph)
        return;
    const ts::TessaronData* data = glyph->tsData();
    const ts::Layer* layer = data ? data->activeLayer() : nullptr;
    // Readers keep the references of a composite glyph on its layer as well as on the glyph.
    auto components = [&](const std::list<ts::Component>& list) {
        if (!package || !package->font || depth >= kComponentDepth)
            return;
        for (const ts::Component& c : list) {
            // A glyph that names itself as a component is skipped at once; longer cycles end at
            // the depth limit.
            if (c.name == glyph->name)
                continue;
            // The component's own matrix is combined with the one inherited from its parent, so
            // nested placements accumulate.
            if (const ts::Glyph* base = package->font->findName(c.name, false, false))
                addGlyph(base, package, c.matrix * m, depth + 1);
        }
    };
    components(glyph->components);
    if (!layer)
        return;
    components(layer->components);
    for (const ts::Shape& s : layer->shapes)
        addShape(s, s.matrix * m);
}

void PncZonesMaker::addShape(const ts::Shape& shape, const ts::Matrix& m)
{
    for (const ts::Contour& c : shape.contours) {
        // Open contours enclose no area and add nothing to the profile.
        if (c.open || c.nodes.empty())
            continue;
        bool first = true;
        for (const ts::Node& n : c.nodes) {
            renderer.node(n, m, first);
            first = false;
        }
        renderer.close();
    }
}

int64_t PncZonesMaker::bandOf(double y) const
{
    // Without a positive height or a finite coordinate everything falls in band 0.
    if (!(rowHeight > 0) || !std::isfinite(y))
        return 0;
    const double r = y / rowHeight;
    // Far outside any glyph; bands that far would not fit in memory.
    const double clamped = std::max(-1e6, std::min(1e6, r));
    int64_t b = int64_t(clamped);
    // The conversion truncates towards zero, which would put -5 and 5 in the same band. With a
    // height of 10, 25 gives band 2 and -5 gives -1.
    if (y < 0)
        b -= 1;
    return b;
}

void PncZonesMaker::take(KernZoneRec& band, double x)
{
    // Bit 0 marks a band as holding outline; until then its edges are meaningless zeros and must
    // not enter the minimum.
    if (!(band.isSet & 1)) {
        band.minX = band.maxX = x;
        band.isSet |= 1;
    } else {
        band.minX = std::min(band.minX, x);
        band.maxX = std::max(band.maxX, x);
    }
}

void PncZonesMaker::takeExtents(double x)
{
    if (!(hasExtents & 1)) {
        minX = maxX = x;
        hasExtents |= 1;
    } else {
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
    }
}

// Makes sure the band exists, widens it to the point, and returns the band number, not the index
// into zones. With horizontal false the axes swap and bands run along x.
long PncZonesMaker::addPoint(const Point& point, bool horizontal)
{
    const double y = horizontal ? point.y : point.x;
    const double x = horizontal ? point.x : point.y;
    const int64_t r = bandOf(y);
    if (zones.empty()) {
        firstRow = r;
        zones.emplace_back();
    } else if (r < firstRow) {
        // Growing downward inserts empty bands in front, so firstRow must move with them: from 3,
        // a point in band 1 inserts two and sets it to 1.
        zones.insert(zones.begin(), size_t(firstRow - r), KernZoneRec());
        firstRow = r;
    } else if (r >= firstRow + int64_t(zones.size())) {
        zones.resize(size_t(r - firstRow + 1));
    }
    takeExtents(x);
    take(zones[size_t(r - firstRow)], x);
    return long(r);
}

void PncZonesMaker::addLine(Point p1, Point p2, bool horizontal)
{
    // Both ends go in first, so every band between them exists before the loop below indexes it.
    const long r2 = addPoint(p2, horizontal);
    const long r1 = addPoint(p1, horizontal);
    if (r1 == r2)
        return;
    auto ycoord = [&](const Point& p) { return horizontal ? p.y : p.x; };
    auto xcoord = [&](const Point& p) { return horizontal ? p.x : p.y; };
    const Point& H = r1 > r2 ? p1 : p2;
    const Point& L = r1 > r2 ? p2 : p1;
    const long lo = std::min(r1, r2), hi = std::max(r1, r2);
    const double dy = std::fabs(ycoord(L) - ycoord(H));
    for (long r = lo; r < hi; ++r) {
        // At each band boundary the crossing x goes to the bands on both sides. With a height of
        // 10, the line from (0,5) to (20,25) crosses y = 10 at x = 5 and y = 20 at x = 15, so band
        // 1 spans 5 to 15.
        const double y = double(r + 1) * rowHeight;
        const double x = dy > 0 ? xcoord(H) + std::fabs(y - ycoord(H)) * (xcoord(L) - xcoord(H)) / dy : xcoord(H);
        take(zones[size_t(r - firstRow)], x);
        take(zones[size_t(r + 1 - firstRow)], x);
        takeExtents(x);
    }
}

// Follows one edge from start while it keeps rising or keeps falling. Returns the last band of
// that run and moves start to the last band that set a new extreme.
long PncZonesMaker::findZone(long& start, bool forward, bool large) const
{
    auto value = [&](long k) { return large ? zones[size_t(k)].maxX : zones[size_t(k)].minX; };
    const long n = long(zones.size());
    if (start < 0 || start >= n)
        return start;
    double low = value(start), high = low;
    int state = 0; // 1 rising, -1 falling
    long last = start;
    const long step = forward ? 1 : -1;
    long k = start + step;
    for (; k >= 0 && k < n && (zones[size_t(k)].isSet & 1); k += step) {
        const double v = value(k);
        if (v >= high) {
            if (state < 0)
                break;
            // Steps of up to 1 unit set no direction and no new extreme. For edges 10, 14, 14.5,
            // 12 the run ends at index 2, while start moves to index 1.
            if (v - high <= 1)
                continue;
            state = 1;
            high = v;
            last = k;
        } else if (v <= low) {
            if (state > 0)
                break;
            if (low - v <= 1)
                continue;
            state = -1;
            low = v;
            last = k;
        } else if (state != 0) {
            // Once a direction is set, a value back between the extremes is a reversal and ends
            // the run.
            break;
        }
    }
    start = last;
    return k - step;
}

long PncZonesMaker::findLargeZone(long& start, bool forward) const
{
    return findZone(start, forward, true);
}

long PncZonesMaker::findSmallZone(long& start, bool forward) const
{
    return findZone(start, forward, false);
}

// Draws a straight line between the edges at a and b and moves the bands between them out to it.
// The ends stay as they are, and a range without inner bands is left alone.
void PncZonesMaker::smoothRange(long a, long b, bool large)
{
    const long lo = std::min(a, b), hi = std::max(a, b), n = hi - lo;
    if (n <= 1 || lo < 0 || hi >= long(zones.size()))
        return;
    auto value = [&](long k) -> double& { return large ? zones[size_t(k)].maxX : zones[size_t(k)].minX; };
    const double from = value(lo), to = value(hi);
    for (long k = lo + 1; k < hi; ++k) {
        const double line = from + double(k - lo) * (to - from) / double(n);
        double& v = value(k);
        // Edges only move outward: maxX is raised, minX lowered. With maxX values 100, 60, 120 the
        // line passes through 110, so the 60 becomes 110.
        if (large ? v < line : v > line)
            v = line;
    }
}

void PncZonesMaker::smoothLargeRange(long a, long b)
{
    smoothRange(a, b, true);
}

void PncZonesMaker::smoothSmallRange(long a, long b)
{
    smoothRange(a, b, false);
}

// Goes through the bands run by run, bridging from the last extreme of the previous run, g, to the
// end of the current one.
void PncZonesMaker::walk(bool large, bool upward)
{
    const long n = long(zones.size());
    if (n < 2)
        return;
    long d = upward ? 0 : n - 1, g = d;
    const long final = upward ? n - 1 : 0;
    const long step = upward ? 1 : -1;
    while (d != final) {
        if (zones[size_t(d)].isSet & 1) {
            long h = d;
            const long e = findZone(h, upward, large);
            if (e != g)
                smoothRange(g, e, large);
            d = e + step;
            // The next bridge starts at the extreme rather than at the run's end, so it spans the
            // near-flat bands after it.
            g = h;
            // A run that reaches the final band puts d one past it, where the loop condition alone
            // would not stop.
            if (d < 0 || d >= n)
                break;
        } else {
            d += step;
            g += step;
        }
    }
}

// Each edge is walked both ways because runs split differently by direction; the second walk
// starts from the result of the first.
void PncZonesMaker::smooth()
{
    walk(true, true);
    walk(true, false);
    walk(false, true);
    walk(false, false);
}

// Mean width over bands with outline; empty bands do not count, and a profile without any gives 0.
double PncZonesMaker::width() const
{
    double sum = 0;
    long set = 0;
    for (const KernZoneRec& z : zones)
        if (z.isSet & 1) {
            sum += z.maxX - z.minX;
            ++set;
        }
    return set >= 2 ? sum / double(set) : sum;
}

double PncZonesMaker::distance(const PncZonesMaker* right, KZDistRec& rec) const
{
    const PncZonesMaker& left = *this;
    const double bounding =
        std::min(right->minX + left.advance - left.minX, left.advance - left.maxX + right->minX);
    // Only bands present in both profiles are compared; to is one past the last.
    const int64_t from = std::max(left.firstRow, right->firstRow);
    const int64_t to = std::min(left.firstRow + int64_t(left.zones.size()),
                                right->firstRow + int64_t(right->zones.size()));
    const int64_t n = to - from;
    // Band numbers mean the same height only when the row heights agree. Otherwise, or without
    // common bands, the gap between the overall extents is returned.
    if (left.rowHeight != right->rowHeight || n <= 0) {
        rec.average = bounding;
        rec.unsupported = true;
        rec.row = left.rowHeight != right->rowHeight ? left.firstRow + int64_t(left.zones.size()) : from + std::min<int64_t>(n, 0);
        return bounding;
    }
    double narrowest = right->minX + left.advance - left.minX;
    int64_t row = to;
    bool both = false;
    double sum = 0;
    for (int64_t r = from; r < to; ++r) {
        const KernZoneRec& lz = left.zones[size_t(r - left.firstRow)];
        const KernZoneRec& rz = right->zones[size_t(r - right->firstRow)];
        const bool ls = lz.isSet & 1, rs = rz.isSet & 1;
        // A missing left edge is replaced by the glyph's leftmost x and a missing right one by its
        // rightmost x, giving a wide gap that seldom wins. With an advance of 500, a left maxX of
        // 460 and a right minX of 30, the gap is 40 + 30 = 70.
        const double lg = ls ? left.advance - lz.maxX : left.advance - left.minX;
        const double rg = rs ? rz.minX : right->maxX;
        const double g = lg + rg;
        // Strict comparison keeps the lowest of equally narrow bands. If none beats the starting
        // value, row stays at to and the result is marked unsupported.
        if (g < narrowest) {
            narrowest = g;
            row = r;
            both = ls && rs;
        }
        sum += g;
    }
    rec.average = n == 1 ? narrowest : sum / double(n);
    rec.row = row;
    rec.unsupported = !both;
    return narrowest;
}

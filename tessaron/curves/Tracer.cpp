// Bitmap tracing: seeds found row by row, the boundary walked by a flipping triangle of lattice
// points, the walk reduced to a separating polygon, and the output records turned into contours.
#include "tessaron/curves/Tracer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "tessaron/geometry/Color.h"
#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Shape.h"

namespace tracer {

namespace {

// Positive when v lies anticlockwise of u with y upwards: (1,0) and (0,1) give 1. The 64-bit
// operands hold products such as 50000 * 50000, which overflow 32 bits.
int64_t _cross(int64_t ux, int64_t uy, int64_t vx, int64_t vy) { return ux * vy - uy * vx; }

} // namespace

// --- ContourFinder ---

bool ContourFinder::isInk(int px, int py) const
{
    const ts::Color c = image->getPixel(px, py);
    // Ink is at least half opaque and not too light. With full channels at 1, opaque red weighs
    // 0.3 and is ink, while yellow weighs 0.89 and is background.
    return c.a >= 0.5 && 0.3 * c.r + 0.59 * c.g + 0.11 * c.b <= 0.7;
}

bool ContourFinder::visited(int px, int py) const
{
    // The walk steps outside the image, for instance to x - step at column 0. Such points have no
    // bit, so they read as unvisited here and mark() ignores them.
    if (px < 0 || py < 0 || uint32_t(px) >= marks.width || uint32_t(py) >= marks.height)
        return false;
    // The leftmost pixel is the high bit: px 10 is byte 1, mask 0x20.
    return (marks.row(uint32_t(py))[px / 8] & (0x80 >> (px % 8))) != 0;
}

void ContourFinder::mark(int px, int py)
{
    if (px < 0 || py < 0 || uint32_t(px) >= marks.width || uint32_t(py) >= marks.height)
        return;
    marks.row(uint32_t(py))[px / 8] |= static_cast<unsigned char>(0x80 >> (px % 8));
}

// Reports each colour change along a row whose pixel no walk has marked, so both outer edges and
// holes give seeds. The scan position lives in the members. x is not advanced on return, but
// inside has already flipped, so the next call sees no change at that pixel and moves on.
bool ContourFinder::findNextContour(int& sx, int& sy)
{
    const int w = int(image->width), h = int(image->height);
    while (y < h) {
        while (x < w) {
            const bool background = !isInk(x, y);
            if (background == inside) {
                inside = !inside;
                if (!visited(x, y)) {
                    sx = x;
                    sy = y;
                    return true;
                }
            }
            x += step;
        }
        x = 0;
        y += step;
        // Each row starts as if coming from background, which makes ink in column 0 a change too.
        inside = false;
    }
    return false;
}

// --- ContourTracer ---

TracePoint* ContourTracer::addPoint(int px, int py)
{
    TracePoint p;
    p.x = px;
    p.y = py;
    p.ink = finder.isInk(px, py);
    // Vertices of both colours are marked, which keeps the scan from seeding the same boundary
    // again.
    finder.mark(px, py);
    points.push_back(p);
    // The address holds while more points are appended, because points is a std::list.
    return &points.back();
}

bool ContourTracer::setSimplex()
{
    int x, y;
    if (!finder.findNextContour(x, y))
        return false;
    points.clear();
    // The seed and its left neighbour lie on opposite sides of the colour change just found; that
    // is the two-coloured edge traceBoundary() starts from.
    oldest = addPoint(x, y);
    middle = addPoint(x - step, y);
    newest = addPoint(x, y + step);
    seedColour = oldest->ink;
    return true;
}

// Keeps b and c of different ink and flips the triangle over its other two-coloured edge. With c
// (3,2) ink, b (2,2) background and a (3,3) ink, c is replaced and the new point is (2,3); were a
// background, b would be replaced and the point would be (4,3).
void ContourTracer::traceBoundary()
{
    TracePoint a = *newest, b = *middle, c = *oldest;
    const int sx = a.x + b.x + c.x, sy = a.y + b.y + c.y;
    sameColourCount = 0;
    if (sx == 0 && sy == 0)
        return;
    // Each flip keeps one two-coloured edge; the walk is bounded by the lattice points of the
    // image's neighbourhood, each of which it can pass a few times at most.
    const int64_t limit = 16 * (int64_t(finder.image->width) / step + 3) * (int64_t(finder.image->height) / step + 3);
    for (int64_t k = 0; k < limit; ++k) {
        TracePoint n;
        if (a.ink == b.ink) {
            n.x = a.x + c.x - b.x;
            n.y = a.y + c.y - b.y;
            b = a;
        } else {
            n.x = a.x + b.x - c.x;
            n.y = a.y + b.y - c.y;
            c = a;
        }
        a = *addPoint(n.x, n.y);
        // The starting triangle is not counted. A lone ink pixel gives 0, since six flips circle
        // it through background points.
        if (a.ink == seedColour)
            ++sameColourCount;
        // An equal coordinate sum means the starting triangle has come round again.
        if (a.x + b.x + c.x == sx && a.y + b.y + c.y == sy)
            break;
    }
    // The flip that closes the loop adds a starting vertex a second time.
    points.pop_back();
}

void ContourTracer::polygon()
{
    if (points.empty())
        return;
    const bool ref = points.front().ink;
    // Tiny walks skip the separating-line search and keep just the distinct points of the seed's
    // colour, so a lone pixel becomes one point.
    if (sameColourCount <= 3) {
        std::vector<TracePoint> kept = {points.front()};
        auto it = std::next(points.begin());
        while (it != points.end()) {
            bool drop = it->ink != ref;
            for (const TracePoint& k : kept)
                drop = drop || (k.x == it->x && k.y == it->y);
            if (drop) {
                it = points.erase(it);
            } else {
                kept.push_back(*it);
                ++it;
            }
        }
        if (sameColourCount == 3 && points.size() >= 3) {
            auto A = points.begin(), B = std::next(A), C = std::next(B);
            // Gives three-point results one orientation: (0,0), (1,0), (1,1) has cross product 1
            // and is reordered to (0,0), (1,1), (1,0).
            if (_cross(B->x - A->x, B->y - A->y, C->x - A->x, C->y - A->y) > 0)
                points.splice(points.end(), points, B);
        }
        return;
    }
    using It = std::list<TracePoint>::iterator;
    auto circNext = [&](It i) {
        ++i;
        return i == points.end() ? points.begin() : i;
    };
    It S = points.begin();
    // Each round starts at polygon vertex S and finds the furthest line that still parts the two
    // colours. R and O bound the open directions on the seed-colour side and the other side.
    // Vertices can be of either colour.
    for (size_t guard = 0; guard <= points.size() + 1; ++guard) {
        It N = std::next(S);
        if (N == points.end())
            return;
        auto rel = [&](It p, int64_t& rx, int64_t& ry) {
            rx = p->x - S->x;
            ry = p->y - S->y;
        };
        // The last point of the first run of other-colour points from N on.
        It O = N;
        while (O != points.end() && O->ink == ref)
            ++O;
        if (O == points.end())
            O = N;
        else
            while (std::next(O) != points.end() && std::next(O)->ink != ref)
                ++O;
        // The first ref-colour point at or after N, circularly.
        It R = N;
        for (size_t k = 0; k < points.size() && R->ink != ref; ++k)
            R = circNext(R);
        int64_t rx, ry, ox, oy, ix, iy;
        rel(R, rx, ry);
        rel(O, ox, oy);
        It I = N;
        for (; I != points.end(); ++I) {
            rel(I, ix, iy);
            // The search needs a first point between the two rays. If none is left, S is the last
            // vertex and the tail is dropped.
            if (_cross(rx, ry, ix, iy) > 0 && _cross(ox, oy, ix, iy) <= 0)
                break;
        }
        if (I == points.end()) {
            points.erase(std::next(S), points.end());
            return;
        }
        It V = points.end();
        bool ended = false;
        for (size_t k = 0; k <= points.size() && !ended; ++k) {
            rel(I, ix, iy);
            // A point between the rays narrows them; one beyond the opposite ray ends the edge at
            // that ray's point. From S (0,0) with R (4,0) and O (0,4), a seed-colour point (2,2)
            // becomes R. A seed-colour point (-1,3) then makes O the next vertex, whereas an
            // other-colour point (3,1) would make R it.
            if (I->ink == ref) {
                if (_cross(rx, ry, ix, iy) <= 0) {
                } else if (_cross(ox, oy, ix, iy) <= 0) {
                    R = I;
                    rel(R, rx, ry);
                } else {
                    V = O;
                    ended = true;
                }
            } else {
                if (_cross(ox, oy, ix, iy) > 0) {
                } else if (_cross(rx, ry, ix, iy) > 0) {
                    O = I;
                    rel(O, ox, oy);
                } else {
                    V = R;
                    ended = true;
                }
            }
            if (ended)
                break;
            // The scan wraps past the end and tests the front point too before stopping, so the
            // closing edge respects the first vertex.
            if (I == points.begin())
                break;
            I = circNext(I);
        }
        // Is V in front of S in list order?
        bool ahead = false;
        if (V != points.end())
            for (It k = std::next(S); k != points.end(); ++k)
                if (k == V) {
                    ahead = true;
                    break;
                }
        // V behind S, or no V at all, means the polygon has closed; otherwise the points between
        // them go and V is the next start.
        if (ahead) {
            points.erase(std::next(S), V);
            S = V;
        } else {
            points.erase(std::next(S), points.end());
            return;
        }
    }
}

// --- ContourApproximatorImpl: setup and the tracing loop ---

void ContourApproximatorImpl::setParam(const Parameters& p)
{
    curveFit = p.curveFit;
    sinStraighten = std::sin(p.straightenAngle * 0.017453292519943295);
    curveMode = p.curveDegree == 2 || p.curveDegree == 3 ? p.curveDegree : 0;
    // No cosine reaches 2, the value set when curves are off.
    cornerCosine = curveMode ? 0.1 : 2.0;
    extremes = p.extremes;
    // A step below 1 would never advance the scan.
    const int t = p.tolerance < 1 ? 1 : p.tolerance;
    tolerance = t;
    // Tracer and finder must share one step, as setSimplex() takes the point one step left of the
    // seed to be the scan's previous sample.
    step = t;
    finder.step = t;
}

void ContourApproximatorImpl::traceImage(const ts::Bitmap& bitmap)
{
    // Only the address is kept, so the bitmap must outlive the tracing.
    finder.image = &bitmap;
    finder.marks.create(int(bitmap.width), int(bitmap.height), 1);
    finder.x = finder.y = 0;
    finder.inside = false;
    if (bitmap.width == 0 || bitmap.height == 0)
        return;
    while (setSimplex()) {
        traceBoundary();
        polygon();
        // The front point is still the seed after polygon(), and this must be read before
        // preparePoints() empties the list.
        seedIsBackground = !points.empty() && !points.front().ink;
        preparePoints();
        curveFitting();
    }
}

void ContourApproximatorImpl::preparePoints()
{
    records.clear();
    if (!points.empty()) {
        std::vector<TracePoint> v(points.begin(), points.end());
        const size_t n = v.size();
        // Compares each point with its predecessor round the loop, starting at the second, so A,
        // B, C is stored as B, C, A and a last point equal to the first is merged.
        for (size_t k = 1; k <= n; ++k) {
            const TracePoint& p = v[k % n];
            const TracePoint& q = v[(k - 1) % n];
            if (p.x != q.x || p.y != q.y)
                records.push_back(Record{double(p.x), double(p.y), 0, p.ink});
        }
        // A single point equals its own predecessor and would vanish without this.
        if (records.empty())
            records.push_back(Record{double(v[0].x), double(v[0].y), 0, v[0].ink});
    }
    points.clear();
    pointCount = int(records.size());
}

// --- Tracer ---

bool Tracer::go(ts::Shape& shape, const ts::Bitmap& bitmap)
{
    // A geometry larger than the buffer holds would have the walk read nothing but background
    // past its end; such a bitmap is refused.
    if (!bitmap.empty()) {
        const uint64_t need = uint64_t(bitmap.bytes) * bitmap.height;
        const uint64_t rowBits = uint64_t(bitmap.width) * bitmap.bpp;
        // A row must fit its stride: 10 pixels at 1 bit need 2 bytes.
        if (need > bitmap.size || rowBits > uint64_t(bitmap.bytes) * 8)
            return false;
    }
    ContourApproximator engine;
    engine.setParam(*this);
    engine.traceImage(bitmap);
    getContour(engine.result(), shape);
    return true;
}

void Tracer::getContour(const Records& records, ts::Shape& shape) const
{
    ts::Contour* c = nullptr;
    bool first = true;
    for (const Record& r : records) {
        const ts::Point p(r.x, r.y);
        // The first record opens a contour whatever its kind, so c is set before any node is
        // appended.
        if (first || r.kind == 1) {
            ts::Contour fresh;
            fresh.init();
            c = &shape.addContour(fresh);
            c->addNode(ts::Node::Move, p);
            first = false;
            continue;
        }
        const ts::Node::NodeType t = r.kind == 14 ? (curveDegree == 3 ? ts::Node::Curve : ts::Node::Off) : ts::Node::On;
        c->nodes.emplace_back(t, p);
    }
    if (minContourSize != 0) {
        for (auto it = shape.contours.begin(); it != shape.contours.end();) {
            const ts::Rect b = it->boundingBox(ts::Matrix(), true);
            double w = b.right - b.left, h = b.top - b.bottom;
            if (b.empty || !(w > 0))
                w = 0;
            if (b.empty || !(h > 0))
                h = 0;
            // Both sides must be strictly smaller: with 5, a 4 by 4 contour goes and a 5 by 1 one
            // stays. The loop covers the whole shape, including contours it held before the call.
            if (minContourSize > 0 && minContourSize > w && minContourSize > h)
                it = shape.contours.erase(it);
            else
                ++it;
        }
    }
    shape.checkClosepaths();
    shape.autoSmooth();
}

} // namespace tracer

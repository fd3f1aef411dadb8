// The pixel tracer: run edges on the grid lines, cancelled where pixels meet, merged into maximal
// vectors and chained into contours.
#include "tessaron/curves/PixelTracer.h"

#include "tessaron/geometry/Contour.h"
#include "tessaron/geometry/Shape.h"

#include <algorithm>
#include <cmath>

namespace {

// This order, grid line first and then starting position on it, is what make_vectors sorts by and
// findVector searches by. The int16 operands are promoted to int, so the differences cannot
// overflow.
int compare_base(const SBoundaryVector& a, const SBoundaryVector& b)
{
    if (a.base != b.base) return a.base - b.base;
    return a.from - b.from;
}

bool lessBase(const SBoundaryVector& a, const SBoundaryVector& b)
{
    return compare_base(a, b) < 0;
}

// A binary search, so the list must be sorted by lessBase, as make_vectors leaves it. make_path
// may change to and to2 during its walk because neither takes part in the comparison.
SBoundaryVector* findVector(SBoundaryVector* list, int count, int16_t base, int16_t from)
{
    SBoundaryVector key{base, from, 0, 0};
    SBoundaryVector* end = list + count;
    SBoundaryVector* it = std::lower_bound(list, end, key, lessBase);
    if (it == end || compare_base(*it, key) != 0) return nullptr;
    return it;
}

int roundAway(double v)
{
    // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
    return static_cast<int>(std::lround(v));
}

} // namespace

CPixelTracer::CPixelTracer(const unsigned char* b, int w, int h, int s) : bits(b), width(w), height(h), stride(s) {}

bool CPixelTracer::usable() const
{
    // Grid coordinates reach width and height themselves and are held in int16, hence the limit of
    // 32767. A row needs its width rounded up to whole bytes: 9 pixels take 2.
    return bits && width > 0 && height > 0 && width < 32768 && height < 32768 && stride >= (width + 7) / 8;
}

bool CPixelTracer::pixel(int x, int y) const
{
    // For x = 10 this reads byte 1 and shifts by 5. There is no range check, so callers keep x and
    // y inside the bitmap.
    return (bits[static_cast<size_t>(y) * static_cast<size_t>(stride) + static_cast<size_t>(x >> 3)] >> (7 - (x & 7))) & 1;
}

// Both directions are built from the same row runs, two vectors a run, so one count sizes either
// array. The writing pass needs room in `out` for that full count, because the raw vectors are
// stored there before they are cancelled and merged.
int CPixelTracer::make_vectors(SBoundaryVector* out, bool horizontal)
{
    if (!usable()) return 0;
    int n = 0;
    for (int y = 0; y < height; ++y) {
        int x = 0;
        while (x < width) {
            // Blank pixels are skipped eight at a time where the whole byte lies inside the row; a
            // partly used last byte is read pixel by pixel up to the width.
            if ((x & 7) == 0 && width - x >= 8 && bits[static_cast<size_t>(y) * stride + (x >> 3)] == 0) {
                x += 8;
                continue;
            }
            if (!pixel(x, y)) {
                ++x;
                continue;
            }
            int start = x;
            while (x < width && pixel(x, y)) ++x;
            if (out) {
                auto s = static_cast<int16_t>(start), e = static_cast<int16_t>(x), r = static_cast<int16_t>(y);
                // Edges run with the filled side on their right, seen with rows going down. Pixel
                // (2, 1) gives y = 1 from 2 to 3 and y = 2 from 3 to 2, and vertically x = 2 from
                // 2 to 1 and x = 3 from 1 to 2.
                if (horizontal) {
                    out[n] = {r, s, e, -1};
                    out[n + 1] = {static_cast<int16_t>(y + 1), e, s, -1};
                } else {
                    out[n] = {s, static_cast<int16_t>(y + 1), r, -1};
                    out[n + 1] = {e, r, static_cast<int16_t>(y + 1), -1};
                }
            }
            n += 2;
        }
    }
    if (!out) return n;

    std::sort(out, out + n, lessBase);
    int lineLength = horizontal ? width : height;
    std::vector<signed char> cells(static_cast<size_t>(lineLength) + 1);
    std::vector<SBoundaryVector> merged;
    merged.reserve(static_cast<size_t>(n));
    for (int g = 0; g < n;) {
        int16_t base = out[g].base;
        std::fill(cells.begin(), cells.end(), 0);
        int k = g;
        for (; k < n && out[k].base == base; ++k) {
            const SBoundaryVector& v = out[k];
            if (v.from == v.to) continue;
            signed char add = v.from < v.to ? 1 : -1;
            int lo = std::min(v.from, v.to), hi = std::max(v.from, v.to);
            // Opposite edges on a cell sum to 0 and vanish. With row 0 filled from x = 0 to 2 and
            // row 1 from 1 to 2, line y = 1 gets -1 on cells 0 and 1 and +1 on cell 1, which
            // leaves one vector from 1 to 0.
            for (int i = lo; i < hi; ++i)
                if (cells[static_cast<size_t>(i)] != add) cells[static_cast<size_t>(i)] += add;
        }
        for (int i = 0; i <= lineLength;) {
            if (cells[static_cast<size_t>(i)] != 1) {
                ++i;
                continue;
            }
            int j = i;
            while (j <= lineLength && cells[static_cast<size_t>(j)] == 1) ++j;
            merged.push_back({base, static_cast<int16_t>(i), static_cast<int16_t>(j), -1});
            i = j;
        }
        // Falling vectors are scanned from the far end so that `from` is their higher end: cells 3
        // and 4 at -1 give a vector from 5 to 3.
        for (int j = lineLength; j >= 0;) {
            if (cells[static_cast<size_t>(j)] != -1) {
                --j;
                continue;
            }
            int i = j;
            while (i >= 0 && cells[static_cast<size_t>(i)] == -1) --i;
            merged.push_back({base, static_cast<int16_t>(j + 1), static_cast<int16_t>(i + 1), -1});
            j = i;
        }
        g = k;
    }
    // Every merged stretch ends at a vector's end, so there are never more than went in.
    int m = static_cast<int>(std::min(merged.size(), static_cast<size_t>(n)));
    std::copy(merged.begin(), merged.begin() + m, out);
    std::sort(out, out + m, lessBase);
    int w = 0;
    for (int i = 0; i < m; ++i) {
        // Two vectors share a start where pixels touch at a corner, one leaving each way. Folding
        // them leaves findVector a single entry per key; it works in place because w never passes
        // i.
        if (w > 0 && out[w - 1].base == out[i].base && out[w - 1].from == out[i].from && out[w - 1].to2 == -1) {
            out[w - 1].to2 = out[i].to;
            continue;
        }
        out[w++] = out[i];
    }
    return w;
}

void CPixelTracer::addMoveTo(int x, int y)
{
    if (!shape) return;
    contour = &shape->addContour(ts::Contour());
    contour->open = false;
    contour->addNode(ts::Node::Move, ts::Point(x, y));
}

void CPixelTracer::addLineTo(int x, int y)
{
    if (contour) contour->addNode(ts::Node::On, ts::Point(x, y));
}

void CPixelTracer::make_path(SBoundaryVector* vertical, int verticalCount, SBoundaryVector* horizontal,
                             int horizontalCount, double scaleX, double scaleY, short offsetX, short offsetY)
{
    if (horizontalCount <= 0) return;
    struct Step {
        bool horizontal;
        int16_t base, from, to;
    };
    std::vector<std::pair<int, int>> points;
    for (int s = 0; s < horizontalCount; ++s) {
        SBoundaryVector& start = horizontal[s];
        bool toFree = start.to != -1, to2Free = start.to2 != -1;
        // A start with both ends free is passed over: choosing between them depends on the
        // direction of arrival, which a start does not have. With both used there is nothing left
        // to walk.
        if (toFree == to2Free) continue;
        if (!toFree) {
            start.to = start.to2;
            start.to2 = -1;
        }
        Step cur{true, start.base, start.from, start.to};
        // Marked as used before the walk, so that coming back to this point finds no free end and
        // closes the loop.
        start.to = -1;
        points.clear();
        points.emplace_back(start.from, start.base);
        for (;;) {
            if (cur.horizontal)
                points.emplace_back(cur.to, cur.base);
            else
                points.emplace_back(cur.base, cur.to);
            // Directions alternate: a horizontal vector on y = base ending at x = to is followed
            // by the vertical one on x = to that starts at y = base, and the other way round.
            SBoundaryVector* f = cur.horizontal ? findVector(vertical, verticalCount, cur.to, cur.base)
                                                : findVector(horizontal, horizontalCount, cur.to, cur.base);
            if (!f) break;
            bool a = f->to != -1, b = f->to2 != -1;
            int16_t chosen;
            if (a && b) {
                // Turn left as seen with rows going down, so corner-touching pixels share a contour.
                bool forward = cur.to > cur.from;
                // Going right, the left turn leads to smaller y; going down, to greater x. For
                // pixels (0, 0) and (1, 1) the walk comes down to (1, 1), leaves for (2, 1),
                // rounds the second pixel, and takes the remaining end to (0, 1) on its second
                // visit.
                bool wantGreater = cur.horizontal ? !forward : forward;
                bool toFits = wantGreater ? f->to > f->from : f->to < f->from;
                if (toFits) {
                    chosen = f->to;
                    f->to = -1;
                } else {
                    chosen = f->to2;
                    f->to2 = -1;
                }
            } else if (a) {
                chosen = f->to;
                f->to = -1;
            } else if (b) {
                chosen = f->to2;
                f->to2 = -1;
            } else {
                break;
            }
            cur = Step{!cur.horizontal, f->base, f->from, chosen};
        }
        // The last point repeats the first, so a lone pixel yields five nodes. Offsets are added
        // before scaling and therefore count in grid units.
        for (size_t i = 0; i < points.size(); ++i) {
            int x = roundAway((points[i].first + offsetX) * scaleX);
            int y = roundAway((points[i].second + offsetY) * scaleY);
            if (i == 0)
                addMoveTo(x, y);
            else
                addLineTo(x, y);
        }
    }
}

void CPixelTracer::trace(ts::Shape* target, double scaleX, double scaleY, short offsetX, short offsetY)
{
    shape = target;
    if (!shape || !usable()) return;
    int n = make_vectors(nullptr, true);
    if (n <= 0) return;
    std::vector<SBoundaryVector> horizontalArray(static_cast<size_t>(n)), verticalArray(static_cast<size_t>(n));
    int h = make_vectors(horizontalArray.data(), true);
    int v = make_vectors(verticalArray.data(), false);
    if (h > 0 || v > 0)
        make_path(verticalArray.data(), v, horizontalArray.data(), h, scaleX, scaleY, offsetX, offsetY);
}

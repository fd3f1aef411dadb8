// Measuring receivers: every receiver sees quadratic runs and closing segments as all others do.
#include "tessaron/geometry/MeasureTransfers.h"

#include <algorithm>

#include "tessaron/geometry/Curve.h"

namespace ts {

// Measures contours as they stream in: a box, an integral of y dx, or a length. The walker cuts
// runs of off points into quadratic pieces and raises each to a cubic, so a receiver only has to
// supply cubic and straight. The calls share last, quadStart, start and pending, which beginRun
// sets up at a contour's move and closeRun finishes. While pending is true, last holds an off
// point and quadStart the on-curve point before it.
void QuadraticWalker::quadratic(const Point& s, const Point& o, const Point& e)
{
    cubic(s, (s + o * 2) / 3, (o * 2 + e) / 3, e);
}

void QuadraticWalker::beginRun(const Point& p)
{
    last = start = p;
    pending = false;
}

void QuadraticWalker::lineTo(const Point& p)
{
    if (pending) {
        quadratic(quadStart, last, p);
        pending = false;
    } else {
        straight(last, p);
    }
    last = p;
}

void QuadraticWalker::offAt(const Point& p)
{
    if (pending) {
        // Two off points in a row imply an on-curve point halfway. From (0,0) with offs (0,10) and
        // (10,10), the piece (0,0), (0,10), (5,10) goes out and the next one starts at (5,10).
        const Point m = (last + p) / 2;
        quadratic(quadStart, last, m);
        quadStart = m;
    } else {
        quadStart = last;
        pending = true;
    }
    last = p;
}

void QuadraticWalker::closeRun(bool closeWithLine)
{
    // A pending run is closed back to the start whatever closeWithLine says, since its last off
    // point still shapes a curve.
    if (pending) {
        quadratic(quadStart, last, start);
        pending = false;
    } else if (closeWithLine) {
        straight(last, start);
    }
}

void BboxEngine::add(const Point& p)
{
    box |= p;
}

void BboxEngine::move(const Point& p, bool)
{
    const Point q = p.transformed(matrix);
    beginRun(q);
    add(q);
}

void BboxEngine::line(const Point& p, bool)
{
    const Point q = p.transformed(matrix);
    if (pending) {
        quadratic(quadStart, last, q);
        pending = false;
    }
    add(q);
    last = q;
}

void BboxEngine::off(const Point& p, bool)
{
    offAt(p.transformed(matrix));
}

void BboxEngine::curve(const Point& c1, const Point& c2, const Point& e, bool)
{
    const Point e1 = e.transformed(matrix);
    cubic(last, c1.transformed(matrix), c2.transformed(matrix), e1);
    pending = false;
    last = e1;
}

void BboxEngine::contour_end(bool)
{
    // No closing line is needed here: both of its ends are already in the box.
    closeRun(false);
}

void BboxEngine::cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    auto inside = [&](const Point& p) {
        return p.x >= std::min(p0.x, p3.x) && p.x <= std::max(p0.x, p3.x) && p.y >= std::min(p0.y, p3.y)
               && p.y <= std::max(p0.y, p3.y);
    };
    // A cubic stays within the hull of its four points, so control points inside the box of the
    // ends cannot widen it and the search for extrema is skipped.
    if (!(inside(p1) && inside(p2))) {
        const Curve c(p0, p1, p2, p3);
        double t[2];
        for (bool h : {true, false}) {
            const int n = c.getExtrema(h, t);
            for (int i = 0; i < n; ++i)
                if (t[i] > 0 && t[i] < 1)
                    add(c.point(t[i]));
        }
    }
    add(p0);
    add(p3);
}

bool TransferArea::contour_begin(bool, int)
{
    total = 0;
    pending = false;
    return true;
}

void TransferArea::move(const Point& p, bool)
{
    beginRun(p);
}

void TransferArea::line(const Point& p, bool)
{
    lineTo(p);
}

void TransferArea::off(const Point& p, bool)
{
    offAt(p);
}

void TransferArea::curve(const Point& c1, const Point& c2, const Point& e, bool)
{
    cubic(last, c1, c2, e);
    // As in the box: a curve ends any pending quadratic run, else a later line would take the
    // curve's end for an off point.
    pending = false;
    last = e;
}

void TransferArea::contour_end(bool)
{
    closeRun(true);
}

void TransferArea::cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    // Exact integral of y dx over the cubic. Each row of weights sums to 20: a level piece at y =
    // 2 from x = 0 to 3, with controls at thirds, gives (40 + 40 + 40) / 20 = 6.
    total += ((10 * p0.y + 6 * p1.y + 3 * p2.y + p3.y) * (p1.x - p0.x)
              + (4 * p0.y + 6 * p1.y + 6 * p2.y + 4 * p3.y) * (p2.x - p1.x)
              + (p0.y + 3 * p1.y + 6 * p2.y + 10 * p3.y) * (p3.x - p2.x))
             / 20;
}

void TransferArea::straight(const Point& a, const Point& b)
{
    cubic(a, (a * 2 + b) / 3, (a + b * 2) / 3, b);
}

void CountLenTransfer::cubic(const Point& p0, const Point& p1, const Point& p2, const Point& p3)
{
    total += Curve(p0, p1, p2, p3).len(10);
}

void CountLenTransfer::straight(const Point& a, const Point& b)
{
    // Replaces the inherited detour through cubic, as the plain distance is exact for a line.
    total += (b - a).len();
}

} // namespace ts

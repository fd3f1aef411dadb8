// Contours as cubic segments, evenly spaced samples along them, and containment by winding numbers.
#include "tessaron/curves/Decomposer.h"

#include "tessaron/geometry/Matrix.h"
#include "tessaron/geometry/Tolerance.h"

#include <cmath>

// Reduces a contour to a list of points and uses that list to decide whether one contour lies
// inside another. contourToCurves brings lines, quadratic runs and cubics to one segment form,
// curvesToSplines walks the segments at a fixed step, and the winding number test treats the
// result as a polygon. The static step below is shared by all Decomposer objects. Sample lists can
// be compared only if they were made with the same step, because samples are paired by position.
int Decomposer::splineLength = 120;

namespace decomposer_box {

ts::Rect exactBox(const ts::Contour& c)
{
    return c.boundingBox(ts::Matrix(), true);
}

ts::Rect roughBox(const ts::Contour& c)
{
    return c.boundingBox(ts::Matrix(), false);
}

} // namespace decomposer_box

// Handles are held back until the Move or On node that ends their run arrives, since a segment
// needs its end point. The first node serves as the starting point whatever its kind.
bool Grapheme::contourToCurves(std::vector<ts::Curve>& out, const ts::Contour& contour)
{
    out.clear();
    if (contour.nodes.empty()) return false;
    out.reserve(contour.nodes.size() + 1);
    enum { None, Cubic, Quadratic } pending = None;
    ts::Point start, h1, h2, q;
    auto it = contour.nodes.begin();
    ts::Point prev = it->point;
    for (++it; it != contour.nodes.end(); ++it) {
        const ts::Point cur = it->point;
        switch (it->kind) {
        case ts::Node::Curve:
            if (pending != Cubic) {
                pending = Cubic;
                start = prev;
                h1 = cur;
            } else {
                h2 = cur;
            }
            break;
        case ts::Node::Off:
            if (pending != Quadratic) {
                pending = Quadratic;
                start = prev;
                q = cur;
            } else {
                // Two quadratic handles in a row imply an on-curve point halfway between them.
                // From (0,0) with handles (30,60) and (90,60), m is (60,60) and the cubic gets
                // handles (20,40) and (40,60).
                ts::Point m = (q + cur) * 0.5;
                out.emplace_back(start, (start + q * 2) / 3, (q * 2 + m) / 3, m);
                start = m;
                q = cur;
            }
            break;
        case ts::Node::Move:
        case ts::Node::On:
            if (pending == Quadratic)
                out.emplace_back(start, (start + q * 2) / 3, (q * 2 + cur) / 3, cur);
            else if (pending == Cubic)
                out.emplace_back(start, h1, h2, cur);
            else
                out.emplace_back(prev, prev + (cur - prev) / 3, cur - (cur - prev) / 3, cur);
            pending = None;
            break;
        default:
            // This skips prev = cur as well, so a node of another kind does not move the start of
            // the next segment.
            continue;
        }
        prev = cur;
    }
    const ts::Point first = contour.nodes.front().point, last = contour.nodes.back().point;
    if (!contour.open && !(ts::equalUlps(first.x, last.x) && ts::equalUlps(first.y, last.y)))
        out.emplace_back(last, last + (first - last) / 3, first - (first - last) / 3, first);
    return true;
}

void Grapheme::curvesToSplines(const std::vector<ts::Curve>& curves, std::vector<PointSpline>& out,
                               std::vector<int>& starts, int step)
{
    if (curves.empty()) return;
    out.clear();
    starts.clear();
    out.reserve(curves.size() * 5);
    starts.push_back(0);
    // Distances in thousandths of a unit, as integers, so that equal outlines sample alike.
    long long S = static_cast<long long>(step) * 1000;
    // Zero or negative: minus the distance still to go before the next sample. At step 120, a
    // curve 300 long is sampled at 0, 120 and 240 and leaves -60, so the next curve starts at 60;
    // one only 50 long gets no sample and leaves -10.
    long long carry = 0;
    for (size_t i = 0; i < curves.size(); ++i) {
        const ts::Curve& c = curves[i];
        long long L = std::llround(c.len(10) * 1000);
        long long g = carry + L;
        if (g <= 0) {
            carry = g;
            continue;
        }
        long long d = carry < 0 ? -carry : carry;
        // A step of 0 or less would never advance; take one sample per curve then.
        long long advance = S > 0 ? S : L;
        for (; d < L; d += advance) {
            double t = static_cast<double>(d) / static_cast<double>(L);
            ts::Curve scaled(c.q0 * 1000, c.q1 * 1000, c.q2 * 1000, c.q3 * 1000);
            ts::Point p = scaled.point(t) * 0.001;
            out.emplace_back(p.x, p.y, t, static_cast<int>(i));
        }
        carry = L - d;
    }
    // The loop stops short of t = 1, so the end of the last curve is added here; without it the
    // polygon of a closed contour would lack its final edge.
    if (!out.empty() && out.back().t < 1) {
        const ts::Point end = curves.back().q3;
        out.emplace_back(end.x, end.y, 1.0, static_cast<int>(curves.size() - 1));
    }
}

void Decomposer::contourToSplines(const ts::Contour& contour, std::vector<PointSpline>& out, int step)
{
    std::vector<ts::Curve> curves;
    std::vector<int> starts;
    // curvesToSplines returns before clearing when there are no curves, so old samples would
    // survive an empty contour.
    out.clear();
    Grapheme::contourToCurves(curves, contour);
    Grapheme::curvesToSplines(curves, out, starts, step);
}

int Decomposer::isLeft(const ts::Point& p0, const ts::Point& p1, const ts::Point& p2)
{
    double v = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    // Truncated: a point this close to an edge's line is on neither side of it.
    if (!(std::fabs(v) < 2147483647.0)) return v > 0 ? 2147483647 : (v < 0 ? -2147483647 : 0);
    return static_cast<int>(v);
}

// An edge includes its lower end and excludes its upper one, so a vertex at the height of p is not
// counted twice and horizontal edges count for nothing. The last point is not joined to the first,
// so the list must already end where it began.
int Decomposer::wn_PnPoly(ts::Point p, const std::vector<PointSpline>& polygon)
{
    int wn = 0;
    for (size_t i = 0; i + 1 < polygon.size(); ++i) {
        ts::Point a(polygon[i].x, polygon[i].y), b(polygon[i + 1].x, polygon[i + 1].y);
        if (a.y <= p.y) {
            if (b.y > p.y && isLeft(a, b, p) > 0) ++wn;
        } else if (b.y <= p.y && isLeft(a, b, p) < 0) {
            --wn;
        }
    }
    return wn;
}

bool Decomposer::isContains(const std::vector<PointSpline>& outer, const std::vector<PointSpline>& inner)
{
    if (inner.empty()) return false;
    long long sum = 0;
    // A single sample inside can make the sum nonzero, so this alone does not prove that the whole
    // of inner is enclosed; the contour overload checks the boxes first.
    for (const PointSpline& s : inner) sum += wn_PnPoly(ts::Point(s.x, s.y), outer);
    return sum != 0;
}

bool Decomposer::isContains(const ts::Contour& outer, const ts::Contour& inner)
{
    using namespace decomposer_box;
    ts::Rect o = exactBox(outer), i = exactBox(inner);
    if (!(left(o) <= left(i) && top(o) >= top(i) && right(o) >= right(i) && bottom(o) <= bottom(i))) return false;
    std::vector<PointSpline> os, is;
    contourToSplines(outer, os, splineLength);
    contourToSplines(inner, is, splineLength);
    return isContains(os, is);
}

void Decomposer::getContainedContours(std::list<ts::Contour>& out, std::list<ts::Contour>& from,
                                      const ts::Contour& outer)
{
    out.clear();
    for (auto it = from.begin(); it != from.end();) {
        if (isContains(outer, *it)) {
            // After the splice the iterator walks out instead of from, so the successor must be
            // taken beforehand.
            auto next = std::next(it);
            out.splice(out.end(), from, it);
            it = next;
        } else {
            ++it;
        }
    }
}

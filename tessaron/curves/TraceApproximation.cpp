// The traced polygon of one boundary approximated: straight runs removed, points classified, edges
// with tangents, nodes at extremes, and lines or quadratic or cubic curves fitted between them.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tessaron/curves/Tracer.h"

namespace tracer {

namespace {

using ts::Point;

// Turns the closed ring of traced records of one boundary into on-curve and off-curve output
// records. curveFitting drives the steps: lineParts thins the ring, cornerPoints classifies it,
// lineEdges builds a parallel ring of edges with tangents, findExtr and espPoint optionally add
// nodes at extremes, and makeBezier fits runs of edges and hands the result to emit. Edges hold
// iterators into records, so a step that drops a record must first redirect or drop the edges that
// use it. The kind fields carry decisions from step to step: 2 is a corner, 3 a possible corner, 4
// a smooth point, 41 to 44 an extreme, and 5 on an edge a straight line.
constexpr double kEps = 0.001;

double _cross(const Point& p, const Point& q) { return p.x * q.y - p.y * q.x; }
double _dot(const Point& p, const Point& q) { return p.x * q.x + p.y * q.y; }
Point _pos(const Record& r) { return Point(r.x, r.y); }
bool _diagonal(const Point& v) { return std::fabs(v.x) > kEps && std::fabs(v.y) > kEps; }
bool _finite(const Point& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
// Exact comparison: only edges whose ends share a coordinate to the last bit count as
// axis-parallel.
bool _isotetic(const Edge& e) { return e.start->x == e.end->x || e.start->y == e.end->y; }

// Extreme marks matter only during fitting, so 41 to 44 leave as ordinary smooth points of kind 4.
Record _out(const Record& r)
{
    Record c = r;
    if (c.kind == 5 || c.kind > 40)
        c.kind = 4;
    return c;
}

Point _cubicAt(const Point& p0, const Point& p1, const Point& p2, const Point& p3, double t)
{
    const double u = 1 - t;
    return p0 * (u * u * u) + p1 * (3 * u * u * t) + p2 * (3 * u * t * t) + p3 * (t * t * t);
}

double _chordDistance(const Point& m, const Point& p, const Point& q)
{
    const double l = (q - p).len();
    return l > 0 ? std::fabs(_cross(m - p, q - p)) / l : (m - p).len();
}

} // namespace

// The list is treated as a ring, so the neighbour before the first record is the last one. The
// ring must not be empty.
RecordRef ContourApproximatorImpl::prevRec(RecordRef r)
{
    return r == records.begin() ? std::prev(records.end()) : std::prev(r);
}

RecordRef ContourApproximatorImpl::nextRec(RecordRef r)
{
    ++r;
    return r == records.end() ? records.begin() : r;
}

Edges::iterator ContourApproximatorImpl::prevEdge(Edges::iterator e)
{
    return e == edges.begin() ? std::prev(edges.end()) : std::prev(e);
}

Edges::iterator ContourApproximatorImpl::nextEdge(Edges::iterator e)
{
    ++e;
    return e == edges.end() ? edges.begin() : e;
}

// Classifies the edge C→N by the turns at its two ends, using the edge before (u) and the edge
// after (w). 1 means C is redundant, 2 means N is redundant, 3 an inflection, 41 to 44 a flat
// extreme, 0 none of these. The tests run in this order, so a redundant point is reported before
// the shape of the edge is considered.
int ContourApproximatorImpl::checkEdge(RecordRef C, RecordRef N)
{
    const RecordRef A = prevRec(C), B = nextRec(N);
    const Point u = _pos(*C) - _pos(*A), v = _pos(*N) - _pos(*C), w = _pos(*B) - _pos(*N);
    const double cuv = _cross(u, v), cvw = _cross(v, w);
    if (std::fabs(cuv) < kEps && _dot(u, v) > 0)
        return 1;
    if (std::fabs(cvw) < kEps && _dot(v, w) > 0)
        return 2;
    // Nearly straight turns are also dropped, but only between slanted edges heading into the same
    // quadrant. A small turn into or out of a horizontal or vertical edge is kept.
    if (_dot(u, v) > 0 && _diagonal(u) && _diagonal(v) && u.x * v.x > 0 && u.y * v.y > 0
        && std::fabs(cuv) / (u.len() * v.len()) < sinStraighten)
        return 1;
    if (_dot(v, w) > 0 && _diagonal(v) && _diagonal(w) && v.x * w.x > 0 && v.y * w.y > 0
        && std::fabs(cvw) / (v.len() * w.len()) < sinStraighten)
        return 2;
    // The two turns have opposite signs, so the outline changes its bending along this edge: u =
    // (1,0), v = (1,1), w = (1,0) gives cross products 1 and -1.
    if ((cuv > 0 && cvw < 0) || (cuv < 0 && cvw > 0))
        return 3;
    // A horizontal or vertical edge whose neighbours come in and leave on the same side is an
    // extreme: 41 is greatest y, 43 least y, 42 greatest x, 44 least x. For u = (1,2), v = (3,0),
    // w = (1,-2) the result is 41.
    if (C->kind > 2 || N->kind >= 3) {
        if (std::fabs(v.y) < kEps) {
            if (u.y > 0 && w.y < 0)
                return 41;
            if (u.y < 0 && w.y > 0)
                return 43;
        }
        if (std::fabs(v.x) < kEps) {
            if (u.x > 0 && w.x < 0)
                return 42;
            if (u.x < 0 && w.x > 0)
                return 44;
        }
    }
    return 0;
}

void ContourApproximatorImpl::lineParts()
{
    RecordRef C = records.begin();
    while (C != records.end() && records.size() > 2) {
        const RecordRef N = nextRec(C);
        const int r = checkEdge(C, N);
        if (r == 2) {
            records.erase(N);
            pointCount = std::max(0, pointCount - 1);
            // Removing N changed the edge that follows C, which checkEdge also reads when it
            // judges the edge before C, so the scan steps back by one.
            C = C == records.begin() ? records.begin() : std::prev(C);
        } else if (r == 1) {
            const bool wasFirst = C == records.begin();
            // Taken before the erase, which invalidates C. The scan then resumes two records back,
            // at the earliest edge whose following edge has changed.
            RecordRef before = wasFirst ? records.end() : std::prev(C);
            records.erase(C);
            pointCount = std::max(0, pointCount - 1);
            if (wasFirst || before == records.begin())
                C = records.begin();
            else
                C = std::prev(before);
        } else {
            ++C;
        }
    }
}

void ContourApproximatorImpl::cornerPoints()
{
    for (RecordRef P = records.begin(); P != records.end(); ++P) {
        const RecordRef A = prevRec(P), B = nextRec(P);
        const Point u = _pos(*P) - _pos(*A), v = _pos(*B) - _pos(*P);
        P->kind = 4;
        const double lu = u.len(), lv = v.len(), div = lu * lv == 0 ? 1 : lu * lv;
        const double cos = _dot(u, v) / div;
        // The cosine is that of the turning angle: 1 for straight on, 0 for a right angle, -1 for
        // a reversal. A threshold above 1 therefore makes the whole ring corners.
        if (cornerCosine >= cos) {
            P->kind = 2;
            continue;
        }
        const double cr = _cross(u, v);
        if (std::fabs(cr) > 0.001) {
            // R is the radius of the circle through the three points, and su and sv are the
            // heights of its arcs over the two sides. Sides of 10 and 10 at a right angle give R =
            // 7.07 and heights of 2.07. If an arc would leave its side by more than the tolerance,
            // the point may be a corner.
            const double R = lu * lv * (_pos(*B) - _pos(*A)).len() / (2 * std::fabs(cr));
            const double su = R - std::sqrt(std::max(0.0, R * R - lu * lu / 4));
            const double sv = R - std::sqrt(std::max(0.0, R * R - lv * lv / 4));
            if (su > tolerance || sv > tolerance)
                P->kind = 3;
        }
    }
}

// Sets the handle vectors of an edge, relative to its own ends. Except on inflection edges both
// handles point to one common apex, so P + startVector equals Q + endVector. Straight edges and
// edges between two corners return early and keep the vectors they had.
void ContourApproximatorImpl::tangent(Edges::iterator e)
{
    const RecordRef P = e->start, Q = e->end;
    if ((P->kind == 2 && Q->kind == 2) || e->kind == 5)
        return;
    const RecordRef A = prevRec(P), B = nextRec(Q);
    // At a possible corner the tangent continues the neighbouring edge; elsewhere it is the chord
    // across the point. tQ points back into the edge. At an extreme the tangent is then forced
    // horizontal or vertical.
    Point tP = P->kind == 3 ? _pos(*P) - _pos(*A) : _pos(*Q) - _pos(*A);
    Point tQ = Q->kind == 3 ? _pos(*Q) - _pos(*B) : _pos(*P) - _pos(*B);
    if (P->kind == 41 || P->kind == 43)
        tP.y = 0;
    if (P->kind == 42 || P->kind == 44)
        tP.x = 0;
    if (Q->kind == 41 || Q->kind == 43)
        tQ.y = 0;
    if (Q->kind == 42 || Q->kind == 44)
        tQ.x = 0;
    const Point h = _pos(*Q) - _pos(*P);
    const bool pc = P->kind == 2, qc = Q->kind == 2;
    Point sv, ev;
    if ((e->kind != 3 && qc) || (e->kind == 3 && !pc && qc)) {
        // Only the tangent at P is known, so the apex is placed on it at equal distance from both
        // ends. For h = (10,0) and tP = (1,1), k is 5 and the handles are (5,5) and (-5,5).
        const double k = _dot(h, h) / std::fabs(2 * _dot(h, tP));
        sv = tP * k;
        ev = tP * k - h;
    } else if (pc) {
        const double k = _dot(h, h) / std::fabs(2 * _dot(h, tQ));
        ev = tQ * k;
        sv = tQ * k + h;
    } else if (e->kind != 3) {
        // Both tangents are known, so the apex is where their lines cross.
        const double k = _cross(h, tQ) / _cross(tP, tQ);
        sv = tP * k;
        ev = tP * k - h;
    } else {
        // On an inflection edge the handles lie on opposite sides and have no useful common apex;
        // each gets about a third of the edge length along its own tangent.
        sv = tP * (0.33 * e->length / tP.len());
        ev = tQ * (0.33 * e->length / tQ.len());
    }
    // Parallel or vanishing tangents leave the edge without handles: it stays straight.
    if (!_finite(sv) || !_finite(ev))
        sv = ev = Point();
    e->startVector = sv;
    e->endVector = ev;
}

// Builds one edge per record in ring order, then settles the possible corners and merges edges
// that checkEdge finds redundant. Kinds must come from cornerPoints first, since two corners or
// possible corners make an edge a straight line.
void ContourApproximatorImpl::lineEdges()
{
    edges.clear();
    const bool curves = cornerCosine <= 1;
    for (RecordRef P = records.begin(); P != records.end(); ++P) {
        const RecordRef Q = nextRec(P);
        Edge e;
        e.start = P;
        e.end = Q;
        e.length = (_pos(*Q) - _pos(*P)).len();
        const bool pl = P->kind == 2 || P->kind == 3, ql = Q->kind == 2 || Q->kind == 3;
        if (pl && ql) {
            e.kind = 5;
            // A long line that is almost vertical or horizontal is made exactly so by moving both
            // ends to their mean: x of 10 and 11 both become 10.5. The inequality tests skip lines
            // that are already exact.
            if (curves && e.length >= 3 * tolerance && P->ink != Q->ink) {
                const double m = 1.05 * tolerance;
                const double mx = (P->x + Q->x) / 2, my = (P->y + Q->y) / 2;
                bool snapped = false;
                if (std::fabs(Q->x - P->x) < m && P->x != mx && Q->x != mx) {
                    P->x = Q->x = mx;
                    snapped = true;
                } else if (std::fabs(Q->y - P->y) < m && P->y != my && Q->y != my) {
                    P->y = Q->y = my;
                    snapped = true;
                }
                if (snapped) {
                    e.length = (_pos(*Q) - _pos(*P)).len();
                    // The moved points are shared with neighbouring edges, whose stored lengths
                    // would go stale. The last line also ends at the first record, so the front
                    // edge needs the same update.
                    if (!edges.empty())
                        edges.back().length = (_pos(*edges.back().end) - _pos(*edges.back().start)).len();
                    if (std::next(P) == records.end() && !edges.empty())
                        edges.front().length = (_pos(*edges.front().end) - _pos(*edges.front().start)).len();
                }
            }
        }
        edges.push_back(e);
    }
    // A possible corner standing alone between smooth points is decided as a corner; the others
    // are settled per edge below.
    for (RecordRef P = records.begin(); P != records.end(); ++P)
        if (P->kind == 3 && prevRec(P)->kind == 4 && nextRec(P)->kind == 4)
            P->kind = 2;
    for (auto E = edges.begin(); E != edges.end(); ++E) {
        if (E->kind == 5) {
            // Two straight lines in a row meet in a real corner.
            if (prevEdge(E)->kind == 5)
                E->start->kind = 2;
        } else {
            E->kind = checkEdge(E->start, E->end);
            // The end point is redundant, so this edge takes over the next one. E->end is
            // redirected and the next edge erased before record Q goes, as those two were its only
            // users among the edges.
            while (E->kind == 2 && edges.size() > 2) {
                const auto next = nextEdge(E);
                const RecordRef Q = E->end;
                E->end = next->end;
                edges.erase(next);
                records.erase(Q);
                pointCount = std::max(0, pointCount - 1);
                E->length = (_pos(*E->end) - _pos(*E->start)).len();
                E->kind = checkEdge(E->start, E->end);
            }
            // Only a ring down to two edges gets here with 2, and it must not shrink further, so
            // the edge counts as plain.
            if (E->kind == 2)
                E->kind = 0;
        }
        tangent(E);
        const RecordRef P = E->start, Q = E->end;
        if (E->kind == 3) {
            if (P->kind == 3)
                P->kind = 2;
            if (Q->kind == 3)
                Q->kind = 2;
        } else if (E->kind != 5 && (P->kind == 3 || Q->kind == 3) && E->length > 0) {
            const Point d = (_pos(*Q) - _pos(*P)) / E->length;
            // g and k are the signed heights of the two handles over the chord, and b estimates
            // from them how far the curve bulges. Handles 5 high on the same side give g = -5, k =
            // 5, h = 0.5 and b = -1.25. Too large a bulge turns one possible corner into a corner,
            // the start being preferred.
            const double g = _cross(E->startVector, d), k = _cross(d, E->endVector);
            const double h = -g / (2 * k);
            const double b = ((1 - h) * h + 1) * h * g + (2 - h) * k * h * h;
            if (std::fabs(b) > tolerance) {
                if (P->kind == 3)
                    P->kind = 2;
                else
                    Q->kind = 2;
            }
        }
    }
    betweenLines();
    // Tangents depend on the kinds and positions of the points, and both may have changed since
    // the first pass.
    for (auto E = edges.begin(); E != edges.end(); ++E)
        if (E->kind != 5)
            tangent(E);
}

// Replaces an edge lying between two straight lines by the point where the lines meet. Lines
// (0,0)→(9,0) and (10,1)→(10,10) give s = r = 1.11 and X = (10,0), which is 0.71 from the edge
// between them.
void ContourApproximatorImpl::betweenLines()
{
    for (auto E = edges.begin(); E != edges.end() && edges.size() > 3;) {
        const auto E4 = prevEdge(E), E2 = nextEdge(E);
        if (E4->kind != 5 || E2->kind != 5 || E4 == E2) {
            ++E;
            continue;
        }
        const Point a = _pos(*E4->start), g = _pos(*E4->end) - a;
        const Point D = _pos(*E2->end) - _pos(*E2->start);
        const double den = _cross(g, D);
        if (std::fabs(den) > 0.001 && E->length > 0) {
            const Point ea = _pos(*E2->end) - a;
            const double s = _cross(ea, D) / den, r = -_cross(ea, g) / den;
            const Point X = a + g * s;
            const Point es = _pos(*E->start), ee = _pos(*E->end);
            // s > 1 puts the crossing beyond the end of the first line, and r > 1 puts it before
            // the start of the second, so both lines are extended and not cut back.
            if (s > 1 && r > 1 && std::fabs(_cross(ee - es, X - es)) / E->length < tolerance) {
                E->start->x = X.x;
                E->start->y = X.y;
                const RecordRef gone = E->end;
                // The second line must let go of the record before it is erased, and the successor
                // is taken while E is still in the list.
                E2->start = E->start;
                auto after = std::next(E);
                edges.erase(E);
                records.erase(gone);
                pointCount = std::max(0, pointCount - 1);
                E4->length = (_pos(*E4->end) - _pos(*E4->start)).len();
                E2->length = (_pos(*E2->end) - _pos(*E2->start)).len();
                E = after;
                continue;
            }
        }
        ++E;
    }
}

// Marks strict extremes against both neighbours, testing x before y. Corners stay as they are,
// while points still marked 3 become 4 or an extreme. Flat extremes have no strictly greatest
// point; they are found as edges by checkEdge and split in espPoint.
void ContourApproximatorImpl::findExtr()
{
    for (RecordRef P = records.begin(); P != records.end(); ++P) {
        if (P->kind == 2)
            continue;
        const Record& A = *prevRec(P);
        const Record& B = *nextRec(P);
        if (P->x > A.x && P->x > B.x)
            P->kind = 42;
        else if (P->x < A.x && P->x < B.x)
            P->kind = 44;
        else if (P->y > A.y && P->y > B.y)
            P->kind = 41;
        else if (P->y < A.y && P->y < B.y)
            P->kind = 43;
        else
            P->kind = 4;
    }
}

// Places the handles at 0.3 of the edge vectors. With checked set, the curve is accepted only if
// its middle stays within the tolerance of the chord: over a chord of 10, vectors (5,5) and (-5,5)
// put the middle 1.125 away. Unchecked, the handles are returned unconditionally.
bool ContourApproximatorImpl::trialCubic(const Edge& e, Point& c1, Point& c2, bool checked) const
{
    if (checked && ((e.start->kind == 2 && e.end->kind == 2) || e.kind == 5))
        return false;
    const Point P = _pos(*e.start), Q = _pos(*e.end);
    c1 = P + e.startVector * 0.3;
    c2 = Q + e.endVector * 0.3;
    if (!checked)
        return true;
    const Point M = _cubicAt(P, c1, c2, Q, 0.5);
    return e.length > 0 && std::fabs(_cross(M - P, Q - P)) / e.length <= tolerance;
}

// Adjusts the shared point of two axis-parallel edges. Handles there are aligned with their edges,
// and the point may slide along either edge. Both shifts are computed from the old position and
// applied together, and a shift that is not finite is dropped.
void ContourApproximatorImpl::cornerCorrection(Edges::iterator E, Edges::iterator E2)
{
    const RecordRef c = E->end, P = E->start, Q = E2->end;
    const Point f = _pos(*c) - _pos(*P), d = _pos(*c) - _pos(*Q);
    Point g, e;
    if (P->kind != 2 && E->kind != 5 && E->length > 0 && E2->length > 0) {
        if (std::fabs(f.x) < 0.01)
            E->endVector.x = 0;
        else
            E->endVector.y = 0;
        const Point m = E->startVector;
        const Point s = d * ((E->length / E2->length) * (m.len() * E->length - _dot(f, m)) / _cross(f, m));
        if (_finite(s))
            g = s;
    }
    if (Q->kind != 2 && E2->kind != 5 && E->length > 0 && E2->length > 0) {
        if (std::fabs(d.x) < 0.01)
            E2->startVector.x = 0;
        else
            E2->startVector.y = 0;
        const Point n = E2->endVector;
        const Point s = f * ((E2->length / E->length) * (_dot(d, n) - n.len() * E2->length) / _cross(d, n));
        if (_finite(s))
            e = s;
    }
    c->x += g.x + e.x;
    c->y += g.y + e.y;
    E->length = (_pos(*E->end) - _pos(*E->start)).len();
    E2->length = (_pos(*E2->end) - _pos(*E2->start)).len();
    // Clearing the kind also keeps espPoint from splitting this edge as an extreme afterwards.
    if (E->kind != 5)
        E->kind = 0;
    if (E2->kind != 5)
        E2->kind = 0;
}

// Puts a node on edges that checkEdge marked as flat extremes, at the middle of their trial curve.
// The number of steps is fixed beforehand, and both halves of a split are passed over, so new
// edges are not split again.
void ContourApproximatorImpl::espPoint()
{
    const size_t original = edges.size();
    auto E = edges.begin();
    for (size_t k = 0; k < original && E != edges.end(); ++k) {
        const auto E2 = nextEdge(E);
        if (E2 != E && _isotetic(*E) && _isotetic(*E2))
            cornerCorrection(E, E2);
        auto following = std::next(E);
        if (E->kind > 40) {
            Point c1, c2;
            trialCubic(*E, c1, c2, false);
            const Point M = _cubicAt(_pos(*E->start), c1, c2, _pos(*E->end), 0.5);
            Record x{M.x, M.y, E->kind, E->start->ink};
            // The record has to be in the ring before tangent runs, since tangent looks up the
            // neighbours through prevRec and nextRec.
            const RecordRef X = records.insert(std::next(E->start), x);
            ++pointCount;
            Edge second;
            second.start = X;
            second.end = E->end;
            second.kind = 0;
            E->end = X;
            E->kind = 0;
            const auto S = edges.insert(std::next(E), second);
            E->length = (_pos(*E->end) - _pos(*E->start)).len();
            S->length = (_pos(*S->end) - _pos(*S->start)).len();
            tangent(E);
            tangent(S);
            // tangent may derive the handle at X from the apex, where it need not be
            // axis-parallel, so it is forced here: vertical at an extreme in x, horizontal at one
            // in y.
            if (X->kind == 42 || X->kind == 44) {
                E->endVector.x = 0;
                S->startVector.x = 0;
            } else {
                E->endVector.y = 0;
                S->startVector.y = 0;
            }
            following = std::next(S);
        }
        E = following;
    }
}

// Fits one quadratic to the edges from E to E3. Its control point is fixed by the end tangents, so
// the points between only test the result. On failure worst names the point farthest off, or stays
// at the end of records if the tangents gave no usable control point.
bool ContourApproximatorImpl::mnk2(Edges::iterator E, Edges::iterator E3, std::list<Point>& controls, RecordRef& worst)
{
    const Point P = _pos(*E->start), Q = _pos(*E3->end);
    worst = records.end();
    if (E == E3) {
        controls = {P + E->startVector};
        return true;
    }
    const Point a = E->startVector, b = E3->endVector, h = Q - P;
    const double den = _cross(a, b);
    if (std::fabs(a.y * b.x - a.x * b.y) < 0.001)
        return false;
    // Solves P + a·alpha = Q + b·beta. For a = (1,1), b = (-1,1) and h = (10,0), alpha is 5 and
    // the control point is (5,5) from P. A negative factor means the lines cross behind one of the
    // ends.
    const double alpha = _cross(h, b) / den, beta = _cross(h, a) / den;
    if (alpha < 0 || beta < 0)
        return false;
    const Point C = P + a * alpha;
    double total = 0;
    for (auto e = E;; ++e) {
        total += e->length;
        if (e == E3)
            break;
    }
    double along = 0, largest = -1;
    for (auto e = E; e != E3; ++e) {
        along += e->length;
        // Points are compared with the curve at their share of the total edge length, not at the
        // nearest curve point.
        const double t = total > 0 ? along / total : 0.5;
        const Point B = P + (C - P) * (2 * t - t * t) + (Q - C) * (t * t);
        const double err = (_pos(*e->end) - B).len();
        if (err > largest) {
            largest = err;
            worst = e->end;
        }
    }
    if (largest < curveFit) {
        controls = {C};
        worst = records.end();
        return true;
    }
    return false;
}

// Fits one cubic to the edges from E to E3, keeping the end tangent directions and solving for the
// two handle lengths by least squares. Up to four attempts refine the parameters of the points. A
// single edge always succeeds: it takes its trial curve or, with no controls, stays a straight
// line.
bool ContourApproximatorImpl::mnk3(Edges::iterator E, Edges::iterator E3, std::list<Point>& controls, RecordRef& worst)
{
    worst = records.end();
    if (E == E3) {
        Point c1, c2;
        if (trialCubic(*E, c1, c2, true))
            controls = {c1, c2};
        else
            controls.clear();
        return true;
    }
    const Point P = _pos(*E->start), Q = _pos(*E3->end), a = E->startVector, b = E3->endVector;
    std::vector<Point> pts;
    std::vector<RecordRef> refs;
    std::vector<double> t;
    double total = 0;
    for (auto e = E;; ++e) {
        total += e->length;
        if (e == E3)
            break;
    }
    double along = 0;
    for (auto e = E; e != E3; ++e) {
        along += e->length;
        pts.push_back(_pos(*e->end));
        refs.push_back(e->end);
        t.push_back(total > 0 ? along / total : 0.5);
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        double c11 = 0, c12 = 0, c22 = 0, x1 = 0, x2 = 0;
        for (size_t i = 0; i < pts.size(); ++i) {
            const double u = 1 - t[i], b0 = u * u * u, b1 = 3 * u * u * t[i], b2 = 3 * u * t[i] * t[i],
                         b3 = t[i] * t[i] * t[i];
            // r is what remains of the point after the share of a cubic whose handles have zero
            // length; the handles have to supply it.
            const Point r = pts[i] - P * (b0 + b1) - Q * (b2 + b3);
            c11 += b1 * b1;
            c12 += b1 * b2;
            c22 += b2 * b2;
            x1 += b1 * _dot(a, r);
            x2 += b2 * _dot(b, r);
        }
        const double m11 = _dot(a, a) * c11, m22 = _dot(b, b) * c22, m12 = _dot(a, b) * c12;
        const double det = m11 * m22 - m12 * m12;
        // Written as a negation so that a NaN determinant is refused too.
        if (!(det >= 0.001))
            return false;
        const double a1 = (x1 * m22 - x2 * m12) / det, a2 = (m11 * x2 - m12 * x1) / det;
        if (a1 < 0 || a2 < 0)
            return false;
        const Point c1 = P + a * a1, c2 = Q + b * a2;
        double largest = -1;
        RecordRef w = records.end();
        for (size_t i = 0; i < pts.size(); ++i) {
            const double err = (pts[i] - _cubicAt(P, c1, c2, Q, t[i])).len();
            if (err > largest) {
                largest = err;
                w = refs[i];
            }
        }
        if (largest < curveFit) {
            // The points alone fit, but the curve could still bulge between them, so the middles
            // of the polygon sides are tested as well. For the last side the start of E3 is
            // blamed, because the end of the run is no place to split it.
            largest = -1;
            Point from = P;
            double tf = 0;
            for (size_t i = 0; i <= pts.size(); ++i) {
                const Point to = i < pts.size() ? pts[i] : Q;
                const double tt = i < pts.size() ? t[i] : 1;
                const double err = ((from + to) / 2 - _cubicAt(P, c1, c2, Q, (tf + tt) / 2)).len();
                if (err > largest) {
                    largest = err;
                    w = i < pts.size() ? refs[i] : E3->start;
                }
                from = to;
                tf = tt;
            }
            if (largest < curveFit) {
                controls = {c1, c2};
                return true;
            }
        }
        worst = w;
        if (attempt == 3)
            return false;
        for (size_t i = 0; i < pts.size(); ++i) {
            const double u = 1 - t[i];
            const Point d1 = (c1 - P) * (3 * u * u) + (c2 - c1) * (6 * u * t[i]) + (Q - c2) * (3 * t[i] * t[i]);
            const double l2 = _dot(d1, d1);
            if (l2 > 0) {
                // One Newton-like step moves the parameter by the error projected on the curve's
                // derivative, bringing it nearer to the closest curve point. Clamping keeps it
                // within the curve.
                const double nt = t[i] + _dot(pts[i] - _cubicAt(P, c1, c2, Q, t[i]), d1) / l2;
                if (std::isfinite(nt))
                    t[i] = std::min(1.0, std::max(0.0, nt));
            }
        }
    }
    return false;
}

void ContourApproximatorImpl::emit(std::list<Record>& contour)
{
    if (contour.empty())
        return;
    if (seedIsBackground) {
        contour.front().kind = 1;
        output.splice(output.end(), contour);
    } else {
        // The last record is marked before reversing, so the mark 1 ends up at the front as in the
        // other branch. splice moves the nodes and leaves contour empty.
        contour.back().kind = 1;
        contour.reverse();
        output.splice(output.end(), contour);
    }
}

void ContourApproximatorImpl::makeBezier()
{
    // Runs do not cross the end of the edge list, so the ring is rotated until it starts at a
    // point that is not smooth. The bound ends the search if the whole ring is smooth.
    for (int k = 0; k < pointCount && !edges.empty() && edges.front().start->kind == 4; ++k)
        edges.splice(edges.end(), edges, edges.begin());
    std::list<Record> out;
    out.push_back(_out(*edges.front().start));
    auto E = edges.begin();
    while (E != edges.end()) {
        RecordRef stopAt = records.end();
        std::list<Point> controls;
        auto E3 = E;
        size_t limit = 51;
        // Takes the longest run of up to 51 edges that ends at a corner, extreme, straight edge or
        // stopAt, and tries one curve on it. If the tries run out, controls is empty and the run
        // becomes a single line.
        for (int tries = 0; tries < 200; ++tries) {
            E3 = E;
            size_t count = 1;
            while (count < limit && E3->end->kind == 4 && E3->kind != 5 && std::next(E3) != edges.end()
                   && E3->end != stopAt) {
                ++E3;
                ++count;
            }
            if (E == E3 && E->kind == 5) {
                controls.clear();
                break;
            }
            if (curveMode == 0) {
                controls.clear();
                break;
            }
            RecordRef worst = records.end();
            const bool ok = curveMode == 2 ? mnk2(E, E3, controls, worst) : mnk3(E, E3, controls, worst);
            if (ok)
                break;
            // A failed run is cut at its worst point if that lies inside it, otherwise shortened
            // by one edge. Both fits accept a single edge, so shrinking leads to a result.
            if (worst != records.end() && worst != E3->end) {
                stopAt = worst;
            } else {
                limit = count > 1 ? count - 1 : 1;
                stopAt = records.end();
            }
            controls.clear();
        }
        for (const Point& c : controls)
            out.push_back(Record{c.x, c.y, 14, E->start->ink});
        // The end of the last run is the start of the first edge, so the contour closes by
        // repeating its first point.
        out.push_back(_out(*E3->end));
        E = std::next(E3);
    }
    emit(out);
}

// Draws a lone point as a small closed shape of two curves. In mode 2 the control at x + 2 carries
// the curve out to x + 1; in mode 3 the handles at x + 1 carry it to x + 0.75. Other modes output
// nothing.
void ContourApproximatorImpl::onePoint()
{
    const Record& r = records.front();
    const double x = r.x, y = r.y;
    std::list<Record> out;
    auto on = [&](double px, double py) { out.push_back(Record{px, py, 4, r.ink}); };
    auto off = [&](double px, double py) { out.push_back(Record{px, py, 14, r.ink}); };
    if (curveMode == 2) {
        on(x, y + 1);
        off(x + 2, y);
        on(x, y - 1);
        off(x - 2, y);
        on(x, y + 1);
    } else if (curveMode == 3) {
        on(x, y + 1);
        off(x + 1, y + 1);
        off(x + 1, y - 1);
        on(x, y - 1);
        off(x - 1, y - 1);
        off(x - 1, y + 1);
        on(x, y + 1);
    } else {
        return;
    }
    emit(out);
}

void ContourApproximatorImpl::twoEdges()
{
    Record& P = records.front();
    Record& S = records.back();
    // Smooth ends are required here, as trialCubic refuses an edge between two corners.
    P.kind = S.kind = 4;
    const Point p = _pos(P), s = _pos(S), c = s - p;
    const double l = c.len();
    const Point n = l > 0 ? Point(-c.y, c.x) / l : Point();
    // The apexes lie twice the tolerance off the middle of the segment, one on each side. A
    // quadratic reaches half of that, exactly the tolerance; the cubic, with handles at 0.3,
    // reaches 0.45 of it and so passes the check in trialCubic.
    const Point A1 = p + c / 2 + n * (2 * tolerance), A2 = p + c / 2 - n * (2 * tolerance);
    std::list<Record> out;
    auto off = [&](const Point& q) { out.push_back(Record{q.x, q.y, 14, P.ink}); };
    // One arc from `from` to `to` bulging to the apex.
    auto arc = [&](RecordRef from, RecordRef to, const Point& apex) {
        if (curveMode == 2) {
            off(apex);
        } else if (curveMode == 3) {
            Edge e;
            e.start = from;
            e.end = to;
            e.length = l;
            e.startVector = apex - _pos(*from);
            e.endVector = apex - _pos(*to);
            Point c1, c2;
            if (trialCubic(e, c1, c2, true)) {
                off(c1);
                off(c2);
            }
        }
    };
    out.push_back(P);
    arc(records.begin(), std::prev(records.end()), A1);
    out.push_back(S);
    arc(std::prev(records.end()), records.begin(), A2);
    out.push_back(P);
    emit(out);
}

void ContourApproximatorImpl::curveFitting()
{
    if (records.empty())
        return;
    lineParts();
    // Counted afresh, since lineParts lowers the old value only step by step and stops at 0.
    pointCount = int(records.size());
    if (pointCount == 2) {
        twoEdges();
    } else if (pointCount == 1) {
        onePoint();
    } else {
        cornerPoints();
        lineEdges();
        if (extremes) {
            findExtr();
            espPoint();
        } else {
            // Without extremes a round outline may have no corner at all; this mark gives
            // makeBezier a point where its rotation stops and runs end.
            records.front().kind = 3;
        }
        pointCount = int(records.size());
        if (!edges.empty())
            makeBezier();
        edges.clear();
    }
    records.clear();
}

} // namespace tracer

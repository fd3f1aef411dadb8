// Least-squares cubic fitting of point runs with Newton reparameterisation.
#include "tessaron/pathlib/ApuFit.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"

// Turns runs of points into cubic Bezier segments and appends them to a path. ApuCoalescePoints
// loads its points into the single block held here, marks both ends as corners and calls
// FitPointList, which cuts the list into runs at corners and extrema. FitSegment picks the end
// tangents of a run, settles the short cases itself and otherwise asks IterateBezier for one
// cubic; a rejected fit is cut near its worst point and both parts are fitted in order. That order
// matters because OutputSegment gives the path no start point after the first move. Tangents and
// curve parameters are scratch data in the shared context, overwritten by every fit.
ApuFitPoint* gPointsP = nullptr;

namespace {

constexpr double lim = gAccuracyLimit;

ApuPoint sub(ApuPoint a, ApuPoint b) { return ApuPoint{a.x - b.x, a.y - b.y}; }
ApuPoint add(ApuPoint a, ApuPoint b) { return ApuPoint{a.x + b.x, a.y + b.y}; }
ApuPoint mul(ApuPoint a, double k) { return ApuPoint{a.x * k, a.y * k}; }
double dot(ApuPoint a, ApuPoint b) { return a.x * b.x + a.y * b.y; }
double cross(ApuPoint a, ApuPoint b) { return a.x * b.y - a.y * b.x; }
double len(ApuPoint a) { return std::sqrt(dot(a, a)); }
// A zero vector stays zero instead of dividing by zero, so coincident points give a zero tangent
// that callers can still compute with.
ApuPoint norm(ApuPoint a) {
    const double l = len(a);
    return l > 0 ? mul(a, 1 / l) : ApuPoint{0, 0};
}
// a mirrored in the line of the unit vector b.
ApuPoint mirror(ApuPoint a, ApuPoint b) { return sub(mul(b, 2 * dot(a, b)), a); }

ApuPoint pt(const ApuFitContext* c, int64_t i) { return ApuPoint{c->points[i].x, c->points[i].y}; }
uint64_t fl(const ApuFitContext* c, int64_t i) { return c->points[i].flags; }
// The second modulo is needed because % keeps the sign of i: with n = 5, index -1 gives -1, then
// 4.
int64_t wrap(const ApuFitContext* c, int64_t i) {
    const int64_t n = static_cast<int64_t>(c->count);
    return ((i % n) + n) % n;
}
ApuPoint tan2(const double t[2]) { return ApuPoint{t[0], t[1]}; }
void setTan(double t[2], ApuPoint v) {
    t[0] = v.x;
    t[1] = v.y;
}

ApuPoint bez(const ApuPoint q[4], double u) {
    const double v = 1 - u;
    return add(add(mul(q[0], v * v * v), mul(q[1], 3 * u * v * v)), add(mul(q[2], 3 * u * u * v), mul(q[3], u * u * u)));
}
ApuPoint bez1(const ApuPoint q[4], double u) {
    const double v = 1 - u;
    return add(add(mul(sub(q[1], q[0]), 3 * v * v), mul(sub(q[2], q[1]), 6 * u * v)), mul(sub(q[3], q[2]), 3 * u * u));
}
// Second derivative, which IterateBezier needs for the denominator of its Newton step.
ApuPoint bez2(const ApuPoint q[4], double u) {
    const ApuPoint a = add(sub(q[2], mul(q[1], 2)), q[0]);
    const ApuPoint b = add(sub(q[3], mul(q[2], 2)), q[1]);
    return add(mul(a, 6 * (1 - u)), mul(b, 6 * u));
}

// Forces the slope of a smooth point marked horizontal or vertical exactly onto that axis, so
// sampling noise cannot tilt the tangent there. Horizontal wins if both flags are set.
void adjustForExtremum(const ApuFitContext* c, int64_t i, ApuPoint* v) {
    const uint64_t f = fl(c, i);
    if (!(f & ApuFitSmooth)) return;
    if (f & ApuFitHorizontal)
        v->y = 0;
    else if (f & ApuFitVertical)
        v->x = 0;
}

// Unwrapped end of a run from s to e.
int64_t runEnd(const ApuFitContext* c, int64_t s, int64_t e) {
    return e > s ? e : e + static_cast<int64_t>(c->count);
}

// The point near m (unwrapped, strictly between s and e) that carries a flag of the mask.
int64_t splitNear(const ApuFitContext* c, int64_t s, int64_t eu, int64_t m, uint64_t mask) {
    if (fl(c, wrap(c, m)) & mask) return wrap(c, m);
    for (int64_t k = 1;; ++k) {
        const bool lo = m - k > s, hi = m + k < eu;
        if (!lo && !hi) break;
        if (lo && (fl(c, wrap(c, m - k)) & mask)) return wrap(c, m - k);
        if (hi && (fl(c, wrap(c, m + k)) & mask)) return wrap(c, m + k);
    }
    return wrap(c, m);
}

uint64_t splitMask(const ApuFitContext* c) { return c->curveRecords ? uint64_t(ApuFitNode) : uint64_t(0x85); }

} // namespace

// Only one block exists at a time: a new call releases the previous one, so pointers into it
// become invalid. Null with a count of zero or less leaves the status alone; too many points or a
// failed allocation both set ApuErrTooLarge.
ApuFitPoint* ApuFitAlloc(int64_t count) {
    ApuFitFree();
    if (count > kApuFitMaxPoints) {
        ApuSetStatus(ApuErrTooLarge);
        return nullptr;
    }
    if (count <= 0) return nullptr;
    gPointsP = static_cast<ApuFitPoint*>(ApuMemAlloc(sizeof(ApuFitPoint) * static_cast<size_t>(count)));
    if (!gPointsP) ApuSetStatus(ApuErrTooLarge);
    return gPointsP;
}

void ApuFitFree() {
    ApuMemFree(gPointsP);
    // Cleared so that a second call, or the one at the start of ApuFitAlloc, does not release the
    // same block again.
    gPointsP = nullptr;
}

// Measures the chord to the next flagged point, not merely to the next sample, so unflagged points
// in between do not influence the slope. The result is not normalised; SlopesAtPoint relies on its
// length as a weight.
void SlopeRight(const ApuFitContext* c, int64_t i, ApuPoint* v) {
    const int64_t n = static_cast<int64_t>(c->count);
    *v = ApuPoint{0, 0};
    if (n < 2) return;
    // The last point of an open list has nothing to its right and borrows the left slope.
    // SlopeLeft does the reverse at index 0; with at least two points the two cannot call each
    // other endlessly.
    if (!c->closed && i == n - 1) {
        SlopeLeft(c, i, v);
        return;
    }
    int64_t j = i;
    for (int64_t k = 0; k < n; ++k) {
        j = c->closed ? wrap(c, j + 1) : j + 1;
        // Back at the start after a full lap: no other point is flagged, and the slope comes out
        // as zero.
        if (j == i) break;
        if (fl(c, j) != 0 || (!c->closed && j == n - 1)) break;
    }
    *v = sub(pt(c, j), pt(c, i));
    adjustForExtremum(c, i, v);
}

void SlopeLeft(const ApuFitContext* c, int64_t i, ApuPoint* v) {
    const int64_t n = static_cast<int64_t>(c->count);
    *v = ApuPoint{0, 0};
    if (n < 2) return;
    if (!c->closed && i == 0) {
        SlopeRight(c, i, v);
        return;
    }
    int64_t j = i;
    for (int64_t k = 0; k < n; ++k) {
        j = c->closed ? wrap(c, j - 1) : j - 1;
        if (j == i) break;
        if (fl(c, j) != 0 || (!c->closed && j == 0)) break;
    }
    *v = sub(pt(c, i), pt(c, j));
    adjustForExtremum(c, i, v);
}

// Yields unit tangents that both point away from i into the curve: out towards the following
// points, in back towards the preceding ones. At a smooth point the two are exact opposites, which
// keeps the segments meeting there free of a kink.
void SlopesAtPoint(const ApuFitContext* c, int64_t i, ApuPoint* in, ApuPoint* out) {
    const uint64_t f = fl(c, i);
    ApuPoint r, l;
    SlopeRight(c, i, &r);
    SlopeLeft(c, i, &l);
    const auto pick = [&](ApuPoint first, ApuPoint other) {
        // Adding the raw chords lets the longer one dominate: right (3,0) and left (0,1) give the
        // direction of (3,1).
        if (f & ApuFitSmooth) return add(first, other);
        if (f & ApuFitTangent) return len(other) > len(first) ? other : first;
        return first;
    };
    if (out) *out = norm(pick(r, l));
    if (in) *in = norm(mul(pick(l, r), -1));
}

// Builds a quadratic whose control point h lies twice as far from the chord as m, then raises it
// to a cubic by placing the handles two thirds of the way to h. For (0,0), (1,1), (2,0): d = 1, h
// = (1,2), handles (2/3,4/3) and (4/3,4/3), and the curve peaks at (1,1).
void FitThreePoints(ApuPoint a, ApuPoint m, ApuPoint c, ApuPoint out[4]) {
    const ApuPoint u = norm(sub(c, a));
    const double d = cross(u, sub(m, a));
    ApuPoint h;
    ApuProjectPt(&h, -u.y, u.x, d, m.x, m.y);
    out[0] = a;
    out[3] = c;
    out[1] = add(a, mul(sub(h, a), 2.0 / 3));
    out[2] = add(c, mul(sub(h, c), 2.0 / 3));
}

void OutputSegment(ApuFitContext* c, const ApuPoint q[4]) {
    if (c->moveFirst) {
        ApuMoveTo(c->path, q[0].x, q[0].y);
        c->moveFirst = 0;
    }
    const ApuPoint ch = sub(q[3], q[0]);
    // The cross products below equal distance from the chord times chord length, so the limit is
    // scaled by that length instead of dividing. With tolerance 1 and a chord of 50, handles
    // within 0.1 of the chord line give a line.
    const double e = len(ch) * std::max(lim, c->tolerance / 10);
    if (std::fabs(cross(sub(q[1], q[0]), ch)) <= e && std::fabs(cross(sub(q[2], q[0]), ch)) <= e)
        ApuLineTo(c->path, q[3].x, q[3].y);
    else
        ApuCurveTo(c->path, q[1].x, q[1].y, q[2].x, q[2].y, q[3].x, q[3].y);
}

// Fits one cubic to the n points from s to e, with end points and tangent directions fixed and
// only the two handle lengths free. Needs n of at least 2 and both tangents set in the context. On
// false, Q holds the last cubic tried and worst the point where the caller should cut.
bool IterateBezier(ApuFitContext* c, int64_t s, int64_t e, int64_t n, ApuPoint Q[4], int64_t* worst, double* error) {
    const double t = c->tolerance;
    std::vector<int64_t> idx(static_cast<size_t>(std::max<int64_t>(n, 2)));
    for (int64_t k = 0; k < n; ++k)
        idx[k] = wrap(c, s + k);
    idx[n - 1] = e;
    ApuFitPoint* P = c->points;
    P[idx[0]].param = 0;
    double L = 0;
    // Starting parameters follow the distance travelled: points (0,0), (3,0), (3,1) have L = 4 and
    // get 0, 0.75 and 1.
    for (int64_t k = 1; k < n; ++k) {
        L += len(sub(pt(c, idx[k]), pt(c, idx[k - 1])));
        P[idx[k]].param = L;
    }
    const ApuPoint A = pt(c, s), C = pt(c, e);
    Q[0] = A;
    Q[3] = C;
    *worst = wrap(c, (s + runEnd(c, s, e) + 1) / 2);
    if (!(L > 0)) {
        // All points coincide: nothing to fit but the point itself.
        Q[1] = Q[2] = A;
        if (error) *error = 0;
        return true;
    }
    for (int64_t k = 1; k < n; ++k)
        P[idx[k]].param /= L;
    // Handles may not grow longer than the run itself, which prevents loops and far overshoots
    // from a badly conditioned solve.
    c->maxHandle = std::min(c->spanLimit, L);
    const ApuPoint t1 = tan2(c->startTangent), t2 = tan2(c->endTangent);
    double Eprev = std::max(2 * t, L / 8), B = Eprev;
    for (int j = 0; j <= 14; ++j) {
        // From the second pass on, one Newton step moves each inner parameter towards the nearest
        // point of the current curve. The first pass must skip this, as Q has no handles yet.
        if (j >= 1 && n >= 3) {
            for (int64_t k = 1; k + 1 < n; ++k) {
                ApuFitPoint& p = P[idx[k]];
                const double u = p.param;
                const ApuPoint D = sub(bez(Q, u), ApuPoint{p.x, p.y});
                const ApuPoint d1 = bez1(Q, u), d2 = bez2(Q, u);
                const double num = dot(D, d1), den = dot(d1, d1) + dot(D, d2);
                // Rejects steps of a full parameter unit or more; written negated, it also catches
                // a zero denominator and NaN.
                if (!(std::fabs(num) < std::fabs(den))) return false;
                const double u2 = u - num / den;
                if (u2 < -0.002 || u2 > 1.002) return false;
                p.param = std::min(1.0, std::max(0.0, u2));
            }
        }
        // Normal equations of the least-squares problem for the two handle lengths. R is what
        // remains of a point after the share of the fixed ends is removed.
        double C11 = 0, C12 = 0, C22 = 0, X1 = 0, X2 = 0;
        for (int64_t k = 1; k + 1 < n; ++k) {
            const ApuFitPoint& p = P[idx[k]];
            const double u = p.param, v = 1 - u;
            const double B1 = 3 * u * v * v, B2 = 3 * u * u * v;
            const ApuPoint A1 = mul(t1, B1), A2 = mul(t2, B2);
            const ApuPoint R = sub(ApuPoint{p.x, p.y}, add(mul(A, v * v * v + B1), mul(C, B2 + u * u * u)));
            C11 += dot(A1, A1);
            C12 += dot(A1, A2);
            C22 += dot(A2, A2);
            X1 += dot(A1, R);
            X2 += dot(A2, R);
        }
        const double det = C11 * C22 - C12 * C12;
        double a1, a2;
        // Nearly parallel tangents or too few inner points leave the system without a unique
        // solution.
        if (std::fabs(det) < 1e-11) {
            a1 = a2 = c->maxHandle;
        } else {
            a1 = (X1 * C22 - C12 * X2) / det;
            a2 = (C11 * X2 - C12 * X1) / det;
        }
        for (double* a : {&a1, &a2}) {
            // Tiny values are snapped to zero first, so a rounding error just below zero does not
            // trigger the fallback for negative handles.
            if (std::fabs(*a) < lim) *a = 0;
            if (*a > c->maxHandle) *a = c->maxHandle;
        }
        if (a1 < 0 || a2 < 0) a1 = a2 = len(sub(A, C)) / 3;
        ApuProjectPt(&Q[1], t1.x, t1.y, a1, A.x, A.y);
        ApuProjectPt(&Q[2], t2.x, t2.y, a2, C.x, C.y);
        double E = 0;
        for (int64_t k = 1; k + 1 < n; ++k) {
            const ApuFitPoint& p = P[idx[k]];
            const double dist = len(sub(bez(Q, p.param), ApuPoint{p.x, p.y}));
            if (dist > E) {
                E = dist;
                *worst = idx[k];
            }
        }
        if (error) *error = E;
        if (E <= t / 10) return true;
        // Continues while the error falls by more than a tenth per pass. Once progress stalls, a
        // fit within tolerance is accepted, and otherwise the bound B tightens. With t = 1 and L =
        // 40, B starts at 5; errors 4 then 3.8 stall and lower B to 3, so a following 3.5 is
        // rejected.
        if (E < 0.9 * Eprev && j < 14) {
            Eprev = E;
            continue;
        }
        if (E <= t) return true;
        if (E > B) return false;
        B = std::min((4 * t + B) / 3, E);
        Eprev = E;
    }
    return false;
}

// The first part of a cut is handled by recursion and the second by looping or a second call, so
// output stays in path order. Any error status ends the work quietly, leaving the segments already
// emitted in the path.
void FitSegment(ApuFitContext* c, int64_t s, int64_t e) {
    const int64_t count = static_cast<int64_t>(c->count);
    int64_t n = 0;
    for (;;) {
        if (apuErrorStatus) return;
        int64_t steps = e - s;
        if (e <= s) steps += count;
        bool split;
        if (s == e) {
            split = (fl(c, e) & ApuFitSmooth) || steps > 1000;
            // A full lap counts its shared start and end point twice.
            n = count + 1;
        } else {
            split = steps >= 1001;
            n = steps + 1;
        }
        if (!split) break;
        const int64_t eu = runEnd(c, s, e);
        const int64_t m = splitNear(c, s, eu, (s + eu + 1) / 2, splitMask(c));
        if (m == s || m == e) break;
        FitSegment(c, s, m);
        s = m;
    }
    if (n < 2 || apuErrorStatus) return;

    ApuPoint st, en;
    SlopesAtPoint(c, s, nullptr, &st);
    SlopesAtPoint(c, e, &en, nullptr);
    setTan(c->startTangent, st);
    setTan(c->endTangent, en);
    const ApuPoint Ps = pt(c, s), Pe = pt(c, e);
    ApuPoint Q[4];

    if (n == 2) {
        Q[0] = Ps;
        Q[3] = Pe;
        // Two neighbours without a smooth end are joined by a straight line.
        if (!(fl(c, s) & ApuFitSmooth) && !(fl(c, e) & ApuFitSmooth)) {
            Q[1] = Q[2] = Pe;
        } else {
            // A corner has no tangent of its own here, so it takes the other end's tangent
            // mirrored in the chord, giving a symmetric arc. With st = (1,0) and en = (-0.8,0.6),
            // st becomes (0.8,0.6).
            if (fl(c, s) & ApuFitCorner)
                st = mirror(mul(en, -1), st);
            else if (fl(c, e) & ApuFitCorner)
                en = mirror(mul(st, -1), en);
            setTan(c->startTangent, st);
            setTan(c->endTangent, en);
            const double h = 0.39 * len(sub(Pe, Ps));
            Q[1] = add(Ps, mul(st, h));
            Q[2] = add(Pe, mul(en, h));
        }
        OutputSegment(c, Q);
        return;
    }
    if ((n == 3 || n == 4) && (fl(c, s) & ApuFitCorner) && (fl(c, e) & ApuFitCorner)) {
        const ApuPoint u = norm(sub(Pe, Ps));
        bool straight = true;
        // Inner points within half the tolerance of the chord count as noise on a straight edge.
        for (int64_t k = 1; k + 1 < n; ++k)
            straight &= std::fabs(cross(u, sub(pt(c, wrap(c, s + k)), Ps))) <= c->tolerance / 2;
        if (straight) {
            Q[0] = Ps;
            Q[1] = Q[2] = Q[3] = Pe;
            OutputSegment(c, Q);
            return;
        }
        if (n == 3) {
            FitThreePoints(Ps, pt(c, wrap(c, s + 1)), Pe, Q);
            OutputSegment(c, Q);
            return;
        }
    }
    const int64_t eu = runEnd(c, s, e);
    // The same mirroring for longer runs: the tangent at the first marked inner point shapes a
    // corner start, and the one at the last shapes a corner end. Without such a point the chord
    // directions stay.
    if (fl(c, s) & ApuFitCorner || fl(c, e) & ApuFitCorner) {
        int64_t i = -1, j = -1;
        for (int64_t k = s + 1; k < eu; ++k)
            if (fl(c, wrap(c, k)) & 0x07) {
                if (i < 0) i = wrap(c, k);
                j = wrap(c, k);
            }
        if (i >= 0) {
            if (fl(c, s) & ApuFitCorner) {
                ApuPoint inI;
                SlopesAtPoint(c, i, &inI, nullptr);
                st = norm(mirror(mul(inI, -1), st));
                setTan(c->startTangent, st);
            }
            if (fl(c, e) & ApuFitCorner) {
                ApuPoint outJ;
                SlopesAtPoint(c, j, nullptr, &outJ);
                en = norm(mirror(mul(outJ, -1), en));
                setTan(c->endTangent, en);
            }
        }
    }
    int64_t w = 0;
    if (IterateBezier(c, s, e, n, Q, &w)) {
        OutputSegment(c, Q);
        return;
    }
    c->changed = 1;
    // Unwrap the worst point into the run.
    int64_t wu = w;
    while (wu <= s) wu += count;
    // With 10 points, s = 8 and eu = 13, a worst index of 1 unwraps to 11 and is kept; anything
    // outside the run falls back to its middle.
    if (wu >= eu) wu = (s + eu + 1) / 2;
    w = splitNear(c, s, eu, wu, splitMask(c));
    // Cutting at an end would recurse on the same run forever, so the last cubic is emitted
    // although it missed the tolerance.
    if (w == s || w == e) {
        OutputSegment(c, Q);
        return;
    }
    FitSegment(c, s, w);
    FitSegment(c, w, e);
}

void FitPointList(ApuFitContext* c, uint8_t moveFirst) {
    c->moveFirst = moveFirst;
    const int64_t n = static_cast<int64_t>(c->count);
    if (n < 2) return;
    const auto isBreak = [&](int64_t i) { return (fl(c, i) & (ApuFitCorner | ApuFitExtremum)) != 0; };
    if (!c->closed) {
        int64_t cur = 0;
        while (cur < n - 1 && !apuErrorStatus) {
            int64_t j = cur + 1;
            while (j < n - 1 && !isBreak(j))
                ++j;
            FitSegment(c, cur, j);
            cur = j;
        }
        return;
    }
    // A closed list starts at its first break so that no run passes over one. Without breaks it
    // starts at 0 and the single run is a full lap, with s equal to e.
    int64_t start = 0;
    for (int64_t i = 0; i < n; ++i)
        if (isBreak(i)) {
            start = i;
            break;
        }
    int64_t cur = start;
    // The test comes last because cur equals start on entry as well.
    do {
        int64_t j = wrap(c, cur + 1);
        while (j != start && !isBreak(j))
            j = wrap(c, j + 1);
        FitSegment(c, cur, j);
        cur = j;
    } while (cur != start && !apuErrorStatus);
}

void ApuCoalescePoints(ApuCPath* path, const ApuPoint* pts, int16_t count, uint8_t moveFirst, double tol) {
    if (count < 2 || !pts) return;
    ApuFitPoint* block = ApuFitAlloc(count);
    // A status left by an earlier call also stops the work here, so the fresh block has to be
    // released.
    if (apuErrorStatus || !block) {
        ApuFitFree();
        return;
    }
    ApuFitContext c{};
    c.path = path;
    c.points = block;
    c.capacity = c.count = static_cast<uint64_t>(count);
    ApuRect box = ApuEmptyRect();
    for (int i = 0; i < count; ++i) {
        // Only the two ends become corners and no extrema are marked, so FitPointList sees the
        // whole list as one run.
        block[i] = ApuFitPoint{pts[i].x, pts[i].y, 0, ApuFitSmooth};
        ApuRectAddPoint(box, pts[i]);
    }
    block[0].flags = ApuFitCorner;
    block[count - 1].flags = ApuFitCorner;
    const double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
    const double diag = std::sqrt(w * w + h * h);
    c.spanLimit = 2 * diag;
    // The tolerance is capped by the size of the shape, so that small shapes are not flattened: a
    // 30 by 40 box has a diagonal of 50, allowing at most 12.5.
    c.tolerance = tol < 0 ? 0 : std::min(diag / 4, tol);
    c.flatLimit[0] = w / 10;
    c.flatLimit[1] = h / 10;
    c.closed = 0;
    FitPointList(&c, moveFirst);
    ApuFitFree();
}

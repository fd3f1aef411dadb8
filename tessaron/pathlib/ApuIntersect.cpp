// Crossings of two cubics: Newton's method, a subdivision search and the end-on-curve checks.
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuPointMath.h"

#include <algorithm>
#include <cmath>

namespace {

using apumath::sub;
using apumath::lerp;
using apumath::cubicBox;

constexpr double lim = gAccuracyLimit;

// Statics of the subdivision search; process-wide like the rest of the library (one thread at a time).
int16_t endFlag = 0;
// Scratch for the side tests in searchStep; it is set before each use there and carries nothing
// between calls.
int16_t flag1 = 0;
// Work done by the current top-level subdivision search. Curves that run along each other keep
// overlapping at every level, so the search is capped and gives up as "no crossing" when it runs out.
long searchBudget = 0;
// Each searchStep call spends one unit, even when its boxes turn out not to overlap.
constexpr long kSearchBudget = 200000;
// The parameter interval halves at every level, so past this depth it is narrower than a double
// resolves around the middle of the curve, and a piece of any curve spanning less than 1e16 units
// has long since shrunk under the accuracy limit. Only huge coordinates get this far: there the
// pieces stop shrinking (one step of a double is wider than the limit) and the search would
// recurse until the stack ran out, the work budget allowing far more levels than a stack holds.
constexpr int16_t kMaxSearchDepth = 64;

// 1 means v is clockwise from u with y upward; the wedge tests below depend on this orientation.
int XP(ApuPoint u, ApuPoint v) {
    return ApuXPSign(u.x, u.y, v.x, v.y);
}

// Boxes that merely touch count as overlapping, so crossings on a shared border are not lost.
bool boxesOverlap(const ApuPoint a[4], const ApuPoint b[4]) {
    double ax0, ay0, ax1, ay1, bx0, by0, bx1, by1;
    cubicBox(a, ax0, ay0, ax1, ay1);
    cubicBox(b, bx0, by0, bx1, by1);
    return !(ax0 > bx1 || bx0 > ax1 || ay0 > by1 || by0 > ay1);
}

// Starts ApuPointOnCurve on the whole curve without altering c. Points at the curve's own ends
// give false, and out is written only on a hit.
bool onCurve(const ApuPoint c[4], ApuPoint x, ApuCurvePiece* out) {
    ApuCurvePiece pc;
    std::copy(c, c + 4, pc.p);
    pc.t0 = 0;
    pc.t1 = 1;
    if (!ApuPointOnCurve(&pc, 0, x.x, x.y)) return false;
    if (out) *out = pc;
    return true;
}

double poly3(const double* c, double t) {
    return ((c[0] * t + c[1]) * t + c[2]) * t + c[3];
}
double poly2(const double* c, double t) {
    return (c[0] * t + c[1]) * t + c[2];
}

// Both parameters must be on their curves and at least one away from the ends. Thus s = 0 with t =
// 0.5 is accepted, an end resting on the other curve, while s = 0 with t = 1 is just two ends
// meeting.
bool accepted(double s, double t) {
    const auto in01 = [](double v) { return v >= 0 && v <= 1; };
    const auto inner = [](double v) { return v > 0.002 && v < 0.998; };
    return in01(s) && in01(t) && (inner(s) || inner(t));
}

void collapse(ApuPoint c[4], ApuPoint x) {
    c[0] = c[1] = c[2] = c[3] = x;
}

bool searchStep(ApuCurvePiece* p1, ApuCurvePiece* p2, int16_t depth);

} // namespace

// Splits at the parameter of the cubic polynomial, the one NewtonIter solves for. ApuBezDivide
// would treat t as a linear fraction on lines and cut them in another place.
void ApuBezDivideForNewton(const ApuPoint c[4], ApuPoint left[4], ApuPoint right[4], double t) {
    const bool workLine = ApuSamePoint(c[0], c[1]) && ApuSamePoint(c[2], c[3]);
    const ApuPoint l1 = lerp(c[0], c[1], t);
    const ApuPoint r2 = lerp(c[2], c[3], t);
    const ApuPoint H = lerp(c[1], c[2], t);
    const ApuPoint l2 = lerp(l1, H, t);
    const ApuPoint r1 = lerp(H, r2, t);
    const ApuPoint M = lerp(l2, r1, t);
    left[0] = c[0];
    left[1] = l1;
    left[2] = l2;
    left[3] = M;
    right[0] = M;
    right[1] = r1;
    right[2] = r2;
    right[3] = c[3];
    // Interpolation pulls the handles of a line off its ends; putting them back keeps both halves
    // in the form that marks a line.
    if (workLine) {
        left[1] = left[0];
        left[2] = left[3];
        right[1] = right[0];
        right[2] = right[3];
    }
}

// True when p is strictly inside the wedge swept clockwise from a to b. Directions along either
// edge, and a zero p, are outside.
bool IsBetween(ApuPoint a, ApuPoint b, ApuPoint p) {
    return XP(a, p) == 1 && XP(b, p) == -1;
}

// Tells whether B may enter the wedge that A fills as seen from the shared end S. True is the
// cautious answer and means the curves may meet again.
bool CurveContains(const ApuPoint A[4], const ApuPoint B[4], ApuPoint S) {
    const ApuPoint E = ApuSamePoint(A[0], S) ? A[3] : A[0];
    if (onCurve(B, E, nullptr)) return true;
    const ApuPoint e = sub(E, S);
    // A handle lying on S has no direction, so the chord stands in for it.
    const ApuPoint u1 = ApuSamePoint(A[1], S) ? e : sub(A[1], S);
    const ApuPoint u2 = ApuSamePoint(A[2], S) ? e : sub(A[2], S);
    const int w = XP(e, u1), v = XP(e, u2);
    // With both handles along the chord A is straight and has no wedge to enter.
    if (w == 0 && v == 0) return false;
    ApuPoint wa, wb;
    // With both handles on one side the wedge runs from the chord to the outermost handle;
    // otherwise the two handles are its edges. Either way wa is the counterclockwise edge, as
    // IsBetween requires.
    if (w == v) {
        const bool u2MoreCw = XP(u1, u2) == 1;
        const ApuPoint moreCw = u2MoreCw ? u2 : u1;
        const ApuPoint moreCcw = u2MoreCw ? u1 : u2;
        if (w == 1) {
            wa = e;
            wb = moreCw;
        } else {
            wa = moreCcw;
            wb = e;
        }
    } else if (w == 1 || (w == 0 && v == -1)) {
        wa = u2;
        wb = u1;
    } else {
        wa = u1;
        wb = u2;
    }
    // A wedge of half a turn or more cannot be tested with two sign checks, so it counts as
    // containing B.
    if (XP(wa, wb) != 1) return true;
    for (int i : {0, 3, 2, 1})
        if (IsBetween(wa, wb, sub(B[i], S))) return true;
    return false;
}

// Recognises neighbours that share an end and stay apart otherwise, which spares
// ApuFindCurveIntersection the search. False only means that this was not established.
bool ApuCurvesOnlyTouch(const ApuPoint c[4], const ApuPoint e[4]) {
    ApuPoint S;
    if (ApuSamePoint(c[0], e[0]) || ApuSamePoint(c[0], e[3]))
        S = c[0];
    else if (ApuSamePoint(c[3], e[0]) || ApuSamePoint(c[3], e[3]))
        S = c[3];
    else
        return false;
    // A handle pointing backward could take the curve out of the wedge seen from S, so the wedge
    // test is not used then.
    if (!ApuBCPSBetweenPoints(c) || !ApuBCPSBetweenPoints(e)) return false;
    return !CurveContains(c, e, S) && !CurveContains(e, c, S);
}

// Solves curve1(S) = curve2(T) from the given start. Arrays hold the first curve's coefficients
// followed by the second's, four each for cx and cy and three each for dx and dy. The results are
// set only on success and may lie a little outside 0 to 1, so callers check them.
bool NewtonIter(const double cx[8], const double cy[8], const double dx[6], const double dy[6], double* s,
                double* t, double s0, double t0) {
    double S = s0, T = t0;
    for (int it = 0; it < 18; ++it) {
        for (double* v : {&S, &T}) {
            // The first three rounds pull a runaway parameter back near the end it passed; after
            // that leaving the range counts as failure.
            if (*v > 1.1 || *v < -0.1) {
                if (it >= 3) return false;
                *v = *v > 1.1 ? 0.9 : 0.1;
            }
        }
        const double x1d = poly2(dx, S), y1d = poly2(dy, S);
        const double x2d = poly2(dx + 3, T), y2d = poly2(dy + 3, T);
        const double det = y1d * x2d - x1d * y2d;
        // Nearly parallel tangents make the step unreliable. The comparison includes equality, so
        // a zero determinant stops here too and never becomes a divisor.
        if (std::fabs(x1d * y2d) / 10000 >= std::fabs(det)) return false;
        const double ex = poly3(cx, S) - poly3(cx + 4, T);
        const double ey = poly3(cy, S) - poly3(cy + 4, T);
        const double ds = (x2d * ey - y2d * ex) / det;
        const double dt = (x1d * ey - y1d * ex) / det;
        S -= ds;
        T -= dt;
        if (!std::isfinite(S) || !std::isfinite(T)) return false;
        if (std::fabs(ds) < 5e-5 && std::fabs(dt) < 5e-5) {
            *s = S;
            *t = T;
            return true;
        }
    }
    return false;
}

namespace {

// Halves both curves and follows overlapping pairs until the pieces are tiny. On success p1 and p2
// are narrowed to the pieces found; on failure they keep their values. It relies on endFlag and
// searchBudget having been set by FindSecondSect at depth 0.
bool searchStep(ApuCurvePiece* p1, ApuCurvePiece* p2, int16_t depth) {
    if (--searchBudget < 0 || depth > kMaxSearchDepth) return false;
    if (!boxesOverlap(p1->p, p2->p)) return false;
    const int f = endFlag;
    // Where two ends already meet, pairs right beside that meeting would be found again and again,
    // so they are dropped.
    if (((f & 1) && p1->t1 < 0.002 && p2->t1 < 0.002) || ((f & 2) && p1->t1 < 0.002 && p2->t0 > 0.998) ||
        ((f & 4) && p1->t0 > 0.998 && p2->t1 < 0.002) || ((f & 8) && p1->t0 > 0.998 && p2->t0 > 0.998))
        return false;
    const auto shortChord = [](const ApuCurvePiece* p) {
        return std::fabs(p->p[0].x - p->p[3].x) < lim && std::fabs(p->p[0].y - p->p[3].y) < lim;
    };
    if (p1->t0 == p1->t1 || (shortChord(p1) && shortChord(p2))) {
        // At the smallest size, pieces still reaching a shared end are the known meeting and not a
        // new crossing.
        if (((f & 1) && (p1->t0 == 0 || p2->t0 == 0)) || ((f & 2) && (p1->t0 == 0 || p2->t1 == 1)) ||
            ((f & 4) && (p1->t1 == 1 || p2->t0 == 0)) || ((f & 8) && (p1->t1 == 1 || p2->t1 == 1)))
            return false;
        // Tiny pieces are compared by their chords. They count as crossing when the ends of one
        // lie on different sides of the other's chord, or a start lies on its line.
        const ApuPoint d1 = sub(p1->p[3], p1->p[0]);
        flag1 = static_cast<int16_t>(XP(d1, sub(p2->p[0], p1->p[0])));
        if (flag1 == 0 || flag1 != XP(d1, sub(p2->p[3], p1->p[0]))) return true;
        const ApuPoint d2 = sub(p2->p[3], p2->p[0]);
        flag1 = static_cast<int16_t>(XP(d2, sub(p1->p[0], p2->p[0])));
        if (flag1 == 0) return true;
        return flag1 != XP(d2, sub(p1->p[3], p2->p[0]));
    }
    ApuCurvePiece a[2], b[2];
    ApuBezDivide(p1->p, a[0].p, a[1].p, 0.5);
    ApuBezDivide(p2->p, b[0].p, b[1].p, 0.5);
    const double m1 = (p1->t0 + p1->t1) / 2, m2 = (p2->t0 + p2->t1) / 2;
    a[0].t0 = p1->t0;
    a[0].t1 = m1;
    a[1].t0 = m1;
    a[1].t1 = p1->t1;
    b[0].t0 = p2->t0;
    b[0].t1 = m2;
    b[1].t0 = m2;
    b[1].t1 = p2->t1;
    // The first half of p1 is searched completely before the second, so with several crossings the
    // earlier part of p1 has precedence.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j) {
            ApuCurvePiece x = a[i], y = b[j];
            if (searchStep(&x, &y, static_cast<int16_t>(depth + 1))) {
                *p1 = x;
                *p2 = y;
                return true;
            }
        }
    return false;
}

} // namespace

// Top-level entry of the search. Depth 0 resets the budget and records which ends meet; any other
// depth continues with the present state.
bool FindSecondSect(ApuCurvePiece* p1, ApuCurvePiece* p2, int16_t depth) {
    if (depth != 0) return searchStep(p1, p2, depth);
    searchBudget = kSearchBudget;
    const double d = 3 * lim;
    // The bits name the meeting ends of p1 and p2: 1 start and start, 2 start and end, 4 end and
    // start, 8 end and end.
    endFlag = static_cast<int16_t>(
        (ApuAgree(p1->p[0], p2->p[0], d) ? 1 : 0) | (ApuAgree(p1->p[0], p2->p[3], d) ? 2 : 0) |
        (ApuAgree(p1->p[3], p2->p[0], d) ? 4 : 0) | (ApuAgree(p1->p[3], p2->p[3], d) ? 8 : 0));
    const int f = endFlag;
    // Here one end meets both ends of the other curve, or both ends meet the same one, and the
    // search gives up.
    if (((f & 3) == 3) || ((f & 12) == 12) || ((f & 5) == 5) || ((f & 10) == 10)) return false;
    // One end is shared and the opposite end lies on the other curve, so that end is the answer.
    // ApuPointOnCurve has already narrowed the other piece to its position; the next three cases
    // do the same for the other ends.
    if ((f & 3) && ApuPointOnCurve(p2, 0, p1->p[3].x, p1->p[3].y)) {
        p1->t0 = p1->t1 = 1;
        return true;
    }
    if ((f & 12) && ApuPointOnCurve(p2, 0, p1->p[0].x, p1->p[0].y)) {
        p1->t0 = p1->t1 = 0;
        return true;
    }
    if ((f & 5) && ApuPointOnCurve(p1, 0, p2->p[3].x, p2->p[3].y)) {
        p2->t0 = p2->t1 = 1;
        return true;
    }
    if ((f & 10) && ApuPointOnCurve(p1, 0, p2->p[0].x, p2->p[0].y)) {
        p2->t0 = p2->t1 = 0;
        return true;
    }
    return searchStep(p1, p2, 0);
}

// Finds one crossing and returns 1 with both curves split there, all four halves meeting in one
// point. On 0 the output arrays may already have been written and must not be used. Both inputs
// may have their line handles rearranged.
int ApuFindCurveIntersection(ApuPoint c1[4], ApuPoint c2[4], ApuPoint L1[4], ApuPoint R1[4], ApuPoint L2[4],
                             ApuPoint R2[4]) {
    // NaN escapes every box test, so a non-finite curve would be searched to the depth limit for nothing.
    for (const ApuPoint* c : {c1, c2})
        for (int i = 0; i < 4; ++i)
            if (!std::isfinite(c[i].x) || !std::isfinite(c[i].y)) return 0;
    if (!boxesOverlap(c1, c2)) return 0;
    ApuFixForLine(c1);
    ApuFixForLine(c2);
    if (ApuCurvesEqual(c1, c2) || ApuCurvesOnlyTouch(c1, c2)) return 0;
    ApuCurvePiece p1, p2;
    std::copy(c1, c1 + 4, p1.p);
    std::copy(c2, c2 + 4, p2.p);
    p1.t0 = p2.t0 = 0;
    p1.t1 = p2.t1 = 1;
    double cx[8], cy[8], dx[6], dy[6];
    ApuCoefficient(c1, cx, cy);
    ApuCoefficient(c2, cx + 4, cy + 4);
    ApuDerivative(cx, dx);
    ApuDerivative(cx + 4, dx + 3);
    ApuDerivative(cy, dy);
    ApuDerivative(cy + 4, dy + 3);

    bool byNewton = false;
    double s = -1, t = -1;
    // Newton from the middle is the cheap attempt; the subdivision search follows only if it gives
    // nothing acceptable.
    if (NewtonIter(cx, cy, dx, dy, &s, &t, 0.5, 0.5)) {
        if (s < 0 || s > 1 || t < 0 || t > 1) {
            // A solution beyond an end is retried from just inside that end: s = 1.04 restarts at
            // 0.95.
            const auto clamp = [](double v) { return v < 0 ? 0.05 : (v > 1 ? 0.95 : v); };
            if (!NewtonIter(cx, cy, dx, dy, &s, &t, clamp(s), clamp(t))) s = t = -1;
        }
        if (accepted(s, t)) {
            p1.t0 = p1.t1 = s;
            p2.t0 = p2.t1 = t;
            byNewton = true;
        }
    } else {
        s = t = -1;
    }
    if (!byNewton) {
        if (!FindSecondSect(&p1, &p2, 0)) return 0;
        double s2, t2;
        // The piece found by the search is a good start for Newton, which refines it. If that
        // fails, the middle of the found interval is used for the split.
        if (NewtonIter(cx, cy, dx, dy, &s2, &t2, (p1.t0 + p1.t1) / 2, (p2.t0 + p2.t1) / 2)) {
            // Brings tiny overshoots back to the end, so that -0.00005 becomes 0 and is not
            // rejected as off the curve.
            const auto snap = [](double v) {
                if (v > -1e-4 && v < 0) return 0.0;
                if (v > 1 && v < 1 + 1e-4) return 1.0;
                return v;
            };
            s2 = snap(s2);
            t2 = snap(t2);
            if (accepted(s2, t2)) {
                s = s2;
                t = t2;
                p1.t0 = p1.t1 = s;
                p2.t0 = p2.t1 = t;
                byNewton = true;
            }
        }
    }

    bool endHit = false;
    ApuCurvePiece np;
    // An end lying on the other curve overrides the result so far, so the split uses that end
    // exactly. The first of the four ends that fits is taken.
    if (onCurve(c2, c1[0], &np)) {
        p1.t0 = p1.t1 = 0;
        p2 = np;
        endHit = true;
    } else if (onCurve(c2, c1[3], &np)) {
        p1.t0 = p1.t1 = 1;
        p2 = np;
        endHit = true;
    } else if (onCurve(c1, c2[0], &np)) {
        p2.t0 = p2.t1 = 0;
        p1 = np;
        endHit = true;
    } else if (onCurve(c1, c2[3], &np)) {
        p2.t0 = p2.t1 = 1;
        p1 = np;
        endHit = true;
    }

    // The split must match the source of the parameters: those from the search or an end hit
    // belong to ApuBezDivide, those from Newton to the polynomial. On lines the two differ.
    if (endHit || !byNewton) {
        ApuBezDivide(c1, L1, R1, (p1.t0 + p1.t1) / 2);
        ApuBezDivide(c2, L2, R2, (p2.t0 + p2.t1) / 2);
    } else {
        ApuBezDivideForNewton(c1, L1, R1, s);
        ApuBezDivideForNewton(c2, L2, R2, t);
    }

    const double d = 3 * lim;
    // A split point this close to an end is treated as that end. If the other curve is at an end
    // as well, the curves just meet and nothing is to be split.
    if (ApuAgree(L1[3], c1[0], d) || ApuAgree(L1[3], c1[3], d)) {
        const double v = ApuAgree(L1[3], c1[0], d) ? 0 : 1;
        p1.t0 = p1.t1 = v;
        if (p2.t0 == 0 || p2.t1 == 1) return 0;
    }
    if (ApuAgree(L2[3], c2[3], d) || ApuAgree(L2[3], c2[0], d)) {
        const double v = ApuAgree(L2[3], c2[3], d) ? 1 : 0;
        p2.t0 = p2.t1 = v;
        if (p1.t0 == 0 || p1.t1 == 1) return 0;
    }

    ApuPoint X;
    // At an end its exact coordinates become the common point, and the half without length
    // collapses onto it.
    if (p1.t0 == 0) {
        X = L1[0];
        collapse(L1, X);
    } else if (p1.t1 == 1) {
        X = R1[3];
        collapse(R1, X);
    } else if (p2.t0 == 0) {
        X = L2[0];
        collapse(L2, X);
    } else if (p2.t1 == 1) {
        X = R2[3];
        collapse(R2, X);
    } else {
        X = ApuPoint{(L1[3].x + L2[3].x) / 2, (L1[3].y + L2[3].y) / 2};
        for (double* v : {&X.x, &X.y}) {
            // Snaps to the nearest multiple of 0.001, for instance 12.3456 to 12.346, but only
            // when that moves the coordinate by no more than the limit.
            const double r = std::floor(*v / 0.001 + 0.5) * 0.001;
            if (std::fabs(r - *v) <= lim) *v = r;
        }
    }
    // Moving the handle along with the end keeps the tangent at the join.
    const auto moveEnd = [&](ApuPoint c[4]) {
        const ApuPoint o = sub(X, c[3]);
        c[2].x += o.x;
        c[2].y += o.y;
        c[3] = X;
    };
    const auto moveStart = [&](ApuPoint c[4]) {
        const ApuPoint o = sub(X, c[0]);
        c[1].x += o.x;
        c[1].y += o.y;
        c[0] = X;
    };
    moveEnd(L1);
    moveEnd(L2);
    moveStart(R1);
    moveStart(R2);
    return 1;
}

namespace {

// Records link forward only, so this walks from the start. It returns null when r is the first
// record.
ApuCurve* recordBefore(ApuSimplePath* s, ApuCurve* r) {
    ApuCurve* p = nullptr;
    for (ApuCurve* c = s->first; c && c != r; c = c->next)
        p = c;
    return p;
}

// r keeps the left half and a new record after it takes the right half. Nothing has been changed
// when the allocation fails and null is returned. The sub-path's bounding box is not updated here.
ApuCurve* splitRecord(ApuSimplePath* s, ApuCurve* r, const ApuPoint left[4], const ApuPoint right[4],
                      double t) {
    auto* n = static_cast<ApuCurve*>(ApuMemAlloc(sizeof(ApuCurve)));
    if (!n || apuErrorStatus) {
        ApuMemFree(n);
        return nullptr;
    }
    *n = *r;
    n->c1 = right[1];
    n->c2 = right[2];
    n->end = right[3];
    r->c1 = left[1];
    r->c2 = left[2];
    r->end = left[3];
    r->next = n;
    // The new end inside the segment gets a width and balance between those at its two ends.
    // Widths 2 before and 6 at r with t = 0.25 give 6 * 0.25 + 2 * 0.75 = 3. A zero width before
    // is taken over unchanged.
    if (r->width != 0) {
        const ApuCurve* p = recordBefore(s, r);
        if (!p) p = r;
        if (p->width == 0) {
            r->width = p->width;
            r->balance = p->balance;
        } else {
            r->width = r->width * t + p->width * (1 - t);
            r->balance = r->balance * t + p->balance * (1 - t);
        }
    }
    if (s->last == r) s->last = n;
    ++s->curveCount;
    return n;
}

} // namespace

// Splits r at t, where cubic must be the curve r describes. Parameters at or near the ends are
// ignored, and a failed allocation leaves r unsplit without a result to tell.
void ApuDivideCurve(ApuSimplePath* s, const ApuPoint cubic[4], ApuCurve* r, double t) {
    if (!(t > 0.002 && t < 0.998) || !s || !r) return;
    ApuPoint l[4], rr[4];
    ApuBezDivide(cubic, l, rr, t);
    splitRecord(s, r, l, rr, t);
}

// Installs halves the caller has already computed, such as those of ApuFindCurveIntersection. Here
// t affects only width and balance and is not range checked. Returns the record of the right half,
// or null.
ApuCurve* ApuReplaceCurve(ApuSimplePath* s, ApuCurve* r, const ApuPoint left[4], const ApuPoint right[4],
                          double t) {
    if (!s || !r) return nullptr;
    return splitRecord(s, r, left, right, t);
}

// Intersects the unbounded lines through points 1, 2 and 3, 4, so the result may lie outside both
// segments. Parallel lines give false and leave out unset.
bool ApuIntersect(ApuPoint* out, double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                  double y4) {
    const double e = lim / 100;
    const double d1x = x2 - x1, d1y = y2 - y1, d2x = x4 - x3, d2y = y4 - y3;
    ApuPoint X;
    // Level and upright lines are handled apart because the general formula divides by d1x; these
    // branches divide only by differences known to exceed e.
    if (std::fabs(d1y) <= e) {
        if (std::fabs(d2x) <= e)
            X = ApuPoint{x3, y1};
        else if (std::fabs(d2y) <= e)
            return false;
        else
            X = ApuPoint{(y1 - y3) * d2x / d2y + x3, y1};
    } else if (std::fabs(d2y) <= e) {
        if (std::fabs(d1x) <= e)
            X = ApuPoint{x1, y3};
        else
            X = ApuPoint{(y3 - y1) * d1x / d1y + x1, y3};
    } else if (std::fabs(d1x) <= e) {
        if (std::fabs(d2x) <= e) return false;
        X = ApuPoint{x1, (x1 - x3) * d2y / d2x + y3};
    } else if (std::fabs(d2x) <= e) {
        X = ApuPoint{x3, (x3 - x1) * d1y / d1x + y1};
    } else {
        // For (0,0)-(2,2) and (0,2)-(2,0) den is 8 and X.x is 8 / 8 = 1, giving the point (1, 1).
        const double den = d1y * d2x - d1x * d2y;
        if (den == 0) return false;
        X.x = ((y3 - y1) * d1x * d2x + x1 * d1y * d2x - x3 * d2y * d1x) / den;
        X.y = (X.x - x1) * d1y / d1x + y1;
        // Nearly parallel lines meet absurdly far away, which is reported as no intersection.
        if (std::fabs(X.x) > 1e100 || std::fabs(X.y) > 1e100) return false;
    }
    *out = X;
    return true;
}

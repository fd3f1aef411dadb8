// Offsetting, joins, caps and stroke outlines of library paths.
#include "tessaron/pathlib/ApuExpand.h"

#include <algorithm>
#include <cmath>

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuSimple.h"
#include "tessaron/pathlib/BuildApuPath.h"

namespace {

constexpr double lim = gAccuracyLimit;
// A record that still fails its shape test after this many halvings is taken as it is: halving
// converges for every finite cubic, so only degenerate or non-finite input gets this far.
constexpr int kMaxSplits = 32;

ApuPoint sub(ApuPoint a, ApuPoint b) { return ApuPoint{a.x - b.x, a.y - b.y}; }
ApuPoint add(ApuPoint a, ApuPoint b) { return ApuPoint{a.x + b.x, a.y + b.y}; }
ApuPoint mul(ApuPoint a, double k) { return ApuPoint{a.x * k, a.y * k}; }
double dot(ApuPoint a, ApuPoint b) { return a.x * b.x + a.y * b.y; }
double len(ApuPoint a) { return std::sqrt(a.x * a.x + a.y * a.y); }
bool isZero(ApuPoint a) { return a.x == 0 && a.y == 0; }
int xp(ApuPoint a, ApuPoint b) { return ApuXPSign(a.x, a.y, b.x, b.y); }
bool agree(ApuPoint a, ApuPoint b) { return ApuSamePoint(a, b); }

ApuPoint project(ApuPoint dir, double distance, ApuPoint from) {
    ApuPoint out;
    ApuProjectPt(&out, dir.x, dir.y, distance, from.x, from.y);
    return out;
}

void copy4(ApuPoint* dst, const ApuPoint* src) { std::copy(src, src + 4, dst); }

// Tangent reference at the end of a cubic, and at its start.
ApuPoint endRef(const ApuPoint c[4]) {
    // A handle that sits on the end point carries no direction, so the nearest point that differs
    // is taken, down to the far end of the cubic.
    if (!agree(c[2], c[3])) return c[2];
    if (!agree(c[1], c[3])) return c[1];
    return c[0];
}
ApuPoint startRef(const ApuPoint c[4]) {
    if (!agree(c[1], c[0])) return c[1];
    if (!agree(c[2], c[0])) return c[2];
    return c[3];
}

ApuCurve* recordBefore(ApuSimplePath* s, const ApuCurve* r) {
    ApuCurve* p = nullptr;
    for (ApuCurve* c = s->first; c && c != r; c = c->next)
        p = c;
    return p;
}

bool subClosed(const ApuSimplePath* s) { return s->first && s->last && agree(s->first->end, s->last->end); }

// Distance of a side at a record's end: its own width when it has one, else the call's.
double distanceAt(const ApuCurve* r, int side, double d) {
    // Width 4 with balance 0.25 gives 3 on side 0 and -1 on side 1: together the full width, with
    // the sign choosing the side of the curve.
    if (r->width == 0) return d;
    return side == 0 ? (0.5 + r->balance) * r->width : -(0.5 - r->balance) * r->width;
}

} // namespace

// True if both handles stay inside narrow wedges round the chord, one opening from each end. For a
// chord from (0, 0) to (8, 0) a wedge reaches 1 to each side at its far end, so a handle at x = 4
// may be off by 0.5.
bool AlmostALine(const ApuPoint c[4]) {
    const bool xMajor = std::fabs(c[3].x - c[0].x) > std::fabs(c[3].y - c[0].y);
    // Points as (z, u): u along the major axis.
    ApuPoint q[4];
    for (int i = 0; i < 4; ++i)
        q[i] = xMajor ? ApuPoint{c[i].y, c[i].x} : ApuPoint{c[i].x, c[i].y};
    if (q[0].y > q[3].y)
        for (auto& p : q)
            p = ApuPoint{-p.x, -p.y};
    // Points out of order along the major axis mean that the curve may overshoot or run back, so
    // it is no line.
    if (!(q[0].y <= q[1].y && q[1].y <= q[2].y && q[2].y <= q[3].y)) return false;
    const double L = q[3].y - q[0].y;
    const auto between = [](ApuPoint h, ApuPoint r1, ApuPoint r2) {
        if (isZero(h)) return true;
        const int a = xp(r1, h), b = xp(h, r2);
        // Equal turns put h between the two borders; a zero turn puts it on one and counts as
        // inside.
        return a == 0 || b == 0 || a == b;
    };
    const ApuPoint h1 = sub(q[1], q[0]);
    const ApuPoint r1{q[3].x - L / 8 - q[0].x, q[3].y - q[0].y};
    const ApuPoint r2{q[3].x + L / 8 - q[0].x, q[3].y - q[0].y};
    if (!between(h1, r1, r2)) return false;
    const ApuPoint h2 = sub(q[2], q[3]);
    const ApuPoint s1{q[0].x - L / 8 - q[3].x, q[0].y - q[3].y};
    const ApuPoint s2{q[0].x + L / 8 - q[3].x, q[0].y - q[3].y};
    return between(h2, s1, s2);
}

// True means that the control polygon does not turn both ways: the signs at its four corners are
// all of one kind, or zero.
bool BCPSConcave(const ApuPoint c[4]) {
    const int s[4] = {xp(sub(c[3], c[0]), sub(c[1], c[0])), xp(sub(c[0], c[1]), sub(c[2], c[1])),
                      xp(sub(c[1], c[2]), sub(c[3], c[2])), xp(sub(c[2], c[3]), sub(c[0], c[3]))};
    bool neg = false, pos = false;
    for (int v : s) {
        neg |= v == -1;
        pos |= v == 1;
    }
    return !(neg && pos);
}

// Halves records until they are nearly straight, or have a control polygon that turns one way only
// and pass ApuBCPSBetweenPoints. After a split r is the first half and is tested again; the outer
// loop reaches the second half with a fresh count.
uint64_t ApuExpandPrepare(ApuCPath* path) {
    if (!ApuTagOk(path) || apuErrorStatus) return apuErrorStatus;
    for (ApuSimplePath* s = path->paths; s; s = s->next) {
        ApuCurve* prev = s->first;
        for (ApuCurve* r = prev ? prev->next : nullptr; r; prev = r, r = r->next) {
            for (int splits = 0; splits < kMaxSplits; ++splits) {
                ApuPoint c[4];
                ApuRecordCubic(prev, r, c);
                if (agree(c[1], c[2]) && agree(c[2], c[3])) {
                    c[1] = c[0];
                    c[2] = c[3];
                }
                if (AlmostALine(c)) break;
                const int sg[4] = {xp(sub(c[3], c[0]), sub(c[1], c[0])), xp(sub(c[0], c[1]), sub(c[2], c[1])),
                                   xp(sub(c[1], c[2]), sub(c[3], c[2])), xp(sub(c[2], c[3]), sub(c[0], c[3]))};
                bool neg = false, pos = false;
                for (int v : sg) {
                    neg |= v == -1;
                    pos |= v == 1;
                }
                if (ApuBCPSBetweenPoints(c) && !(neg && pos)) break;
                const ApuCurve* before = r->next;
                ApuDivideCurve(s, c, r, 0.5);
                if (apuErrorStatus) return apuErrorStatus;
                if (r->next == before) break; // refused split: nothing more can be done here
            }
        }
    }
    return apuErrorStatus;
}

// Moves each end along its normal (-t.y, t.x), by a at the start and b at the end, and scales the
// handles by the ratio of the new chord to the old. A line from (0, 0) to (3, 0) with a = b = 1
// becomes (0, 1) to (3, 1), ratio 1.
void OriginalBoldTo(const ApuPoint c[4], ApuPoint out[4], double a, double b) {
    ApuPoint t0 = sub(c[1], c[0]);
    if (isZero(t0)) t0 = sub(c[2], c[0]);
    if (isZero(t0)) t0 = sub(c[3], c[0]);
    const ApuPoint q0 = project(ApuPoint{-t0.y, t0.x}, a, c[0]);
    ApuPoint t3 = sub(c[3], c[2]);
    if (isZero(t3)) t3 = sub(c[3], c[1]);
    if (isZero(t3)) t3 = sub(c[3], c[0]);
    const ApuPoint q3 = project(ApuPoint{-t3.y, t3.x}, b, c[3]);
    ApuPoint h0 = t0, h3 = t3;
    // The offset chord does not run the way of the old one, as when the distance is too large for
    // the bend. The end directions are then swapped and reversed so that the handles follow the
    // new run.
    if (!(dot(sub(c[3], c[0]), sub(q3, q0)) > 0)) {
        h0 = mul(t3, -1);
        h3 = mul(t0, -1);
    }
    const double chord = len(sub(c[3], c[0]));
    // A closed loop has no chord ratio; its handles keep their lengths.
    const double k = chord > 0 ? len(sub(q3, q0)) / chord : 1.0;
    out[0] = q0;
    out[3] = q3;
    out[1] = (c[1].x != c[0].x || c[1].y != c[0].y) ? project(h0, k * len(h0), q0) : q0;
    out[2] = (c[2].x != c[3].x || c[2].y != c[3].y) ? project(h3, -k * len(h3), q3) : q3;
}

// Looks for handles that bring the offset to the right distance halfway along. True tells
// ExpandCurves that the plain result of OriginalBoldTo had to stand in and that halving the record
// may do better; out is filled either way.
bool BoldTo(ApuPoint out[4], double a, double b, const ApuPoint c[4]) {
    // Unequal distances and near lines take the plain form at once, and false keeps the caller
    // from halving them.
    if (a != b || AlmostALine(c)) {
        OriginalBoldTo(c, out, a, b);
        return false;
    }
    ApuPoint o = sub(c[1], c[0]);
    if (isZero(o)) o = sub(c[2], c[0]);
    ApuPoint v = sub(c[3], c[2]);
    if (isZero(v)) v = sub(c[3], c[1]);
    const double D = o.x * v.y - v.x * o.y;
    const auto fallback = [&] {
        OriginalBoldTo(c, out, a, a);
        return true;
    };
    // Nearly parallel end tangents leave the equations below without a stable solution: o = v =
    // (3, 0) gives D = 0 and falls back.
    if ((std::fabs(o.x) + std::fabs(o.y) + std::fabs(v.x) + std::fabs(v.y)) / 1000 >= std::fabs(D)) return fallback();
    const ApuPoint q0 = add(c[0], mul(ApuPoint{-o.y, o.x}, a / len(o)));
    const ApuPoint q3 = add(c[3], mul(ApuPoint{-v.y, v.x}, a / len(v)));
    double cx[4], cy[4], dx[3], dy[3];
    ApuCoefficient(c, cx, cy);
    ApuDerivative(cx, dx);
    ApuDerivative(cy, dy);
    // Power form, highest power first (the library's coefficient order).
    const double t = 0.5;
    const ApuPoint B{((cx[0] * t + cx[1]) * t + cx[2]) * t + cx[3], ((cy[0] * t + cy[1]) * t + cy[2]) * t + cy[3]};
    const ApuPoint dB{(dx[0] * t + dx[1]) * t + dx[2], (dy[0] * t + dy[1]) * t + dy[2]};
    const double dl = len(dB);
    if (!(dl > 0)) return fallback();
    const ApuPoint M = add(B, mul(ApuPoint{-dB.y, dB.x}, a / dl));
    // With handles q0 + alpha o and q3 - beta v, the cubic's midpoint is (q0 + q3) / 2 + 3/8
    // (alpha o - beta v). Setting that to M, the curve's midpoint moved by a, gives alpha o - beta
    // v = L. For o = (1, 0), v = (0, 1) and L = (1.2, -1.2) both factors come to 1.2.
    const ApuPoint L = mul(sub(M, mul(add(q0, q3), 0.5)), 8.0 / 3.0);
    const double alpha = (v.x * L.y - v.y * L.x) / -D;
    const double beta = (o.x * L.y - o.y * L.x) / -D;
    // A negative factor would turn a handle round, and one that grows while the other shrinks
    // makes a lopsided curve: 1.2 with 1.2 passes, 1.2 with 0.9 does not.
    if (alpha < 0 || beta < 0 || (alpha > 1.05 && beta < 0.95) || (alpha < 0.95 && beta > 1.05)) return fallback();
    out[0] = q0;
    out[1] = add(q0, mul(o, alpha));
    out[2] = sub(q3, mul(v, beta));
    out[3] = q3;
    if (BCPSConcave(out)) return false;
    return fallback();
}

// Brings the end of P and the start of Q together at one corner and may change both. True means
// that J is the piece between them; *skip means that P is too short to draw. *lineJoin goes in as
// the wish for straight mitre pieces and comes out true when J is one. join is 0 for bevel, 1 for
// round and 2 for mitre, and the sign of d gives the side.
bool ProcessJoin(ApuPoint P[4], ApuPoint Q[4], ApuPoint J[4], int join, int dir, bool* skip, double d,
                 double miterLimit, double tol, double cornerX, double cornerY, bool* lineJoin) {
    *skip = false;
    const bool inFlag = *lineJoin;
    *lineJoin = false;
    ApuPoint A = endRef(P), B = startRef(Q);
    const int s = xp(sub(P[3], A), sub(B, Q[0]));
    const bool inner = (d < 0 && s == 1) || (d > 0 && s == -1);

    {
        ApuPoint p[4], q[4], L1[4], R1[4], L2[4], R2[4];
        copy4(p, P);
        copy4(q, Q);
        if (ApuFindCurveIntersection(p, q, L1, R1, L2, R2)) {
            ApuPoint t1[4], t2[4], a[4], b[4], c[4], e[4];
            copy4(t1, R1);
            copy4(t2, L2);
            // P is cut to end, and Q to start, at the crossing, but only if the parts to be thrown
            // away, the tail of P and the head of Q, do not cross again.
            if (!ApuFindCurveIntersection(t1, t2, a, b, c, e)) {
                const ApuPoint X = L1[3];
                const int turn = xp(sub(X, endRef(L1)), sub(startRef(R2), X));
                if (inner || (turn == 1 && dir == 2) || (turn == -1 && dir == 0)) {
                    copy4(P, L1);
                    copy4(Q, R2);
                }
            }
        }
    }

    // A gap within tol needs no join. Both ends meet halfway, (10, 0) and (10.2, 0) at (10.1, 0),
    // and the near handles shift by the same amounts, which keeps the tangents. If P itself is a
    // stub, Q takes over its start instead.
    if (ApuAgree(P[3], Q[0], tol)) {
        if (ApuAgree(P[3], P[0], tol)) {
            *skip = true;
            const ApuPoint o = sub(P[0], Q[0]);
            Q[0] = P[0];
            Q[1] = add(Q[1], o);
            P[1] = P[2] = P[0];
        } else {
            const ApuPoint m = mul(add(P[3], Q[0]), 0.5);
            P[2] = add(P[2], sub(m, P[3]));
            P[3] = m;
            Q[1] = add(Q[1], sub(m, Q[0]));
            Q[0] = m;
        }
        return false;
    }
    const auto bevel = [&] {
        J[0] = P[3];
        J[1] = J[2] = J[3] = Q[0];
        return true;
    };
    if (ApuAgree(P[3], P[0], tol)) {
        *skip = true;
        return bevel();
    }
    if (join == 2 && !inner) {
        ApuPoint X;
        const ApuPoint corner{cornerX, cornerY};
        // Parallel tangents have no tip, and one too far out is refused: with d = 5 and a limit of
        // 4, a tip 20 or more from the corner becomes a bevel.
        if (!ApuIntersect(&X, A.x, A.y, P[3].x, P[3].y, Q[0].x, Q[0].y, B.x, B.y) ||
            std::fabs(d) * miterLimit <= len(sub(corner, X)))
            return bevel();
        if (!inFlag) {
            // Without the wish for lines the ends themselves are pulled to the tip, and handles
            // lying on the old ends go along.
            const ApuPoint p3 = P[3], q0 = Q[0];
            P[3] = X;
            if (agree(P[2], p3)) P[2] = X;
            if (agree(P[1], p3)) P[1] = X;
            Q[0] = X;
            if (agree(Q[1], q0)) Q[1] = X;
            if (agree(Q[2], q0)) Q[2] = X;
            return false;
        }
        // Only an end whose handle lies on it is lengthened to the tip. A curved end stays, and
        // the caller draws a line from it to the tip.
        if (agree(P[2], P[3])) {
            if (agree(P[1], P[3])) P[1] = X;
            P[2] = P[3] = X;
        }
        if (agree(Q[1], Q[0])) {
            if (agree(Q[2], Q[0])) Q[2] = X;
            Q[1] = Q[0] = X;
        }
        *lineJoin = true;
        J[0] = P[3];
        J[1] = J[2] = J[3] = X;
        return true;
    }
    if (join == 1 && !inner) {
        const double g = len(sub(P[3], Q[0]));
        const double ad = std::fabs(d);
        // The gap is capped near the full diameter, which holds sr at about 1 or less. For d = 10
        // and a gap of 20, sr = 1 and h = 0.139 * 5 * 20 = 13.9, close to the 4/3 of the radius
        // that suits a half circle.
        const double F = lim + 2 * ad < g ? 2 * ad : g;
        const double sr = F / (2 * ad);
        const double h = 0.139 * (4 * sr * sr + sr) * F;
        A = endRef(P);
        B = startRef(Q);
        J[0] = P[3];
        J[1] = project(sub(P[3], A), h, P[3]);
        J[2] = project(sub(Q[0], B), h, Q[0]);
        J[3] = Q[0];
        return true;
    }
    if (join == 0 || inner) return bevel();
    return false;
}

// Offsets the records for one side and holds each cubic back by one step, because joining the next
// can still trim its end. In a closed subpath the first cubic is kept in F and drawn last: the
// outline starts at its end, and its start is settled only when the last record joins it. Returns
// whether an outline was begun in out.
bool ExpandCurves(ApuSimplePath* s, ApuCPath* out, int side, int join, int dir, bool split, double d,
                  double miterLimit) {
    if (apuErrorStatus || !s || !s->first || !s->first->next) return false;
    const bool closed = subClosed(s);
    const double tol = std::max(std::fabs(d) / 10, 5 * lim);
    // A closed subpath starts with the width of its last record, which ApuClosePath sets to that
    // of the start.
    double dPrev = distanceAt(closed ? s->last : s->first, side, d);

    ApuPoint prevOff[4], F[4];
    bool havePrev = false, moved = false;
    ApuCurve* prevRec = s->first;

    const auto emitPrev = [&] {
        if (!moved) {
            moved = true;
            if (closed) {
                ApuMoveTo(out, prevOff[3].x, prevOff[3].y);
                return;
            }
            ApuMoveTo(out, prevOff[0].x, prevOff[0].y);
        }
        ApuCurveTo(out, prevOff[1].x, prevOff[1].y, prevOff[2].x, prevOff[2].y, prevOff[3].x, prevOff[3].y);
    };
    // Joins the held cubic to `next`, emitting the held one (unless dropped) and the join.
    const auto joinTo = [&](ApuPoint next[4], ApuPoint corner) {
        ApuPoint J[4];
        bool skip = false, lj = split;
        const bool hasJoin = ProcessJoin(prevOff, next, J, join, dir, &skip, d, miterLimit, tol, corner.x, corner.y, &lj);
        // A dropped cubic is not emitted; next has already been adjusted where the two were close.
        if (apuErrorStatus || skip) return;
        const bool first = !moved;
        emitPrev();
        if (hasJoin) {
            if (lj) {
                if (!agree(J[3], prevOff[3])) ApuLineTo(out, J[3].x, J[3].y);
                if (!agree(next[0], J[3])) ApuLineTo(out, next[0].x, next[0].y);
            } else {
                ApuCurveTo(out, J[1].x, J[1].y, J[2].x, J[2].y, J[3].x, J[3].y);
            }
        }
        // Taken after the join, so that F carries the trimmed end.
        if (first) copy4(F, prevOff);
    };

    int splits = 0;
    for (ApuCurve* r = s->first->next; r;) {
        ApuPoint c[4];
        ApuRecordCubic(prevRec, r, c);
        ApuFixForLine(c);
        const double d1 = distanceAt(r, side, d);
        ApuPoint off[4];
        const bool rejected = BoldTo(off, dPrev, d1, c);
        // Halving changes the source subpath itself; r is then the first half and is tried again
        // with the same dPrev. Chords of up to half the distance are not split further.
        if (split && rejected && len(sub(c[3], c[0])) > std::fabs(d) / 2 && splits < kMaxSplits) {
            const ApuCurve* before = r->next;
            ApuDivideCurve(s, c, r, 0.5);
            if (apuErrorStatus) return false;
            if (r->next != before) {
                ++splits;
                continue;
            }
        }
        splits = 0;
        if (!havePrev) {
            copy4(prevOff, off);
            copy4(F, off);
            havePrev = true;
        } else {
            joinTo(off, prevRec->end);
            if (apuErrorStatus) return false;
            copy4(prevOff, off);
        }
        dPrev = d1;
        prevRec = r;
        r = r->next;
    }
    if (!closed) {
        emitPrev();
        return !apuErrorStatus || moved;
    }
    // Closing: the last cubic joins the first, which was held back and is emitted last.
    const bool onlyOne = !moved;
    ApuPoint first[4];
    // A copy, since joinTo overwrites F when it emits the first cubic.
    copy4(first, F);
    if (onlyOne) {
        // A single record that closes on itself joins onto its own start.
        joinTo(first, s->first->end);
        if (!moved) {
            ApuMoveTo(out, first[0].x, first[0].y);
            moved = true;
        }
        ApuCurveTo(out, first[1].x, first[1].y, first[2].x, first[2].y, first[3].x, first[3].y);
        return moved;
    }
    joinTo(F, s->first->end);
    if (apuErrorStatus) return moved;
    ApuCurveTo(out, F[1].x, F[1].y, F[2].x, F[2].y, F[3].x, F[3].y);
    return moved;
}

namespace {

void growBoxes(ApuCPath* path, ApuSimplePath* s, const ApuCurve* from) {
    for (const ApuCurve* r = from; r; r = r->next) {
        ApuUpdateBbox(&s->bbox, r);
        ApuUpdateBbox(&path->bbox, r);
    }
}

// The cut of an angled cap: a long cubic through E across the stroke along u.
void cutAt(ApuPoint K[4], ApuPoint E, ApuPoint u, double w) {
    K[0] = add(E, mul(u, 10 * w));
    K[1] = K[2] = K[3] = sub(E, mul(u, 10 * w));
}

// Trims the last curve of `s` against K (the cap cut) and writes it back.
void trimLastAgainst(ApuSimplePath* s, ApuPoint K[4], int dir, double d, double miterLimit, double tol,
                     ApuPoint corner) {
    // ProcessJoin serves as a trimming tool here: with a mitre join and no wish for lines it cuts
    // the side at K or extends it to K. J and skip are not used, and K itself may come back
    // changed.
    ApuCurve* last = s->last;
    ApuCurve* prev = recordBefore(s, last);
    if (!prev) return;
    ApuPoint c[4], J[4];
    ApuRecordCubic(prev, last, c);
    bool skip = false, lj = false;
    ProcessJoin(c, K, J, 2, dir, &skip, d, miterLimit, tol, corner.x, corner.y, &lj);
    last->c1 = c[1];
    last->c2 = c[2];
    last->end = c[3];
}

// Trims the first curve of `s` against K and writes back its start point and handles.
void trimFirstAgainst(ApuSimplePath* s, ApuPoint K[4], int dir, double d, double miterLimit, double tol,
                      ApuPoint corner) {
    ApuCurve* start = s->first;
    ApuCurve* r = start->next;
    if (!r) return;
    ApuPoint c[4], J[4], k[4];
    ApuRecordCubic(start, r, c);
    copy4(k, K);
    bool skip = false, lj = false;
    ProcessJoin(k, c, J, 2, dir, &skip, d, miterLimit, tol, corner.x, corner.y, &lj);
    // The start record holds one point three times, and the record behind it takes its start from
    // there, so both have to be written.
    start->c1 = start->c2 = start->end = c[0];
    r->c1 = c[1];
    r->c2 = c[2];
}

// The angle, in radians, describes a line; of its two directions the one on the side of towards is
// chosen. Angle 0 with towards (-2, 1) gives (-1, 0).
ApuPoint unitAt(double angle, ApuPoint towards) {
    ApuPoint u{std::cos(angle), std::sin(angle)};
    if (dot(u, towards) < 0) u = mul(u, -1);
    return u;
}

} // namespace

// Builds the side at l and the side at -r apart, then combines them. A closed source gives
// separate contours for the two sides, an open one a single contour: left side, end cap, right
// side backwards, start cap. ExpandCurves may halve records of s, so the source can change.
void ApuExpandSingleStroke(ApuSimplePath* s, ApuCPath* out, int join, int startCap, int endCap, double l, double r,
                           double miterLimit, double startAngle, double endAngle) {
    if (apuErrorStatus || !s || !out) return;
    if (l <= 0 && r <= 0) return;
    if (s->curveCount < 2 || !s->first || !s->first->next) return;
    const bool closed = subClosed(s);
    const int dir = closed ? ApuSimplePathClockwise(s) : 2;
    const bool leftBegan = ExpandCurves(s, out, 0, join, dir, true, l, miterLimit);
    if (apuErrorStatus) return;
    ApuCPath* tmp = ApuNewCPath();
    if (!tmp) return;
    const bool rightBegan = ExpandCurves(s, tmp, 1, join, dir, true, -r, miterLimit);
    if (apuErrorStatus) {
        ApuFreeCPath(tmp);
        return;
    }
    const double w = l + r;
    if (!leftBegan || !rightBegan || !tmp->paths || !out->paths) {
        ApuFreeCPath(tmp);
        return;
    }
    if (closed) {
        ApuInsertIntersectionPoints(tmp->paths);
        ApuClipSingleLoops(tmp, tmp->paths, dir, s, (dir == 2 && w > 0) || (dir == 0 && w < 0), -w / 10);
        // Turned round so that the two sides run opposite ways, as a hole needs under the non-zero
        // rule.
        ApuReversePath(tmp);
        // The pieces go in behind the left contour, which has to stay at out->paths for the
        // clipping at the end.
        ApuSimplePath* after = out->paths;
        while (ApuSimplePath* m = tmp->paths) {
            tmp->paths = m->next;
            --tmp->pathCount;
            m->next = after->next;
            after->next = m;
            after = m;
            ++out->pathCount;
        }
        ApuRecalcBbox(out);
    } else {
        ApuReversePath(tmp);
        ApuSimplePath* left = out->paths;
        ApuSimplePath* right = tmp->paths;
        // The right side is reversed by now: RS is its point at the stroke's end, RE the one at
        // the stroke's start.
        const ApuPoint LS = left->first->end, LE = left->last->end;
        const ApuPoint RS = right->first->end, RE = right->last->end;
        const double hw = w / 2;
        const double tol = std::max(std::fabs(l) / 10, 5 * lim);

        // End cap.
        const ApuCurve* lastRec = s->last;
        const ApuCurve* beforeLast = recordBefore(s, lastRec);
        const ApuPoint E = lastRec->end;
        ApuPoint T = lastRec->c2;
        if (agree(T, E)) T = lastRec->c1;
        if (agree(T, E) && beforeLast) T = beforeLast->end;
        if (endCap == 1 || endCap == 2) {
            const ApuPoint D = sub(E, T);
            double c = lastRec->width != 0 ? 0.5 * lastRec->width : hw;
            // A cubic with two equal parallel handles peaks at 3/4 of their length: half width 3
            // gives handles of 4 and a cap 3 high.
            if (endCap == 2) c = c * 4 / 3;
            const ApuPoint X1 = project(D, c, LE), X2 = project(D, c, RS);
            if (endCap == 2) {
                // Once spliced on, the start record of the right side becomes a drawn segment from
                // LE to RS. Handles at X1 and X2 make it the round cap; left alone it is the
                // straight edge of a flat one.
                right->first->c1 = X1;
                right->first->c2 = X2;
                ApuUpdateBbox(&right->bbox, right->first);
                ApuUpdateBbox(&tmp->bbox, right->first);
            } else {
                ApuLineTo(out, X1.x, X1.y);
                ApuLineTo(out, X2.x, X2.y);
            }
        } else if (endCap == 3) {
            ApuPoint K[4];
            cutAt(K, E, unitAt(endAngle, sub(LE, E)), w);
            trimLastAgainst(left, K, dir, l, miterLimit, tol, E);
            trimFirstAgainst(right, K, dir, r, miterLimit, tol, E);
        }

        // Start cap.
        const ApuCurve* firstCurve = s->first->next;
        const ApuPoint S = s->first->end;
        ApuPoint T0 = firstCurve->c1;
        if (agree(T0, S)) T0 = firstCurve->c2;
        if (agree(T0, S)) T0 = firstCurve->end;
        if (startCap == 1 || startCap == 2) {
            const ApuPoint D = sub(S, T0);
            double c = s->first->width != 0 ? 0.5 * s->first->width : hw;
            if (startCap == 2) c = c * 4 / 3;
            const ApuPoint X1 = project(D, c, RE), X2 = project(D, c, LS);
            if (startCap == 2) {
                // This ends on LS and closes the contour; with the other caps ApuClosePath draws
                // the last line if one is needed.
                ApuCurveTo(tmp, X1.x, X1.y, X2.x, X2.y, LS.x, LS.y);
            } else {
                ApuLineTo(tmp, X1.x, X1.y);
                ApuLineTo(tmp, X2.x, X2.y);
            }
        } else if (startCap == 3) {
            ApuPoint K[4];
            cutAt(K, S, unitAt(startAngle, sub(RE, S)), w);
            trimLastAgainst(right, K, dir, r, miterLimit, tol, S);
            trimFirstAgainst(left, K, dir, r, miterLimit, tol, S);
        }
        if (apuErrorStatus) {
            ApuFreeCPath(tmp);
            return;
        }

        // Splice the right side onto the left one.
        right = tmp->paths;
        left->last->next = right->first;
        left->curveCount += right->curveCount;
        left->last = right->last;
        // The angled cut may have moved the left side's ends outside its box: grow by the whole outline.
        growBoxes(out, left, left->first);
        tmp->paths = right->next;
        --tmp->pathCount;
        // The records belong to left now; clearing the pointers keeps them from being freed along
        // with the emptied subpath.
        right->first = right->last = nullptr;
        ApuFreeSingleSimplePath(right);
        ApuClosePath(out);
    }
    ApuFreeCPath(tmp);
    if (apuErrorStatus || !out->paths) return;
    ApuInsertIntersectionPoints(out->paths);
    ApuClipSingleLoops(out, out->paths, dir, s, (dir == 2 && w < 0) || (dir == 0 && w > 0), w / 10);
}

// ratio shares out the width, whose sign does not matter: 10 at 0.3 gives l = 3 and r = 7. If a
// status comes up midway the path built so far is returned, so the caller has to test the status
// as well.
ApuCPath* ApuExpandStroke(ApuCPath* path, int join, int startCap, int endCap, double width, double ratio,
                          double miterLimit, double startAngle, double endAngle) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    miterLimit = std::min(std::max(miterLimit, 1.0), 10.0);
    const double aw = std::fabs(width);
    const double l = aw * ratio, r = (1 - ratio) * aw;
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    for (ApuSimplePath* s = path->paths; s && !apuErrorStatus; s = s->next)
        ApuExpandSingleStroke(s, out, join, startCap, endCap, l, r, miterLimit, startAngle, endAngle);
    return out;
}

// Closed subpaths are offset to one side by b * c; open ones are drawn as a stroke of total width
// b, and only for b > 0.
ApuCPath* ApuExpandPath(ApuCPath* path, int join, uint8_t split, double b, double c, double miterLimit) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    miterLimit = std::min(std::max(miterLimit, 4.0), 10.0);
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    for (ApuSimplePath* s = path->paths; s && !apuErrorStatus; s = s->next) {
        if (s->curveCount < 2) continue;
        if (subClosed(s)) {
            // 1 stands for no single direction: a subpath that fails ApuIsSimple is not treated as
            // inward, and ProcessJoin then trims only on the inner side of a turn.
            int dir = 1;
            bool inward = false;
            if (ApuIsSimple(s)) {
                dir = ApuSimplePathClockwise(s);
                inward = (b < 0 && dir == 2) || (b > 0 && dir == 0);
                const double need = std::fabs(2 * b + 2 * lim);
                // An inward offset leaves nothing when twice the distance exceeds the box: b = -5
                // drops a subpath 8 wide.
                if (inward && (need > s->bbox.xMax - s->bbox.xMin || need > s->bbox.yMax - s->bbox.yMin)) continue;
            }
            if (ExpandCurves(s, out, 0, join, dir, split != 0, b * c, miterLimit)) {
                ApuClosePath(out);
                if (apuErrorStatus || !out->paths) break;
                ApuInsertIntersectionPoints(out->paths);
                ApuClipSingleLoops(out, out->paths, dir, s, inward, b / 10);
            }
        } else {
            if (b <= 0) continue;
            // Caps follow the join: round for round, square for mitre, flat otherwise.
            const int cap = join == 1 ? 2 : (join == 2 ? 1 : 0);
            ApuExpandSingleStroke(s, out, join, cap, cap, b * c, (1 - c) * b, miterLimit, 0, 0);
        }
    }
    return out;
}

// Only the first q0 is read; each later curve is taken to start where the one before it ended. An
// empty list gives null.
ApuCPath* pnc_Curves2Path(const std::vector<ts::Curve>& curves) {
    if (curves.empty()) return nullptr;
    BuildApuPath b;
    b.includeOpen = true;
    b.path = ApuNewCPath();
    if (!b.path || !b.contour_begin(true, int(curves.size()))) return b.path;
    b.move(curves.front().q0, false);
    for (const ts::Curve& c : curves)
        b.curve(c.q1, c.q2, c.q3, false);
    b.contour_end(false);
    return b.path;
}

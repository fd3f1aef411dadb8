// Simplicity tests, relations of closed sub-paths, splitting at self-crossings and loop clipping.
#include "tessaron/pathlib/ApuSimple.h"

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Decides whether a closed sub-path meets itself and how two closed sub-paths lie to each other,
// and cuts loops off at repeated points. The tests walk the records in pairs, build each cubic
// from a record and the one before it, and let CheckCorner judge the contacts by the sides on
// which curves leave a joint. ApuInsertIntersectionPoints turns crossings into joints.
// ApuClipLoops looks for loops at joints only, so crossings have to be split before it can find
// their loops. The first record of a sub-path holds just its starting point; curves begin at
// first->next.
constexpr double lim = gAccuracyLimit;

ApuPoint sub(ApuPoint a, ApuPoint b) {
    return ApuPoint{a.x - b.x, a.y - b.y};
}
int XP(ApuPoint u, ApuPoint v) {
    return ApuXPSign(u.x, u.y, v.x, v.y);
}

void copy4(const ApuPoint src[4], ApuPoint dst[4]) {
    std::memcpy(dst, src, sizeof(ApuPoint) * 4);
}

void reversed(const ApuPoint c[4], ApuPoint out[4]) {
    out[0] = c[3];
    out[1] = c[2];
    out[2] = c[1];
    out[3] = c[0];
}

bool isClosed(const ApuSimplePath* s) {
    return s && s->first && s->last && ApuSamePoint(s->first->end, s->last->end);
}

bool validClosed(const ApuSimplePath* s) {
    return s && s->first && s->curveCount >= 2 && isClosed(s);
}

// A piece from the crossing search whose ends coincide is taken as empty: the crossing then lies
// at an end of the curve.
bool degenerate(const ApuPoint c[4]) {
    return ApuSamePoint(c[0], c[3]);
}

// The record before r in its sub-path.
const ApuCurve* before(const ApuSimplePath* s, const ApuCurve* r) {
    const ApuCurve* p = nullptr;
    for (const ApuCurve* c = s->first; c && c != r; c = c->next)
        p = c;
    return p;
}

// Cubic of the record after r; for the last record of a closed sub-path, that of the first curve record.
void successor(const ApuSimplePath* s, const ApuCurve* r, ApuPoint out[4]) {
    if (r->next) {
        ApuRecordCubic(r, r->next, out);
    } else if (s->first->next) {
        ApuRecordCubic(s->first, s->first->next, out);
    } else {
        out[0] = out[1] = out[2] = out[3] = r->end;
    }
}

// Width plus height rather than area, so a flat loop still has a size: 10 by 0 counts as 10.
double boxSize(const ApuRect& b) {
    return (b.xMax - b.xMin) + (b.yMax - b.yMin);
}

} // namespace

// Sets the flag when other, which must start or end at the corner C, lies on the side of the
// corner in-out where XP gives 1. The flag is never cleared here, so callers can gather several
// tests in one flag; when other does not touch C it stays as it was.
void CheckCorner(const ApuPoint in[4], const ApuPoint out[4], const ApuPoint other[4], uint8_t* flag) {
    const ApuPoint C = in[3];
    double m =
        std::min(ApuQuickCurveLength(in), std::min(ApuQuickCurveLength(out), ApuQuickCurveLength(other)));
    // The probe distance is a fifth of the shortest curve, but at least 0.004: lengths 10, 20 and
    // 5 give 1, while a shortest length of 0.01 gives 0.004 instead of 0.002.
    const double d = std::max(m / 5, 4 * lim);
    ApuPoint oth[4];
    if (ApuSamePoint(other[0], C))
        reversed(other, oth);
    else if (ApuSamePoint(other[3], C))
        copy4(other, oth);
    else
        return;
    // All three curves are turned so that C is their last point, which lets the same offset call
    // probe each of them.
    ApuPoint outR[4];
    reversed(out, outR);
    ApuPoint Pin, Pout, Poth;
    ApuCalcOffsetPoint(in, &Pin, d);
    ApuCalcOffsetPoint(outR, &Pout, d);
    ApuCalcOffsetPoint(oth, &Poth, d);
    const ApuPoint din = sub(C, Pin);
    const int l = XP(din, sub(Pout, C));
    // A curve that coincides with one arm of the corner gets 0 for that arm, so rounding cannot
    // put it on a side.
    const int mm = ApuCurvesEqual(other, in) ? 0 : XP(din, sub(Poth, C));
    const int o = ApuCurvesEqual(other, out) ? 0 : XP(sub(Pout, C), sub(Poth, C));
    // When the corner turns towards the tested side, that side is the narrow wedge and other must
    // be on it for both arms. Otherwise the side is the wide part, and being on it for one arm is
    // enough.
    if (l == 1) {
        if (mm == 1 && o == 1) *flag = 1;
    } else if (mm == 1 || o == 1) {
        *flag = 1;
    }
}

// True when two passes through one point cross rather than touch: the arms of one pass then lie on
// different sides of the other. The test is made both ways round. The arrays are handed to
// ApuFixForLine as writable, so callers pass copies of any curve they still need.
bool ProcessSimpleCorner(ApuPoint in1[4], ApuPoint out1[4], ApuPoint in2[4], ApuPoint out2[4]) {
    ApuFixForLine(in1);
    ApuFixForLine(out1);
    ApuFixForLine(in2);
    ApuFixForLine(out2);
    uint8_t f1 = 0, f2 = 0;
    CheckCorner(in1, out1, in2, &f1);
    CheckCorner(in1, out1, out2, &f2);
    if (f1 != f2) return true;
    f1 = f2 = 0;
    CheckCorner(in2, out2, in1, &f1);
    CheckCorner(in2, out2, out1, &f2);
    return f1 != f2;
}

// flag1 gathers whether the first path has an arm on the tested side of the second path's corner,
// flag2 the reverse. Earlier results survive, so one pair of flags can serve a whole walk.
void ProcessCorner(ApuPoint in1[4], ApuPoint out1[4], ApuPoint in2[4], ApuPoint out2[4], uint8_t* flag1,
                   uint8_t* flag2) {
    ApuFixForLine(in1);
    ApuFixForLine(out1);
    ApuFixForLine(in2);
    ApuFixForLine(out2);
    CheckCorner(in1, out1, in2, flag2);
    CheckCorner(in1, out1, out2, flag2);
    CheckCorner(in2, out2, in1, flag1);
    CheckCorner(in2, out2, out1, flag1);
}

// Looks only for joints closer than 0.003 on each axis; crossings between joints go unnoticed. The
// start record is left out because in a closed sub-path its point repeats the last one.
bool ApuQuickSimple(const ApuSimplePath* s) {
    if (!s || !s->first || s->curveCount < 2 || !isClosed(s)) return false;
    if (!s->first->next) return true;
    for (const ApuCurve* a = s->first->next; a; a = a->next)
        for (const ApuCurve* b = a->next; b; b = b->next)
            if (ApuAgree(a->end, b->end, 3 * lim)) return false;
    return true;
}

// Compares each curve with all later ones. Touching at a joint is allowed as long as the passes do
// not cross there; coinciding curves that end together and crossings inside two curves are not.
bool ApuIsSimple(const ApuSimplePath* s) {
    if (!s || !s->first || s->curveCount < 2 || !isClosed(s)) return false;
    if (!s->first->next) return true;
    const ApuCurve* firstCurve = s->first->next;
    for (const ApuCurve *pa = s->first, *a = firstCurve; a && a->next; pa = a, a = a->next) {
        ApuPoint A[4], An[4];
        ApuRecordCubic(pa, a, A);
        successor(s, a, An);
        for (const ApuCurve *pb = a, *b = a->next; b; pb = b, b = b->next) {
            ApuPoint B[4], Bn[4];
            ApuRecordCubic(pb, b, B);
            successor(s, b, Bn);
            ApuPoint a1[4], b1[4], AL[4], AR[4], BL[4], BR[4];
            copy4(A, a1);
            copy4(B, b1);
            if (ApuFindCurveIntersection(a1, b1, AL, AR, BL, BR)) {
                // A contact at a curve's start is also the end of the curve before it, and is
                // judged there.
                if (degenerate(AL) || degenerate(BL)) continue;
                // The crossing is at the end of A, so the pass through it consists of A and its
                // successor instead of the two pieces of A.
                if (degenerate(AR)) {
                    ApuPoint x[4], y[4];
                    copy4(A, x);
                    copy4(An, y);
                    if (ProcessSimpleCorner(x, y, BL, BR)) return false;
                    continue;
                }
                if (degenerate(BR)) {
                    ApuPoint x[4], y[4];
                    copy4(B, x);
                    copy4(Bn, y);
                    if (ProcessSimpleCorner(AL, AR, x, y)) return false;
                    continue;
                }
                const ApuPoint X = AL[3];
                // Neighbours share a joint, and the search may report that joint slightly off. The
                // slack is a hundredth of the longer chord, measured as |dx| + |dy|: a chord from
                // (0, 0) to (30, 40) gives 0.7.
                const double C = std::max(std::fabs(A[3].x - A[0].x) + std::fabs(A[3].y - A[0].y),
                                          std::fabs(B[3].x - B[0].x) + std::fabs(B[3].y - B[0].y)) /
                                 100;
                if (b == a->next) {
                    if (std::fabs(X.x - A[3].x) <= C && std::fabs(X.y - A[3].y) <= C) continue;
                    return false;
                }
                // The first and last curves are neighbours too, through the closing point, so here
                // the slack applies at the start of A.
                if (!b->next && a == firstCurve) {
                    if (std::fabs(X.x - A[0].x) <= C && std::fabs(X.y - A[0].y) <= C) continue;
                    return false;
                }
                return false;
            }
            // The search reported nothing, but both curves end at the same point, so the corner
            // there still needs a test.
            if (ApuSamePoint(A[3], B[3])) {
                if (ApuCurvesEqual(A, B)) return false;
                ApuPoint x[4], y[4], z[4], w[4];
                copy4(A, x);
                copy4(An, y);
                copy4(B, z);
                copy4(Bn, w);
                if (ProcessSimpleCorner(x, y, z, w)) return false;
            }
        }
    }
    return true;
}

// Results with contact: 1 same curves, 2 touching without a flag, 3 both flags set, 5 only A's
// flag, 7 only B's flag. Without contact: 4 when A's start has nonzero winding in B, 6 when B's
// start has it in A, otherwise 0. Unusable input and separate boxes also give 0. With exact false
// only shared end points count as contact, so crossings elsewhere are missed.
int PathIntersect(const ApuSimplePath* A, const ApuSimplePath* B, bool exact) {
    if (!validClosed(A) || !validClosed(B)) return 0;
    if (!ApuRectIntersect(&A->bbox, &B->bbox, nullptr)) return 0;
    bool same = A->curveCount == B->curveCount;
    bool found = false;
    uint8_t fa = 0, fb = 0;
    if (A->first->next) {
        for (const ApuCurve *pa = A->first, *a = pa->next; a; pa = a, a = a->next) {
            ApuPoint Ac[4], An[4];
            ApuRecordCubic(pa, a, Ac);
            successor(A, a, An);
            bool advanced = false;
            for (const ApuCurve *pb = B->first, *b = pb->next; b; pb = b, b = b->next) {
                ApuPoint Bc[4], Bn[4];
                ApuRecordCubic(pb, b, Bc);
                successor(B, b, Bn);
                bool crossing = false;
                if (exact) {
                    ApuPoint a1[4], b1[4], AL[4], AR[4], BL[4], BR[4];
                    copy4(Ac, a1);
                    copy4(Bc, b1);
                    if (ApuFindCurveIntersection(a1, b1, AL, AR, BL, BR)) {
                        crossing = true;
                        found = true;
                        same = false;
                        ApuPoint x[4], y[4];
                        // A contact at the start of A's curve counts as found, but its sides are
                        // judged at the end of the preceding curve.
                        if (!degenerate(AL)) {
                            if (degenerate(AR)) {
                                copy4(Ac, x);
                                copy4(An, y);
                                ProcessCorner(x, y, BL, BR, &fa, &fb);
                            } else if (!degenerate(BL)) {
                                if (degenerate(BR)) {
                                    copy4(Bc, x);
                                    copy4(Bn, y);
                                    ProcessCorner(AL, AR, x, y, &fa, &fb);
                                } else {
                                    ProcessCorner(AL, AR, BL, BR, &fa, &fb);
                                }
                            }
                        }
                    }
                }
                if (!crossing && ApuSamePoint(Ac[3], Bc[3])) {
                    ApuPoint x[4], y[4], z[4], w[4];
                    copy4(Ac, x);
                    copy4(An, y);
                    copy4(Bc, z);
                    copy4(Bn, w);
                    ProcessCorner(x, y, z, w, &fa, &fb);
                    found = true;
                    // Walks on in step while the curves stay equal, until one path runs out of
                    // records. If B ends first, the outer loop goes on with A's next curve and
                    // searches B from its beginning, so equal paths may start at different joints.
                    if (same && !fa && !fb && ApuCurvesEqual(Ac, Bc)) {
                        // Follow both paths together along equal curves.
                        const ApuCurve* ra = a;
                        const ApuCurve* rb = b;
                        while (ra->next && rb->next) {
                            ApuPoint x2[4], y2[4];
                            ApuRecordCubic(ra, ra->next, x2);
                            ApuRecordCubic(rb, rb->next, y2);
                            ra = ra->next;
                            rb = rb->next;
                            if (!ApuCurvesEqual(x2, y2)) {
                                same = false;
                                break;
                            }
                        }
                        pa = before(A, ra);
                        a = ra;
                        advanced = true;
                    } else {
                        same = false;
                    }
                }
                // Further contacts cannot change the answer once both flags are set.
                if (fa && fb) return 3;
                if (advanced) break;
            }
            if (!a) break;
        }
    }
    if (found) return fa ? 5 : (fb ? 7 : (same ? 1 : 2));
    const ApuPoint sa = A->first->end, sb = B->first->end;
    // With no contact, one path lies wholly inside or outside the other, so a single point of each
    // decides.
    if (ApuWinding(B, sa.x, sa.y) != 0) return 4;
    if (ApuWinding(A, sb.x, sb.y) != 0) return 6;
    return 0;
}

int ApuSimplePathIntersect(const ApuSimplePath* a, const ApuSimplePath* b) {
    return PathIntersect(a, b, true);
}

int ApuQuickPathIntersect(const ApuSimplePath* a, const ApuSimplePath* b) {
    return PathIntersect(a, b, false);
}

namespace {

// Splits record r (after p) into halves L and H, the new record taking H; widths as the crossing rules say.
ApuCurve* splitAt(ApuSimplePath* s, ApuCurve* p, ApuCurve* r, const ApuPoint L[4], const ApuPoint H[4]) {
    // Allocated before anything is changed, so a failure leaves the sub-path intact.
    auto* n = static_cast<ApuCurve*>(ApuMemAlloc(sizeof(ApuCurve)));
    if (!n) return nullptr;
    n->c1 = H[1];
    n->c2 = H[2];
    n->end = H[3];
    n->width = r->width;
    n->balance = r->balance;
    n->next = r->next;
    r->c1 = L[1];
    r->c2 = L[2];
    r->end = L[3];
    r->next = n;
    // The first half takes the mean with its predecessor while the new record keeps the old
    // values: widths 2 before and 4 here give 3, then 4. A width of 0 in r is kept, and a
    // predecessor of width 0 hands its values on.
    if (p && r->width != 0) {
        if (p->width != 0) {
            r->width = (r->width + p->width) / 2;
            r->balance = (r->balance + p->balance) / 2;
        } else {
            r->width = p->width;
            r->balance = p->balance;
        }
    }
    if (s->last == r) s->last = n;
    ++s->curveCount;
    return n;
}

} // namespace

// True when a repeated point was found or made. False may also mean that a status or a failed
// allocation stopped the work, with earlier splits left in place.
bool ApuInsertIntersectionPoints(ApuSimplePath* s) {
    if (!s || !s->first || !s->first->next) return false;
    bool result = false;
    for (ApuCurve *pq = s->first, *q = pq->next; q; pq = q, q = q->next) {
        ApuPoint Q1[4];
        ApuRecordCubic(pq, q, Q1);
        ApuFixForLine(Q1);
        // At most five searches for each q, which bounds the work when curves keep meeting. The
        // rest of a split q is a record of its own and gets five more when its turn comes.
        int searches = 0;
        for (ApuCurve *pr = q, *r = q->next; r && searches < 5; pr = r, r = r->next) {
            ApuPoint R1[4];
            ApuRecordCubic(pr, r, R1);
            ApuFixForLine(R1);
            for (;;) {
                if (apuErrorStatus) return false;
                if (searches >= 5) break;
                ++searches;
                ApuPoint q1[4], r1[4], L1[4], H1[4], L2[4], H2[4];
                copy4(Q1, q1);
                copy4(R1, r1);
                if (!ApuFindCurveIntersection(q1, r1, L1, H1, L2, H2)) {
                    if (ApuSamePoint(R1[3], Q1[3])) result = true;
                    break;
                }
                if (!degenerate(L1) && !degenerate(H1)) {
                    // The first record is only a starting point, so its width must not be blended
                    // into the curve.
                    ApuCurve* n = splitAt(s, pq == s->first ? nullptr : pq, q, L1, H1);
                    if (!n) return false;
                    // The new record now stands between q and r, so it becomes the predecessor of
                    // r.
                    if (pr == q) pr = n;
                    // Record q has shrunk to its first part, and Q1 must follow, or later searches
                    // would find crossings that now belong to n.
                    copy4(L1, Q1);
                }
                // The crossing is already a joint of r, so there is nothing to split; searching
                // the same pair again could report it once more.
                if (degenerate(L2) || degenerate(H2)) {
                    result = true;
                    break;
                }
                ApuCurve* n = splitAt(s, pr, r, L2, H2);
                if (!n) return false;
                result = true;
                // Searches the first part of r again for further crossings; the rest is reached
                // later as r->next.
                copy4(L2, R1);
            }
        }
    }
    return result;
}

namespace {

// Appends the records after `from` (exclusive) up to `to` (inclusive), wrapping past the end of the sub-path
// to its first curve record.
void appendRun(ApuCPath* piece, const ApuSimplePath* s, const ApuCurve* from, const ApuCurve* to) {
    const ApuCurve* r = from;
    // At most one lap of the sub-path.
    for (int64_t guard = 0; guard <= s->curveCount; ++guard) {
        // Wrapping goes to first->next because the start record holds no curve. With curves 1 to
        // 5, running from 4 to 2 appends 5, 1 and 2.
        r = r->next ? r->next : s->first->next;
        if (!r) return;
        ApuCurveTo(piece, r->c1.x, r->c1.y, r->c2.x, r->c2.y, r->end.x, r->end.y);
        if (r == to) return;
    }
}

void freeRecords(ApuCurve* c) {
    while (c) {
        ApuCurve* n = c->next;
        ApuMemFree(c);
        c = n;
    }
}

// Moves the records of the piece's only sub-path into s, and frees the piece and its sub-path record.
void takeOver(ApuSimplePath* s, ApuCPath* piece) {
    ApuSimplePath* p = piece->paths;
    // Frees the old records of s, so no pointer into them may be used afterwards. The emptied
    // sub-path record stays with the piece and goes when the caller frees that.
    freeRecords(s->first);
    s->bbox = p->bbox;
    s->curveCount = p->curveCount;
    s->first = p->first;
    s->last = p->last;
    p->first = p->last = nullptr;
}

} // namespace

namespace {

// Changed asks for a new scan, Done means that no loop is left to change, and Stop reports a
// failure that left S as it was.
enum class ScanResult { Done, Changed, Stop };

// One scan for a repeated point of S; a cut or split changes S and ends the scan.
ScanResult clipOnce(ApuCPath* P, ApuSimplePath* S, int dir, const ApuSimplePath* F, bool keepAll,
                    double tau) {
    if (!S->first) return ScanResult::Done;
    for (ApuCurve* n = S->first->next; n && n->next; n = n->next) {
        for (ApuCurve* r = n->next; r; r = r->next) {
            if (!ApuAgree(n->end, r->end, 3 * lim)) continue;
            ApuCPath* outer = ApuNewCPath();
            ApuCPath* loop = ApuNewCPath();
            if (!outer || !loop || apuErrorStatus) {
                ApuFreeCPath(outer);
                ApuFreeCPath(loop);
                return ScanResult::Stop;
            }
            // The closed path is parted at the repeated point. With curves 1 to 5 and matching
            // ends at 2 and 4, loop gets 3 and 4, and outer gets 5, 1 and 2. Each starts at the
            // end of its own last curve, so both are exactly closed.
            ApuMoveTo(outer, n->end.x, n->end.y);
            appendRun(outer, S, r, n);
            ApuMoveTo(loop, r->end.x, r->end.y);
            appendRun(loop, S, n, r);
            if (apuErrorStatus || !outer->paths || !loop->paths) {
                ApuFreeCPath(outer);
                ApuFreeCPath(loop);
                return ScanResult::Stop;
            }
            const bool loopLarger = boxSize(loop->paths->bbox) > boxSize(outer->paths->bbox);
            ApuCPath* small = loopLarger ? outer : loop;
            ApuCPath* big = loopLarger ? loop : outer;
            const ApuSimplePath* ss = small->paths;
            // A small part that touches itself has no usable direction and gets 1, which below
            // counts as neither dir nor its opposite.
            const int dirS = ApuQuickSimple(ss) ? ApuPathClockwise(small) : 1;
            bool keep = false, drop = false;
            if (!keepAll) {
                // A loop running like dir may become a sub-path of its own; one with another
                // definite direction is cut. With F given, a single point outside F turns keeping
                // into cutting. With keepAll set, neither applies.
                drop = dirS != 1 && dirS != dir;
                keep = dirS == dir;
                if (keep && F) {
                    for (const ApuCurve* c = ss->first; c; c = c->next)
                        if (ApuWinding(F, c->end.x, c->end.y) == 0) {
                            keep = false;
                            drop = true;
                            break;
                        }
                }
            }
            enum { Cut, Split, Leave } action = Cut;
            const double w = ss->bbox.xMax - ss->bbox.xMin, h = ss->bbox.yMax - ss->bbox.yMin;
            const bool tiny = std::fabs(tau) > w && std::fabs(tau) > h;
            bool sideTest = false;
            // Decides whether the loop deserves a closer look before being cut. A loop is tiny
            // when |tau| exceeds both box sides, as 0.5 does for 0.3 by 0.2, and then needs a
            // definite direction. A larger one is skipped only if it is narrow and has none.
            if (!drop) sideTest = tiny ? dirS != 1 : !(dirS == 1 && ApuIsVeryNarrow(ss, tau));
            if (sideTest) {
                for (const ApuCurve *pc = ss->first, *c = pc->next; c; pc = c, c = c->next) {
                    ApuPoint cc[4], L, R;
                    ApuRecordCubic(pc, c, cc);
                    if (!ApuMidpoints(cc, &L, &R, 0.5, lim)) continue;
                    // Winding is taken in the still unchanged S, on both sides of each curve's
                    // middle. With 0 on one side and at most 1 in size on the other, the curve is
                    // a real edge of the area, so the loop must not simply vanish.
                    const int wR = ApuWinding(S, R.x, R.y), wL = ApuWinding(S, L.x, L.y);
                    if (std::max(std::abs(wR), std::abs(wL)) <= 1 && (wR == 0 || wL == 0)) {
                        action = keep ? Split : Leave;
                        break;
                    }
                }
            }
            if (action == Leave) {
                ApuFreeCPath(outer);
                ApuFreeCPath(loop);
                continue;
            }
            // From here n and r point to freed records, so the scan has to end and start afresh.
            takeOver(S, big);
            ApuRectUnion(&P->bbox, &S->bbox, &P->bbox);
            if (action == Split) {
                // Detached before small is freed, since ApuFreeCPath would release the piece with
                // it. Placed right after S, it is the next sub-path that ApuClipLoops visits.
                ApuSimplePath* piece = small->paths;
                small->paths = nullptr;
                small->pathCount = 0;
                piece->next = S->next;
                S->next = piece;
                ++P->pathCount;
                ApuRectUnion(&P->bbox, &piece->bbox, &P->bbox);
            }
            ApuFreeCPath(outer);
            ApuFreeCPath(loop);
            return ScanResult::Changed;
        }
    }
    return ScanResult::Done;
}

} // namespace

// Repeats the scan until nothing changes, an error stops it or the budget runs out. New sub-paths
// are linked behind S and are not scanned here.
void ApuClipSingleLoops(ApuCPath* P, ApuSimplePath* S, int dir, const ApuSimplePath* F, bool inward,
                        double tau) {
    if (!S || !P) return;
    int budget = static_cast<int16_t>(S->curveCount);
    if (budget <= 0) return;
    const bool keepAll = !inward || dir == 1;
    // Every change costs one unit of the budget, so the rescans end.
    while (budget > 0) {
        if (clipOnce(P, S, dir, F, keepAll, tau) != ScanResult::Changed) return;
        --budget;
    }
}

// Removes very narrow sub-paths and clips loops from the others. An error ends the pass with the
// changes made so far kept.
void ApuClipLoops(ApuCPath* P, double tolerance) {
    if (apuErrorStatus || !ApuTagOk(P)) return;
    const double t = std::max(lim, tolerance);
    ApuSimplePath* s = P->paths;
    while (s) {
        while (s && ApuIsVeryNarrow(s, t)) {
            ApuSimplePath* n = s->next;
            // The list is singly linked, so the link that points to s is looked up from the head;
            // this also covers s being the first.
            for (ApuSimplePath** link = &P->paths; *link; link = &(*link)->next)
                if (*link == s) {
                    *link = n;
                    break;
                }
            --P->pathCount;
            ApuFreeSingleSimplePath(s);
            s = n;
        }
        if (!s) return;
        ApuClipSingleLoops(P, s, ApuSimplePathClockwise(s), nullptr, true, t);
        if (apuErrorStatus) return;
        // Read after clipping, so pieces just split off get the same narrowness test and clipping.
        s = s->next;
    }
}

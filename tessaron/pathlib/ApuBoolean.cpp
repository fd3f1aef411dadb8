// Area operations: vertex insertion, segment classification, boundary walks and loop classification.
#include "tessaron/pathlib/ApuBoolean.h"

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"

#include <cmath>
#include <vector>

namespace {

// Computes area operations on outlines in stages driven by DoOpp. The path becomes rings of linked
// cubic segments, insertVertices splits them where they cross and links the segments ending at one
// vertex, and classify drops those with the same inside answer on both sides. The walks then trace
// closed loops along what is left, and a containment tree settles the loops' groups. The
// two-operand functions first clean their inputs, combine them into one path and run DoOpp on the
// sum of windings. Error status, segment count, working path and tree root are global, so one
// operation must finish before another starts.
constexpr double lim = gAccuracyLimit;
constexpr double kSnap = 3 * gAccuracyLimit;
// Two segments that keep crossing after being split again and again are numerical noise; a pair is
// split this many times at most.
constexpr int kSplitsPerPair = 32;

// Decides from a winding number whether a point belongs to the result. With two clean areas that
// each count 1, an overlap has winding 2: it passes for op 0, 2 and 3, and fails for op 1 and the
// default.
bool insideRule(int op, int w) {
    switch (op) {
    case 0:
        return w != 0;
    case 1:
        return (w & 1) != 0;
    case 2:
        return w >= 2;
    case 3:
        return w > 0;
    default:
        return w == 1;
    }
}

// A vertex ring links segments whose ends, p3, meet at one vertex; the segments that start there
// are reached through next. A segment that shares its end with no other points to itself.
bool alone(const CPCurve* c) {
    return c->vertexRing == c;
}

bool inRing(const CPCurve* a, const CPCurve* b) {
    const CPCurve* q = a;
    // A vertex ring holds segments of one compound, so gCPCurveCount bounds its length.
    for (int64_t i = 0; i <= gCPCurveCount; ++i) {
        if (q == b) return true;
        q = q->vertexRing;
        if (q == a) return false;
    }
    return false;
}

// Puts two segments that end at one vertex into one vertex ring. Two rings that already exist are
// merged too: junctions found pair by pair must all end in one ring, or a walk misses a way out.
void joinRings(CPCurve* a, CPCurve* b) {
    // Swapping the two links merges separate rings: a, a2 and b, b2 become a, b2, b, a2. Within a
    // single ring the same swap would cut it in two, hence the membership test first.
    if (a == b || inRing(a, b)) return;
    CPCurve* t = a->vertexRing;
    a->vertexRing = b->vertexRing;
    b->vertexRing = t;
}

// The ring is singly linked, so the predecessor has to be searched for before c can be unlinked.
void leaveRing(CPCurve* c) {
    if (alone(c)) return;
    CPCurve* q = c->vertexRing;
    for (int64_t i = 0; i <= gCPCurveCount && q->vertexRing != c; ++i)
        q = q->vertexRing;
    if (q->vertexRing == c) q->vertexRing = c->vertexRing;
    c->vertexRing = c;
}

// Segment n takes c's place in c's vertex ring; c is left alone.
void replaceInRing(CPCurve* c, CPCurve* n) {
    if (alone(c)) {
        n->vertexRing = n;
        return;
    }
    CPCurve* q = c->vertexRing;
    for (int64_t i = 0; i <= gCPCurveCount && q->vertexRing != c; ++i)
        q = q->vertexRing;
    if (q->vertexRing != c) {
        n->vertexRing = n;
        return;
    }
    q->vertexRing = n;
    n->vertexRing = c->vertexRing;
    c->vertexRing = c;
}

void setCubic(CPCurve* c, const ApuPoint p[4]) {
    c->p0 = p[0];
    c->p1 = p[1];
    c->p2 = p[2];
    c->p3 = p[3];
    // The box must follow the points, because crossAndSplit rejects pairs by their boxes alone.
    CPCurveSetBBox(c);
}

// Splits c into the halves L and R: c keeps L, a new segment after c takes R. Returns the new segment.
CPCurve* splitSegment(CPCurve* c, const ApuPoint L[4], const ApuPoint R[4]) {
    // Allocation comes first, so a failure leaves c and its ring untouched.
    CPCurve* n = CPCurveAlloc();
    if (!n) return nullptr;
    setCubic(n, R);
    setCubic(c, L);
    n->next = c->next;
    n->prev = c;
    c->next->prev = n;
    c->next = n;
    replaceInRing(c, n);
    return n;
}

bool degenerate(const ApuPoint c[4]) {
    return ApuSamePoint(c[0], c[3]);
}

bool agree(ApuPoint a, ApuPoint b, double d) {
    return ApuAgree(a, b, d);
}

// True when the whole segment has shrunk to about a point. Comparing the ends alone would also
// catch a closed loop, so the control points are tested too.
bool nearStart(const CPCurve* c, double d) {
    return agree(c->p1, c->p0, d) && agree(c->p2, c->p0, d) && agree(c->p3, c->p0, d);
}

// Moves F's end onto point X, with the start of the segment after F.
void snapEnd(CPCurve* F, ApuPoint X) {
    // The neighbouring control point moves by the same offset as the end, which keeps the tangent
    // there. The far control point moves along when it sat exactly on the end. These tests need
    // the old position, so the end itself is overwritten last.
    const ApuPoint old = F->p3;
    const ApuPoint o{X.x - old.x, X.y - old.y};
    if (ApuSamePoint(F->p1, old)) {
        F->p1.x += o.x;
        F->p1.y += o.y;
    }
    F->p2.x += o.x;
    F->p2.y += o.y;
    F->p3 = X;
    CPCurve* n = F->next;
    if (n != F) {
        const ApuPoint os = n->p0;
        const ApuPoint on{X.x - os.x, X.y - os.y};
        if (ApuSamePoint(n->p2, os)) {
            n->p2.x += on.x;
            n->p2.y += on.y;
        }
        n->p1.x += on.x;
        n->p1.y += on.y;
        n->p0 = X;
        CPCurveSetBBox(n);
    }
    CPCurveSetBBox(F);
}

// Removes a segment shrunk to a point from its ring; returns the segment before it.
CPCurve* removeSegment(CPPath* path, CPCurve* F) {
    CPCurve* p = F->prev;
    CPCurve* n = F->next;
    // Keep the ring continuous: the segment before now ends where the segment after begins.
    const ApuPoint X = n->p0;
    const ApuPoint o{X.x - p->p3.x, X.y - p->p3.y};
    p->p2.x += o.x;
    p->p2.y += o.y;
    p->p3 = X;
    CPCurveSetBBox(p);
    p->next = n;
    n->prev = p;
    if (path->curves == F) path->curves = p;
    // Another member of F's vertex ring is remembered before F leaves, since F's link then points
    // to itself. The segment before F now ends at that vertex and takes F's place in the ring.
    CPCurve* rest = alone(F) ? nullptr : F->vertexRing;
    leaveRing(F);
    if (rest) joinRings(p, rest);
    CPCurveFree(F);
    return p;
}

// Splits both segments at their crossing, if any; true when either was split.
bool crossAndSplit(CPCurve* s, CPCurve* F, bool* failed) {
    if (!ApuRectIntersect(&s->bbox, &F->bbox, nullptr)) return false;
    ApuPoint a[4], b[4], L1[4], R1[4], L2[4], R2[4];
    CPCurveCubic(s, a);
    CPCurveCubic(F, b);
    if (!ApuFindCurveIntersection(a, b, L1, R1, L2, R2)) return false;
    bool split = false;
    // endS is the segment that ends at the crossing. If the first half is a point, the crossing
    // lies at the start of s, where s->prev ends; if the second half is a point, it lies at the
    // end of s; otherwise s keeps the first half and ends there after the split. endF is found the
    // same way.
    CPCurve* endS;
    if (degenerate(L1)) {
        endS = s->prev;
    } else if (degenerate(R1)) {
        endS = s;
    } else {
        if (!splitSegment(s, L1, R1)) {
            *failed = true;
            return false;
        }
        endS = s;
        split = true;
    }
    CPCurve* endF;
    if (degenerate(L2)) {
        endF = F->prev;
    } else if (degenerate(R2)) {
        endF = F;
    } else {
        if (!splitSegment(F, L2, R2)) {
            *failed = true;
            return false;
        }
        endF = F;
        split = true;
    }
    // Joined even when neither segment was split, since a crossing at existing ends is still a
    // junction the walks need. The false result then ends the caller's repeat loop.
    joinRings(endS, endF);
    return split;
}

// Compares each pair of paths once, and each path with itself, because B starts at A. New halves
// are inserted right after the segment they came from, so the loops reach them as they advance.
// Returns false on an error or when the segment limit is passed; 100 starting segments allow
// 106400.
bool insertVertices(CPCPath* cp) {
    // Every split adds a segment; an input that keeps producing crossings is refused rather than
    // followed without end.
    const int64_t maxSegments = 64 * gCPCurveCount + 100000;
    CPPath* A = cp->head;
    do {
        CPPath* B = A;
        do {
            if (ApuRectIntersect(&A->bbox, &B->bbox, nullptr)) {
                CPCurve* s = A->curves;
                do {
                    CPCurve* F = B->curves;
                    do {
                        if (apuErrorStatus) return false;
                        if (gCPCurveCount > maxSegments) {
                            ApuSetStatus(ApuErrTooLarge);
                            return false;
                        }
                        if (ApuSamePoint(s->p3, F->p3)) {
                            joinRings(s, F);
                        } else if (agree(s->p3, F->p3, kSnap)) {
                            // Ends that nearly meet are moved onto exactly the same point, so that
                            // later exact comparisons see one vertex.
                            snapEnd(F, s->p3);
                            joinRings(s, F);
                            // Snapping can shrink F to a point. It is removed only if it is not s,
                            // which the outer loop still stands on, and if at least two segments
                            // remain in its ring.
                            if (F != s && F->next != F && F->next->next != F && nearStart(F, kSnap))
                                F = removeSegment(B, F);
                        }
                        bool failed = false;
                        // Repeats on the same pair because the shortened first halves may still
                        // cross each other.
                        for (int k = 0; k < kSplitsPerPair && crossAndSplit(s, F, &failed);)
                            ++k;
                        if (failed) return false;
                        F = F->next;
                    } while (F != B->curves);
                    s = s->next;
                } while (s != A->curves);
            }
            B = B->next;
        } while (B != cp->head);
        A = A->next;
    } while (A != cp->head);
    CPRecalcCPathBBox(cp);
    return true;
}

// Marks the segments that do not bound the result. For the rule w > 0, a segment with windings 1
// and 2 beside it lies inside and is dropped, while one with 0 and 1 is kept; for w >= 2 the
// segment between 1 and 2 is the one kept.
void classify(CPCPath* cp, const ApuCPath* ref, int op) {
    CPPath* p = cp->head;
    do {
        CPCurve* c = p->curves;
        do {
            if (!(c->walkFlags & CPDropped)) {
                ApuPoint cub[4], L, R;
                CPCurveCubic(c, cub);
                if (ApuMidpoints(cub, &L, &R, 0.5, 0)) {
                    bool same = insideRule(op, ApuWindingCPath(ref, L.x, L.y)) ==
                                insideRule(op, ApuWindingCPath(ref, R.x, R.y));
                    // Equal answers are checked a second time with other sample points before the
                    // segment is dropped. If no second pair can be made, the first answer stands;
                    // if even the first pair fails, the segment is kept.
                    if (same) {
                        CPCurveCubic(c, cub);
                        if (ApuMidpoints(cub, &L, &R, 0.5, 10 * lim))
                            same = insideRule(op, ApuWindingCPath(ref, L.x, L.y)) ==
                                   insideRule(op, ApuWindingCPath(ref, R.x, R.y));
                    }
                    if (same) c->walkFlags |= CPDropped;
                }
                if (!(c->walkFlags & CPDropped)) {
                    // Of coinciding segments one is enough. Duplicates share the end vertex of c,
                    // either ending there, as q, or starting there, as q->next, so both are
                    // compared through the ring.
                    CPCurve* q = c->vertexRing;
                    for (int64_t i = 0; q != c && i <= gCPCurveCount; ++i) {
                        if (!(q->walkFlags & CPDropped)) {
                            if (CPCurveEqual(c, q)) q->walkFlags |= CPDropped;
                            if (!(q->next->walkFlags & CPDropped) && q->next != c && CPCurveEqual(c, q->next))
                                q->next->walkFlags |= CPDropped;
                        }
                        if (alone(q)) break;
                        q = q->vertexRing;
                    }
                }
            }
            c = c->next;
        } while (c != p->curves);
        p = p->next;
    } while (p != cp->head);
}

// One boundary walk from cur; false on failure (status set or walk too long).
bool walk(ApuCPath* result, CPCurve* cur, int turn) {
    // The flag pairs direction with turn: travelling forwards with turn 1 sets the same flag as
    // travelling backwards with turn 0. A segment passed backwards in a turn 1 walk therefore
    // starts no turn 0 walk of its own.
    const uint8_t fwdFlag = turn ? CPWalkedForward : CPWalkedBackward;
    const uint8_t bwdFlag = turn ? CPWalkedBackward : CPWalkedForward;
    cur->walkFlags |= fwdFlag;
    ApuMoveTo(result, cur->p0.x, cur->p0.y);
    ApuCurveTo(result, cur->p1.x, cur->p1.y, cur->p2.x, cur->p2.y, cur->p3.x, cur->p3.y);
    uint8_t state = 1;
    CPCurve* seg = cur;
    for (int64_t steps = 0;; ++steps) {
        if (apuErrorStatus) return false;
        // A walk that takes more steps than there are segments is going round without meeting its
        // start, so it is stopped as an error.
        if (steps > gCPCurveCount) {
            ApuSetStatus(ApuErrTooLarge);
            return false;
        }
        uint8_t out = state;
        CPCurve* next = CPWalkDirection(turn, state, seg, &out);
        // The walk ends on coming back to its start, or to a segment equal to it, and also at a
        // dead end. A loop left open by a dead end still returns true; DoOpp removes it later.
        if (!next || next == cur || CPCurveEqual(next, cur) || (next->walkFlags & CPDropped)) return true;
        if (out) {
            next->walkFlags |= fwdFlag;
            ApuCurveTo(result, next->p1.x, next->p1.y, next->p2.x, next->p2.y, next->p3.x, next->p3.y);
        } else {
            next->walkFlags |= bwdFlag;
            // Travelled backwards, the cubic is written with its control points swapped and ends
            // at its own start.
            ApuCurveTo(result, next->p2.x, next->p2.y, next->p1.x, next->p1.y, next->p0.x, next->p0.y);
        }
        seg = next;
        state = out;
    }
}

// Groups 2, 1, 2, 1 become 1, 1, 2, 2, with the order inside a group kept. The list links are
// rebuilt from the sorted array, the last one null.
void sortByGroup(ApuCPath* path) {
    std::vector<ApuSimplePath*> v;
    for (ApuSimplePath* s = path->paths; s; s = s->next)
        v.push_back(s);
    // Neighbour swaps until none is needed: a stable sort.
    for (bool swapped = true; swapped;) {
        swapped = false;
        for (size_t i = 1; i < v.size(); ++i)
            if (v[i - 1]->group > v[i]->group) {
                std::swap(v[i - 1], v[i]);
                swapped = true;
            }
    }
    path->paths = v.empty() ? nullptr : v[0];
    for (size_t i = 0; i < v.size(); ++i)
        v[i]->next = i + 1 < v.size() ? v[i + 1] : nullptr;
}

// A path already marked clean is returned itself with own false; otherwise the result is a new
// path with own true, which the caller must free. Null or a bad tag gives null.
ApuCPath* cleanInput(ApuCPath* p, int touchMode, bool* own) {
    *own = false;
    if (!p) return nullptr;
    if (!ApuTagOk(p)) return nullptr;
    if (p->isClean) return p;
    ApuCPath* c = DoOpp(p, p->winding == 1 ? 0 : 1, touchMode);
    *own = c != nullptr;
    return c;
}

} // namespace

// Picks the segment to follow after seg at the vertex just reached. State 1 means travelling from
// p0 to p3, and 0 the reverse; outState tells how the returned segment is to be travelled. Without
// a better candidate the walk stays on the segment's own ring in the same direction.
CPCurve* CPWalkDirection(int turn, uint8_t inState, CPCurve* seg, uint8_t* outState) {
    const bool fwd = inState == 1;
    CPCurve* def = fwd ? seg->next : seg->prev;
    const ApuPoint vertex = fwd ? seg->p3 : seg->p0;
    (void)vertex;
    *outState = inState;
    // The ring holds segments that end at the vertex. Travelling backwards the vertex is the start
    // of seg, which is where seg->prev ends, so the ring is entered there.
    CPCurve* pivot = fwd ? seg : seg->prev;
    if (seg->walkFlags & CPDropped) return def;
    struct Cand {
        CPCurve* c;
        bool startsAtVertex;
    };
    std::vector<Cand> cands;
    // The default continues the walk along the ring: forwards it starts at the vertex, backwards it ends
    // there.
    if (!(def->walkFlags & CPDropped)) cands.push_back({def, fwd});
    CPCurve* q = pivot->vertexRing;
    for (int64_t i = 0; q != pivot && i <= gCPCurveCount; ++i) {
        // A ring member offers two ways out: back along q itself, or forwards along q->next, which
        // starts at the vertex. Leaving out seg keeps the walk from turning straight back.
        if (!(q->walkFlags & CPDropped) && q != def) cands.push_back({q, false});
        if (!(q->next->walkFlags & CPDropped) && q->next != def && q->next != seg)
            cands.push_back({q->next, true});
        if (alone(q)) break;
        q = q->vertexRing;
    }
    if (cands.empty()) return def;
    if (cands.size() == 1 && cands[0].c == def) return def;
    std::vector<ApuPoint> pts(cands.size() * 4);
    auto* arr = reinterpret_cast<ApuPoint(*)[4]>(pts.data());
    // Candidates and the incoming segment are all laid out to end at the vertex, so the corner
    // test compares them in one orientation.
    for (size_t i = 0; i < cands.size(); ++i) {
        ApuPoint c[4];
        CPCurveCubic(cands[i].c, c);
        if (cands[i].startsAtVertex) {
            arr[i][0] = c[3];
            arr[i][1] = c[2];
            arr[i][2] = c[1];
            arr[i][3] = c[0];
        } else {
            for (int k = 0; k < 4; ++k)
                arr[i][k] = c[k];
        }
    }
    ApuPoint in[4];
    CPCurveCubic(seg, in);
    if (!fwd) {
        const ApuPoint t0 = in[0], t1 = in[1];
        in[0] = in[3];
        in[1] = in[2];
        in[2] = t1;
        in[3] = t0;
    }
    const int k = ApuWalkCorner(static_cast<int16_t>(cands.size()), arr, turn != 0, in);
    if (k < 0) return def;
    *outState = cands[static_cast<size_t>(k)].startsAtVertex ? 1 : 0;
    return cands[static_cast<size_t>(k)].c;
}

// Returns a new path that the caller frees; the input is not freed. Failures return null after
// releasing what was built.
ApuCPath* DoOpp(ApuCPath* path, int op, int touchMode) {
    if (apuErrorStatus) return nullptr;
    if (!ApuTagOk(path)) return nullptr;
    CPCPath* cp = ApuToCPCPath(path);
    if (!cp) return nullptr;
    if (!insertVertices(cp)) {
        CPCPathFree();
        return nullptr;
    }
    // Taken after vertex insertion, so classify measures windings on the same split and snapped
    // outlines it is judging.
    ApuCPath* ref = CPToApuCPath(cp);
    if (!ref) {
        CPCPathFree();
        return nullptr;
    }
    classify(cp, ref, op);
    ApuCPath* result = ApuNewCPath();
    if (!result) {
        ApuFreeCPath(ref);
        CPCPathFree();
        return nullptr;
    }
    bool ok = true;
    CPPath* p = cp->head;
    do {
        CPCurve* c = p->curves;
        do {
            // A kept segment is followed with both turns, unless an earlier walk has already
            // passed it in the matching sense.
            if (!(c->walkFlags & (CPWalkedForward | CPDropped))) ok = ok && walk(result, c, 1);
            if (ok && !(c->walkFlags & (CPWalkedBackward | CPDropped))) ok = walk(result, c, 0);
            c = c->next;
        } while (ok && c != p->curves);
        p = p->next;
    } while (ok && p != cp->head);
    if (!ok || apuErrorStatus) {
        ApuFreeCPath(result);
        ApuFreeCPath(ref);
        CPCPathFree();
        return nullptr;
    }
    // Loops that do not end exactly where they began are discarded. The next link is read before
    // the loop is freed.
    for (ApuSimplePath* s = result->paths; s;) {
        ApuSimplePath* n = s->next;
        if (!s->first || !ApuSamePoint(s->last->end, s->first->end)) {
            ApuRemoveSimplePathFromCompPath(result, s);
            ApuFreeSingleSimplePath(s);
        }
        s = n;
    }
    ApuMakeCPathClockwise(result);
    CPCPathFree();
    CPPathNodeFreeAll();
    // The root carries no path, so several outermost loops can sit side by side under it.
    CPPathNode* root = CPPathNodeAlloc(nullptr);
    if (!root) {
        ApuFreeCPath(result);
        ApuFreeCPath(ref);
        return nullptr;
    }
    gPathTreeRoot = root;
    for (ApuSimplePath* s = result->paths; s; s = s->next) {
        CPPathNode* n = CPPathNodeAlloc(s);
        if (!n) break;
        n->windInside = ApuWindInsideSimplePath(s, ref);
        CPInsertInPathTree(root->firstChild ? root->firstChild : root, n);
    }
    gNextGroup = 0;
    CPParsePathTree(result, root->firstChild, op, touchMode, false, 0, ref);
    CPPathNodeFreeAll();
    if (apuErrorStatus) {
        ApuFreeCPath(result);
        ApuFreeCPath(ref);
        return nullptr;
    }
    // Lets cleanInput hand this path straight back when it is used as an operand later.
    result->isClean = 1;
    sortByGroup(result);
    ApuRecalcBbox(result);
    ApuFreeCPath(ref);
    return result;
}

// Cleaning first makes an operand count once wherever it covers, however often its own outline
// overlaps itself. The winding of the combined path then tells how many operands cover a point.
ApuCPath* DoBool(ApuCPath* a, ApuCPath* b, int op, int touchMode) {
    if (apuErrorStatus) return nullptr;
    bool ownA = false, ownB = false;
    ApuCPath* ca = cleanInput(a, touchMode, &ownA);
    ApuCPath* cb = cleanInput(b, touchMode, &ownB);
    ApuCPath* combined = apuErrorStatus ? nullptr : ApuCombinePaths(ca, cb);
    if (ownA) ApuFreeCPath(ca);
    if (ownB) ApuFreeCPath(cb);
    if (!combined) return nullptr;
    ApuCPath* r = DoOpp(combined, op, touchMode);
    ApuFreeCPath(combined);
    return r;
}

ApuCPath* ApuUnionArea(ApuCPath* a, ApuCPath* b, int touchMode) {
    return DoBool(a, b, ApuOpUnion, touchMode);
}

ApuCPath* ApuIntersectionArea(ApuCPath* a, ApuCPath* b, int touchMode) {
    return DoBool(a, b, ApuOpIntersect, touchMode);
}

ApuCPath* ApuXORArea(ApuCPath* a, ApuCPath* b, int touchMode) {
    return DoBool(a, b, ApuOpExclusive, touchMode);
}

// The area taken away is a: the result covers b without a. Reversed, a counts -1, so b alone sums
// to 1, the overlap to 0 and a alone to -1.
ApuCPath* ApuSubtractArea(ApuCPath* a, ApuCPath* b, int touchMode) {
    if (apuErrorStatus) return nullptr;
    bool ownA = false, ownB = false;
    ApuCPath* ca = cleanInput(a, touchMode, &ownA);
    ApuCPath* cb = cleanInput(b, touchMode, &ownB);
    if (ca) ApuReversePath(ca);
    ApuCPath* combined = apuErrorStatus ? nullptr : ApuCombinePaths(ca, cb);
    // A clean input was reversed in place; give the caller back the path it handed in.
    if (ca && !ownA) ApuReversePath(ca);
    if (ownA) ApuFreeCPath(ca);
    if (ownB) ApuFreeCPath(cb);
    if (!combined) return nullptr;
    ApuCPath* r = DoOpp(combined, ApuOpExclusive, touchMode);
    ApuFreeCPath(combined);
    return r;
}

ApuCPath* ApuCleanPath(ApuCPath* path, int touchMode) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    // The path's own fill rule decides what counts as inside: non-zero for winding 1, even-odd
    // otherwise. The result is a new path, so userData is carried over by hand.
    ApuCPath* r = DoOpp(path, path->winding == 1 ? ApuOpNonZero : ApuOpEvenOdd, touchMode);
    if (r) r->userData = path->userData;
    return r;
}

ApuCPath* ApuCleanAfterExpand(ApuCPath* path) {
    if (apuErrorStatus || !ApuTagOk(path)) return nullptr;
    // Uses the union rule whatever the path's winding setting says, unlike ApuCleanPath, and fixes
    // the touch mode at 1.
    ApuCPath* r = DoOpp(path, ApuOpUnion, 1);
    if (r) r->userData = path->userData;
    return r;
}

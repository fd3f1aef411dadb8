// Ring form of compound paths, containment trees and compound-path utilities.
#include "tessaron/pathlib/CPPath.h"

#include "tessaron/pathlib/ApuBuild.h"
#include "tessaron/pathlib/ApuGeometry.h"
#include "tessaron/pathlib/ApuIntersect.h"
#include "tessaron/pathlib/ApuSimple.h"

#include <algorithm>
#include <cmath>

// Process-wide, unguarded: one thread at a time (see ApuPath.h).
CPCPath* gCPath = nullptr;
// Counts of live blocks, raised by the Alloc functions and lowered by the matching Free functions.
// Freeing such a block with ApuMemFree directly would leave them wrong.
int64_t gCPPathCount = 0;
int64_t gCPCurveCount = 0;
int64_t gCPPathNodeCount = 0;
CPPathNode* gPathTreeRoot = nullptr;
CPPathNode* gCDPathTreeRoot = nullptr;
// Last group number given out. CPParsePathTree increments it before use, so counting from 0 the
// first group is 1.
int64_t gNextGroup = 0;

namespace {

constexpr double lim = gAccuracyLimit;

// next is read before its curve is freed, and stop serves only as an address to compare with. The
// null test also ends the walk on a chain not yet closed into a ring.
void freeRing(CPPath* p) {
    CPCurve* c = p->curves;
    if (c) {
        CPCurve* stop = c;
        do {
            CPCurve* n = c->next;
            CPCurveFree(c);
            c = n;
        } while (c && c != stop);
    }
    CPPathFree(p);
}

void freeCompound(CPCPath* cp) {
    if (!cp) return;
    CPPath* p = cp->head;
    if (p) {
        CPPath* stop = p;
        do {
            CPPath* n = p->next;
            freeRing(p);
            p = n;
        } while (p && p != stop);
    }
    ApuMemFree(cp);
}

// Decides from a winding number whether a place belongs to the result. A winding of 2 is inside
// for op 0, 2 and 3 but not for op 1 or the default; -1 is inside for op 0 and 1 only.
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

// The point just right of the middle of segment r (after p), confirmed at a second distance:
// true and the winding of `path` there when the sub-path's own winding is 1 at both.
bool confirmedInnerWinding(const ApuSimplePath* sub, const ApuCurve* p, const ApuCurve* r,
                           const ApuCPath* path, int16_t* wTaken, int16_t* wConfirmed) {
    ApuPoint c[4], L, R;
    ApuRecordCubic(p, r, c);
    if (!ApuMidpoints(c, &L, &R, 0.5, 2 * lim)) return false;
    // On this early exit wTaken keeps the caller's value, which is why callers set it to 0 first.
    if (ApuWinding(sub, R.x, R.y) != 1) return false;
    const int16_t w = ApuWindingCPath(path, R.x, R.y);
    *wTaken = w;
    ApuRecordCubic(p, r, c);
    // The second probe lies five times further out. A first point that fell between two nearly
    // coinciding outlines tends to give another winding here and is then rejected.
    if (!ApuMidpoints(c, &L, &R, 0.5, 10 * lim)) return false;
    if (ApuWinding(sub, R.x, R.y) == 1 && ApuWindingCPath(path, R.x, R.y) == w) {
        *wConfirmed = w;
        return true;
    }
    return false;
}

// Overwrites firstChild, so the parent must have no children; goDown checks this before calling.
void linkAsFirstChild(CPPathNode* parent, CPPathNode* node) {
    node->parent = parent;
    node->prevSibling = nullptr;
    node->nextSibling = nullptr;
    parent->firstChild = node;
}

// Clears nextSibling on node, so sib must be the last of its row or its followers would be lost.
void linkAfter(CPPathNode* sib, CPPathNode* node) {
    node->parent = sib->parent;
    node->prevSibling = sib;
    node->nextSibling = nullptr;
    sib->nextSibling = node;
}

// firstChild is kept on purpose: a node that moves takes its whole subtree along.
void clearLinks(CPPathNode* n) {
    n->parent = n->prevSibling = n->nextSibling = nullptr;
}

using Relation = int (*)(const ApuSimplePath*, const ApuSimplePath*);

bool insertNode(CPPathNode* start, CPPathNode* node, bool cd, bool parentTest);

// `node` takes the place of `cur`: cur and its following siblings are cut out, cur goes below node,
// node is placed from cur's former previous sibling (or parent), and so is each former follower.
void takePlace(CPPathNode* cur, CPPathNode* node, bool cd, bool parentTest) {
    // The three links are saved first because clearLinks wipes them on cur.
    CPPathNode* prev = cur->prevSibling;
    CPPathNode* parent = cur->parent;
    CPPathNode* follower = cur->nextSibling;
    // Cutting here detaches the followers together with cur. If cur was the first child, the
    // parent is now childless and node can be linked directly below it.
    if (prev)
        prev->nextSibling = nullptr;
    else if (parent)
        parent->firstChild = nullptr;
    clearLinks(cur);
    if (!insertNode(node, cur, cd, parentTest)) CPPathNodeFree(cur);
    // Starting from the previous sibling resumes the walk where cur stood, without comparing
    // against earlier siblings again.
    CPPathNode* from = prev ? prev : parent;
    if (!from) {
        CPPathNodeFree(node);
        return;
    }
    // A node that crosses its new neighbours cannot be placed; it leaves the tree with what went below it.
    if (!insertNode(from, node, cd, parentTest)) CPPathNodeFree(node);
    // Followers are placed one at a time because node may enclose some of them too; those end up
    // below it and the others beside it. The next one is read before clearLinks drops the link.
    while (follower) {
        CPPathNode* n = follower->nextSibling;
        clearLinks(follower);
        if (!insertNode(from, follower, cd, parentTest)) CPPathNodeFree(follower);
        follower = n;
    }
}

// Adds up the length of a that runs inside b and returns it, with the rest in out. A segment runs
// from the end point of one record to that of the next, so the first record only supplies a start.
double lengthInside(const ApuSimplePath* a, const ApuSimplePath* b, double* out) {
    double in = 0, outside = 0;
    for (const ApuCurve *p = a->first, *r = p ? p->next : nullptr; r; p = r, r = r->next) {
        ApuPoint c[4];
        ApuRecordCubic(p, r, c);
        CalcLenInside(c, b, &in, &outside, 0);
    }
    *out = outside;
    return in;
}

// Places `node` below or beside `start`; false when it cannot be placed (crossing sub-paths).
bool insertNode(CPPathNode* start, CPPathNode* node, bool cd, bool parentTest) {
    CPPathNode* cur = start;
    // Each step moves to a sibling or a child of a finite tree, so the walk ends.
    for (;;) {
        // True means node was linked and the walk is over. False means cur is now the first child
        // and has to be compared in its turn.
        const auto goDown = [&]() {
            if (cur->firstChild) {
                cur = cur->firstChild;
                return false;
            }
            linkAsFirstChild(cur, node);
            return true;
        };
        // A node without a sub-path has nothing to compare with, so it is treated as enclosing
        // everything and the walk goes straight to its children.
        if (!cur->subPath) {
            if (goDown()) return true;
            continue;
        }
        int code = cd ? ApuSimplePathIntersect(cur->subPath, node->subPath)
                      : ApuQuickPathIntersect(cur->subPath, node->subPath);
        // In the cd tree, code 3 does not reject the node but is turned into one of the placements
        // below.
        if (cd && code == 3) {
            if (parentTest) {
                if (!cur->parent || !cur->parent->subPath) {
                    code = 1;
                } else {
                    // The relation of the parent to node decides: codes 4 and 6 put node beside
                    // cur, the others put it below.
                    const int pc = ApuSimplePathIntersect(cur->parent->subPath, node->subPath);
                    code = (pc == 4 || pc == 6) ? 0 : 1;
                }
            } else {
                double cOut, nOut;
                const double cIn = lengthInside(cur->subPath, node->subPath, &cOut);
                const double nIn = lengthInside(node->subPath, cur->subPath, &nOut);
                // The longer share decides. If cur has 30 of 100 units inside node, and node has
                // 80 of 100 inside cur, node goes below cur. When both or neither lie mostly
                // inside, they become siblings.
                if (cIn > cOut && !(nIn > nOut))
                    code = 4;
                else if (nIn > nOut && !(cIn > cOut))
                    code = 1;
                else
                    code = 0;
            }
        }
        // Codes 0 and 2 place node beside cur, 1, 6 and 7 below it, and 4 and 5 put it in cur's
        // place. What is left, such as code 3 outside the cd tree, fails.
        switch (code) {
        case 0:
        case 2:
            // Node is linked only after the last sibling, since a later one may still enclose it
            // or be enclosed by it.
            if (cur->nextSibling) {
                cur = cur->nextSibling;
                continue;
            }
            linkAfter(cur, node);
            return true;
        case 7:
            // CPParsePathTree reads this mark to probe the outline again or to drop it.
            if (!cd) cur->touching = 1;
            [[fallthrough]];
        case 1:
        case 6:
            if (goDown()) return true;
            continue;
        case 4:
        case 5:
            takePlace(cur, node, cd, parentTest);
            // True even when takePlace had to free node: it has been dealt with, and a false would
            // make the caller free it a second time.
            return true;
        default:
            return false;
        }
    }
}

} // namespace

void CPCurveCubic(const CPCurve* c, ApuPoint out[4]) {
    out[0] = c->p0;
    out[1] = c->p1;
    out[2] = c->p2;
    out[3] = c->p3;
}

// Only one compound exists at a time. Each call frees the one in gCPath, so pointers from an
// earlier ApuToCPCPath become invalid.
CPCPath* CPCPathAlloc() {
    CPCPathFree();
    if (apuErrorStatus) return nullptr;
    auto* cp = static_cast<CPCPath*>(ApuMemAlloc(sizeof(CPCPath)));
    if (!cp) return nullptr;
    cp->bbox = ApuEmptyRect();
    gCPath = cp;
    return cp;
}

int CPCPathFree() {
    freeCompound(gCPath);
    gCPath = nullptr;
    return 0;
}

CPPath* CPPathAlloc() {
    auto* p = static_cast<CPPath*>(ApuMemAlloc(sizeof(CPPath)));
    if (p) ++gCPPathCount;
    return p;
}

void CPPathFree(CPPath* p) {
    if (!p) return;
    ApuMemFree(p);
    --gCPPathCount;
}

CPCurve* CPCurveAlloc() {
    auto* c = static_cast<CPCurve*>(ApuMemAlloc(sizeof(CPCurve)));
    if (!c) return nullptr;
    // A new curve forms a vertex ring of one, linked to itself.
    c->vertexRing = c;
    ++gCPCurveCount;
    return c;
}

void CPCurveFree(CPCurve* c) {
    if (!c) return;
    ApuMemFree(c);
    --gCPCurveCount;
}

// The box spans the control points, so it encloses the curve but may be larger. With points (0,0),
// (0,40), (30,40) and (30,0) it is 40 high although the curve reaches only 30.
void CPCurveBBox(const CPCurve* c, ApuRect* out) {
    ApuRect b{c->p0.x, c->p0.y, c->p0.x, c->p0.y};
    ApuRectAddPoint(b, c->p1);
    ApuRectAddPoint(b, c->p2);
    ApuRectAddPoint(b, c->p3);
    *out = b;
}

void CPCurveSetBBox(CPCurve* c) {
    CPCurveBBox(c, &c->bbox);
}

// Builds on the boxes stored in the curves, so call CPCurveSetBBox first for any curve whose
// points changed. Both levels must be closed rings, as the loops stop only on returning to their
// start.
void CPRecalcCPathBBox(CPCPath* cp) {
    if (!cp || !cp->head) return;
    ApuRect all = ApuEmptyRect();
    CPPath* p = cp->head;
    do {
        ApuRect b = ApuEmptyRect();
        CPCurve* c = p->curves;
        if (c) {
            do {
                ApuRectUnion(&b, &c->bbox, &b);
                c = c->next;
            } while (c != p->curves);
        }
        p->bbox = b;
        ApuRectUnion(&all, &b, &all);
        p = p->next;
    } while (p != cp->head);
    cp->bbox = all;
}

bool CPCurveEqual(const CPCurve* a, const CPCurve* b) {
    if (!a || !b) return false;
    ApuPoint x[4], y[4];
    CPCurveCubic(a, x);
    CPCurveCubic(b, y);
    // Both sides get the same line treatment before the comparison. It works on copies, so the
    // curves themselves stay unchanged.
    ApuFixForLine(x);
    ApuFixForLine(y);
    return ApuCurvesEqual(x, y);
}

// Turns record lists into closed rings of curves that carry their own start point: a move record
// and three segments give three curves. Sub-paths whose ends do not meet are left out, and null is
// returned if none remain. The result is held by gCPath and lives until the next CPCPathAlloc or
// CPCPathFree.
CPCPath* ApuToCPCPath(ApuCPath* path) {
    if (!path) return nullptr;
    CPCPath* cp = CPCPathAlloc();
    if (!cp) return nullptr;
    cp->bbox = path->bbox;
    CPPath* lastKept = nullptr;
    for (const ApuSimplePath* s = path->paths; s; s = s->next) {
        if (!s->first || !s->first->next) continue;
        CPPath* p = CPPathAlloc();
        if (!p) break;
        p->bbox = s->bbox;
        CPCurve* tail = nullptr;
        for (const ApuCurve *pr = s->first, *r = pr->next; r; pr = r, r = r->next) {
            CPCurve* c = CPCurveAlloc();
            if (!c) break;
            c->p0 = pr->end;
            c->p1 = r->c1;
            c->p2 = r->c2;
            c->p3 = r->end;
            CPCurveSetBBox(c);
            if (tail) {
                tail->next = c;
                c->prev = tail;
            } else {
                p->curves = c;
            }
            tail = c;
        }
        if (!tail) {
            CPPathFree(p);
            continue;
        }
        tail->next = p->curves;
        p->curves->prev = tail;
        // In a ring the last curve is followed by the first, so its end must be the first one's
        // start. An open sub-path would break that rule and is dropped.
        if (!ApuSamePoint(p->curves->p0, tail->p3)) {
            freeRing(p);
            continue;
        }
        if (lastKept) {
            lastKept->next = p;
            p->prev = lastKept;
        } else {
            cp->head = p;
        }
        lastKept = p;
    }
    if (!lastKept) {
        // Freed through CPCPathFree so that gCPath is cleared as well.
        CPCPathFree();
        return nullptr;
    }
    lastKept->next = cp->head;
    cp->head->prev = lastKept;
    return cp;
}

// Each ring starts with a move to its first curve's start, and its last curve leads back there.
// The ring form is only read and stays with its owner.
ApuCPath* CPToApuCPath(CPCPath* cp) {
    if (!cp || !cp->head || apuErrorStatus) return nullptr;
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    CPPath* p = cp->head;
    do {
        CPCurve* c = p->curves;
        if (c) {
            ApuMoveTo(out, c->p0.x, c->p0.y);
            do {
                ApuCurveTo(out, c->p1.x, c->p1.y, c->p2.x, c->p2.y, c->p3.x, c->p3.y);
                c = c->next;
            } while (c != p->curves);
        }
        p = p->next;
    } while (p != cp->head);
    // Append errors are not checked one by one; the status is tested once here, so a partly built
    // path is never returned.
    if (apuErrorStatus) {
        ApuFreeCPath(out);
        return nullptr;
    }
    return out;
}

CPPathNode* CPPathNodeAlloc(ApuSimplePath* sub) {
    if (apuErrorStatus) return nullptr;
    auto* n = static_cast<CPPathNode*>(ApuMemAlloc(sizeof(CPPathNode)));
    if (!n) return nullptr;
    // The sub-path is only borrowed: CPPathNodeFree releases the node and leaves the sub-path
    // alone.
    n->subPath = sub;
    ++gCPPathNodeCount;
    return n;
}

// Frees the following siblings as well, and does not mend links that point to node. A node to be
// freed alone must be unlinked first, as takePlace does with clearLinks.
void CPPathNodeFree(CPPathNode* node) {
    // Siblings iteratively, children recursively: the depth is the nesting depth of the outlines.
    while (node) {
        CPPathNode* n = node->nextSibling;
        CPPathNodeFree(node->firstChild);
        ApuMemFree(node);
        --gCPPathNodeCount;
        node = n;
    }
}

// Covers the tree at gPathTreeRoot only; the one at gCDPathTreeRoot is left as it is.
void CPPathNodeFreeAll() {
    CPPathNodeFree(gPathTreeRoot);
    gPathTreeRoot = nullptr;
}

// Takes node over: if it cannot be placed, it is freed with everything below it, so the caller
// must not count on it afterwards. With a null start nothing is done and node stays with the
// caller.
void CPInsertInPathTree(CPPathNode* start, CPPathNode* node) {
    if (!start || !node) return;
    if (!insertNode(start, node, false, false)) CPPathNodeFree(node);
}

// Same ownership as CPInsertInPathTree, but crossing outlines are settled by parentTest or by
// length instead of being rejected at once.
void CDInsertInPathTree(CPPathNode* start, CPPathNode* node, bool parentTest) {
    if (!start || !node) return;
    if (!insertNode(start, node, true, parentTest)) CPPathNodeFree(node);
}

// Keeps an outline only where crossing it changes between inside and outside. With windings 1 and
// 2 for an outer and an inner outline, op 0 finds both inside and removes the inner one, while op
// 1 finds the inner one outside and keeps it as a hole.
void CPParsePathTree(ApuCPath* result, CPPathNode* first, int op, int mode, bool parentInside,
                     int64_t parentGroup, const ApuCPath* input) {
    for (CPPathNode* n = first; n; n = n->nextSibling) {
        ApuSimplePath* s = n->subPath;
        if (!s) continue;
        bool in = insideRule(op, n->windInside);
        // One stored winding may not hold along an outline that touches another, so its segments
        // are probed singly. If some lie inside and some outside, the outline is made equal to its
        // surroundings and is removed below.
        if (mode == 0 && n->touching && in != parentInside) {
            bool seenIn = false, seenOut = false;
            for (const ApuCurve *p = s->first, *r = p ? p->next : nullptr; r && !(seenIn && seenOut);
                 p = r, r = r->next) {
                int16_t taken = 0, h = 0;
                if (!confirmedInnerWinding(s, p, r, input, &taken, &h)) continue;
                if (insideRule(op, h))
                    seenIn = true;
                else
                    seenOut = true;
            }
            if (seenIn && seenOut) in = parentInside;
        }
        bool remove = (mode == 1 && n->touching) || in == parentInside;
        if (remove) {
            // Unlinking must come before freeing, or the result's list would run through freed
            // memory. The tree node stays, with no sub-path.
            ApuRemoveSimplePathFromCompPath(result, s);
            ApuFreeSingleSimplePath(s);
            n->subPath = nullptr;
            // A removed outline no longer separates anything, so its children are judged against
            // the state and group around it.
            CPParsePathTree(result, n->firstChild, op, mode, parentInside, parentGroup, input);
            continue;
        }
        int64_t group;
        if (in) {
            // An outline that leads inside opens a new group. One that leads outside is reversed
            // and joins the group of the outline around it, which ties holes to their outer
            // contour.
            group = ++gNextGroup;
        } else {
            ApuReverseSinglePath(s);
            group = parentGroup;
        }
        s->group = group;
        CPParsePathTree(result, n->firstChild, op, mode, in, group, input);
    }
}

// Splits the segment at the first usable crossing with sub and measures both parts in the same
// way. Depths 0 to 3 may split, so from depth 0 one segment yields at most 16 pieces. The sums are
// added to, so callers must start them at 0.
void CalcLenInside(const ApuPoint seg[4], const ApuSimplePath* sub, double* inside, double* outside,
                   int depth) {
    if (depth <= 3 && sub && sub->first) {
        for (const ApuCurve *p = sub->first, *r = p->next; r; p = r, r = r->next) {
            ApuPoint a[4] = {seg[0], seg[1], seg[2], seg[3]}, b[4], l1[4], r1[4], l2[4], r2[4];
            ApuRecordCubic(p, r, b);
            if (!ApuFindCurveIntersection(a, b, l1, r1, l2, r2)) continue;
            // A crossing at an end of the segment leaves one part without extent. Splitting there
            // would use up depth for nothing, so the search goes on with the next segment.
            if (ApuSamePoint(l1[0], l1[3]) || ApuSamePoint(r1[0], r1[3])) continue;
            CalcLenInside(l1, sub, inside, outside, depth + 1);
            CalcLenInside(r1, sub, inside, outside, depth + 1);
            return;
        }
    }
    const double len = ApuQuickCurveLength(seg);
    ApuPoint l[4], r[4];
    ApuBezDivide(seg, l, r, 0.5);
    // The whole piece is counted by its point at parameter 0.5, which is right when no crossing
    // remains within it.
    if (ApuWinding(sub, l[3].x, l[3].y) != 0)
        *inside += len;
    else
        *outside += len;
}

// Returns the first winding confirmed at both distances. Failing that, it returns the last one
// taken at the near distance, or 0 if no segment gave a usable point.
int16_t ApuWindInsideSimplePath(const ApuSimplePath* sub, const ApuCPath* path) {
    if (!sub || !sub->first) return 0;
    int16_t last = 0;
    for (const ApuCurve *p = sub->first, *r = p->next; r; p = r, r = r->next) {
        int16_t taken = 0, confirmed = 0;
        const bool ok = confirmedInnerWinding(sub, p, r, path, &taken, &confirmed);
        if (ok) return confirmed;
        // A winding was taken when the first point passed its test; remember it for the fallback.
        ApuPoint c[4], L, R;
        ApuRecordCubic(p, r, c);
        // taken is also 0 when the first probe failed, so the probe is repeated to tell that from
        // a real winding of 0.
        if (ApuMidpoints(c, &L, &R, 0.5, 2 * lim) && ApuWinding(sub, R.x, R.y) == 1) last = taken;
    }
    return last;
}

// Copies the sub-paths of a, then those of b, into a new path and leaves both sources untouched.
// Either may be null, but with no sub-paths in both the result is null.
ApuCPath* ApuCombinePaths(ApuCPath* a, ApuCPath* b) {
    if (apuErrorStatus) return nullptr;
    if (a && !ApuTagOk(a)) return nullptr;
    if (b && !ApuTagOk(b)) return nullptr;
    if ((!a || !a->paths) && (!b || !b->paths)) return nullptr;
    ApuCPath* out = ApuNewCPath();
    if (!out) return nullptr;
    for (ApuCPath* src : {a, b}) {
        if (!src) continue;
        for (const ApuSimplePath* s = src->paths; s; s = s->next) {
            if (!s->first) continue;
            ApuMoveTo(out, s->first->end.x, s->first->end.y);
            for (const ApuCurve* r = s->first->next; r; r = r->next)
                ApuCurveTo(out, r->c1.x, r->c1.y, r->c2.x, r->c2.y, r->end.x, r->end.y);
        }
    }
    if (apuErrorStatus) {
        ApuFreeCPath(out);
        return nullptr;
    }
    return out;
}

void ApuMakeCPathClockwise(ApuCPath* path) {
    if (!path) return;
    ApuSimplePath* s = path->paths;
    while (s) {
        // The next sub-path is read first because s may be freed below.
        ApuSimplePath* n = s->next;
        const int d = ApuSimplePathClockwise(s);
        if (d == 0) {
            // Result 0 gets the sub-path reversed and 1 gets it removed and freed; any other
            // result leaves it alone.
            ApuReverseSinglePath(s);
        } else if (d == 1) {
            ApuRemoveSimplePathFromCompPath(path, s);
            ApuFreeSingleSimplePath(s);
        }
        s = n;
    }
}

// Only unlinks: freeing sub is up to the caller. A sub that is not in the list changes neither the
// list nor pathCount.
void ApuRemoveSimplePathFromCompPath(ApuCPath* path, ApuSimplePath* sub) {
    if (!path || !sub) return;
    // Walking over the links instead of the sub-paths lets the head be replaced like any later
    // entry.
    for (ApuSimplePath** link = &path->paths; *link; link = &(*link)->next) {
        if (*link == sub) {
            *link = sub->next;
            sub->next = nullptr;
            --path->pathCount;
            return;
        }
    }
}
